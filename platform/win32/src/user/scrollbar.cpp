// Scroll bars: the values of a window's native bars (SB_HORZ, SB_VERT) and of
// "ScrollBar" controls (SB_CTL), their drawing and mouse tracking.
//
// The values live in a table beside the window, not in its non-client area, so
// they stay readable when a subclass answers WM_NCCALCSIZE without the default
// and the bars take no room.
#include "scrollbar_p.h"

#include "window_p.h"
#include "win32/gdi.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace lh::win32 {

namespace {

// The values setInfo stores and getInfo copies out. After normalise, min <= pos <= maxPos holds,
// and page is no larger than the number of positions in the range.
struct BarState {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    // Has a meaning only while tracking is set; geometryOf then places the thumb by it, and pos
    // stays as the owner last set it.
    int trackPos = 0;
    UINT disabled = 0;  // ESB_DISABLE_* arrows
    bool tracking = false;
};

// One window's three bars, indexed by SB_HORZ (0), SB_VERT (1) and SB_CTL (2). The weak pointer
// lets the table outlive a window without keeping it alive, and shows when a handle has come to
// mean another window.
struct Entry {
    std::weak_ptr<Window> window;
    BarState bars[3];
    // Turned on by setInfo for the bar it writes. While it is false, getInfo ignores the stored
    // state and answers with defaults.
    bool set[3] = {false, false, false};
};

// The mutex guards the map, its entries and sweepAt. Messages are sent and redraws requested only
// after it is released, because a window procedure may call straight back into these functions.
struct BarTable {
    std::mutex mutex;
    std::map<HWND, Entry> entries;
    std::size_t sweepAt = 64;
};

// Allocated once and not freed, so the table stays usable while static objects are being destroyed
// at exit.
BarTable& table() {
    static BarTable* t = new BarTable;
    return *t;
}

// The entry of a live window, made on first use; stale entries are dropped.
Entry* entryFor(BarTable& t, HWND hwnd, const std::shared_ptr<Window>& w) {
    // The caller must hold t.mutex and use the returned pointer only under that lock, since a
    // later call may erase the entry. An entry whose window differs from w belongs to an earlier
    // owner of the same handle, so it is thrown away rather than letting its values leak into the
    // new window.
    auto it = t.entries.find(hwnd);
    if (it != t.entries.end() && it->second.window.lock() != w)
        t.entries.erase(it), it = t.entries.end();
    if (it == t.entries.end()) {
        // Dead windows are swept out only when the table reaches the threshold, which keeps the
        // usual insert cheap. The threshold then becomes twice the survivors, but at least 64:
        // with 50 left the next sweep comes at 100 entries, with 10 left at 64.
        if (t.entries.size() >= t.sweepAt) {
            std::erase_if(t.entries, [](auto& e) { return e.second.window.expired(); });
            t.sweepAt = std::max<std::size_t>(64, t.entries.size() * 2);
        }
        it = t.entries.emplace(hwnd, Entry{}).first;
        it->second.window = w;
    }
    return &it->second;
}

int maxPos(const BarState& s) {
    int top = s.max - std::max<int>(static_cast<int>(s.page) - 1, 0);
    return std::max(s.min, top);
}

// Run after each change of range, page or pos. With 0..100 and page 10, a pos of 95 becomes 91. If
// max < min, the range counts as empty, page drops to 0 and pos becomes min. The size is computed
// in 64 bits because max - min + 1 can overflow an int.
void normalise(BarState& s) {
    long long range = static_cast<long long>(s.max) - s.min + 1;
    if (s.max < s.min)
        range = 0;
    // Page must be cut down before pos is clamped, because maxPos depends on it.
    if (static_cast<long long>(s.page) > range)
        s.page = static_cast<UINT>(std::max<long long>(range, 0));
    s.pos = std::clamp(s.pos, s.min, maxPos(s));
}

// Checks the class name and that it is a system class, so an application class that is also called
// "ScrollBar" does not count. Takes the window lock itself.
bool isBarControl(const std::shared_ptr<Window>& w) {
    auto lock = lockWm();
    return w->cls && w->cls->system && w->cls->name == "ScrollBar";
}

// A control is an ordinary window and is repainted through WM_PAINT. Native bars lie outside the
// client area, so the window is flagged for non-client painting and its queue is woken; nothing is
// drawn here. Only SB_CTL is told apart, so either native value covers both native bars.
void redrawBar(const std::shared_ptr<Window>& w, int bar) {
    if (bar == SB_CTL) {
        InvalidateRect(w->hwnd, nullptr, TRUE);
        return;
    }
    auto lock = lockWm();
    w->ncPaint = true;
    if (w->queue)
        w->queue->wake();
}

// Changes the fields named in fMask and returns the position after clamping, or 0 if the window or
// bar is refused. A native bar's values are stored even if the window lacks the matching
// WS_HSCROLL or WS_VSCROLL style.
int setInfo(HWND hwnd, int bar, const SCROLLINFO& in, bool redraw) {
    auto w = checkedWindow(hwnd);
    if (!w || bar < SB_HORZ || bar > SB_CTL)
        return 0;
    if (bar == SB_CTL && !isBarControl(w)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int pos;
    {
        BarTable& t = table();
        std::lock_guard<std::mutex> g(t.mutex);
        Entry* e = entryFor(t, hwnd, w);
        BarState& s = e->bars[bar];
        if (!e->set[bar] && bar != SB_CTL)
            s.max = 100;  // a window's bars start at 0..100, as Windows' do
        e->set[bar] = true;
        // All requested fields are written before the single normalise call, so a larger range and
        // a position that fits only in that range can be given together.
        if (in.fMask & SIF_RANGE) {
            s.min = in.nMin;
            s.max = in.nMax;
        }
        if (in.fMask & SIF_PAGE)
            s.page = in.nPage;
        if (in.fMask & SIF_POS)
            s.pos = in.nPos;
        normalise(s);
        pos = s.pos;
    }
    // Outside the block above, so the table mutex is no longer held when the window lock is taken
    // or the window invalidated.
    if (redraw)
        redrawBar(w, bar);
    return pos;
}

// Copies a bar's state into out, which is left untouched on failure. Stored values win even if the
// style bit is gone; otherwise the bar must exist by style or class, and gets default values that
// are not stored.
bool getInfo(HWND hwnd, int bar, BarState& out) {
    auto w = checkedWindow(hwnd);
    if (!w || bar < SB_HORZ || bar > SB_CTL)
        return false;
    DWORD style;
    {
        auto lock = lockWm();
        style = w->style;
    }
    BarTable& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    auto it = t.entries.find(hwnd);
    // The window is compared as well as the handle, so an entry left by a destroyed window is not
    // taken for this one's.
    bool known = it != t.entries.end() && it->second.window.lock() == w && it->second.set[bar];
    if (known) {
        out = it->second.bars[bar];
        return true;
    }
    // isBarControl takes the window lock while the table mutex is held. The lock order is
    // therefore table first, window lock second, and getInfo must not be called with the window
    // lock held.
    bool hasBar = bar == SB_CTL ? isBarControl(w) : (style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
    if (!hasBar)
        return false;
    out = BarState{};
    if (bar != SB_CTL)
        out.max = 100;
    return true;
}

// Records the drag without touching pos. Does nothing if the window has gone, which can happen
// when a scroll message handler destroys it.
void setTracking(HWND hwnd, int bar, bool on, int trackPos) {
    auto w = windowOf(hwnd);
    if (!w)
        return;
    BarTable& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    Entry* e = entryFor(t, hwnd, w);
    e->bars[bar].tracking = on;
    e->bars[bar].trackPos = trackPos;
}

// ---- geometry ---------------------------------------------------------------------------

struct Geometry {
    RECT bar{};
    bool vertical = true;
    int arrow = 0;     // length of each arrow button
    int thumbAt = 0;   // offset of the thumb from the bar's start
    int thumbLen = 0;  // 0: no thumb (no range, or too little room)
    int trackLen = 0;  // room between the arrows
};

constexpr int kMinThumb = 8;

// Lays out the bar for drawing and hit testing alike, so both agree. For a bar 16 wide and 200
// high with range 0..99, page 10 and pos 45: arrows are 16, the track 168, the thumb 168 * 10 /
// 100 = 16, and it starts at 16 + (168 - 16) * 45 / 90 = 92.
Geometry geometryOf(const RECT& r, bool vertical, const BarState& s) {
    Geometry g;
    g.bar = r;
    g.vertical = vertical;
    int len = vertical ? r.bottom - r.top : r.right - r.left;
    int thick = vertical ? r.right - r.left : r.bottom - r.top;
    // Arrows are square until the bar is shorter than two of them, then they share its length: 20
    // long and 16 thick gives two arrows of 10 and no track.
    g.arrow = std::min(thick, len / 2);
    g.trackLen = std::max(0, len - 2 * g.arrow);
    long long range = static_cast<long long>(s.max) - s.min + 1;
    // These cases leave thumbLen at 0: nothing to scroll, a page that covers the whole range, or a
    // track shorter than the smallest thumb. The last test also keeps the clamp below valid, as
    // its lower bound must not exceed trackLen.
    if (range <= 1 || s.max < s.min || (s.page && static_cast<long long>(s.page) >= range) || g.trackLen < kMinThumb)
        return g;
    // Without a page size the thumb is a square as long as the bar is thick.
    int thumb = s.page ? static_cast<int>(g.trackLen * static_cast<long long>(s.page) / range) : thick;
    thumb = std::clamp(thumb, kMinThumb, g.trackLen);
    int span = maxPos(s) - s.min;
    int at = s.tracking ? s.trackPos : s.pos;
    g.thumbLen = thumb;
    g.thumbAt = g.arrow + (span > 0 ? static_cast<int>(static_cast<long long>(g.trackLen - thumb) * (at - s.min) / span) : 0);
    return g;
}

// Looks only at the distance along the bar, so a pointer that slips off sideways during a press
// still counts as being on the same part. Without a thumb the track gives None, but the arrows can
// still be hit.
ScrollPart partAt(const Geometry& g, POINT p) {
    int along = g.vertical ? p.y - g.bar.top : p.x - g.bar.left;
    int len = g.vertical ? g.bar.bottom - g.bar.top : g.bar.right - g.bar.left;
    if (along < 0 || along >= len)
        return ScrollPart::None;
    if (along < g.arrow)
        return ScrollPart::LineUp;
    if (along >= len - g.arrow)
        return ScrollPart::LineDown;
    if (!g.thumbLen)
        return ScrollPart::None;
    if (along < g.thumbAt)
        return ScrollPart::PageUp;
    if (along >= g.thumbAt + g.thumbLen)
        return ScrollPart::PageDown;
    return ScrollPart::Thumb;
}

// The position a thumb dragged to `along` (offset of its start) stands for.
int positionAt(const Geometry& g, const BarState& s, int along) {
    // The inverse of geometryOf, rounded to the nearest position. With the track of 168, thumb of
    // 16 and span of 90 from there, a start at 93 gives off = 77 and (77 * 90 + 76) / 152 = 46. No
    // room or no span gives min and avoids dividing by zero.
    int room = g.trackLen - g.thumbLen;
    int span = maxPos(s) - s.min;
    if (room <= 0 || span <= 0)
        return s.min;
    int off = std::clamp(along - g.arrow, 0, room);
    return s.min + static_cast<int>((static_cast<long long>(off) * span + room / 2) / room);
}

// ---- drawing -----------------------------------------------------------------------------

void fill(HDC dc, RECT r, int colour) { FillRect(dc, &r, GetSysColorBrush(colour)); }

// The shadow edges are drawn last, so they win the two corners they share with the highlight.
void raisedBox(HDC dc, RECT r) {
    fill(dc, r, COLOR_BTNFACE);
    fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, COLOR_BTNHIGHLIGHT);
    fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, COLOR_BTNHIGHLIGHT);
    fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, COLOR_BTNSHADOW);
    fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, COLOR_BTNSHADOW);
}

