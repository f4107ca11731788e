// One libFuzzer target per format plug-in, chosen by FUZZ_READER at build time.
#include "PluginFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return lh::fuzz::FUZZ_READER(data, size);
}
