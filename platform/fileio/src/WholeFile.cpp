/*
 * Moves whole files between disk and a byte vector, in steps of at most 1 GiB. Reading checks the
 * size against the limit before it allocates. Writing fills and flushes a temporary file, then
 * renames it over the target, so a failure on the way leaves the target alone.
 */
#include "fileio/WholeFile.h"

#include "win32.h"

#include <algorithm>
#include <string>

namespace fileio {
namespace {

// ReadFile and WriteFile take 32-bit counts: large files go in steps of this.
constexpr std::size_t kStep = std::size_t(1) << 30;

}  // namespace

bool ReadWholeFile(const char* path, uint64_t limit, std::vector<uint8_t>& out) {
    if (!path || !*path)
        return false;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 0 && static_cast<uint64_t>(size.QuadPart) <= limit;
    if (ok) {
        out.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t at = 0;
        while (ok && at < out.size()) {
            DWORD chunk = static_cast<DWORD>(std::min(out.size() - at, kStep)), got = 0;
            // A read that succeeds with 0 bytes means the file ended early; without the second
            // test the loop would not end.
            ok = ReadFile(f, out.data() + at, chunk, &got, nullptr) && got > 0;
            at += got;
        }
    }
    CloseHandle(f);
    return ok;
}

bool ReplaceFileThroughTemporary(const char* path, const std::vector<uint8_t>& bytes, const char* prefix) {
    std::string full = path;
    auto slash = full.find_last_of("\\/");
    // The temporary shares the target's folder, which keeps the rename on one volume.
    std::string folder = slash == std::string::npos ? "." : full.substr(0, slash);
    char temp[MAX_PATH] = {};
    if (!GetTempFileNameA(folder.c_str(), prefix, 0, temp))
        return false;
    HANDLE f = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    bool ok = f != INVALID_HANDLE_VALUE;
    std::size_t at = 0;
    while (ok && at < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min(bytes.size() - at, kStep)), put = 0;
        ok = WriteFile(f, bytes.data() + at, chunk, &put, nullptr) && put == chunk;
        at += put;
    }
    if (f != INVALID_HANDLE_VALUE) {
        ok = FlushFileBuffers(f) && ok;
        // Opened without sharing, the file must be closed before it can be renamed or deleted.
        CloseHandle(f);
    }
    ok = ok && MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING);
    if (!ok)
        DeleteFileA(temp);
    return ok;
}

}  // namespace fileio
