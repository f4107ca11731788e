// Input injection of the headless display: updates the pointer and the key
// state and queues the event to the thread of the window it goes to.
#include "win32/headless_input.h"
#include "win32/sync.h"
#include "window_p.h"

#include <algorithm>
#include <cstring>

namespace lh::win32::headless {

namespace {

// Values other than Right and Middle count as the left button, here and in buttonMessage.
UINT buttonVk(MouseButton b) {
    switch (b) {
    case MouseButton::Right: return VK_RBUTTON;
    case MouseButton::Middle: return VK_MBUTTON;
    default: return VK_LBUTTON;
    }
}

UINT buttonMessage(MouseButton b, bool down) {
    switch (b) {
    case MouseButton::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case MouseButton::Middle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    }
}

// Stamps the event with the key state at the time of queueing, then appends it and wakes the
// waiting thread. The window manager lock is released before the queue's mutex is taken. An event
// with no window, no queue or a queue no longer alive is dropped.
void enqueue(const std::shared_ptr<Window>& w, InputEvent e) {
    if (!w || !w->queue)
        return;
    {
        auto lock = lockWm();
        std::memcpy(e.keys, wm().keys, sizeof e.keys);
    }
    std::lock_guard<std::mutex> g(w->queue->mutex);
    if (!w->queue->alive)
        return;
    w->queue->input.push_back(e);
    ++w->queue->generation;
    w->queue->cv.notify_all();
}

// The caller holds the window manager lock. Bit 0x80 means held and bit 1 is the toggle: from 0 a
// press gives 0x81, the release 0x01, the next press 0x80 and its release 0.
void setKey(UINT vk, bool down) {
    WindowManager& m = wm();
    auto apply = [&](UINT k) {
        if (down) {
            // The toggle flips only on the way from up to down, so a repeated press of a held key
            // leaves it alone.
            if (!(m.keys[k] & 0x80))
                m.keys[k] ^= 1;
            m.keys[k] |= 0x80;
            m.asyncSince[k] = 1;
        } else {
            m.keys[k] &= static_cast<BYTE>(~0x80);
        }
    };
    apply(vk & 0xFF);
    // Keeps the general and the sided modifier codes in step: a general code also sets the left
    // key, and either sided code also sets the general one.
    switch (vk) {
    case VK_SHIFT: apply(VK_LSHIFT); break;
    case VK_CONTROL: apply(VK_LCONTROL); break;
    case VK_MENU: apply(VK_LMENU); break;
    case VK_LSHIFT:
    case VK_RSHIFT: apply(VK_SHIFT); break;
    case VK_LCONTROL:
    case VK_RCONTROL: apply(VK_CONTROL); break;
    case VK_LMENU:
    case VK_RMENU: apply(VK_MENU); break;
    default: break;
    }
}

// Mouse input goes to the capture window, else to the window under the pointer.
void queueMouse(UINT raw, WPARAM extra) {
    POINT pt;
    HWND capture;
    {
        auto lock = lockWm();
        pt = wm().cursorPos;
        capture = wm().capture;
    }
    InputEvent e;
    e.raw = raw;
    e.pt = pt;
    e.time = static_cast<DWORD>(clockMillis());
    // The wheel goes to the focus window, or else to the active one, whatever the pointer is over
    // and even during a capture.
    if (raw == WM_MOUSEWHEEL) {
        auto lock = lockWm();
        e.target = wm().focus ? wm().focus : wm().active;
    } else if (capture) {
        // Captured input skips the hit test, so e.hit keeps its default.
        e.target = capture;
        e.captured = true;
    } else {
        LRESULT hit = kHitUnknown;
        e.target = hitTestPoint(pt, &hit);
        e.hit = hit;
    }
    {
        auto lock = lockWm();
        e.wParam = currentMouseKeyFlags() | extra;
    }
    enqueue(windowOf(e.target), e);
}

}  // namespace

void mouseMove(int x, int y) {
    {
        auto lock = lockWm();
        WindowManager& m = wm();
        SIZE s = screenSize();
        RECT r = m.clipOn ? m.clip : RECT{0, 0, s.cx, s.cy};
        // The right and bottom edges are exclusive: on a screen 800 wide, x = 900 ends up at 799.
        m.cursorPos = POINT{std::clamp<LONG>(x, r.left, r.right - 1), std::clamp<LONG>(y, r.top, r.bottom - 1)};
    }
    queueMouse(WM_MOUSEMOVE, 0);
}

void mouseDown(MouseButton button) {
    {
        auto lock = lockWm();
        // The state changes before the event is queued, so the snapshot enqueue takes already
        // shows the button down. The lock ends first because queueMouse takes it again.
        setKey(buttonVk(button), true);
    }
    queueMouse(buttonMessage(button, true), 0);
}

void mouseUp(MouseButton button) {
    {
        auto lock = lockWm();
        setKey(buttonVk(button), false);
    }
    queueMouse(buttonMessage(button, false), 0);
}

void mouseDown(int x, int y, MouseButton button) {
    // Button events have no position of their own; queueMouse reads the stored pointer, so the
    // move has to come first.
    mouseMove(x, y);
    mouseDown(button);
}

void mouseUp(int x, int y, MouseButton button) {
    mouseMove(x, y);
    mouseUp(button);
}

void click(int x, int y, MouseButton button) {
    mouseMove(x, y);
    mouseDown(button);
    mouseUp(button);
}

void mouseWheel(int delta) {
    // The delta goes in the high word without sign extension: -120 becomes 0xFF88 and then
    // 0xFF880000.
    queueMouse(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(static_cast<short>(delta))) << 16);
}

