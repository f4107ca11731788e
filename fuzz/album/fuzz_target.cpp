// One libFuzzer target per reader, chosen by FUZZ_READER at build time.
#include "fuzz_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return album::fuzz::FUZZ_READER(data, size);
}
