// The window manager: creation and destruction with Windows' message order,
// the window tree, window longs and window text.
#include "window_p.h"

#include "clipboard_p.h"

#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace lh::win32 {

namespace {

// Stands in for x when a top-level window is created with CW_USEDEFAULT; y is replaced along with
// it.
constexpr DWORD kDefaultX = 40;
constexpr DWORD kDefaultY = 40;

// Ends with its thread: the queue goes dead, waiting senders are released and
// the thread's windows are dropped without messages (nothing can answer them).
struct ThreadQueueHolder {
    // Stays null until currentQueue() first runs on the thread, so a thread that never needed a
    // queue has nothing to tear down here.
    std::shared_ptr<MessageQueue> queue;
    ~ThreadQueueHolder() {
        if (!queue)
            return;
        // The waiting messages are swapped out under the queue's mutex and answered after it is
        // released, so no sender's mutex is locked while this one is held.
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> g(queue->mutex);
            queue->alive = false;
            pending.swap(queue->incoming);
        }
        for (auto& s : pending) {
            // A message without a sender has nobody waiting and is simply dropped. For the others,
            // done and generation change under the sender's mutex before the notify, so a waiter
            // that tests them under that mutex cannot miss the wake-up.
            if (s->sender) {
                std::lock_guard<std::mutex> g(s->sender->mutex);
                s->done = true;
                ++s->sender->generation;
                s->sender->cv.notify_all();
            }
        }
        auto lock = lockWm();
        WindowManager& m = wm();
        m.queues.erase(queue->threadId);
        // Collected first, because dropSilently() erases each window from desktop->children and
        // would invalidate the iterator of a loop over that list.
        std::vector<std::shared_ptr<Window>> tops;
        for (auto& c : m.desktop->children)
            if (c->threadId == queue->threadId)
                tops.push_back(c);
        std::vector<HWND> surfaces;
        for (auto& t : tops)
            dropSilently(t, surfaces);
        // The presenter is told by handle only after the lock is released; by then the windows
        // have left the tree and the handle table.
        lock.unlock();
        for (HWND h : surfaces)
            topLevelDestroyed(h);
    }
    // Needs the window manager's lock. Works depth first, so a window's child list is empty by the
    // time the window itself is unlinked. The whole subtree goes, including children that belong
    // to another thread.
    static void dropSilently(const std::shared_ptr<Window>& w, std::vector<HWND>& surfaces) {
        // A copy, since each child removes itself from w->children during the loop.
        auto kids = w->children;
        for (auto& k : kids)
            dropSilently(k, surfaces);
        windowGoingAway(w.get());
        if (w->parent) {
            auto& sib = w->parent->children;
            sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        }
        w->destroyed = true;
        // Gives back the count taken in CreateWindowExA(); UnregisterClassA() refuses a class
        // while it is above zero.
        w->cls->windows--;
        if (w->surface)
            surfaces.push_back(w->hwnd);
        // w refers to an entry in the caller's tops or kids vector, and that entry keeps the
        // object alive after it has left the sibling list and the handle table.
        handles().remove(w->hwnd, HandleKind::Window);
    }
};

// One holder per thread. Its destructor runs when the thread exits, and that is what starts the
// teardown above.
thread_local ThreadQueueHolder t_queue;

// Builds the root of the window tree. Its parent is left unset, and the code below tells the
// desktop from other windows by that null parent. Its class goes straight into the window and not
// into the class list, so findClass() does not reach it.
std::shared_ptr<Window> makeDesktop() {
    auto d = std::make_shared<Window>();
    auto cls = std::make_shared<WindowClass>();
    cls->name = "#32769";  // the desktop's class name on Windows
    cls->proc = DefWindowProcA;
    cls->system = true;
    d->cls = cls;
    d->proc = DefWindowProcA;
    SIZE s = screenSize();
    d->rect = RECT{0, 0, s.cx, s.cy};
    d->client = d->rect;
    d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    d->hwnd = reinterpret_cast<HWND>(handles().insert(d));
    return d;
}

// Siblings are kept top of the z-order first. A new top-level window goes on
// top (below the topmost ones unless it is one); a new child goes to the bottom,
// so a parent's children run in creation order; a child moved to another
// parent goes on top there.
void linkChild(Window* parent, const std::shared_ptr<Window>& w, bool created) {
    auto& kids = parent->children;
    // The link up is a plain pointer and the link down a shared_ptr, so a parent owns its children
    // without a reference cycle.
    w->parent = parent;
    // A parent that has a parent itself is not the desktop, so this branch takes new child windows
    // and leaves new top-level ones to the z-order code below.
    if (created && parent->parent != nullptr) {
        kids.push_back(w);
        return;
    }
    auto pos = kids.begin();
    // With siblings T1 and T2 topmost and A plain, a plain window steps past both and the order
    // becomes T1, T2, new, A. A topmost window is inserted in front of T1.
    if (parent->parent == nullptr && !(w->exStyle & WS_EX_TOPMOST)) {
        while (pos != kids.end() && ((*pos)->exStyle & WS_EX_TOPMOST))
            ++pos;
    }
    kids.insert(pos, w);
}

