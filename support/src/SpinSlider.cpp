/*
 * Runs a skinned scroll bar built from separate library windows: two buttons, a track and a
 * slider. Attaching finds the windows by name and hides them; placing or anchoring moves them, and
 * changes of size, range, page or position mark parts as needing a new picture. Setting a part's
 * picture draws the skin over a piece of background, hands it to the library and clears that mark.
 * The scroller at the end wraps one such bar, lays it along the edge of a target window and cuts
 * each part's background from a larger picture.
 */
#include "support/SpinSlider.h"

#include "support/Dib.h"
#include "support/DibUtils.h"
#include "support/OrloExtention.h"
#include "support/SkinTables.h"

#include "orlo/OrloDLL.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Indexed by part number, so the order must match the part constants. The track has the empty
// suffix and answers to the bar's bare name.
const char* const kSuffixes[kPartCount] = {"_dec", "_inc", "", "_slider"};

std::string PartName(const char* bar, int index) { return std::string(bar) + kSuffixes[index]; }

// Measures from the reference's window corner, not its client area, so a border or caption counts:
// a window at x 130 against a reference at x 100 gives left 30.
RECT RectIn(HWND w, HWND reference) {
    RECT r{}, ref{};
    GetWindowRect(w, &r);
    GetWindowRect(reference, &ref);
    OffsetRect(&r, -ref.left, -ref.top);
    return r;
}

}  // namespace

void SpinSlider::Attach(HWND screen, const char* name, int trackPart, int buttonBase, int vertical, HWND owner,
                        Binding binding) {
    screen_ = screen;
    owner_ = owner ? owner : screen;
    // A null name becomes an empty one, and a long name is cut to fit the buffer.
    std::snprintf(name_, sizeof name_, "%s", name ? name : "");
    trackPart_ = trackPart;
    buttonBase_ = buttonBase;
    vertical_ = vertical;
    // SkinScroller::Attach makes this library call itself before it attaches its bar.
    if (binding == kAnnounce)
        TrlAttachScroll(screen, name_, 1);
    for (int i = 0; i < kPartCount; ++i) {
        std::string part = PartName(name_, i);
        HWND w = nullptr;
        // The slider is looked for inside the track first. This relies on the track having a lower
        // index, so that its handle is already stored by this pass.
        if (i == kPartSlider && parts_[kPartTrack])
            w = TrlFindControl(parts_[kPartTrack], part.c_str());
        // The library finds every part of a bar through its screen.
        if (!w)
            w = TrlFindControl(screen, part.c_str());
        parts_[i] = w;
        if (w) {
            RECT r{};
            GetWindowRect(w, &r);
            // These sizes are taken once, here, and Place later cuts the buttons out of its
            // rectangle with them.
            sizes_[i] = {r.right - r.left, r.bottom - r.top};
            showCmd_[i] = 0;
            ShowWindow(w, SW_HIDE);
        }
        needsImage_[i] = 1;
    }
    thickness_ = vertical_ ? sizes_[kPartDec].cx : sizes_[kPartDec].cy;
    // A vertical bar holds to the right edge and a horizontal one to the bottom edge. The track is
    // tied to both ends so that it can stretch, while each button is tied to its own end.
    anchors_[kPartDec] = vertical_ ? (kAnchorRight | kAnchorTop) : (kAnchorLeft | kAnchorBottom);
    anchors_[kPartInc] = kAnchorRight | kAnchorBottom;
    anchors_[kPartTrack] = vertical_ ? (kAnchorRight | kAnchorTop | kAnchorBottom)
                                     : (kAnchorLeft | kAnchorRight | kAnchorBottom);
}

int SpinSlider::HasPart(int index) const { return GetPart(index) && IsWindow(GetPart(index)) ? 1 : 0; }

// A nonzero value is stored for any valid index, but clearing the mark works only while the part
// counts as shown. A hidden part thus keeps its request for a picture.
void SpinSlider::SetPartNeedsImage(int index, int value) {
    if (index < 0 || index >= kPartCount)
        return;
    if (value || showCmd_[index] == SW_SHOW || (parts_[index] && IsWindowVisible(parts_[index])))
        needsImage_[index] = value;
}

