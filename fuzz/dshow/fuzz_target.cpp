// libFuzzer target of the capture layer's frame conversion.
#include "frame_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lh::dshow::fuzz::convertInput(data, size);
    return 0;
}
