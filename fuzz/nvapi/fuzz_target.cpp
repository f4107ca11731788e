// libFuzzer entry for one of the service client's reply readers (FUZZ_ENTRY).
#include "NvApiFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return nvapi::FUZZ_ENTRY(data, size); }
