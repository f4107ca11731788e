/*
 * Writes the input to a temporary archive, extracts the entries its directory names and reads the
 * pictures among them. The directory is decoded here a second time, apart from the archive class,
 * only to learn which names to ask for. Each block extracted in that loop is freed there, and the
 * temporary file is deleted at the end.
 */
#include "SkinPackageFuzz.h"

#include "support/Dib.h"
#include "support/ImagePair.h"
#include "support/SkinPackage.h"

#include <cstring>
#include <string>

namespace support::fuzz {

namespace {

// The archive goes through a file, as the reader only opens paths.
std::string writeInput(const uint8_t* data, size_t size) {
    char folder[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, folder))
        return std::string();
    std::string path = std::string(folder) + "skin-fuzz-" + std::to_string(GetCurrentProcessId()) + ".ufz";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return std::string();
    DWORD written = 0;
    BOOL ok = size == 0 || WriteFile(f, data, DWORD(size), &written, nullptr);
    CloseHandle(f);
    return ok ? path : std::string();
}

// Borrows the block: the caller still owns it and frees it afterwards.
void touchPicture(HGLOBAL h) {
    DibView v(h);
    if (!v)
        return;
    // Volatile keeps the reads from being optimised away. The last byte of a row is its farthest,
    // so a header that claims more than the block holds shows up here.
    volatile unsigned sum = 0;
    for (int y = 0; y < v.height; ++y)
        sum = sum + v.row(y)[v.rowBytes - 1];
    // A small stretch reads every band of the picture.
    if (v.bitCount >= 8 && int64_t(v.width) * v.height <= 4096) {
        SIZE size = {7, 5};
        const int margins[4] = {2, 2, 2, 2};
        // The unlock and the later lock cancel out, leaving the lock count as the view expects it.
        GlobalUnlock(h);
        HGLOBAL out = ResizeDibKeepBorders(h, &size, margins);
        GlobalLock(h);
        if (out)
            GlobalFree(out);
    }
}

}  // namespace

int readSkinArchive(const uint8_t* data, size_t size) {
    std::string path = writeInput(data, size);
    if (path.empty())
        return 0;
    int extracted = 0;
    {
        SkinPackage archive(path.c_str());
        // Names from the directory as the bytes give them, bounded by the input.
        int32_t count = 0;
        if (size >= 112)
            std::memcpy(&count, data + 108, 4);
        // An entry must lie wholly inside the input: 388 bytes hold one (120 + 268), 387 none. The
        // 64-bit sum cannot wrap, and a negative count skips the loop.
        for (int32_t i = 0; i < count && 120 + (uint64_t(i) + 1) * 268 <= size && i < 4096; ++i) {
            // One byte more than is copied, so a name filling all 260 bytes still ends in a null.
            char name[261] = {};
            std::memcpy(name, data + 120 + uint64_t(i) * 268, 260);
            HGLOBAL h = archive.Extract(name);
            if (!h)
                continue;
            ++extracted;
            touchPicture(h);
            GlobalFree(h);
        }
        archive.Extract("APPLY1.BMP");
        archive.Extract("");
    }
    DeleteFileA(path.c_str());
    return extracted;
}

}  // namespace support::fuzz
