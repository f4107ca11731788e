// Loading metafiles with their natural size, and playing them into DIBs.
#include "MetafileRender.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace emf {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr DWORD kMaxFileBytes = 256u << 20;

// The top byte is widened to unsigned before the shift, because a value of 0x80 or more, as in
// kPlaceableKey, would not fit a signed int once shifted by 24.
uint32_t u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t i16(const uint8_t* p) { return static_cast<int16_t>(u16(p)); }

struct ScreenMetrics {
    int hres, vres, hsize, vsize, logX;
};

ScreenMetrics screenMetrics() {
    HDC dc = GetDC(nullptr);
    ScreenMetrics m{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, HORZSIZE),
                    GetDeviceCaps(dc, VERTSIZE), GetDeviceCaps(dc, LOGPIXELSX)};
    ReleaseDC(nullptr, dc);
    return m;
}

// The whole file, read through the layer's file calls; empty when it cannot be read.
std::vector<uint8_t> readFile(const char* path) {
    std::vector<uint8_t> data;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return data;
    // A nonzero high half means 4 GB or more. Such files, and ones past kMaxFileBytes, give the
    // same empty result as a failed open.
    DWORD high = 0, size = GetFileSize(f, &high);
    if (size != INVALID_FILE_SIZE && high == 0 && size <= kMaxFileBytes) {
        data.resize(size);
        DWORD got = 0;
        // A short read drops everything, so callers get the whole file or nothing.
        if (size && (!ReadFile(f, data.data(), size, &got, nullptr) || got != size))
            data.clear();
    }
    CloseHandle(f);
    return data;
}

// The natural size from a header's frame (0.01 mm) at the screen's resolution.
SIZE frameSize(HENHMETAFILE mf) {
    ENHMETAHEADER h{};
    if (GetEnhMetaFileHeader(mf, sizeof h, &h) == 0)
        return {0, 0};
    ScreenMetrics s = screenMetrics();
    if (s.hsize <= 0 || s.vsize <= 0)
        return {0, 0};
    // With 1920 pixels across 508 mm, an edge at 2540 (25.4 mm) lands on 2540 * 1920 / 50800 = 96.
    // Each edge is truncated before the subtraction, so the result can differ by a pixel from
    // scaling the width itself.
    auto px = [](LONG v, int res, int mm) { return static_cast<int64_t>(v) * res / (int64_t(mm) * 100); };
    int64_t w = px(h.rclFrame.right, s.hres, s.hsize) - px(h.rclFrame.left, s.hres, s.hsize);
    int64_t hgt = px(h.rclFrame.bottom, s.vres, s.vsize) - px(h.rclFrame.top, s.vres, s.vsize);
    // The clamp keeps the narrowing to LONG in range. A reversed frame comes out as -1, which
    // capped() refuses just like 0.
    return {static_cast<LONG>(std::clamp<int64_t>(w, -1, INT32_MAX)),
            static_cast<LONG>(std::clamp<int64_t>(hgt, -1, INT32_MAX))};
}

// Sizes past the limit shrink to fit it, keeping the shape; empty ones are refused.
std::optional<SIZE> capped(SIZE s) {
    if (s.cx <= 0 || s.cy <= 0)
        return std::nullopt;
    if (s.cx > kMaxMetafileSide || s.cy > kMaxMetafileSide) {
        // The longer side becomes the limit and the other follows in proportion, so a 4:1 picture
        // ends at the limit by a quarter of it. The product is 64-bit to avoid overflow, and the
        // floor of 1 keeps a very thin picture from losing a side.
        if (s.cx >= s.cy)
            s = {kMaxMetafileSide, static_cast<LONG>(std::max<int64_t>(1, int64_t(s.cy) * kMaxMetafileSide / s.cx))};
        else
            s = {static_cast<LONG>(std::max<int64_t>(1, int64_t(s.cx) * kMaxMetafileSide / s.cy)), kMaxMetafileSide};
    }
    return s;
}

// Describes the latest playInto() call, which clears it at the start. A render that fails before
// playing leaves the earlier value, and renderMask() plays twice, so its second play decides.
bool g_lackedPixelFormat = false;

struct GlState {
    HMODULE gl = nullptr, glu = nullptr;
    void* context = nullptr;
};

