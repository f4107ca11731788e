// Scroll bars and sliders: four controls (decrement and increment buttons, the
// track and the thumb inside it) sharing one state.
#include "Internal.h"

#include "win32.h"

#include <algorithm>

namespace trl {

namespace {

// Accepts the name of any part, because buildScroll gives the buttons, track and thumb the same
// ScrollState, and answers with the track. Null for an unknown name or a control without scroll
// state, which the exported functions below turn into a 0 result.
Control* bar(HWND screen, const char* name) {
    Control* c = findControl(screen, name);
    if (!c || !c->scroll)
        return nullptr;
    return c->scroll->track;
}

int trackLength(const ScrollState& st) {
    RECT rc;
    GetClientRect(st.track->hwnd, &rc);
    return st.vertical ? rc.bottom : rc.right;
}

// The fixed thumbLength is the floor; a proportional bar may grow beyond it. With range 0..90,
// page 10 and a track of 200, the span is 90 + 10 = 100 and the thumb gets 200 * 10 / 100 = 20
// pixels.
int thumbLen(const ScrollState& st) {
    int len = trackLength(st);
    int t = st.thumbLength;
    if (st.proportional && st.page > 0) {
        long long span = (long long)(st.max - st.min) + st.page;
        if (span > 0)
            t = std::max(t, int((long long)len * st.page / span));
    }
    // Capping at the track's length keeps the free travel computed by the callers from going
    // negative.
    return std::min(t, len);
}

// The position a thumb offset (its leading edge along the track) stands for.
int positionAt(const ScrollState& st, int offset) {
    int free = trackLength(st) - thumbLen(st);
    // With no room to travel or a range of one value there is nothing to map; leaving here also
    // keeps the division below from dividing by zero.
    if (free <= 0 || st.max <= st.min)
        return st.min;
    offset = std::clamp(offset, 0, free);
    long long range = (long long)st.max - st.min;
    // Adding half of free rounds to the nearest position. With free 100 and range 10, offset 24
    // gives 290 / 100 = 2 and offset 26 gives 310 / 100 = 3. The product is 64 bits wide so large
    // ranges do not overflow.
    return st.min + int((offset * range + free / 2) / free);
}

}  // namespace

// The reverse of positionAt: it turns the position into a pixel offset and moves the thumb there.
// Run it after changing pos, the range, the page or the proportional flag, as none of them moves
// the thumb by itself. Does nothing while a part is absent.
void layoutThumb(ScrollState& st) {
    if (!st.track || !st.thumb)
        return;
    RECT rc;
    GetClientRect(st.track->hwnd, &rc);
    int len = thumbLen(st), free = trackLength(st) - len;
    int offset = 0;
    // Range 0..90, position 45, track 200 and thumb 20 leave 180 pixels free, so the offset is 45
    // * 180 / 90 = 90. An empty range leaves the thumb at the start.
    if (st.max > st.min && free > 0)
        offset = int((long long)(st.pos - st.min) * free / ((long long)st.max - st.min));
    if (st.vertical)
        MoveWindow(st.thumb->hwnd, 0, offset, rc.right, len, TRUE);
    else
        MoveWindow(st.thumb->hwnd, offset, 0, len, rc.bottom, TRUE);
    st.track->invalidate();
    st.thumb->invalidate();
}

// Stores the clamped position and moves the thumb only if it changed. An unfinished step is
// announced as TRLN_SCROLLING, and only on a change; a finished one is announced as TRLN_SCROLLED
// even when the position stayed the same.
void scrollSet(ScrollState& st, int pos, bool notifyUser, bool finished) {
    // std::clamp needs its upper bound not to be below the lower one, hence the inner max.
    pos = std::clamp(pos, st.min, std::max(st.min, st.max));
    bool changed = pos != st.pos;
    st.pos = pos;
    if (changed)
        layoutThumb(st);
    if (!notifyUser)
        return;
    Control* t = st.track;
    // A copy, because wParam carries a pointer to these characters and a handler may close the
    // screen, and the track with it, during the notice.
    std::string name = t->name;
    if (changed && !finished)
        notify(t->screen, name, TRLN_SCROLLING, WPARAM(name.c_str()), pos);
    else if (finished)
        notify(t->screen, name, TRLN_SCROLLED, WPARAM(name.c_str()), pos);
}

LRESULT scrollMouse(Control* c, UINT msg, WPARAM w, LPARAM l) {
    ScrollState& st = *c->scroll;
    // The casts to short keep the sign: with the mouse captured, the pointer can be left of or
    // above the thumb, which gives negative coordinates.
    POINT pt{short(LOWORD(l)), short(HIWORD(l))};
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (c->part == Part::ScrollThumb) {
            SetCapture(c->hwnd);
            c->tracking = true;
            // Remembers where inside the thumb it was grabbed. WM_MOUSEMOVE subtracts this, so the
            // thumb does not jump its leading edge to the pointer.
            c->dragOffset = st.vertical ? pt.y : pt.x;
            c->invalidate();
        } else {
            // A press on the track pages towards the pointer.
            RECT th;
            GetWindowRect(st.thumb->hwnd, &th);
            // Maps the rectangle as two points from screen to client coordinates, so that it can
            // be compared with the pointer.
            MapWindowPoints(nullptr, c->hwnd, reinterpret_cast<POINT*>(&th), 2);
            int at = st.vertical ? pt.y : pt.x;
            int lead = st.vertical ? th.top : th.left;
            // Without a page size a press still moves by one.
            int step = st.page > 0 ? st.page : 1;
            // Both are saved before the first notice, since its handler may close the screen and
            // take the control and its scroll state along.
            Screen* screen = c->screen;
            HWND screenWindow = screen->hwnd;
            scrollSet(st, st.pos + (at < lead ? -step : step), true, false);
            // The state is touched again only if the window still belongs to the same screen. This
            // second call moves nothing; it sends the closing TRLN_SCROLLED.
            if (screenOf(screenWindow) == screen)
                scrollSet(st, st.pos, true, true);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (c->part == Part::ScrollThumb && c->tracking) {
            // Measured in the track's coordinates because the thumb itself moves during the drag.
            // Grabbed at 5 and now at 65 in the track, the thumb's leading edge belongs at 60.
            POINT inTrack = pt;
            MapWindowPoints(c->hwnd, st.track->hwnd, &inTrack, 1);
            int offset = (st.vertical ? inTrack.y : inTrack.x) - c->dragOffset;
            int pos = positionAt(st, offset);
            // Several pixels can map to one position; moves within it cause neither layout nor
            // notice.
            if (pos != st.pos) {
                st.pos = pos;
                layoutThumb(st);
                // Switching tracking off silences only these steps; the release still reports the
                // final position.
                if (st.tracking)
                    notify(st.track->screen, st.track->name, TRLN_SCROLLING, WPARAM(st.track->name.c_str()), st.pos);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (c->part == Part::ScrollThumb && c->tracking) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that branch
            // then finds no drag to end.
            c->tracking = false;
            ReleaseCapture();
            c->invalidate();
            notify(st.track->screen, st.track->name, TRLN_SCROLLED, WPARAM(st.track->name.c_str()), st.pos);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Capture lost in mid-drag ends the drag without TRLN_SCROLLED and leaves the position
        // where the last move put it.
        if (c->tracking) {
            c->tracking = false;
            c->invalidate();
        }
        return 0;
    default: return DefWindowProcA(c->hwnd, msg, w, l);
    }
}

// Cuts the control's box into button, track and button along its axis and ties the parts together
// through one shared ScrollState. For a vertical box from 0 to 100 with buttons of 16, the
// decrement button takes 0..16, the track 16..84 and the increment button 84..100.
void buildScroll(Screen* s, const ControlDef& def, DWORD extra) {
    auto st = std::make_shared<ScrollState>();
    const ScrollParts& sp = def.scroll;
    st->vertical = sp.vertical;
    st->thumbLength = sp.thumbLength;
    DWORD style = WS_CHILD | (def.hidden ? 0 : WS_VISIBLE) | WS_CLIPSIBLINGS | extra;
    const Box& b = def.rect;
    int bl = sp.buttonLength;
    RECT decR, incR, trackR;
    if (sp.vertical) {
        decR = {b.left, b.top, b.right, b.top + bl};
        incR = {b.left, b.bottom - bl, b.right, b.bottom};
        trackR = {b.left, b.top + bl, b.right, b.bottom - bl};
    } else {
        decR = {b.left, b.top, b.left + bl, b.bottom};
        incR = {b.right - bl, b.top, b.right, b.bottom};
        trackR = {b.left + bl, b.top, b.right - bl, b.bottom};
    }
    auto part = [&](const std::string& name, Part p, const RECT& r, HWND parent, const ImageRef* imgs, int n) {
        ControlDef d = def;
        d.name = name;
        // The definition is copied whole, so its images are wiped first and a part shows only
        // those passed for it.
        for (auto& i : d.images) i = {};
        for (int k = 0; k < n; ++k) d.images[k] = imgs[k];
        Control* c = createControl(s, d, p, nullptr, parent, r, style);
        if (!c)
            return c;
        // Each part holds a share of the state, so it lives as long as the last of them.
        c->scroll = st;
        if (s->skin)
            for (int k = 0; k < n; ++k)
                if (const Pixmap* img = s->skin->image(imgs[k].file)) {
                    c->images[k] = dibFromPixmap(*img);
                    c->slice[k] = imgs[k].slice;
                }
        return c;
    };
    // With a button length of 0 no buttons are made and the track fills the box.
    if (bl > 0) {
        st->dec = part(def.name + "_dec", Part::ScrollDec, decR, nullptr, sp.dec, SlotCount);
        st->inc = part(def.name + "_inc", Part::ScrollInc, incR, nullptr, sp.inc, SlotCount);
    }
    ImageRef trackImgs[1] = {sp.track};
    // The track bears the bar's plain name, the other parts a suffix; notices therefore go out
    // under the name in the layout.
    st->track = part(def.name, Part::ScrollTrack, trackR, nullptr, trackImgs, 1);
    if (!st->track)
        return;
    // Only a starting size: layoutThumb below sets the real one. The thumb is a child of the
    // track, so its offset counts from the track's start.
    RECT thumbR = trackR;
    ImageRef thumbImgs[3] = {sp.thumb, {}, sp.thumbPressed};
    st->thumb = part(def.name + "_slider", Part::ScrollThumb, thumbR, st->track->hwnd, thumbImgs, 3);
    // Parts reach the bar through the track.
    for (Control* c : {st->dec, st->inc, st->track, st->thumb})
        if (c)
            c->owner = st->track;
    if (st->thumb)
        layoutThumb(*st);
    if (def.disabled)
        for (Control* c : {st->dec, st->inc, st->track, st->thumb})
            if (c)
                EnableWindow(c->hwnd, FALSE);
}

}  // namespace trl

using namespace trl;

extern "C" {

TRL_API int TrlSetScrollRange(HWND screen, const char* name, int minimum, int maximum) {
    Control* t = bar(screen, name);
    if (!t)
        return 0;
    ScrollState& st = *t->scroll;
    st.min = minimum;
    // A maximum below the minimum collapses the range: 10 and 5 become 10..10. That also gives the
    // clamp on the next line valid bounds.
    st.max = std::max(minimum, maximum);
    st.pos = std::clamp(st.pos, st.min, st.max);
    layoutThumb(st);
    return 1;
}

// Positions outside the range are clamped, not refused. Setting one from the program sends no
// notice; those come from scrollSet and from dragging.
TRL_API int TrlSetScrollPos(HWND screen, const char* name, int position) {
    Control* t = bar(screen, name);
    if (!t)
        return 0;
    ScrollState& st = *t->scroll;
    st.pos = std::clamp(position, st.min, st.max);
    layoutThumb(st);
    return 1;
}

TRL_API int TrlSetScrollPage(HWND screen, const char* name, int page) {
    Control* t = bar(screen, name);
    if (!t)
        return 0;
    // Page 0 means single steps on a track press and a thumb of the fixed length.
    t->scroll->page = std::max(0, page);
    layoutThumb(*t->scroll);
    return 1;
}

TRL_API int TrlSetScrollLine(HWND screen, const char* name, int step) {
    Control* t = bar(screen, name);
    if (!t)
        return 0;
    // The thumb's size and place do not depend on the line step, so no layout is needed.
    t->scroll->line = std::max(1, step);
    return 1;
}

// Each output pointer may be null if the caller does not want that value.
TRL_API int TrlGetScrollInfo(HWND screen, const char* name, int* minimum, int* maximum, int* position) {
    Control* t = bar(screen, name);
    if (!t)
        return 0;
    if (minimum) *minimum = t->scroll->min;
    if (maximum) *maximum = t->scroll->max;
    if (position) *position = t->scroll->pos;
    return 1;
}

TRL_API int TrlGetScrollPage(HWND screen, const char* name) {
    Control* t = bar(screen, name);
    // 0 stands both for an unknown bar and for a bar without a page size.
    return t ? t->scroll->page : 0;
}

TRL_API int TrlEnableScroll(HWND screen, const char* name, int flag) {
    Control* t = bar(screen, name);
    if (!t)
        return 0;
    t->scroll->proportional = flag != 0;
    layoutThumb(*t->scroll);
    return 1;
}

TRL_API int TrlSetScrollTracking(HWND screen, const char* name, int flag) {
    Control* t = bar(screen, name);
    if (!t)
        return 0;
    t->scroll->tracking = flag != 0;
    return 1;
}

TRL_API int TrlAttachScroll(HWND screen, const char* name, int) { return bar(screen, name) ? 1 : 0; }

// The name selects the part here, so bar() will not do: button names are passed on to
// TrlSetButtonImage. For the track or thumb, states 0 and 1 set the track's image, 2 the thumb's
// normal and 3 its pressed one; other states are refused.
TRL_API int TrlSetScrollImage(HWND screen, const char* name, int state, HGLOBAL dib) {
    Control* c = findControl(screen, name);
    if (!c || !c->scroll)
        return 0;
    if (c->part == Part::ScrollDec || c->part == Part::ScrollInc)
        return TrlSetButtonImage(screen, name, state, dib);
    ScrollState& st = *c->scroll;
    Control* target = nullptr;
    int slot = 0;
    if (state == 0 || state == 1) {
        target = st.track;
        slot = 0;
    } else if (state == 2 || state == 3) {
        target = st.thumb;
        slot = state == 2 ? SlotNormal : SlotPressed;
    }
    if (!target)
        return 0;
    // Copied before the old image is freed, so a failed copy leaves the old one in place. The
    // caller keeps its own handle, and a null dib removes the image.
    HGLOBAL copy = dib ? copyDib(dib) : nullptr;
    if (dib && !copy)
        return 0;
    if (target->images[slot])
        GlobalFree(target->images[slot]);
    target->images[slot] = copy;
    // The slice belonged to the replaced image.
    target->slice[slot] = {};
    target->invalidate();
    return 1;
}

}  // extern "C"
