// The remembered-password text over arbitrary stored values.
#include "PasswordFuzz.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The key file of a scratch configuration folder, never the user's.
    std::string folder = "/tmp/lh_password_fuzz_XXXXXX";
    if (!mkdtemp(folder.data()))
        abort();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("LH_PROTECT_STORE", "file", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return share_fuzz::fuzzPasswordText(data, size);
}
