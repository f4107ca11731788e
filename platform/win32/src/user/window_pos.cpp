// Placement: SetWindowPos and its messages, ShowWindow states, placement
// records, coordinate mapping, hit-testing and window regions; and the draw
// targets GDI asks for.
#include "gdi_p.h"
#include "window_p.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <set>

namespace lh::win32 {

namespace {

// ShowWindow parks a minimized window here when its minPos.x is -1, so the window keeps a
// rectangle but lies far off the screen.
constexpr int kMinimizedX = -32000;
constexpr int kMinimizedY = -32000;

RECT offsetRect(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The window's own area (window coordinates): its rectangle, cut by its region.
Region windowArea(const Window* w) {
    Region r(0, 0, w->width(), w->height());
    if (w->shape)
        r.intersect(*w->shape);
    return r;
}

// Position of the window's top-left corner in its top-level window's coordinates.
POINT originInTop(const Window* w, const Window* top) {
    if (w == top || !w->parent)
        return POINT{0, 0};
    POINT p = originInTop(w->parent, top);
    // Each level adds the parent's client offset to the window's own position, because rect is
    // relative to the parent's client area. A child at (10, 20) in a top-level window whose client
    // area starts at (4, 30) answers (14, 50).
    return POINT{p.x + w->parent->client.left + w->rect.left, p.y + w->parent->client.top + w->rect.top};
}

// The children list runs from front to back, and on the desktop the topmost windows form a block
// at its head. The caller holds the manager lock and passes its own shared_ptr, not a reference
// into the list, since the erase below shifts the list's elements and drops its hold on the
// window.
void placeInZOrder(const std::shared_ptr<Window>& w, HWND after) {
    Window* parent = w->parent;
    if (!parent)
        return;
    auto& kids = parent->children;
    bool topLevel = parent == wm().desktop.get();
    // Only these two values change the topmost bit. HWND_TOP, HWND_BOTTOM or a sibling's handle
    // leave the window in the block it belongs to.
    if (topLevel && after == HWND_TOPMOST)
        w->exStyle |= WS_EX_TOPMOST;
    else if (topLevel && after == HWND_NOTOPMOST)
        w->exStyle &= ~WS_EX_TOPMOST;
    // The window leaves the list before any position is computed. The searches below then cannot
    // find the window itself, and their iterators stay valid until the insert.
    kids.erase(std::remove(kids.begin(), kids.end(), w), kids.end());
    auto firstNonTopmost = [&] {
        auto it = kids.begin();
        while (topLevel && it != kids.end() && ((*it)->exStyle & WS_EX_TOPMOST))
            ++it;
        return it;
    };
    std::vector<std::shared_ptr<Window>>::iterator pos;
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        // An ordinary top-level window goes to the front of the ordinary ones only: with T1, T2
        // topmost, raising B in [T1, T2, A, B] gives [T1, T2, B, A].
        pos = (topLevel && !(w->exStyle & WS_EX_TOPMOST)) ? firstNonTopmost() : kids.begin();
    } else if (after == HWND_BOTTOM) {
        pos = kids.end();
        // A topmost window sent to the bottom keeps its bit, so it stops at the end of the topmost
        // block.
        if (topLevel && (w->exStyle & WS_EX_TOPMOST))
            pos = firstNonTopmost();
    } else {
        // The window goes directly behind `after`. A handle that is not among the siblings puts it
        // in front instead.
        pos = std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k->hwnd == after; });
        if (pos != kids.end())
            ++pos;
        else
            pos = kids.begin();
        // Clamps the position so the two blocks never mix. Placing an ordinary window behind T1 in
        // [T1, T2, A] asks for index 1, but the limit is 2, so it lands between T2 and A.
        if (topLevel) {
            auto limit = firstNonTopmost();
            if (w->exStyle & WS_EX_TOPMOST)
                pos = std::min(pos, limit);
            else
                pos = std::max(pos, limit);
        }
    }
    kids.insert(pos, w);
}

