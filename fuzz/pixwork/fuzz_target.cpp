// libFuzzer targets of the DIB library's calls and the brush tip reader.
#include "pixwork_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return pixwork::fuzz::FUZZ_ENTRY(data, size);
}
