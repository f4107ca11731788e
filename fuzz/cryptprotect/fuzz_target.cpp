// libFuzzer entry for the protected-blob reader.
#include "CryptProtectFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return lh::crypt32::fuzzProtectedBlob(data, size);
}
