// A libFuzzer target for one reader, chosen at build time by FUZZ_READER.
#include "fuzz_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qimexif::fuzz::FUZZ_READER(data, size);
}
