// The create module's main screen "cr_screenedit": its panels and their
// layout, the commands and module messages it answers, and the hand-over of
// the open photos to the next module.
#include "CreateFrame.h"

#include "CreateDialogs.h"
#include "CreateIds.h"
#include "commons/SharedObjectIds.h"
#include "editing/CanvasIds.h"
#include "editing/DocumentOps.h"
#include "editing/LayerOps.h"
#include "editing/UndoManager.h"
#include "support/DibUtils.h"
#include "support/SkinTables.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace create {

namespace {

// The timer fires every 500 ms from the end of buildPanels until the destructor kills it. Its
// handler runs the same edge test as a mouse move.
constexpr UINT_PTR kHoverTimer = 1002;
// Anchor bits of the eight parts (1 left, 2 right, 4 top, 8 bottom).
constexpr unsigned kAnchors[CreateScreen::kParts] = {13, 14, 14, 5, 15, 11, 11, 11};
// This table and kAnchors are indexed by the same part number, so a new part needs its row at the
// same position in both. An anchor value is the sum of its edges: 13 is 1 + 4 + 8, so the
// separator holds to the left, top and bottom and grows in height, while 15 lets the view grow
// both ways.
constexpr const char* kPartNames[CreateScreen::kParts] = {"albumseparator", "w_0",    "controlpanel", "toolbar",
                                                          "view",           "filelist", "hideleft",   "hideright"};
// The mini browser's messages.
enum : unsigned { kMiniAttach = 0, kMiniShow = 2, kMiniHide = 3, kMiniMove = 4, kMiniIsVisible = 7,
                  // The arguments travel as a long. The questions pass the address of a variable
                  // to be filled in, and kMiniSetAutoHide and kMiniSetChanged also pass the
                  // address of an int, not the value itself.
                  kMiniListSelection = 11, kMiniWindowRect = 17, kMiniSetAutoHide = 19, kMiniFront = 20,
                  kMiniReload = 23, kMiniSetChanged = 25, kMiniGetChanged = 26 };
// The main screen's own colour, under a handle when the screen has no background.
constexpr COLORREF kScreenFace = RGB(0xE4, 0xE8, 0xEE);
// Limits for the left edge of the module window while the strip is docked. The strip is 11 pixels
// narrower than that edge, so its width stays between 105 and 189.
constexpr int kSeparatorMin = 116;
constexpr int kSeparatorMax = 200;

// The screen constructed last. The destructor clears it only if it still points to that same
// object, so a newer screen is not forgotten when an older one goes.
CreateScreen* g_screen = nullptr;
// Photos handed over by this module, by item id. FillHandOver adds them and
// ReleaseHandOverDocument frees and erases them; the hand-over record holds the same pointers.
std::map<long, EditDocument*> g_items;
// Ids start at 1 because releaseItems uses 0 for "not found in the map".
long g_nextItem = 1;

// Reads one slot of the store that the modules share. The result starts at 0, so a key that nobody
// has filled reads as 0, which callers take as "no record" or "no saved state". Pointers pass
// through a long here, which relies on both having the same size.
long sharedValue(long key) {
    long value = 0;
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, key, reinterpret_cast<long>(&value));
    return value;
}
void setSharedValue(long key, long value) { InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, key, value); }

// Screen factory for the module frame: slot 0 is the main screen and every other slot is passed on
// to the dialog maker. The second argument is not used.
SkinScreen* makeScreen(int slot, const char*) {
    if (slot == 0)
        return new CreateScreen();
    return MakeCreateDialog(slot);
}

// Gives a window's rectangle in the client coordinates of the reference window. GetWindowRect
// answers in screen coordinates, so both corners are mapped; with a null reference they stay in
// screen coordinates.
RECT rectOf(HWND window, HWND reference) {
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Each item of a record goes back to its owner, which frees it.
void releaseItems(HandOverRecord* record) {
    // The record holds bare pointers while the release calls need ids, so each pointer is looked
    // up in g_items by value. The id is copied out and the search finished before anything is
    // released, because ReleaseHandOverDocument erases from that same map.
    for (EditDocument* item : record->items) {
        long id = 0;
        for (auto& [key, value] : g_items)
            if (value == item)
                id = key;
        if (record->owner == FrameModuleId() || !id) {
            if (id)
                ReleaseHandOverItem(id);
        } else if (Module* owner = g_IDirector ? g_IDirector->GetModule(record->owner) : nullptr) {
            owner->Interface(IFM_SHAREDVALUE, static_cast<unsigned>(id), 0, 0);
        }
    }
    record->items.clear();
}

// Gives the module frame a plain function for opening a photo. A path that arrives while there is
// no screen or no canvas is dropped silently.
void openInCanvas(const char* path, int last) {
    if (g_screen && g_screen->Canvas())
        g_screen->Canvas()->OpenDocument(path, last);
}

}  // namespace

// The module's own skin is selected before the dialog runs. The dialog's parent is the shell
// module's window when there is one, otherwise the module's main window.
void RunPimHintScreen(const char* screen) {
    SelectModuleSkin();
    AppModule* module = ShellModule();
    TrlRunDialog(module && module->Window() ? module->Window() : GetModuleMainWindow(), screen);
}

// Registers this module's functions with the shared frame code. The screen maker has to be
// registered before the frame can build a screen from this file, so this belongs in the module's
// start-up.
void InstallCreateFrame() {
    SetPimHintRunner(&RunPimHintScreen);
    ModuleFrame::SetScreenMaker(&makeScreen);
    ModuleFrame::SetOpener(&openInCanvas);
    ModuleFrame::SetScreenAnswersMessages(1);
}

CreateScreen* ActiveCreateScreen() { return g_screen; }

// Takes the background away from the skin library while the screen is still alive. The destructor
// calls it first, so that the library is not left with a picture whose owner is being destroyed.
void ForgetLibraryBackground(SkinScreen& screen) {
    if (screen.GetBackground() && screen.IsAlive())
        TrlSetScreenBackground(screen.GetName(), nullptr);
}

// A thumbnail of the photo at the strip's cell size, its aspect kept.
HGLOBAL CreateScreen::thumbnailOf(HGLOBAL image) const {
    if (!image || !fileList_)
        return nullptr;
    // The cell size comes from the file list, so no thumbnail can be made before that panel
    // exists. The caller receives a new bitmap and has to pass it on or free it.
    const SIZE cell = fileList_->CellSize();
    int w = 0, h = 0;
    // The height goes first in this call and the width second, the reverse of FitSizeInBox below.
    // Swapping them would give thumbnails with the wrong proportions.
    QueryImageSize(image, &h, &w);
    if (w <= 0 || h <= 0 || cell.cx <= 0 || cell.cy <= 0)
        return nullptr;
    int tw = 0, th = 0;
    FitSizeInBox(&tw, &th, w, h, cell.cx, cell.cy);
    // Both sides are kept at 1 or more. A panorama of 4000 x 10 fitted into a cell 100 wide would
    // be a quarter of a pixel high, and a side of 0 is no usable bitmap size.
    return OrloImageResampleToDib(image, -1, std::max(tw, 1), std::max(th, 1), nullptr, 0);
}

