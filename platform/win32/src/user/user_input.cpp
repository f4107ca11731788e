// Focus, activation, capture, the key state, the cursor, and the turning of
// queued input into window messages.
#include "win32/headless_input.h"
#include "window_p.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lh::win32 {

namespace {

// Keeps one active window, one focus, one capture and one cursor state in the shared window
// manager, and decides from them where a queued event ends up. A raw event passes through
// cookInput, which may pick a new target, activate a window, ask hooks and then fill in the
// finished message. The exported calls change the same state and notify the windows concerned. The
// pattern throughout is to change state under the lock, let the lock go, and only then send
// messages, because handlers may call back in here or destroy windows. Handles are therefore
// looked up again after a send.
constexpr UINT kDoubleClickMs = 500;

// A handle with no window behind it counts as not belonging to this thread, so the getters below
// return null for it.
bool sameThread(HWND h) {
    auto w = windowOf(h);
    return w && w->threadId == currentThreadId();
}

// Moves the window to the front of its band in the desktop's child list, where topmost windows
// come first. With T1 and T2 topmost, raising B in T1, T2, A, B gives T1, T2, B, A. A window that
// is not a direct child of the desktop is left alone.
void setActiveNoMessages(const std::shared_ptr<Window>& top) {
    auto lock = lockWm();
    auto& kids = wm().desktop->children;
    auto it = std::find(kids.begin(), kids.end(), top);
    if (it == kids.end())
        return;
    kids.erase(it);
    auto pos = kids.begin();
    if (!(top->exStyle & WS_EX_TOPMOST))
        while (pos != kids.end() && ((*pos)->exStyle & WS_EX_TOPMOST))
            ++pos;
    kids.insert(pos, top);
    keepOwnedAbove(top.get());
}

// Builds the MK_ flags from the window manager's key table, not from a thread's queue; bit 0x80 of
// an entry means the key is down. It takes no lock itself.
UINT mouseKeyFlags() {
    WindowManager& m = wm();
    UINT mk = 0;
    if (m.keys[VK_LBUTTON] & 0x80)
        mk |= MK_LBUTTON;
    if (m.keys[VK_RBUTTON] & 0x80)
        mk |= MK_RBUTTON;
    if (m.keys[VK_MBUTTON] & 0x80)
        mk |= MK_MBUTTON;
    if (m.keys[VK_SHIFT] & 0x80)
        mk |= MK_SHIFT;
    if (m.keys[VK_CONTROL] & 0x80)
        mk |= MK_CONTROL;
    return mk;
}

bool isButtonDown(UINT raw) { return raw == WM_LBUTTONDOWN || raw == WM_RBUTTONDOWN || raw == WM_MBUTTONDOWN; }

// The focus decides where a key goes when the thread takes it, not when it was
// queued: a key typed right behind the click that moves the focus goes to the
// window the click focused. The thread's own windows only.
void retargetKey(InputEvent& e) {
    HWND focus;
    {
        auto lock = lockWm();
        focus = wm().focus;
    }
    // With no focus, or a focus on another thread, the event keeps the target it was queued with.
    if (focus && focus != e.target && sameThread(focus))
        e.target = focus;
}

// Returns false when the key is to be dropped, either because its window is gone or because a
// keyboard hook ate it. The target is settled first, so the finished message names the window that
// has the focus now.
bool cookKey(InputEvent& e, bool remove) {
    retargetKey(e);
    auto target = windowOf(e.target);
    if (!target)
        return false;
    bool any = false;
    // Keyboard hooks see keys; a typed character has none behind it.
    LRESULT eat = e.raw == WM_CHAR ? 0 : callHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, e.wParam, e.lParam, &any);
    // The hook result counts only if a hook really ran, which is why both values are tested. For
    // WM_CHAR neither is set, so a character is never eaten here.
    if (any && eat)
        return false;
    e.cooked = MSG{e.target, e.raw, e.wParam, e.lParam, e.time, e.pt};
    return true;
}

}  // namespace

// Clears each shared handle that still names the dying window, so that later input and the getters
// don't work with a dead one. It sends no messages and picks no successor for focus or activation.
void windowGoingAway(Window* w) {
    WindowManager& m = wm();
    if (m.focus == w->hwnd)
        m.focus = nullptr;
    if (m.active == w->hwnd)
        m.active = nullptr;
    if (m.capture == w->hwnd)
        m.capture = nullptr;
    if (m.lastMouseWindow == w->hwnd)
        m.lastMouseWindow = nullptr;
}