static void queueKey(UINT vk, bool down) {
    InputEvent e;
    std::shared_ptr<Window> target;
    {
        auto lock = lockWm();
        WindowManager& m = wm();
        // Both old states must be read before setKey overwrites them.
        bool wasDown = (m.keys[vk & 0xFF] & 0x80) != 0;
        bool altBefore = (m.keys[VK_MENU] & 0x80) != 0;
        setKey(vk, down);
        bool alt = (m.keys[VK_MENU] & 0x80) != 0;
        bool ctrl = (m.keys[VK_CONTROL] & 0x80) != 0;
        HWND to = m.focus;
        // A press looks at Alt after the change and a release at Alt before it, so pressing and
        // releasing Alt itself both count as system keys. Ctrl held as well cancels this, except
        // for F10.
        bool sys = ((down ? alt : altBefore) && !ctrl) || vk == VK_F10;
        if (!to) {
            to = m.active;
            sys = true;  // with no focus, keys go to the active window as system keys
        }
        target = windowOf(to);
        // Without a target no event is queued, but the key state has already changed.
        if (!target)
            return;
        e.raw = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        e.target = to;
        e.wParam = vk;
        // Repeat count 1, bit 29 for Alt, bit 30 for a key that was down before, bit 31 for a
        // release. Without Alt a first press gives 1, a repeat 0x40000001 and a release
        // 0xC0000001.
        LPARAM lp = 1;
        if (alt || (!down && altBefore))
            lp |= LPARAM(1) << 29;
        if (down ? wasDown : true)
            lp |= LPARAM(1) << 30;
        if (!down)
            lp |= LPARAM(1) << 31;
        e.lParam = static_cast<LPARAM>(static_cast<DWORD>(lp));
        e.pt = m.cursorPos;
        e.time = static_cast<DWORD>(clockMillis());
    }
    enqueue(target, e);
}

void keyDown(UINT vk) { queueKey(vk, true); }
void keyUp(UINT vk) { queueKey(vk, false); }

void keyPress(UINT vk) {
    keyDown(vk);
    keyUp(vk);
}

void typeChar(unsigned char ch) {
    // Queued with the keys, not posted: a character typed between two keys
    // arrives between their messages.
    InputEvent e;
    std::shared_ptr<Window> target;
    {
        auto lock = lockWm();
        // Only the character message is queued; the key state is left as it is.
        HWND to = wm().focus ? wm().focus : wm().active;
        target = windowOf(to);
        if (!target)
            return;
        e.raw = WM_CHAR;
        e.target = to;
        e.wParam = ch;
        e.lParam = 1;
        e.pt = wm().cursorPos;
        e.time = static_cast<DWORD>(clockMillis());
    }
    enqueue(target, e);
}

// Clears the shared key state and the copy in each living queue, taking the queue mutexes inside
// the window manager lock. Events already queued, the pointer position and the capture stay.
void resetInputState() {
    auto lock = lockWm();
    WindowManager& m = wm();
    for (int i = 0; i < 256; ++i) {
        m.keys[i] = 0;
        m.asyncSince[i] = 0;
    }
    m.lastClick = ClickRecord{};
    for (auto& [tid, weak] : m.queues)
        if (auto q = weak.lock()) {
            std::lock_guard<std::mutex> g(q->mutex);
            std::memset(q->keys, 0, sizeof q->keys);
        }
}

}  // namespace lh::win32::headless