// Takes the window out of its sibling list only; w->parent still names the old parent until
// linkChild() sets another.
void unlinkChild(const std::shared_ptr<Window>& w) {
    if (!w->parent)
        return;
    auto& sib = w->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
}

// A null name matches any text. Otherwise the whole text must be equal apart from case, so "edit"
// matches "EDIT" but not "Editor".
bool textMatches(const std::string& text, LPCSTR name) { return !name || strcasecmp(text.c_str(), name) == 0; }

// A null class matches any window. A value accepted by IS_INTRESOURCE is an atom carried in the
// pointer itself, so it has to be sorted out before the string compare would dereference it.
bool classMatches(const Window& w, LPCSTR cls) {
    if (!cls)
        return true;
    if (IS_INTRESOURCE(cls))
        return w.cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(cls));
    return strcasecmp(w.cls->name.c_str(), cls) == 0;
}

// Climbs from a child window and sends WM_PARENTNOTIFY to each parent in turn, with the id and
// handle of the window that started it. For a child C in a panel P in a top-level window T, P is
// told first, then T, and there it ends. A window with WS_EX_NOPARENTNOTIFY stops the climb, so
// its parent hears nothing.
void notifyParents(const std::shared_ptr<Window>& w, UINT event) {
    if (!w->isChild() || (w->exStyle & WS_EX_NOPARENTNOTIFY))
        return;
    WPARAM wp = MAKEWPARAM(event, static_cast<WORD>(w->id));
    LPARAM lp = reinterpret_cast<LPARAM>(w->hwnd);
    std::shared_ptr<Window> cur = w;
    while (cur && cur->isChild() && !(cur->exStyle & WS_EX_NOPARENTNOTIFY)) {
        // Found under the lock but sent to without it, because the receiving procedure may call
        // functions that take the lock. The shared_ptr keeps the parent alive during the send.
        std::shared_ptr<Window> parent;
        {
            auto lock = lockWm();
            // The second test leaves the desktop out: its parent is null, so it is not sent the
            // message.
            if (cur->parent && cur->parent->parent)
                parent = windowOf(cur->parent->hwnd);
        }
        if (!parent)
            break;
        sendTo(parent, WM_PARENTNOTIFY, wp, lp);
        cur = parent;
    }
}

// Sends WM_DESTROY from the top down, while freeWindow() afterwards sends WM_NCDESTROY from the
// bottom up. For T with a child C the order is WM_DESTROY to T, WM_DESTROY to C, WM_NCDESTROY to
// C, WM_NCDESTROY to T.
void sendDestroyMessages(const std::shared_ptr<Window>& w) {
    w->destroying = true;
    sendTo(w, WM_DESTROY, 0, 0);
    // Read after WM_DESTROY has been handled, so children that the procedure destroyed are gone
    // from the list. It is a copy so that the lock is not held while sending.
    std::vector<std::shared_ptr<Window>> kids;
    {
        auto lock = lockWm();
        kids = w->children;
    }
    // A child already marked as destroying has begun its own teardown and must not get a second
    // WM_DESTROY.
    for (auto& k : kids)
        if (!k->destroying)
            sendDestroyMessages(k);
}

// The second half of destruction, also used by CreateWindowExA() to undo a window that failed
// early. The handle is removed only after WM_NCDESTROY has returned, so the procedure can still
// use its window in that message; from then on windowOf() gives null.
void freeWindow(const std::shared_ptr<Window>& w) {
    std::vector<std::shared_ptr<Window>> kids;
    {
        auto lock = lockWm();
        kids = w->children;
    }
    for (auto& k : kids)
        if (!k->destroyed)
            freeWindow(k);
    {
        auto lock = lockWm();
        windowGoingAway(w.get());
    }
    killWindowTimers(w->hwnd);
    clipboardWindowGone(w->hwnd);
    sendTo(w, WM_NCDESTROY, 0, 0);
    // Noted under the lock, because the surface is released there while topLevelDestroyed() is
    // called after the lock is let go.
    bool hadSurface = false;
    {
        auto lock = lockWm();
        unlinkChild(w);
        w->destroyed = true;
        w->cls->windows--;
        hadSurface = w->surface != nullptr;
        w->surface.reset();
        handles().remove(w->hwnd, HandleKind::Window);
    }
    if (hadSurface)
        topLevelDestroyed(w->hwnd);
}

