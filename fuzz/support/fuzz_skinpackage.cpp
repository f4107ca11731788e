// libFuzzer target: the skin archive reader and the DIB header check.
#include "SkinPackageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    support::fuzz::readSkinArchive(data, size);
    return 0;
}
