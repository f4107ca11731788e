// libFuzzer target: the PCX reader.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orlo::fuzz::readEntry("pcx", data, size);
    return 0;
}