// The parent's client area the window covered (for repainting what it uncovers).
void invalidateParentArea(Window* w, const RECT& windowRect) {
    // Top-level windows are left out because each window draws on its top-level window's surface,
    // so one that moves leaves no stale pixels in another. The rectangle can be used unchanged: a
    // child's rect is already in its parent's client coordinates.
    Window* parent = w->parent;
    if (!parent || parent == wm().desktop.get())
        return;
    Region r(windowRect);
    invalidateWindow(parent, &r, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// A note of something to tell the presenter. setWindowPosImpl collects these while it holds the
// manager lock and callPresenter plays them back in order after the lock is released; the shared
// surface pointer keeps the surface alive in between.
struct PresenterCall {
    enum Kind { None, Shown, Hidden, Moved, Resized } kind = None;
    std::shared_ptr<Surface> surface;
    POINT pos{};
};

void callPresenter(HWND hwnd, const std::vector<PresenterCall>& calls) {
    for (auto& c : calls) {
        switch (c.kind) {
        case PresenterCall::Shown: topLevelShown(hwnd, c.surface, c.pos); break;
        case PresenterCall::Hidden: topLevelHidden(hwnd); break;
        case PresenterCall::Moved: topLevelMoved(hwnd, c.pos); break;
        case PresenterCall::Resized: topLevelResized(hwnd, c.surface, c.pos); break;
        default: break;
        }
    }
}

// Grows the available area by the frame insets, which pushes the frame outside it: an area from 0
// to 800 with side insets of 4 gives -4 to 804. A child fills its parent's client area, in the
// same coordinates its rect uses; other windows fill the work area.
RECT maximizedRect(Window* w) {
    RECT in = nonClientInsets(w->style, w->exStyle);
    RECT area;
    if (w->isChild() && w->parent) {
        area = RECT{0, 0, w->parent->client.right - w->parent->client.left,
                    w->parent->client.bottom - w->parent->client.top};
    } else {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    return RECT{area.left - in.left, area.top - in.top, area.right + in.right, area.bottom + in.bottom};
}

// Walks down from the window at screen point pt; answers the deepest visible,
// enabled window whose area holds it, skipping those in `skip`.
Window* descend(Window* w, POINT pt, const std::set<HWND>& skip) {
    for (;;) {
        POINT co = clientScreenOrigin(w);
        POINT local{pt.x - co.x, pt.y - co.y};
        RECT cr{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
        // Children live inside the client area, so a point on the frame belongs to this window and
        // the walk ends.
        if (local.x < cr.left || local.y < cr.top || local.x >= cr.right || local.y >= cr.bottom)
            return w;
        Window* next = nullptr;
        // The list runs front to back, so the first child that holds the point hides those behind
        // it.
        for (auto& c : w->children) {
            if (!c->visibleFlag() || skip.count(c->hwnd))
                continue;
            POINT in{local.x - c->rect.left, local.y - c->rect.top};
            if (!windowArea(c.get()).contains(in.x, in.y))
                continue;
            next = c.get();
            break;
        }
        // A disabled child stops the walk and its parent answers. Siblings behind the disabled
        // child are not tried.
        if (!next || !next->enabledFlag())
            return w;
        w = next;
    }
}

// The frontmost visible top-level window under the point decides alone: if it is disabled the
// answer is null, not the window behind it. The raw pointer is good only while the caller holds
// the manager lock.
Window* windowAtPoint(POINT pt, const std::set<HWND>& skip) {
    for (auto& t : wm().desktop->children) {
        if (!t->visibleFlag() || skip.count(t->hwnd))
            continue;
        if (!windowArea(t.get()).contains(pt.x - t->rect.left, pt.y - t->rect.top))
            continue;
        if (!t->enabledFlag())
            return nullptr;
        return descend(t.get(), pt, skip);
    }
    return nullptr;
}

// The window's rectangle on the screen (manager lock held).
RECT screenRectOf(const Window* w) {
    POINT o = screenOrigin(w);
    return RECT{o.x, o.y, o.x + w->width(), o.y + w->height()};
}

// ---- the pointer over windows that move ----
// A window that appears, goes, moves or changes size where the pointer is
// (`before`: where it was seen, empty when hidden) changes what lies under a pointer that did not move: a mouse move at the
// pointer's place lets hover states settle (WM_SETCURSOR, WM_MOUSEMOVE,
// WM_MOUSELEAVE), as if the pointer had moved.
void settlePointer(const Window* w, const RECT& before) {
    POINT at;
    bool under;
    {
        // State is read under the lock, but the mouse move is made after it is released, because
        // it leads to messages being delivered.
        auto lock = lockWm();
        if (!windowOf(w->hwnd))
            return;
        at = wm().cursorPos;
        RECT now = screenRectOf(w);
        auto inside = [&](const RECT& r) { return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom; };
        // An empty `before` matches no point, since the right and bottom edges are exclusive: no x
        // is both >= 0 and < 0. The present rectangle counts only if the window can really be
        // seen.
        under = inside(before) || (reallyVisible(w) && inside(now));
    }
    if (under)
        headless::mouseMove(at.x, at.y);
}

// Focus and activation leave a window that was hidden.
void handOnActivationOfHidden(const std::shared_ptr<Window>& w) {
    // Takes both handles under one lock so that they belong together. ShowWindow also uses this
    // for windows minimized without activation.
    HWND active, focus;
    {
        auto lock = lockWm();
        active = wm().active;
        focus = wm().focus;
    }
    handOnActivation(w, active, focus);
}

}  // namespace

// Works from the active and focus handles the caller read earlier. An active window passes
// activation to its owner if that is visible and enabled, otherwise to nobody. A window that
// merely holds the focus, itself or through a descendant, gives it to its parent if it is a child,
// else clears it.
void handOnActivation(const std::shared_ptr<Window>& w, HWND active, HWND focus) {
    HWND hwnd = w->hwnd;
    if (active == hwnd) {
        HWND next = nullptr;
        {
            auto lock = lockWm();
            auto o = windowOf(w->owner);
            if (o && reallyVisible(o.get()) && o->enabledFlag())
                next = o->hwnd;
        }
        activateWindow(next, WA_ACTIVE);
    } else if (focus && (focus == hwnd || IsChild(hwnd, focus))) {
        SetFocus(w->isChild() && w->parent ? w->parent->hwnd : nullptr);
    }
}

// Moves every window owned by `owner`, directly or through other owners, to just in front of it,
// keeping their relative order. With P owned by W, [A, W, B, P] becomes [A, P, W, B]. Call it with
// the manager lock held.
void keepOwnedAbove(Window* owner) {
    auto& kids = wm().desktop->children;
    auto ownedBy = [&](const Window* w) {
        // The step limit ends the walk even if the owner links form a loop.
        for (int guard = 0; guard < 64 && w && w->owner; ++guard) {
            if (w->owner == owner->hwnd)
                return true;
            auto o = windowOf(w->owner);
            w = o ? o.get() : nullptr;
        }
        return false;
    };
    std::vector<std::shared_ptr<Window>> owned;
    for (auto& k : kids)
        if (ownedBy(k.get()))
            owned.push_back(k);
    if (owned.empty())
        return;
    // The `owned` vector holds its own references, so the windows survive between leaving the list
    // and going back in. The owner's position is looked up only afterwards, because erasing
    // invalidates iterators.
    for (auto& o : owned)
        kids.erase(std::remove(kids.begin(), kids.end(), o), kids.end());
    auto pos = std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == owner; });
    kids.insert(pos, owned.begin(), owned.end());
}

// Gives the frame thickness on each side. Only one border kind counts, the sizing frame before the
// dialog frame before the thin border, and a client edge adds to it. With a frame of 4, an edge of
// 2 and a caption of 18 the result is {6, 24, 6, 6}.
RECT nonClientInsets(DWORD style, DWORD exStyle) {
    int b = 0;
    if (style & WS_THICKFRAME)
        b = GetSystemMetrics(SM_CXFRAME);
    else if (style & WS_DLGFRAME)
        b = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        b = GetSystemMetrics(SM_CXBORDER);
    if (exStyle & WS_EX_CLIENTEDGE)
        b += GetSystemMetrics(SM_CXEDGE);
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain nonzero
    // test would give a caption to a window with only a border.
    int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    return RECT{b, b + caption, b, b};
}

// Works together with clientScreenOrigin: each calls the other one level up until a top-level
// window, whose rect is already in screen coordinates, or the desktop ends the recursion.
POINT screenOrigin(const Window* w) {
    if (!w->parent)
        return POINT{0, 0};
    if (w->parent == wm().desktop.get())
        return POINT{w->rect.left, w->rect.top};
    POINT p = clientScreenOrigin(w->parent);
    return POINT{p.x + w->rect.left, p.y + w->rect.top};
}

POINT clientScreenOrigin(const Window* w) {
    POINT p = screenOrigin(w);
    return POINT{p.x + w->client.left, p.y + w->client.top};
}

// Gathers the front-to-back order under the lock and reports it after release. Windows without a
// surface are unknown to the presenter and left out.
void presenterZOrder() {
    std::vector<HWND> order;
    {
        auto lock = lockWm();
        for (auto& t : wm().desktop->children)
            if (t->surface)
                order.push_back(t->hwnd);
    }
    topLevelZOrder(order);
}

// Finds the window under a screen point, asking candidates with WM_NCHITTEST. `hitOut` keeps
// kHitUnknown when nothing is found or when the window found was not asked.
HWND hitTestPoint(POINT pt, LRESULT* hitOut) {
    if (hitOut)
        *hitOut = kHitUnknown;
    std::set<HWND> skip;
    for (int guard = 0; guard < 64; ++guard) {
        std::shared_ptr<Window> found;
        {
            auto lock = lockWm();
            Window* w = windowAtPoint(pt, skip);
            if (!w)
                return nullptr;
            // Turns the raw pointer into a shared one before the lock goes, so the window outlives
            // the message sent below.
            found = windowOf(w->hwnd);
        }
        if (!found)
            return nullptr;
        // A window of another thread is answered without being asked, so this call never waits for
        // that thread.
        if (found->threadId != currentThreadId())
            return found->hwnd;
        LRESULT hit = sendTo(found, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        if (hit != HTTRANSPARENT) {
            if (hitOut)
                *hitOut = hit;
            return found->hwnd;
        }
        // A transparent window is set aside and the search starts again from the top, now reaching
        // what lies behind it. Skipping a window skips its children too. The loop gives up after
        // 64 such windows.
        skip.insert(found->hwnd);
    }
    return nullptr;
}

// Carries out every change of position, size, order and visibility. It first lets the window
// adjust the request, then computes the client area, commits all state under one lock, tells the
// presenter, and finally sends activation and WM_WINDOWPOSCHANGED. Handlers can destroy the window
// at any send, so the handle is looked up again afterwards; `w` keeps the object itself alive.
BOOL setWindowPosImpl(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    // Only the desktop has no parent, and it cannot be moved.
    if (!w->parent) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    WINDOWPOS wp{hwnd, after, x, y, std::max(0, cx), std::max(0, cy), flags};
    // A size the window's surface could not take is refused before anything changes.
    auto sizeRefused = [&] {
        if ((wp.flags & SWP_NOSIZE) || !w->surface || surfaceSizeAllowed(wp.cx, wp.cy))
            return false;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return true;
    };
    if (sizeRefused())
        return FALSE;
    // Makes the request and its flags agree. Fields marked as unchanged get the current values, so
    // later code can read them without checking; changes that change nothing get their flag. For a
    // 100 by 50 window at (10, 10), asking for (10, 10) and 200 by 50 sets SWP_NOMOVE and leaves a
    // real resize. Show and hide survive only as true transitions.
    auto normalise = [&] {
        auto lock = lockWm();
        if (wp.flags & SWP_NOMOVE) {
            wp.x = w->rect.left;
            wp.y = w->rect.top;
        }
        if (wp.flags & SWP_NOSIZE) {
            wp.cx = w->width();
            wp.cy = w->height();
        }
        if (wp.x == w->rect.left && wp.y == w->rect.top)
            wp.flags |= SWP_NOMOVE;
        if (wp.cx == w->width() && wp.cy == w->height())
            wp.flags |= SWP_NOSIZE;
        if ((wp.flags & SWP_SHOWWINDOW) && w->visibleFlag())
            wp.flags &= ~SWP_SHOWWINDOW;
        if ((wp.flags & SWP_HIDEWINDOW) && !w->visibleFlag())
            wp.flags &= ~SWP_HIDEWINDOW;
        if (w->isChild())
            wp.flags |= SWP_NOACTIVATE;
    };
    normalise();
    bool willBeVisible;
    {
        auto lock = lockWm();
        willBeVisible = (w->visibleFlag() || (wp.flags & SWP_SHOWWINDOW)) && !(wp.flags & SWP_HIDEWINDOW);
        // A window that will not be seen, or that is disabled, must not take activation.
        if (!willBeVisible || !reallyVisible(w->parent) || (w->style & WS_DISABLED))
            wp.flags |= SWP_NOACTIVATE;
    }
    // The handler receives the live structure and may rewrite it.
    if (!(wp.flags & SWP_NOSENDCHANGING))
        sendTo(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!windowOf(hwnd))
        return FALSE;
    // The handler's edits go through the same clamping, normalising and size check as the original
    // request. A new x or y written while SWP_NOMOVE is still set is overwritten with the current
    // position.
    wp.cx = std::max(0, wp.cx);
    wp.cy = std::max(0, wp.cy);
    normalise();
    if (sizeRefused())
        return FALSE;

    RECT oldRect, oldClient;
    RECT oldOnScreen;
    {
        auto lock = lockWm();
        oldRect = w->rect;
        oldClient = w->client;
        // Taken before anything changes, for settlePointer at the end; it stays empty if the
        // window could not be seen.
        oldOnScreen = reallyVisible(w.get()) ? screenRectOf(w.get()) : RECT{};
    }
    RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    RECT newClient = oldClient;
    // A pure move needs no new client area, because client is stored relative to the window's
    // corner. SWP_FRAMECHANGED forces the calculation even when the size is the same.
    if (!(wp.flags & SWP_NOSIZE) || (wp.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS p{};
        p.rgrc[0] = newRect;
        p.rgrc[1] = oldRect;
        p.rgrc[2] = offsetRect(oldClient, oldRect.left, oldRect.top);
        // The handler gets a copy, so edits made through lppos do not alter the request being
        // carried out.
        WINDOWPOS copy = wp;
        p.lppos = &copy;
        sendTo(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        // The handler answers in the parent's coordinates, and this makes it relative to the
        // window. For a window at (100, 50), an answer of (104, 72, 296, 196) is stored as (4, 22,
        // 196, 146). The checks below turn an inverted rectangle into an empty one.
        newClient = offsetRect(p.rgrc[0], -newRect.left, -newRect.top);
        if (newClient.right < newClient.left)
            newClient.right = newClient.left;
        if (newClient.bottom < newClient.top)
            newClient.bottom = newClient.top;
        if (!windowOf(hwnd))
            return FALSE;
    }

    std::vector<PresenterCall> calls;
    bool zChanged = false;
    bool hidden = false;
    bool shown = false;
    {
        auto lock = lockWm();
        // Read before the style bits change, since the repaint rules below compare visibility
        // before and after.
        bool wasVisible = reallyVisible(w.get());
        bool sizeChanged = !(wp.flags & SWP_NOSIZE);
        bool moved = !(wp.flags & SWP_NOMOVE);
        w->rect = newRect;
        w->client = newClient;
        // The normal rectangle follows the window only while it is neither maximized nor
        // minimized. ShowWindow sets those bits before calling here, which keeps the restore
        // position from being overwritten.
        if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE)))
            w->normal = newRect;
        if (!(wp.flags & SWP_NOZORDER)) {
            placeInZOrder(w, wp.hwndInsertAfter);
            if (w->parent == wm().desktop.get() && !(wp.flags & SWP_NOOWNERZORDER))
                keepOwnedAbove(w.get());
            zChanged = true;
        }
        if (wp.flags & SWP_SHOWWINDOW) {
            w->style |= WS_VISIBLE;
            shown = true;
        }
        if (wp.flags & SWP_HIDEWINDOW) {
            w->style &= ~WS_VISIBLE;
            hidden = true;
        }
        bool nowVisible = reallyVisible(w.get());
        bool redraw = !(wp.flags & SWP_NOREDRAW);

        if (w->surface) {
            POINT pos{newRect.left, newRect.top};
            // A resize note carries the position too, so a window that moves and grows needs no
            // separate move note. It comes before the show note, so the surface already has its
            // new size when it appears.
            if (sizeChanged) {
                w->surface->resize(wp.cx, wp.cy);
                calls.push_back({PresenterCall::Resized, w->surface, pos});
            } else if (moved) {
                calls.push_back({PresenterCall::Moved, nullptr, pos});
            }
            if (shown) {
                w->shownToPresenter = true;
                calls.push_back({PresenterCall::Shown, w->surface, pos});
            }
            if (hidden) {
                w->shownToPresenter = false;
                calls.push_back({PresenterCall::Hidden, nullptr, pos});
            }
        }
        if (redraw) {
            if (wasVisible && (hidden || moved || sizeChanged || zChanged))
                invalidateParentArea(w.get(), oldRect);
            if (nowVisible) {
                UINT full = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
                bool hredraw = (w->cls->style & CS_HREDRAW) && (newRect.right - newRect.left) != (oldRect.right - oldRect.left);
                bool vredraw = (w->cls->style & CS_VREDRAW) && (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
                // A child shares its top-level window's surface, so moving it leaves its pixels at
                // the old place and it must be painted afresh. A top-level window takes its whole
                // surface along.
                bool childMoved = moved && w->parent != wm().desktop.get();
                if (shown || !wasVisible || hredraw || vredraw || (wp.flags & SWP_NOCOPYBITS) || childMoved ||
                    (wp.flags & SWP_FRAMECHANGED)) {
                    invalidateWindow(w.get(), nullptr, full);
                } else if (sizeChanged) {
                    // Only what the larger client area uncovers needs painting.
                    int ow = oldClient.right - oldClient.left, oh = oldClient.bottom - oldClient.top;
                    // Growing the client area from 100 by 50 to 120 by 50 leaves the strip from x
                    // = 100 to 120. Shrinking leaves nothing to paint inside, but the frame is
                    // still marked for painting.
                    Region exposed(0, 0, newClient.right - newClient.left, newClient.bottom - newClient.top);
                    exposed.subtract(Region(0, 0, ow, oh));
                    if (!exposed.empty())
                        invalidateWindow(w.get(), &exposed, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
                    w->ncPaint = true;
                }
            }
        }
        if (w->queue)
            w->queue->wake();
    }
    // The lock is released by now, so the presenter is called without it.
    callPresenter(hwnd, calls);
    if (zChanged && w->parent == wm().desktop.get())
        presenterZOrder();

    // A window that shows takes the activation before WM_WINDOWPOSCHANGED; one that hides hands it on after.
    if (!hidden && !(wp.flags & SWP_NOACTIVATE) && !w->isChild())
        activateWindow(hwnd, WA_ACTIVE);
    // The change is already in place, so a window destroyed during activation still counts as
    // success.
    if (!windowOf(hwnd))
        return TRUE;
    sendTo(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (hidden)
        handOnActivationOfHidden(w);
    if (shown || hidden || !(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE))
        settlePointer(w.get(), oldOnScreen);
    return TRUE;
}

// Answers which surface a window draws on, where its origin lies there and which part may be
// painted. A hidden window still succeeds, with an empty visible region; false means there is no
// window or no surface.
bool windowDrawTarget(HWND hwnd, bool wholeWindow, WindowDrawTarget& out) {
    auto lock = lockWm();
    auto w = windowOf(hwnd);
    if (!w || !w->parent)
        return false;
    Window* top = topLevelOf(w.get());
    if (!top->surface)
        return false;
    POINT o = originInTop(w.get(), top);
    Region vis;
    if (reallyVisible(w.get())) {
        vis = wholeWindow ? Region(0, 0, w->width(), w->height())
                          : Region(w->client.left, w->client.top, w->client.right, w->client.bottom);
        if (w->shape)
            vis.intersect(*w->shape);
        vis.offset(o.x, o.y);
        // Climbs to the top-level window, cutting the region at each ancestor by its client area
        // and its shape. All regions are in the top-level window's coordinates, so each is shifted
        // before use.
        for (Window* a = w.get(); a != top; a = a->parent) {
            Window* p = a->parent;
            POINT po = originInTop(p, top);
            vis.intersect(Region(offsetRect(p->client, po.x, po.y)));
            if (p->shape)
                vis.intersect(Region(*p->shape).offset(po.x, po.y));
            if (a->style & WS_CLIPSIBLINGS) {
                // Siblings come front to back, so those before `a` cover it and the loop stops on
                // reaching it. This applies to each ancestor that has WS_CLIPSIBLINGS as well as
                // to the window itself.
                for (auto& s : p->children) {
                    if (s.get() == a)
                        break;
                    if (!s->visibleFlag())
                        continue;
                    POINT so = originInTop(s.get(), top);
                    vis.subtract(windowArea(s.get()).offset(so.x, so.y));
                }
            }
        }
        if (w->style & WS_CLIPCHILDREN) {
            for (auto& c : w->children) {
                if (!c->visibleFlag())
                    continue;
                POINT co = originInTop(c.get(), top);
                vis.subtract(windowArea(c.get()).offset(co.x, co.y));
            }
        }
        vis.intersect(Region(0, 0, top->surface->width, top->surface->height));
    }
    out.surface = top->surface;
    // Drawing on the whole window starts at its outer corner, client drawing at the corner of the
    // client area.
    out.origin = wholeWindow ? o : POINT{o.x + w->client.left, o.y + w->client.top};
    out.visible = std::move(vis);
    return true;
}

// An empty answer means either that the window does not exist or that it has no region.
std::optional<Region> windowShape(HWND hwnd) {
    auto lock = lockWm();
    auto w = windowOf(hwnd);
    if (!w)
        return std::nullopt;
    return w->shape;
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return setWindowPosImpl(hwnd, insertAfter, x, y, cx, cy, flags);
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // The null insert-after handle has no effect, because SWP_NOZORDER keeps the order as it is.
    return setWindowPosImpl(hwnd, nullptr, x, y, width, height,
                            SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
    // Without SWP_NOACTIVATE this also activates a visible, enabled top-level window.
    return setWindowPosImpl(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Turns a show command into flags, a target rectangle and state bits, then leaves the work to
// setWindowPosImpl. The result says whether the window was visible before, not whether the call
// succeeded.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    bool wasVisible, isMax, isMin, child;
    {
        auto lock = lockWm();
        wasVisible = w->visibleFlag();
        isMax = (w->style & WS_MAXIMIZE) != 0;
        isMin = (w->style & WS_MINIMIZE) != 0;
        child = w->isChild();
    }
    // Starts from a request that moves nothing; the move and size flags are cleared later only if
    // the command yields a target rectangle.
    UINT flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
    RECT target{};
    bool place = false;
    DWORD setState = 0, clearState = 0;
    switch (cmd) {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        flags |= SWP_HIDEWINDOW | SWP_NOACTIVATE;
        break;
    case SW_SHOWMAXIMIZED:
        flags |= SWP_SHOWWINDOW;
        if (!isMax) {
            auto lock = lockWm();
            // A minimized window sits at its parking place, so its rect must not replace the
            // normal rectangle saved when it was minimized.
            if (!isMin)
                w->normal = w->rect;
            target = maximizedRect(w.get());
            place = true;
            setState = WS_MAXIMIZE;
            clearState = WS_MINIMIZE;
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        flags |= SWP_SHOWWINDOW;
        if (cmd != SW_SHOWMINIMIZED)
            flags |= SWP_NOACTIVATE;
        if (!isMin) {
            auto lock = lockWm();
            if (!isMax)
                w->normal = w->rect;
            // Remembers that the window was maximized, so that a later SW_RESTORE can bring it
            // back that way.
            w->restoreToMaximized = isMax;
            int mw = GetSystemMetrics(SM_CXMINIMIZED), mh = GetSystemMetrics(SM_CYMINIMIZED);
            POINT p = w->minPos.x != -1 ? w->minPos : POINT{kMinimizedX, kMinimizedY};
            target = RECT{p.x, p.y, p.x + mw, p.y + mh};
            place = true;
            setState = WS_MINIMIZE;
            clearState = WS_MAXIMIZE;
        }
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWDEFAULT:
        flags |= SWP_SHOWWINDOW;
        if (cmd == SW_SHOWNOACTIVATE)
            flags |= SWP_NOACTIVATE;
        if (isMin || isMax) {
            auto lock = lockWm();
            // Only SW_RESTORE returns a minimized window to its maximized state. The other
            // commands in this group go straight to the normal rectangle.
            if (isMin && w->restoreToMaximized && cmd == SW_RESTORE) {
                target = maximizedRect(w.get());
                setState = WS_MAXIMIZE;
                clearState = WS_MINIMIZE;
            } else {
                target = w->normal;
                clearState = WS_MINIMIZE | WS_MAXIMIZE;
            }
            w->restoreToMaximized = false;
            place = true;
        }
        break;
    case SW_SHOW: flags |= SWP_SHOWWINDOW; break;
    case SW_SHOWNA: flags |= SWP_SHOWWINDOW | SWP_NOACTIVATE; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    if (child)
        flags |= SWP_NOACTIVATE;
    // WM_SHOWWINDOW goes out only when visibility changes; minimizing a window that is already
    // visible does not send it.
    bool showing = (flags & SWP_SHOWWINDOW) && !wasVisible;
    if (showing || cmd == SW_HIDE)
        sendTo(w, WM_SHOWWINDOW, showing ? TRUE : FALSE, 0);
    if (!windowOf(hwnd))
        return wasVisible;
    if (place) {
        {
            auto lock = lockWm();
            // The state bits must change before setWindowPosImpl runs, as it reads them to decide
            // whether the new rectangle becomes the normal one.
            w->style = (w->style & ~clearState) | setState;
        }
        flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
        // The frame is recalculated even if the target has the size the window already has.
        flags |= SWP_FRAMECHANGED;
        setWindowPosImpl(hwnd, nullptr, target.left, target.top, target.right - target.left,
                         target.bottom - target.top, flags);
    } else {
        setWindowPosImpl(hwnd, nullptr, 0, 0, 0, 0, flags);
    }
    // A window minimized without activation hands the activation on.
    if (setState == WS_MINIMIZE && cmd != SW_SHOWMINIMIZED && windowOf(hwnd))
        handOnActivationOfHidden(w);
    return wasVisible;
}

BOOL WINAPI IsZoomed(HWND hwnd) {
    auto w = windowOf(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

BOOL WINAPI IsIconic(HWND hwnd) {
    auto w = windowOf(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
    auto w = checkedWindow(hwnd);
    if (!w || !p) {
        if (w)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = lockWm();
    p->length = sizeof *p;
    p->flags = w->restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
    // The minimized bit is tested first, and a window that is neither minimized nor maximized
    // reports whether it is visible.
    p->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                 : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                 : w->visibleFlag()          ? SW_SHOWNORMAL
                                             : SW_HIDE;
    p->ptMinPosition = w->minPos;
    p->ptMaxPosition = w->maxPos;
    // While minimized or maximized, rect holds that state's place, so the saved normal rectangle
    // is reported instead.
    p->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->rect;
    return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    // The length field must be filled in by the caller; a mismatch is refused before anything is
    // stored.
    if (!p || p->length != sizeof *p) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool normalState;
    {
        auto lock = lockWm();
        w->normal = p->rcNormalPosition;
        if (p->flags & WPF_SETMINPOSITION)
            w->minPos = p->ptMinPosition;
        w->maxPos = p->ptMaxPosition;
        w->restoreToMaximized = (p->flags & WPF_RESTORETOMAXIMIZED) != 0;
        normalState = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
    }
    const RECT& r = p->rcNormalPosition;
    // A minimized or maximized window only has its normal rectangle stored, to be used when it is
    // restored. A normal one moves there at once, before ShowWindow applies the requested state.
    if (normalState)
        setWindowPosImpl(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, static_cast<int>(p->showCmd));
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    auto w = checkedWindow(hwnd);
    if (!w || !rect) {
        if (w)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = lockWm();
    POINT o = screenOrigin(w.get());
    *rect = RECT{o.x, o.y, o.x + w->width(), o.y + w->height()};
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    auto w = checkedWindow(hwnd);
    if (!w || !rect) {
        if (w)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = lockWm();
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Works outward from a wanted client rectangle. With insets of 4 and a caption of 18, (0, 0,
    // 200, 100) becomes (-4, -22, 204, 104); a menu raises the top by one menu bar more.
    RECT in = nonClientInsets(style, exStyle);
    rect->left -= in.left;
    rect->top -= in.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
    auto w = checkedWindow(hwnd);
    if (!w || !point)
        return FALSE;
    auto lock = lockWm();
    POINT o = clientScreenOrigin(w.get());
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
    auto w = checkedWindow(hwnd);
    if (!w || !point)
        return FALSE;
    auto lock = lockWm();
    POINT o = clientScreenOrigin(w.get());
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    // A null handle or the desktop stands for screen coordinates, whose origin is (0, 0).
    POINT a{0, 0}, b{0, 0};
    auto lock = lockWm();
    if (from && from != GetDesktopWindow()) {
        auto w = checkedWindow(from);
        if (!w)
            return 0;
        a = clientScreenOrigin(w.get());
    }
    if (to && to != GetDesktopWindow()) {
        auto w = checkedWindow(to);
        if (!w)
            return 0;
        b = clientScreenOrigin(w.get());
    }
    // Both handles are checked before any point is touched. With client origins at (100, 50) and
    // (30, 20), each point shifts by (70, 30), and the same shift is returned packed into two
    // 16-bit halves.
    int dx = a.x - b.x, dy = a.y - b.y;
    if (points)
        for (UINT i = 0; i < count; ++i) {
            points[i].x += dx;
            points[i].y += dy;
        }
    // A result of 0 can mean failure or no shift at all. Clearing the last error lets the caller
    // tell them apart.
    SetLastError(0);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WINAPI WindowFromPoint(POINT point) { return hitTestPoint(point); }

// Looks only at direct children, front to back, with the point in the parent's client coordinates.
// A point outside the client area gives null; one that hits no child gives the parent itself.
HWND WINAPI ChildWindowFromPointEx(HWND parentHwnd, POINT pt, UINT flags) {
    auto p = checkedWindow(parentHwnd);
    if (!p)
        return nullptr;
    auto lock = lockWm();
    RECT cr{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    if (!p->parent)
        cr = p->rect;
    if (pt.x < cr.left || pt.y < cr.top || pt.x >= cr.right || pt.y >= cr.bottom)
        return nullptr;
    for (auto& c : p->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !c->visibleFlag())
            continue;
        if ((flags & CWP_SKIPDISABLED) && !c->enabledFlag())
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT))
            continue;
        if (windowArea(c.get()).contains(pt.x - c->rect.left, pt.y - c->rect.top))
            return c->hwnd;
    }
    return parentHwnd;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

int WINAPI SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    std::optional<Region> shape;
    if (region) {
        auto r = regionOf(region);
        if (!r) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        // The shape is copied out before the handle is deleted, since `r` refers to the object
        // behind it.
        shape = *r;
        // The window owns the region now; its handle is spent.
        DeleteObject(region);
    }
    {
        auto lock = lockWm();
        bool vis = reallyVisible(w.get());
        RECT old = w->rect;
        // A null region leaves `shape` empty, which gives the window its full rectangle back.
        w->shape = std::move(shape);
        if (redraw && vis) {
            invalidateParentArea(w.get(), old);
            invalidateWindow(w.get(), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    }
    // The whole surface is marked dirty whatever `redraw` says, because a new outline changes what
    // should be seen of pixels already drawn.
    if (w->surface && w->shownToPresenter)
        surfaceDirty(hwnd, RECT{0, 0, w->surface->width, w->surface->height});
    return 1;
}

int WINAPI GetWindowRgn(HWND hwnd, HRGN region) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    auto r = regionOf(region);
    if (!r)
        return 0;
    auto lock = lockWm();
    // Returns 0 for a window without a region and leaves the caller's region untouched.
    if (!w->shape)
        return 0;
    *r = *w->shape;
    return r->complexity();
}

}  // extern "C"
