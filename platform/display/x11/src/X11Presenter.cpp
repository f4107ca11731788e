#include "X11Presenter.h"

#include "KeyMap.h"
#include "x11_selections.h"
#include "gdi_p.h"
#include "win32/gdi.h"
#include "win32/headless.h"
#include "win32/headless_input.h"
#include "win32/user.h"
#include "window_p.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>

// Xlib defines macros (None, Bool, Status) that clash with names in the layer's headers: it comes last.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>

namespace lh::display::x11 {

using win32::Surface;
namespace input = win32::headless;

namespace {

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask |
                            PropertyChangeMask;

// ICCCM WM_STATE values.
constexpr long kNormalState = 1;
constexpr long kIconicState = 3;

int ignoreXError(Display* dpy, XErrorEvent* e) {
    // A window the layer destroyed may still get a request in flight; that is harmless.
    char text[128] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "lhdisplay_x11: X error %s (request %d.%d, resource 0x%lx)\n", text, e->request_code,
                 e->minor_code, e->resourceid);
    return 0;
}

RECT unite(const RECT& a, const RECT& b) {
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Pop-ups that an X window manager must leave alone: menus, tips, drop-downs.
bool wantsOverrideRedirect(HWND hwnd) {
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
    char cls[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (std::strcmp(cls, "#32768") == 0 || std::strcmp(cls, "tooltips_class32") == 0)
        return true;
    if ((style & WS_CAPTION) == WS_CAPTION)
        return false;
    return GetWindow(hwnd, GW_OWNER) != nullptr || (ex & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST)) != 0;
}

// One X window and the copy of its surface that is pushed from (kept for Expose).
struct XWin {
    HWND hwnd = nullptr;
    ::Window id = 0;
    int width = 0;
    int height = 0;
    POINT position{};
    bool mapped = false;
    bool overrideRedirect = false;
    std::vector<uint32_t> pixels;  // the copy, unless it lies in shared memory
    uint32_t* data = nullptr;      // the copy's first pixel
    XImage* image = nullptr;
    XShmSegmentInfo shm{};         // shmaddr set: the copy is shared with the server
    bool shmSent = false;          // an XShmPutImage may still read the copy
    std::vector<RECT> shape;  // last bounding shape set; empty with `shaped` false = rectangular
    bool shaped = false;
    std::string title;
    bool iconic = false;             // iconified on the X server (by us or by the window manager)
    unsigned long placedSerial = 0;  // request number of our last move or resize
    SIZE minSize{0, 0};              // last minimum size given to the window manager
    bool minimisePosted = false;     // the window manager iconified it; the layer is told
    bool layerIconic = false;        // minimised in the layer, as last applied
};

void postRequest(HWND hwnd, WPARAM kind, LPARAM data = 0) {
    static const UINT request = RegisterWindowMessageA(win32::kDisplayRequestMessage);
    PostMessageA(hwnd, request, kind, data);
}

}  // namespace

struct X11Presenter::Connection {
    Display* dpy = nullptr;
    int screen = 0;
    Visual* visual = nullptr;
    int depth = 24;
    Colormap colormap = 0;
    GC gc = nullptr;
    int wakeFd = -1;
    Atom wmProtocols = 0, wmDelete = 0, motifHints = 0, hwndAtom = 0, pidAtom = 0, typeAtom = 0, typePopup = 0,
         typeNormal = 0, wmState = 0, wmCheck = 0, iconAtom = 0;

    // Thread-only state.
    bool haveRender = false;
    bool useShm = false;  // MIT-SHM offered (and not declined): window copies lie in shared memory
    std::map<HCURSOR, ::Cursor> cursors;  // X cursors made from the layer's cursor pictures
    ::Cursor blankCursor = 0;              // shown while the pointer is hidden
    ::Cursor currentCursor = 0;
    ::Window grabbed = 0;  // the pop-up holding the pointer grab
    bool grabRetry = false;
    std::map<HWND, XWin> windows;
    std::unordered_map<::Window, HWND> byId;
    std::set<UINT> keysDown;
    std::unique_ptr<Selections> selections;  // the clipboard and drops