// A small solid triangle pointing along the bar, centred in the box.
void arrowMark(HDC dc, RECT r, bool vertical, bool towardsEnd, bool enabled) {
    // Four lines, 7, 5, 3 and 1 pixels wide. For a vertical bar pointing towards the end, the
    // widest lies at cy - 2 and the tip at cy + 1; the other direction mirrors this.
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    HBRUSH b = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    for (int i = 0; i < 4; ++i) {
        int row = towardsEnd ? i - 2 : 1 - i;  // widest row away from the tip
        int half = 3 - i;
        RECT line = vertical ? RECT{cx - half, cy + row, cx + half + 1, cy + row + 1}
                             : RECT{cx + row, cy - half, cx + row + 1, cy + half + 1};
        FillRect(dc, &line, b);
    }
}

void drawBar(HDC dc, const Geometry& g, const BarState& s, bool enabled) {
    RECT r = g.bar;
    fill(dc, r, COLOR_SCROLLBAR);
    RECT first = g.vertical ? RECT{r.left, r.top, r.right, r.top + g.arrow} : RECT{r.left, r.top, r.left + g.arrow, r.bottom};
    RECT last = g.vertical ? RECT{r.left, r.bottom - g.arrow, r.right, r.bottom}
                           : RECT{r.right - g.arrow, r.top, r.right, r.bottom};
    // With the window disabled or no thumb to show, both arrows turn grey and the thumb is left
    // out.
    bool live = enabled && g.thumbLen > 0;
    raisedBox(dc, first);
    arrowMark(dc, first, g.vertical, false, live && !(s.disabled & ESB_DISABLE_UP));
    raisedBox(dc, last);
    arrowMark(dc, last, g.vertical, true, live && !(s.disabled & ESB_DISABLE_DOWN));
    if (live) {
        RECT thumb = g.vertical ? RECT{r.left, r.top + g.thumbAt, r.right, r.top + g.thumbAt + g.thumbLen}
                                : RECT{r.left + g.thumbAt, r.top, r.left + g.thumbAt + g.thumbLen, r.bottom};
        raisedBox(dc, thumb);
    }
}

