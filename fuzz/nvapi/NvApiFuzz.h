// Fuzz entries of the service client's reply texts, shared by the fuzz
// targets and the test that replays their corpus.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nvapi {

// The first byte picks how the rest is cut into reads; the rest is a reply
// body. Its lines must not depend on the cutting, and every line goes
// through both field grammars and the kiosk item reader. Answers 0.
int fuzzReplyLines(const uint8_t* data, size_t size);
// The rest of the small reply texts: the discovery body, the download size
// marker, time stamps, session strings and the texts after a colon. Answers 0.
int fuzzReplyTexts(const uint8_t* data, size_t size);

}  // namespace nvapi
