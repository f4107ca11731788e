// Icons made from and read back as 32-bit ARGB pixels (straight alpha, top row
// first), for the image lists and the ".ico" reader.
#pragma once

#include "win32/gdi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lh::win32 {

// A new icon of the pixels (w * h of them); null when the size is not 1..256.
HICON iconFromPixels(int w, int h, std::vector<uint32_t> argb);
// The icon's pixels with its mask folded into alpha; false for a bad handle.
bool iconPixels(HICON icon, int& w, int& h, std::vector<uint32_t>& argb);
// The icon of an ".ico" file at a Windows path, its entry nearest `side`; null when the
// path has another extension or the file is no readable icon file.
HICON icoFileIcon(const char* windowsPath, int side);
bool hasIcoExtension(const std::string& path);
// The generic document icon (32x32) that files without an icon of their own get.
std::vector<uint32_t> genericDocumentPixels();

}  // namespace lh::win32