// ---- tracking ----------------------------------------------------------------------------

struct Tracker {
    HWND hwnd;       // window whose bar it is (the control itself for SB_CTL)
    HWND notify;     // window that gets WM_xSCROLL
    LPARAM ctl;      // lParam: the control, or 0 for native bars
    int bar;
    UINT msg;
};

// Sent synchronously, so the owner has handled the step before tracking goes on. The message has
// only 16 bits for the position: 70000 arrives as 4464, which is why the full value is also kept
// in trackPos.
void send(const Tracker& t, int code, int pos = 0) {
    SendMessageA(t.notify, t.msg, MAKEWPARAM(code, static_cast<WORD>(pos)), t.ctl);
}

constexpr UINT_PTR kRepeatTimer = 0x5342;
constexpr UINT kRepeatDelay = 400;
constexpr UINT kRepeatInterval = 50;

// Where the bar lies in the coordinates the tracking messages come in.
using RectFn = RECT (*)(HWND, int);

// Runs a press: one SB_LINE*/SB_PAGE* step, or a thumb drag sending SB_THUMBTRACK
// while it moves and SB_THUMBPOSITION where it is let go; then SB_ENDSCROLL.
// A modal loop as on Windows: it takes the mouse messages while the button is down.
void track(const Tracker& t, POINT start, RectFn barRect, bool clientCoords) {
    // The loop leaves pos alone. The receiver of the messages has to move the bar itself, for
    // instance with SetScrollInfo, or the thumb returns to its old place after the drag.
    BarState s;
    if (!getInfo(t.hwnd, t.bar, s))
        return;
    RECT r = barRect(t.hwnd, t.bar);
    Geometry g = geometryOf(r, t.bar == SB_VERT || (t.bar == SB_CTL && (GetWindowLongA(t.hwnd, GWL_STYLE) & SBS_VERT)), s);
    ScrollPart part = partAt(g, start);
    if (part == ScrollPart::None)
        return;
    // The first step is sent at once below; the timer repeats it after 400 ms and then about every
    // 50 ms. A thumb drag needs no repeat.
    if (part != ScrollPart::Thumb)
        SetTimer(t.hwnd, kRepeatTimer, kRepeatDelay, nullptr);
    switch (part) {
    case ScrollPart::LineUp: send(t, SB_LINEUP); break;
    case ScrollPart::LineDown: send(t, SB_LINEDOWN); break;
    case ScrollPart::PageUp: send(t, SB_PAGEUP); break;
    case ScrollPart::PageDown: send(t, SB_PAGEDOWN); break;
    default: break;
    }
    // How far into the thumb the press fell, so that the thumb does not jump to the pointer. With
    // the thumb at 92 and a press at 97, grab is 5; moving to 107 puts the thumb's start at 102.
    int grab = (g.vertical ? start.y - r.top : start.x - r.left) - g.thumbAt;
    int last = s.pos;
    if (part == ScrollPart::Thumb)
        setTracking(t.hwnd, t.bar, true, s.pos);
    POINT at = start;  // where the pointer is, in the bar's coordinates
    SetCapture(t.hwnd);
    for (;;) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // With the queue empty, the press ends if the button is up or the capture has gone
            // elsewhere. Without this check a release that never reached this queue would leave
            // the loop waiting.
            if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000) || GetCapture() != t.hwnd)
                break;
            WaitMessage();
            continue;
        }
        if (m.message == WM_QUIT) {
            // The quit message has been taken from the queue, so it is posted again for the outer
            // message loop; the clean-up below still runs.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        // A held arrow or track repeats its step while the pointer stays on that part.
        if (m.message == WM_TIMER && m.hwnd == t.hwnd && m.wParam == kRepeatTimer) {
            // Setting the timer again under the same id replaces the long first delay with the
            // short interval.
            SetTimer(t.hwnd, kRepeatTimer, kRepeatInterval, nullptr);
            BarState now;
            // Uses fresh values, because the owner has probably moved the bar since the last step.
            // Once paging brings the thumb under the pointer, the part no longer matches and the
            // steps stop, though the timer runs on.
            if (getInfo(t.hwnd, t.bar, now) && partAt(geometryOf(r, g.vertical, now), at) == part)
                send(t, part == ScrollPart::LineUp     ? SB_LINEUP
                        : part == ScrollPart::LineDown ? SB_LINEDOWN
                        : part == ScrollPart::PageUp   ? SB_PAGEUP
                                                       : SB_PAGEDOWN);
            continue;
        }
        bool mouse = m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP || m.message == WM_NCMOUSEMOVE ||
                     m.message == WM_NCLBUTTONUP;
        // Other messages, such as paints and those for other windows, are dispatched as usual. A
        // handler may take the capture away, which ends the press.
        if (!mouse || m.hwnd != t.hwnd) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
            if (GetCapture() != t.hwnd)
                break;
            continue;
        }
        POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        // Non-client mouse messages carry screen coordinates and client ones client coordinates,
        // so each is converted to the system the bar's rectangle uses.
        if (clientCoords && (m.message == WM_NCMOUSEMOVE || m.message == WM_NCLBUTTONUP))
            ScreenToClient(t.hwnd, &p);
        if (!clientCoords) {
            // Native bars: window coordinates.
            if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP)
                ClientToScreen(t.hwnd, &p);
            RECT wr;
            GetWindowRect(t.hwnd, &wr);
            p.x -= wr.left;
            p.y -= wr.top;
        }
        at = p;
        if (part == ScrollPart::Thumb) {
            int along = (g.vertical ? p.y - r.top : p.x - r.left) - grab;
            // Computed from the geometry and values at the time of the press, so a handler that
            // changes the range during the drag does not shift the scale under the pointer.
            int pos = positionAt(g, s, along);
            if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
                // Moves too small to change the position send nothing.
                if (pos != last) {
                    last = pos;
                    setTracking(t.hwnd, t.bar, true, pos);
                    send(t, SB_THUMBTRACK, pos);
                }
                continue;
            }
            setTracking(t.hwnd, t.bar, false, pos);
            send(t, SB_THUMBPOSITION, pos);
        }
        if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP)
            break;
    }
    // Reached from every way out of the loop. A drag cut short by a lost capture or a quit ends
    // here without SB_THUMBPOSITION, and switching tracking off lets the thumb go back to pos.
    KillTimer(t.hwnd, kRepeatTimer);
    setTracking(t.hwnd, t.bar, false, 0);
    // Released only if still held here, so a window that took the capture meanwhile keeps it.
    if (GetCapture() == t.hwnd)
        ReleaseCapture();
    send(t, SB_ENDSCROLL);
}