// Reads size bytes at a byte offset into the window's extra bytes; the caller holds the lock. A
// LONG is widened with its sign and a WORD with zeros. ok is false when the field would pass the
// end: with 8 extra bytes, offset 4 works for size 4 (4 + 4 = 8) but not for size 8 (4 + 8 = 12).
LONG_PTR readExtra(const Window& w, int index, std::size_t size, bool& ok) {
    ok = index >= 0 && static_cast<std::size_t>(index) + size <= w.extra.size();
    if (!ok)
        return 0;
    if (size == 4) {
        LONG v;
        // An offset need not be aligned for its type, so the bytes are copied out instead of read
        // through a cast pointer.
        std::memcpy(&v, w.extra.data() + index, 4);
        return v;
    }
    if (size == 2) {
        WORD v;
        std::memcpy(&v, w.extra.data() + index, 2);
        return v;
    }
    LONG_PTR v;
    std::memcpy(&v, w.extra.data() + index, sizeof v);
    return v;
}

// Serves the LONG, LONG_PTR and WORD readers. size matters only for the extra bytes at index 0 and
// up; a named field behind a negative index comes back at full width and the caller narrows it.
LONG_PTR getLong(HWND hwnd, int index, std::size_t size) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    auto lock = lockWm();
    if (index >= 0) {
        bool ok;
        LONG_PTR v = readExtra(*w, index, size, ok);
        if (!ok)
            SetLastError(ERROR_INVALID_INDEX);
        return v;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // A child answers its parent, other windows their owner, so one index reads two different
    // fields.
    case GWLP_HWNDPARENT:
        if (w->isChild() && w->parent)
            return reinterpret_cast<LONG_PTR>(w->parent->hwnd);
        return reinterpret_cast<LONG_PTR>(w->owner);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWLP_USERDATA: return w->userData;
    // Goes through a signed 32-bit type, so a style with its top bit set comes back negative:
    // WS_POPUP alone, 0x80000000, reads as -2147483648 in the pointer-sized form too.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

// Stores a value and returns the one before it. Success sets the last error to 0, which lets a
// caller tell an old value of 0 from a failure, since that also returns 0.
LONG_PTR setLong(HWND hwnd, int index, LONG_PTR value, std::size_t size) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        STYLESTRUCT ss{};
        {
            auto lock = lockWm();
            ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
        }
        ss.styleNew = static_cast<DWORD>(value);
        // The message carries a pointer to ss, so the procedure can change styleNew before it is
        // stored. The lock is not held during either send, only around the read and the write.
        sendTo(w, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        {
            auto lock = lockWm();
            if (index == GWL_STYLE)
                w->style = ss.styleNew;
            else
                w->exStyle = ss.styleNew;
        }
        sendTo(w, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        SetLastError(0);
        return static_cast<LONG>(ss.styleOld);
    }
    auto lock = lockWm();
    LONG_PTR old = 0;
    if (index >= 0) {
        bool ok;
        old = readExtra(*w, index, size, ok);
        if (!ok) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        // Writes the same width that was read, so a LONG or WORD store leaves the neighbouring
        // extra bytes alone.
        if (size == 4) {
            LONG v = static_cast<LONG>(value);
            std::memcpy(w->extra.data() + index, &v, 4);
        } else if (size == 2) {
            WORD v = static_cast<WORD>(value);
            std::memcpy(w->extra.data() + index, &v, 2);
        } else {
            std::memcpy(w->extra.data() + index, &value, sizeof value);
        }
        SetLastError(0);
        return old;
    }
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // The window got its own copy of the class procedure at creation, so replacing it here
        // affects this window and no other of its class.
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_HWNDPARENT:
        // Only an owner can be set through this index. A child's parent changes through
        // SetParent(), which also relinks the tree and looks after the surface.
        if (w->isChild()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->owner);
        w->owner = reinterpret_cast<HWND>(value);
        break;
    case GWLP_ID:
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(value);
        break;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        break;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
    SetLastError(0);
    return old;
}

}  // namespace

WindowManager& wm() {
    // Never destroyed: windows may still be touched while the process exits.
    static WindowManager* m = [] {
        auto* p = new WindowManager;
        p->desktop = makeDesktop();
        // The desktop belongs to no thread. GetWindowThreadProcessId() checks for this 0.
        p->desktop->threadId = 0;
        // The manager is passed as an argument because wm() must not be called from here:
        // re-entering the initialisation of a function static is undefined behaviour.
        registerBuiltinClasses(*p);
        return p;
    }();
    return *m;
}

// The kernel's thread id, cached per thread so that only the first call on a thread makes the
// system call.
DWORD currentThreadId() {
    thread_local DWORD tid = static_cast<DWORD>(syscall(SYS_gettid));
    return tid;
}

// Creates the calling thread's queue on first use. The key table starts as a copy of the
// manager's, taken under the same lock as the entry in the queue map. The map holds a weak
// reference, and t_queue keeps the queue alive until the thread ends.
std::shared_ptr<MessageQueue> currentQueue() {
    if (!t_queue.queue) {
        auto q = std::make_shared<MessageQueue>(currentThreadId());
        auto lock = lockWm();
        std::memcpy(q->keys, wm().keys, sizeof q->keys);
        wm().queues[q->threadId] = q;
        t_queue.queue = q;
    }
    return t_queue.queue;
}

