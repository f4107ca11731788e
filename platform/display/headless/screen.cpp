/*
 * Builds the picture of a virtual screen from the presenter's top-level surfaces and an overlay,
 * and hands it out as single pixels or PNG files. Windows are painted bottom first over the
 * desktop colour, so higher ones replace lower ones, and the overlay is XORed on last. compose and
 * composedPixel each follow this order on their own, so a change to one belongs in the other too.
 * Size and overlay live in one shared object behind a mutex, while window surfaces are read under
 * their own locks.
 */
#include "headless/presenter_p.h"
#include "win32/headless.h"
#include "win32/user.h"
#include "window_p.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace lh::win32 {

namespace {

constexpr uint32_t kDesktopColour = 0x003A6EA5;
constexpr int kMaxScreenSide = 16384;

struct Screen {
    std::mutex mutex;
    SIZE size{1280, 1024};
    std::shared_ptr<Surface> overlay;
};

SIZE sizeFromEnvironment() {
    SIZE size{1280, 1024};
    if (const char* v = std::getenv("LH_SCREEN")) {
        int w = 0, h = 0;
        char tail = 0;
        // The %c catches trailing text: "800x600" converts two items and is taken, "800x600x"
        // converts three and leaves the default, as do zero, negative or oversized sides.
        if (std::sscanf(v, "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 && w <= kMaxScreenSide &&
            h <= kMaxScreenSide)
            size = {w, h};
    }
    return size;
}

Screen& screen() {
    // Made on first use and never deleted, so it stays usable while static objects are destroyed
    // at exit. The initialiser must not call screenSize() or screenOverlay(), which would re-enter
    // it.
    static Screen* s = [] {
        auto* p = new Screen;
        p->size = sizeFromEnvironment();
        p->overlay = std::make_shared<Surface>(p->size.cx, p->size.cy, 0);
        return p;
    }();
    return *s;
}

// Composes the screen into `out`, top-down 0x00RRGGBB.
void compose(Surface& out) {
    SIZE size = screenSize();
    out.resize(size.cx, size.cy, kDesktopColour);
    for (const presenter::TopLevel& t : presenter::visibleBottomFirst()) {
        // A shaped window shows only inside its region (window = surface coordinates).
        std::optional<Region> shape = windowShape(t.hwnd);
        std::lock_guard<std::recursive_mutex> guard(t.surface->lock);
        const Surface& s = *t.surface;
        Region area(0, 0, s.width, s.height);
        if (shape)
            area.intersect(*shape);
        // From surface to screen coordinates, then clipped. A 100 by 50 surface at (-10, 20)
        // covers x from -10 to 90, cut to 0 to 90; screen row 20 is then copied from surface row
        // 0, starting at column 10.
        area.offset(t.position.x, t.position.y);
        area.intersect(Region(0, 0, out.width, out.height));
        for (const RECT& q : area.rectangles())
            for (int y = q.top; y < q.bottom; ++y)
                std::copy(s.row(y - t.position.y) + (q.left - t.position.x),
                          s.row(y - t.position.y) + (q.right - t.position.x), out.row(y) + q.left);
    }
    std::shared_ptr<Surface> overlay = screenOverlay();
    std::lock_guard<std::recursive_mutex> guard(overlay->lock);
    int h = std::min(out.height, overlay->height), w = std::min(out.width, overlay->width);
    for (int y = 0; y < h; ++y) {
        uint32_t* d = out.row(y);
        const uint32_t* o = overlay->row(y);
        // Zero leaves a pixel alone and 0x00FFFFFF inverts it: 0x003A6EA5 becomes 0x00C5915A.
        for (int x = 0; x < w; ++x)
            d[x] ^= o[x] & 0x00FFFFFF;
    }
}

// One composed pixel, without composing the whole screen.
uint32_t composedPixel(int x, int y) {
    uint32_t p = kDesktopColour;
    for (const presenter::TopLevel& t : presenter::visibleBottomFirst()) {
        int sx = x - t.position.x, sy = y - t.position.y;
        // The shape is asked for before the surface is locked (the window manager locks in the other order).
        if (std::optional<Region> shape = windowShape(t.hwnd); shape && !shape->contains(sx, sy))
            continue;
        std::lock_guard<std::recursive_mutex> guard(t.surface->lock);
        if (sx < 0 || sy < 0 || sx >= t.surface->width || sy >= t.surface->height)
            continue;
        // No early exit: a higher window later in the loop may still cover this one.
        p = t.surface->pixel(sx, sy);
    }
    std::shared_ptr<Surface> overlay = screenOverlay();
    std::lock_guard<std::recursive_mutex> guard(overlay->lock);
    return (p ^ overlay->pixel(x, y)) & 0x00FFFFFF;
}

bool writePng(const char* path, const Surface& s, int left, int top, int width, int height) {
    if (!path || width <= 0 || height <= 0)
        return false;
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    bool ok = false;
    // libpng reports an error by jumping back here with a nonzero value, which skips the block. ok
    // turns true only after the last libpng call, and row is built before setjmp, so a jump passes
    // over no destructor.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t p = s.pixel(left + x, top + y);
                row[3 * x] = static_cast<png_byte>(p >> 16);
                row[3 * x + 1] = static_cast<png_byte>(p >> 8);
                row[3 * x + 2] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose comes first so that the file is closed even after a failed write, and a failed final
    // flush counts as failure too.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
        std::remove(path);
    return ok;
}

}  // namespace

SIZE screenSize() {
    Screen& s = screen();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.size;
}

std::shared_ptr<Surface> screenOverlay() {
    Screen& s = screen();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.overlay;
}

namespace headless {

void setScreenSize(int width, int height) {
    width = std::clamp(width, 1, kMaxScreenSide);
    height = std::clamp(height, 1, kMaxScreenSide);
    Screen& s = screen();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.size = {width, height};
    s.overlay->resize(width, height, 0);
}

// The qualified name matters: plain screenSize() here would call itself.
SIZE screenSize() { return lh::win32::screenSize(); }

COLORREF screenPixel(int x, int y) {
    SIZE size = screenSize();
    if (x < 0 || y < 0 || x >= size.cx || y >= size.cy)
        return 0xFFFFFFFF;
    uint32_t p = composedPixel(x, y);
    // COLORREF keeps red in the low byte, so 0x003A6EA5 comes back as 0x00A56E3A.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool writeScreenPng(const char* hostPath) {
    Surface out;
    compose(out);
    return writePng(hostPath, out, 0, 0, out.width, out.height);
}

bool writeWindowPng(HWND hwnd, const char* hostPath) {
    if (std::shared_ptr<Surface> surface = presenter::surfaceOf(hwnd)) {
        std::lock_guard<std::recursive_mutex> guard(surface->lock);
        return writePng(hostPath, *surface, 0, 0, surface->width, surface->height);
    }
    // A child window: its part of the top-level surface.
    WindowDrawTarget t;
    RECT r;
    if (!windowDrawTarget(hwnd, true, t) || !t.surface || !GetWindowRect(hwnd, &r))
        return false;
    // Width and height come from the screen rectangle, the starting point from the window's origin
    // within the shared surface.
    std::lock_guard<std::recursive_mutex> guard(t.surface->lock);
    return writePng(hostPath, *t.surface, t.origin.x, t.origin.y, r.right - r.left, r.bottom - r.top);
}

namespace {
std::atomic<int> g_screenWork{0};
}  // namespace

// Calls must pair with endScreenWork(); a counter rather than a flag lets pieces of work overlap,
// across threads too.
void beginScreenWork() { g_screenWork.fetch_add(1); }
void endScreenWork() { g_screenWork.fetch_sub(1); }
int screenWorkCount() { return g_screenWork.load(); }

}  // namespace headless

}  // namespace lh::win32
