// libFuzzer target: the TGA reader.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orlo::fuzz::readEntry("tga", data, size);
    return 0;
}
