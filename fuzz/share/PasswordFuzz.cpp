/*
 * Checks the password text in both directions: a stored value that decodes must survive encoding
 * and decoding again, and a password that can be sealed must open to itself.
 */
#include "PasswordFuzz.h"

#include "PasswordText.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace share_fuzz {

int fuzzPasswordText(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned char> bytes;
    if (share::DecodePasswordText(text.c_str(), &bytes)) {
        const std::string again = share::EncodePasswordText(bytes);
        std::vector<unsigned char> twice;
        if (!share::DecodePasswordText(again.c_str(), &twice) || twice != bytes)
            abort();
        // Compared with strlen because decoding saw the text only up to its first zero byte.
        if (again.size() != std::strlen(text.c_str()))
            abort();
    }
    // The preset value shows whether a failed call wrote to its output.
    std::string password = "unchanged";
    if (share::ProtectPassword(0, text.c_str(), &password)) {
        if (password.find('\0') != std::string::npos)
            abort();
    } else if (password != "unchanged") {
        abort();
    }
    // A typed password: up to 19 characters, none of them zero.
    std::string typed;
    // Zero bytes are skipped, not taken as the end: 41 00 42 gives a two-character password.
    for (size_t i = 0; i < size && typed.size() < 19; ++i)
        if (data[i])
            typed += static_cast<char>(data[i]);
    if (!typed.empty()) {
        std::string sealed, back;
        if (share::ProtectPassword(1, typed.c_str(), &sealed)) {
            if (!share::ProtectPassword(0, sealed.c_str(), &back) || back != typed)
                abort();
        }
    }
    return 0;
}

}  // namespace share_fuzz
