#include "TreePanel.h"

#include "shell/BrowserIds.h"
#include "shell/BrowserScreenParts.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "tree/FolderTree.h"
#include "tree/FolderTreePane.h"
#include "tree/TreeIds.h"
#include "util/ShellOps.h"

#include <cstring>

namespace browser {

namespace {

constexpr DWORD kTreeStyle =
    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_HASLINES | TVS_HASBUTTONS;
constexpr COLORREF kComboTextColour = 0xFF6058;
constexpr int kComboStyle = 5;

RECT placeInParent(HWND window, HWND parent) {
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The panel's window hears what the tree window sends its parent (2038,
// 2090, ...): browser messages go on to the module window, which hands them
// to the screen they are for; 2090 is the panel's own.
int panelHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam, void* data) {
    auto* panel = static_cast<TreePanel*>(data);
    if (message == kMsgTreeScrollRanges && panel)
        return panel->OnBrowserMessage(window, message, wParam, lParam);
    if (message >= kBrowserMessageFirst && message <= kBrowserMessageLast && g_BrowserFrame && g_BrowserFrame != window)
        return static_cast<int>(SendMessageA(g_BrowserFrame, message, wParam, lParam));
    return 0;
}

SkinPanel* makeTreePanel(const char*) { return new TreePanel(); }

}  // namespace

void RegisterTreePanel() { SetPanelMaker(kScreenTreeView, &makeTreePanel); }

static_assert(kTreeStyle == 0x54010023);

TreePanel::TreePanel() : SkinPanel(kScreenTreeView) {}

TreePanel::~TreePanel() { pane_.reset(); }

void TreePanel::SetExtentIfVisible(int value) {
    SkinPanel::SetExtentIfVisible(value);
    if (pane_)
        pane_->SetDirty(value);
}

int TreePanel::OnInit() {
    SetExtentIfVisible(1);
    combo_.Attach(window_, kTreeSourceCombo);
    combo_.AddStyle(kComboStyle);
    combo_.SetColor(kComboTextColour);
    combo_.SetMargin(0);
    LOGFONTA font = {};
    if (ResLibrary::GetLogFont(&font, 0))
        combo_.SetFont(font);
    shownSource_ = TreeString(kStrChooseSource);
    TrlSetComboText(window_, kTreeSourceCombo, shownSource_.c_str());

    RECT area = {}, vertical = {}, horizontal = {};
    if (!TrlGetControlRect(window_, kTreeArea, &area))
        return 0;
    if (TrlGetControlRect(window_, kTreeScrollV, &vertical))
        area.right = vertical.right;
    if (TrlGetControlRect(window_, kTreeScrollH, &horizontal))
        area.bottom = horizontal.bottom;
    RECT client = {};
    ::GetClientRect(window_, &client);
    CaptureLayout(&offsets_, &size_, &area, &client);

    TrlSetScreenHook(name_, &panelHook, this);
    pane_ = std::make_unique<FolderTreePane>();
    if (!pane_->Create(kTreeStyle, &area, kTreeBorderPart, window_, kTreeControlId, kTreeScrollV, kTreeScrollH))
        return 0;
    ShowWindow(pane_->Tree()->GetHwnd(), SW_SHOW);
    return 1;
}

int TreePanel::OnSkinNotify(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    const char* control = reinterpret_cast<const char*>(wParam);
    if (!control || wParam <= 0xFFFF)
        return 0;
    if (code == TRLN_SCROLLING || code == TRLN_SCROLLED) {
        int bar = std::strcmp(control, kTreeScrollV) == 0 ? 1 : std::strcmp(control, kTreeScrollH) == 0 ? 0 : -1;
        if (bar < 0)
            return 0;
        ScrollTree(bar, static_cast<int>(lParam), 0);
        PaintSliderParts(0);
        return 1;
    }
    if (code == TRLN_COMBOCHANGED && std::strcmp(control, kTreeSourceCombo) == 0) {
        OnSourceComboChanged();
        return 1;
    }
    return 0;
}

int TreePanel::OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A source chosen outside the combo (the start wizard), by its name in lParam.
    if (message == kMsgChooseSource) {
        SelectSource(reinterpret_cast<const char*>(lParam));
        return 1;
    }
    if (message != kMsgTreeScrollRanges)
        return SkinPanel::OnBrowserMessage(window, message, wParam, lParam);
    LayoutTree(1);
    SyncScrollBars();
    return 1;
}

