/*
 * Builds the main browser screen and keeps its children in place. BuildLayout records where the
 * skin puts each control as a region, and ApplyData turns those regions into positions from the
 * window size, the splitter and the state of the control panel. Refresh then gives the visible
 * children their piece of the host skin image, cut at their present position, so it belongs after
 * a move. Timer ticks and mouse moves reach TestPointer through screenHook and slide an auto-hide
 * panel in and out. SetViewMode and SetPhotoAreaMode choose which view and panels show and lay the
 * screen out again.
 */
#include "BrowserScreen.h"

#include "BrowserAcquireHooks.h"
#include "BrowserCommands.h"
#include "BrowserIds.h"
#include "BrowserPhotoHost.h"
#include "BrowserScreenParts.h"
#include "BrowserSettings.h"
#include "BrowserUtilities.h"
#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "model/PhotoList.h"
#include "support/DibUtils.h"
#include "support/SkinTables.h"
#include "support/SpinSlider.h"
#include "views/BrowserSplitter.h"
#include "views/PictureWnd.h"
#include "views/ViewManager.h"

#include <algorithm>
#include <cstring>

namespace browser {

namespace {

// A row's place in kRegions is its region index, so rows and kRegion constants must keep the same
// order.
struct RegionName {
    const char* control;
    unsigned anchor;
};

// The controls of the layout the regions are read from, with their anchors.
constexpr RegionName kRegions[kRegionCount] = {
    {"treeviewwnd", 13}, {"thumbarea", 15}, {"treeseparator", 13}, {"controlpanel", 14}, {"statuswnd", 9},
    {"w_0", 14},         {"title_wnd", 7},  {"hideleft", 11},      {"hideright", 11},
};

constexpr const char* kSubfolderBox = "subfolder";
constexpr const char* kThumbBig = "thumbbig";
constexpr const char* kThumbSmall = "thumbsmall";
constexpr unsigned kSubfolderAnchor = 9;
constexpr int kIndicatorInset = 2;
constexpr int kAutoHideGap = 6;
constexpr int kSplitterMaxX = 300;
constexpr int kSplitterMaxY = 100;
constexpr int kSplitterLinePart = 5;  // "linevert"
constexpr UINT kTimerPeriodMs = 100;
// Mouse capture held by these windows keeps the control panel as it is.
constexpr UINT kColourMessageFirst = 306, kColourMessageLast = 312;
// Without a skin image from the host, the children's backgrounds are cut from
// a plate of the photo area's colour that the screen keeps itself.
constexpr COLORREF kStandInSkinColour = RGB(0xFF, 0xFF, 0xFF);

bool isShown(int state) { return (state & kStateShown) != 0; }
bool isAutoHide(int state) { return (state & kStateAutoHide) != 0; }
// An auto-hide panel that is out at the moment is shown but not pinned, so the layout reserves no
// room for it.
bool isPinned(int state) { return isShown(state) && !isAutoHide(state); }

bool panelOpen(SkinScreen* panel) { return panel && panel->IsOpen(); }

// Only the left and top of the given rectangle count; its right and bottom are ignored.
RECT rectOfSize(const RECT& topLeft, int width, int height) {
    return RECT{topLeft.left, topLeft.top, topLeft.left + width, topLeft.top + height};
}

// The screen hook: colour messages and the auto-hide timer are the screen's;
// mouse moves feed the pointer test; browser messages sent to the screen's
// window (a child asking for its background) go on to the module window.
int screenHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam, void* data) {
    // This is the screen pointer that OnInit registered together with the hook.
    auto* screen = static_cast<BrowserScreen*>(data);
    if (!screen)
        return 0;
    switch (message) {
    case WM_TIMER:
        // The timer is needed beside the mouse moves because a pointer that leaves for another
        // window sends none here. A hidden screen skips the test.
        if (wParam != kTimerAutoHide || !IsWindowVisible(window))
            return 0;
        {
            POINT cursor = {};
            GetCursorPos(&cursor);
            ScreenToClient(window, &cursor);
            screen->TestPointer(cursor);
        }
        return 1;
    case WM_MOUSEMOVE:
        // The casts keep the sign: an x of -1 arrives as the word 65535 and would otherwise lie
        // far to the right.
        screen->TestPointer(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_PAINT:
        screen->RefreshIfPending();
        return 0;
    case WM_SIZE:
        // The frame moves the screen without repainting it; a new size is painted whole.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        return 0;
    case kMsgIncludeSubfoldersOn:
        screen->SetIncludeSubfolders(1);
        return 0;
    default:
        break;
    }
    if (message >= kColourMessageFirst && message <= kColourMessageLast)
        return 1;
    // The test against the screen's own window stops a message from being sent back to this hook
    // without end.
    if (message >= kBrowserMessageFirst && message <= kBrowserMessageLast && g_BrowserFrame && g_BrowserFrame != window)
        return static_cast<int>(SendMessageA(g_BrowserFrame, message, wParam, lParam));
    return 0;
}

// Whether a control of the screen's window holds the capture.
bool captureInside(HWND panel) {
    HWND capture = GetCapture();
    return capture && panel && (capture == panel || IsChild(panel, capture));
}

}  // namespace

// The stored mode may be out of range, in which case the screen starts with small thumbnails.
BrowserScreen::BrowserScreen(HWND window) : SkinDialog(kScreenMain), viewMode_(Settings().viewMode), photoAreaMode_(1) {
    window_ = window;
    if (viewMode_ < kViewPhoto || viewMode_ > kViewFullScreen)
        viewMode_ = kViewSmall;
}

// Children go in a fixed order; the view manager takes the photo list with it.
BrowserScreen::~BrowserScreen() {
    delete treePanel_;
    delete splitter_;
    delete frame_;
    delete views_;
    delete devicePanel_;
    delete indicator_;
    for (SkinPanel*& panel : statusPanels_)
        delete panel;
    for (SkinPanel*& panel : controlPanels_)
        delete panel;
    for (SkinPanel*& panel : titlePanels_)
        delete panel;
    // Frees only the plate that FetchHostSkin made itself.
    if (standInSkin_)
        GlobalFree(standInSkin_);
}

PhotoList* BrowserScreen::List() const { return views_ ? views_->List() : nullptr; }

int BrowserScreen::PhotoCount() const {
    PhotoList* list = List();
    return list ? list->GetCount() : 0;
}

// Setting bit 0x20 makes the letter lower case, so 'E' and 'e' both give index 4. Characters that
// are not letters fall outside 0 to 25 and answer 0.
int BrowserScreen::IsPhotoDrive(char letter) const {
    int index = (letter | 0x20) - 'a';
    return index >= 0 && index < 26 ? removable_[0][index] : 0;
}

// Until the browser frame exists the parent window stands in for it.
HWND BrowserScreen::ModuleWindow() const { return g_BrowserFrame ? g_BrowserFrame : parent_; }

// Returns 1 with the host's image and 0 with the screen's own plate, so hostSkin_ can be usable
// after a 0 too.
int BrowserScreen::FetchHostSkin() {
    if (SkinDialog::FetchHostSkin())
        return 1;
    RECT client = {};
    if (window_)
        ::GetClientRect(window_, &client);
    int w = std::max<int>(client.right, width_), h = std::max<int>(client.bottom, height_);
    int haveW = 0, haveH = 0;
    if (standInSkin_)
        GetDibSize16(standInSkin_, &haveW, &haveH);
    // The plate is replaced when either side is too small. A 1024 by 768 plate in a 1280 by 720
    // window gives way to one of 1280 by 720; a smaller window keeps the plate it has. An empty
    // window leaves no plate at all.
    if (!standInSkin_ || haveW < w || haveH < h) {
        if (standInSkin_)
            GlobalFree(standInSkin_);
        standInSkin_ = w > 0 && h > 0 ? CreateFilledDib(w, h, kStandInSkinColour, 0) : nullptr;
    }
    // The field is typed as a bitmap but holds a global memory handle here; CropHostSkin casts it
    // back before use.
    hostSkin_ = reinterpret_cast<HBITMAP>(standInSkin_);
    return 0;
}

int BrowserScreen::OnMaximizeChanged() {
    int maximised = (GetWindowLongA(parent_, GWL_STYLE) & WS_MAXIMIZE) != 0;
    TrlSetControlText(window_, "", maximised ? "Resume" : "Maximize");
    return 1;
}

int BrowserScreen::OnInit() {
    treePanel_ = nullptr;
    splitter_ = nullptr;
    frame_ = nullptr;
    views_ = nullptr;
    devicePanel_ = nullptr;
    controlPanelFlags_ = kStateShown;
    if (!hostSkin_)
        FetchHostSkin();
    // The drive table and the mini browser flag are filled before BuildLayout, so the panels
    // created there can already rely on them.
    FindPhotoDrives();
    HWND miniTree = nullptr;
    InterfaceOBJ(kMiniBrowserObject, kMiniBrowserTreeWindow, 0, reinterpret_cast<long>(&miniTree), 0);
    // The handle counts only if it still names a live window.
    miniBrowserTree_ = miniTree && IsWindow(miniTree);
    BuildLayout();
    SetUpSubfolderBox();
    OnSkinNotify(window_, kMsgDisableModeRadio, kViewFullScreen, 0);
    ApplyData(0, 0);
    // Raises the control panel above its siblings without moving or activating it, as it can slide
    // over the photo area.
    if (SkinPanel* panel = controlPanels_[controlPanelIndex_]; panelOpen(panel))
        SetWindowPos(panel->Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Installed once the children exist, so the hook does not call into a half-built screen.
    TrlSetScreenHook(name_, &screenHook, this);
    DragAcceptFiles(ModuleWindow(), TRUE);
    if (panelOpen(treePanel_))
        ::SetFocus(treePanel_->Window());
    return 1;
}

// Removable drives (never the floppy "A:") that hold a photo folder under "\DCIM".
void BrowserScreen::FindPhotoDrives() {
    std::memset(removable_, 0, sizeof removable_);
    char drives[MAX_PATH + 1] = {};
    DWORD n = GetLogicalDriveStringsA(MAX_PATH, drives);
    // A result above MAX_PATH is the size that would have been needed, not a length, and the
    // buffer then holds no list.
    if (n == 0 || n > MAX_PATH)
        return;
    // The strings lie one after another and an empty one ends the list. "C:\" has 3 characters, so
    // the next drive starts 4 further on.
    for (const char* drive = drives; *drive; drive += std::strlen(drive) + 1) {
        if (lstrcmpiA(drive, "A:\\") == 0)
            continue;
        int index = (drive[0] | 0x20) - 'a';
        if (index < 0 || index >= 26 || GetDriveTypeA(drive) != DRIVE_REMOVABLE)
            continue;
        char dcim[MAX_PATH] = "";
        // Both rows get the mark; IsPhotoDrive reads the first.
        if (FindDcimFolder(drive, dcim))
            removable_[0][index] = removable_[1][index] = 1;
    }
}

void BrowserScreen::BuildLayout() {
    RECT client = {};
    ::GetClientRect(window_, &client);
    for (int i = 0; i < kRegionCount; ++i) {
        RECT r = {};
        Region& region = regions_[i];
        // Reset first, so a control the skin lacks stays marked as not found and the layout steps
        // skip it.
        region = Region{};
        if (!TrlGetControlRect(window_, kRegions[i].control, &r))
            continue;
        // Size and offsets are taken against the present client area; Anchored later works out the
        // place for any other size from them.
        CaptureLayout(&region.offsets, &region.size, &r, &client);
        region.found = 1;
    }
    if ((treePanel_ = MakePanel(kScreenTreeView)) && treePanel_->Create(window_, nullptr, 0))
        treePanel_->Show(SW_SHOW);
    // Both title panels are created up front and only one is shown, so a mode change just swaps
    // them.
    titlePanels_[0] = MakePanel(kScreenThumbTitle);
    titlePanels_[1] = MakePanel(kScreenToolbar);
    for (SkinPanel* panel : titlePanels_)
        if (panel)
            panel->Create(window_, nullptr, 0);
    titlePanelIndex_ = viewMode_ == kViewPhoto || viewMode_ == kViewFullScreen ? 1 : 0;
    if (SkinPanel* title = titlePanels_[titlePanelIndex_]; panelOpen(title))
        title->Show(TitleStripShown() ? SW_SHOW : SW_HIDE);
    SetTimer(window_, kTimerAutoHide, kTimerPeriodMs, nullptr);

    RECT frameRect = Anchored(kRegionFrame, client, kRegions[kRegionFrame].anchor);
    frame_ = new PictureWnd;
    if (frame_->Create(window_, &frameRect, nullptr, 0))
        ShowWindow(frame_->GetHwnd(), regions_[kRegionFrame].found ? SW_SHOW : SW_HIDE);

    // The splitter can be dragged right from where the layout puts it, up to x = 300.
    RECT separator = Anchored(kRegionSeparator, client, kRegions[kRegionSeparator].anchor);
    splitter_ = new SplitterWnd;
    if (splitter_->Create(window_, &separator)) {
        splitter_->SetMaxPoint(POINT{kSplitterMaxX, kSplitterMaxY});
        ShowWindow(splitter_->GetHwnd(), regions_[kRegionSeparator].found ? SW_SHOW : SW_HIDE);
    }

    views_ = new ViewManager;
    // The screen keeps no pointer to the host object, so it cannot delete it later.
    views_->SetPhotoViewHost(new BrowserPhotoHost(this));
    // Mode and thumbnail size are set before ShowPhotoArea, which creates the view window on its
    // first call.
    views_->SetViewMode(viewMode_);
    RECT area = Anchored(kRegionThumbArea, client, kRegions[kRegionThumbArea].anchor);
    // Only the object is made here; its window is created when SetPhotoAreaMode first needs it.
    devicePanel_ = MakePanel(kScreenCamera);
    SIZE cell = {};
    ThumbSizeFor(viewMode_, &cell);
    views_->SetThumbSize(cell.cx, cell.cy);
    ShowPhotoArea(&area);

    indicator_ = new PictureWnd;
    // Fills indicatorRect_, which the creation below uses.
    PlaceIndicator(client);
    indicator_->Create(window_, &indicatorRect_, nullptr, 0);

    controlPanels_[0] = MakePanel(kScreenDoWhat);
    controlPanels_[1] = MakePanel(kScreenAcquireOption);
    for (int i = 0; i < 2; ++i)
        if (SkinPanel* panel = controlPanels_[i]; panel && panel->Create(window_, nullptr, 0))
            panel->Show(i == controlPanelIndex_ ? SW_SHOW : SW_HIDE);
    // The task panel's view-mode radios start at the mode the screen starts in.
    if (auto* taskPanel = dynamic_cast<TaskPanelTarget*>(controlPanels_[0]))
        taskPanel->OnViewModeChanged(viewMode_, viewMode_);
    statusPanels_[0] = MakePanel(kScreenImportStatus);
    statusPanels_[1] = MakePanel(kScreenInternetStatus);
    for (int i = 0; i < 2; ++i)
        if (SkinPanel* panel = statusPanels_[i]; panel && panel->Create(window_, nullptr, 0))
            panel->Show(i == statusPanelIndex_ ? SW_SHOW : SW_HIDE);
}

void BrowserScreen::SetUpSubfolderBox() {
    subfolder_ = Region{};
    RECT client = {}, r = {};
    ::GetClientRect(window_, &client);
    // In a skin without this box the region stays not found and ApplyData leaves the step out.
    if (!TrlGetControlRect(window_, kSubfolderBox, &r))
        return;
    CaptureLayout(&subfolder_.offsets, &subfolder_.size, &r, &client);
    subfolder_.found = 1;
    TrlSetCheck(window_, kSubfolderBox, 0);
    subfolderDirty_ = 1;
}

// Every mode but the big one uses the small sample control. If the skin has no such control the
// size stays 0 by 0.
void BrowserScreen::ThumbSizeFor(int mode, SIZE* out) const {
    RECT r = {};
    *out = SIZE{0, 0};
    if (TrlGetControlRect(window_, mode == kViewBig ? kThumbBig : kThumbSmall, &r))
        *out = SIZE{r.right - r.left, r.bottom - r.top};
}

// With bit 0 of a set, b carries the new size as WM_SIZE packs it: 0x02580320 means 800 wide and
// 600 high. Otherwise the window is asked.
RECT BrowserScreen::ClientRectFor(int a, int b) {
    RECT client = {};
    if (a & 1)
        client = RECT{0, 0, LOWORD(b), HIWORD(b)};
    else if (window_)
        ::GetClientRect(window_, &client);
    return client;
}

// A region the skin lacks gives an empty rectangle, so callers test found where that would matter.
RECT BrowserScreen::Anchored(int region, const RECT& client, unsigned anchor) const {
    const Region& r = regions_[region];
    RECT out = {};
    if (!r.found)
        return out;
    AnchorRect(&out, &r.size, &r.offsets, &client, anchor);
    return out;
}

// An open panel knows its own state. For one that is not open the screen's flags stand in, but
// only if it is the current panel; the other one counts as hidden.
int BrowserScreen::PanelState(int index) const {
    SkinPanel* panel = controlPanels_[index & 1];
    if (panelOpen(panel))
        return panel->State();
    return index == controlPanelIndex_ ? controlPanelFlags_ : 0;
}

int BrowserScreen::ControlPanelPinned() const { return isPinned(PanelState(controlPanelIndex_)); }
int BrowserScreen::ControlPanelAutoHide() const { return isAutoHide(PanelState(controlPanelIndex_)); }

// A tree panel still to come keeps its region: the layout stays as the skin draws it.
int BrowserScreen::TreeVisible() const { return !panelOpen(treePanel_) || isPinned(treePanel_->State()); }

// Index 1 is the device mode's control panel. With the other panel, big and small thumbnails have
// no strip, and details show it only when titleUpdate_ is set.
int BrowserScreen::TitleStripShown() const {
    if (controlPanelIndex_ == 1 || viewMode_ == kViewPhoto || viewMode_ == kViewFullScreen)
        return 1;
    return viewMode_ == kViewDetails && titleUpdate_;
}

// How far a region's left edge moves: with the splitter when the tree shows,
// else to the left margin.
int BrowserScreen::LeftShift(int region) const {
    if (TreeVisible())
        return splitterShift_;
    // With the tree's left at 10 and the region's at 210 the shift is -200, so the region starts
    // where the tree did.
    return regions_[kRegionTree].offsets.left - regions_[region].offsets.left;
}

// A pinned control panel limits the strips at the left edge of its frame. Otherwise they may run
// under it, up to the panel's right edge or the window's, whichever comes first.
int BrowserScreen::CutRight(const RECT& client) const {
    if (ControlPanelPinned() && regions_[kRegionFrame].found)
        return Anchored(kRegionFrame, client, kRegions[kRegionFrame].anchor).left;
    int right = client.right;
    if (regions_[kRegionControlPanel].found)
        right = std::min<int>(right, Anchored(kRegionControlPanel, client, 14).right);
    return right;
}

// Places every child for one client size. The photo area has to come last, because it uses the
// title strip's bottom and the splitter shift worked out before it.
void BrowserScreen::ApplyData(int a, int b) {
    if (!window_)
        return;
    RECT client = ClientRectFor(a, b);
    // The screen's own plate may be too small for a grown window, so it is checked at each layout;
    // a host image is left alone.
    if (standInSkin_ && hostSkin_ == reinterpret_cast<HBITMAP>(standInSkin_))
        FetchHostSkin();

    // 1. Title strip.
    SkinPanel* title = titlePanels_[titlePanelIndex_];
    if (regions_[kRegionTitle].found) {
        // The literal anchors in this method repeat the values in kRegions, so a change has to be
        // made in both places.
        RECT r = Anchored(kRegionTitle, client, 7);
        r.left += LeftShift(kRegionTitle);
        int height = regions_[kRegionTitle].size.cy;
        if (panelOpen(title)) {
            int w = 0;
            title->GetSize(&w, &height);
        }
        r.bottom = r.top + height;
        r.right = CutRight(client);
        // The toolbar keeps its own size instead of being stretched to the right limit.
        if (titlePanelIndex_ == 1 && panelOpen(title)) {
            int w = 0, h = 0;
            title->GetSize(&w, &h);
            r = rectOfSize(r, w, h);
        }
        titleStrip_ = r;
        if (panelOpen(title)) {
            title->MoveIfChanged(&r, 0);
            // A title that sizes itself to its texts decides where the photo area begins.
            RECT laid = {};
            ::GetWindowRect(title->Window(), &laid);
            // Turns both corners from screen to client coordinates; the null source window stands
            // for the screen.
            MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&laid), 2);
            titleStrip_.bottom = laid.bottom;
        }
    } else {
        titleStrip_ = RECT{};
    }

