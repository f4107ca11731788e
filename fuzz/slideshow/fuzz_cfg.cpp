// The player's "slideshow.cfg" reader over arbitrary files.
#include "CfgFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return slideshow_fuzz::fuzzPlayerConfig(data, size);
}