    ~Connection() {
        selections.reset();
        for (auto& [hwnd, w] : windows)
            dropWindow(w);
        for (auto& [handle, cursor] : cursors)
            XFreeCursor(dpy, cursor);
        if (blankCursor)
            XFreeCursor(dpy, blankCursor);
        if (gc)
            XFreeGC(dpy, gc);
        if (colormap)
            XFreeColormap(dpy, colormap);
        if (dpy)
            XCloseDisplay(dpy);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void releaseBacking(XWin& w) {
        if (w.shm.shmaddr) {
            XShmDetach(dpy, &w.shm);
            XSync(dpy, False);
            shmdt(w.shm.shmaddr);
            w.shm = XShmSegmentInfo{};
        }
        if (w.image) {
            w.image->data = nullptr;  // the pixels belong to the vector or the segment
            XDestroyImage(w.image);
            w.image = nullptr;
        }
        w.data = nullptr;
        w.shmSent = false;
    }

    // The copy in a shared-memory segment the server reads from; false when that cannot be had.
    bool sharedBacking(XWin& w) {
        XImage* img = XShmCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &w.shm,
                                      static_cast<unsigned>(w.width), static_cast<unsigned>(w.height));
        if (!img)
            return false;
        std::size_t bytes = static_cast<std::size_t>(img->bytes_per_line) * static_cast<std::size_t>(img->height);
        if (img->bits_per_pixel != 32 || img->bytes_per_line != w.width * 4 ||
            (w.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600)) < 0) {
            XDestroyImage(img);
            w.shm = XShmSegmentInfo{};
            return false;
        }
        w.shm.shmaddr = img->data = static_cast<char*>(shmat(w.shm.shmid, nullptr, 0));
        w.shm.readOnly = False;
        bool attached = w.shm.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(dpy, &w.shm);
        XSync(dpy, False);
        // Marked for removal now: it goes when both sides have let go of it.
        shmctl(w.shm.shmid, IPC_RMID, nullptr);
        if (!attached) {
            if (w.shm.shmaddr != reinterpret_cast<char*>(-1))
                shmdt(w.shm.shmaddr);
            img->data = nullptr;
            XDestroyImage(img);
            w.shm = XShmSegmentInfo{};
            return false;
        }
        w.image = img;
        w.data = reinterpret_cast<uint32_t*>(img->data);
        std::fill(w.data, w.data + static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height), 0x00FFFFFFu);
        return true;
    }

    void dropWindow(XWin& w) {
        releaseBacking(w);
        if (w.id) {
            byId.erase(w.id);
            XDestroyWindow(dpy, w.id);
            w.id = 0;
        }
    }

    void createWindow(XWin& w, HWND hwnd, POINT position, int width, int height) {
        w.hwnd = hwnd;
        w.position = position;
        w.overrideRedirect = wantsOverrideRedirect(hwnd);
        XSetWindowAttributes a{};
        a.colormap = colormap;
        a.border_pixel = 0;
        a.background_pixel = 0;
        a.override_redirect = w.overrideRedirect ? True : False;
        a.event_mask = kEventMask;
        a.bit_gravity = NorthWestGravity;
        w.id = XCreateWindow(dpy, RootWindow(dpy, screen), position.x, position.y,
                             static_cast<unsigned>(std::max(1, width)), static_cast<unsigned>(std::max(1, height)), 0,
                             depth, InputOutput, visual,
                             CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect | CWEventMask |
                                 CWBitGravity,
                             &a);
        byId[w.id] = hwnd;
        if (selections)
            selections->windowCreated(w.id);

        XClassHint classHint{const_cast<char*>("lumenharbor"), const_cast<char*>("Lumenharbor")};
        XSetClassHint(dpy, w.id, &classHint);
        XSetWMProtocols(dpy, w.id, &wmDelete, 1);
        // No window-manager frame: the layer draws the window's own.
        long motif[5] = {2 /* decorations given */, 0, 0, 0, 0};
        XChangeProperty(dpy, w.id, motifHints, motifHints, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(motif), 5);
        long handle = static_cast<long>(reinterpret_cast<uintptr_t>(hwnd));
        XChangeProperty(dpy, w.id, hwndAtom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&handle), 1);
        long pid = static_cast<long>(getpid());
        XChangeProperty(dpy, w.id, pidAtom, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid),
                        1);
        Atom type = w.overrideRedirect ? typePopup : typeNormal;
        XChangeProperty(dpy, w.id, typeAtom, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
        if (HWND owner = GetWindow(hwnd, GW_OWNER)) {
            auto it = windows.find(owner);
            if (it != windows.end() && it->second.id)
                XSetTransientForHint(dpy, w.id, it->second.id);
        }
        // A plain popup over the whole screen (the slide show) asks to be full
        // screen, above panels; a window that can be maximised or sized (the
        // main window) stays the window manager's to place.
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & (WS_CAPTION | WS_MAXIMIZEBOX | WS_THICKFRAME)) && position.x <= 0 &&
            position.y <= 0 &&
            width >= DisplayWidth(dpy, screen) && height >= DisplayHeight(dpy, screen)) {
            Atom states[2] = {XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False),
                              XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False)};
            XChangeProperty(dpy, w.id, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(states), 2);
        }
        resizeBacking(w, width, height);
        if (currentCursor)
            XDefineCursor(dpy, w.id, currentCursor);
        setSizeHints(w, win32::windowMinTrackSize(hwnd));
        updateTitle(w);
        if (!w.overrideRedirect)
            setIcon(w);
    }

    // The window class's icon as _NET_WM_ICON (width, height, then 0xAARRGGBB pixels, top row first).
    void setIcon(XWin& w) {
        auto icon = reinterpret_cast<HICON>(GetClassLongPtrA(w.hwnd, GCLP_HICON));
        ICONINFO info{};
        if (!icon || !GetIconInfo(icon, &info))
            return;
        BITMAP bm{};
        if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bm, &bm) && bm.bmBitsPixel == 32 && bm.bmWidth > 0 &&
            bm.bmHeight > 0) {
            std::vector<uint32_t> argb(static_cast<std::size_t>(bm.bmWidth) * static_cast<std::size_t>(bm.bmHeight));
            if (GetBitmapBits(info.hbmColor, static_cast<LONG>(argb.size() * 4), argb.data())) {
                std::vector<long> data{bm.bmWidth, bm.bmHeight};
                data.insert(data.end(), argb.begin(), argb.end());
                XChangeProperty(dpy, w.id, iconAtom, XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
            }
        }
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
    }

    // Position and size as the program asked, and the least size the window manager may give.
    void setSizeHints(XWin& w, SIZE minimum) {
        XSizeHints hints{};
        hints.flags = USPosition | USSize | PPosition | PSize;
        hints.x = w.position.x;
        hints.y = w.position.y;
        hints.width = w.width;
        hints.height = w.height;
        if (minimum.cx > 0 && minimum.cy > 0) {
            hints.flags |= PMinSize;
            hints.min_width = minimum.cx;
            hints.min_height = minimum.cy;
        }
        w.minSize = minimum;
        XSetWMNormalHints(dpy, w.id, &hints);
    }

    bool windowManagerRuns() {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool runs = XGetWindowProperty(dpy, RootWindow(dpy, screen), wmCheck, 0, 1, False, XA_WINDOW, &type, &format,
                                       &count, &after, &data) == Success &&
                    count == 1;
        if (data)
            XFree(data);
        return runs;
    }

    long stateOf(::Window id) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long state = 0;
        if (XGetWindowProperty(dpy, id, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
                Success &&
            count >= 1 && format == 32)
            state = reinterpret_cast<long*>(data)[0];
        if (data)
            XFree(data);
        return state;
    }

    // The window manager moved or resized the window: the layer takes its rectangle.
    void configured(XWin& w, const XConfigureEvent& c) {
        if (w.overrideRedirect || w.iconic || c.serial < w.placedSerial)
            return;
        int x = c.x, y = c.y;
        if (!c.send_event) {
            ::Window child = 0;
            XTranslateCoordinates(dpy, w.id, RootWindow(dpy, screen), 0, 0, &x, &y, &child);
        }
        if (x == w.position.x && y == w.position.y && c.width == w.width && c.height == w.height)
            return;
        w.position = POINT{x, y};
        postRequest(w.hwnd, win32::kDisplayPlace, win32::packDisplayRect(x, y, c.width, c.height));
    }

    // The window manager iconified or restored the window (WM_STATE).
    void stateChanged(XWin& w) {
        long state = stateOf(w.id);
        if (state == kIconicState && !w.iconic) {
            w.iconic = true;
            if (!IsIconic(w.hwnd)) {
                w.minimisePosted = true;
                PostMessageA(w.hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            }
        } else if (state == kNormalState && w.iconic) {
            w.iconic = false;
            // Also when the layer has not yet taken the minimise posted above: it must not stay minimised.
            if (IsIconic(w.hwnd) || w.minimisePosted)
                PostMessageA(w.hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
            w.minimisePosted = false;
        }
    }

    // The X cursor showing the layer's cursor; 0 (the X default) when it cannot be made.
    ::Cursor xCursorOf(HCURSOR handle) {
        if (!handle || !haveRender)
            return 0;
        if (auto it = cursors.find(handle); it != cursors.end())
            return it->second;
        win32::CursorPicture pic;
        ::Cursor made = 0;
        XRenderPictFormat* argb = XRenderFindStandardFormat(dpy, PictStandardARGB32);
        if (argb && win32::cursorPicture(handle, pic) && pic.width > 0 && pic.height > 0) {
            // Render pictures hold premultiplied alpha.
            std::vector<uint32_t> pm(pic.pixels.size());
            for (std::size_t i = 0; i < pm.size(); ++i) {
                uint32_t p = pic.pixels[i], a = p >> 24;
                auto ch = [&](int shift) { return (((p >> shift) & 0xFF) * a / 255) << shift; };
                pm[i] = (a << 24) | ch(16) | ch(8) | ch(0);
            }
            ::Window root = RootWindow(dpy, screen);
            Pixmap pixmap = XCreatePixmap(dpy, root, static_cast<unsigned>(pic.width),
                                          static_cast<unsigned>(pic.height), 32);
            GC pgc = XCreateGC(dpy, pixmap, 0, nullptr);
            XImage* img = XCreateImage(dpy, DefaultVisual(dpy, screen), 32, ZPixmap, 0,
                                       reinterpret_cast<char*>(pm.data()), static_cast<unsigned>(pic.width),
                                       static_cast<unsigned>(pic.height), 32, pic.width * 4);
            if (img) {
                img->byte_order = LSBFirst;
                XPutImage(dpy, pixmap, pgc, img, 0, 0, 0, 0, static_cast<unsigned>(pic.width),
                          static_cast<unsigned>(pic.height));
                img->data = nullptr;
                XDestroyImage(img);
                Picture picture = XRenderCreatePicture(dpy, pixmap, argb, 0, nullptr);
                made = XRenderCreateCursor(dpy, picture, static_cast<unsigned>(pic.hotSpot.x),
                                           static_cast<unsigned>(pic.hotSpot.y));
                XRenderFreePicture(dpy, picture);
            }
            XFreeGC(dpy, pgc);
            XFreePixmap(dpy, pixmap);
        }
        cursors[handle] = made;
        return made;
    }

    // While a pop-up (menu, drop-down) holds the layer's capture, the pointer is
    // grabbed for it: a click outside every window of ours then reaches the
    // pop-up, which closes, as the layer's capture rules have it.
    void followCapture() {
        HWND capture = win32::captureWindow();
        HWND top = capture ? GetAncestor(capture, GA_ROOT) : nullptr;
        auto it = top ? windows.find(top) : windows.end();
        ::Window want = it != windows.end() && it->second.overrideRedirect && it->second.mapped ? it->second.id : 0;
        grabRetry = false;
        if (want == grabbed)
            return;
        if (grabbed)
            XUngrabPointer(dpy, CurrentTime);
        grabbed = 0;
        if (want && XGrabPointer(dpy, want, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 GrabModeAsync, GrabModeAsync, 0 /* None */, currentCursor,
                                 CurrentTime) == GrabSuccess)
            grabbed = want;
        // Another client may hold the pointer for a moment (a button held over its window): try again soon.
        grabRetry = want && !grabbed;
    }

    // An X cursor with no visible pixel, for while the layer hides the pointer.
    ::Cursor invisibleCursor() {
        if (!blankCursor) {
            static char bits[1] = {0};
            ::Window root = RootWindow(dpy, screen);
            Pixmap empty = XCreateBitmapFromData(dpy, root, bits, 1, 1);
            XColor black{};
            blankCursor = XCreatePixmapCursor(dpy, empty, empty, &black, &black, 0, 0);
            XFreePixmap(dpy, empty);
        }
        return blankCursor;
    }

    void showCursor(HCURSOR handle) {
        currentCursor = win32::cursorHidden() ? invisibleCursor() : xCursorOf(handle);
        for (auto& [hwnd, w] : windows)
            if (w.id)
                XDefineCursor(dpy, w.id, currentCursor);
    }

    void resizeBacking(XWin& w, int width, int height) {
        releaseBacking(w);
        w.width = std::max(0, width);
        w.height = std::max(0, height);
        w.pixels.clear();
        if (w.width > 0 && w.height > 0 && useShm && sharedBacking(w))
            return;
        w.pixels.assign(static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height), 0x00FFFFFF);
        w.data = w.pixels.data();
        if (w.width > 0 && w.height > 0) {
            w.image = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                   reinterpret_cast<char*>(w.pixels.data()), static_cast<unsigned>(w.width),
                                   static_cast<unsigned>(w.height), 32, w.width * 4);
            // The pixels are 0x00RRGGBB words in this machine's byte order; Xlib swaps for the server.
            if (w.image)
                w.image->byte_order = LSBFirst;
        }
    }

    void updateTitle(XWin& w) {
        char text[512] = {};
        GetWindowTextA(w.hwnd, text, sizeof text);
        if (w.title == text)
            return;
        w.title = text;
        XTextProperty p{};
        char* list[] = {text};
        if (Xutf8TextListToTextProperty(dpy, list, 1, XUTF8StringStyle, &p) == Success) {
            XSetWMName(dpy, w.id, &p);
            XFree(p.value);
        }
    }

    // The window region of the layer's window as the X window's bounding shape.
    void updateShape(XWin& w) {
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        int kind = rgn ? GetWindowRgn(w.hwnd, rgn) : 0;
        std::vector<RECT> rects;
        if (kind > 0)
            if (auto region = win32::regionOf(rgn))
                rects = region->rectangles();
        if (rgn)
            DeleteObject(rgn);
        bool shaped = kind > 0;
        if (shaped == w.shaped && rects.size() == w.shape.size() &&
            std::equal(rects.begin(), rects.end(), w.shape.begin(), [](const RECT& a, const RECT& b) {
                return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
            }))
            return;
        w.shaped = shaped;
        w.shape = rects;
        if (!shaped) {
            XShapeCombineMask(dpy, w.id, ShapeBounding, 0, 0, 0 /* None */, ShapeSet);
            return;
        }
        std::vector<XRectangle> xr;
        xr.reserve(rects.size());
        for (const RECT& r : rects)
            xr.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                    static_cast<unsigned short>(r.right - r.left),
                                    static_cast<unsigned short>(r.bottom - r.top)});
        XShapeCombineRectangles(dpy, w.id, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet,
                                YXBanded);
    }

    // Copies the dirty part of the surface and sends it.
    void push(XWin& w, Surface& s, RECT r) {
        if (w.shmSent) {
            // The server may still be reading the shared copy of the last frame.
            XSync(dpy, False);
            w.shmSent = false;
        }
        {
            std::lock_guard<std::recursive_mutex> guard(s.lock);
            if (s.width != w.width || s.height != w.height)
                return;  // a resize is on its way; it brings a full repaint
            r.left = std::max<LONG>(r.left, 0);
            r.top = std::max<LONG>(r.top, 0);
            r.right = std::min<LONG>(r.right, w.width);
            r.bottom = std::min<LONG>(r.bottom, w.height);
            if (isEmpty(r))
                return;
            const uint32_t alpha = depth == 32 ? 0xFF000000u : 0u;
            for (LONG y = r.top; y < r.bottom; ++y)
                std::transform(s.row(y) + r.left, s.row(y) + r.right,
                               w.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(w.width) +
                                   r.left,
                               [alpha](uint32_t p) { return p | alpha; });
        }
        send(w, r);
    }

    void send(XWin& w, const RECT& asked) {
        // An exposure of a window the window manager made larger than the
        // layer's picture (the layer's new size is on its way) reaches past
        // the image: the server refuses such a put.
        const RECT r{std::max<LONG>(asked.left, 0), std::max<LONG>(asked.top, 0), std::min<LONG>(asked.right, w.width),
                     std::min<LONG>(asked.bottom, w.height)};
        if (!w.image || !w.mapped || isEmpty(r))
            return;
        if (w.shm.shmaddr) {
            XShmPutImage(dpy, w.id, gc, w.image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                         static_cast<unsigned>(r.bottom - r.top), False);
            w.shmSent = true;
            return;
        }
        XPutImage(dpy, w.id, gc, w.image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                  static_cast<unsigned>(r.bottom - r.top));
    }

    XWin* byWindow(::Window id) {
        auto it = byId.find(id);
        if (it == byId.end())
            return nullptr;
        auto w = windows.find(it->second);
        return w == windows.end() ? nullptr : &w->second;
    }

    void pointerTo(const XWin& w, int x, int y) { input::mouseMove(w.position.x + x, w.position.y + y); }

    void handle(XEvent& e) {
        if (selections && selections->handle(e))
            return;
        switch (e.type) {
        case Expose:
            if (XWin* w = byWindow(e.xexpose.window))
                send(*w, RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                              e.xexpose.y + e.xexpose.height});
            break;
        case MotionNotify: {
            // Of motions in a row only the latest counts; a motion after a button stays after it.
            XEvent next;
            while (XPending(dpy) && (XPeekEvent(dpy, &next), next.type == MotionNotify) &&
                   next.xmotion.window == e.xmotion.window)
                XNextEvent(dpy, &e);
            if (XWin* w = byWindow(e.xmotion.window))
                pointerTo(*w, e.xmotion.x, e.xmotion.y);
            break;
        }
        case EnterNotify:
            if (XWin* w = byWindow(e.xcrossing.window))
                pointerTo(*w, e.xcrossing.x, e.xcrossing.y);
            break;
        case ButtonPress:
        case ButtonRelease:
            if (XWin* w = byWindow(e.xbutton.window))
                button(*w, e.xbutton, e.type == ButtonPress);
            break;
        case KeyPress:
        case KeyRelease:
            key(e.xkey, e.type == KeyPress);
            break;
        case FocusOut:
            // Keys held when the focus leaves would never see their release.
            if (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) {
                releaseKeys();
                focusLeft(e.xfocus);
            }
            break;
        case MapNotify:
            // A shown window is the active one, as the layer makes it: it takes the keyboard.
            if (XWin* w = byWindow(e.xmap.window); w && !w->overrideRedirect && !w->iconic)
                XSetInputFocus(dpy, w->id, RevertToParent, CurrentTime);
            break;
        case ConfigureNotify:
            if (XWin* w = byWindow(e.xconfigure.window))
                configured(*w, e.xconfigure);
            break;
        case PropertyNotify:
            if (e.xproperty.atom == wmState)
                if (XWin* w = byWindow(e.xproperty.window); w && !w->overrideRedirect)
                    stateChanged(*w);
            break;
        case FocusIn:
            // The window manager (or a click) gave the window the focus: it becomes the layer's active window.
            if (XWin* w = byWindow(e.xfocus.window);
                w && !w->overrideRedirect && e.xfocus.detail != NotifyPointer && e.xfocus.detail != NotifyInferior &&
                (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed))
                postRequest(w->hwnd, win32::kDisplayActivate);
            break;
        case MappingNotify:
            if (e.xmapping.request == MappingKeyboard || e.xmapping.request == MappingModifier)
                XRefreshKeyboardMapping(&e.xmapping);
            break;
        case ClientMessage:
            if (e.xclient.message_type == wmProtocols && static_cast<Atom>(e.xclient.data.l[0]) == wmDelete)
                if (XWin* w = byWindow(e.xclient.window))
                    PostMessageA(w->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        default:
            break;
        }
    }

    // The focus went to a window of another program: the layer's window is no longer active.
    void focusLeft(const XFocusChangeEvent& f) {
        XWin* w = byWindow(f.window);
        if (!w || w->overrideRedirect || f.detail == NotifyInferior || f.detail == NotifyPointer)
            return;
        ::Window now = 0;
        int revert = 0;
        XGetInputFocus(dpy, &now, &revert);
        for (::Window probe = now; probe && probe != PointerRoot;) {
            if (byId.count(probe))
                return;  // to one of ours: its FocusIn activates it
            ::Window root = 0, parent = 0, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(dpy, probe, &root, &parent, &kids, &n))
                break;
            if (kids)
                XFree(kids);
            probe = parent == root ? 0 : parent;
        }
        postRequest(w->hwnd, win32::kDisplayDeactivate);
    }

    void button(XWin& w, const XButtonEvent& b, bool down) {
        pointerTo(w, b.x, b.y);
        switch (b.button) {
        case Button1: down ? input::mouseDown(input::MouseButton::Left) : input::mouseUp(input::MouseButton::Left); break;
        case Button2:
            down ? input::mouseDown(input::MouseButton::Middle) : input::mouseUp(input::MouseButton::Middle);
            break;
        case Button3:
            down ? input::mouseDown(input::MouseButton::Right) : input::mouseUp(input::MouseButton::Right);
            break;
        case Button4:
            if (down)
                input::mouseWheel(WHEEL_DELTA);
            break;
        case Button5:
            if (down)
                input::mouseWheel(-WHEEL_DELTA);
            break;
        default: break;
        }
        // A click on a managed window takes the keyboard focus, as a window manager would give it.
        if (down && !w.overrideRedirect && b.button <= Button3)
            XSetInputFocus(dpy, w.id, RevertToParent, b.time);
    }

    void key(XKeyEvent& k, bool down) {
        UINT vk = vkFromKeysym(XLookupKeysym(&k, 0));
        // The text comes from the keysym the modifiers and the group choose,
        // which may be a letter beyond ASCII even on a key with a virtual key.
        std::string text;
        if (down) {
            char latin1[32] = {};
            KeySym sym = 0;
            XLookupString(&k, latin1, sizeof latin1 - 1, &sym, nullptr);
            text = textOfKeysym(sym);
        }
        const bool beyondAscii = !text.empty() && static_cast<unsigned char>(text[0]) >= 0x80;
        if (vk && !beyondAscii) {
            if (down) {
                keysDown.insert(vk);
                input::keyDown(vk);
            } else if (keysDown.erase(vk)) {
                input::keyUp(vk);
            }
            return;
        }
        // A character the virtual keys cannot give goes to the focus window as
        // UTF-8, one WM_CHAR per byte, as the edit controls collect it.
        for (char c : text)
            input::typeChar(static_cast<unsigned char>(c));
    }

    void releaseKeys() {
        std::set<UINT> held;
        held.swap(keysDown);
        for (UINT vk : held)
            input::keyUp(vk);
    }
};

