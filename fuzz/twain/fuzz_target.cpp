// libFuzzer target of the acquisition context's memory transfer.
#include "twain_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return twain_fuzz::fuzzMemoryTransfer(data, size); }