RECT nativeRectFn(HWND hwnd, int bar) { return nativeScrollBarRect(hwnd, bar); }

RECT controlRectFn(HWND hwnd, int) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return rc;
}

// ---- the "ScrollBar" control ---------------------------------------------------------------

bool verticalControl(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

// Messages go to the parent, with the control's handle in lParam so that the parent can tell its
// controls apart. A control without a parent receives its own messages.
Tracker controlTracker(HWND hwnd) {
    bool v = verticalControl(hwnd);
    HWND parent = GetParent(hwnd);
    return Tracker{hwnd, parent ? parent : hwnd, reinterpret_cast<LPARAM>(hwnd), SB_CTL, UINT(v ? WM_VSCROLL : WM_HSCROLL)};
}

LRESULT CALLBACK scrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // Reports the background as erased, since drawBar fills the whole client area itself and a
    // separate erase would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        BarState s;
        if (dc && getInfo(hwnd, SB_CTL, s)) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            drawBar(dc, geometryOf(rc, verticalControl(hwnd), s), s, IsWindowEnabled(hwnd) != 0);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click and
    // must scroll like any other.
    case WM_LBUTTONDBLCLK:
        track(controlTracker(hwnd), POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, controlRectFn, true);
        return 0;
    case WM_KEYDOWN: {
        // Starts at -1 because SB_LINEUP is 0 and must count as a valid code.
        int code = -1;
        switch (wp) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
        }
        if (code >= 0) {
            Tracker t = controlTracker(hwnd);
            send(t, code);
            send(t, SB_ENDSCROLL);
        }
        return 0;
    }
    // Makes a dialog leave the arrow keys to the control instead of moving the focus with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case SBM_SETPOS: return SetScrollPos(hwnd, SB_CTL, static_cast<int>(wp), static_cast<BOOL>(lp));
    case SBM_GETPOS: return GetScrollPos(hwnd, SB_CTL);
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        // Read before the range changes, because the new range may clamp the position.
        int old = GetScrollPos(hwnd, SB_CTL);
        SetScrollRange(hwnd, SB_CTL, static_cast<int>(wp), static_cast<int>(lp), msg == SBM_SETRANGEREDRAW);
        return old;
    }
    case SBM_GETRANGE:
        return GetScrollRange(hwnd, SB_CTL, reinterpret_cast<LPINT>(wp), reinterpret_cast<LPINT>(lp));
    case SBM_ENABLE_ARROWS: return EnableScrollBar(hwnd, SB_CTL, static_cast<UINT>(wp));
    case SBM_SETSCROLLINFO:
        return lp ? SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lp), static_cast<BOOL>(wp)) : 0;
    case SBM_GETSCROLLINFO: return lp ? GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lp)) : FALSE;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

}  // namespace

