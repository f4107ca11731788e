// The skin archive reader entry the fuzz target drives, and that the corpus
// replay test drives through the same code with the normal compiler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace support::fuzz {

// Loads the bytes as a skin archive and extracts every entry its directory
// names; pictures that pass the DIB header check are read row by row.
// Answers the number of entries extracted; never fails otherwise.
int readSkinArchive(const uint8_t* data, size_t size);

}  // namespace support::fuzz
