// Exif Print correction through the outside library's two exports.
#include "ExifPrint.h"

#include "orlo/OrloDLL.h"
#include "support/Paths.h"

#include <algorithm>
#include <vector>

namespace print {

namespace {

using GetDiPSInfoFn = int (*)(const char* path, void* buffer);
using GetExifPrintImageFn = int (*)(const void* source, int width, int height, int reserved, const void* info,
                                    void* destination);

// The library's information block for the file; empty when the file has none.
bool ReadInfo(GetDiPSInfoFn info, const char* path, std::vector<BYTE>& block) {
    // The export is called twice. With a null buffer its answer is the block's size in bytes, so 0
    // or less means there is no data; with a buffer, 0 means success.
    int size = info(path, nullptr);
    if (size <= 0)
        return false;
    block.assign(size_t(size), 0);
    return info(path, block.data()) == 0;
}

// The pixel rows behind the header and its colour table: a 24-bit bitmap
// may carry a table too when its used-colours count is set.
BYTE* PixelBits(void* dib) {
    auto* header = static_cast<BITMAPINFOHEADER*>(dib);
    // A set colour count gives the table's length directly, otherwise the palette size for the bit
    // depth is used. With a 40-byte header and 256 colours the pixels start at byte 40 + 256 x 4 =
    // 1064.
    size_t table = header->biClrUsed ? size_t(header->biClrUsed) * sizeof(RGBQUAD) : size_t(OrloDibPaletteSize(header));
    return static_cast<BYTE*>(dib) + header->biSize + table;
}

}  // namespace

std::string ExifPrintLibraryPath() {
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    return std::string(folder) + "BJEPMAN.dll";
}

int HasExifPrintData(const char* path) { return HasExifPrintDataWith(ExifPrintLibraryPath().c_str(), path); }

HGLOBAL ExifPrintCorrect(const char* path, HGLOBAL bitmap) {
    return ExifPrintCorrectWith(ExifPrintLibraryPath().c_str(), path, bitmap);
}

int HasExifPrintDataWith(const char* library, const char* path) {
    if (!library || !path)
        return 0;
    HMODULE module = LoadLibraryA(library);
    if (!module)
        return 0;
    // The pointer is valid only while the library stays loaded, so FreeLibrary comes after the
    // last call. A library that lacks the export counts as "no data".
    auto info = reinterpret_cast<GetDiPSInfoFn>(GetProcAddress(module, "dmGetDiPSInfo"));
    std::vector<BYTE> block;
    int answer = info && ReadInfo(info, path, block) ? 1 : 0;
    FreeLibrary(module);
    return answer;
}

HGLOBAL ExifPrintCorrectWith(const char* library, const char* path, HGLOBAL bitmap) {
    if (!library || !path || !bitmap)
        return nullptr;
    HMODULE module = LoadLibraryA(library);
    if (!module)
        return nullptr;
    auto info = reinterpret_cast<GetDiPSInfoFn>(GetProcAddress(module, "dmGetDiPSInfo"));
    auto correct = reinterpret_cast<GetExifPrintImageFn>(GetProcAddress(module, "dmGetExifPrintImage"));
    std::vector<BYTE> block;
    HGLOBAL result = nullptr;
    if (info && correct && ReadInfo(info, path, block)) {
        // The duplicate supplies a matching header and colour table, so the library has only
        // pixels to write. Each lock is tried only if the step before it succeeded; a non-null
        // target therefore means both blocks are locked.
        HGLOBAL copy = OrloDibDuplicate(bitmap);
        void* source = copy ? BrxMemLock(bitmap) : nullptr;
        void* target = source ? BrxMemLock(copy) : nullptr;
        if (target) {
            auto* header = static_cast<BITMAPINFOHEADER*>(source);
            // The height is negative in a top-down bitmap. It is widened to 64 bits before the
            // sign changes, as the smallest 32-bit value has no positive counterpart.
            size_t rows = size_t(header->biHeight < 0 ? -int64_t(header->biHeight) : header->biHeight);
            // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16.
            size_t stride = (size_t(std::max<LONG>(0, header->biWidth)) * 3 + 3) & ~size_t(3);
            // The library receives pointers and dimensions but no length, so the memory block must
            // really hold all the rows its header promises.
            bool fits = header->biSize == sizeof(BITMAPINFOHEADER) && header->biClrUsed <= 256 &&
                        size_t(PixelBits(source) - static_cast<BYTE*>(source)) + stride * rows <= GlobalSize(bitmap);
            int answer = fits && header->biBitCount == 24
                             ? correct(PixelBits(source), header->biWidth, header->biHeight, 0, block.data(),
                                       PixelBits(target))
                             : -1;
            BrxMemUnlock(copy);
            if (answer == 0)
                result = copy;
        }
        // The source was locked only if the duplicate existed. The duplicate is freed unless it is
        // the answer, so the caller never owns an uncorrected copy.
        if (source)
            BrxMemUnlock(bitmap);
        if (copy && !result)
            BrxMemFree(copy);
    }
    FreeLibrary(module);
    return result;
}

}  // namespace print