// Gives null for a thread that never had a queue and for one that has ended. An entry may outlive
// its queue for a moment, and lock() turns that case into null as well.
std::shared_ptr<MessageQueue> queueOfThread(DWORD tid) {
    auto lock = lockWm();
    auto it = wm().queues.find(tid);
    if (it == wm().queues.end())
        return nullptr;
    return it->second.lock();
}

// Turns a handle into an owning pointer, or null if it no longer names a live window. After a
// send, look the handle up again: a shared_ptr held across the send keeps the object in memory but
// does not say whether a handler destroyed the window.
std::shared_ptr<Window> windowOf(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    auto w = handleObject<Window>(hwnd, HandleKind::Window);
    if (w && w->destroyed)
        return nullptr;
    return w;
}

// For calls that report a bad handle through the last error; quiet tests such as IsWindow() use
// windowOf() directly.
std::shared_ptr<Window> checkedWindow(HWND hwnd) {
    auto w = windowOf(hwnd);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Follows parent links, so the caller must hold the lock. The desktop and a null pointer are
// returned unchanged.
Window* topLevelOf(Window* w) {
    Window* desk = wm().desktop.get();
    while (w && w->parent && w->parent != desk)
        w = w->parent;
    return w;
}

// Needs the lock. The visible flag must be set on the window and on each ancestor below the
// desktop. The desktop itself counts as visible; null, or a chain that does not end at the
// desktop, does not.
bool reallyVisible(const Window* w) {
    const Window* desk = wm().desktop.get();
    for (; w && w != desk; w = w->parent)
        if (!w->visibleFlag())
            return false;
    return w == desk;
}

// Lists each window before its children, with the desktop left out by the w->parent test. It takes
// no lock itself, and the raw pointers are good only while the caller holds it.
std::vector<Window*> threadWindows(DWORD tid) {
    std::vector<Window*> out;
    std::function<void(Window*)> walk = [&](Window* w) {
        if (w->threadId == tid && w->parent)
            out.push_back(w);
        for (auto& c : w->children)
            walk(c.get());
    };
    walk(wm().desktop.get());
    return out;
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

// Builds and links the window under the lock, then sends the creation messages without it:
// WM_GETMINMAXINFO for some styles, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE. A
// handler may destroy the window on the way, which is why windowOf(hwnd) is asked again between
// steps and null returned once it is gone.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parentHwnd, HMENU menu, HINSTANCE instance, LPVOID param) {
    auto cls = findClass(instance, className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    std::shared_ptr<Window> parent;
    // HWND_MESSAGE is handled like a null parent, so such a window is linked under the desktop.
    if (parentHwnd && parentHwnd != HWND_MESSAGE) {
        parent = checkedWindow(parentHwnd);
        if (!parent)
            return nullptr;
        if (!parent->parent)
            parent.reset();  // the desktop: a top-level window
    }
    if (!parent && (style & WS_CHILD)) {
        SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
        return nullptr;
    }
    auto q = currentQueue();
    auto w = std::make_shared<Window>();
    {
        auto lock = lockWm();
        WindowManager& m = wm();
        w->cls = cls;
        w->exStyle = exStyle;
        // The visible flag is held back while the creation messages run; a caller that asked for
        // it gets ShowWindow() at the end.
        w->style = style & ~WS_VISIBLE;
        if (!(style & (WS_CHILD | WS_POPUP)))
            w->style |= WS_CLIPSIBLINGS | WS_CAPTION;  // overlapped windows always have both
        w->proc = cls->proc;
        w->instance = instance;
        w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
        // Ties the window to the creating thread: DestroyWindow() refuses other threads, and the
        // window is dropped when this one ends.
        w->threadId = q->threadId;
        w->queue = q;
        if (style & WS_CHILD) {
            w->id = reinterpret_cast<UINT_PTR>(menu);
        } else {
            w->id = reinterpret_cast<UINT_PTR>(menu);
            // The owner is a top-level window even if the caller named a child: the child's
            // top-level ancestor is taken instead.
            if (parent)
                w->owner = topLevelOf(parent.get())->hwnd;
        }
        Window* p = (style & WS_CHILD) ? parent.get() : m.desktop.get();
        if (!(style & WS_CHILD)) {
            SIZE s = screenSize();
            if (x == CW_USEDEFAULT) {
                x = kDefaultX;
                y = kDefaultY;
            }
            // The default width brings its own height and overrides the one passed. On a 1920 by
            // 1080 screen the window becomes 1440 by 810.
            if (width == CW_USEDEFAULT) {
                width = s.cx * 3 / 4;
                height = s.cy * 3 / 4;
            }
        } else {
            if (x == CW_USEDEFAULT)
                x = y = 0;
            if (width == CW_USEDEFAULT)
                width = height = 0;
        }
        width = std::max(0, width);
        height = std::max(0, height);
        // Tested before the window has a handle or a place in the tree, so this return has nothing
        // to undo.
        if (!(style & WS_CHILD) && !surfaceSizeAllowed(width, height)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        w->rect = RECT{x, y, x + width, y + height};
        // A first client area worked out from the styles, used until WM_NCCALCSIZE is answered.
        // The max keeps it from turning inside out: with insets of 3 left and right and a width of
        // 4, the right edge is 3 and not 1.
        RECT in = nonClientInsets(w->style, w->exStyle);
        w->client = RECT{in.left, in.top, std::max<LONG>(in.left, width - in.right),
                         std::max<LONG>(in.top, height - in.bottom)};
        w->normal = w->rect;
        HANDLE h = handles().insert(w);
        if (!h) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        w->hwnd = reinterpret_cast<HWND>(h);
        // From here on the class cannot be unregistered; freeWindow() or dropSilently() takes the
        // count back.
        cls->windows++;
        linkChild(p, w, true);
        // Windows directly under the desktop have a surface of their own. SetParent() adds or
        // removes it when a window moves.
        if (!(style & WS_CHILD))
            w->surface = std::make_shared<Surface>(width, height);
    }
    HWND hwnd = w->hwnd;

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentHwnd;
    // Position and size are the resolved ones, with CW_USEDEFAULT already replaced, while the
    // style is the caller's own and still has WS_VISIBLE if it was given.
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // These windows get WM_GETMINMAXINFO as their very first message, before WM_NCCREATE, so a
    // procedure that sets up its data in WM_NCCREATE has none yet.
    if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
        MINMAXINFO mmi{};
        SIZE s = screenSize();
        RECT in = nonClientInsets(w->style, w->exStyle);
        // The default offered for a maximised window pushes the frame off the screen. With insets
        // of 4 on all sides and an 800 by 600 screen, it is 808 by 608 at (-4, -4).
        mmi.ptMaxSize = POINT{s.cx + in.left + in.right, s.cy + in.top + in.bottom};
        mmi.ptMaxPosition = POINT{-in.left, -in.top};
        mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        sendTo(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        // std::clamp is undefined when the upper bound is below the lower one, so the inner max
        // lifts it. If the handler leaves the two crossed, the minimum wins.
        int cx = std::clamp<int>(width, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
        int cy = std::clamp<int>(height, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        // The handler may have raised the size, so the limit is tested again. The window is linked
        // by now and must be undone with freeWindow(); destroying is set first so that a
        // DestroyWindow() made meanwhile returns at once.
        if (w->surface && !surfaceSizeAllowed(cx, cy)) {
            w->destroying = true;
            freeWindow(w);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // cs, the rectangle and the surface change together, so WM_NCCREATE and WM_NCCALCSIZE
        // report the size that the surface really has.
        if (cx != width || cy != height) {
            auto lock = lockWm();
            width = cs.cx = cx;
            height = cs.cy = cy;
            w->rect.right = w->rect.left + cx;
            w->rect.bottom = w->rect.top + cy;
            w->normal = w->rect;
            if (w->surface)
                w->surface->resize(cx, cy);
        }
    }

    // A zero answer refuses the window. It has not seen WM_CREATE, so it is freed directly and
    // gets WM_NCDESTROY but no WM_DESTROY.
    if (!sendTo(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        w->destroying = true;
        freeWindow(w);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    w->created = true;

    RECT calc = w->rect;
    sendTo(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
    {
        auto lock = lockWm();
        if (!windowOf(hwnd))
            return nullptr;
        // The handler answers in the same coordinates as w->rect, while client is kept relative to
        // the window's corner. For a window at (100, 50), an answer starting at (104, 73) is
        // stored as (4, 23).
        w->client = RECT{calc.left - w->rect.left, calc.top - w->rect.top, calc.right - w->rect.left,
                         calc.bottom - w->rect.top};
        if (w->client.right < w->client.left)
            w->client.right = w->client.left;
        if (w->client.bottom < w->client.top)
            w->client.bottom = w->client.top;
    }

    // An answer of -1 fails the creation. Unlike a refused WM_NCCREATE, this goes through
    // DestroyWindow(), so the procedure gets WM_DESTROY too, unless the handler has already
    // destroyed the window.
    if (sendTo(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (windowOf(hwnd))
            DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!windowOf(hwnd))
        return nullptr;

    RECT cr;
    POINT origin;
    {
        // Read afresh, since the WM_CREATE handler may have moved or resized the window.
        auto lock = lockWm();
        cr = w->client;
        origin = POINT{w->rect.left + cr.left, w->rect.top + cr.top};
    }
    sendTo(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right - cr.left, cr.bottom - cr.top));
    sendTo(w, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    notifyParents(w, WM_CREATE);
    if (!windowOf(hwnd))
        return nullptr;

    if (style & WS_VISIBLE) {
        int cmd = SW_SHOW;
        if (!(style & WS_CHILD)) {
            if (style & WS_MAXIMIZE)
                cmd = SW_SHOWMAXIMIZED;
            else if (style & WS_MINIMIZE)
                cmd = SW_SHOWMINIMIZED;
        }
        {
            auto lock = lockWm();
            // The wanted state now travels in cmd, so the style bits are cleared and the window
            // enters ShowWindow() as neither maximised nor minimised.
            w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        }
        ShowWindow(hwnd, cmd);
    }
    return windowOf(hwnd) ? hwnd : nullptr;
}

// The steps depend on their order: parents are told while the window is intact, owned windows go
// first, then the window is hidden and loses capture and activation, and only then do the destroy
// messages run. The destroying flag makes a nested call for the same window return TRUE at once.
BOOL WINAPI DestroyWindow(HWND hwnd) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    if (w->threadId != currentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (w->destroying)
        return TRUE;
    w->destroying = true;

    notifyParents(w, WM_DESTROY);

    std::vector<HWND> owned;
    {
        auto lock = lockWm();
        for (auto& t : wm().desktop->children)
            if (t->owner == hwnd && !t->destroying)
                owned.push_back(t->hwnd);
    }
    // Destroying one owned window can take others with it, so each handle is looked up again.
    // Owned windows of other threads are skipped, as this call would be refused for them.
    for (HWND o : owned)
        if (windowOf(o) && windowOf(o)->threadId == currentThreadId())
            DestroyWindow(o);

    // A visible window is first hidden through the ordinary positioning code. The flags keep its
    // place, size and z-order and leave activation for the code below.
    bool visible;
    {
        auto lock = lockWm();
        visible = w->visibleFlag();
    }
    if (visible)
        setWindowPosImpl(hwnd, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);

    // Focus, capture and activation leave the window before WM_DESTROY, as on Windows.
    HWND focus, capture, active;
    {
        auto lock = lockWm();
        focus = wm().focus;
        capture = wm().capture;
        active = wm().active;
    }
    // A descendant that holds the capture goes away with this window, so it has to give it up too.
    if (capture && (capture == hwnd || IsChild(hwnd, capture)))
        ReleaseCapture();
    handOnActivation(w, active, focus);

    sendDestroyMessages(w);
    freeWindow(w);
    presenterZOrder();
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return windowOf(hwnd) != nullptr; }

// Asks the whole chain of parents and not just the window's own flag: a child with WS_VISIBLE in a
// hidden parent gives FALSE.
BOOL WINAPI IsWindowVisible(HWND hwnd) {
    auto w = windowOf(hwnd);
    if (!w)
        return FALSE;
    auto lock = lockWm();
    return reallyVisible(w.get());
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    auto w = windowOf(hwnd);
    if (!w)
        return FALSE;
    auto lock = lockWm();
    return w->enabledFlag();
}

// Climbs from hwnd for as long as it meets child windows, so grandchildren count. A window is not
// its own child, and a popup is not a child of its owner.
BOOL WINAPI IsChild(HWND parentHwnd, HWND hwnd) {
    auto p = windowOf(parentHwnd);
    auto w = windowOf(hwnd);
    if (!p || !w)
        return FALSE;
    auto lock = lockWm();
    for (Window* c = w.get(); c && c->isChild(); c = c->parent)
        if (c->parent == p.get())
            return TRUE;
    return FALSE;
}

// Returns whether the window was disabled before the call, so FALSE does not by itself mean
// failure.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    bool wasDisabled;
    {
        auto lock = lockWm();
        wasDisabled = !w->enabledFlag();
        // True when the window already is in the state asked for; then no WM_ENABLE is sent. For
        // an enabled window and enable TRUE, both sides are false.
        if (wasDisabled == !enable)
            return wasDisabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // Capture and focus leave a window that is being disabled, also when a descendant has them,
    // and they do so before WM_ENABLE is sent.
    if (!enable) {
        HWND focus, capture;
        {
            auto lock = lockWm();
            focus = wm().focus;
            capture = wm().capture;
        }
        if (capture && (capture == hwnd || IsChild(hwnd, capture)))
            ReleaseCapture();
        if (focus && (focus == hwnd || IsChild(hwnd, focus)))
            SetFocus(nullptr);
    }
    sendTo(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

HWND WINAPI GetDesktopWindow(void) { return wm().desktop->hwnd; }

// A child answers its parent and a popup its owner. An overlapped window answers null even if it
// has an owner.
HWND WINAPI GetParent(HWND hwnd) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return nullptr;
    auto lock = lockWm();
    if (w->isChild())
        return w->parent ? w->parent->hwnd : nullptr;
    if (w->style & WS_POPUP)
        return w->owner;
    return nullptr;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return nullptr;
    auto lock = lockWm();
    switch (flags) {
    // The link in the tree itself, so a top-level window answers the desktop here, where
    // GetParent() gives its owner or null.
    case GA_PARENT: return w->parent ? w->parent->hwnd : nullptr;
    case GA_ROOT: return w->parent ? topLevelOf(w.get())->hwnd : w->hwnd;
    case GA_ROOTOWNER: {
        if (!w->parent)
            return w->hwnd;
        Window* t = topLevelOf(w.get());
        // GWLP_HWNDPARENT can make two windows own each other, so the climb ends after 1000 steps
        // instead of going round for ever with the lock held.
        for (int guard = 0; guard < 1000; ++guard) {
            auto o = windowOf(t->owner);
            if (!o)
                break;
            t = o.get();
        }
        return t->hwnd;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

// Relinks the window and creates or drops its surface as it arrives under the desktop or leaves
// it. The tree changes under the lock and the presenter is told afterwards. The style is not
// touched, so WS_CHILD stays as the caller left it.
HWND WINAPI SetParent(HWND child, HWND newParent) {
    auto w = checkedWindow(child);
    if (!w)
        return nullptr;
    std::shared_ptr<Window> np;
    if (newParent && newParent != HWND_MESSAGE) {
        np = checkedWindow(newParent);
        if (!np)
            return nullptr;
    }
    HWND old;
    bool wasVisible;
    bool dropped = false;
    std::shared_ptr<Surface> shownSurface;
    POINT shownAt{};
    {
        auto lock = lockWm();
        WindowManager& m = wm();
        Window* target = np ? np.get() : m.desktop.get();
        // Climbs from the new parent to the root. Meeting the window itself on the way means it
        // would end up inside its own subtree, cut off from the desktop; naming the window as its
        // own parent is caught by the first step.
        for (Window* a = target; a; a = a->parent)
            if (a == w.get()) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        // A child too large for a surface of its own stays where it is.
        if (target == m.desktop.get() && !w->surface && !surfaceSizeAllowed(w->width(), w->height())) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        old = w->parent ? w->parent->hwnd : nullptr;
        // Must be asked before unlinking, while the old chain of parents still holds: the area it
        // covered in the old parent needs repainting.
        wasVisible = reallyVisible(w.get());
        if (wasVisible && w->parent)
            invalidateWindow(w->parent, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        unlinkChild(w);
        linkChild(target, w, false);
        bool topLevel = target == m.desktop.get();
        if (topLevel && !w->surface) {
            w->surface = std::make_shared<Surface>(w->width(), w->height());
            if (reallyVisible(w.get())) {
                // Records that the presenter will be told of this surface, so a later move under a
                // parent reports its removal; a surface that was not shown is dropped without a
                // report.
                w->shownToPresenter = true;
                shownSurface = w->surface;
                shownAt = POINT{w->rect.left, w->rect.top};
            }
        }
        if (!topLevel && w->surface) {
            w->surface.reset();
            if (w->shownToPresenter) {
                w->shownToPresenter = false;
                dropped = true;
            }
        }
        if (reallyVisible(w.get()))
            invalidateWindow(w.get(), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    if (dropped)
        topLevelDestroyed(child);
    if (shownSurface)
        topLevelShown(child, shownSurface, shownAt);
    if (old == GetDesktopWindow())
        old = nullptr;
    presenterZOrder();
    // A window that was top-level answers the desktop's handle, which leaves null to mean failure.
    return old ? old : GetDesktopWindow();
}

// The child list runs from the top of the z-order, so GW_CHILD gives the topmost child,
// GW_HWNDNEXT goes towards the bottom and GW_HWNDPREV towards the top.
HWND WINAPI GetWindow(HWND hwnd, UINT relation) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return nullptr;
    auto lock = lockWm();
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front()->hwnd;
    if (relation == GW_OWNER)
        return w->isChild() ? nullptr : w->owner;
    if (relation == GW_ENABLEDPOPUP)
        return nullptr;
    if (!w->parent)
        return nullptr;
    auto& sib = w->parent->children;
    auto it = std::find(sib.begin(), sib.end(), w);
    if (it == sib.end())
        return nullptr;
    switch (relation) {
    case GW_HWNDFIRST: return sib.front()->hwnd;
    case GW_HWNDLAST: return sib.back()->hwnd;
    case GW_HWNDNEXT: return (it + 1) == sib.end() ? nullptr : (*(it + 1))->hwnd;
    case GW_HWNDPREV: return it == sib.begin() ? nullptr : (*(it - 1))->hwnd;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND WINAPI GetTopWindow(HWND hwnd) {
    auto lock = lockWm();
    std::shared_ptr<Window> w = hwnd ? checkedWindow(hwnd) : wm().desktop;
    if (!w || w->children.empty())
        return nullptr;
    return w->children.front()->hwnd;
}

// Looks at direct children only, from the top of the z-order. With children A, B and C and
// childAfter A, the first one tested is B. A childAfter that is not among the children never
// starts the search, so the answer is null.
HWND WINAPI FindWindowExA(HWND parentHwnd, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    auto lock = lockWm();
    std::shared_ptr<Window> p = parentHwnd ? checkedWindow(parentHwnd) : wm().desktop;
    if (!p)
        return nullptr;
    bool started = childAfter == nullptr;
    for (auto& c : p->children) {
        if (!started) {
            started = c->hwnd == childAfter;
            continue;
        }
        if (classMatches(*c, className) && textMatches(c->text, windowName))
            return c->hwnd;
    }
    return nullptr;
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    return FindWindowExA(nullptr, nullptr, className, windowName);
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc)
        return FALSE;
    // A snapshot of handles, because the callback runs without the lock and may create or destroy
    // windows. Windows gone before their turn are skipped and new ones are not visited.
    std::vector<HWND> list;
    {
        auto lock = lockWm();
        for (auto& c : wm().desktop->children)
            list.push_back(c->hwnd);
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

BOOL WINAPI EnumChildWindows(HWND parentHwnd, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc)
        return FALSE;
    if (!parentHwnd)
        return EnumWindows(proc, lParam);
    std::vector<HWND> list;
    {
        auto lock = lockWm();
        auto p = checkedWindow(parentHwnd);
        if (!p)
            return FALSE;
        // Reaches all descendants, listing each window just before its own children.
        std::function<void(Window*)> walk = [&](Window* w) {
            for (auto& c : w->children) {
                list.push_back(c->hwnd);
                walk(c.get());
            }
        };
        walk(p.get());
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

BOOL WINAPI EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc)
        return FALSE;
    std::vector<HWND> list;
    {
        auto lock = lockWm();
        // Only top-level windows are tested, so a child that this thread made inside another
        // thread's window is not reported.
        for (auto& c : wm().desktop->children)
            if (c->threadId == threadId)
                list.push_back(c->hwnd);
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    if (processId)
        *processId = static_cast<DWORD>(getpid());
    // The desktop's thread id is 0, which would read as a failure, so the caller's own id is given
    // for it.
    return w->threadId ? w->threadId : currentThreadId();
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    // In a window that is not a child, id holds the menu argument of CreateWindowExA(), so it is
    // not handed out as a control id.
    return w->isChild() ? static_cast<int>(w->id) : 0;
}

HWND WINAPI GetDlgItem(HWND parentHwnd, int id) {
    auto p = checkedWindow(parentHwnd);
    if (!p)
        return nullptr;
    // Direct children only; if several share an id, the one highest in the z-order is found.
    // Comparing as int lets an id of -1 match although it is stored as a wide unsigned value.
    auto lock = lockWm();
    for (auto& c : p->children)
        if (static_cast<int>(c->id) == id)
            return c->hwnd;
    SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

// A procedure does not fit in 32 bits: as on 64-bit Windows, only the pointer-sized forms take GWL_WNDPROC.
LONG WINAPI GetWindowLongA(HWND hwnd, int index) {
    if (index == GWL_WNDPROC) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // Pointer-sized fields such as GWLP_USERDATA lose their upper half here; GetWindowLongPtrA()
    // returns them whole.
    return static_cast<LONG>(getLong(hwnd, index, 4));
}
LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (index == GWL_WNDPROC) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return static_cast<LONG>(setLong(hwnd, index, value, 4));
}
LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) { return getLong(hwnd, index, sizeof(LONG_PTR)); }
LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    return setLong(hwnd, index, value, sizeof(LONG_PTR));
}
WORD WINAPI GetWindowWord(HWND hwnd, int index) {
    // Words can only be read from the extra bytes, so the named fields behind negative indexes are
    // refused.
    if (index < 0) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return static_cast<WORD>(getLong(hwnd, index, 2));
}
WORD WINAPI SetWindowWord(HWND hwnd, int index, WORD value) {
    if (index < 0) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return static_cast<WORD>(setLong(hwnd, index, value, 2));
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    // The text is not stored here: the procedure receives WM_SETTEXT and its answer decides the
    // result.
    return sendTo(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    auto w = checkedWindow(hwnd);
    if (!w || !buffer || size <= 0)
        return 0;
    if (w->threadId == currentThreadId())
        return static_cast<int>(sendTo(w, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
    // Another thread's window: its stored text, without asking its procedure (as Windows does).
    auto lock = lockWm();
    // size includes the terminating zero. A text of 10 characters with size 5 gives 4 characters,
    // the zero, and a return value of 4.
    int n = std::min<int>(static_cast<int>(w->text.size()), size - 1);
    std::memcpy(buffer, w->text.data(), static_cast<std::size_t>(n));
    buffer[n] = 0;
    return n;
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    // Picks its source the same way as GetWindowTextA(), so that length and text come from the
    // same place.
    if (w->threadId == currentThreadId())
        return static_cast<int>(sendTo(w, WM_GETTEXTLENGTH, 0, 0));
    auto lock = lockWm();
    return static_cast<int>(w->text.size());
}

}  // extern "C"
