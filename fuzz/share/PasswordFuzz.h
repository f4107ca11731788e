// The fuzz entry of the remembered-password text, shared by the fuzz target
// and the replay of its seeds in the share tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace share_fuzz {

// The input is a stored value of the user's ini. Decoding it must give bytes
// that encode back to text decoding to the same bytes; turning it back into a
// password must fail cleanly or give a password without a zero byte; and a
// password made of the input's first bytes must come back from its sealed text.
int fuzzPasswordText(const uint8_t* data, size_t size);

}  // namespace share_fuzz
