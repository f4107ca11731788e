// One libFuzzer target per reader of skin files, chosen by FUZZ_READER at
// build time.
#include "TrelluiFuzz.h"

// The font library keeps its configuration for the life of the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return trl::fuzz::FUZZ_READER(data, size);
}
