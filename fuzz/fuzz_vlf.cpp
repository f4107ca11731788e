// libFuzzer target: the VLF reader.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orlo::fuzz::readEntry("vlf", data, size);
    return 0;
}
