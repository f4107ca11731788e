// The browser's icon files, drawn by skingen --icons <folder>.
#pragma once

#include <filesystem>

// 0 when every icon was written.
int drawIcons(const std::filesystem::path& folder);