// Without force, a range the library already holds returns 0 and leaves the slider's picture
// valid. SetPos and SetPage follow the same pattern.
int SpinSlider::SetRange(int min, int max, int force) {
    if (!force) {
        int lo = 0, hi = 0, pos = 0;
        TrlGetScrollInfo(screen_, name_, &lo, &hi, &pos);
        if (lo == min && hi == max)
            return 0;
    }
    SetPartNeedsImage(kPartSlider, 1);
    return TrlSetScrollRange(screen_, name_, min, max);
}

int SpinSlider::SetPos(int pos, int force) {
    if (!force && GetPos() == pos)
        return 0;
    SetPartNeedsImage(kPartSlider, 1);
    return TrlSetScrollPos(screen_, name_, pos);
}

int SpinSlider::GetPos() {
    int lo = 0, hi = 0, pos = 0;
    TrlGetScrollInfo(screen_, name_, &lo, &hi, &pos);
    return pos;
}

int SpinSlider::SetPage(int page, int force) {
    if (!force && TrlGetScrollPage(screen_, name_) == page)
        return 0;
    SetPartNeedsImage(kPartSlider, 1);
    return TrlSetScrollPage(screen_, name_, page);
}

// Replaces the anchors chosen by Attach, so it has an effect only when called after it.
void SpinSlider::SetAnchors(unsigned bits) {
    for (unsigned& a : anchors_)
        a = bits;
}

// Records where the buttons and track stand relative to the owner. ApplyLayout works from these
// records, so this must run first, while the layout is still the intended one.
void SpinSlider::CaptureLayout() {
    RECT owner{};
    GetWindowRect(owner_, &owner);
    for (int i = 0; i < 3; ++i) {
        if (!parts_[i])
            continue;
        RECT r{};
        GetWindowRect(parts_[i], &r);
        ::CaptureLayout(&offsets_[i], &layoutSizes_[i], &r, &owner);
    }
}

void SpinSlider::ApplyLayout() {
    RECT client{};
    GetClientRect(owner_, &client);
    for (int i = 0; i < 3; ++i) {
        if (!parts_[i])
            continue;
        RECT r = RectIn(parts_[i], GetParent(parts_[i]));
        AnchorRect(&r, &layoutSizes_[i], &offsets_[i], &client, anchors_[i]);
        // Only a part that was really moved asks for a new picture.
        if (MoveWindowIfChanged(parts_[i], &r, 0))
            SetPartNeedsImage(i, 1);
    }
}

// Cuts the rectangle into button, track, button. A horizontal bar from 0 to 200 with 16 pixel
// buttons gets 0 to 16, 16 to 184 and 184 to 200.
int SpinSlider::Place(const RECT* rect, int repaint) {
    if (!rect)
        return 0;
    RECT dec = *rect, inc = *rect, track = *rect;
    if (vertical_) {
        dec.bottom = rect->top + sizes_[kPartDec].cy;
        inc.top = rect->bottom - sizes_[kPartInc].cy;
        // A vertical track keeps its own width from Attach, whereas a horizontal one takes the
        // full height of the rectangle.
        track = {rect->left, dec.bottom, rect->left + sizes_[kPartTrack].cx, inc.top};
    } else {
        dec.right = rect->left + sizes_[kPartDec].cx;
        inc.left = rect->right - sizes_[kPartInc].cx;
        track = {dec.right, rect->top, inc.left, rect->bottom};
    }
    const RECT* places[3] = {&dec, &inc, &track};
    int trackMoved = 0;
    for (int i = 0; i < 3; ++i) {
        if (!parts_[i])
            continue;
        if (MoveWindowIfChanged(parts_[i], places[i], repaint)) {
            SetPartNeedsImage(i, 1);
            if (i == kPartTrack) {
                // The slider is not placed here, but its picture includes background, which
                // changes when the track moves.
                SetPartNeedsImage(kPartSlider, 1);
                trackMoved = 1;
            }
        }
    }
    // After a track move, the next slider picture skips the immediate repaint once; SetPartImage
    // then sets the flag again.
    updateAtOnce_ = trackMoved ? 0 : 1;
    return needsImage_[kPartTrack];
}

