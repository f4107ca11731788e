// File and folder helpers of the project file code, over the platform's
// Windows-path calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace project_files {

// Copies a text into a buffer of `size` bytes, cut to fit and zero-ended.
void CopyText(char* out, std::size_t size, const std::string& text);

// Largest project file read: 2000 pages of 100 layers and a full table fit.
inline constexpr std::size_t kMaxProjectFileBytes = std::size_t(128) << 20;

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// The whole file, up to `limit` bytes; false when it cannot be read or is larger.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit);
// Copies a file (overwriting) and checks the copy's size; false on any failure.
bool CopyFileChecked(const std::string& from, const std::string& to);
// Renames a file or folder (replacing a file); false on failure.
bool Rename(const std::string& from, const std::string& to);
struct FolderItem {
    std::string name;
    bool folder = false;
};
// The entries directly in a folder, without "." and "..".
std::vector<FolderItem> ListFolder(const std::string& folder);
// Removes a folder with everything in it; only used on our own scratch folders.
void RemoveTree(const std::string& folder);
// The extension with its dot, or empty.
std::string ExtensionOf(const std::string& path);

}  // namespace project_files
