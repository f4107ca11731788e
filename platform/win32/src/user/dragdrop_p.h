// File drops for the displays and the clipboard: delivering a drop, building
// and reading DROPFILES blocks, and file URI lists (text/uri-list).
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lh::win32 {

// Largest URI list accepted, and the most paths taken from one.
constexpr std::size_t kMaxUriListBytes = 1u << 20;
constexpr std::size_t kMaxDroppedPaths = 4096;

// Drops Windows paths at a point in screen coordinates: answers the window
// that got WM_DROPFILES, or null (no accepting window, or no path left).
LHW32_API HWND deliverDrop(POINT screen, const std::vector<std::string>& windowsPaths);
// The window a drop at the point would go to, or null.
LHW32_API HWND dropTargetAt(POINT screen);

// A DROPFILES block (ANSI list) of the paths that stay below MAX_PATH bytes.
LHW32_API std::vector<uint8_t> buildDropFiles(const std::vector<std::string>& windowsPaths, POINT pt, bool nonClient);
// The paths of a DROPFILES block, checked against its size (ANSI or UTF-16);
// empty for a damaged block.
LHW32_API std::vector<std::string> readDropFiles(const uint8_t* data, std::size_t size);

// Windows paths of the local file URIs of a text/uri-list ("file:///a%20b" ->
// "Z:\a b"); comments, other schemes, other hosts, bad escapes, NULs and paths
// that would reach MAX_PATH are left out.
LHW32_API std::vector<std::string> windowsPathsFromUriList(const std::string& list);
// A text/uri-list of Windows paths (CR LF after each URI).
LHW32_API std::string uriListFromWindowsPaths(const std::vector<std::string>& windowsPaths);

}  // namespace lh::win32
