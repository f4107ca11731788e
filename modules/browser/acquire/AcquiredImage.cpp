/*
 * Turns what a scanner or camera delivers, either a bitmap in memory or the path of a file, into a
 * new numbered file in the target folder. A bitmap is checked, brought to a depth the writer is
 * given (8-bit grey, 24 or 48 bits), and saved under a name reserved beforehand by creating an
 * empty file. A delivered file is copied unchanged when the wanted format is JPEG; otherwise it is
 * decoded and takes the bitmap's way. Bitmaps passed in are consumed whether or not the write
 * succeeds, so callers must not use or free them afterwards.
 */
#include "AcquiredImage.h"

#include "orlo/OrloDLL.h"
#include "util/BrowserFolders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace browser {

namespace {

// Points into a locked block: the pointers hold only until the block is unlocked, while the copied
// numbers can be used after that. A negative `height` marks rows stored from the top down.
struct DibView {
    BITMAPINFOHEADER* header = nullptr;
    RGBQUAD* colours = nullptr;
    uint8_t* bits = nullptr;
    int colourCount = 0;
    int width = 0, height = 0, depth = 0;
    std::size_t stride = 0;
};

int coloursOf(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8)
        return 0;
    // A count of 0 stands for the full table of that depth, for example 1 << 4 = 16 colours.
    return h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << h.biBitCount;
}

// Checks the header against the block's size before anything is read from it.
bool view(HGLOBAL dib, void* locked, DibView* out) {
    SIZE_T size = GlobalSize(dib);
    if (!locked || size < sizeof(BITMAPINFOHEADER))
        return false;
    auto* h = static_cast<BITMAPINFOHEADER*>(locked);
    if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > size || h->biWidth <= 0 || h->biHeight == 0 ||
        h->biWidth > 32768 || h->biHeight > 32768 || h->biHeight < -32768 || h->biCompression != BI_RGB)
        return false;
    int colours = coloursOf(*h);
    if (colours > 256)
        return false;
    // Rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 units, so 32 bytes for 30 bytes of pixels.
    std::size_t stride = ((static_cast<std::size_t>(h->biWidth) * h->biBitCount + 31) / 32) * 4;
    std::size_t rows = static_cast<std::size_t>(h->biHeight < 0 ? -h->biHeight : h->biHeight);
    std::size_t offset = h->biSize + static_cast<std::size_t>(colours) * sizeof(RGBQUAD);
    if (offset + stride * rows > size)
        return false;
    out->header = h;
    out->colours = reinterpret_cast<RGBQUAD*>(static_cast<uint8_t*>(locked) + h->biSize);
    out->bits = static_cast<uint8_t*>(locked) + offset;
    out->colourCount = colours;
    out->width = h->biWidth;
    out->height = h->biHeight;
    out->depth = h->biBitCount;
    out->stride = stride;
    return true;
}

// Returns the new block still locked, because `bits` and `table` point into it; the caller fills
// it and then unlocks it. A negative height is stored as given, so converters can copy row by row
// without turning the picture over. Null when the memory cannot be had.
HGLOBAL newDib(int width, int height, int depth, int colours, uint8_t** bits, RGBQUAD** table, std::size_t* stride) {
    *stride = ((static_cast<std::size_t>(width) * depth + 31) / 32) * 4;
    std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    std::size_t offset = sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(colours) * sizeof(RGBQUAD);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, offset + *stride * rows);
    if (!block)
        return nullptr;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(depth);
    h->biCompression = BI_RGB;
    h->biSizeImage = static_cast<DWORD>(*stride * rows);
    h->biClrUsed = static_cast<DWORD>(colours);
    *table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(h) + sizeof(BITMAPINFOHEADER));
    *bits = reinterpret_cast<uint8_t*>(h) + offset;
    return block;
}