// Tells the option panel now in front that the photo changed. Without a control panel or a current
// option panel there is nothing to do.
void CreateScreen::RefreshPanels() {
    if (controlPanel_)
        if (OptionPanel* panel = controlPanel_->CurrentPanel())
            panel->CanvasChanged();
}

// The record's address lives in the shared store, not in a member, so that it outlasts this
// screen's use and the next module can find it. Null means that nothing has been handed over yet.
HandOverRecord* HandOverInKey() { return reinterpret_cast<HandOverRecord*>(sharedValue(kKeyHandOver)); }
void SetHandOverInKey(HandOverRecord* record) { setSharedValue(kKeyHandOver, reinterpret_cast<long>(record)); }

// Callback that FillHandOver registers for each item. An id that is no longer in the map is
// ignored, so releasing the same item twice frees it once.
void ReleaseHandOverDocument(long item) {
    auto it = g_items.find(item);
    if (it == g_items.end())
        return;
    PhotoEditWnd::FreeDocument(it->second);
    g_items.erase(it);
}

CreateScreen::CreateScreen() : SkinDialog("cr_screenedit") { g_screen = this; }
CreateScreen::CreateScreen(const char* screen) : SkinDialog(screen) { g_screen = this; }

// Returns a reference to a static, so a caller can assign another id through it. FillHandOver
// writes this id into the record as owner, and releaseItems and OnCloseQuery compare against it.
long& FrameModuleId() {
    static long id = kCreateModuleId;
    return id;
}

CreateScreen::~CreateScreen() {
    ForgetLibraryBackground(*this);
    // The timer is stopped while the window handle is still held, before the panels that its
    // handler uses are deleted.
    if (window_)
        KillTimer(window_, kHoverTimer);
    if (hostBackground_)
        GlobalFree(hostBackground_);
    // The file list goes first: its strip may be held in the hand-over record.
    delete fileList_;
    fileList_ = nullptr;
    // A record still in the shared store is emptied and deleted here, whichever module filled it
    // last. The key is cleared afterwards so that nobody finds the dead address.
    if (HandOverRecord* record = HandOverInKey()) {
        releaseItems(record);
        delete record;
        SetHandOverInKey(nullptr);
    }
    // The global canvas pointer is cleared before the canvas is deleted, and only if it is this
    // screen's canvas; another screen may have set its own since.
    if (GetCurrentCanvas() == canvas_)
        SetCurrentCanvas(nullptr);
    delete canvas_;
    delete separator_;
    delete handle_;
    delete leftHandle_;
    delete rightHandle_;
    delete controlPanel_;
    delete toolbar_;
    if (g_screen == this)
        g_screen = nullptr;
}

RECT CreateScreen::clientRect() const {
    RECT c = {};
    if (window_)
        ::GetClientRect(window_, &c);
    return c;
}

// Computes where a part belongs at the present client size, from the offsets and size captured by
// buildPanels. An index out of range gives an empty rectangle. Nothing is cached, so the answer
// follows a resize at once.
RECT CreateScreen::PartRect(int part) const {
    RECT out = {};
    if (part < 0 || part >= kParts)
        return out;
    RECT c = clientRect();
    AnchorRect(&out, &sizes_[part], &offsets_[part], &c, kAnchors[part]);
    return out;
}

// The panels have to exist before RestoreHandOver, which puts photos into the canvas and reclaims
// the strip for the file list. controlShown_ is set first because the view and file list sizes
// depend on it.
int CreateScreen::OnCreate() {
    controlShown_ = 1;
    buildPanels();
    RestoreHandOver();
    return 1;
}

// Builds the child windows in three stages: it measures the skin's placeholder controls, creates
// the panels at those places, then creates the canvas and switches on the hook and timer. PartRect
// depends on the first stage, so no panel may be placed before that loop has ended.
void CreateScreen::buildPanels() {
    RECT c = clientRect();
    for (int i = 0; i < kParts; ++i) {
        RECT r = {};
        TrlGetControlRect(window_, kPartNames[i], &r);
        CaptureLayout(&offsets_[i], &sizes_[i], &r, &c);
    }
    separator_ = new SplitterWnd();
    RECT sep = PartRect(kSeparator);
    separator_->Create(window_, &sep);
    separator_->Show(SW_SHOW);

    // The left handle sits at the screen's edge, halfway down. With a client height of 600 and a
    // handle 60 high, the top is (600 - 60) / 2 = 270 and the bottom 330. It starts hidden because
    // it is needed only while the strip floats.
    RECT left = {0, (c.bottom - sizes_[kHideLeft].cy) / 2, sizes_[kHideLeft].cx, 0};
    left.bottom = left.top + sizes_[kHideLeft].cy;
    leftHandle_ = new PictureWnd();
    leftHandle_->Create(window_, &left, "", 0);
    leftHandle_->Show(SW_HIDE);
    handle_ = new PictureWnd();
    RECT h = PartRect(kHandle);
    handle_->Create(window_, &h, "", 0);
    handle_->Show(SW_SHOW);
    RECT right = {c.right - sizes_[kHideRight].cx - 2, (c.bottom - sizes_[kHideRight].cy) / 2, c.right - 2, 0};
    right.bottom = right.top + sizes_[kHideRight].cy;
    rightHandle_ = new PictureWnd();
    rightHandle_->Create(window_, &right, "", 0);
    rightHandle_->Show(SW_HIDE);

    controlPanel_ = MakeControlPanel();
    RECT cp = PartRect(kControlPanel);
    if (controlPanel_->CreateScreen(window_, cp.left, cp.top)) {
        controlPanel_->MoveTo(&cp, 0);
        controlPanel_->Show(SW_SHOW);
    }
    toolbar_ = MakeToolbar();
    RECT tb = PartRect(kToolbar);
    if (toolbar_->CreateScreen(window_, tb.left, tb.top)) {
        toolbar_->Show(SW_SHOW);
        // All toolbar items start disabled (-1 addresses the whole bar). They are enabled one by
        // one later, through EnableToolbarItem and message 2053.
        toolbar_->EnableItem(-1, 0);
    }
    fileList_ = MakeFileList();
    RECT fl = PartRect(kFileList);
    if (fileList_->CreateScreen(window_, fl.left, fl.top))
        fileList_->Show(SW_SHOW);

    vBar_.Attach(window_, "scr_v", 6, -1, 1, nullptr);
    hBar_.Attach(window_, "scr_h", 6, -1, 0, nullptr);
    canvas_ = MakeCanvas();
    // Without a canvas the build stops here: no hook, no timer, and built_ stays 0. The panels
    // made so far remain and are deleted by the destructor, and the other methods test canvas_
    // before using it.
    if (!canvas_->Create(this, 1)) {
        delete canvas_;
        canvas_ = nullptr;
        return;
    }
    SetCurrentCanvas(canvas_);
    TrlSetCheck(window_, "controlpanel", 1);
    // The handle and then the control panel are raised to the top of the window order, without
    // moving or resizing them, so that the canvas created after them does not cover them.
    SetWindowPos(handle_->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (controlPanel_->GetHwnd())
        SetWindowPos(controlPanel_->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The hook goes in after the panels and the canvas exist, so its handler does not meet a
    // half-built screen. `this` is the context that the static hook casts back.
    TrlSetScreenHook(name_, &CreateScreen::hook, this);
    SetTimer(window_, kHoverTimer, 500, nullptr);
    built_ = 1;
    if (controlPanel_)
        controlPanel_->FlushReports();
}

// Static entry point for the skin library: it turns the context given at registration back into
// the screen and calls the member.
int CreateScreen::hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context) {
    return static_cast<CreateScreen*>(context)->onHook(hwnd, msg, wParam, lParam);
}

// Sorts window messages before the skin library handles them. Module messages go to OnMessage,
// control reports to OnNotify, and mouse and timer events to the edge test. An answer of 0 from
// OnMessage is passed on as 1.
int CreateScreen::onHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= 306 && msg <= 312)
        return 1;
    // The separator, the panels and the canvas send their module messages to
    // the screen window (the separator's range question 2034 and its move 2025,
    // the canvas's 2050 and 2101..2112, the option host's 2025 and 2035).
    if (msg >= 2024 && msg <= 2523) {
        LRESULT answer = OnMessage(hwnd, msg, wParam, lParam);
        return answer ? static_cast<int>(answer) : 1;
    }
    switch (msg) {
    case 3114:
        // The option host reports the radio it selected itself.
        OnNotify(hwnd, msg, reinterpret_cast<const char*>(wParam), lParam);
        return 1;
    case WM_SIZE:
        Relayout(1);
        return 0;
    case WM_TIMER:
        // The timer covers what WM_MOUSEMOVE misses: moves over a child window go to that child,
        // not to this window. The test is skipped during a drag, and while another module is
        // current, so that hidden panels do not pop up.
        if (wParam == kHoverTimer && !GetCapture() && ShellModule() && g_IDirector &&
            g_IDirector->GetCurModule() == ShellModule()) {
            POINT p = {};
            GetCursorPos(&p);
            ScreenToClient(window_, &p);
            mouseOverEdges(p);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (!GetCapture()) {
            // The halves are read as signed shorts because client coordinates are negative to the
            // left of or above the window. Without the cast, -5 would arrive as 65531.
            POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            mouseOverEdges(p);
        }
        return 0;
    case WM_KEYDOWN:
        // onKey answers 1 for a key that was used, while the hook returns 0 for it, so the value
        // is turned round here.
        return onKey(static_cast<UINT>(wParam)) ? 0 : 1;
    default:
        return 0;
    }
}