void SpinSlider::Show(int cmd) {
    for (int i = 0; i < kPartCount; ++i) {
        showCmd_[i] = cmd;
        if (parts_[i])
            ShowWindow(parts_[i], cmd);
    }
}

// The stored command counts as well as real visibility, because IsWindowVisible reports false for
// a shown part while its parent is hidden.
int SpinSlider::IsTrackShown() const {
    return showCmd_[kPartTrack] == SW_SHOW || (parts_[kPartTrack] && IsWindowVisible(parts_[kPartTrack])) ? 1 : 0;
}

// Nonzero means that the part is shown and also still waits for a picture; a shown part with a
// current picture gives 0.
int SpinSlider::IsPartShown(int index) const {
    if (index < 0 || index >= kPartCount)
        return 0;
    const bool shown = showCmd_[index] == SW_SHOW || (parts_[index] && IsWindowVisible(parts_[index]));
    return shown ? needsImage_[index] : 0;
}

int SpinSlider::GetPartRect(int index, RECT* out, HWND reference) const {
    HWND w = GetPart(index);
    if (!w || !out)
        return 0;
    *out = RectIn(w, reference ? reference : owner_);
    return 1;
}

// Each part goes to the top in turn, so later ones end above earlier ones and the slider lies over
// the track. Sibling clipping keeps the lower windows from painting over it.
void SpinSlider::RaiseParts() {
    for (HWND part : parts_)
        if (part) {
            SetWindowLongA(part, GWL_STYLE, GetWindowLongA(part, GWL_STYLE) | WS_CLIPSIBLINGS);
            SetWindowPos(part, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
}

// The background stays the caller's: the skin is drawn on copies, which are freed here. Returns 0
// for a bad index or a block that fails the check.
int SpinSlider::SetPartImage(int index, HGLOBAL background) {
    if (index < 0 || index > kPartSlider || !CheckPackedDibBlock(background))
        return 0;
    std::string control = PartName(name_, index);
    int w = 0, h = 0;
    {
        // The inner scope ends this view before the block is duplicated below.
        DibView v(background);
        w = v.width;
        h = v.height;
    }
    RECT whole{0, 0, w, h};
    SkinButtonLayout& layout = TheSkinButtonLayout();
    if (index == kPartTrack) {
        HGLOBAL track = OrloDibDuplicate(background);
        layout.DrawPartStretched(track, &whole, trackPart_);
        TrlSetScrollImage(screen_, name_, 0, track);
        GlobalFree(track);
        if (parts_[index])
            InvalidateRect(parts_[index], nullptr, FALSE);
    } else if (index == kPartSlider) {
        HGLOBAL normal = OrloDibDuplicate(background);
        HGLOBAL pressed = OrloDibDuplicate(background);
        // Skin parts follow one another: with trackPart_ 40, the track uses 40, the normal slider
        // 41 and the pressed slider 42.
        layout.DrawPartStretched(normal, &whole, trackPart_ + 1);
        layout.DrawPartStretched(pressed, &whole, trackPart_ + 2);
        TrlSetScrollImage(screen_, name_, 2, normal);
        TrlSetScrollImage(screen_, name_, 3, pressed);
        GlobalFree(normal);
        GlobalFree(pressed);
        if (parts_[index])
            InvalidateRect(parts_[index], nullptr, FALSE);
        if (updateAtOnce_)
            UpdateParts();
        else
            updateAtOnce_ = 1;
    } else {
        // The buttons have indexes 0 and 1, so a base of 500 gives skin ids 500 and 501. A state
        // without a skin image is skipped.
        int id = buttonBase_ + index;
        for (int state = 0; state < 3; ++state) {
            ImagePair* pair = TheSkinImageTable().Find(id, state);
            HGLOBAL image = pair ? COrloExtention::MakeTransparentDibEx(background, pair, nullptr) : nullptr;
            if (!image)
                continue;
            TrlSetButtonImage(screen_, control.c_str(), state, image);
            GlobalFree(image);
        }
        if (parts_[index])
            InvalidateRect(parts_[index], nullptr, FALSE);
    }
    needsImage_[index] = 0;
    return 1;
}

void SpinSlider::SetPartsState(int value) {
    for (int i = 0; i < 3; ++i)
        TrlSetCaptionStyle(screen_, PartName(name_, i).c_str(), value);
}

// The track is painted before the slider that lies over it.
void SpinSlider::UpdateParts() {
    if (parts_[kPartTrack])
        UpdateWindow(parts_[kPartTrack]);
    if (parts_[kPartSlider])
        UpdateWindow(parts_[kPartSlider]);
}

int SkinScroller::Attach(HWND screen, HWND target, const char* name, int trackPart, int buttonBase, int vertical) {
    screen_ = screen;
    target_ = target;
    std::snprintf(name_, sizeof name_, "%s", name ? name : "");
    vertical_ = vertical;
    TrlAttachScroll(screen, name_, 1);
    bar_.Attach(screen, name_, trackPart, buttonBase, vertical, screen);
    bar_.Show(SW_HIDE);
    for (int i = 0; i < kPartCount; ++i)
        if (HWND w = bar_.GetPart(i))
            SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | WS_CLIPSIBLINGS);
    TrlSetScrollTracking(screen, name_, 1);
    TrlEnableScroll(screen, name_, 1);
    // Forced, so the starting range and page reach the library even if it already reports the same
    // values.
    bar_.SetRange(0, 100, 1);
    bar_.SetPage(10, 1);
    return 1;
}

// Leaves a margin of 8 and a free corner where two bars would meet. With a target of 400 by 300 at
// the origin and thickness 16, the vertical bar spans x 376 to 392 and y 0 to 276.
void SkinScroller::Layout(int cmd) {
    if (cmd == SW_SHOW) {
        RECT t{};
        GetWindowRect(target_, &t);
        RECT s{};
        GetWindowRect(screen_, &s);
        OffsetRect(&t, -s.left, -s.top);
        int k = bar_.GetThickness();
        RECT r{};
        if (vertical_)
            r = {t.right - k - 8, t.top, t.right - 8, t.bottom - k - 8};
        else
            r = {t.left, t.bottom - k - 8, t.right - k - 8, t.bottom - 8};
        bar_.Place(&r, 1);
        if (!bar_.IsTrackShown())
            bar_.Show(SW_SHOW);
    } else if (cmd == SW_HIDE && bar_.IsTrackShown()) {
        bar_.Show(SW_HIDE);
    }
}

// An inverted range or a missing view is ignored. The page is the view's extent along the bar,
// sent together with a changed range.
void SkinScroller::SetRange(int min, int max, const RECT* view) {
    if (max < min || !view)
        return;
    int lo = 0, hi = 0, pos = 0;
    TrlGetScrollInfo(screen_, name_, &lo, &hi, &pos);
    if (lo == min && hi == max)
        return;
    bar_.SetRange(min, max, 1);
    bar_.SetPage(vertical_ ? view->bottom - view->top : view->right - view->left, 1);
}

int SkinScroller::SetPos(int pos) { return TrlSetScrollPos(screen_, name_, pos); }

// An index of -1 paints all parts. With relative nonzero, the background covers the whole screen
// window; with zero it covers just the bar, so positions are shifted to put the first button at
// 0,0. A button at 376,0 and a track at 376,16 then crop from 0,0 and 0,16.
void SkinScroller::PaintParts(int index, HGLOBAL background, int relative) {
    RECT origin{};
    if (!relative)
        bar_.GetPartRect(kPartDec, &origin, screen_);
    for (int i = 0; i < kPartCount; ++i) {
        if (index != -1 && index != i)
            continue;
        RECT r{};
        if (!bar_.GetPartRect(i, &r, screen_))
            continue;
        if (!relative)
            OffsetRect(&r, -origin.left, -origin.top);
        HGLOBAL crop = CropDibChecked(background, r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (crop) {
            bar_.SetPartImage(i, crop);
            GlobalFree(crop);
        }
    }
}
