// One libFuzzer target per reader of the platform layer, chosen by FUZZ_READER
// at build time.
#include "Win32FuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lh::fuzz::EnterPrivateFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return lh::fuzz::FUZZ_READER(data, size);
}