int greyOf(const RGBQUAD& c) {
    // The weights add up to 255 and each share is rounded by itself: white gives 76 + 150 + 29 =
    // 255, pure red gives 76.
    int grey = (76 * c.rgbRed + 127) / 255 + (150 * c.rgbGreen + 127) / 255 + (29 * c.rgbBlue + 127) / 255;
    return grey > 255 ? 255 : grey;
}

HGLOBAL monoToGrey(const DibView& v) {
    uint8_t* bits;
    RGBQUAD* table;
    std::size_t stride;
    HGLOBAL out = newDib(v.width, v.height, 8, 256, &bits, &table, &stride);
    if (!out)
        return nullptr;
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    // Black and white unless the picture's own table says otherwise, so a scan whose table is
    // inverted or tinted keeps its brightness.
    uint8_t level[2] = {0, 255};
    for (int i = 0; i < 2 && i < v.colourCount; ++i)
        level[i] = static_cast<uint8_t>(greyOf(v.colours[i]));
    std::size_t rows = static_cast<std::size_t>(v.height < 0 ? -v.height : v.height);
    for (std::size_t y = 0; y < rows; ++y) {
        const uint8_t* in = v.bits + y * v.stride;
        uint8_t* o = bits + y * stride;
        // The leftmost pixel is the highest bit of its byte: x = 10 is read from byte 1, shifted
        // right by 7 - 2 = 5.
        for (int x = 0; x < v.width; ++x)
            o[x] = level[(in[x >> 3] >> (7 - (x & 7))) & 1];
    }
    GlobalUnlock(out);
    return out;
}

HGLOBAL dropAlpha(const DibView& v) {
    uint8_t* bits;
    RGBQUAD* table;
    std::size_t stride;
    HGLOBAL out = newDib(v.width, v.height, 24, 0, &bits, &table, &stride);
    if (!out)
        return nullptr;
    std::size_t rows = static_cast<std::size_t>(v.height < 0 ? -v.height : v.height);
    for (std::size_t y = 0; y < rows; ++y) {
        const uint8_t* in = v.bits + y * v.stride;
        uint8_t* o = bits + y * stride;
        // Both depths store blue, green and red in the same order, so the first three of each four
        // bytes are copied and the fourth is left out.
        for (int x = 0; x < v.width; ++x)
            std::memcpy(o + 3 * x, in + 4 * x, 3);
    }
    GlobalUnlock(out);
    return out;
}

// 16 bits per channel down to 8: the high byte of each channel.
HGLOBAL deepToTrueColour(HGLOBAL dib) {
    void* locked = GlobalLock(dib);
    DibView v;
    HGLOBAL out = nullptr;
    if (view(dib, locked, &v) && v.depth == 48) {
        uint8_t* bits;
        RGBQUAD* table;
        std::size_t stride;
        out = newDib(v.width, v.height, 24, 0, &bits, &table, &stride);
        std::size_t rows = static_cast<std::size_t>(v.height < 0 ? -v.height : v.height);
        for (std::size_t y = 0; out && y < rows; ++y) {
            const uint8_t* in = v.bits + y * v.stride;
            uint8_t* o = bits + y * stride;
            // Samples are stored low byte first, so the odd byte is the high one: 0x1234 lies as
            // 34 12 and becomes 0x12.
            for (int x = 0; x < 3 * v.width; ++x)
                o[x] = in[2 * x + 1];
        }
        if (out)
            GlobalUnlock(out);
    }
    if (locked)
        GlobalUnlock(dib);
    return out;
}

// True only for a full table in which entry i is the grey i. Pixel values are then grey levels
// themselves, and the picture can stay at 8 bits; any other table leads to a conversion to true
// colour.
bool isGreyTable(const DibView& v) {
    if (v.colourCount != 256)
        return false;
    for (int i = 0; i < 256; ++i)
        if (v.colours[i].rgbRed != i || v.colours[i].rgbGreen != i || v.colours[i].rgbBlue != i)
            return false;
    return true;
}