// Makes the top-level window of hwnd the active one; a null or dead handle leaves nothing active.
// The new state is stored before any message goes out, so a handler that asks for the active
// window already sees the new one. The old window is told first, then the new one is raised and
// told.
void activateWindow(HWND hwnd, int how) {
    std::shared_ptr<Window> top;
    HWND old;
    {
        auto lock = lockWm();
        if (auto w = windowOf(hwnd))
            top = windowOf(topLevelOf(w.get())->hwnd);
        old = wm().active;
        // Activating the window that is already active sends nothing and leaves the z-order as it
        // is. This also ends the recursion when a handler activates the same window again.
        if ((top ? top->hwnd : nullptr) == old)
            return;
        wm().active = top ? top->hwnd : nullptr;
    }
    HWND newHwnd = top ? top->hwnd : nullptr;
    if (auto o = windowOf(old)) {
        sendTo(o, WM_NCACTIVATE, FALSE, 0);
        sendTo(o, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(newHwnd));
        // WM_ACTIVATEAPP goes out only when activation leaves the program's windows or comes back
        // to them, so a switch from one window to another sends none.
        if (!top)
            sendTo(o, WM_ACTIVATEAPP, FALSE, 0);
    }
    if (!top) {
        HWND focus;
        {
            auto lock = lockWm();
            focus = wm().focus;
        }
        // Without an active window there must be no focus either. SetFocus(nullptr) skips its
        // activation step, so this call does not come back here.
        if (focus)
            SetFocus(nullptr);
        return;
    }
    setActiveNoMessages(top);
    presenterZOrder();
    if (!old)
        sendTo(top, WM_ACTIVATEAPP, TRUE, 0);
    sendTo(top, WM_NCACTIVATE, TRUE, 0);
    // The low word carries how the window was activated, the high word whether it is minimized,
    // and lParam the window that lost the activation.
    sendTo(top, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(newHwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
}

namespace {

// The capture decides where mouse input goes when the thread takes it, not
// when it was queued: a click queued behind the move that makes a window give
// up (or take) the capture goes where the capture is now. The thread's own
// windows only; without a capture any more, or when the window was found on
// another thread, the point is hit-tested again.
void retargetMouse(InputEvent& e) {
    HWND capture;
    {
        auto lock = lockWm();
        capture = wm().capture;
    }
    // A capture held by another thread is treated as no capture, so the event falls through to the
    // hit test.
    if (capture && !sameThread(capture))
        capture = nullptr;
    if (capture) {
        // An event already bound to the capturing window needs no change. Otherwise it is bound
        // now, and the captured flag later makes cookInput skip hit-testing, activation and
        // WM_SETCURSOR.
        if (!e.captured || e.target != capture) {
            e.target = capture;
            e.captured = true;
        }
        return;
    }
    // A point hit-tested on another thread (the display's) was never asked
    // WM_NCHITTEST: ask now, so a window that lets the mouse through
    // (HTTRANSPARENT, a group box over its buttons) passes it on.
    if (!e.captured && e.hit != kHitUnknown)
        return;
    LRESULT hit = kHitUnknown;
    HWND under = hitTestPoint(e.pt, &hit);
    if (under && sameThread(under)) {
        e.target = under;
        e.hit = hit;
        e.captured = false;
    }
}

}  // namespace

// Turns a raw event into e.cooked and returns true, or returns false when the event must not be
// delivered: its window is gone, the activation ate the click, or a hook ate it. The order
// matters, since the hit code decides the activation, the message number and the coordinates. The
// wheel keeps the target it was queued with.
bool cookInput(InputEvent& e, bool remove) {
    if (e.raw >= WM_KEYFIRST && e.raw <= WM_KEYLAST)
        return cookKey(e, remove);
    if (e.raw != WM_MOUSEWHEEL)
        retargetMouse(e);
    auto target = windowOf(e.target);
    if (!target)
        return false;
    HWND hwnd = e.target;
    LRESULT hit = HTCLIENT;
    if (!e.captured) {
        // A hit code found earlier is reused, so the window is asked WM_NCHITTEST only when none
        // is known.
        hit = e.hit != kHitUnknown ? e.hit : sendTo(target, WM_NCHITTEST, 0, MAKELPARAM(e.pt.x, e.pt.y));
        // The handler may have destroyed the window. The shared pointer still keeps the object
        // alive, so the handle has to be looked up again.
        if (!windowOf(hwnd))
            return false;
    }
    UINT raw = e.raw;
    // A press during capture goes straight to the capturing window and activates nothing.
    if (isButtonDown(raw) && !e.captured) {
        std::shared_ptr<Window> top;
        HWND active;
        {
            auto lock = lockWm();
            top = windowOf(topLevelOf(target.get())->hwnd);
            active = wm().active;
        }
        if (top && top->hwnd != active && !(top->exStyle & WS_EX_NOACTIVATE)) {
            LRESULT ma = sendTo(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->hwnd), MAKELPARAM(hit, raw));
            // An answer of 0 counts as MA_ACTIVATE. The two ANDEAT answers drop the click, one
            // after activating and one without, while MA_NOACTIVATE delivers it with the
            // activation unchanged.
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0)
                activateWindow(top->hwnd, WA_CLICKACTIVE);
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
                return false;
        }
    }
    // The window gets its chance to set the cursor before the mouse message itself arrives. During
    // a capture it is not asked, so the cursor stays as the capturing window left it.
    if (!e.captured && raw != WM_MOUSEWHEEL) {
        sendTo(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(hit, raw));
        if (!windowOf(hwnd))
            return false;
    }

    UINT msg = raw;
    WPARAM wp = e.wParam;
    LPARAM lp;
    // Captured input is always reported in client coordinates, even when the pointer is outside
    // the window, so they can be negative.
    bool client = e.captured || hit == HTCLIENT || raw == WM_MOUSEWHEEL;
    {
        auto lock = lockWm();
        WindowManager& m = wm();
        if (raw == WM_MOUSEWHEEL) {
            lp = MAKELPARAM(e.pt.x, e.pt.y);
        } else if (client) {
            // With the client origin at (100, 50), a screen point of (110, 60) becomes (10, 10).
            POINT o = clientScreenOrigin(target.get());
            lp = MAKELPARAM(e.pt.x - o.x, e.pt.y - o.y);
        } else {
            lp = MAKELPARAM(e.pt.x, e.pt.y);
            // Non-client messages carry the hit code in wParam in place of the key flags, and keep
            // screen coordinates.
            wp = static_cast<WPARAM>(hit);
        }
        if (isButtonDown(raw)) {
            ClickRecord& last = m.lastClick;
            // Client double-clicks need CS_DBLCLKS on the window class; non-client ones, such as
            // on a caption, come without it.
            bool dblClass = !client || (target->cls->style & CS_DBLCLKS);
            int dx = std::abs(e.pt.x - last.pt.x), dy = std::abs(e.pt.y - last.pt.y);
            // A double-click needs the same window and button, at most 500 ms between the presses,
            // and at most 2 pixels of movement each way (the metric of 4, halved). wasDouble keeps
            // a third quick press from pairing with the second: four quick presses give single,
            // double, single, double.
            bool isDouble = dblClass && !last.wasDouble && last.hwnd == hwnd && last.button == raw &&
                            e.time - last.time <= GetDoubleClickTime() &&
                            dx <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 && dy <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            if (isDouble) {
                msg = raw + 2;  // WM_xBUTTONDBLCLK follows WM_xBUTTONUP
                last.wasDouble = true;
            } else {
                last = ClickRecord{hwnd, raw, e.time, e.pt, false};
            }
        }
        // Both message ranges run in the same order, so a shift is enough: WM_LBUTTONDOWN 0x201
        // becomes WM_NCLBUTTONDOWN 0xA1.
        if (!client && raw != WM_MOUSEWHEEL)
            msg = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        if (raw == WM_MOUSEMOVE) {
            if (m.lastMouseWindow && m.lastMouseWindow != hwnd) {
                if (auto prev = windowOf(m.lastMouseWindow); prev && prev->trackLeave) {
                    // Leave tracking works once per request: the flag is cleared before
                    // WM_MOUSELEAVE is queued, and the window must call TrackMouseEvent again for
                    // another.
                    prev->trackLeave = false;
                    // The queue's mutex is taken while the window manager lock is held. Code that
                    // needs both must take them in this order, or two threads can block each
                    // other.
                    std::lock_guard<std::mutex> g(prev->queue->mutex);
                    prev->queue->posted.push_back(MSG{prev->hwnd, WM_MOUSELEAVE, 0, 0, e.time, e.pt});
                    ++prev->queue->generation;
                    prev->queue->cv.notify_all();
                }
            }
            m.lastMouseWindow = hwnd;
        }
    }
    // Mouse hooks run last and without the lock, so they see the final message number, already
    // turned into its double-click or non-client form.
    bool any = false;
    MOUSEHOOKSTRUCT mh{e.pt, hwnd, static_cast<UINT>(hit), 0};
    LRESULT eat = callHooks(WH_MOUSE, remove ? HC_ACTION : HC_NOREMOVE, msg, reinterpret_cast<LPARAM>(&mh), &any);
    if (any && eat)
        return false;
    e.cooked = MSG{hwnd, msg, wp, lp, e.time, e.pt};
    return true;
}

