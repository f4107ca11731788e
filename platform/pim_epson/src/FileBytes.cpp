/*
 * Loads a file in one read for the photo readers, answering true only with the full contents in
 * `bytes` and false with it empty.
 */
#include "FileBytes.h"

#include "win32.h"

namespace pim_epson {

bool ReadFileBytes(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!path || !*path)
        return false;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    int64_t size = int64_t(uint64_t(high) << 32 | low);
    // The upper limit also keeps the size within the DWORD that ReadFile takes.
    bool ok = low != INVALID_FILE_SIZE && size > 0 && size <= kMaxFileBytes;
    if (ok) {
        bytes.resize(size_t(size));
        DWORD read = 0;
        ok = ReadFile(file, bytes.data(), DWORD(size), &read, nullptr) && read == DWORD(size);
    }
    CloseHandle(file);
    if (!ok)
        bytes.clear();
    return ok;
}

}  // namespace pim_epson
