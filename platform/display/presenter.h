// On-screen presenters and the choice of display.
//
// The headless presenter always records the top-level windows (screenshots
// and screenPixel work on every display). An on-screen presenter installed
// here gets each presenter hook after the headless presenter has recorded it,
// on the thread that called the hook, without the window manager's lock.
#pragma once

#include "surface_p.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lh::win32 {

class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void shown(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position) = 0;
    virtual void hidden(HWND hwnd) = 0;
    virtual void moved(HWND hwnd, POINT position) = 0;
    virtual void resized(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position) = 0;
    virtual void destroyed(HWND hwnd) = 0;
    virtual void zOrder(const std::vector<HWND>& topFirst) = 0;
    virtual void dirty(HWND hwnd, const RECT& rect) = 0;
    // Stops the presenter's threads and lets go of its display; called once, before deletion.
    virtual void close() = 0;
};

// Makes `presenter` the on-screen presenter; the previous one is closed and
// deleted. Null goes back to the headless presenter alone.
LHW32_API void installPresenter(std::unique_ptr<Presenter> presenter);

// Chooses the display once per process and answers the one in use, "x11" or
// "headless". `name` is "headless", "x11", or null for the default: LH_DISPLAY
// when set, else "x11" when DISPLAY is set and not empty, else "headless".
// "x11" loads kX11PresenterLibrary from the layer's own folder and installs
// what its kX11PresenterEntry answers; when the library, the entry or the X
// server is missing, the display stays headless (one line on stderr says why).
// Later calls change nothing. The layer makes the default choice itself
// before it shows the first top-level window, unless the program chose first.
LHW32_API const char* chooseDisplay(const char* name);

// A program that carries the X11 presenter linked into itself names its entry
// here before the display is chosen; "x11" then creates the presenter through
// it in place of loading kX11PresenterLibrary.
using LinkedPresenterFn = Presenter* (*)();
LHW32_API void setLinkedX11Presenter(LinkedPresenterFn create);

// ---- what an on-screen display asks of the layer's windows ----
// A window manager moves, resizes, minimises and activates windows of its own
// accord. The presenter posts its requests to the window as the registered
// message kDisplayRequestMessage (wParam a DisplayRequest, lParam its data);
// the default window procedure carries them out on the window's thread, with
// the messages SetWindowPos and activation send. Minimising and restoring
// come as WM_SYSCOMMAND SC_MINIMIZE and SC_RESTORE.
inline constexpr char kDisplayRequestMessage[] = "LhDisplayRequest";
enum DisplayRequest : WPARAM {
    kDisplayPlace = 1,       // lParam: packDisplayRect, screen coordinates
    kDisplayActivate = 2,    // the display gave the window the focus
    kDisplayDeactivate = 3,  // the focus went to a window not of this process
};
inline LPARAM packDisplayRect(int x, int y, int width, int height) {
    auto p = [](int v, int shift) { return static_cast<uint64_t>(static_cast<uint16_t>(v)) << shift; };
    return static_cast<LPARAM>(p(x, 0) | p(y, 16) | p(width, 32) | p(height, 48));
}
inline RECT unpackDisplayRect(LPARAM l) {
    auto u = static_cast<uint64_t>(l);
    auto v = [&](int shift) { return static_cast<LONG>(static_cast<int16_t>((u >> shift) & 0xFFFF)); };
    return RECT{v(0), v(16), v(0) + v(32), v(16) + v(48)};
}

inline constexpr char kX11PresenterLibrary[] = "liblhdisplay_x11.so";
// extern "C" Presenter* lhCreateX11Presenter(): a new presenter, or null when no X server answers.
inline constexpr char kX11PresenterEntry[] = "lhCreateX11Presenter";
using CreatePresenterFn = Presenter* (*)();

}  // namespace lh::win32
