// One libFuzzer target per group of the utility library's file entries,
// chosen by FUZZ_READER at build time.
#include "OrloFileFuzz.h"

// The font library keeps its configuration for the life of the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orlo::fuzz::FUZZ_READER(data, size);
}
