/*
 * Lays out the tree control and its two skin bars in a parent window and keeps them in step.
 * Create attaches the bars to the parent, then makes the picture window and the tree control
 * inside it. MoveTo finds out which bars are needed, shrinks the control to make room, places the
 * bars beside it and copies the native ranges into those shown. It relies on the border and parent
 * that Create stored.
 */
#include "FolderTreePane.h"

#include "FolderTree.h"
#include "TreeCtrl.h"
#include "support/SkinTables.h"

namespace browser {

namespace {

// The control needs a bar when its page is smaller than its range.
bool needsBar(HWND control, int bar) {
    SCROLLINFO info = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!control || !GetScrollInfo(control, bar ? SB_VERT : SB_HORZ, &info))
        return false;
    // A range of 0 to 99 holds 100 lines: a page of 99 needs a bar, a page of 100 does not. A page
    // of 0 counts as not yet measured and gives no bar.
    return info.nMin < info.nMax && info.nPage != 0 && static_cast<int>(info.nPage) < info.nMax - info.nMin + 1;
}

void attach(std::unique_ptr<SpinSlider>& slot, HWND screen, const char* name, int track, int buttons, int vertical) {
    // Without a name the slot stays null, and the other methods test for that before they use a
    // bar.
    if (!name || !*name)
        return;
    slot = std::make_unique<SpinSlider>();
    slot->Attach(screen, name, track, buttons, vertical, nullptr);
    slot->SetPartsState(0);
    TrlEnableScroll(screen, name, 1);
}

// Range and page of a native bar into the skin bar; 1 when either changed.
int copyRange(SpinSlider& skin, HWND screen, HWND control, int bar, int force) {
    SCROLLINFO info = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    GetScrollInfo(control, bar ? SB_VERT : SB_HORZ, &info);
    int lo = 0, hi = 0, pos = 0;
    TrlGetScrollInfo(screen, skin.GetName(), &lo, &hi, &pos);
    // The skin bar's range ends at the last position that can be scrolled to, not at the last
    // line: nMax 99 with a page of 20 gives 80.
    int max = info.nMax - static_cast<int>(info.nPage) + 1;
    int changed = 0;
    if (force || lo != info.nMin || hi != max) {
        TrlSetScrollRange(screen, skin.GetName(), info.nMin, max);
        changed = 1;
    }
    if (force || TrlGetScrollPage(screen, skin.GetName()) != static_cast<int>(info.nPage)) {
        TrlSetScrollPage(screen, skin.GetName(), static_cast<int>(info.nPage));
        changed = 1;
    }
    return changed;
}

// A strip of the tree window's client area onto the screen the bar lives on,
// above the tree window that covers the same place.
void placeBar(SpinSlider& bar, RECT strip, const RECT* pane, int shown, int repaint) {
    // The strip is given in the tree window's coordinates, but the bar lives on the parent: left
    // 180 in a pane at left 10 becomes 190.
    OffsetRect(&strip, pane->left, pane->top);
    bar.Place(&strip, repaint);
    bar.Show(shown ? SW_SHOW : SW_HIDE);
    for (int part = 0; part < kPartCount; ++part)
        if (HWND window = bar.GetPart(part))
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

FolderTreePane::FolderTreePane() = default;
// Defined here, where FolderTree is a complete type; the header only declares it, and unique_ptr
// needs the whole type to delete it.
FolderTreePane::~FolderTreePane() = default;

HWND FolderTreePane::Create(DWORD style, const RECT* rect, int border, HWND parent, int id, const char* verticalBar,
                            const char* horizontalBar) {
    if (!rect || !parent)
        return nullptr;
    screen_ = parent;
    attach(vertical_, parent, verticalBar, 8, 35, 1);
    attach(horizontal_, parent, horizontalBar, 11, 37, 0);
    tree_ = std::make_unique<FolderTree>();
    if (!tree_->PictureWnd::Create(parent, rect, "", 0))
        return nullptr;
    RECT inner = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
    RECT content = inner;
    TheSkinButtonLayout().GetContentRect(&content, &inner, border);
    border_ = border;
    return tree_->CreateTree(style, &content, id);
}

int FolderTreePane::MoveTo(const RECT* rect, int repaint) {
    if (!rect || !tree_)
        return 0;
    RECT before = {};
    tree_->GetWindowRect(&before);
    HWND control = tree_->TreeWindow();
    RECT inner = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
    RECT full = inner;
    TheSkinButtonLayout().GetContentRect(&full, &inner, border_);
    const int vThick = vertical_ ? vertical_->GetThickness() : 0;
    const int hThick = horizontal_ ? horizontal_->GetThickness() : 0;
    RECT area = full;
    if (vertical_ && verticalShown_)
        area.right -= vThick;
    if (horizontal_ && horizontalShown_)
        area.bottom -= hThick;
    auto place = [&] {
        if (control)
            MoveWindowIfChanged(control, &area, repaint);
    };
    // Two passes: showing one bar can make the other necessary.
    for (int pass = 0; pass < 2; ++pass) {
        if (vertical_) {
            // Asked again after the control was placed, since its size sets its pages. A vertical
            // bar 16 wide cuts a width of 200 to 184, so content 190 wide now needs the horizontal
            // bar, whose height may in turn call for the vertical one in the second pass.
            verticalShown_ = needsBar(control, 1);
            // Counted from the full rectangle, so a second pass doesn't take the thickness off
            // twice.
            area.right = full.right - (verticalShown_ ? vThick : 0);
            place();
        }
        if (horizontal_) {
            horizontalShown_ = needsBar(control, 0);
            area.bottom = full.bottom - (horizontalShown_ ? hThick : 0);
            place();
        }
    }
    place();
    if (horizontal_) {
        RECT strip = {area.left, area.bottom, area.right, area.bottom + hThick};
        // A hidden bar is placed inside the control's edge, because the control then fills the
        // space beside it.
        if (!horizontalShown_)
            strip = {area.left, area.bottom - hThick, area.right, area.bottom};
        placeBar(*horizontal_, strip, rect, horizontalShown_, repaint);
    }
    if (vertical_) {
        RECT strip = {area.right, area.top, area.right + vThick, area.bottom};
        if (!verticalShown_)
            strip = {area.right - vThick, area.top, area.right, area.bottom};
        placeBar(*vertical_, strip, rect, verticalShown_, repaint);
    }
    tree_->PictureWnd::MoveTo(rect, repaint);
    int verticalChanged = 0;
    if (vertical_ && verticalShown_)
        verticalChanged = copyRange(*vertical_, screen_, control, 1, 0);
    // The horizontal bar is written without comparing when the vertical one has just changed or
    // isn't shown.
    if (horizontal_ && horizontalShown_)
        copyRange(*horizontal_, screen_, control, 0, verticalChanged || !verticalShown_);
    RECT after = {};
    tree_->GetWindowRect(&after);
    return EqualRect(&before, &after) ? 0 : 1;
}

void FolderTreePane::SetDirty(int flag) {
    if (tree_)
        tree_->SetDirty(flag);
    for (SpinSlider* bar : {vertical_.get(), horizontal_.get()})
        if (bar)
            for (int part = 0; part < kPartCount; ++part)
                bar->SetPartNeedsImage(part, 1);
}

HGLOBAL FolderTreePane::SetBackground(HGLOBAL dib) {
    if (!tree_)
        return nullptr;
    // This just marks the control for painting; the paint comes later, when the new picture has
    // been handed to the tree below.
    if (HWND control = tree_->TreeWindow())
        InvalidateRect(control, nullptr, TRUE);
    return tree_->SetBackground(dib);
}

}  // namespace browser
