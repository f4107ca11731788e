// Entry points shared by the platform layer's fuzz targets and the corpus
// replay test: each takes outside bytes, hands them to one reader of the
// layer through its public calls, and answers 0. A fault shows as a crash or
// a sanitizer report.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lh::fuzz {

// The bytes as a ".lnk" file, loaded and resolved through IShellLinkA.
int ShellLinkReader(const uint8_t* data, size_t size);
// The bytes as an ".ini" file, read whole and then written to.
int ProfileReader(const uint8_t* data, size_t size);
// The bytes as the current user's registry store, walked and then written to.
int RegistryReader(const uint8_t* data, size_t size);
// The bytes as a library file, its version information read and queried.
int VersionInfoReader(const uint8_t* data, size_t size);

// Points the layer's temporary and registry folders at a private folder when
// the environment names none (the fuzz programs run outside a test sandbox).
void EnterPrivateFolders();

}  // namespace lh::fuzz
