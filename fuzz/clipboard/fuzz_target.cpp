// One libFuzzer target per reader, chosen by FUZZ_READER at build time.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return clipboard::fuzz::FUZZ_READER(data, size);
}
