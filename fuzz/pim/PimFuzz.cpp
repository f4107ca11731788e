/*
 * Writes the bytes after the kind byte to a photo file, asks whether it is a print-matching photo,
 * and decodes it in modes 0 and 1. Each bitmap goes through check(), which frees it and aborts if
 * its header does not fit.
 */
#include "PimFuzz.h"

#include "../FuzzInputFile.h"
#include "pim/Pim.h"
#include "win32.h"

#include <cstdlib>
#include <string>

namespace pim_fuzz {

namespace {

std::string writeInput(const uint8_t* data, std::size_t size, bool tiff) {
    return lh_fuzz::WriteInputFile(lh_fuzz::TempFolder() + (tiff ? "pim_fuzz.tif" : "pim_fuzz.jpg"), data, size);
}

void check(HGLOBAL dib, int mode) {
    if (!dib)
        return;
    const auto* info = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    // Rows are padded to four bytes: a width of 5 needs 15 and takes 16. The 64-bit arithmetic
    // keeps a huge width from overflowing before it is compared with the block size.
    const int64_t stride = (int64_t(info->biWidth) * 3 + 3) / 4 * 4;
    const bool ok = info->biBitCount == 24 && info->biWidth > 0 && info->biHeight > 0 &&
                    int64_t(info->biSize) + stride * info->biHeight <= int64_t(GlobalSize(dib)) &&
                    (mode == 1 || (info->biWidth <= kPimPreviewWidth && info->biHeight <= kPimPreviewHeight));
    GlobalUnlock(dib);
    GlobalFree(dib);
    if (!ok)
        std::abort();
}

}  // namespace

int fuzzPim(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const bool tiff = data[0] == 'T';
    const std::string path = writeInput(data + 1, size - 1, tiff);
    if (path.empty())
        return 0;
    CheckIsPIM(path.c_str());
    check(GetEnhanceDibFromPIMFile(path.c_str(), 0), 0);
    check(GetEnhanceDibFromPIMFile(path.c_str(), 1), 1);
    DeleteFileA(path.c_str());
    return 0;
}

}  // namespace pim_fuzz