// Gives the bar's place in window coordinates, just outside the client rectangle, or an empty
// rectangle if there is none. With a window 300 wide, a client area ending at 284 and bars 16
// wide, the vertical bar is 284..300. If the client area reaches 300, the bar would end at 316 and
// counts as absent.
RECT nativeScrollBarRect(HWND hwnd, int bar) {
    auto w = windowOf(hwnd);
    if (!w || (bar != SB_VERT && bar != SB_HORZ))
        return RECT{};
    auto lock = lockWm();
    const RECT& c = w->client;
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    RECT r{};
    if (bar == SB_VERT && (w->style & WS_VSCROLL))
        r = RECT{c.right, c.top, c.right + cx, c.bottom};
    else if (bar == SB_HORZ && (w->style & WS_HSCROLL))
        r = RECT{c.left, c.bottom, c.right, c.bottom + cy};
    // A subclass that kept the bars out of its non-client area shows none.
    if (r.right > w->width() || r.bottom > w->height() || r.left >= r.right || r.top >= r.bottom)
        return RECT{};
    return r;
}

void paintNativeScrollBars(HWND hwnd) {
    RECT v = nativeScrollBarRect(hwnd, SB_VERT), h = nativeScrollBarRect(hwnd, SB_HORZ);
    if (IsRectEmpty(&v) && IsRectEmpty(&h))
        return;
    // A window DC is needed because the bars lie outside the client area; its origin is the
    // window's corner, matching the rectangles above.
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    bool enabled = IsWindowEnabled(hwnd) != 0;
    BarState s;
    if (!IsRectEmpty(&v) && getInfo(hwnd, SB_VERT, s))
        drawBar(dc, geometryOf(v, true, s), s, enabled);
    if (!IsRectEmpty(&h) && getInfo(hwnd, SB_HORZ, s))
        drawBar(dc, geometryOf(h, false, s), s, enabled);
    if (!IsRectEmpty(&v) && !IsRectEmpty(&h)) {
        // The square where the two bars meet belongs to neither, so it is filled separately.
        RECT corner{v.left, h.top, v.right, h.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    ReleaseDC(hwnd, dc);
}

// Turns the screen point into window coordinates, as nativeScrollBarRect uses, and stays in the
// tracking loop until the press ends. The window itself gets the messages, with lParam 0.
void trackNativeScrollBar(HWND hwnd, int bar, POINT screenPt) {
    RECT wr;
    if (!GetWindowRect(hwnd, &wr))
        return;
    POINT p{screenPt.x - wr.left, screenPt.y - wr.top};
    track(Tracker{hwnd, hwnd, 0, bar, UINT(bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL)}, p, nativeRectFn, false);
}

void registerScrollBarClass(WindowManager& m) { addBuiltinClass(m, "ScrollBar", CS_DBLCLKS | CS_PARENTDC, scrollBarProc, 0, nullptr); }

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    // Also accepts the structure without its last member, nTrackPos. setInfo does not read that
    // member, so the shorter form can be passed on as it is.
    if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return setInfo(hwnd, bar, *info, redraw != 0);
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int)) ||
        !(info->fMask & SIF_ALL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BarState s;
    if (!getInfo(hwnd, bar, s)) {
        // The missing-scroll-bar error is set only for a live window; a bad handle is a different
        // failure.
        if (windowOf(hwnd))
            SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.min;
        info->nMax = s.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s.page;
    if (info->fMask & SIF_POS)
        info->nPos = s.pos;
    // Written only if the caller's structure has room for it. Outside a drag it equals the current
    // position.
    if ((info->fMask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO))
        info->nTrackPos = s.tracking ? s.trackPos : s.pos;
    return TRUE;
}

int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    BarState s;
    // The old position must be read before setInfo overwrites it. A return of 0 can mean either
    // failure or an old position of 0.
    int old = getInfo(hwnd, bar, s) ? s.pos : 0;
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    if (!windowOf(hwnd))
        return 0;
    setInfo(hwnd, bar, si, redraw != 0);
    return old;
}