    // 2. The "subfolder" check box.
    if (subfolder_.found) {
        RECT r = {};
        AnchorRect(&r, &subfolder_.size, &subfolder_.offsets, &client, kSubfolderAnchor);
        if (MoveWindowIfChanged(TrlFindControl(window_, kSubfolderBox), &r, 0))
            subfolderDirty_ = 1;
    }

    // 3. Tree and splitter. The shift is how far the splitter was last dragged from its place in the layout.
    if (splitter_ && splitter_->GetHwnd() && regions_[kRegionSeparator].found) {
        POINT drag = {};
        splitter_->GetDragPoint(&drag);
        // Dragging left of the layout position counts as no shift: with the separator at 200, a
        // drag to 260 gives 60 and a drag to 180 gives 0.
        splitterShift_ = std::max(0, static_cast<int>(drag.x - regions_[kRegionSeparator].offsets.left));
        if (TreeVisible()) {
            RECT r = Anchored(kRegionSeparator, client, 13);
            OffsetRect(&r, splitterShift_, 0);
            splitter_->MoveTo(&r, 0);
            ShowWindow(splitter_->GetHwnd(), SW_SHOW);
        } else {
            ShowWindow(splitter_->GetHwnd(), SW_HIDE);
        }
    }
    if (panelOpen(treePanel_)) {
        if (TreeVisible() && regions_[kRegionTree].found) {
            RECT r = Anchored(kRegionTree, client, 13);
            r.right += splitterShift_;
            // With the device mode's panel the tree also takes the height of the check box row.
            if (controlPanelIndex_ == 1)
                r.bottom += subfolder_.size.cy;
            treePanel_->MoveIfChanged(&r, 0);
            treePanel_->Show(SW_SHOW);
        } else {
            treePanel_->Show(SW_HIDE);
        }
    }

