// The stand-alone slide-show player: a black popup over the whole screen that
// shows the photos "dat\slideshow.cfg" names, in order, each for a few
// seconds, over and over, with the music the file names. Escape or a click
// ends it, Enter shows the next photo at once.
#pragma once

#include "PlayerConfig.h"

#include "win32.h"

#include <string>

namespace slide_show {

// Seconds each photo stays: the file holds no delay, so the shows' default.
inline constexpr int kPlayerDelaySeconds = 5;
inline constexpr UINT_PTR kPlayerTimer = 1005;
inline constexpr char kPlayerWindowClass[] = "LumenharborSlideShowPlayer";

// The folder of a program path, with its backslash ("Z:\show\Slideshow.exe"
// → "Z:\show\"); empty without a backslash.
std::string PlayerFolderOf(const char* programPath);

// Where a photo of w × h goes on a W × H screen: centred, never enlarged,
// shrunk to fit with its proportions kept (at least one pixel each way).
RECT PlayerPhotoRect(int w, int h, int W, int H);

// A photo file read and decoded into a 24-bit bottom-up DIB (header and
// bits); false when it cannot be read or decoded.
struct PlayerPhoto {
    BITMAPINFOHEADER header{};
    std::string bits;
};
bool LoadPlayerPhoto(const std::string& path, PlayerPhoto* out);
// The photo shrunk to w × h (nothing done when it has that size already).
void ShrinkPlayerPhoto(PlayerPhoto* photo, int w, int h);

// Plays the show of the folder (with its backslash) on this thread until the
// user ends it; the exit code: 0 after a show, 1 when the folder holds no
// readable "dat\slideshow.cfg", 2 when none of its photos can be shown.
int RunPlayer(const std::string& folder, HINSTANCE instance);

}  // namespace slide_show
