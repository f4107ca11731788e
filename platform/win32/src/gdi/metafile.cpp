// HENHMETAFILE objects: loading enhanced and Windows metafiles, their headers,
// and PlayEnhMetaFile, which hands the records to the matching reader.
#include "metafile_p.h"

#include "metafile_canvas_p.h"
#include "paths_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace lh::win32 {

namespace {

// Turns raw metafile bytes into objects behind handles, answers queries about them and sets up
// their playback. The two parsers check sizes before copying and fill an EnhMetaFileObject; for a
// Windows metafile an enhanced header is made up. The entry points register the object in the
// handle table and later look it up through metafileOf. PlayEnhMetaFile picks the record reader by
// format and hands it to playMetafile, which builds the canvas mapping and then runs the reader.
// Playback statistics are kept per thread, so a thread reads back its own latest playback.
thread_local PlaybackStats g_lastPlayback;

// Copies the bytes because p may be unaligned.
uint32_t u32at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t u16at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The cast brings back the sign: 0xFFFF reads as -1.
int16_t i16at(const uint8_t* p) { return static_cast<int16_t>(u16at(p)); }

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;
// A Windows metafile's window is mapped onto a square of this many units, which is mapped onto the
// destination: fine enough that rounding to the square never shows.
constexpr double kWmfPictureUnits = 65536;

HENHMETAFILE registerMetafile(std::shared_ptr<EnhMetaFileObject> mf) {
    HANDLE h = handles().insert(std::move(mf));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return static_cast<HENHMETAFILE>(h);
}

// Sets the error for a bad handle itself, so callers just return. The shared pointer keeps the
// object alive while a call uses it, even if the handle is deleted meanwhile.
std::shared_ptr<EnhMetaFileObject> metafileOf(HENHMETAFILE h) {
    auto mf = handleObject<EnhMetaFileObject>(h, HandleKind::EnhMetaFile);
    if (!mf)
        SetLastError(ERROR_INVALID_HANDLE);
    return mf;
}

// The screen's size in pixels and millimetres, the reference device of made-up headers.
void screenMetrics(SIZEL& pixels, SIZEL& millimetres) {
    HDC screen = CreateCompatibleDC(nullptr);
    pixels = {GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
    millimetres = {GetDeviceCaps(screen, HORZSIZE), GetDeviceCaps(screen, VERTSIZE)};
    DeleteDC(screen);
    // These sizes are divisors later on, so a screen that reports nothing usable is replaced by
    // fixed values.
    if (pixels.cx <= 0 || pixels.cy <= 0 || millimetres.cx <= 0 || millimetres.cy <= 0) {
        pixels = {1024, 768};
        millimetres = {271, 203};
    }
}

// Looks through a Windows metafile's records for its first window origin and extent.
void scanWindow(const uint8_t* data, std::size_t size, EnhMetaFileObject& out) {
    POINT org{0, 0};
    bool haveExt = false;
    SIZE ext{0, 0};
    std::size_t pos = kWmfHeaderSize;
    // A record starts with a four-byte size in 16-bit words and a two-byte function number, so six
    // bytes are the least to read.
    while (pos + 6 <= size) {
        // Widened before doubling, so a huge word count cannot wrap to a small size.
        uint64_t bytes = uint64_t(u32at(data + pos)) * 2;
        uint16_t fn = u16at(data + pos + 4);
        // A size under 6 would stall or misalign the walk, and one past the end would read outside
        // the data.
        if (bytes < 6 || bytes > size - pos || fn == 0)
            break;
        const uint8_t* p = data + pos + 6;
        // Parameters are stored y first, then x. A later origin replaces an earlier one until a
        // usable extent ends the scan.
        if (fn == 0x020B && bytes >= 10) {
            org = {i16at(p + 2), i16at(p)};
        } else if (fn == 0x020C && bytes >= 10 && !haveExt) {
            ext = {i16at(p + 2), i16at(p)};
            // An extent with a zero side is passed over and the search goes on.
            haveExt = ext.cx != 0 && ext.cy != 0;
            if (haveExt)
                break;
        }
        pos += static_cast<std::size_t>(bytes);
    }
    if (haveExt) {
        // A negative extent gives a flipped window: origin (0, 100) with extent (200, -100)
        // becomes left 0, top 100, right 200, bottom 0.
        out.wmfWindow = {org.x, org.y, org.x + ext.cx, org.y + ext.cy};
        out.wmfHasWindow = true;
    }
}

}  // namespace

PlaybackStats lastMetafilePlayback() { return g_lastPlayback; }

// Writes to out after the last check has passed, so a refused buffer leaves the object as it was.
// 88 bytes is the smallest header accepted.
bool parseEnhancedHeader(const uint8_t* data, std::size_t size, EnhMetaFileObject& out) {
    if (!data || size < 88 || size > kMaxMetafileBytes)
        return false;
    uint32_t type = u32at(data), recSize = u32at(data + 4);
    if (type != EMR_HEADER || recSize < 88 || recSize > size || recSize % 4 != 0)
        return false;
    if (u32at(data + 40) != ENHMETA_SIGNATURE)
        return false;
    ENHMETAHEADER h{};
    std::memcpy(&h, data, std::min<std::size_t>(recSize, sizeof h));
    // Extensions the record is too short to carry are absent.
    if (recSize < 100) {
        // In a short header the bytes copied into these fields belong to whatever follows it, so
        // they are cleared.
        h.cbPixelFormat = h.offPixelFormat = h.bOpenGL = 0;
    }
    if (recSize < 108)
        h.szlMicrometers = {0, 0};
    // The assign below reads nBytes from data, so a stated size beyond the buffer or below the
    // header is replaced by the real one.
    if (h.nBytes < recSize || h.nBytes > size)
        h.nBytes = static_cast<DWORD>(size);
    // cbPixelFormat is compared with nBytes first, so the subtraction cannot wrap.
    // GetEnhMetaFilePixelFormat copies from this offset without testing it again.
    if (h.cbPixelFormat &&
        (h.offPixelFormat < 88 || h.cbPixelFormat > h.nBytes || h.offPixelFormat > h.nBytes - h.cbPixelFormat))
        h.cbPixelFormat = h.offPixelFormat = 0;
    out.format = MetafileFormat::Enhanced;
    out.header = h;
    out.headerSize = std::min<UINT>(recSize, sizeof h);
    out.bytes.assign(data, data + h.nBytes);
    return true;
}

bool parseWindowsMetafile(const uint8_t* data, std::size_t size, const METAFILEPICT* picture,
                          EnhMetaFileObject& out) {
    if (!data || size > kMaxMetafileBytes)
        return false;
    bool placeable = size >= kPlaceableSize && u32at(data) == kPlaceableKey;
    RECT box{0, 0, 0, 0};
    int unitsPerInch = 0;
    if (placeable) {
        box = {i16at(data + 6), i16at(data + 8), i16at(data + 10), i16at(data + 12)};
        unitsPerInch = u16at(data + 14);
        // From here on data and size describe the ordinary header, with or without a placeable one
        // in front.
        data += kPlaceableSize;
        size -= kPlaceableSize;
    }
    if (size < kWmfHeaderSize)
        return false;
    uint16_t type = u16at(data), headerWords = u16at(data + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return false;
    // The header states the size in 16-bit words; a value that does not fit the buffer is replaced
    // by what is there.
    uint64_t bytes = uint64_t(u32at(data + 6)) * 2;
    if (bytes < kWmfHeaderSize || bytes > size)
        bytes = size;
    out.format = MetafileFormat::Windows;
    out.bytes.assign(data, data + bytes);
    // Scans the stored copy, so records past the stated size are not considered.
    scanWindow(out.bytes.data(), out.bytes.size(), out);

    SIZEL pixels, mm;
    screenMetrics(pixels, mm);
    ENHMETAHEADER& h = out.header;
    h = ENHMETAHEADER{};
    h.iType = EMR_HEADER;
    h.nSize = sizeof h;
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = 0x10000;
    h.nBytes = static_cast<DWORD>(out.bytes.size());
    // One more than the header's object count, capped so that 65535 does not wrap to 0.
    h.nHandles = static_cast<WORD>(std::min<uint32_t>(u16at(out.bytes.data() + 10) + 1u, 0xFFFFu));
    h.szlDevice = pixels;
    h.szlMillimeters = mm;
    h.szlMicrometers = {mm.cx * 1000, mm.cy * 1000};
    // The frame, in 0.01 mm: from the caller's picture, else the placeable box, else the window
    // extent taken as screen pixels, else the whole screen.
    double pxToFrameX = mm.cx * 100.0 / pixels.cx, pxToFrameY = mm.cy * 100.0 / pixels.cy;
    RECT frame;
    // The caller's extents are used directly as 0.01 mm, which fits these two mapping modes; zero
    // or negative extents fall through to the next source.
    if (picture && (picture->mm == MM_ANISOTROPIC || picture->mm == MM_ISOTROPIC) && picture->xExt > 0 &&
        picture->yExt > 0) {
        frame = {0, 0, picture->xExt, picture->yExt};
    } else if (placeable && unitsPerInch != 0 && box.right != box.left && box.bottom != box.top) {
        // An inch is 2540 hundredths of a millimetre, so a box 1440 units wide at 1440 units per
        // inch gives 2540.
        frame = {0, 0, static_cast<LONG>(std::labs(box.right - box.left) * 2540L / unitsPerInch),
                 static_cast<LONG>(std::labs(box.bottom - box.top) * 2540L / unitsPerInch)};
        // The box serves as the window just when the records set no usable extent themselves.
        if (!out.wmfHasWindow) {
            out.wmfWindow = box;
            out.wmfHasWindow = true;
        }
    } else if (out.wmfHasWindow) {
        frame = {0, 0, static_cast<LONG>(std::lround(std::labs(out.wmfWindow.right - out.wmfWindow.left) * pxToFrameX)),
                 static_cast<LONG>(std::lround(std::labs(out.wmfWindow.bottom - out.wmfWindow.top) * pxToFrameY))};
    } else {
        frame = {0, 0, mm.cx * 100, mm.cy * 100};
    }
    h.rclFrame = frame;
    // The frame taken back to pixels; playMetafile uses its right and bottom as the window when
    // none was found.
    h.rclBounds = {0, 0, static_cast<LONG>(frame.right / pxToFrameX), static_cast<LONG>(frame.bottom / pxToFrameY)};
    out.headerSize = sizeof h;
    return true;
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

HENHMETAFILE WINAPI GetEnhMetaFileA(LPCSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto host = toHostPath(path);
    if (!host)
        return nullptr;
    std::ifstream in(*host, std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    // tellg gives -1 on failure, and the limit is tested before the buffer is allocated.
    if (length < 0 || static_cast<uint64_t>(length) > kMaxMetafileBytes) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::vector<uint8_t> data(static_cast<std::size_t>(length));
    in.seekg(0);
    // An empty file skips the read and is then refused by the parser.
    if (!data.empty() && !in.read(reinterpret_cast<char*>(data.data()), length)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto mf = std::make_shared<EnhMetaFileObject>();
    if (!parseEnhancedHeader(data.data(), data.size(), *mf)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return registerMetafile(std::move(mf));
}

// The parser copies the bytes, so the caller may release data after the call.
HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT size, const BYTE* data) {
    auto mf = std::make_shared<EnhMetaFileObject>();
    if (!parseEnhancedHeader(data, size, *mf)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return registerMetafile(std::move(mf));
}

// The DC argument is ignored; the made-up header takes its device sizes from screenMetrics.
HENHMETAFILE WINAPI SetWinMetaFileBits(UINT size, const BYTE* data, HDC, const METAFILEPICT* picture) {
    auto mf = std::make_shared<EnhMetaFileObject>();
    if (!parseWindowsMetafile(data, size, picture, *mf)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return registerMetafile(std::move(mf));
}

BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE metafile) {
    if (!handles().remove(metafile, HandleKind::EnhMetaFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// A null out asks for the header's size; otherwise the copy is cut to the smaller of the two
// sizes.
UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, LPENHMETAHEADER out) {
    auto mf = metafileOf(metafile);
    if (!mf)
        return 0;
    if (!out)
        return mf->headerSize;
    UINT n = std::min(size, mf->headerSize);
    std::memcpy(out, &mf->header, n);
    return n;
}

// A Windows metafile returns 0 here, since its stored bytes are not enhanced records.
UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE out) {
    auto mf = metafileOf(metafile);
    if (!mf || mf->format != MetafileFormat::Enhanced)
        return 0;
    UINT total = static_cast<UINT>(mf->bytes.size());
    if (!out)
        return total;
    UINT n = std::min(size, total);
    std::memcpy(out, mf->bytes.data(), n);
    return n;
}

// GDI_ERROR means a bad handle and 0 means no pixel format. The full size is returned even when a
// smaller buffer received part of it.
UINT WINAPI GetEnhMetaFilePixelFormat(HENHMETAFILE metafile, UINT size, PIXELFORMATDESCRIPTOR* out) {
    auto mf = metafileOf(metafile);
    if (!mf)
        return GDI_ERROR;
    const ENHMETAHEADER& h = mf->header;
    if (mf->format != MetafileFormat::Enhanced || h.cbPixelFormat == 0)
        return 0;
    if (out)
        std::memcpy(out, mf->bytes.data() + h.offPixelFormat, std::min<UINT>(size, h.cbPixelFormat));
    return h.cbPixelFormat;
}

BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT* rect) {
    // Cleared first, so a refused call does not leave the previous playback's figures behind.
    g_lastPlayback = {};
    auto mf = metafileOf(metafile);
    if (!mf || !rect || GetObjectType(hdc) == 0) {
        // With a bad handle metafileOf has already set the error, which must not be overwritten.
        if (mf)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PlaybackStats stats;
    // The lambda captures locals by reference, which holds because playMetafile runs it before
    // returning.
    playMetafile(hdc, *mf, *rect, stats, [&](MetaCanvas& canvas) {
        if (mf->format == MetafileFormat::Windows)
            playWindowsRecords(canvas, *mf, stats);
        else
            playEnhancedRecords(canvas, *mf, stats);
    });
    g_lastPlayback = stats;
    return TRUE;
}

}  // extern "C"

namespace lh::win32 {

std::shared_ptr<EnhMetaFileObject> enhMetafileOf(HENHMETAFILE h) { return metafileOf(h); }

void playMetafile(HDC hdc, const EnhMetaFileObject& mfo, const RECT& rect, PlaybackStats& stats,
                  const std::function<void(MetaCanvas&)>& run) {
    (void)stats;
    const EnhMetaFileObject* mf = &mfo;
    const ENHMETAHEADER& h = mf->header;
    // 96 pixels per inch stands in when the header's device sizes are unusable.
    PointD pxPerMm{96 / 25.4, 96 / 25.4};
    if (h.szlDevice.cx > 0 && h.szlDevice.cy > 0 && h.szlMillimeters.cx > 0 && h.szlMillimeters.cy > 0)
        pxPerMm = {double(h.szlDevice.cx) / h.szlMillimeters.cx, double(h.szlDevice.cy) / h.szlMillimeters.cy};
    // The frame (0.01 mm) in the metafile's device pixels: the part of its space mapped onto rect.
    RectD picture{h.rclFrame.left * pxPerMm.x / 100, h.rclFrame.top * pxPerMm.y / 100,
                  h.rclFrame.right * pxPerMm.x / 100, h.rclFrame.bottom * pxPerMm.y / 100};
    if (mf->format == MetafileFormat::Windows) {
        picture = {0, 0, kWmfPictureUnits, kWmfPictureUnits};
    } else if (picture.right == picture.left || picture.bottom == picture.top) {
        // An empty frame falls back to the bounds, which are inclusive: 0 to 99 is 100 pixels
        // wide, hence the + 1.
        picture = {double(h.rclBounds.left), double(h.rclBounds.top), double(h.rclBounds.right) + 1,
                   double(h.rclBounds.bottom) + 1};
    }
    // The canvas changes the DC for as long as it lives; its destructor restores the DC after run
    // has finished.
    MetaCanvas canvas(hdc, rect, picture, pxPerMm);
    if (mf->format == MetafileFormat::Windows) {
        // The metafile's window is mapped onto the frame; its own window records move it.
        canvas.setMapMode(MM_ANISOTROPIC);
        // Window to square to destination: in a window 200 wide, x 100 lands on 32768 of 65536 and
        // so in the middle of rect.
        RECT w = mf->wmfHasWindow ? mf->wmfWindow : RECT{0, 0, h.rclBounds.right, h.rclBounds.bottom};
        canvas.setViewportOrg(0, 0);
        canvas.setViewportExt(static_cast<int>(kWmfPictureUnits), static_cast<int>(kWmfPictureUnits));
        canvas.setWindowOrg(w.left, w.top);
        canvas.setWindowExt(w.right - w.left, w.bottom - w.top);
    }
    run(canvas);
}

}  // namespace lh::win32