// Used by the headless display when it queues mouse input.
UINT currentMouseKeyFlags() { return mouseKeyFlags(); }

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

// Capturing the window that already has the capture notifies nobody. Otherwise the previous holder
// gets WM_CAPTURECHANGED after the new handle is stored. A previous holder on another thread is
// reported as null.
HWND WINAPI SetCapture(HWND hwnd) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return nullptr;
    HWND old;
    {
        auto lock = lockWm();
        old = wm().capture;
        wm().capture = hwnd;
    }
    if (old != hwnd)
        captureChanged();
    if (old && old != hwnd)
        if (auto o = windowOf(old))
            sendTo(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return sameThread(old) ? old : nullptr;
}

BOOL WINAPI ReleaseCapture(void) {
    HWND old;
    {
        auto lock = lockWm();
        old = wm().capture;
        // Only the thread that holds the capture can release it; for others the call does nothing
        // and still returns TRUE.
        if (!old || !sameThread(old))
            return TRUE;
        wm().capture = nullptr;
    }
    captureChanged();
    if (auto o = windowOf(old))
        sendTo(o, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) {
    auto lock = lockWm();
    HWND c = wm().capture;
    return sameThread(c) ? c : nullptr;
}

// Moves the focus within the calling thread, first activating the top-level window if needed. Null
// just takes the focus away. The old window hears WM_KILLFOCUS before the new one hears
// WM_SETFOCUS.
HWND WINAPI SetFocus(HWND hwnd) {
    std::shared_ptr<Window> w;
    if (hwnd) {
        w = checkedWindow(hwnd);
        if (!w)
            return nullptr;
        if (w->threadId != currentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        HWND top, active;
        {
            auto lock = lockWm();
            top = topLevelOf(w.get())->hwnd;
            active = wm().active;
        }
        if (top != active)
            activateWindow(top, WA_ACTIVE);
        // Activation sends messages, and a handler may have destroyed the window meanwhile.
        if (!windowOf(hwnd))
            return nullptr;
    }
    HWND old;
    {
        auto lock = lockWm();
        // Read only after the activation, since a WM_ACTIVATE handler may have moved the focus
        // itself. If it already chose this window, there is nothing left to send.
        old = wm().focus;
        if (old == hwnd)
            return old;
        wm().focus = hwnd;
    }
    if (auto o = windowOf(old))
        sendTo(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    bool still;
    {
        auto lock = lockWm();
        // A WM_KILLFOCUS handler may have moved the focus elsewhere; WM_SETFOCUS is then left out,
        // so a window is not told of a focus it no longer has.
        still = hwnd && wm().focus == hwnd;
    }
    if (still && windowOf(hwnd))
        sendTo(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return sameThread(old) ? old : nullptr;
}

HWND WINAPI GetFocus(void) {
    auto lock = lockWm();
    HWND f = wm().focus;
    return sameThread(f) ? f : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
    HWND old;
    {
        auto lock = lockWm();
        old = wm().active;
    }
    if (hwnd) {
        auto w = checkedWindow(hwnd);
        if (!w)
            return nullptr;
        if (w->threadId != currentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    activateWindow(hwnd, WA_ACTIVE);
    return sameThread(old) ? old : nullptr;
}

HWND WINAPI GetActiveWindow(void) {
    auto lock = lockWm();
    HWND a = wm().active;
    return sameThread(a) ? a : nullptr;
}

// Returns the same handle as GetActiveWindow but without the thread test, so a window of another
// thread is reported too.
HWND WINAPI GetForegroundWindow(void) {
    auto lock = lockWm();
    return wm().active;
}

// Unlike SetActiveWindow, this accepts a window of another thread.
BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    if (!checkedWindow(hwnd))
        return FALSE;
    activateWindow(hwnd, WA_ACTIVE);
    return TRUE;
}

// Reads the key table of the calling thread's queue, not the shared one. A key that is down and
// toggled, 0x81, gives 0xFF81, which is negative, so callers can test the sign.
SHORT WINAPI GetKeyState(int vk) {
    if (vk < 0 || vk > 255)
        return 0;
    auto q = currentQueue();
    BYTE k;
    {
        std::lock_guard<std::mutex> g(q->mutex);
        k = q->keys[vk];
    }
    return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 1));
}

// Reads the shared table, whatever the thread has taken from its queue. The low bit reports
// asyncSince, and reading clears it, so a second call in a row returns it as 0.
SHORT WINAPI GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255)
        return 0;
    auto lock = lockWm();
    WindowManager& m = wm();
    SHORT r = static_cast<SHORT>(((m.keys[vk] & 0x80) ? 0x8000 : 0) | (m.asyncSince[vk] ? 1 : 0));
    m.asyncSince[vk] = 0;
    return r;
}

BOOL WINAPI GetKeyboardState(PBYTE state) {
    if (!state) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto q = currentQueue();
    std::lock_guard<std::mutex> g(q->mutex);
    std::memcpy(state, q->keys, 256);
    return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = lockWm();
    *point = wm().cursorPos;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    // Moving the pointer is input like any other: the window under it gets WM_MOUSEMOVE.
    headless::mouseMove(x, y);
    return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    HCURSOR old;
    {
        auto lock = lockWm();
        old = wm().cursor;
        wm().cursor = cursor;
    }
    if (old != cursor)
        cursorChanged(cursor);
    return old;
}

HCURSOR WINAPI GetCursor(void) {
    auto lock = lockWm();
    return wm().cursor;
}

// Works as a counter, so hides and shows must balance. From 0, two hides give -1 and -2, and the
// pointer comes back only with the second show. The display is told only at the two crossings.
int WINAPI ShowCursor(BOOL show) {
    int count;
    HCURSOR cursor;
    {
        auto lock = lockWm();
        count = show ? ++wm().cursorCount : --wm().cursorCount;
        cursor = wm().cursor;
    }
    // Crossing below 0 hides the pointer on the display, back to 0 shows it.
    if ((show && count == 0) || (!show && count == -1))
        cursorChanged(cursor);
    return count;
}


// Cuts the rectangle to the screen and moves the stored cursor position inside it; null lifts the
// limit.
BOOL WINAPI ClipCursor(const RECT* rect) {
    auto lock = lockWm();
    WindowManager& m = wm();
    if (!rect) {
        m.clipOn = false;
        return TRUE;
    }
    SIZE s = screenSize();
    RECT r{std::max<LONG>(0, rect->left), std::max<LONG>(0, rect->top), std::min<LONG>(s.cx, rect->right),
           std::min<LONG>(s.cy, rect->bottom)};
    // An empty result becomes one pixel, which keeps the lower bound of the clamps below from
    // exceeding the upper one.
    if (r.right <= r.left || r.bottom <= r.top)
        r = RECT{rect->left, rect->top, rect->left + 1, rect->top + 1};
    m.clip = r;
    m.clipOn = true;
    // Right and bottom are exclusive: with a clip from 100 to 200, an x of 250 becomes 199.
    m.cursorPos.x = std::clamp<LONG>(m.cursorPos.x, r.left, r.right - 1);
    m.cursorPos.y = std::clamp<LONG>(m.cursorPos.y, r.top, r.bottom - 1);
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = lockWm();
    SIZE s = screenSize();
    *rect = wm().clipOn ? wm().clip : RECT{0, 0, s.cx, s.cy};
    return TRUE;
}

UINT WINAPI GetDoubleClickTime(void) { return kDoubleClickMs; }

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT t) {
    if (!t || t->cbSize != sizeof *t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A query only fills in the caller's structure, reporting the window under the mouse if it has
    // a leave request pending, and changes no tracking.
    if (t->dwFlags & TME_QUERY) {
        auto lock = lockWm();
        HWND last = wm().lastMouseWindow;
        auto w = windowOf(last);
        t->dwFlags = (w && w->trackLeave) ? TME_LEAVE : 0;
        t->hwndTrack = (w && w->trackLeave) ? last : nullptr;
        return TRUE;
    }
    // Hover tracking is not offered: nothing here would ever send WM_MOUSEHOVER.
    if ((t->dwFlags & (TME_HOVER | TME_NONCLIENT)) || !(t->dwFlags & TME_LEAVE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto w = checkedWindow(t->hwndTrack);
    if (!w)
        return FALSE;
    auto lock = lockWm();
    if (t->dwFlags & TME_CANCEL) {
        w->trackLeave = false;
        return TRUE;
    }
    // If the mouse is not over the window there is no leave to wait for, so WM_MOUSELEAVE is
    // posted at once. The lock is let go before posting.
    if (wm().lastMouseWindow == t->hwndTrack) {
        w->trackLeave = true;
    } else {
        lock.unlock();
        PostMessageA(t->hwndTrack, WM_MOUSELEAVE, 0, 0);
    }
    return TRUE;
}

}  // extern "C"

namespace lh::win32 {
// The display side of ShowCursor: the pointer is hidden as long as the counter is below 0,
// whichever cursor is set.
bool cursorHidden() {
    auto lock = lockWm();
    return wm().cursorCount < 0;
}
}  // namespace lh::win32