int TreePanel::MoveIfChanged(const RECT* rect, int repaint) {
    int moved = MoveWindowIfChanged(window_, rect, repaint);
    if (moved)
        SetExtentIfVisible(1);
    return LayoutTree(repaint) || moved;
}

int TreePanel::LayoutTree(int repaint) {
    if (!pane_ || !window_)
        return 0;
    RECT client = {};
    ::GetClientRect(window_, &client);
    RECT area = {};
    AnchorRect(&area, &size_, &offsets_, &client, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
    return pane_->MoveTo(&area, repaint);
}

HGLOBAL TreePanel::SetBackground(HGLOBAL dib) { return SetBackground(dib, backgroundSet_ ? 0 : 1); }

HGLOBAL TreePanel::SetBackground(HGLOBAL dib, int force) {
    if (!window_)
        return nullptr;
    HGLOBAL previous = background_;
    background_ = dib;
    backgroundSet_ = 1;
    // The tree's border comes from the skin tables, which may have been read
    // only after the first layout: the tree takes its place again with them.
    LayoutTree(0);
    PaintTreeBackgrounds(force);
    // The panel's screen keeps the skin's own picture: the main screen hands
    // the background over only after the panel first moved, and a screen that
    // changed its picture then would look unlike a newly opened one.
    InvalidateRect(window_, nullptr, FALSE);
    return previous;
}

void TreePanel::PaintTreeBackgrounds(int force) {
    if (!pane_ || !background_)
        return;
    if (FolderTree* tree = pane_->Tree()) {
        // The panel's own background at the tree's place: the main screen hands
        // the panel its background only once it has moved, and until then the
        // tree window shows the screen's picture through the background
        // request; a drawn frame would make a moved panel look unlike a new one.
        RECT place = placeInParent(tree->GetHwnd(), window_);
        HGLOBAL part = CropBackground(&place);
        if (HGLOBAL old = pane_->SetBackground(part))
            GlobalFree(old);
    }
    PaintBarParts(force, 0);
}

void TreePanel::PaintSliderParts(int force) { PaintBarParts(force, 1); }

void TreePanel::PaintBarParts(int force, int onlySlider) {
    for (SpinSlider* bar : {pane_ ? pane_->VerticalBar() : nullptr, pane_ ? pane_->HorizontalBar() : nullptr}) {
        if (!bar)
            continue;
        for (int part = onlySlider ? kPartSlider : 0; part < kPartCount; ++part) {
            HWND window = bar->GetPart(part);
            if (!window || !(force || IsWindowVisible(window)))
                continue;
            RECT place = {};
            if (!bar->GetPartRect(part, &place, window_))
                continue;
            if (HGLOBAL crop = CropBackground(&place)) {
                bar->SetPartImage(part, crop);
                GlobalFree(crop);
            }
        }
    }
}

void TreePanel::SyncScrollBars() {
    HWND control = pane_ && pane_->Tree() ? pane_->Tree()->TreeWindow() : nullptr;
    if (!control)
        return;
    if (SpinSlider* bar = pane_->VerticalBar())
        bar->SetPos(GetScrollPos(control, SB_VERT), 0);
    if (SpinSlider* bar = pane_->HorizontalBar())
        bar->SetPos(GetScrollPos(control, SB_HORZ), 0);
}

LRESULT TreePanel::ScrollTree(int bar, int position, int) {
    return pane_ && pane_->Tree() ? pane_->Tree()->ScrollTree(bar, position) : 0;
}

void TreePanel::OnSourceComboChanged() {
    char text[MAX_PATH] = "";
    if (combo_.GetText(text, MAX_PATH) <= 0)
        return;
    // The video entry is no source to show: the combo goes back to the one in use.
    if (lstrcmpiA(text, TreeString(kStrVideoSource)) == 0)
        TrlSetComboText(window_, kTreeSourceCombo, shownSource_.c_str());
    else
        shownSource_ = text;
    if (pane_ && pane_->Tree())
        pane_->Tree()->SelectSource(text);
}

void TreePanel::SelectSource(const char* text) {
    if (!text || !*text)
        return;
    // The video source opens a dialog; the combo keeps showing the source in use.
    if (lstrcmpiA(text, TreeString(kStrVideoSource)) != 0) {
        shownSource_ = text;
        TrlSetComboText(window_, kTreeSourceCombo, text);
    }
    if (pane_ && pane_->Tree())
        pane_->Tree()->SelectSource(text);
}

}  // namespace browser