// Shows and hides the two sliding parts, the auto-hiding control panel on the right and the
// floating strip on the left, from the mouse position in client coordinates. Nothing happens while
// the control panel or one of its children has the mouse captured, so a slider being dragged does
// not lose its panel.
void CreateScreen::mouseOverEdges(POINT p) {
    if (controlPanel_ && controlPanel_->GetHwnd()) {
        HWND capture = GetCapture();
        if (capture && (capture == controlPanel_->GetHwnd() || IsChild(controlPanel_->GetHwnd(), capture)))
            return;
    }
    const int autoHide = controlPanel_ && controlPanel_->AutoHide();
    if (!autoHide && !floating_)
        return;
    if (autoHide) {
        const RECT handle = PartRect(kHandle);
        const RECT panel = PartRect(kControlPanel);
        const RECT c = clientRect();
        const bool visible = controlPanel_->GetHwnd() && IsWindowVisible(controlPanel_->GetHwnd());
        // The panel stays while the mouse is between the handle's left edge and the screen's right
        // edge, at any height. It comes back only from the last 20 pixels of its own column: with
        // the panel's right edge at 990, that is x from 970 to 989. The narrower band keeps it
        // from opening too early.
        if (visible && (p.x < handle.left || p.x >= c.right)) {
            controlPanel_->Show(SW_HIDE);
            if (handle_)
                handle_->Show(SW_HIDE);
        } else if (!visible && p.x >= panel.right - 20 && p.x < panel.right && p.y >= panel.top &&
                   p.y < panel.bottom) {
            controlPanel_->Show(SW_SHOW);
            if (handle_)
                handle_->Show(SW_SHOW);
            // Forced, because the panel's background piece may date from before it was hidden.
            RefreshBackgrounds(1);
        }
    }
    if (!floating_)
        return;
    int shown = 0;
    SendMiniBrowser(kMiniIsVisible, reinterpret_cast<long>(&shown));
    RECT mini = {};
    SendMiniBrowser(kMiniWindowRect, reinterpret_cast<long>(&mini));
    // The mini browser answers in screen coordinates, so its rectangle is mapped before it is
    // compared with the mouse.
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&mini), 2);
    if (shown) {
        // The rectangle is widened to the left so that the gap between the screen's edge and the
        // strip counts as inside. With the strip at x = 11 the area begins at -4, and the strip
        // does not vanish when the mouse touches the edge. The hidden strip returns for x from -4
        // to 16.
        mini.left -= 15;
        if (PtInRect(&mini, p)) {
            SendMiniBrowser(kMiniFront, 0);
            leftHandle_->Show(SW_HIDE);
        } else {
            SendMiniBrowser(kMiniHide, 0);
            leftHandle_->Show(SW_SHOW);
        }
    } else if (p.x >= mini.left - 15 && p.x <= mini.left + 5) {
        SendMiniBrowser(kMiniFront, 0);
        leftHandle_->Show(SW_HIDE);
    }
}

// Places everything again. Bit 0 of kind means "only if the size changed": WM_SIZE passes 1 and is
// ignored when the client area is the same, while a change of docking or auto-hide passes 0
// because the parts move although the size does not.
void CreateScreen::Relayout(int kind) {
    if (!built_ && !toolbar_)
        return;
    RECT c = clientRect();
    if ((kind & 1) && EqualRect(&c, &last_))
        return;
    last_ = c;
    layoutStrip();
    layoutControlPanel();
    layoutFileList();
    layoutToolbar();
    // The backgrounds are cut after all panels have moved, since each piece is taken from the
    // place where the panel now stands. The canvas comes last and receives the same background.
    RefreshBackgrounds(0);
    if (canvas_) {
        canvas_->RestoreViewMode();
        canvas_->ApplyLayout(background_);
    }
}