// OpenGL for a metafile that holds OpenGL records: the libraries, then the metafile's pixel
// format. Choosing and setting a pixel format on a DC is not offered by this system, so set-up
// gives up at that step at the latest and the metafile plays without OpenGL.
void setUpOpenGl(HENHMETAFILE mf, GlState& st) {
    // Set before anything is tried, because every way out of this function leaves the metafile
    // without an OpenGL context. Early returns may leave one or both libraries loaded in st;
    // tearDownOpenGl() releases whichever handles are set.
    g_lackedPixelFormat = true;
    st.gl = LoadLibraryA("opengl32.dll");
    st.glu = LoadLibraryA("glu32.dll");
    if (!st.gl || !st.glu || !GetProcAddress(st.gl, "wglCreateContext") || !GetProcAddress(st.gl, "wglMakeCurrent"))
        return;
    using PixelFormatFn = UINT(WINAPI*)(HENHMETAFILE, UINT, PIXELFORMATDESCRIPTOR*);
    auto getFormat =
        reinterpret_cast<PixelFormatFn>(GetProcAddress(GetModuleHandleA("gdi32.dll"), "GetEnhMetaFilePixelFormat"));
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 32;
    if (!getFormat)
        return;
    UINT got = getFormat(mf, sizeof pfd, &pfd);
    if (got == 0 || got == GDI_ERROR)
        return;
}

void tearDownOpenGl(GlState& st) {
    if (st.gl)
        FreeLibrary(st.gl);
    if (st.glu)
        FreeLibrary(st.glu);
    // Clearing the handles keeps a second call from freeing the libraries again.
    st = {};
}

void playInto(HDC dc, HENHMETAFILE mf, SIZE size) {
    g_lackedPixelFormat = false;
    // The zeroed header means that a failed query reads as "no OpenGL" and the metafile is simply
    // played.
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(mf, sizeof h, &h);
    GlState gl;
    bool openGl = h.bOpenGL != 0;
    if (openGl)
        setUpOpenGl(mf, gl);
    RECT r{0, 0, size.cx, size.cy};
    PlayEnhMetaFile(dc, mf, &r);
    if (openGl)
        tearDownOpenGl(gl);
}

// Converts dots per inch to pixels per metre, rounded to nearest by adding half the divisor: 96
// gives (960000 + 127) / 254 = 3780.
LONG resolution() { return (screenMetrics().logX * 10000 + 127) / 254; }

// A memory DC with a bottom-up DIB section of the size and depth; the colour table for 8 bits.
struct Section {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint8_t* bits = nullptr;
    std::size_t stride = 0;
    Section(SIZE size, int bpp, const std::vector<RGBQUAD>& table) {
        // BITMAPINFO itself declares just one colour entry, so the buffer reserves room for 256.
        // The table passed in must not be longer than that.
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi->bmiHeader.biWidth = size.cx;
        bi->bmiHeader.biHeight = size.cy;
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = static_cast<WORD>(bpp);
        bi->bmiHeader.biClrUsed = static_cast<DWORD>(table.size());
        if (!table.empty())
            std::memcpy(bi->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        // Stays null when the section cannot be created. The constructor reports nothing, so
        // callers must test ok() before drawing or capturing.
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t*>(p);
        // Must match the 4-byte row alignment GDI uses for DIBs: 10 pixels at 8 bits take (80 +
        // 31) / 32 * 4 = 12 bytes.
        stride = ((std::size_t(size.cx) * bpp + 31) / 32) * 4;
        if (bitmap)
            old = SelectObject(dc, bitmap);
    }
    ~Section() {
        // The order matters: a bitmap should not be deleted while it is selected into a DC, so the
        // original one goes back first, then the bitmap and the DC are deleted.
        if (old)
            SelectObject(dc, old);
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
    }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    bool ok() const { return bitmap && bits; }

    void fill(SIZE size, HBRUSH brush, HPEN pen) {
        // Rectangle() draws its outline with the pen and its inside with the brush, so both need
        // the same colour to cover the surface to its edges. Putting the old objects back
        // afterwards lets the caller delete its brush and pen.
        HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
        Rectangle(dc, 0, 0, size.cx, size.cy);
        SelectObject(dc, ob);
        SelectObject(dc, op);
    }
};

// The section's rows as a packed DIB with the given colour table.
HGLOBAL capture(const Section& s, SIZE size, int bpp, const std::vector<RGBQUAD>& table, LONG res) {
    std::size_t rows = s.stride * std::size_t(size.cy);
    std::size_t tableBytes = table.size() * sizeof(RGBQUAD);
    // The block is laid out as header, colour table, rows. It is returned unlocked and belongs to
    // the caller, who frees it with GlobalFree; null means that allocation or locking failed.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + tableBytes + rows);
    auto* p = g ? static_cast<uint8_t*>(GlobalLock(g)) : nullptr;
    if (!p) {
        if (g)
            GlobalFree(g);
        return nullptr;
    }
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = size.cx;
    h.biHeight = size.cy;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bpp);
    h.biSizeImage = static_cast<DWORD>(rows);
    h.biXPelsPerMeter = h.biYPelsPerMeter = res;
    h.biClrUsed = static_cast<DWORD>(table.size());
    std::memcpy(p, &h, sizeof h);
    if (tableBytes)
        std::memcpy(p + sizeof h, table.data(), tableBytes);
    // GDI may batch drawing calls, so they have to be completed before the section's memory is
    // read directly.
    GdiFlush();
    std::memcpy(p + sizeof h + tableBytes, s.bits, rows);
    GlobalUnlock(g);
    return g;
}

