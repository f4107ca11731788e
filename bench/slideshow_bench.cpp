// The slide show's transition effects at 1920 x 1080: frames per second and
// milliseconds per transition of every effect, against a memcpy of the
// 1920 x 1080 x 4 frame and a cairo paint of the photo per frame, in one run.
//
//   slideshow_bench            effects on a memory DC, unpaced (headless)
//   slideshow_bench --x11      also through a full-screen window on the X11
//                              display, unpaced and paced, e.g. under
//                              xvfb-run -s "-screen 0 1920x1080x24"
//
// Unpaced runs stand the layer's clock still, so the frame delay returns at
// once and the figures are the drawing alone. A frame is one pass of an
// effect through the frame delay ("-" for effects that never pass it); on
// X11 the window reaches the server at most every 8 ms of those frames.
#define LH_MSVC_RAND
#include "harness/BenchHarness.h"
#include "slide_show/SlideShowSession.h"
#include "slide_show/Transitions.h"

#include "crt/crt.h"
#include "presenter.h"
#include "support/ModuleShell.h"
#include "win32.h"
#include "win32/sync.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lhbench::timedMs;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kCentreSpread = kTransitionLastEffect + 1;  // the effect without a name

// A 32-bit top-down DIB section selected into a memory DC.
class Frame {
public:
    Frame() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Frame() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    bool valid() const { return bits_ != nullptr; }
    HDC dc() const { return dc_; }
    uint32_t* bits() const { return bits_; }
    static constexpr std::size_t bytes() { return std::size_t(kWidth) * kHeight * 4; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

struct Figures {
    int frames = 0;
    double ms = 0;
};

std::string effectName(int entry) {
    if (entry == kCentreSpread)
        return "(centre spread)";
    const char* name = SlideShowSession::Instance()->TransitionName(entry);
    return name && *name ? name : "effect " + std::to_string(entry);
}

int g_frames = 0;

// The effect straight on a memory DC from a black screen, with the variant
// the player draws for it under a fixed seed.
Figures runOnMemory(int entry, const Frame& screen, const Frame& photo) {
    std::memset(screen.bits(), 0, Frame::bytes());
    TransitionEffect effect = entry == kCentreSpread ? CentreSpreadEffect : TransitionEffectOf(entry);
    srand(1);
    const int variant = entry == kCentreSpread ? 0 : NamedTransitionVariant(entry);
    g_frames = 0;
    const double ms = timedMs([&] { effect(screen.dc(), photo.dc(), 0, 0, kWidth, kHeight, variant); });
    return {g_frames, ms};
}

// The effect as the player runs it: chosen by name onto the window's DC.
Figures runOnWindow(int entry, HWND window, const Frame& photo) {
    SlideShowOptions options = SlideShowSession::Instance()->Options();
    lstrcpynA(options.effectName, SlideShowSession::Instance()->TransitionName(entry), sizeof options.effectName);
    SlideShowSession::Instance()->SetOptions(options, nullptr);
    HDC dc = GetDC(window);
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    srand(1);
    g_frames = 0;
    const double ms = timedMs([&] { RunTransition(dc, photo.dc(), kWidth, kHeight, kWidth, kHeight); });
    ReleaseDC(window, dc);
    return {g_frames, ms};
}

void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

HWND openWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "SlideShowBenchScreen";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "slideshow_bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                             kHeight, nullptr, nullptr, wc.hInstance, nullptr);
    if (w) {
        UpdateWindow(w);
        pump();
    }
    return w;
}

// Frames per second as text; "-" for an effect that never passes the frame delay.
std::string fps(const Figures& f) {
    if (f.frames == 0 || f.ms <= 0)
        return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.0f", f.frames * 1000.0 / f.ms);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    bool x11 = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--x11") == 0) {
            x11 = true;
        } else {
            std::fprintf(stderr, "usage: slideshow_bench [--x11]\n");
            return 2;
        }
    }
    const fs::path root = lhbench::privateSandbox("slideshow_bench");
    if (root.empty())
        return 1;
    if (x11 && std::strcmp(lh::win32::chooseDisplay("x11"), "x11") != 0) {
        std::fprintf(stderr, "slideshow_bench: no X11 display\n");
        return 1;
    }
    const std::string lhres = lhbench::windowsPath(fs::path(LH_BENCH_DIST) / "LhRes.dll");
    if (ResLibrary::Load(lhres.c_str()) != 1)
        std::fprintf(stderr, "slideshow_bench: no resource library, effects go by number\n");
    SetTransitionFrameWatchForTesting([](int, int) { ++g_frames; });

    Frame photo, screen;
    if (!photo.valid() || !screen.valid())
        return 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            photo.bits()[y * kWidth + x] = uint32_t(x * 255 / kWidth) << 16 | uint32_t(y * 255 / kHeight) << 8 |
                                           uint32_t((x + y) & 0xFF);

    // The references: one full frame by memcpy and by a cairo paint of the photo.
    constexpr int kRounds = 200;
    std::vector<unsigned char> copy(Frame::bytes());
    const double memcpyMs = timedMs([&] {
                                for (int i = 0; i < kRounds; ++i) {
                                    std::memcpy(copy.data(), photo.bits(), copy.size());
                                    copy[i] ^= 1;  // keeps the copies from being folded together
                                }
                            }) / kRounds;
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(photo.bits()), CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    const double cairoMs = timedMs([&] {
                               for (int i = 0; i < kRounds; ++i) {
                                   cairo_set_source_surface(cr, source, 0, 0);
                                   cairo_paint(cr);
                               }
                               cairo_surface_flush(target);
                           }) / kRounds;
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);

    std::printf("%d x %d; references per full frame: memcpy %.3f ms (%.0f frames/s), cairo paint %.3f ms (%.0f "
                "frames/s)\n\n",
                kWidth, kHeight, memcpyMs, 1000.0 / memcpyMs, cairoMs, 1000.0 / cairoMs);

    HWND window = nullptr;
    if (x11) {
        window = openWindow();
        if (!window) {
            std::fprintf(stderr, "slideshow_bench: no window on the X11 display\n");
            return 1;
        }
        std::printf("%-3s %-28s %7s %10s %10s %10s %10s %12s %10s\n", "#", "effect", "frames", "mem ms", "mem fps",
                    "x11 ms", "x11 fps", "x11 paced ms", "vs memcpy");
    } else {
        std::printf("%-3s %-28s %7s %10s %10s %10s %10s\n", "#", "effect", "frames", "ms", "fps", "vs memcpy",
                    "vs cairo");
    }
    double worstPaced = 0;
    for (int entry = 1; entry <= kCentreSpread; ++entry) {
        lh::win32::useVirtualClock(true);
        const Figures mem = runOnMemory(entry, screen, photo);
        const std::string name = effectName(entry);
        if (!x11) {
            std::printf("%-3d %-28.28s %7d %10.2f %10s %10.1f %10.1f\n", entry, name.c_str(), mem.frames, mem.ms,
                        fps(mem).c_str(), mem.ms / memcpyMs, mem.ms / cairoMs);
            continue;
        }
        // The centre spread has no name to choose it by on the player's road.
        if (entry == kCentreSpread) {
            std::printf("%-3d %-28.28s %7d %10.2f %10s %10s %10s %12s %10.1f\n", entry, name.c_str(), mem.frames,
                        mem.ms, fps(mem).c_str(), "-", "-", "-", mem.ms / memcpyMs);
            continue;
        }
        const Figures win = runOnWindow(entry, window, photo);
        lh::win32::useVirtualClock(false);
        const Figures paced = runOnWindow(entry, window, photo);
        pump();
        worstPaced = std::max(worstPaced, paced.ms);
        std::printf("%-3d %-28.28s %7d %10.2f %10s %10.2f %10s %12.1f %10.1f\n", entry, name.c_str(), mem.frames,
                    mem.ms, fps(mem).c_str(), win.ms, fps(win).c_str(), paced.ms, win.ms / memcpyMs);
    }
    lh::win32::useVirtualClock(false);
    if (x11)
        std::printf("\nslowest paced effect on X11: %.1f ms\n", worstPaced);
    if (window)
        DestroyWindow(window);
    SetTransitionFrameWatchForTesting({});
    SlideShowSession::Destroy();
    ResLibrary::Unload();
    fs::remove_all(root);
    return 0;
}