int WINAPI GetScrollPos(HWND hwnd, int bar) {
    BarState s;
    return getInfo(hwnd, bar, s) ? s.pos : 0;
}

BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    // Subtracted in 64 bits, as the difference may not fit an int: -1 to 0x7FFFFFFF spans
    // 0x80000000 and is refused.
    if (static_cast<long long>(maxPos) - minPos > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_SCROLLBAR_RANGE);
        return FALSE;
    }
    if (!windowOf(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only the range is named in the mask, but setInfo may still reduce the page and move the
    // position to fit it.
    SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    setInfo(hwnd, bar, si, redraw != 0);
    return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    BarState s;
    bool ok = getInfo(hwnd, bar, s);
    // Both outputs are optional, and are set to 0 on failure so that the caller does not read
    // stale values.
    if (minPos)
        *minPos = ok ? s.min : 0;
    if (maxPos)
        *maxPos = ok ? s.max : 0;
    return ok ? TRUE : FALSE;
}

BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    // Here hwnd is the control itself, so it is shown or hidden as a window. Native bars are
    // switched through their style bits instead.
    if (bar == SB_CTL) {
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : 0;
    if (!bits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    DWORD next = show ? (style | bits) : (style & ~bits);
    if (next != style) {
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(next));
        // SWP_FRAMECHANGED has the client area computed again, so that it makes room for the bar
        // or takes the room back. Skipped when the style already fits.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return TRUE;
}

BOOL WINAPI EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    auto w = checkedWindow(hwnd);
    if (!w || bar > SB_BOTH)
        return FALSE;
    {
        BarTable& t = table();
        std::lock_guard<std::mutex> g(t.mutex);
        Entry* e = entryFor(t, hwnd, w);
        // SB_BOTH stands for the two native bars and leaves SB_CTL alone. The new flags replace
        // the old ones, so passing 0 enables both arrows again.
        for (int b = SB_HORZ; b <= SB_CTL; ++b)
            if (static_cast<UINT>(b) == bar || (bar == SB_BOTH && b != SB_CTL))
                e->bars[b].disabled = arrows & ESB_DISABLE_BOTH;
    }
    redrawBar(w, bar == SB_CTL ? SB_CTL : SB_VERT);
    return TRUE;
}

}  // extern "C"