namespace {

// XOpenDisplay waits as long as the server takes to answer the connection's
// set-up. It runs on a thread of its own here; when no answer comes within the
// wait, the caller goes on without the display and the thread, once the server
// answers or drops the connection, closes what it got.
Display* openDisplayWithin(const char* name, int waitMs, bool& timedOut) {
    struct Pending {
        std::mutex m;
        std::condition_variable cv;
        Display* dpy = nullptr;
        bool done = false;
        bool abandoned = false;
    };
    auto p = std::make_shared<Pending>();
    std::thread([p, display = std::string(name)] {
        Display* d = XOpenDisplay(display.c_str());
        std::lock_guard g(p->m);
        if (p->abandoned && d)
            XCloseDisplay(d);
        else
            p->dpy = d;
        p->done = true;
        p->cv.notify_all();
    }).detach();
    std::unique_lock l(p->m);
    timedOut = !p->cv.wait_for(l, std::chrono::milliseconds(std::max(waitMs, 1)), [&] { return p->done; });
    if (timedOut)
        p->abandoned = true;
    return p->dpy;
}

}  // namespace

std::unique_ptr<X11Presenter> X11Presenter::open(std::string* why, bool useShm, int connectWaitMs) {
    auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return std::unique_ptr<X11Presenter>();
    };
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return fail("DISPLAY is not set");
    auto c = std::make_unique<Connection>();
    bool timedOut = false;
    c->dpy = openDisplayWithin(name, connectWaitMs, timedOut);
    if (timedOut)
        return fail(std::string("the X server at DISPLAY=") + name + " took the connection but did not answer within " +
                    std::to_string((connectWaitMs + 999) / 1000) + " s");
    if (!c->dpy)
        return fail(std::string("no X server answers at DISPLAY=") + name);
    XSetErrorHandler(ignoreXError);
    c->screen = DefaultScreen(c->dpy);
    // 0x00RRGGBB words go out as they are: a 24-bit TrueColor visual, else a
    // 32-bit one (the top byte then made opaque), both with 8-bit RGB masks.
    auto rgbVisual = [&](int depth, XVisualInfo& vi) {
        return XMatchVisualInfo(c->dpy, c->screen, depth, TrueColor, &vi) && vi.red_mask == 0xFF0000 &&
               vi.green_mask == 0xFF00 && vi.blue_mask == 0xFF;
    };
    XVisualInfo vi{};
    if (!rgbVisual(24, vi) && !rgbVisual(32, vi))
        return fail(std::string("the X server at DISPLAY=") + name +
                    " has no 24- or 32-bit TrueColor visual with 8-bit red, green and blue");
    c->visual = vi.visual;
    c->depth = vi.depth;
    ::Window root = RootWindow(c->dpy, c->screen);
    c->colormap = XCreateColormap(c->dpy, root, c->visual, AllocNone);
    // A server on another machine answers the query but cannot attach our segments: the
    // first attach then fails and that window, like any, falls back to XPutImage.
    c->useShm = useShm && XShmQueryExtension(c->dpy);
    int renderEvent = 0, renderError = 0;
    c->haveRender = XRenderQueryExtension(c->dpy, &renderEvent, &renderError);
    int shapeEvent = 0, shapeError = 0;
    if (!XShapeQueryExtension(c->dpy, &shapeEvent, &shapeError))
        return fail("the display lacks the shape extension");
    // The GC must match the windows' visual, which may differ from the root's.
    XSetWindowAttributes a{};
    a.colormap = c->colormap;
    ::Window probe = XCreateWindow(c->dpy, root, 0, 0, 1, 1, 0, c->depth, InputOutput, c->visual,
                                   CWColormap | CWBorderPixel, &a);
    c->gc = XCreateGC(c->dpy, probe, 0, nullptr);
    XDestroyWindow(c->dpy, probe);
    c->wmProtocols = XInternAtom(c->dpy, "WM_PROTOCOLS", False);
    c->wmDelete = XInternAtom(c->dpy, "WM_DELETE_WINDOW", False);
    c->motifHints = XInternAtom(c->dpy, "_MOTIF_WM_HINTS", False);
    c->hwndAtom = XInternAtom(c->dpy, "_LH_HWND", False);
    c->pidAtom = XInternAtom(c->dpy, "_NET_WM_PID", False);
    c->typeAtom = XInternAtom(c->dpy, "_NET_WM_WINDOW_TYPE", False);
    c->typePopup = XInternAtom(c->dpy, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    c->typeNormal = XInternAtom(c->dpy, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    c->wmState = XInternAtom(c->dpy, "WM_STATE", False);
    c->wmCheck = XInternAtom(c->dpy, "_NET_SUPPORTING_WM_CHECK", False);
    c->iconAtom = XInternAtom(c->dpy, "_NET_WM_ICON", False);
    // Held keys repeat as presses alone, so a repeat is not taken for a release.
    XkbSetDetectableAutoRepeat(c->dpy, True, nullptr);
    c->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (c->wakeFd < 0)
        return fail("eventfd failed");
    input::setScreenSize(DisplayWidth(c->dpy, c->screen), DisplayHeight(c->dpy, c->screen));
    Connection* conn = c.get();
    c->selections = std::make_unique<Selections>(
        c->dpy, c->screen, c->wakeFd, [conn](unsigned long id, int rootX, int rootY, POINT& out) {
            XWin* w = conn->byWindow(id);
            ::Window child = 0;
            int x = 0, y = 0;
            if (!w || !XTranslateCoordinates(conn->dpy, RootWindow(conn->dpy, conn->screen), w->id, rootX, rootY, &x,
                                             &y, &child))
                return false;
            out = POINT{w->position.x + x, w->position.y + y};
            return true;
        });
    XSync(c->dpy, False);
    return std::unique_ptr<X11Presenter>(new X11Presenter(std::move(c)));
}

X11Presenter::X11Presenter(std::unique_ptr<Connection> connection) : x_(std::move(connection)) {
    thread_ = std::thread([this] { run(); });
    win32::setCursorListener(
        [](void* self, HCURSOR cursor) {
            auto* p = static_cast<X11Presenter*>(self);
            {
                std::lock_guard<std::mutex> g(p->mutex_);
                p->cursor_ = cursor;
                p->cursorChanged_ = true;
            }
            p->wake();
        },
        this);
    win32::setCaptureListener([](void* self) { static_cast<X11Presenter*>(self)->wake(); }, this);
}

X11Presenter::~X11Presenter() { close(); }

void X11Presenter::close() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (closed_)
            return;
        closed_ = true;
        stopping_ = true;
    }
    win32::setCursorListener(nullptr, nullptr);
    win32::setCaptureListener(nullptr, nullptr);
    wake();
    if (thread_.joinable())
        thread_.join();
    x_.reset();
}

