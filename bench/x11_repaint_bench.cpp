// Full-window repaints per second of a 1920x1080 window on the X11 display,
// through MIT-SHM and through XPutImage. Each repaint changes every pixel of
// the window's surface, reports it dirty and waits until it is on the server.
// Needs an X server of at least that size, e.g.:
//   xvfb-run -s "-screen 0 1920x1080x24" build/bench/bench/x11_repaint_bench
#include "X11Presenter.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

int main() {
    using Clock = std::chrono::steady_clock;
    constexpr int kWidth = 1920, kHeight = 1080;
    for (bool shm : {true, false}) {
        std::string why;
        auto p = lh::display::x11::X11Presenter::open(&why, shm);
        if (!p) {
            std::fprintf(stderr, "x11_repaint_bench: %s\n", why.c_str());
            return 1;
        }
        if (shm && !p->usesSharedMemory())
            std::printf("(the server offers no MIT-SHM)\n");
        auto surface = std::make_shared<lh::win32::Surface>(kWidth, kHeight, 0x00FFFFFF);
        HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x40001));
        p->shown(h, surface, POINT{0, 0});
        p->sync();
        int frames = 0;
        auto start = Clock::now();
        while (Clock::now() - start < std::chrono::seconds(3)) {
            {
                std::lock_guard<std::recursive_mutex> g(surface->lock);
                uint32_t colour = (frames & 1) ? 0x00204060u : 0x00C0A080u;
                std::fill(surface->pixels.begin(), surface->pixels.end(), colour);
            }
            p->dirty(h, RECT{0, 0, kWidth, kHeight});
            p->sync();
            ++frames;
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%-9s %6.1f full-window repaints per second (%dx%d)\n", p->usesSharedMemory() ? "MIT-SHM" : "XPutImage",
                    frames / seconds, kWidth, kHeight);
        p->destroyed(h);
        p->close();
    }
    return 0;
}
