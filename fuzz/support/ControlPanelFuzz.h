// Entry of the control-panel reader's fuzz target, shared with the test that
// replays its seed corpus: the bytes as a skin folder's control-panel XML,
// loaded, every branch opened, walked and searched. Answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace support::fuzz {

int readControlPanel(const uint8_t* data, size_t size);

}  // namespace support::fuzz
