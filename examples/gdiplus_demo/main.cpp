// gdiplus_demo: a small clip-art metafile (a house under a sun, trees, a path-bracketed cloud)
// drawn at four times its size twice: played plainly (left) and through the record
// enumeration with its shapes taken over and anti-aliased (right).
//
//   gdiplus_demo [picture.png]     (default: gdiplus_demo.png beside the program)
#include "emf_writer.h"
#include "gdiplus/Gdiplus.h"
#include "metaplay/SmoothPlayback.h"

#include <cairo.h>

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace lh::emftest;

namespace {

// Builds a small metafile in memory, plays it onto two equal 24-bit bitmaps by two different
// routes, and joins the results side by side in one PNG. clipArt returns the metafile bytes, main
// turns them into a handle that both playbacks share, and each Dib supplies a white surface whose
// pixels main later reads directly. GDI+ is started before the playbacks and shut down after the
// image is written. The exit code is 0 only if the PNG was saved.
constexpr int kW = 64, kH = 48, kScale = 4;

COLORREF rgb(int r, int g, int b) { return RGB(r, g, b); }

// The picture is drawn in tenths of its reference pixels (window 640 x 480 onto a 64 x 48
// viewport), as clip art is: fine logical units.
std::vector<uint8_t> clipArt() {
    EmfWriter w(kW, kH, 12);
    // Scales reference pixels to logical units: {14, 26} becomes {140, 260}, which the 640 to 64
    // window mapping brings back to 14, 26. Coordinates passed straight to rec are already in
    // tenths.
    auto t = [](std::vector<POINT> pts) {
        for (POINT& p : pts)
            p = {p.x * 10, p.y * 10};
        return pts;
    };
    // The index i is the handle that later SELECTOBJECT records name, so it must be unique among
    // pens and brushes alike: pen 1, brushes 2 to 6.
    auto pen = [&](uint32_t i, int width, COLORREF c) { w.rec(CREATEPEN, {i, PS_SOLID, u(width), 0, c}); };
    auto brush = [&](uint32_t i, COLORREF c) { w.rec(CREATEBRUSHINDIRECT, {i, BS_SOLID, c, 0}); };
    w.rec(SETMAPMODE, {MM_ANISOTROPIC}).rec(SETWINDOWEXTEX, {640, 480}).rec(SETVIEWPORTEXTEX, {64, 48});
    pen(1, 10, rgb(120, 60, 20));
    brush(2, rgb(250, 210, 40));   // sun
    brush(3, rgb(200, 80, 60));    // roof
    brush(4, rgb(235, 225, 200));  // wall
    brush(5, rgb(60, 140, 60));    // trees
    brush(6, rgb(220, 235, 250));  // cloud
    w.rec(SELECTOBJECT, {1});
    w.rec(SELECTOBJECT, {2}).rec(ELLIPSE, {460, 30, 600, 170});
    w.rec(SELECTOBJECT, {4}).poly(POLYGON, t({{14, 26}, {38, 26}, {38, 44}, {14, 44}}));
    w.rec(SELECTOBJECT, {3}).poly(POLYGON, t({{10, 27}, {26, 14}, {42, 27}}));
    w.rec(SELECTOBJECT, {kStock | BLACK_BRUSH}).rec(ROUNDRECT, {220, 340, 290, 440, 30, 30});
    w.rec(SELECTOBJECT, {5});
    w.raw(8 /* poly-polygon */, [] {
        // Poly-polygon layout: 16 bytes of bounds left zero, the polygon count (2), the total
        // point count (6), the points per polygon (3 and 3), then x, y pairs. The counts must
        // agree with the coordinates that follow.
        std::vector<uint8_t> d(16, 0);
        put32(d, 2);
        put32(d, 6);
        put32(d, 3);
        put32(d, 3);
        for (int v : {46, 44, 52, 24, 58, 44, 3, 44, 8, 28, 13, 44})
            put32(d, static_cast<uint32_t>(v * 10));
        return d;
    }());
    w.rec(SELECTOBJECT, {6});
    w.rec(BEGINPATH, {});
    // Ten points make one start and three curves of three points each; the last equals the first,
    // so the outline closes. Inside the path bracket nothing is drawn until STROKEANDFILLPATH,
    // which uses the pen and brush selected then.
    w.poly(POLYBEZIER, t({{4, 14}, {2, 6}, {12, 4}, {16, 8}, {20, 2}, {32, 4}, {30, 12}, {34, 16}, {20, 18}, {4, 14}}));
    w.rec(ENDPATH, {});
    w.rec(STROKEANDFILLPATH, {0, 0, 0, 0});
    w.rec(MOVETOEX, {0, 450}).rec(LINETO, {630, 450});
    return w.finish();
}

// A white 24-bit drawing surface that owns its DC and bitmap. The positive biHeight makes the rows
// bottom-up, so bits points at the lowest row of the picture.
struct Dib {
    Dib(int w, int h) : width(w), height(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t*>(p);
        old = SelectObject(dc, bitmap);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Dib() {
        // A bitmap cannot be deleted while selected into a DC, so the original object goes back
        // first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    uint8_t* bits;
};

std::string besideProgram(const char* name) {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return name;
    // readlink writes no terminating zero, so the length has to come from n. For /opt/demo/app the
    // directory part kept is /opt/demo/.
    std::string p(path, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/') + 1) + name;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : besideProgram("gdiplus_demo.png");
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput in;
    if (Gdiplus::GdiplusStartup(&token, &in, nullptr) != Gdiplus::Ok)
        return 1;
    std::vector<uint8_t> bytes = clipArt();
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    const int w = kW * kScale, h = kH * kScale, gap = 8;
    Dib plain(w, h), smooth(w, h);
    RECT dest{0, 0, w, h};
    PlayEnhMetaFile(plain.dc, emf, &dest);
    lh::metaplay::playSmoothed(smooth.dc, emf, w, h);
    DeleteEnhMetaFile(emf);

    // Two 256-pixel pictures and the gap of 8 give 520 x 192.
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2 * w + gap, h);
    cairo_surface_flush(png);
    auto* px = cairo_image_surface_get_data(png);
    int stride = cairo_image_surface_get_stride(png);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(px + y * stride);
        for (int x = 0; x < 2 * w + gap; ++x)
            row[x] = 0x00C0C0C0;
        for (int side = 0; side < 2; ++side) {
            const Dib& d = side ? smooth : plain;
            // Flips the bottom-up rows: output row 0 reads source row 191. The row size is rounded
            // up to a multiple of 4 bytes, as DIBs require; 256 pixels take exactly 768.
            const uint8_t* src = d.bits + static_cast<std::size_t>(h - 1 - y) * ((w * 3 + 3) / 4 * 4);
            for (int x = 0; x < w; ++x)
                row[side * (w + gap) + x] = (uint32_t(src[3 * x + 2]) << 16) | (uint32_t(src[3 * x + 1]) << 8) | src[3 * x];
        }
    }
    // Cairo must be told that its pixels were changed directly, the counterpart of the flush
    // before the loop.
    cairo_surface_mark_dirty(png);
    bool ok = cairo_surface_write_to_png(png, out.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(png);
    Gdiplus::GdiplusShutdown(token);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", out.c_str());
    return ok ? 0 : 1;
}
