#include "X11Presenter.h"

#include "KeyMap.h"
#include "x11_selections.h"
#include "gdi_p.h"
#include "win32/gdi.h"
#include "win32/headless.h"
#include "win32/headless_input.h"
#include "win32/user.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>

// Xlib defines macros (None, Bool, Status) that clash with names in the layer's headers: it comes last.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace lh::display::x11 {

using win32::Surface;
namespace input = win32::headless;

namespace {

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;

int ignoreXError(Display* dpy, XErrorEvent* e) {
    // A window the layer destroyed may still get a request in flight; that is harmless.
    char text[128] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "lhdisplay_x11: X error %s (request %d)\n", text, e->request_code);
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
    std::vector<uint32_t> pixels;
    XImage* image = nullptr;
    std::vector<RECT> shape;  // last bounding shape set; empty with `shaped` false = rectangular
    bool shaped = false;
    std::string title;
};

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
         typeNormal = 0;

    // Thread-only state.
    std::map<HWND, XWin> windows;
    std::unordered_map<::Window, HWND> byId;
    std::set<UINT> keysDown;
    std::unique_ptr<Selections> selections;  // the clipboard and drops

    ~Connection() {
        selections.reset();
        for (auto& [hwnd, w] : windows)
            dropWindow(w);
        if (gc)
            XFreeGC(dpy, gc);
        if (colormap)
            XFreeColormap(dpy, colormap);
        if (dpy)
            XCloseDisplay(dpy);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void dropWindow(XWin& w) {
        if (w.image) {
            w.image->data = nullptr;  // the pixels belong to the vector
            XDestroyImage(w.image);
            w.image = nullptr;
        }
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

        XSizeHints hints{};
        hints.flags = USPosition | USSize | PPosition | PSize;
        hints.x = position.x;
        hints.y = position.y;
        hints.width = width;
        hints.height = height;
        XSetWMNormalHints(dpy, w.id, &hints);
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
        resizeBacking(w, width, height);
        updateTitle(w);
    }

    void resizeBacking(XWin& w, int width, int height) {
        if (w.image) {
            w.image->data = nullptr;
            XDestroyImage(w.image);
            w.image = nullptr;
        }
        w.width = std::max(0, width);
        w.height = std::max(0, height);
        w.pixels.assign(static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height), 0x00FFFFFF);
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
            for (LONG y = r.top; y < r.bottom; ++y)
                std::copy(s.row(y) + r.left, s.row(y) + r.right,
                          w.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w.width) + r.left);
        }
        send(w, r);
    }

    void send(XWin& w, const RECT& r) {
        if (!w.image || !w.mapped || isEmpty(r))
            return;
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
            if (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed)
                releaseKeys();
            break;
        case MapNotify:
            // A shown window is the active one, as the layer makes it: it takes the keyboard.
            if (XWin* w = byWindow(e.xmap.window); w && !w->overrideRedirect)
                XSetInputFocus(dpy, w->id, RevertToParent, CurrentTime);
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
        if (vk) {
            if (down) {
                keysDown.insert(vk);
                input::keyDown(vk);
            } else if (keysDown.erase(vk)) {
                input::keyUp(vk);
            }
            return;
        }
        // A key with no virtual key (a dead or national key) still gives its text.
        if (!down)
            return;
        char text[32] = {};
        KeySym sym = 0;
        int n = XLookupString(&k, text, sizeof text - 1, &sym, nullptr);
        for (int i = 0; i < n; ++i)
            if (static_cast<unsigned char>(text[i]) >= 0x20)
                input::typeChar(static_cast<unsigned char>(text[i]));
    }

    void releaseKeys() {
        std::set<UINT> held;
        held.swap(keysDown);
        for (UINT vk : held)
            input::keyUp(vk);
    }
};

std::unique_ptr<X11Presenter> X11Presenter::open(std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return std::unique_ptr<X11Presenter>();
    };
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return fail("DISPLAY is not set");
    auto c = std::make_unique<Connection>();
    c->dpy = XOpenDisplay(name);
    if (!c->dpy)
        return fail(std::string("cannot open display ") + name);
    XSetErrorHandler(ignoreXError);
    c->screen = DefaultScreen(c->dpy);
    XVisualInfo vi{};
    if (!XMatchVisualInfo(c->dpy, c->screen, 24, TrueColor, &vi) || vi.red_mask != 0xFF0000 ||
        vi.green_mask != 0xFF00 || vi.blue_mask != 0xFF)
        return fail("the display has no 24-bit true-colour visual with 8-bit RGB masks");
    c->visual = vi.visual;
    c->depth = vi.depth;
    ::Window root = RootWindow(c->dpy, c->screen);
    c->colormap = XCreateColormap(c->dpy, root, c->visual, AllocNone);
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

void X11Presenter::shown(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        Wanted& w = wanted_[hwnd];
        w.surface = surface;
        w.position = position;
        w.visible = true;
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
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = wanted_.find(hwnd);
        if (it == wanted_.end())
            return;
        it->second.position = position;
    }
    wake();
}

void X11Presenter::resized(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = wanted_.find(hwnd);
        if (it == wanted_.end())
            return;
        it->second.surface = surface;
        it->second.position = position;
        it->second.dirty = RECT{0, 0, surface ? surface->width : 0, surface ? surface->height : 0};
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
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (stopping_)
                break;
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
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(c.wakeFd, &count, sizeof count);
    }
    XSync(c.dpy, False);
}

void X11Presenter::applyWanted() {
    Connection& c = *x_;
    struct Change {
        HWND hwnd;
        Wanted wanted;
    };
    std::vector<Change> changes;
    std::vector<HWND> z;
    bool zChanged;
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
        int width, height;
        {
            std::lock_guard<std::recursive_mutex> guard(ch.wanted.surface->lock);
            width = ch.wanted.surface->width;
            height = ch.wanted.surface->height;
        }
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
        if (width != w.width || height != w.height) {
            c.resizeBacking(w, width, height);
            XMoveResizeWindow(c.dpy, w.id, ch.wanted.position.x, ch.wanted.position.y,
                              static_cast<unsigned>(std::max(1, width)), static_cast<unsigned>(std::max(1, height)));
            w.position = ch.wanted.position;
            full = true;
        } else if (ch.wanted.position.x != w.position.x || ch.wanted.position.y != w.position.y) {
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
    if (zChanged) {
        std::vector<::Window> stack;
        for (HWND h : z) {
            auto it = c.windows.find(h);
            if (it != c.windows.end() && it->second.mapped)
                stack.push_back(it->second.id);
        }
        if (stack.size() > 1)
            XRestackWindows(c.dpy, stack.data(), static_cast<int>(stack.size()));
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