// Places the separator, the left handle and the mini browser for the three states: docked,
// floating and off. The separator shows only while docked and not floating, since a floating strip
// has no border to drag.
void CreateScreen::layoutStrip() {
    RECT c = clientRect();
    if (separator_) {
        RECT sep = PartRect(kSeparator);
        separator_->MoveTo(&sep, 1);
        separator_->Show(docked_ && !floating_ ? SW_SHOW : SW_HIDE);
    }
    if (leftHandle_) {
        if (floating_) {
            RECT r = {0, (c.bottom - sizes_[kHideLeft].cy) / 2, sizes_[kHideLeft].cx, 0};
            r.bottom = r.top + sizes_[kHideLeft].cy;
            leftHandle_->MoveTo(&r, 1);
            cutHandleImage(leftHandle_, BackgroundImages().leftHandle);
            int shown = 0;
            // The handle stands in for a hidden strip, so the mini browser is asked for its
            // present state and the two are not shown together.
            SendMiniBrowser(kMiniIsVisible, reinterpret_cast<long>(&shown));
            leftHandle_->Show(shown ? SW_HIDE : SW_SHOW);
        } else {
            leftHandle_->Show(SW_HIDE);
        }
    }
    if (!docked_) {
        SendMiniBrowser(kMiniHide, 0);
        return;
    }
    RECT module = workRectOfModule();
    // While docked, the strip fills the space from x = 11 to the module window's left edge, and
    // that width is remembered. While floating, the module window covers that space, so the
    // remembered width is used: 150 gives a right edge of 161.
    RECT strip = {11, 0, floating_ ? stripWidth_ + 11 : module.left, module.bottom};
    if (!floating_) {
        stripWidth_ = module.left - 11;
        SendMiniBrowser(kMiniShow, 0);
    }
    int autoHide = floating_;
    SendMiniBrowser(kMiniSetAutoHide, reinterpret_cast<long>(&autoHide));
    SendMiniBrowser(kMiniMove, reinterpret_cast<long>(&strip), ShellActivating() ? 0 : 1);
}

// Moves the control panel and its handle to their anchored places. The right handle is shown only
// in auto-hide mode, where it marks the edge at which the panel comes back; its picture is cut
// after the move because it includes the background beneath.
void CreateScreen::layoutControlPanel() {
    RECT cp = PartRect(kControlPanel);
    if (controlPanel_)
        controlPanel_->MoveTo(&cp, 1);
    RECT h = PartRect(kHandle);
    if (handle_)
        handle_->MoveTo(&h, 1);
    if (rightHandle_) {
        if (controlPanel_ && controlPanel_->AutoHide()) {
            RECT c = clientRect();
            RECT r = {c.right - sizes_[kHideRight].cx - 2, (c.bottom - sizes_[kHideRight].cy) / 2, c.right - 2, 0};
            r.bottom = r.top + sizes_[kHideRight].cy;
            rightHandle_->MoveTo(&r, 1);
            cutHandleImage(rightHandle_, BackgroundImages().rightHandle);
            rightHandle_->Show(SW_SHOW);
        } else {
            rightHandle_->Show(SW_HIDE);
        }
    }
}

void CreateScreen::layoutFileList() {
    if (!fileList_)
        return;
    RECT r = PartRect(kFileList);
    // When the control panel leaves its column, the list grows by the distance from the handle's
    // right edge to the screen's edge. With a client width of 1000 and the handle ending at 760,
    // it becomes 240 pixels wider.
    if (!controlDocked()) {
        RECT h = PartRect(kHandle);
        r.right += clientRect().right - h.right;
    }
    // The strip shows whole cells only.
    r = fileList_->TrimWidth(r);
    fileList_->MoveTo(&r, 1);
}

// The control panel keeps its column only while shown and not auto-hiding;
// otherwise the view and the file list reach under it.
int CreateScreen::controlDocked() const {
    return controlShown_ && !(controlPanel_ && controlPanel_->AutoHide()) ? 1 : 0;
}

// The toolbar is at least as wide as the canvas. With its left edge at 10, its right edge at 500
// and a canvas 600 wide, the right edge moves to 610. Message 2050 calls this again whenever the
// canvas reports a new place.
void CreateScreen::layoutToolbar() {
    if (!toolbar_)
        return;
    RECT r = PartRect(kToolbar);
    if (canvas_)
        r.right = std::max<LONG>(r.right, r.left + canvas_->CanvasWidth());
    toolbar_->MoveTo(&r, 1);
}

// The area the canvas may use. When the control panel does not hold its column, the view reaches
// towards the screen's right edge in the same way as the file list, but by 5 pixels less.
RECT CreateScreen::ViewRect() const {
    RECT r = PartRect(kView);
    if (!controlDocked()) {
        RECT h = PartRect(kHandle);
        r.right += clientRect().right - h.right - 5;
    }
    return r;
}

void CreateScreen::EnableToolbarItem(int item, int enable) {
    if (toolbar_)
        toolbar_->EnableItem(item, enable);
}

void CreateScreen::SetZoomPos(int level) {
    if (toolbar_)
        toolbar_->SetZoomPos(level);
}

