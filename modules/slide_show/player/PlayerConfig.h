// What the stand-alone player reads from the "slideshow.cfg" beside it: the
// music flag and file, and the photos in order. The file comes from a folder
// or a disc of unknown origin, so every size and name is checked: a name
// that would leave the player's folder is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace slide_show {

struct PlayerConfig {
    bool playAudio = false;
    std::string music;                 // relative to the player's folder; empty: none
    std::vector<std::string> photos;   // relative to the player's folder
    int skipped = 0;                   // records whose name was refused
};

// The most photo records a file may hold.
inline constexpr size_t kMaxPlayerPhotos = 100000;

// A name of the file as a path below the player's folder ("dat\a.jpg" →
// "dat\a.jpg"); empty when it is empty, absolute, names a drive or a
// network place, holds "..", a control character or is not terminated
// within `size` bytes.
std::string PlayerRelativeName(const char* name, size_t size);

// Reads the file's bytes: the header, the music record and whole photo
// records. False when the header is not ours or the length is not the fixed
// part and whole records (or more than kMaxPlayerPhotos of them).
bool ParsePlayerConfig(const uint8_t* data, size_t size, PlayerConfig* out);

// Reads "<folder>slideshow.cfg" ("dat\" of the player's folder, with its
// backslash); false when it cannot be read or parsed.
bool ReadPlayerConfig(const char* datFolder, PlayerConfig* out);

}  // namespace slide_show