// The mask surface's table: a 6 x 6 x 6 colour cube (black at 0, pure red at 180) and greys.
std::vector<RGBQUAD> maskSurfaceTable() {
    // The index of a cube colour is r * 36 + g * 6 + b, which puts pure red at 5 * 36 = 180 and
    // white at 215. RGBQUAD stores blue first, hence the order of the values.
    std::vector<RGBQUAD> t;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                t.push_back({static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0});
    // The cube fills 216 entries; the remaining 40 are greys from 8 to 8 + 39 * 6 = 242.
    for (int i = 0; t.size() < 256; ++i) {
        BYTE v = static_cast<BYTE>(8 + i * 6);
        t.push_back({v, v, v, 0});
    }
    return t;
}

// Paints the background, plays the metafile over it and captures the 8-bit indices. It leaves mf
// alive, so renderMask() can call it twice. With stockBlack the colour argument is ignored.
HGLOBAL renderMaskCapture(HENHMETAFILE mf, SIZE size, COLORREF colour, bool stockBlack) {
    std::vector<RGBQUAD> table = maskSurfaceTable();
    Section s(size, 8, table);
    if (!s.ok())
        return nullptr;
    HBRUSH brush = stockBlack ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : CreateSolidBrush(colour);
    HPEN pen = stockBlack ? static_cast<HPEN>(GetStockObject(BLACK_PEN)) : CreatePen(PS_SOLID, 1, colour);
    s.fill(size, brush, pen);
    // Stock objects belong to the system, so just the created brush and pen are deleted.
    if (!stockBlack) {
        DeleteObject(brush);
        DeleteObject(pen);
    }
    playInto(s.dc, mf, size);
    return capture(s, size, 8, table, resolution());
}

}  // namespace

bool lastRenderLackedPixelFormat() { return g_lackedPixelFormat; }

// Tries the path as an enhanced metafile first, then reads it as a Windows metafile and converts
// it. On success the caller owns the handle, which either render function later deletes. The
// returned size is the capped one; the metafile itself is not rescaled.
std::optional<LoadedMetafile> loadMetafile(const char* path) {
    if (!path || !*path)
        return std::nullopt;
    SIZE natural{0, 0};
    HENHMETAFILE mf = GetEnhMetaFileA(path);
    if (mf) {
        natural = frameSize(mf);
    } else {
        std::vector<uint8_t> data = readFile(path);
        std::size_t start = 0;
        bool box = false;
        SIZE boxSize{0, 0};
        // A placeable header takes 22 bytes in front of the ordinary one. It holds the bounding
        // box as signed 16-bit left, top, right and bottom from offset 6, and the units per inch
        // at offset 14.
        if (data.size() >= 22 && u32(data.data()) == kPlaceableKey) {
            start = 22;
            int inch = u16(data.data() + 14);
            int w = i16(data.data() + 10) - i16(data.data() + 6), h = i16(data.data() + 12) - i16(data.data() + 8);
            // Without units per inch the box has no physical size, so the frame of the converted
            // metafile is used instead.
            if (inch != 0) {
                box = true;
                // The integer step gives tenths of a millimetre, and the factor turns them into
                // pixels. A box 1440 wide at 1440 units per inch gives 254, then 96 after
                // truncation. A reversed box turns negative and is refused by capped().
                boxSize = {static_cast<LONG>((w * 254 / inch) * 0.3785011355034065),
                           static_cast<LONG>((h * 254 / inch) * 0.3785011355034065)};
            }
        }
        // The ordinary header is 18 bytes, so this makes the reads at offsets 0 and 6 valid. It
        // also catches an unreadable file, whose data is empty.
        if (data.size() < start + 18)
            return std::nullopt;
        uint16_t type = u16(data.data() + start);
        if (type != 1 && type != 2)
            return std::nullopt;
        // The size field counts 16-bit words; it is bounded by what the file holds.
        uint64_t bytes = std::min<uint64_t>(uint64_t(u32(data.data() + start + 6)) * 2, data.size() - start);
        // The bits are converted into a separate enhanced metafile, so data may go out of scope
        // afterwards.
        mf = SetWinMetaFileBits(static_cast<UINT>(bytes), data.data() + start, nullptr, nullptr);
        if (!mf)
            return std::nullopt;
        natural = box ? boxSize : frameSize(mf);
    }
    std::optional<SIZE> size = capped(natural);
    if (!size) {
        // Nobody else holds the handle yet, so it must be deleted before the refusal.
        DeleteEnhMetaFile(mf);
        return std::nullopt;
    }
    return LoadedMetafile{mf, size->cx, size->cy};
}

