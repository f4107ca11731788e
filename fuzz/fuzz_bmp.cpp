// libFuzzer target: the BMP reader.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orlo::fuzz::readEntry("bmp", data, size);
    return 0;
}
