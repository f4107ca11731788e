/*
 * Runs a bar whose two toggles open a panel inside it, one at a time, and fits the bar's height to
 * that panel. A toggle command hides the other panel and goes through ShowSortPanel or
 * ShowFindPanel, which create their panel on first use and keep it until the bar is destroyed.
 * LayOut does the sizing, either for a panel about to be shown or for the one OpenPanel finds
 * visible. sortKey_ and reverse_ follow the commands and kMsgSortState, and are pushed into the
 * sort panel when its toggle opens it, so a panel created late still shows the current order.
 */
#include "SortOptionBar.h"

#include "FindPanel.h"
#include "PanelText.h"
#include "SortPanel.h"
#include "shell/BrowserIds.h"
#include "shell/BrowserSkinTables.h"
#include "views/PictureWnd.h"

#include <algorithm>
#include <new>

namespace browser {

namespace {

constexpr unsigned kLeftTop = kAnchorLeft | kAnchorTop;
const ControlRecord kButtons[] = {
    {"b_sort", kNoCaption, kLeftTop, 79, kControlCheckBox},
    {"b_find", kNoCaption, kLeftTop, 80, kControlCheckBox},
    {"b_slideshow", kNoCaption, kLeftTop, 57, kControlPushButton},
};
constexpr const char* kSortToggle = "b_sort";
constexpr const char* kFindToggle = "b_find";
constexpr const char* kOptionArea = "w_sortoption";
constexpr const char* kSlideShowTitle = "w_slideshow";
constexpr int kStrSlideShow = 1562;
constexpr COLORREF kSlideShowColour = 0x00AD6464;

enum : int {
    kCmdSortToggle = 600,
    kCmdFindToggle = 601,
    kCmdSortName = 602,
    kCmdSortDate = 605,
    kCmdReverse = 606,
    kCmdMatchDescriptions = 608,
    kCmdMatchNames = 609,
    kCmdSearchTextChanged = 610,
    kCmdLookInChanged = 612,
    kCmdFillLookIn = 613,
    kCmdDrawLookInItem = 614,
};

// Takes null for a panel that has not been created yet.
void hide(SkinPanel* panel) {
    if (panel && panel->IsOpen())
        panel->Show(SW_HIDE);
}

// IsWindowVisible also answers false while a parent window is hidden, so a panel inside a hidden
// bar does not count as visible.
bool visible(SkinPanel* panel) { return panel && panel->IsOpen() && IsWindowVisible(panel->Window()); }

}  // namespace

SortOptionBar::SortOptionBar()
    : SkinPanel(kScreenSortOption), controls_(kButtons, static_cast<int>(sizeof kButtons / sizeof kButtons[0])) {}

// The bar owns both panels and the title. Panels never opened are still null, which delete
// accepts.
SortOptionBar::~SortOptionBar() {
    delete sort_;
    delete find_;
    delete slideShowTitle_;
}

int SortOptionBar::OnInit() {
    // The two toggles take the larger of their images' widths and sit centred in the bar.
    RECT client = {};
    ::GetClientRect(window_, &client);
    HWND sortToggle = TrlFindControl(window_, kSortToggle), findToggle = TrlFindControl(window_, kFindToggle);
    if (sortToggle && findToggle) {
        RECT a = RectInParent(sortToggle), b = RectInParent(findToggle);
        SIZE sa = MeasureSkinButton(79, a.right - a.left, a.bottom - a.top);
        SIZE sb = MeasureSkinButton(80, b.right - b.left, b.bottom - b.top);
        int width = std::max({sa.cx, sb.cx, a.right - a.left, b.right - b.left});
        int height = std::max({sa.cy, sb.cy, a.bottom - a.top});
        // With a client width of 200 and toggles 70 wide, left is (200 - 140) / 2 = 30, so the
        // toggles start at 30 and 100 and touch each other.
        int left = (client.right - 2 * width) / 2;
        MoveWindow(sortToggle, left, a.top, width, height, FALSE);
        MoveWindow(findToggle, left + width, b.top, width, height, FALSE);
    }
    controls_.Build(*this);
    for (const ControlRecord& record : kButtons)
        TrlSetCaptionStyle(window_, record.name, static_cast<int>(record.anchor));
    // These offsets come from the skin's original layout and LayOut builds the bar's heights from
    // them, so they must be taken before the bar is first resized.
    RECT area = {};
    if (TrlGetControlRect(window_, kOptionArea, &area))
        CaptureLayout(&areaOffsets_, &areaSize_, &area, &client);
    RECT titleRect = {};
    if (TrlGetControlRect(window_, kSlideShowTitle, &titleRect)) {
        slideShowTitle_ = new (std::nothrow) PictureWnd;
        if (slideShowTitle_ && slideShowTitle_->Create(window_, &titleRect, nullptr, WS_CLIPSIBLINGS))
            ShowWindow(slideShowTitle_->GetHwnd(), SW_SHOW);
    }
    return 1;
}

void SortOptionBar::SetExtentIfVisible(int value) {
    SkinPanel::SetExtentIfVisible(value);
    if (slideShowTitle_)
        slideShowTitle_->SetDirty(value);
}

SkinPanel* SortOptionBar::OpenPanel() const {
    if (visible(sort_))
        return sort_;
    if (visible(find_))
        return find_;
    return nullptr;
}

int SortOptionBar::MoveIfChanged(const RECT* rect, int repaint) { return LayOut(OpenPanel(), rect, repaint); }

int SortOptionBar::LayOut(SkinPanel* open, const RECT* rect, int repaint) {
    if (!window_ || !rect)
        return 0;
    RECT target = *rect;
    RECT panelRect = {};
    if (open) {
        int width = 0, height = 0;
        // With areaOffsets_.top 40, areaOffsets_.bottom -6 and a panel 120 high, a bar whose top
        // is 10 ends at 10 + 40 + 120 + 6 = 176. The panel is a child of the bar, so its own
        // rectangle is in the bar's coordinates and runs from 40 to 160.
        open->GetSize(&width, &height);
        // The margin the layout keeps below the option area stays.
        target.bottom = target.top + areaOffsets_.top + height - areaOffsets_.bottom;
        panelRect = RECT{0, areaOffsets_.top, target.right - target.left, areaOffsets_.top + height};
    } else {
        // With no panel open the bar ends where the option area would begin.
        target.bottom = target.top + areaOffsets_.top;
    }
    const int moved = MoveWindowIfChanged(window_, &target, repaint);
    // Placed before the test of moved, because a panel can need placing while the bar keeps its
    // rectangle. An answer of 0 therefore speaks only for the bar.
    if (open)
        open->MoveIfChanged(&panelRect, 1);
    if (!moved)
        return 0;
    SetExtentIfVisible(moved);
    controls_.Move(*this, 0);
    return 1;
}

void SortOptionBar::Relayout() {
    // LayOut replaces only the bottom of the rectangle it gets, so passing the current one makes
    // the bar grow or shrink in place.
    RECT r = RectInParent(window_);
    MoveIfChanged(&r, 1);
}

void SortOptionBar::ShowInside(SkinPanel* panel) {
    // The panel is handed to LayOut directly, since OpenPanel cannot find it before it is visible.
    // A panel already on show needs no new layout.
    if (!panel->IsOpen() || !IsWindowVisible(panel->Window())) {
        RECT r = RectInParent(window_);
        LayOut(panel, &r, 1);
    }
    panel->Show(SW_SHOW);
}

HGLOBAL SortOptionBar::SetBackground(HGLOBAL dib) {
    if (!window_)
        return nullptr;
    // The previous DIB goes back to the caller, while the replaced pictures of the title and the
    // open panel are freed here.
    HGLOBAL previous = background_;
    // The new DIB must be in place first: LabelPicture and CropBackground below take their pieces
    // from the panel's background.
    background_ = dib;
    extent_ = 0;
    if (slideShowTitle_) {
        HGLOBAL picture = LabelPicture(*this, slideShowTitle_->GetHwnd(), PanelString(kStrSlideShow).c_str(), 1,
                                       kSlideShowColour, kAlignLeftMiddle, 0);
        if (HGLOBAL old = slideShowTitle_->SetBackground(picture))
            GlobalFree(old);
    }
    controls_.PaintButtons(*this, dib, 2);
    TrlSetScreenBackground(name_, dib);
    InvalidateRect(window_, nullptr, FALSE);
    if (SkinPanel* open = OpenPanel()) {
        RECT place = RectInParent(open->Window());
        if (HGLOBAL old = open->SetBackground(CropBackground(&place)))
            GlobalFree(old);
    }
    return previous;
}

SortPanel* SortOptionBar::ShowSortPanel(const RECT* placement) {
    if (!sort_) {
        sort_ = new (std::nothrow) SortPanel;
        if (sort_ && !sort_->Create(window_, nullptr, 0)) {
            // Resetting the pointer after a failed Create lets the next call try again and lets
            // the null tests elsewhere hold.
            delete sort_;
            sort_ = nullptr;
        }
        // The placement counts only on the call that creates the panel. The qualified name
        // bypasses SortPanel's own MoveIfChanged, which would also move the title and controls.
        if (sort_ && placement)
            sort_->SkinPanel::MoveIfChanged(placement, 0);
    }
    if (sort_)
        ShowInside(sort_);
    return sort_;
}

FindPanel* SortOptionBar::ShowFindPanel(const RECT* placement) {
    if (!find_) {
        find_ = new (std::nothrow) FindPanel;
        if (find_ && !find_->Create(window_, nullptr, 0)) {
            delete find_;
            find_ = nullptr;
        }
        if (find_ && placement)
            find_->SkinPanel::MoveIfChanged(placement, 0);
    }
    if (find_)
        ShowInside(find_);
    return find_;
}

long SortOptionBar::OnOptionCommand(int command, WPARAM wParam, LPARAM lParam) {
    switch (command) {
    case kCmdSortToggle:
    case kCmdFindToggle: {
        const bool sortCommand = command == kCmdSortToggle;
        const char* mine = sortCommand ? kSortToggle : kFindToggle;
        const char* other = sortCommand ? kFindToggle : kSortToggle;
        // The other panel has to be hidden before any layout: OpenPanel prefers the sort panel, so
        // with both visible the bar would be sized for the sort panel even when the find panel was
        // asked for.
        if (TrlGetCheck(window_, other)) {
            TrlSetCheck(window_, other, 0);
            hide(sortCommand ? static_cast<SkinPanel*>(find_) : static_cast<SkinPanel*>(sort_));
        }
        // The toggle's check is read as the state after the click: clear means close, set means
        // open.
        if (!TrlGetCheck(window_, mine)) {
            hide(sortCommand ? static_cast<SkinPanel*>(sort_) : static_cast<SkinPanel*>(find_));
            Relayout();
            return 1;
        }
        SkinPanel* shown = sortCommand ? static_cast<SkinPanel*>(ShowSortPanel(nullptr))
                                       : static_cast<SkinPanel*>(ShowFindPanel(nullptr));
        if (!shown)
            return 0;
        Relayout();
        if (sortCommand)
            sort_->SetSortState(sortKey_, reverse_);
        return 1;
    }
    // A case range is a GCC and Clang extension; this one covers 602 to 605.
    case kCmdSortName ... kCmdSortDate:
        // The commands map to keys by position: 602 gives 0 and 605 gives 3, matching the order of
        // the sort panel's radio buttons.
        sortKey_ = command - kCmdSortName;
        return 1;
    case kCmdReverse: {
        // The answer is the order before the flip, so turning reverse on returns 0 and turning it
        // off returns 1.
        const int old = reverse_;
        reverse_ = !reverse_;
        return old;
    }
    case kCmdMatchDescriptions:
    case kCmdMatchNames:
    case kCmdSearchTextChanged:
        if (find_)
            find_->UpdateControls();
        return 1;
    case kCmdLookInChanged:
        if (find_)
            find_->OnLookInChanged();
        return 1;
    case kCmdFillLookIn:
        if (find_)
            find_->FillLookIn();
        return 1;
    case kCmdDrawLookInItem:
        if (find_)
            find_->DrawLookInItem(reinterpret_cast<HDC>(wParam), reinterpret_cast<const LookInItem*>(lParam));
        return 1;
    default:
        return 0;
    }
}

void SortOptionBar::EnableToggle(int which, int enable) {
    if (!window_)
        return;
    if (which == 0) {
        if (!enable) {
            hide(sort_);
            TrlSetCheck(window_, kSortToggle, 0);
        }
        EnableWindow(TrlFindControl(window_, kSortToggle), enable ? TRUE : FALSE);
    } else if (which == 1) {
        EnableWindow(TrlFindControl(window_, kFindToggle), enable ? TRUE : FALSE);
    }
}

int SortOptionBar::OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kMsgScanStarted:
    case kMsgAlbumName:
    case kMsgSearchButtons:
        // The find panel's own answer is passed back; while there is no find panel the answer is
        // 1.
        return find_ ? find_->OnBrowserMessage(window, message, wParam, lParam) : 1;
    case kMsgSortState:
        // An lParam of -1 leaves the remembered key and order alone, yet it is still passed to the
        // sort panel, which then clears its radio buttons.
        if (lParam != -1) {
            sortKey_ = static_cast<int>(wParam);
            reverse_ = static_cast<int>(lParam);
        }
        if (sort_)
            sort_->SetSortState(static_cast<int>(wParam), static_cast<int>(lParam));
        return 1;
    case kMsgGetSortKey:
        // lParam is a pointer to the caller's int32_t. It receives what the panel's radio buttons
        // show, not sortKey_, and -1 when there is no panel or no button is checked.
        if (lParam)
            *reinterpret_cast<int32_t*>(lParam) = sort_ ? sort_->GetSortKey() : -1;
        return 1;
    case kMsgSearchFace:
        if (find_)
            find_->SetSearching(static_cast<int>(wParam));
        return 1;
    default:
        return 1;
    }
}

}  // namespace browser
