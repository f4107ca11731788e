// libFuzzer target: bytes taken as a content catalog.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return PhotoBookFuzzCatalog(data, size); }
