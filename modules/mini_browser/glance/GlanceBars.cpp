/*
 * Holds the panes' three skin bars and keeps them matched to what they scroll. AttachPaneBars
 * fills the shared pointers once a pane's screen exists and ForgetPaneBars empties them; in
 * between a pointer may still be null, so code that uses a bar tests it first. LayoutTreeBars
 * copies the tree control's scroll state into the bars, while PaintBar separately cuts their
 * pictures from a background that stays the caller's.
 */
#include "GlanceBars.h"

#include "GlanceIds.h"
#include "GlancePanel.h"
#include "support/DibUtils.h"
#include "trellui/Trellui.h"

#include <memory>

namespace glance {

namespace {

std::unique_ptr<SpinSlider> g_album;
std::unique_ptr<SpinSlider> g_treeVertical;
std::unique_ptr<SpinSlider> g_treeHorizontal;

std::unique_ptr<SpinSlider> bind(HWND screen, const char* name, int track, int buttons, int vertical) {
    if (!screen || !TrlFindControl(screen, name))
        return nullptr;
    auto bar = std::make_unique<SpinSlider>();
    bar->Attach(screen, name, track, buttons, vertical, nullptr, SpinSlider::kBindOnly);
    bar->SetPartsState(0);
    TrlEnableScroll(screen, name, 1);
    return bar;
}

// The null source stands for screen coordinates, and the count of 2 converts both corners, as a
// RECT is laid out like two POINTs.
RECT rectIn(HWND window, HWND reference) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Whether the control's page is smaller than its range on that axis.
bool needsBar(HWND control, int bar, SCROLLINFO* info) {
    *info = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (!control || !IsWindow(control) || !GetScrollInfo(control, bar, info))
        return false;
    // A range of 0 to 99 holds 100 units, so a page of 99 needs a bar and a page of 100 does not.
    return info->nMin < info->nMax && info->nPage != 0 &&
           static_cast<int>(info->nPage) < info->nMax - info->nMin + 1;
}

// One tree bar: shown or hidden, placed in its strip and given the control's
// range, page and position.
void followControl(SpinSlider& bar, HWND control, int axis, const RECT& strip) {
    SCROLLINFO info;
    bool shown = needsBar(control, axis, &info);
    // Placing comes before showing, so a bar coming into view already stands in its strip.
    bar.Place(&strip, 1);
    if (shown != (bar.IsTrackShown() != 0))
        bar.Show(shown ? SW_SHOW : SW_HIDE);
    if (!shown)
        return;
    // The highest position is the one where the last page fills the view: for a range of 0 to 99
    // and a page of 20 it is 99 - 20 + 1 = 80.
    bar.SetRange(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1, 0);
    bar.SetPage(static_cast<int>(info.nPage), 0);
    bar.SetPos(info.nPos, 0);
}

}  // namespace

// A pane number other than 0 counts as the tree. Binding again destroys the old bar, so pointers
// handed out earlier must not be kept.
void AttachPaneBars(int pane, HWND screen) {
    if (pane == 0) {
        g_album = bind(screen, "albumscroll", kPartVerticalTrack, kImageAlbumButtons, 1);
        return;
    }
    g_treeVertical = bind(screen, "treescrollv", kPartVerticalTrack, kImageTreeVerticalButtons, 1);
    g_treeHorizontal = bind(screen, "treescrollh", kPartHorizontalTrack, kImageTreeHorizontalButtons, 0);
}

void ForgetPaneBars() {
    g_album.reset();
    g_treeVertical.reset();
    g_treeHorizontal.reset();
}

SpinSlider* AlbumBar() { return g_album.get(); }
SpinSlider* TreeBar(int vertical) { return vertical ? g_treeVertical.get() : g_treeHorizontal.get(); }

SpinSlider* PaneBar(int pane, const char* name) {
    if (!name)
        return nullptr;
    SpinSlider* bars[2] = {pane == 0 ? g_album.get() : g_treeVertical.get(),
                           pane == 0 ? nullptr : g_treeHorizontal.get()};
    for (SpinSlider* bar : bars)
        if (bar && lstrcmpiA(bar->GetName(), name) == 0)
            return bar;
    return nullptr;
}

void PaintBar(SpinSlider& bar, HGLOBAL background, int force) {
    if (!background)
        return;
    // Parts are measured against the track's parent, so the background must be in that window's
    // coordinates; a bar without a track paints nothing.
    HWND pane = bar.GetPart(kPartTrack) ? GetParent(bar.GetPart(kPartTrack)) : nullptr;
    for (int part = 0; part < kPartCount && pane; ++part) {
        HWND window = bar.GetPart(part);
        if (!window || (!force && !bar.IsPartShown(part)))
            continue;
        RECT rect = rectIn(window, pane);
        HGLOBAL cut = CropDibChecked(background, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        if (!cut)
            continue;
        bar.SetPartImage(part, cut);
        // The cut is freed in each round, so SetPartImage must be finished with the handle when it
        // returns.
        GlobalFree(cut);
    }
}

void PaintPaneBars(int pane, HGLOBAL background, int force) {
    for (SpinSlider* bar : {pane == 0 ? g_album.get() : g_treeVertical.get(),
                            pane == 0 ? nullptr : g_treeHorizontal.get()})
        if (bar)
            PaintBar(*bar, background, force);
}

int LayoutTreeBars(HWND treeControl) {
    HWND pane = PaneWindow(1);
    HWND area = pane ? TrlFindControl(pane, "treewnd") : nullptr;
    if (!area)
        return 0;
    RECT tree = rectIn(area, pane);
    if (g_treeVertical) {
        int thickness = g_treeVertical->GetThickness();
        followControl(*g_treeVertical, treeControl, SB_VERT,
                      RECT{tree.right, tree.top, tree.right + thickness, tree.bottom});
    }
    if (g_treeHorizontal) {
        int thickness = g_treeHorizontal->GetThickness();
        followControl(*g_treeHorizontal, treeControl, SB_HORZ,
                      RECT{tree.left, tree.bottom, tree.right, tree.bottom + thickness});
    }
    int both = g_treeVertical && g_treeHorizontal && g_treeVertical->IsTrackShown() &&
               g_treeHorizontal->IsTrackShown();
    // Sent whenever a call ends with both bars shown, not just on a change; the zero wParam asks
    // for no fresh background.
    if (both)
        if (HWND panel = PanelWindow())
            SendMessageA(panel, kMsgRebuildImages, 0, 0);
    return both;
}

}  // namespace glance
