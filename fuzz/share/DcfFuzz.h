// The fuzz entry of the card folder choice, shared by the fuzz target and
// the replay of its seeds in the share tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace share_fuzz {

// The input is a card tree: its first byte the number of photos, then lines
// "FOLDER" or "FOLDER/FILE" under the card's "DCIM". The choice made on that
// card must name a folder of the card's DCIM with room for the photos.
int fuzzDcfTree(const uint8_t* data, size_t size);

}  // namespace share_fuzz