    // 4. Control panels, the frame strip and the auto-hide indicator.
    if (regions_[kRegionControlPanel].found) {
        RECT r = Anchored(kRegionControlPanel, client, 14);
        // The hidden control panel is moved as well, so switching panels later finds it in place.
        for (SkinPanel* panel : controlPanels_)
            if (panelOpen(panel))
                panel->MoveIfChanged(&r, 0);
    }
    if (frame_ && frame_->GetHwnd() && regions_[kRegionFrame].found) {
        RECT r = Anchored(kRegionFrame, client, 14);
        frame_->MoveTo(&r, 0);
    }
    if (indicator_ && indicator_->GetHwnd()) {
        if (ControlPanelAutoHide()) {
            PlaceIndicator(client);
            // Marked dirty only after a real move, since its background depends on where it lies.
            if (indicator_->MoveTo(&indicatorRect_, 0))
                indicator_->SetDirty(1);
        } else {
            ShowWindow(indicator_->GetHwnd(), SW_HIDE);
        }
    }

    // 5. Status strip.
    SkinPanel* status = statusPanels_[statusPanelIndex_];
    if (regions_[kRegionStatus].found) {
        RECT r = Anchored(kRegionStatus, client, 9);
        r.left += LeftShift(kRegionStatus);
        int height = regions_[kRegionStatus].size.cy;
        if (panelOpen(status))
            status->GetSize(nullptr, &height);
        // The strip keeps the width the skin gave it unless the right limit cuts it shorter.
        r.right = std::min<int>(r.left + regions_[kRegionStatus].size.cx, CutRight(client));
        // The strip keeps its bottom edge: a panel that shrinks (the import panel
        // without its collection controls) gives its upper part to the photo area,
        // which grows down by as much.
        r.top = r.bottom - height;
        for (SkinPanel* panel : statusPanels_)
            if (panelOpen(panel))
                panel->MoveIfChanged(&r, 0);
    }

