// The paint cycle: update regions per window, invalidation and validation,
// WM_PAINT through BeginPaint/EndPaint with WM_NCPAINT and WM_ERASEBKGND, and
// window DCs made through GDI.
#include "gdi_p.h"
#include "window_p.h"

#include <functional>

namespace lh::win32 {

namespace {

Region clientBounds(const Window* w) {
    // The client rectangle is stored as an offset inside the window, so only its size is kept: {4,
    // 30, 204, 130} becomes (0, 0, 200, 100), the space update regions use.
    return Region(0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
}

// Decides whether a redraw reaches the children. RDW_ALLCHILDREN wins if both flags are set; with
// neither, a parent that doesn't clip its children takes them along, since its own drawing can
// cover them.
bool includeChildren(const Window* w, UINT flags) {
    if (flags & RDW_ALLCHILDREN)
        return true;
    if (flags & RDW_NOCHILDREN)
        return false;
    return !(w->style & WS_CLIPCHILDREN);
}

// The update region moved to surface coordinates (for the DC's clip).
std::optional<Region> toSurface(HWND hwnd, const Region& clientArea) {
    WindowDrawTarget t;
    if (!windowDrawTarget(hwnd, false, t))
        return std::nullopt;
    return Region(clientArea).offset(t.origin.x, t.origin.y);
}

// Sends WM_NCPAINT and WM_ERASEBKGND when owed, without validating (RDW_ERASENOW).
void eraseNow(const std::shared_ptr<Window>& w) {
    bool nc, erase;
    Region area;
    {
        // The owed flags are taken and cleared in one locked step, before any message goes out. An
        // invalidation made by a handler then sets them afresh and isn't lost. The update region
        // stays, so WM_PAINT still follows.
        auto lock = lockWm();
        nc = w->ncPaint;
        erase = w->erase && !w->update.empty();
        area = w->update;
        w->ncPaint = false;
        w->erase = false;
    }
    if (nc)
        sendTo(w, WM_NCPAINT, 1, 0);
    if (!erase)
        return;
    auto clip = toSurface(w->hwnd, area);
    HDC dc = createWindowDC(w->hwnd, false, clip ? &*clip : nullptr);
    if (!dc)
        return;
    // A zero answer means the window did not erase its background.
    if (!sendTo(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) {
        auto lock = lockWm();
        w->erase = true;  // still owed to BeginPaint's caller
    }
    releaseWindowDC(dc);
}

// Paints the window first, then its children, recursively. With eraseOnly the update regions
// survive; otherwise WM_PAINT is sent directly instead of waiting for the message loop.
void paintNow(const std::shared_ptr<Window>& w, UINT flags, bool eraseOnly) {
    bool needs;
    // Handles, not pointers, are kept because the messages sent below run window procedures, which
    // may destroy children or change the list. Each one is looked up again before use.
    std::vector<HWND> kids;
    {
        auto lock = lockWm();
        needs = windowNeedsPaint(w.get());
        if (includeChildren(w.get(), flags) || (flags & RDW_UPDATENOW))
            for (auto& c : w->children)
                kids.push_back(c->hwnd);
    }
    if (needs) {
        if (eraseOnly)
            eraseNow(w);
        else
            sendTo(w, WM_PAINT, 0, 0);
    }
    if (!includeChildren(w.get(), flags))
        return;
    for (HWND k : kids)
        if (auto c = windowOf(k))
            paintNow(c, flags, eraseOnly);
}

// Turns the caller's arguments into a region in client coordinates. A region handle takes
// precedence over a rectangle; with neither, whole is set and out is left alone. An empty
// rectangle is therefore not the same as a null one: it selects nothing.
bool regionArgument(HWND hwnd, HRGN rgn, const RECT* rect, Region& out, bool& whole) {
    whole = false;
    if (rgn) {
        auto r = regionOf(rgn);
        if (!r) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        out = *r;
        return true;
    }
    if (rect) {
        out = Region(*rect);
        return true;
    }
    (void)hwnd;
    whole = true;
    return true;
}

}  // namespace

// Changes only the paint state and sends no messages; the caller holds the manager lock. A null
// clientArea means the whole client area. The desktop, which has no parent, is ignored.
void invalidateWindow(Window* w, const Region* clientArea, UINT flags) {
    if (!w || !w->parent)
        return;
    Region area = clientBounds(w);
    if (clientArea)
        area.intersect(*clientArea);
    if (flags & RDW_INVALIDATE) {
        // An area wholly outside the client area adds nothing, and RDW_ERASE is then ignored too.
        // The erase flag is only ever added here, so invalidating without RDW_ERASE keeps an erase
        // already owed.
        if (!area.empty()) {
            w->update.unite(area);
            if (flags & RDW_ERASE)
                w->erase = true;
        }
        if (flags & RDW_FRAME)
            w->ncPaint = true;
    }
    if (flags & RDW_VALIDATE) {
        w->update.subtract(area);
        // Partial validation keeps the erase owed. With an update region of (0, 0, 100, 80),
        // validating the top 30 rows leaves rows 30 to 80 and the flag; validating the rest clears
        // it.
        if (w->update.empty() || (flags & RDW_NOERASE))
            w->erase = false;
        if (flags & RDW_NOFRAME)
            w->ncPaint = false;
    }
    if (flags & RDW_INTERNALPAINT)
        w->internalPaint = true;
    if (flags & RDW_NOINTERNALPAINT)
        w->internalPaint = false;
    if (includeChildren(w, flags)) {
        for (auto& c : w->children) {
            if (!c->visibleFlag())
                continue;
            RECT wr = c->rect;
            if (!area.intersects(wr) && clientArea)
                continue;
            if ((flags & RDW_INVALIDATE) && (flags & RDW_FRAME))
                c->ncPaint = true;
            // Moves the area from this window's client coordinates to the child's. For a child at
            // left 20 with a client offset of 2, x = 30 becomes 8. The recursive call clips the
            // result to the child's client area.
            Region childArea = Region(area).offset(-(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
            invalidateWindow(c.get(), &childArea, flags & ~RDW_FRAME);
        }
    }
    // Lets a thread waiting for messages look again at whether a paint is due.
    if (w->queue)
        w->queue->wake();
}

// A hidden window, or one with a hidden ancestor, keeps its update region but gets no paint until
// it is visible.
bool windowNeedsPaint(const Window* w) {
    if (!w->parent || !reallyVisible(w))
        return false;
    return !w->update.empty() || w->ncPaint || w->internalPaint;
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
    std::vector<HWND> targets;
    // A null window means every top-level window with all its children, and the area arguments are
    // dropped.
    if (!hwnd) {
        auto lock = lockWm();
        for (auto& t : wm().desktop->children)
            targets.push_back(t->hwnd);
        flags |= RDW_ALLCHILDREN;
        rect = nullptr;
        rgn = nullptr;
    } else {
        if (!checkedWindow(hwnd))
            return FALSE;
        targets.push_back(hwnd);
    }
    for (HWND h : targets) {
        // Painting an earlier target can destroy a later one, so a handle that has gone stale is
        // skipped.
        auto w = windowOf(h);
        if (!w)
            continue;
        Region area;
        bool whole;
        if (!regionArgument(h, rgn, rect, area, whole))
            return FALSE;
        {
            auto lock = lockWm();
            if (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT))
                invalidateWindow(w.get(), whole ? nullptr : &area, flags);
        }
        // This runs after the lock's scope has ended, because it calls window procedures.
        // RDW_UPDATENOW takes precedence over RDW_ERASENOW.
        if (flags & RDW_UPDATENOW)
            paintNow(w, flags, false);
        else if (flags & RDW_ERASENOW)
            paintNow(w, flags, true);
    }
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN | (rect ? 0 : RDW_NOINTERNALPAINT));
}

BOOL WINAPI ValidateRgn(HWND hwnd, HRGN rgn) { return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN); }

BOOL WINAPI UpdateWindow(HWND hwnd) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    // RDW_ALLCHILDREN makes the walk go through windows with WS_CLIPCHILDREN as well.
    paintNow(w, RDW_UPDATENOW | RDW_ALLCHILDREN, false);
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    bool any;
    {
        auto lock = lockWm();
        any = !w->update.empty();
        // Copied before the erase below, whose handlers may change the update region. Reading it
        // validates nothing.
        if (rect)
            *rect = w->update.bounds();
    }
    if (any && erase)
        eraseNow(w);
    return any ? TRUE : FALSE;
}

int WINAPI GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    auto r = regionOf(rgn);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    bool any;
    {
        auto lock = lockWm();
        *r = w->update;
        any = !w->update.empty();
    }
    if (any && erase)
        eraseNow(w);
    return r->complexity();
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    auto w = checkedWindow(hwnd);
    if (!w || !ps) {
        if (w)
            SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Region area;
    bool nc, erase;
    {
        // Taking the region and clearing all four paint states together validates the window
        // before any handler runs. Whatever is invalidated from here on belongs to the next
        // WM_PAINT.
        auto lock = lockWm();
        area = w->update;
        nc = w->ncPaint;
        erase = w->erase;
        w->update = Region();
        w->ncPaint = false;
        w->erase = false;
        w->internalPaint = false;
    }
    if (nc)
        sendTo(w, WM_NCPAINT, 1, 0);
    auto clip = toSurface(hwnd, area);
    Region none;
    // Without a draw target the clip is an empty region, not null, since null would ask for a DC
    // with no extra clip.
    HDC dc = createWindowDC(hwnd, false, clip ? &*clip : &none);
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->rcPaint = area.bounds();
    // fErase tells the caller that the background is still to be erased: either the handler
    // answered 0 or there was no DC to erase with.
    if (dc && erase)
        ps->fErase = sendTo(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    else
        ps->fErase = erase ? TRUE : FALSE;
    return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps)
        return FALSE;
    if (ps->hdc)
        releaseWindowDC(ps->hdc);
    // The window may have been destroyed while painting; the DC is already released, so that still
    // counts as success.
    auto w = windowOf(hwnd);
    if (!w)
        return TRUE;
    WindowDrawTarget t;
    if (windowDrawTarget(hwnd, false, t)) {
        const RECT& r = ps->rcPaint;
        auto lock = lockWm();
        Window* top = topLevelOf(w.get());
        if (top->shownToPresenter) {
            HWND th = top->hwnd;
            // rcPaint is in client coordinates and the presenter takes surface ones. With the
            // origin at (4, 30), {10, 10, 50, 40} becomes {14, 40, 54, 70}.
            RECT dirty{r.left + t.origin.x, r.top + t.origin.y, r.right + t.origin.x, r.bottom + t.origin.y};
            lock.unlock();
            surfaceDirty(th, dirty);
        }
    }
    return TRUE;
}

HDC WINAPI GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
    if (!hwnd)
        return createWindowDC(nullptr, false, nullptr);
    auto w = checkedWindow(hwnd);
    if (!w)
        return nullptr;
    bool whole = (flags & DCX_WINDOW) != 0;
    // A clip handle without either flag is ignored.
    if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        auto r = regionOf(clip);
        if (!r)
            return createWindowDC(hwnd, whole, nullptr);
        // The clip region is in screen coordinates; the DC's extra clip in surface coordinates.
        Region extra;
        {
            auto lock = lockWm();
            Window* top = topLevelOf(w.get());
            // With the top-level window at (100, 50), a screen clip of {120, 60, 200, 90} becomes
            // {20, 10, 100, 40}. Excluding subtracts this from the full window rectangle.
            Region moved = Region(*r).offset(-top->rect.left, -top->rect.top);
            if (flags & DCX_INTERSECTRGN) {
                extra = moved;
            } else {
                extra = Region(0, 0, top->width(), top->height());
                extra.subtract(moved);
            }
        }
        return createWindowDC(hwnd, whole, &extra);
    }
    return createWindowDC(hwnd, whole, nullptr);
}

HDC WINAPI GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, 0); }

HDC WINAPI GetWindowDC(HWND hwnd) {
    if (!hwnd)
        return GetDCEx(nullptr, nullptr, 0);
    return GetDCEx(hwnd, nullptr, DCX_WINDOW);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    // Asked before the release, while the DC still exists.
    HWND owner = windowOfDC(hdc);
    if (!releaseWindowDC(hdc))
        return 0;
    (void)hwnd;
    if (auto w = windowOf(owner)) {
        auto lock = lockWm();
        Window* top = topLevelOf(w.get());
        if (top->shownToPresenter && top->surface) {
            HWND th = top->hwnd;
            // Nothing here records what was drawn through the DC, so the whole surface is reported
            // as changed, unlike EndPaint, which has a paint rectangle.
            RECT all{0, 0, top->surface->width, top->surface->height};
            lock.unlock();
            surfaceDirty(th, all);
        }
    }
    return 1;
}

HWND WINAPI WindowFromDC(HDC hdc) { return windowOfDC(hdc); }

}  // extern "C"
