// Entries of the format plug-ins' fuzz targets, shared with the tests that
// replay their seed corpus. Each writes the bytes to a file of the kind the
// plug-in reads, runs its import and information entries, and answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lh::fuzz {

// The metafile plug-in: the first byte chooses ".emf" (even) or ".wmf" (odd),
// the rest is the file.
int MetafilePlugin(const uint8_t* data, size_t size);
// The utility-library plug-in: the first byte chooses one of the extensions it
// registers, the rest is the file.
int OrloFilePlugin(const uint8_t* data, size_t size);

}  // namespace lh::fuzz
