// libFuzzer target: the PSD reader.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orlo::fuzz::readEntry("psd", data, size);
    return 0;
}
