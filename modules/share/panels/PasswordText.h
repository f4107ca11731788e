// Remembered upload passwords: sealed for the current user by the platform's
// data protection and kept as base64 text, which an ini value can hold.
#pragma once

#include <string>
#include <vector>

namespace share {

// The longest text DecodePasswordText takes: a sealed password of the
// upload panel is far shorter.
inline constexpr size_t kMaxPasswordText = 2048;

// Base64 (standard alphabet, padded, one line) of `bytes`.
std::string EncodePasswordText(const std::vector<unsigned char>& bytes);
// The bytes of a text EncodePasswordText wrote; false for anything else (a
// character outside the alphabet, wrong padding, a length not a multiple of
// 4, an empty or overlong text).
bool DecodePasswordText(const char* text, std::vector<unsigned char>* bytes);

// For writing (`write` 1): seals `in` and puts the text into `out`. For
// reading (0): turns such a text back into the password in `out`. 1 on
// success; on failure `out` is left as it was.
int ProtectPassword(int write, const char* in, std::string* out);

// Overwrites a secret before its memory is given back.
void ClearSecret(void* data, size_t size);
void ClearSecret(std::string* text);

}  // namespace share