bool forcedTiff(HGLOBAL dib) {
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    bool forced = h && (h->biBitCount == 48 || (h->biBitCount == 16 && h->biClrUsed == 256));
    GlobalUnlock(dib);
    return forced;
}

int formatCode(const char* extension) {
    if (!lstrcmpiA(extension, "BMP"))
        return ORLO_FMT_BMP;
    if (!lstrcmpiA(extension, "TIF"))
        return ORLO_FMT_TIFF;
    if (!lstrcmpiA(extension, "PNG"))
        return ORLO_FMT_PNG;
    // Every other text, "JPEG" included, is written as JPEG.
    return ORLO_FMT_JPEG;
}

std::string targetFolder(const AcquireNaming& naming) {
    std::string folder = naming.folder;
    // A folder that is empty or cannot be made falls back to the user's pictures folder, so that a
    // finished scan still has somewhere to go.
    if (folder.empty() || (!PathIsDirectoryA(folder.c_str()) && !CreateFolderPath(folder.c_str()))) {
        char pictures[MAX_PATH] = "";
        GetMyPicturesPath(pictures);
        folder = pictures;
    }
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

// Reserves the first free "<base>_<n>.<extension>" in the folder by creating
// it: a file that exists (or appears meanwhile) is never replaced.
bool reserveName(const std::string& folder, const std::string& base, const std::string& extension,
                 std::string& path) {
    for (int n = 0; n < 100000; ++n) {
        // With base "05_17" and "JPEG", the names tried are "05_17_0.JPEG", "05_17_1.JPEG" and so
        // on.
        path = folder + base + "_" + std::to_string(n) + "." + extension;
        if (path.size() >= MAX_PATH)
            return false;
        // CREATE_NEW tests and creates in one step, so two writers cannot both take the same
        // number. The empty file stays behind as the reservation; whoever called must fill it or
        // delete it.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        // Only a taken name is worth another number. Other errors, such as a folder that refuses
        // writing, would meet every number alike.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

}  // namespace

// Takes over `dib`: the same handle comes back when its depth is fine, otherwise it is freed and a
// converted one returned. Null means the header was refused, the depth is not handled or a
// conversion failed, and the original is gone then too.
HGLOBAL NormaliseAcquiredDib(HGLOBAL dib) {
    if (!dib)
        return nullptr;
    void* locked = GlobalLock(dib);
    DibView v;
    if (!view(dib, locked, &v)) {
        if (locked)
            GlobalUnlock(dib);
        GlobalFree(dib);
        return nullptr;
    }
    HGLOBAL converted = nullptr;
    bool keep = v.depth == 24 || v.depth == 48 || (v.depth == 8 && isGreyTable(v));
    if (!keep) {
        if (v.depth == 1)
            converted = monoToGrey(v);
        else if (v.depth == 32)
            converted = dropAlpha(v);
    }
    // Unlocked before the library converters get the handle. From here on only the numbers in `v`
    // may be used, not its pointers.
    GlobalUnlock(dib);
    if (keep)
        return dib;
    if (!converted) {
        if (v.depth == 4)
            converted = OrloDibConvert4BitToTrueColor(dib);
        else if (v.depth == 8)
            converted = OrloDibConvert8BitToTrueColor(dib);
        else if (v.depth == 16)
            converted = OrloDibConvert16BitToTrueColor(dib);
    }
    GlobalFree(dib);
    return converted;
}

int WriteAcquiredImage(HGLOBAL dib, const AcquireNaming& naming, std::string* written) {
    if (written)
        written->clear();
    if (!dib)
        return 0;
    std::string folder = targetFolder(naming);
    std::string base = naming.prefix[0] ? naming.prefix : "Sample";
    std::string extension = naming.format[0] ? naming.format : "JPEG";
    // Asked before normalising, which may replace the block by one of another depth. A 48-bit
    // picture becomes a TIF whatever format the user chose, and the extension set here also
    // decides the format code below.
    if (forcedTiff(dib))
        extension = "TIF";
    dib = NormaliseAcquiredDib(dib);
    if (!dib)
        return 0;
    std::string path;
    // Reserved only after the picture has passed normalising, so a refused picture leaves no empty
    // file behind.
    if (!reserveName(folder, base, extension, path)) {
        GlobalFree(dib);
        return 0;
    }
    OrloSaveOptions options{};
    int format = formatCode(extension.c_str());
    if (format == ORLO_FMT_JPEG)
        options.quality = 90;
    if (format == ORLO_FMT_PNG)
        options.compression = 1;
    int ok = OrloSaveFile(dib, path.c_str(), format, &options);
    if (!ok) {
        // A picture of 16 bits per channel that the file writer refuses is kept
        // at 8 bits per channel rather than lost.
        if (HGLOBAL shallow = deepToTrueColour(dib)) {
            ok = OrloSaveFile(shallow, path.c_str(), format, &options);
            GlobalFree(shallow);
        }
    }
    GlobalFree(dib);
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The reserved file exists in any case, so its presence proves nothing; only a size above zero
    // shows that a picture was written. Otherwise the reservation is removed again.
    if (!ok || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.nFileSizeLow == 0 && data.nFileSizeHigh == 0)) {
        DeleteFileA(path.c_str());
        return 0;
    }
    if (written)
        *written = path;
    return 1;
}

int WriteAcquiredFile(const char* source, const AcquireNaming& naming, std::string* written) {
    if (written)
        written->clear();
    if (!source || !*source || GetFileAttributesA(source) == INVALID_FILE_ATTRIBUTES)
        return 0;
    const std::string extension = naming.format[0] ? naming.format : "JPEG";
    if (formatCode(extension.c_str()) != ORLO_FMT_JPEG) {
        // Another format: the picture is decoded and written as a scanned one is.
        HGLOBAL dib = OrloOpenFile(source, 0, 0);
        // WriteAcquiredImage frees the decoded picture on success and on failure, and sets
        // `written` itself. The source is deleted only after it has succeeded.
        if (!dib || !WriteAcquiredImage(dib, naming, written))
            return 0;
        DeleteFileA(source);
        return 1;
    }
    // A JPEG is kept as the source wrote it, Exif block included.
    std::string path;
    if (!reserveName(targetFolder(naming), naming.prefix[0] ? naming.prefix : "Sample", extension, path))
        return 0;
    // FALSE lets the copy replace the empty file that holds the name; with TRUE it would fail on
    // that very file.
    if (!CopyFileA(source, path.c_str(), FALSE)) {
        DeleteFileA(path.c_str());
        return 0;
    }
    // Reached only after a complete copy, so a failed one leaves the source where it was.
    DeleteFileA(source);
    if (written)
        *written = path;
    return 1;
}

int WriteAcquiredResult(HGLOBAL dib, HGLOBAL pathBlock, const AcquireNaming& naming, std::string* written) {
    if (written)
        written->clear();
    // A bitmap takes precedence over a path when both are given.
    if (dib)
        return WriteAcquiredImage(dib, naming, written);
    if (!pathBlock)
        return 0;
    char file[MAX_PATH] = "";
    if (const char* text = static_cast<const char*>(GlobalLock(pathBlock))) {
        // The limit is the smaller of block and buffer, terminator included: a block of 20 bytes
        // yields at most 19 characters, even if its text has no end mark.
        lstrcpynA(file, text, int(std::min<SIZE_T>(GlobalSize(pathBlock), MAX_PATH)));
        GlobalUnlock(pathBlock);
    }
    GlobalFree(pathBlock);
    // If the block could not be locked, `file` is still empty and the call answers 0.
    return WriteAcquiredFile(file, naming, written);
}

}  // namespace browser