void X11Presenter::wake() {
    uint64_t one = 1;
    if (x_ && x_->wakeFd >= 0)
        [[maybe_unused]] ssize_t n = ::write(x_->wakeFd, &one, sizeof one);
}

namespace {

SIZE sizeOf(const std::shared_ptr<Surface>& surface) {
    if (!surface)
        return SIZE{0, 0};
    std::lock_guard<std::recursive_mutex> guard(surface->lock);
    return SIZE{surface->width, surface->height};
}

}  // namespace

void X11Presenter::shown(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position) {
    bool iconic = IsIconic(hwnd);
    SIZE size = sizeOf(surface);
    {
        std::lock_guard<std::mutex> g(mutex_);
        Wanted& w = wanted_[hwnd];
        w.surface = surface;
        w.position = position;
        w.visible = true;
        w.iconic = iconic;
        w.size = size;
        w.dirty = RECT{0, 0, surface ? surface->width : 0, surface ? surface->height : 0};
    }
    wake();
}

void X11Presenter::hidden(HWND hwnd) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = wanted_.find(hwnd);
        if (it == wanted_.end())
            return;
        it->second.visible = false;
    }
    wake();
}

void X11Presenter::moved(HWND hwnd, POINT position) {
    bool iconic = IsIconic(hwnd);
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = wanted_.find(hwnd);
        if (it == wanted_.end())
            return;
        it->second.position = position;
        it->second.iconic = iconic;
    }
    wake();
}