// Puts a scroll bar against the outside of the canvas: the vertical one along its right edge, the
// horizontal one below it. A bar without a track is not in the skin and is left alone. If the skin
// gives no thickness, 16 is used.
void CreateScreen::LayoutScrollBar(int vertical, int show, const RECT& canvas) {
    SpinSlider& bar = vertical ? vBar_ : hBar_;
    if (!bar.HasPart(kPartTrack))
        return;
    const int thickness = bar.GetThickness() > 0 ? bar.GetThickness() : 16;
    RECT r = vertical ? RECT{canvas.right, canvas.top, canvas.right + thickness, canvas.bottom}
                      : RECT{canvas.left, canvas.bottom, canvas.right, canvas.bottom + thickness};
    // Its arrows and track move together, over the canvas window's margin.
    bar.Place(&r, 1);
    bar.Show(show ? SW_SHOW : SW_HIDE);
    if (show)
        for (int part : {kPartDec, kPartInc, kPartTrack})
            if (HWND w = bar.GetPart(part))
                SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// The two names are also the ones OnNotify looks for when the user scrolls, so they have to stay
// the same in both places. The range is set before the position, which is meant within it.
void CreateScreen::SetScrollBar(int vertical, int range, int position) {
    const char* name = vertical ? "scr_v" : "scr_h";
    TrlSetScrollRange(window_, name, 0, range);
    TrlSetScrollPos(window_, name, position);
}

// The module window's rectangle in the work window's client coordinates. Its left edge is the
// boundary between strip and module. Without a parent window the result is all zeros.
RECT CreateScreen::workRectOfModule() const {
    RECT r = {};
    HWND module = parent_;
    HWND work = g_IDirector ? g_IDirector->GetWorkWnd() : nullptr;
    if (module)
        r = rectOf(module, work);
    return r;
}

// Sets the module window's left edge and stretches it to the work window's right and bottom edges.
// Moving from left = 0 to left = 161 in a work area 1000 wide leaves the module 839 wide.
void CreateScreen::moveModuleWindow(int left) {
    HWND module = parent_;
    HWND work = g_IDirector ? g_IDirector->GetWorkWnd() : nullptr;
    if (!module)
        return;
    RECT w = {};
    if (work)
        ::GetClientRect(work, &w);
    else
        w = workRectOfModule();
    MoveWindow(module, left, 0, w.right - left, w.bottom, TRUE);
}

// Every panel is painted again at its new place (their pixels do not move
// along): after the move and after the panels got their new background pieces.
void CreateScreen::redrawModuleWindow() {
    if (parent_)
        RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The separator reports a distance, which is added to the present left edge and then limited. From
// 161, a drag of +60 gives 221, which is held at 200.
int CreateScreen::separatorMoved(int delta) {
    if (!window_)
        return 0;
    int left = workRectOfModule().left + delta;
    if (docked_ && !floating_)
        left = std::clamp(left, kSeparatorMin, kSeparatorMax);
    moveModuleWindow(left);
    // A null picture means "use the kept one". The module now lies over another part of the host's
    // picture, so its piece has to be cut again before the redraw.
    SetHostBackground(nullptr, g_IDirector ? g_IDirector->GetMainWnd() : nullptr, 1);
    redrawModuleWindow();
    return 1;
}

// Switches the docked strip on or off and moves the module window to match. If the strip floats,
// hiding changes neither docked_ nor the mini browser; the module window just moves to the left
// edge, and message 2099 relies on this when it starts floating.
void CreateScreen::ShowMiniAlbum(int show) {
    int left = 0;
    if (show) {
        SendMiniBrowser(kMiniShow, 0);
        docked_ = 1;
        left = stripWidth_ + 11;
    } else if (!floating_) {
        SendMiniBrowser(kMiniHide, 0);
        docked_ = 0;
    }
    if (ShellModule())
        ShellModule()->SetMiniAlbumMenuText(docked_);
    moveModuleWindow(left);
    SetHostBackground(nullptr, g_IDirector ? g_IDirector->GetMainWnd() : nullptr, 1);
    redrawModuleWindow();
}

// A drop is accepted over the canvas, the file list and their child windows. WindowFromPoint
// returns the topmost window, so a spot covered by another window does not count.
int CreateScreen::IsCursorOverDropArea() const {
    POINT p = {};
    GetCursorPos(&p);
    HWND under = WindowFromPoint(p);
    if (!under)
        return 0;
    if (canvas_ && canvas_->GetHwnd() && (under == canvas_->GetHwnd() || IsChild(canvas_->GetHwnd(), under)))
        return 1;
    return fileList_ && fileList_->GetHwnd() && (under == fileList_->GetHwnd() || IsChild(fileList_->GetHwnd(), under))
               ? 1
               : 0;
}

void CreateScreen::UpdateDropCursor() {
    if (HCURSOR cursor = ResLibrary::LoadCursor(IsCursorOverDropArea() ? 5908 : 5902))
        SetCursor(cursor);
}

void CreateScreen::SetFlatStyle(int flag) {
    if (flag == flatStyle_)
        return;
    flatStyle_ = flag;
    RefreshBackgrounds(1);
}

// Takes a new host picture, or keeps the old one when dib is null, and cuts out the part that lies
// under this screen. The steps are: keep a copy, map the screen's rectangle into the main window,
// crop, hand the piece to the skin library, then refresh the panels and the canvas.
void CreateScreen::SetHostBackground(HGLOBAL dib, HWND mainWindow, int redraw) {
    RECT c = clientRect();
    if (IsRectEmpty(&c))
        return;
    RECT mapped = c;
    if (mainWindow)
        MapWindowPoints(window_, mainWindow, reinterpret_cast<POINT*>(&mapped), 2);
    if (dib) {
        // Either branch makes a separate bitmap, so the caller keeps its own. The old copy is
        // freed only once the new one exists; if copying fails, the screen goes on with the
        // previous picture.
        HGLOBAL copy = OrloDibGetType(dib) == 2 ? OrloDibDuplicate(dib) : ConvertDibToTrueColor(dib);
        if (copy) {
            if (hostBackground_)
                GlobalFree(hostBackground_);
            hostBackground_ = copy;
        }
    }
    if (hostBackground_) {
        // Only a piece that covers the whole screen replaces the skin's own
        // background (a smaller picture, a tile, would leave it partly unpainted).
        int w = 0, h = 0;
        OrloDibGetSize(hostBackground_, &w, &h);
        // A screen of 800 x 600 at (150, 40) in the main window reaches to (950, 640), so a
        // picture of 1024 x 768 covers it and one of 900 x 768 does not. In the second case the
        // present background stays.
        const bool covers = mapped.left >= 0 && mapped.top >= 0 && mapped.right <= w && mapped.bottom <= h;
        if (HGLOBAL piece = covers ? CropDibClipped(hostBackground_, &mapped) : nullptr) {
            // The old background is dropped only after the new piece has been cut, so a failed
            // crop leaves the screen with the one it had.
            DropBackground();
            background_ = piece;
            TrlSetScreenBackground(name_, background_);
            RefreshBackgrounds(1);
        }
    }
    if (canvas_)
        canvas_->ApplyLayout(background_);
    if (redraw && window_)
        InvalidateRect(window_, nullptr, TRUE);
}

// The piece of the screen's background under a child window (or, with
// `plain`, a plate of the screen's colour when it has no background), with a
// picture of the skin's image table drawn over it (-1: none).
HGLOBAL CreateScreen::pieceUnder(HWND w, int image, bool plain) {
    // The result is a new bitmap that belongs to the caller. It is null for a missing or empty
    // window, and also when there is no background and `plain` is off.
    RECT r = {};
    if (!w || !GetChildRect(w, &r) || IsRectEmpty(&r))
        return nullptr;
    HGLOBAL piece = CropBackground(&r);
    if (!piece && plain)
        piece = CreateFilledDib(r.right - r.left, r.bottom - r.top, kScreenFace, 0);
    if (!piece || image < 0)
        return piece;
    if (ImagePair* pair = TheSkinImageTable().Find(image, 0)) {
        RECT local = {0, 0, r.right - r.left, r.bottom - r.top};
        const int none[4] = {0, 0, 0, 0};
        // Drawing makes a second bitmap. The first is freed only if that succeeded; otherwise the
        // bare background is returned without the skin picture.
        if (HGLOBAL drawn = RenderResampleHMaskPair(piece, pair, &local, none)) {
            GlobalFree(piece);
            piece = drawn;
        }
    }
    return piece;
}

// A hide handle's picture at its place: the skin's image over what lies under it.
void CreateScreen::cutHandleImage(PictureWnd* handle, int image) {
    if (!handle || !handle->GetHwnd())
        return;
    if (HGLOBAL piece = pieceUnder(handle->GetHwnd(), image, true))
        if (HGLOBAL old = handle->SetImage(piece))
            GlobalFree(old);
}

// Each panel gets the piece of the screen's background under it, with its
// frame picture of the skin's image table drawn in.
void CreateScreen::RefreshBackgrounds(int force) {
    // Without a background there is nothing to cut, so the panels keep what they have. With force
    // at 0, a panel that still holds a piece is skipped; force is needed when the background
    // itself has changed.
    if (!background_ || !window_)
        return;
    const FrameImages images = BackgroundImages();
    if (separator_ && separator_->GetHwnd()) {
        if (HGLOBAL plain = pieceUnder(separator_->GetHwnd(), -1))
            if (HGLOBAL old = separator_->SetImage(plain))
                GlobalFree(old);
        separator_->SetHotImage(pieceUnder(separator_->GetHwnd(), images.separatorHot));
    }
    cutPanelBackground(controlPanel_, images.controlPanel, force);
    cutPanelBackground(fileList_, images.fileList, force);
    cutPanelBackground(toolbar_, images.toolbar, force);
    if (handle_ && handle_->GetHwnd())
        if (HGLOBAL piece = pieceUnder(handle_->GetHwnd(), images.handle))
            if (HGLOBAL old = handle_->SetImage(piece))
                GlobalFree(old);
}

// A panel's piece of the screen background under it, with its skin image;
// a panel that was moved dropped its piece and needs a new one.
void CreateScreen::cutPanelBackground(SkinPanel* panel, int image, int force) {
    if (!background_ || !window_ || !panel || !panel->IsAlive() || !(force || !panel->GetBackground()))
        return;
    if (HGLOBAL piece = pieceUnder(panel->GetHwnd(), image))
        if (HGLOBAL old = panel->SetBackground(piece))
            GlobalFree(old);
}

void CreateScreen::OpenPath(const char* path) {
    if (canvas_ && path && *path)
        canvas_->OpenDocument(path, 1);
}

// Opens the paths held in the shared file list, leaving out the last `skip` entries. With 8
// entries and skip = 3, indexes 0 to 4 are opened and index 4 carries the "last" flag. If skip is
// not less than the count, nothing is opened. checkCursor limits the call to drops over the canvas
// or the file list.
void CreateScreen::OpenFileList(int skip, int checkCursor) {
    if (checkCursor && !IsCursorOverDropArea())
        return;
    long n = InterfaceOBJ(SOBJID_FILELIST, FLM_COUNT, 0, 0, 0);
    for (long i = 0; i < n - skip; ++i) {
        char path[MAX_PATH] = "";
        InterfaceOBJ(SOBJID_FILELIST, FLM_GETPATH, 0, i, reinterpret_cast<long>(path));
        if (!*path)
            continue;
        ModuleFrame::Open(path, i == n - skip - 1);
    }
}

// Moves the open photos from the canvas into the record. Items from an earlier hand-over are
// released first, since the list is about to be refilled and their pointers would be lost.
void CreateScreen::FillHandOver(HandOverRecord* record) {
    releaseItems(record);
    record->owner = FrameModuleId();
    // The index is read before ReleaseDocuments empties the canvas. It is used again when message
    // 2058 goes back to the same photo.
    record->current = canvas_ ? canvas_->CurrentIndex() : -1;
    record->strip = fileList_ ? fileList_->Strip() : nullptr;
    if (!canvas_)
        return;
    canvas_->ReleaseDocuments();
    for (EditDocument& d : canvas_->TakeReleasedDocuments()) {
        auto* item = new EditDocument(d);
        long id = g_nextItem++;
        g_items[id] = item;
        // Each item is registered with its id and release callback, so that it can be released by
        // id later without its pointer.
        HoldHandOverItem(id, &ReleaseHandOverDocument);
        record->items.push_back(item);
    }
}

// Answers 0, which keeps the user here, if saving the photos is refused; nothing has been handed
// over at that point. Otherwise an existing record is filled again, so that there is one record in
// the shared store and not one for each switch.
int CreateScreen::OnLeaveQuery() {
    if (canvas_ && !canvas_->QuerySaveAll())
        return 0;
    HandOverRecord* record = HandOverInKey();
    if (!record)
        record = new HandOverRecord();
    FillHandOver(record);
    SetHandOverInKey(record);
    // Packs the strip's state into one value: docked in bit 0, floating in bit 1 and the width
    // from bit 16 up. Docked with a width of 150 gives 150 * 65536 + 1 = 9830401, which
    // RestoreHandOver takes apart again.
    setSharedValue(kKeyStripState, (docked_ & 1) | ((floating_ & 1) << 1) | (long(stripWidth_) << 16));
    return 1;
}

// Counterpart of OnLeaveQuery, run when the screen is created and on message 2522. It takes the
// photos from the record, then the shared strip, then the strip's state, and finally brings the
// mini browser into line with that state.
void CreateScreen::RestoreHandOver() {
    HandOverRecord* record = HandOverInKey();
    // Items whose photos were adopted already keep only their records; a
    // second restore must not take them again.
    bool fresh = record && std::any_of(record->items.begin(), record->items.end(),
                                       [](const EditDocument* item) { return item->image != nullptr; });
    if (record && canvas_ && (fresh || record->items.empty())) {
        std::vector<EditDocument> copies;
        for (EditDocument* item : record->items)
            copies.push_back(*item);
        canvas_->AdoptDocuments(copies.data(), static_cast<int>(copies.size()));
        // The canvas owns the images now; the items keep only their records.
        for (EditDocument* item : record->items) {
            // Clearing these pointers leaves a single owner. If they stayed, releasing the item
            // later would free images that the canvas is showing, and `fresh` would let a second
            // restore adopt them again.
            item->image = nullptr;
            item->pimSteps = nullptr;
        }
    }
    // The strip is shared by the modules' file lists: the one that was current
    // last holds it in its (now hidden) window.
    if (fileList_)
        fileList_->ReclaimStrip();
    // A value of 0 means that nothing was stored yet, and the members keep the values they have.
    if (long strip = sharedValue(kKeyStripState)) {
        docked_ = strip & 1;
        floating_ = (strip >> 1) & 1;
        stripWidth_ = static_cast<int>((strip >> 16) & 0xFFFF);
    }
    RECT sep = PartRect(kSeparator);
    RECT attach = {11, 0, stripWidth_ + 11, sep.bottom};
    SendMiniBrowser(kMiniAttach, reinterpret_cast<long>(&attach));
    SendMiniBrowser(docked_ && !floating_ ? kMiniShow : kMiniHide, 0);
    int changed = 0;
    SendMiniBrowser(kMiniGetChanged, reinterpret_cast<long>(&changed));
    // The mini browser keeps a flag for changed content. After the reload the flag is set back to
    // 0, otherwise every later restore would load the list again.
    if (changed) {
        SendMiniBrowser(kMiniReload, 0);
        int zero = 0;
        SendMiniBrowser(kMiniSetChanged, reinterpret_cast<long>(&zero));
    }
}

int CreateScreen::OnCloseQuery() {
    // The forced switch is on for the whole closing sequence and has to be cleared on every way
    // out, which is why it is reset in both the early return and the normal end.
    SetForcedSwitch(1);
    HandOverRecord* record = HandOverInKey();
    if (record && record->owner == FrameModuleId() && g_IDirector) {
        Module* current = g_IDirector->GetCurModule();
        long id = current ? current->GetRegID() : 0;
        // If the record belongs to this module, the shell is asked to switch back to it before the
        // photos are closed, except when the current module has one of the three listed ids. A
        // refused switch answers 0 and the canvas is not touched.
        if (id != 2 && id != 10 && id != 11 && !g_IDirector->SwitchModule(ShellModule())) {
            SetForcedSwitch(0);
            return 0;
        }
    }
    int answer = canvas_ ? canvas_->CloseAllDocuments() : 1;
    SetForcedSwitch(0);
    return answer;
}

// Answers 0 for an item that can be used now and 2 for one that cannot. Most items need just an
// open photo; paste, undo, redo and the two ordering items have conditions of their own.
int CreateScreen::itemState(int item) {
    const int open = canvas_ && canvas_->CurrentImage() ? 0 : 2;
    UndoManager* undo = canvas_ ? canvas_->Undo() : nullptr;
    int forward = 0, back = 0;
    if (canvas_)
        canvas_->GetOrderState(&forward, &back);
    switch (item) {
    case 4: return open == 0 && CanPasteDib() ? 0 : 2;
    case 6: return undo && undo->CanUndo() ? 0 : 2;
    case 7: return undo && undo->CanRedo() ? 0 : 2;
    case 11: return forward ? 0 : 2;
    case 12: return back ? 0 : 2;
    default: return open;
    }
}

void CreateScreen::executeItem(int item) {
    // Indexed by item number. Items 0 to 2 do not use the table: 0 runs the open dialog, which
    // needs no canvas, and 1 and 2 save, with 2 passing a true flag. Item 6, for example, becomes
    // canvas command 302.
    static constexpr int kItemCommands[14] = {0, 0, 0, 300, 301, 307, 302, 303, 310, 311, 305, 312, 313, 309};
    if (item == 0) {
        RunModuleOpenDialog(window_);
        return;
    }
    if (!canvas_ || item < 1 || item > 13)
        return;
    if (item <= 2)
        canvas_->Save(item == 2);
    else
        CanvasCommand(kItemCommands[item]);
}

// Offers a key to its takers in a fixed order: help, file list, canvas, then the screen's own
// keys. The order matters for Page Up and Page Down, which switch photos only if neither the list
// nor the canvas used them. Escape counts as used, so it goes no further.
int CreateScreen::onKey(UINT key) {
    if (key == VK_F1) {
        InterfaceOBJ(SOBJID_MENUBAR, IFM_HELP, 0, HelpTopic(), 0);
        return 1;
    }
    if (fileList_ && fileList_->OnKey(key))
        return 1;
    if (canvas_ && canvas_->OnKeyDown(key, 0))
        return 1;
    if (key == VK_ESCAPE)
        return 1;
    if (canvas_ && (key == VK_PRIOR || key == VK_NEXT)) {
        canvas_->SwitchDocument(canvas_->CurrentIndex() + (key == VK_NEXT ? 1 : -1));
        return 1;
    }
    return 0;
}

// Routes a command by its number: 200 to 299 to the control panel, 300 to 399 to the toolbar and,
// if that declines, to the canvas, 400 to 499 to the file list. Other numbers are answered with 1.
int CreateScreen::OnCommand(int id, int a, int b) {
    if (id >= 200 && id <= 299)
        return controlPanel_ ? controlPanel_->OnCommand(id, a, b) : 0;
    if (id >= 300 && id <= 399) {
        if (toolbar_ && toolbar_->OnCommand(id, a, b))
            return 1;
        return CanvasCommand(id);
    }
    if (id >= 400 && id <= 499)
        return fileList_ ? fileList_->OnCommand(id, a, b) : 0;
    if (id == 101) {
        // controlShown_ has to be set before Relayout, because controlDocked reads it to decide
        // whether the view and the file list may use the panel's column.
        controlShown_ = b;
        if (controlPanel_)
            controlPanel_->Show(b ? SW_SHOW : SW_HIDE);
        if (handle_)
            handle_->Show(b ? SW_SHOW : SW_HIDE);
        Relayout(0);
        if (!(controlPanel_ && controlPanel_->AutoHide()))
            SetHostBackground(nullptr, g_IDirector ? g_IDirector->GetMainWnd() : nullptr, 1);
    }
    return 1;
}

// Handles reports from named skin controls. The control panel and the toolbar are asked first, and
// a nonzero answer from either ends the search. The rest is narrowed down step by step by
// rewriting the code: 3077 becomes 3074, and a 3074 or 3075 that is no zoom or scroll bar becomes
// 3078 for the option panel.
int CreateScreen::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    if (controlPanel_ && controlPanel_->IsAlive())
        if (int answer = controlPanel_->OnNotify(hwnd, code, name, param))
            return answer;
    if (toolbar_ && toolbar_->IsAlive())
        if (int answer = toolbar_->OnNotify(hwnd, code, name, param))
            return answer;
    if (code == 3077) {
        // Combo boxes and the thumbnail slider are left alone for 3077; other controls treat it
        // like 3074.
        if (name && (std::strncmp(name, "cmb_", 4) == 0 || std::strcmp(name, "scr_op_thumb") == 0))
            return 0;
        code = 3074;
    }
    if ((code == 3074 || code == 3075) && name) {
        if (lstrcmpiA(name, "scr_zoom") == 0 && canvas_ && toolbar_) {
            int level = toolbar_->GetZoomPos();
            canvas_->UpdateLayout(3, level, 1);
            return 1;
        }
        if (lstrcmpiA(name, "scr_v") == 0 || lstrcmpiA(name, "scr_h") == 0) {
            int minimum = 0, maximum = 0, position = 0;
            TrlGetScrollInfo(window_, name, &minimum, &maximum, &position);
            // The vertical bar is told from the horizontal one by name. The position is read back
            // from the control because the report does not carry it.
            if (canvas_)
                canvas_->SetScrollPos(lstrcmpiA(name, "scr_v") == 0, position, 1);
            return 1;
        }
        if (!controlPanel_)
            return 0;
        code = 3078;
    }
    if (code == 3078) {
        // Only controls whose names begin with "scr_op_" belong to the option panel. Other names
        // are still answered with 1 but go nowhere.
        if (controlPanel_ && name && std::strncmp(name, "scr_op_", 7) == 0)
            controlPanel_->ForwardControlNotify(code, name, param);
        return 1;
    }
    return 0;
}

int CreateScreen::OnMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Several questions use wParam and lParam as addresses for the answers, while other messages
    // carry plain numbers or handles in them. These two pointers may be followed only in the cases
    // that are such questions, and after a null test.
    auto* first = reinterpret_cast<int*>(wParam);
    auto* second = reinterpret_cast<int*>(lParam);
    switch (msg) {
    case WM_COMMAND:
        // A push item of the option list.
        if (controlPanel_ && wParam && std::strncmp(reinterpret_cast<const char*>(wParam), "PANELBUTTON", 11) == 0)
            controlPanel_->Choose(3, reinterpret_cast<const char*>(wParam), lParam);
        return 0;
    case 2025:
        // The option host's auto-hide box changed (it sends its window); the
        // separator sends 0 and the distance dragged.
        if (controlPanel_ && wParam && reinterpret_cast<HWND>(wParam) == controlPanel_->GetHwnd()) {
            Relayout(0);
            return 1;
        }
        // The distance may be negative, so it is read as a signed int.
        return separatorMoved(static_cast<int>(lParam));
    case 2026:
    case 2027:
        // The host's background (or 0: the kept one) and the main window.
        SetHostBackground(reinterpret_cast<HGLOBAL>(wParam), reinterpret_cast<HWND>(lParam), msg == 2026);
        return 1;
    case 2028:
    case 2029:
        if (!floating_)
            ShowMiniAlbum(msg == 2028);
        return 1;
    case 2032:
        UpdateDropCursor();
        return 1;
    case 2033:
        OpenFileList(3, 0);
        return 1;
    case 2034: {
        RECT work = {};
        if (HWND w = g_IDirector ? g_IDirector->GetWorkWnd() : nullptr)
            ::GetWindowRect(w, &work);
        // The range is given in screen coordinates, so the work window's left edge is added. With
        // that edge at 30, the limits are 150 and 230.
        if (first)
            *first = work.left + 120;
        if (second)
            *second = work.left + kSeparatorMax;
        return 1;
    }
    case 2036: {
        // The answer is the module window's left offset (also written when asked).
        const int left = docked_ && !floating_ ? stripWidth_ + 11 : 0;
        if (first)
            *first = left;
        return left;
    }
    case 2037:
        // The mini browser is told to list its selection first, because OpenFileList reads the
        // shared file list straight afterwards. The cursor is checked only when wParam is 1.
        SendMiniBrowser(kMiniListSelection, 0);
        OpenFileList(0, wParam == 1);
        return 1;
    case 2050:
        // The canvas took its new place: the toolbar follows its width and
        // takes the background under its new place.
        layoutToolbar();
        cutPanelBackground(toolbar_, BackgroundImages().toolbar, 1);
        return 1;
    case 2051:
    case 2052:
        // The answers are set to 0 first, so the asker gets defined values even without a canvas.
        if (first)
            *first = 0;
        if (second)
            *second = 0;
        if (canvas_ && first && second) {
            if (msg == 2051)
                canvas_->GetRotateState(first, second);
            else
                canvas_->GetOrderState(first, second);
        }
        return 1;
    case 2053:
        if (toolbar_) {
            toolbar_->EnableItem(3, static_cast<int>(wParam));
            toolbar_->EnableItem(4, static_cast<int>(lParam));
        }
        // A step that only changes the selection or which layer is active
        // leaves the photo as it is saved: no question on leaving for it.
        if (canvas_) {
            const UndoManager* undo = canvas_->Undo();
            const int type = undo ? undo->LastType() : 0;
            if (type != kUndoSelection && type != kUndoActiveChanged)
                canvas_->SetModified(1);
        }
        return 1;
    case 2054:
        if (second && wParam >= 1 && wParam <= 13)
            *second = itemState(static_cast<int>(wParam));
        return 1;
    case 2055:
        executeItem(static_cast<int>(wParam));
        return 1;
    case 2056:
        if (canvas_)
            canvas_->CloseDocument();
        return 1;
    case 2057:
        if (canvas_)
            canvas_->SwitchDocument(canvas_->CurrentIndex() + (wParam ? 1 : -1));
        return 1;
    case 2058:
        if (HandOverRecord* record = HandOverInKey(); record && canvas_)
            canvas_->SwitchDocument(static_cast<int>(record->current));
        return 1;
    case 2099:
        if (wParam) {
            SendMiniBrowser(kMiniFront, 0);
            // floating_ is set before ShowMiniAlbum(0), which then keeps docked_ and only moves
            // the module window to the left edge. In the other branch it is cleared first, so that
            // the strip docks at its remembered width.
            floating_ = 1;
            ShowMiniAlbum(0);
        } else {
            floating_ = 0;
            ShowMiniAlbum(1);
        }
        // Forced, because the separator, the left handle and the strip change places even if the
        // client size stays the same.
        Relayout(0);
        return 1;
    case 2035:
        if (controlPanel_ && reinterpret_cast<HWND>(lParam) == controlPanel_->GetHwnd())
            controlPanel_->Layout();
        return 1;
    case 2085:
        // The current option panel's index (a 32-bit answer cannot carry the panel).
        if (wParam == 7 && second)
            *second = controlPanel_ ? controlPanel_->CurrentIndex() : -1;
        return 1;
    case 2101:
        if (fileList_)
            if (HGLOBAL thumb = thumbnailOf(reinterpret_cast<HGLOBAL>(lParam)))
                if (!fileList_->AddFile(thumb))
                    GlobalFree(thumb);
        return 1;
    case 2102:
        if (fileList_)
            fileList_->RemoveCurrent();
        return 1;
    case 2103:
        if (fileList_)
            if (HGLOBAL thumb = thumbnailOf(reinterpret_cast<HGLOBAL>(lParam)))
                fileList_->SetCurrentImage(thumb);
        return 1;
    case 2104:
        // The same message keeps the two sides in step: 1 in wParam selects a photo in the canvas,
        // 2 selects an entry in the file list. lParam is the index in both cases.
        if (canvas_ && wParam == 1)
            canvas_->SwitchDocument(static_cast<int>(lParam));
        else if (fileList_ && wParam == 2)
            fileList_->Select(static_cast<int>(lParam));
        return 1;
    case 2107:
    case 2111:
    case 2130:
        // These messages concern the option panel in front. Without one they are dropped, though
        // still answered with 1.
        if (OptionPanel* panel = controlPanel_ ? controlPanel_->CurrentPanel() : nullptr)
            panel->OnMessage(window_, msg, wParam, lParam);
        return 1;
    case 2112:
        if (OptionPanel* panel = controlPanel_ ? controlPanel_->CurrentPanel() : nullptr)
            panel->PanelOperation();
        return 1;
    case 2128:
        // An effect (wParam code, lParam level) from the effects panel.
        if (canvas_)
            canvas_->ApplyEffect(static_cast<int>(wParam), static_cast<int>(lParam));
        return 1;
    case 2125:
    case 2126:
    case 2127:
    case 2129:
        // A frame (2125), shape (2126), border (2127) or clip art (2129) from
        // the frames and clip-art panels: wParam points to the file's path.
        if (canvas_ && wParam) {
            const int type = msg == 2125 ? 321 : msg == 2126 ? 323 : msg == 2127 ? 322 : 324;
            canvas_->ApplyDecoration(type, reinterpret_cast<const char*>(wParam));
        }
        return 1;
    case WM_KEYDOWN: {
        // Keys of the main window: the canvas takes the focus when it shows a photo.
        if (canvas_ && canvas_->GetHwnd() && canvas_->CurrentImage() && GetFocus() != canvas_->GetHwnd())
            SetFocus(canvas_->GetHwnd());
        return onKey(static_cast<UINT>(wParam)) ? 0 : 1;
    }
    case 2521:
        return OnCloseQuery();
    case 2522:
        RestoreHandOver();
        return 1;
    case 2523:
        return OnLeaveQuery();
    default:
        return 1;
    }
}

}  // namespace create