    // 6. Photo area.
    photoArea_ = LayoutPhotoArea(client);
    if (views_ && views_->HasViewWindow()) {
        views_->MoveTo(&photoArea_);
        // A new layout moves the cells and gives them their items, as a scroll does.
        views_->RebindView();
    }
    if (panelOpen(devicePanel_))
        devicePanel_->MoveIfChanged(&photoArea_, 0);
    // The children moved without repainting; a new size is painted whole, so no piece of the old one stays.
    if (client.right != laidOutSize_.cx || client.bottom != laidOutSize_.cy) {
        // Remembering the size limits the full repaint to real size changes; a layout for a panel
        // switch does not trigger it.
        laidOutSize_ = SIZE{client.right, client.bottom};
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

RECT BrowserScreen::LayoutPhotoArea(const RECT& client) {
    RECT r = Anchored(kRegionThumbArea, client, 15);
    if (!regions_[kRegionThumbArea].found)
        return r;
    r.left += LeftShift(kRegionThumbArea);
    // An auto-hide panel gives its room to the photos. With a client width of 1000 and a tree
    // margin of 10 the area ends at 1000 - 10 - 6 = 984.
    if (ControlPanelAutoHide())
        r.right = client.right - regions_[kRegionTree].offsets.left - kAutoHideGap;
    SkinPanel* status = statusPanels_[statusPanelIndex_];
    if (panelOpen(status)) {
        int height = 0;
        status->GetSize(nullptr, &height);
        // Follows the same rule as the status strip in ApplyData: a region height of 60 with a
        // panel of 40 lets the photos reach 20 further down.
        r.bottom += regions_[kRegionStatus].size.cy - height;
    }
    // Without a visible strip the photos start at its top edge and cover its place.
    if (regions_[kRegionTitle].found)
        r.top = TitleStripShown() ? titleStrip_.bottom : titleStrip_.top;
    return r;
}

// Centres the indicator vertically, 2 pixels from the right edge. In a 1000 by 700 client a 10 by
// 60 indicator spans x from 988 to 998 and y from 320 to 380.
void BrowserScreen::PlaceIndicator(const RECT& client) {
    const SIZE size = regions_[kRegionHideRight].size;
    int right = client.right - kIndicatorInset;
    int top = (client.bottom - client.top - size.cy) / 2;
    indicatorRect_ = RECT{right - size.cx, top, right, top + size.cy};
}

// The photo area shows the view manager's current view in `rect`, creating it on first use.
void BrowserScreen::ShowPhotoArea(const RECT* rect) {
    if (!views_)
        return;
    if (!views_->HasViewWindow())
        views_->Create(window_, rect, kViewStyle, kViewControlId, kVerticalBarName);
    // Creation can fail, so this is tested again; SetViewMode checks the same thing afterwards to
    // go back to the old mode.
    if (!views_->HasViewWindow())
        return;
    views_->Show(1);
    views_->MoveTo(rect);
}

// Moves only the photo area or the device panel and trusts titleStrip_ and splitterShift_ from the
// last full layout.
void BrowserScreen::RelayoutPhotoArea() {
    if (!window_)
        return;
    RECT client = ClientRectFor(0, 0);
    photoArea_ = LayoutPhotoArea(client);
    if (photoAreaMode_ == kAreaModePhotos && views_ && views_->HasViewWindow()) {
        views_->MoveTo(&photoArea_);
        views_->RebindView();
    } else if (panelOpen(devicePanel_)) {
        devicePanel_->MoveIfChanged(&photoArea_, 0);
    }
}

HGLOBAL BrowserScreen::CropHostSkin(const RECT& rect) const {
    if (!hostSkin_)
        return nullptr;
    return CropDibClipped(reinterpret_cast<HGLOBAL>(hostSkin_), &rect);
}

// A panel's background: the part of the host skin image under it, when it is dirty or forced.
void BrowserScreen::ShowPanelBackground(SkinPanel* panel, int force) {
    // A hidden panel is passed over even when forced, so code that shows one must call this again
    // afterwards, as TestPointer does.
    if (!panelOpen(panel) || !IsWindowVisible(panel->Window()))
        return;
    if (!force && !panel->GetExtentIfVisible(-1))
        return;
    RECT r = {};
    ::GetWindowRect(panel->Window(), &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    // The fresh crop is handed to the panel, which gives back the picture it replaces; freeing
    // that one here keeps memory from growing with each refresh.
    if (HGLOBAL old = panel->SetBackground(CropHostSkin(r)))
        GlobalFree(old);
}

void BrowserScreen::Refresh(int force, int, int) {
    if (!window_)
        return;
    // 1. The "subfolder" check box is drawn by the skin from its own images.
    subfolderDirty_ = 0;
    ShowPanelBackground(titlePanels_[titlePanelIndex_], force);
    // SetViewMode sets suppressBarRepaint_ while it swaps title panels, so the bars are not given
    // backgrounds in the middle of the change.
    if (photoAreaMode_ == kAreaModePhotos && views_ && !suppressBarRepaint_) {
        for (int vertical = 1; vertical >= 0; --vertical) {
            if (!views_->HasScrollBar(vertical))
                continue;
            for (int part = 0; part < 4; ++part) {
                if (!force && !views_->IsScrollPartShown(part, vertical))
                    continue;
                RECT r = {};
                // The rectangle comes back relative to the screen's window, the same coordinates
                // the host skin image is cut in.
                if (views_->GetScrollPartRect(part, &r, window_, vertical))
                    views_->SetScrollPartBackground(part, CropHostSkin(r), vertical);
            }
        }
    } else if (photoAreaMode_ == kAreaModeDevice) {
        ShowPanelBackground(devicePanel_, force);
    }
    // The dirty marks are cleared only if there was an image to hand out, so views still waiting
    // for one stay marked.
    if (views_ && hostSkin_) {
        views_->RefreshPhotoWindow();
        // The views' backgrounds follow the picture handed out now; cells keep theirs until it changes.
        if (photoAreaMode_ == kAreaModePhotos)
            views_->SetBackgroundsDirty(0);
    }
    ShowPanelBackground(statusPanels_[statusPanelIndex_], force);
    ShowPanelBackground(controlPanels_[controlPanelIndex_], force);
    if (frame_ && frame_->GetHwnd() && (force || frame_->IsDirty(0))) {
        RECT r = {};
        ::GetWindowRect(frame_->GetHwnd(), &r);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
        if (HGLOBAL old = frame_->SetBackground(CropHostSkin(r)))
            GlobalFree(old);
    }
    ShowPanelBackground(treePanel_, force);
    // The splitter shows its piece of the skin; hovered, the same piece with the vertical line
    // element drawn down its middle.
    if (splitter_ && splitter_->GetHwnd() && IsWindowVisible(splitter_->GetHwnd()) &&
        (force || splitter_->IsDirty(0))) {
        RECT r = {};
        ::GetWindowRect(splitter_->GetHwnd(), &r);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
        if (HGLOBAL old = splitter_->SetBackground(CropHostSkin(r)))
            GlobalFree(old);
        // A second crop is needed because the first now belongs to the splitter and the line is
        // drawn into this one.
        HGLOBAL hot = CropHostSkin(r);
        int lineWidth = 0, lineHeight = 0;
        TheSkinButtonLayout().GetImageSize(&lineWidth, &lineHeight, kSplitterLinePart);
        if (hot && lineWidth > 0) {
            // In an 8 pixel wide splitter a 2 pixel line runs from 3 to 5. If the line element has
            // no width, the hot picture is the plain skin.
            const int middle = (r.right - r.left - lineWidth) / 2;
            RECT line = {middle, 0, middle + lineWidth, r.bottom - r.top};
            TheSkinButtonLayout().DrawPartStretched(hot, &line, kSplitterLinePart);
        }
        splitter_->SetHotPicture(hot);
    }
}

// Slides an auto-hide control panel in or out for a pointer in client coordinates. A pinned panel,
// or hideLocked_, turns the test off.
void BrowserScreen::TestPointer(POINT point) {
    SkinPanel* panel = controlPanels_[controlPanelIndex_];
    if (hideLocked_ || !ControlPanelAutoHide() || !window_)
        return;
    // While a control in the panel holds the mouse, such as a slider being dragged, the pointer
    // may wander off without the panel closing.
    if (panelOpen(panel) && captureInside(panel->Window()))
        return;
    RECT client = ClientRectFor(0, 0);
    HWND indicator = indicator_ ? indicator_->GetHwnd() : nullptr;
    HWND frame = frame_ ? frame_->GetHwnd() : nullptr;
    // A panel that is not open has no state of its own, so the shown bit is kept in the screen's
    // flags. The frame strip follows the panel either way.
    auto showPanel = [&](int show) {
        if (panelOpen(panel))
            panel->Show(show ? SW_SHOW : SW_HIDE);
        else
            controlPanelFlags_ = show ? (controlPanelFlags_ | kStateShown) : (controlPanelFlags_ & ~kStateShown);
        if (frame)
            ShowWindow(frame, show ? SW_SHOW : SW_HIDE);
    };
    if (isShown(PanelState(controlPanelIndex_))) {
        RECT frameRect = Anchored(kRegionFrame, client, 14);
        // Once out, the panel stays while the pointer is anywhere from the frame's left edge to
        // the window's right edge.
        RECT sensitive = {frameRect.left, frameRect.top, client.right, frameRect.bottom};
        if (PtInRect(&sensitive, point)) {
            if (indicator)
                ShowWindow(indicator, SW_HIDE);
        } else {
            showPanel(0);
            if (indicator)
                ShowWindow(indicator, SW_SHOW);
        }
        return;
    }
    int margin = regions_[kRegionTree].offsets.left;
    // A hidden panel opens only from a narrow strip at the right edge. With a width of 1000 and a
    // margin of 10 that is x from 990 to 999, so the panel does not open and close around a single
    // border.
    RECT strip = {client.right - margin, client.top, client.right, client.bottom};
    if (PtInRect(&strip, point)) {
        showPanel(1);
        if (indicator)
            ShowWindow(indicator, SW_HIDE);
        // Forced, because refreshes skipped the panel while it was hidden.
        ShowPanelBackground(panel, 1);
    } else if (indicator) {
        ShowWindow(indicator, SW_SHOW);
    }
}

// Any nonzero value counts as 1. The flag and the check box change even when there is no photo
// list yet.
void BrowserScreen::SetIncludeSubfolders(int on) {
    includeSubfolders_ = on ? 1 : 0;
    TrlSetCheck(window_, kSubfolderBox, includeSubfolders_);
    if (PhotoList* list = List())
        list->includeSubfolders = includeSubfolders_;
}

void BrowserScreen::SetStatusMode(int mode) {
    // Mode 0 asks for nothing, and repeating the current mode changes nothing.
    if (mode == 0 || mode == statusMode_)
        return;
    statusMode_ = mode;
    SkinPanel* status = statusPanels_[statusPanelIndex_];
    // Hides the panel but keeps statusPanelIndex_, so the strip's place is still worked out from
    // the same panel.
    if (mode == kStatusNone) {
        if (panelOpen(status))
            status->Show(SW_HIDE);
        return;
    }
    if (panelOpen(status))
        status->Show(SW_HIDE);
    statusPanelIndex_ = mode == kStatusSync ? 1 : 0;
    if (SkinPanel* now = statusPanels_[statusPanelIndex_]; panelOpen(now)) {
        // The collection controls are set before the panel shows, since they change its height.
        if (statusPanelIndex_ == 0 && GetAcquireHooks().showCollection)
            GetAcquireHooks().showCollection(now, mode == kStatusImport);
        now->Show(SW_SHOW);
    }
    SetData(0, 0);
}

void BrowserScreen::UpdateTitlePanel() {
    int before = titlePanelIndex_;
    if (SkinPanel* title = titlePanels_[titlePanelIndex_]; panelOpen(title))
        title->Show(SW_HIDE);
    // Full screen matches none of these cases and leaves the index as it is, so the panel shown
    // before it is still current on the way back.
    if (controlPanelIndex_ == 1)
        titlePanelIndex_ = 0;
    else if (viewMode_ == kViewPhoto)
        titlePanelIndex_ = 1;
    else if (viewMode_ != kViewFullScreen)
        titlePanelIndex_ = 0;
    if (SkinPanel* title = titlePanels_[titlePanelIndex_]; panelOpen(title) && TitleStripShown()) {
        if (before == 1 && titlePanelIndex_ == 0)
            title->SetExtentIfVisible(1);
        title->Show(SW_SHOW);
    }
    if (before != titlePanelIndex_)
        SetData(0, 0);
}

// Switches the view and falls back if the new one cannot be created. The old mode comes from the
// caller; equal modes and values out of range do nothing.
void BrowserScreen::SetViewMode(int oldMode, int newMode) {
    if (oldMode == newMode || newMode < kViewPhoto || newMode > kViewFullScreen)
        return;
    const bool toPhoto = newMode == kViewPhoto || newMode == kViewFullScreen;
    const bool fromPhoto = oldMode == kViewPhoto || oldMode == kViewFullScreen;
    auto* taskPanel = dynamic_cast<TaskPanelTarget*>(controlPanels_[0]);
    // Only the step from a thumbnail or details mode into a photo mode is checked; a nonzero
    // answer means the photo cannot be shown that way.
    if (!fromPhoto && toPhoto && ViewManager::CheckPhotoViewable(newMode)) {
        if (taskPanel)
            taskPanel->OnViewModeChanged(newMode, oldMode);  // its radio goes back
        return;
    }
    InterfaceOBJ(SOBJID_SCREENTIPS, 2, 0, 0, 0);
    // The 1 sent here is answered by a 0 on each way out below; a new early return must send it
    // too.
    InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 1, 0, 0);
    viewMode_ = newMode;
    Settings().SetViewMode(newMode);
    if (views_ && oldMode != kViewFullScreen) {
        // The saved area is the fallback; a view that already has a window gives its present
        // rectangle.
        RECT r = photoArea_;
        if (views_->GetViewWindowRect(&r))
            MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
        if (SkinPanel* title = titlePanels_[titlePanelIndex_]; panelOpen(title)) {
            RECT t = {};
            ::GetWindowRect(title->Window(), &t);
            MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&t), 2);
            r.top = t.bottom;
        }
        views_->Show(0);
        views_->SetViewMode(newMode);
        ShowPhotoArea(&r);
        if (!views_->HasViewWindow()) {
            // A mode whose view is not there yet would leave the area empty: the old one stays.
            viewMode_ = oldMode;
            Settings().SetViewMode(oldMode);
            views_->SetViewMode(oldMode);
            ShowPhotoArea(&r);
            if (taskPanel)
                taskPanel->OnViewModeChanged(newMode, oldMode);
            InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 0, 0, 0);
            return;
        }
        // Swapping the title panel may lay the screen out again, and the scroll bars are to keep
        // their pictures until the change is complete.
        suppressBarRepaint_ = 1;
        UpdateTitlePanel();
        suppressBarRepaint_ = 0;
        if (newMode == kViewBig || newMode == kViewSmall) {
            SIZE cell = {};
            ThumbSizeFor(newMode, &cell);
            // The thumbnail size is set only if it differs, which spares the views needless work.
            if (cell.cx != views_->CellWidth() || cell.cy != views_->CellHeight())
                views_->SetThumbSize(cell.cx, cell.cy);
        }
        if (newMode != kViewPhoto)
            if (SpinSlider* bar = views_->Bar(0))
                bar->Show(SW_HIDE);
        SendMessageA(ModuleWindow(), kMsgViewsChanged, 0, 0);
        // Full screen is told the mode it came from.
        if (newMode == kViewFullScreen)
            views_->EnterFullScreen(oldMode);
        views_->EnsureCurrentShown();
    } else if (views_) {
        if (newMode != kViewPhoto) {
            UpdateTitlePanel();
            views_->Show(0);
            views_->SetViewMode(newMode);
            if (!views_->HasViewWindow()) {
                if (taskPanel)
                    taskPanel->OnViewModeChanged(newMode, oldMode);
                InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 0, 0, 0);
                return;
            }
            views_->Show(1);
            SendMessageA(ModuleWindow(), kMsgViewsChanged, 0, 0);
        } else {
            // Going back from full screen to the photo view changes just the mode; the title panel
            // and the window's visibility are left alone.
            views_->SetViewMode(newMode);
        }
    }
    MarkViewModeMenuItem(newMode);
    if (taskPanel)
        taskPanel->OnViewModeChanged(oldMode, viewMode_);
    InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 0, 0, 0);
    if (newMode == kViewPhoto && views_)
        views_->FocusView();
}