// Takes over mf and deletes it on every path, even for an empty size or a failed section, so the
// caller must not use it again. The colour is painted first because it shows wherever the metafile
// draws nothing.
HGLOBAL renderOnColour(HENHMETAFILE mf, SIZE size, COLORREF colour) {
    HGLOBAL out = nullptr;
    if (size.cx > 0 && size.cy > 0) {
        Section s(size, 24, {});
        if (s.ok()) {
            HBRUSH brush = CreateSolidBrush(colour);
            HPEN pen = CreatePen(PS_SOLID, 1, colour);
            s.fill(size, brush, pen);
            DeleteObject(brush);
            DeleteObject(pen);
            playInto(s.dc, mf, size);
            out = capture(s, size, 24, {}, resolution());
        }
    }
    DeleteEnhMetaFile(mf);
    return out;
}

// Finds what the metafile covers by playing it once on red and once on black. Where nothing is
// drawn, the captures keep their backgrounds, 180 and 0, and the mask gets 0. A pixel painted
// white is 215 in both, and the mask gets 255. Like renderOnColour(), it deletes mf on every path.
HGLOBAL renderMask(HENHMETAFILE mf, SIZE size) {
    HGLOBAL red = nullptr, black = nullptr, mask = nullptr;
    if (size.cx > 0 && size.cy > 0) {
        red = renderMaskCapture(mf, size, 0x000000FF, false);
        black = renderMaskCapture(mf, size, 0, true);
    }
    DeleteEnhMetaFile(mf);
    // Both captures share size, depth and table length, so one offset addresses the same pixel in
    // each of them and in the mask.
    if (red && black && GlobalSize(red) == GlobalSize(black)) {
        const std::size_t table = 256 * sizeof(RGBQUAD), head = sizeof(BITMAPINFOHEADER);
        // The sections are gone by now, so the stride is worked out again and has to agree with
        // the formula in Section.
        std::size_t stride = ((std::size_t(size.cx) * 8 + 31) / 32) * 4, rows = stride * std::size_t(size.cy);
        std::vector<RGBQUAD> grey;
        for (int i = 0; i < 256; ++i)
            grey.push_back({static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0});
        mask = GlobalAlloc(GHND, head + table + rows);
        auto* m = mask ? static_cast<uint8_t*>(GlobalLock(mask)) : nullptr;
        auto* a = static_cast<const uint8_t*>(GlobalLock(red));
        auto* b = static_cast<const uint8_t*>(GlobalLock(black));
        if (m && a && b) {
            BITMAPINFOHEADER h{};
            h.biSize = head;
            h.biWidth = size.cx;
            h.biHeight = size.cy;
            h.biPlanes = 1;
            h.biBitCount = 8;
            h.biSizeImage = static_cast<DWORD>(rows);
            h.biXPelsPerMeter = h.biYPelsPerMeter = 1000;
            h.biClrUsed = 256;
            std::memcpy(m, &h, head);
            std::memcpy(m + head, grey.data(), table);
            for (std::size_t i = 0; i < rows; ++i)
                m[head + table + i] = a[head + table + i] == b[head + table + i] ? 255 : 0;
        } else if (mask) {
            if (m)
                GlobalUnlock(mask);
            GlobalFree(mask);
            mask = nullptr;
            // Clearing m keeps the code below from unlocking the handle that was just freed.
            m = nullptr;
        }
        if (m)
            GlobalUnlock(mask);
        if (a)
            GlobalUnlock(red);
        if (b)
            GlobalUnlock(black);
    }
    // The captures are working copies, freed whether or not a mask came out; either may exist
    // without the other.
    if (red)
        GlobalFree(red);
    if (black)
        GlobalFree(black);
    return mask;
}

// Fits a size into 160 x 120 without enlarging it. When both sides are too long, the smaller
// factor wins: 640 x 240 gives min(0.25, 0.5), so 160 x 60. When one is too long, it sets the
// scale and the other just shrinks: 320 x 100 becomes 160 x 50.
SIZE thumbnailSize(int32_t w, int32_t h) {
    if (w > 160 && h > 120) {
        float f = std::min(160.0f / float(w), 120.0f / float(h));
        return {static_cast<LONG>(float(w) * f), static_cast<LONG>(float(h) * f)};
    }
    if (w > 160)
        return {160, static_cast<LONG>(int64_t(h) * 160 / w)};
    if (h > 120)
        return {static_cast<LONG>(int64_t(w) * 120 / h), 120};
    return {w, h};
}

}  // namespace emf
