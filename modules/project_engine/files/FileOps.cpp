/*
 * Wraps Win32 file calls for the project code; what fails comes back as false or an empty result,
 * except in RemoveTree, which reports nothing. RemoveTree builds on FolderExists and ListFolder
 * and works depth first, while the other helpers stand alone. Paths are narrow strings handed to
 * the A versions of the calls.
 */
#include "FileOps_p.h"

#include "win32.h"

#include <algorithm>
#include <cstring>

namespace project_files {

// A size of 5 with the text "folder" gives "fold" and the closing zero.
void CopyText(char* out, std::size_t size, const std::string& text) {
    if (!out || size == 0)
        return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool FileExists(const std::string& path) {
    if (path.empty())
        return false;
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
    if (path.empty())
        return false;
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit) {
    out.clear();
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    // The limit is checked before the buffer is sized, so an oversized file costs no memory.
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 0 && uint64_t(size.QuadPart) <= limit;
    if (ok) {
        out.resize(std::size_t(size.QuadPart));
        std::size_t done = 0;
        while (ok && done < out.size()) {
            DWORD got = 0;
            DWORD want = DWORD(std::min<std::size_t>(out.size() - done, 1u << 30));
            // Zero bytes without an error means the file ended early; counting that as failure
            // keeps the loop from running forever.
            ok = ReadFile(f, out.data() + done, want, &got, nullptr) && got > 0;
            done += got;
        }
    }
    CloseHandle(f);
    if (!ok)
        out.clear();
    return ok;
}

bool CopyFileChecked(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || !CopyFileA(from.c_str(), to.c_str(), FALSE))
        return false;
    // Both halves of the 64-bit size are compared, but not the contents.
    WIN32_FILE_ATTRIBUTE_DATA a{}, b{};
    return GetFileAttributesExA(from.c_str(), GetFileExInfoStandard, &a) &&
           GetFileAttributesExA(to.c_str(), GetFileExInfoStandard, &b) && a.nFileSizeHigh == b.nFileSizeHigh &&
           a.nFileSizeLow == b.nFileSizeLow;
}

// Without MOVEFILE_COPY_ALLOWED a file cannot move to another volume, and an existing folder is
// not replaced.
bool Rename(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::vector<FolderItem> ListFolder(const std::string& folder) {
    std::vector<FolderItem> items;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return items;
    do {
        if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0)
            continue;
        items.push_back({found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return items;
}

void RemoveTree(const std::string& folder) {
    if (!FolderExists(folder))
        return;
    // The list is complete and its search handle closed before anything is deleted; an open search
    // would keep the folder in use.
    for (const FolderItem& item : ListFolder(folder)) {
        const std::string path = folder + "\\" + item.name;
        if (item.folder)
            RemoveTree(path);
        else
            DeleteFileA(path.c_str());
    }
    // Removes just an empty folder, so an entry that could not be deleted leaves its folder
    // standing.
    RemoveDirectoryA(folder.c_str());
}

std::string ExtensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "C:\a.b\photo" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

}  // namespace project_files