// Swaps the photo views and the device panel together with the control panel that belongs to each.
void BrowserScreen::SetPhotoAreaMode(int mode) {
    if (mode == 0 || mode == photoAreaMode_ || (mode != kAreaModePhotos && mode != kAreaModeDevice))
        return;
    // The control panel's show state goes with the area: the new panel takes the saved flags.
    int oldState = PanelState(controlPanelIndex_);
    int newIndex = mode == kAreaModePhotos ? 0 : 1;
    if (SkinPanel* old = controlPanels_[controlPanelIndex_]; panelOpen(old))
        old->Show(SW_HIDE);
    controlPanelIndex_ = newIndex;
    controlPanelFlags_ = savedPanelFlags_;
    if (SkinPanel* now = controlPanels_[newIndex]; panelOpen(now))
        now->Show(isShown(savedPanelFlags_) ? SW_SHOW : SW_HIDE);
    // The frame strip shows only for exactly the shown flag; an auto-hide panel brings its frame
    // out through TestPointer instead.
    if (frame_ && frame_->GetHwnd())
        ShowWindow(frame_->GetHwnd(), savedPanelFlags_ == kStateShown ? SW_SHOW : SW_HIDE);
    savedPanelFlags_ = oldState;
    photoAreaMode_ = mode;
    if (mode == kAreaModePhotos) {
        if (panelOpen(devicePanel_))
            devicePanel_->Show(SW_HIDE);
        RECT r = photoArea_;
        ShowPhotoArea(&r);
    } else {
        if (views_)
            views_->Show(0);
        // The device panel's window is created at the first switch to it and only shown or hidden
        // afterwards.
        if (devicePanel_ && !devicePanel_->IsOpen())
            devicePanel_->Create(window_, &photoArea_, 0x44000000);
        if (panelOpen(devicePanel_))
            devicePanel_->Show(SW_SHOW);
    }
    // The title comes first because the photo area starts below it, and Refresh last so that the
    // backgrounds are cut from the final positions.
    UpdateTitlePanel();
    RelayoutPhotoArea();
    Refresh(0, 0, 0);
    subfolderDirty_ = 1;
    if (mode == kAreaModeDevice && panelOpen(treePanel_))
        ::SetFocus(treePanel_->Window());
}

int BrowserScreen::OnScreenNotice(WPARAM, LPARAM) {
    // Stopping the workers serves the queue meanwhile; a quit already posted
    // (the main window is going) must still end the message loop afterwards.
    MSG quit;
    // Only looks: the quit message stays in the queue, and its exit code is kept in case it has to
    // be posted again.
    const bool quitting = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
    if (PhotoList* list = List())
        list->KillThreads();
    MSG still;
    // Posted again only if it was taken from the queue while the threads were stopped; otherwise
    // the message loop would find two.
    if (quitting && !PeekMessageA(&still, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        PostQuitMessage(static_cast<int>(quit.wParam));
    // Ends the timer that BuildLayout started, so no tick reaches the pointer test while the
    // screen is closing.
    if (window_)
        KillTimer(window_, kTimerAutoHide);
    return 1;
}

}  // namespace browser