void X11Presenter::resized(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position) {
    bool iconic = IsIconic(hwnd);
    SIZE size = sizeOf(surface);
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = wanted_.find(hwnd);
        if (it == wanted_.end())
            return;
        it->second.surface = surface;
        it->second.position = position;
        it->second.iconic = iconic;
        it->second.size = size;
        it->second.dirty = RECT{0, 0, size.cx, size.cy};
    }
    wake();
}

void X11Presenter::destroyed(HWND hwnd) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = wanted_.find(hwnd);
        if (it == wanted_.end())
            return;
        it->second.gone = true;
        it->second.surface.reset();
    }
    wake();
}

void X11Presenter::zOrder(const std::vector<HWND>& topFirst) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        zTopFirst_ = topFirst;
        zChanged_ = true;
    }
    wake();
}

void X11Presenter::dirty(HWND hwnd, const RECT& rect) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = wanted_.find(hwnd);
        if (it == wanted_.end())
            return;
        it->second.dirty = unite(it->second.dirty, rect);
    }
    wake();
}

unsigned long X11Presenter::xWindowOf(HWND hwnd) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = xids_.find(hwnd);
    return it == xids_.end() ? 0 : it->second;
}

void X11Presenter::run() {
    Connection& c = *x_;
    pollfd fds[2] = {{ConnectionNumber(c.dpy), POLLIN, 0}, {c.wakeFd, POLLIN, 0}};
    for (;;) {
        uint64_t syncing;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (stopping_)
                break;
            syncing = syncWanted_;
        }
        applyWanted();
        if (c.selections)
            c.selections->pump();
        while (XPending(c.dpy)) {
            XEvent e;
            XNextEvent(c.dpy, &e);
            c.handle(e);
        }
        XFlush(c.dpy);
        if (syncing != syncDone_) {
            XSync(c.dpy, False);
            std::lock_guard<std::mutex> g(mutex_);
            syncDone_ = syncing;
            synced_.notify_all();
        }
        if (poll(fds, 2, c.grabRetry ? 20 : -1) < 0 && errno != EINTR)
            break;
        uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(c.wakeFd, &count, sizeof count);
    }
    XSync(c.dpy, False);
    std::lock_guard<std::mutex> g(mutex_);
    syncDone_ = syncWanted_;
    synced_.notify_all();
}

void X11Presenter::sync() {
    std::unique_lock<std::mutex> g(mutex_);
    if (closed_)
        return;
    uint64_t want = ++syncWanted_;
    g.unlock();
    wake();
    g.lock();
    synced_.wait(g, [&] { return syncDone_ >= want || stopping_; });
}

bool X11Presenter::usesSharedMemory() const { return x_ && x_->useShm; }

void X11Presenter::applyWanted() {
    Connection& c = *x_;
    struct Change {
        HWND hwnd;
        Wanted wanted;
    };
    std::vector<Change> changes;
    std::vector<HWND> z;
    bool zChanged;
    bool cursorChanged;
    HCURSOR cursor;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (auto it = wanted_.begin(); it != wanted_.end();) {
            changes.push_back({it->first, it->second});
            it->second.dirty = RECT{};
            it = it->second.gone ? wanted_.erase(it) : std::next(it);
        }
        zChanged = zChanged_;
        zChanged_ = false;
        z = zTopFirst_;
        cursorChanged = cursorChanged_;
        cursorChanged_ = false;
        cursor = cursor_;
    }
    for (Change& ch : changes) {
        auto found = c.windows.find(ch.hwnd);
        if (ch.wanted.gone) {
            if (found != c.windows.end()) {
                c.dropWindow(found->second);
                c.windows.erase(found);
                std::lock_guard<std::mutex> g(mutex_);
                xids_.erase(ch.hwnd);
            }
            continue;
        }
        if (!ch.wanted.surface)
            continue;
        // The size the layer reported, not the surface's size now: a later change
        // (a minimise in progress) comes with its own report.
        int width = ch.wanted.size.cx, height = ch.wanted.size.cy;
        bool full = false;
        if (found == c.windows.end()) {
            if (!ch.wanted.visible)
                continue;  // made when first shown
            found = c.windows.emplace(ch.hwnd, XWin{}).first;
            c.createWindow(found->second, ch.hwnd, ch.wanted.position, width, height);
            XSync(c.dpy, False);  // the window exists on the server before others learn its id
            std::lock_guard<std::mutex> g(mutex_);
            xids_[ch.hwnd] = found->second.id;
            full = true;
        }
        XWin& w = found->second;
        // The layer parks minimised windows at -32000, -32000.
        bool layerIconic = ch.wanted.iconic || (ch.wanted.position.x <= -32000 && ch.wanted.position.y <= -32000);
        if (layerIconic && !w.layerIconic) {
            // Minimised in the layer: the X window keeps its geometry and the window manager
            // iconifies it. Without one there is nowhere to minimise to and nothing to restore
            // from: the window comes back.
            w.layerIconic = true;
            if (!w.iconic && w.mapped) {
                if (c.windowManagerRuns()) {
                    w.iconic = true;
                    XIconifyWindow(c.dpy, w.id, c.screen);
                } else {
                    PostMessageA(ch.hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
                }
            }
        } else if (!layerIconic && w.layerIconic) {
            // Restored in the layer: mapping an iconic window asks the window manager to show it again.
            w.layerIconic = false;
            if (w.iconic && w.mapped)
                XMapRaised(c.dpy, w.id);
            w.iconic = false;
        }
        if (layerIconic)
            continue;
        if (SIZE m = win32::windowMinTrackSize(ch.hwnd); m.cx != w.minSize.cx || m.cy != w.minSize.cy)
            c.setSizeHints(w, m);
        if (width != w.width || height != w.height) {
            c.resizeBacking(w, width, height);
            w.placedSerial = NextRequest(c.dpy);
            XMoveResizeWindow(c.dpy, w.id, ch.wanted.position.x, ch.wanted.position.y,
                              static_cast<unsigned>(std::max(1, width)), static_cast<unsigned>(std::max(1, height)));
            w.position = ch.wanted.position;
            full = true;
        } else if (ch.wanted.position.x != w.position.x || ch.wanted.position.y != w.position.y) {
            w.placedSerial = NextRequest(c.dpy);
            XMoveWindow(c.dpy, w.id, ch.wanted.position.x, ch.wanted.position.y);
            w.position = ch.wanted.position;
        }
        RECT whole{0, 0, width, height};
        RECT dirty = full ? whole : ch.wanted.dirty;
        if (!isEmpty(dirty) && dirty.left <= 0 && dirty.top <= 0 && dirty.right >= width && dirty.bottom >= height) {
            // A repaint of the whole window follows a new window region or caption.
            c.updateShape(w);
            c.updateTitle(w);
        }
        if (ch.wanted.visible && !w.mapped) {
            XMapRaised(c.dpy, w.id);
            w.mapped = true;
            dirty = whole;
        } else if (!ch.wanted.visible && w.mapped) {
            XUnmapWindow(c.dpy, w.id);
            w.mapped = false;
        }
        if (!isEmpty(dirty))
            c.push(w, *ch.wanted.surface, dirty);
    }
    if (cursorChanged)
        c.showCursor(cursor);
    c.followCapture();
    if (zChanged) {
        std::vector<::Window> stack;
        for (HWND h : z) {
            auto it = c.windows.find(h);
            if (it != c.windows.end() && it->second.mapped)
                stack.push_back(it->second.id);
        }
        // Each window goes below the one above it. A window manager that
        // framed the windows leaves them no siblings of one another, and the
        // server refuses the plain restack: the request then goes to the
        // window manager as top-level windows' changes must.
        for (std::size_t i = 1; i < stack.size(); ++i) {
            XWindowChanges order{};
            order.sibling = stack[i - 1];
            order.stack_mode = Below;
            XReconfigureWMWindow(c.dpy, stack[i], c.screen, CWSibling | CWStackMode, &order);
        }
    }
}

}  // namespace lh::display::x11

extern "C" LH_EXPORT lh::win32::Presenter* lhCreateX11Presenter() {
    std::string why;
    auto p = lh::display::x11::X11Presenter::open(&why);
    if (!p) {
        std::fprintf(stderr, "lhdisplay_x11: %s\n", why.c_str());
        return nullptr;
    }
    return p.release();
}
