#include "GlancePanel.h"

#include "GlanceBars.h"
#include "GlanceIds.h"
#include "GlancePaneArt.h"
#include "GlanceSkin.h"
#include "MiniAlbumObject.h"
#include "MiniAlbum.h"
#include "MiniTree.h"
#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "qim/qimalbum.h"
#include "support/Dib.h"
#include "support/ModuleShell.h"
#include "support/UserWnd.h"
#include "trellui/Trellui.h"
#include "win32/commctrl.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace glance {

namespace {

HINSTANCE g_instance = nullptr;
HWND g_panel = nullptr;
HWND g_host = nullptr;  // holds the current pane's window, sized to the panel's client area

// How a pane's control follows the panel's size: the edges it keeps at
// their distance from the pane's edges (the skin draws the panes at one size,
// the modules dock the panel at theirs).
struct PaneAnchor {
    const char* name;
    unsigned edges;
    int bar;  // a scroll bar: its buttons and track move as one
};
constexpr unsigned kStretch = kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom;
constexpr PaneAnchor kAnchors[] = {
    {"albumclose", kAnchorRight | kAnchorBottom, 0},
    {"treeviewclose", kAnchorRight | kAnchorBottom, 0},
    {"autohide", kAnchorLeft | kAnchorBottom, 0},
    {"borderwnd", kStretch, 0},
    {"albumthumb1", kStretch, 0},
    {"treewnd", kStretch, 0},
    {"albumscroll", kAnchorRight | kAnchorTop | kAnchorBottom, 1},
};
constexpr int kAnchorCount = static_cast<int>(sizeof kAnchors / sizeof kAnchors[0]);
// The tabs share the top row inside this margin; narrowed, each keeps its
// caption and this padding.
constexpr int kTabMargin = 4;
constexpr int kTabPadding = 10;
constexpr int kTabGap = 2;

struct PanePlace {
    int taken = 0;
    LayoutOffsets offsets = {};
    SIZE size = {};
    int skinWidth = 0;  // the tabs' width in the skin
};

struct PaneSlot {
    explicit PaneSlot(const char* name) : screen(name) {}
    const char* screen;
    HWND window = nullptr;
    int autoHide = 0;
    int layouts = 0;  // times the pane's area was laid out
    PaneArt art;
    HGLOBAL areaBackground = nullptr;  // the thumbnail area's or the tree host's part of the background
    PanePlace places[kAnchorCount];
    PanePlace tabs[2];
};

PaneSlot g_panes[2] = {PaneSlot(kAlbumScreen), PaneSlot(kTreeScreen)};
int g_current = 0;
HWND g_treeHost = nullptr;
std::string g_albumFolder;  // the folder the mini album shows
int g_albumIncludeSubfolders = 0;
constexpr UINT_PTR kAreaRetryTimer = 7;
// A bar's notice that asks only for its pictures again.
constexpr UINT kNoticeBarRedraw = 3078;

long pointerArg(const void* p) { return static_cast<long>(reinterpret_cast<intptr_t>(p)); }

const char* closeButton(int pane) { return pane == 0 ? "albumclose" : "treeviewclose"; }

void fitToHost(HWND pane);
void layoutPane(int index);
HWND treeWindow();
void drawPaneImages(int index, bool freshBackground);

LRESULT CALLBACK hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pane screens report to the panel, their host's parent.
    if (message >= 3024 && message <= 3524 && g_panel)
        return SendMessageA(g_panel, message, wParam, lParam);
    if (message == WM_SIZE) {
        // The current pane fills the host whatever size the module gives the panel.
        if (HWND pane = g_panes[g_current].window; pane && hwnd == g_host) {
            fitToHost(pane);
            layoutPane(g_current);
            if (g_current == 1)
                LayoutTreeBars(treeWindow());
            drawPaneImages(g_current, false);
        }
        return 0;
    }
    if (message == WM_COMMAND && g_panel)
        return SendMessageA(g_panel, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void fitToHost(HWND pane) {
    RECT client = {};
    GetClientRect(g_host, &client);
    MoveWindow(pane, 0, 0, client.right, client.bottom, TRUE);
}

// The tree host over the pane's "treewnd" area, made known to object 20 as
// the place the tree window goes while a module shows the panel.
void createTreeHost(HWND pane) {
    HWND area = TrlFindControl(pane, "treewnd");
    if (!area)
        return;
    RECT rect = {};
    GetWindowRect(area, &rect);
    MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&rect), 2);
    // The mini browser's tree window is the host; its control comes when
    // the tree pane is first shown.
    MiniFolderTree* tree = MakeMiniTreeHost(pane, rect);
    HWND host = tree ? tree->GetHwnd() : nullptr;
    if (host) {
        g_treeHost = host;
        InterfaceOBJ(kMiniAlbumObjectId, kSetTreeParent, 0, static_cast<long>(reinterpret_cast<intptr_t>(host)), 0);
    }
}

RECT controlRect(HWND pane, const char* name) {
    RECT rect = {};
    if (HWND control = TrlFindControl(pane, name)) {
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

// A scroll bar's whole rectangle: its buttons and its track.
RECT barRect(HWND pane, const char* name) {
    RECT whole = controlRect(pane, name);
    for (const char* suffix : {"_dec", "_inc"}) {
        const RECT part = controlRect(pane, (std::string(name) + suffix).c_str());
        if (part.right > part.left)
            UnionRect(&whole, &whole, &part);
    }
    return whole;
}

const char* const kTabNames[2] = {"rb_treeview", "rb_miniablum"};
constexpr int kTabTips[2] = {kStrTreeTab, kStrAlbumTab};

// Where the skin put the pane's controls, taken once while the pane still
// has the skin's size.
void takePlaces(int index) {
    PaneSlot& slot = g_panes[index];
    RECT client = {};
    GetClientRect(slot.window, &client);
    for (int a = 0; a < kAnchorCount; ++a) {
        const RECT r = kAnchors[a].bar ? barRect(slot.window, kAnchors[a].name) : controlRect(slot.window, kAnchors[a].name);
        if (r.right <= r.left)
            continue;
        CaptureLayout(&slot.places[a].offsets, &slot.places[a].size, &r, &client);
        slot.places[a].taken = 1;
    }
    for (int t = 0; t < 2; ++t) {
        const RECT r = controlRect(slot.window, kTabNames[t]);
        slot.tabs[t].taken = r.right > r.left;
        slot.tabs[t].offsets = {r.left, r.top, r.right, r.bottom};
        slot.tabs[t].skinWidth = r.right - r.left;
    }
}

// The two tabs side by side from the pane's left: as wide as the skin made
// them when the row has room, else as wide as their captions need, and when
// even that does not fit they share the row in proportion.
void placeTabs(PaneSlot& slot, const RECT& client) {
    const int room = client.right - 2 * kTabMargin - kTabGap;
    int want[2] = {slot.tabs[0].skinWidth, slot.tabs[1].skinWidth};
    if (want[0] + want[1] > room)
        for (int t = 0; t < 2; ++t)
            if (const int caption = StringWidth(kTabTips[t]); caption > 0)
                want[t] = std::min(want[t], caption + kTabPadding);
    if (want[0] + want[1] > room && room > 0) {
        const int first = room * want[0] / (want[0] + want[1]);
        want[1] = room - first;
        want[0] = first;
    }
    int left = kTabMargin;
    for (int t = 0; t < 2; ++t) {
        if (!slot.tabs[t].taken)
            continue;
        HWND tab = TrlFindControl(slot.window, kTabNames[t]);
        RECT r = {left, slot.tabs[t].offsets.top, left + std::max(0, want[t]), slot.tabs[t].offsets.bottom};
        if (tab)
            MoveWindowIfChanged(tab, &r, 1);
        left = r.right + kTabGap;
    }
}

// The pane's controls at the panel's size: the tabs in the top row, the
// areas stretched, the bars beside them, the box and the close button in
// the bottom row; the album's grid and the tree host follow their areas.
void placeControls(int index) {
    PaneSlot& slot = g_panes[index];
    HWND pane = slot.window;
    RECT client = {};
    GetClientRect(pane, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    placeTabs(slot, client);
    for (int a = 0; a < kAnchorCount; ++a) {
        if (!slot.places[a].taken)
            continue;
        HWND control = TrlFindControl(pane, kAnchors[a].name);
        if (!control)
            continue;
        RECT r = controlRect(pane, kAnchors[a].name);
        AnchorRect(&r, &slot.places[a].size, &slot.places[a].offsets, &client, kAnchors[a].edges);
        if (kAnchors[a].bar) {
            if (SpinSlider* bar = PaneBar(index, kAnchors[a].name))
                bar->Place(&r, 1);
        } else {
            MoveWindowIfChanged(control, &r, 1);
        }
    }
    if (index == 0) {
        if (MiniAlbumView* view = TheMiniAlbumView(); view && view->Window()) {
            const RECT area = controlRect(pane, "albumthumb1");
            if (MoveWindowIfChanged(view->Window(), &area, 1))
                view->Layout();
        }
    } else if (g_treeHost) {
        const RECT area = controlRect(pane, "treewnd");
        MoveWindowIfChanged(g_treeHost, &area, 1);
        FitTreeToHost();
    }
}

// The thumbnail area's or the tree host's part of the pane background; 0
// when it could not be cut.
int cutAreaBackground(int index) {
    PaneSlot& slot = g_panes[index];
    if (!slot.window)
        return 0;
    HGLOBAL area = slot.art.Cut(controlRect(slot.window, index == 0 ? "albumthumb1" : "treewnd"));
    if (!area)
        return 0;
    if (slot.areaBackground)
        GlobalFree(slot.areaBackground);
    slot.areaBackground = area;
    if (index == 1 && g_treeHost)
        InvalidateRect(g_treeHost, nullptr, TRUE);
    return 1;
}

// The skin images of a pane: its background, its controls' state images and
// its area's background (tried once more a little later when it fails).
void drawPaneImages(int index, bool freshBackground) {
    PaneSlot& slot = g_panes[index];
    if (!slot.window || !g_panel)
        return;
    slot.art.Update(g_panel, slot.screen, freshBackground);
    slot.art.ComposeControls(slot.window, index);
    PaintPaneBars(index, slot.art.Background(), freshBackground ? 1 : 0);
    if (!cutAreaBackground(index))
        SetTimer(g_panel, kAreaRetryTimer + static_cast<UINT_PTR>(index), 100, nullptr);
}

// Lays a pane's controls out: caption format and style, tips, the
// "autohide" box widened to its caption, the pane's own tab checked.
void layoutPane(int index) {
    PaneSlot& slot = g_panes[index];
    HWND pane = slot.window;
    if (!pane)
        return;
    placeControls(index);
    const PaneControl* controls = PaneControls(index);
    for (int c = 0; c < kPaneControls; ++c) {
        const PaneControl& control = controls[c];
        HWND window = TrlFindControl(pane, control.name);
        if (!window)
            continue;
        TrlSetCaptionFormat(pane, control.name, 4);
        TrlSetCaptionStyle(pane, control.name, 0);
        // The skin draws a control's text as its caption: the close button's
        // tip would not fit it, so only the tabs get theirs.
        char tip[256] = "";
        if (control.tip >= 0 && control.tip != kStrClose && ResLibrary::LoadString(control.tip, tip, sizeof tip))
            TrlSetControlText(pane, control.name, tip);
        if (control.kind == 9) {
            RECT rect = controlRect(pane, control.name);
            int width = StringWidth(kStrAutoHide);
            if (width > 0)
                MoveWindow(window, rect.left, rect.top, width + 20, rect.bottom - rect.top, TRUE);
        }
    }
    TrlSetCheck(pane, "autohide", slot.autoHide);
    TrlCheckRadio(pane, index == 0 ? "rb_miniablum" : "rb_treeview");
    ++slot.layouts;
}

// Whether the folder holds at least one picture; a folder that cannot be
// opened as an album holds none.
bool folderHasPictures(const char* folder) {
    if (!folder || !*folder)
        return false;
    AlbumPath path = {};
    lstrcpynA(path.text, folder, MAX_PATH);
    int32_t count = 0;
    try {
        Album* album = myOpenAlbum(path);
        if (!album)
            return false;
        int32_t size = 4;
        if (myGetAlbumProperty(album, ALBUM_PROP_COUNT, &count, &size) != 1)
            count = 0;
        myCloseAlbum(album);
    } catch (...) {
        return false;
    }
    return count > 0;
}

HWND treeWindow() {
    HWND tree = nullptr;
    InterfaceOBJ(kMiniAlbumObjectId, kGetTreeWindow, 0, pointerArg(&tree), 0);
    return tree && IsWindow(tree) ? tree : nullptr;
}

// The tree's bars follow the tree window object 20 holds, and get their
// pictures at once.
void layoutTreeBars() {
    LayoutTreeBars(treeWindow());
    PaintPaneBars(1, g_panes[1].art.Background(), 0);
}

void hideTreeTip() {
    HWND tree = nullptr;
    InterfaceOBJ(kMiniAlbumObjectId, kGetTreeWindow, 0, pointerArg(&tree), 0);
    if (tree && IsWindow(tree))
        if (HWND tip = reinterpret_cast<HWND>(SendMessageA(tree, TVM_GETTOOLTIPS, 0, 0)))
            ShowWindow(tip, SW_HIDE);
}

// Takes the files selected in the module (object 21) as the mini album's selection.
void takeSelectedFiles() {
    std::vector<std::string> selection;
    long count = InterfaceOBJ(SOBJID_SELECTEDFILE, FLM_COUNT, 0, 0, 0);
    for (long i = 0; i >= 0 && i < count && i < 100000; ++i) {
        char path[MAX_PATH] = "";
        InterfaceOBJ(SOBJID_SELECTEDFILE, FLM_GETPATH, 0, i, pointerArg(path));
        if (path[0])
            selection.emplace_back(path);
    }
    std::lock_guard<std::mutex> lock(SharedListsLock());
    SelectionList().swap(selection);
}

// The pane's screen window in the host; null when the skin has no such screen.
HWND createPaneWindow(int index) {
    PaneSlot& slot = g_panes[index];
    if (slot.window && IsWindow(slot.window))
        return slot.window;
    // The panes come from the mini browser's own skin, whichever skin the
    // module that shows the panel has made current.
    if (!PanelSkinLoaded())
        return nullptr;
    const std::string layout = PanelLayoutPath();
    slot.window = TrlCreateScreen(layout.c_str(), g_host, WS_CHILD | WS_CLIPSIBLINGS, slot.screen, 0, 0, 0);
    if (!slot.window)
        return nullptr;
    takePlaces(index);
    AttachPaneBars(index, slot.window);
    fitToHost(slot.window);
    layoutPane(index);
    if (index == 1)
        createTreeHost(slot.window);
    else
        MakeMiniAlbumView(slot.window, controlRect(slot.window, "albumthumb1"));
    drawPaneImages(index, true);
    return slot.window;
}

void updateCloseButton() {
    HWND pane = g_panes[g_current].window;
    if (!pane)
        return;
    int autoHide = 0;
    InterfaceOBJ(kMiniAlbumObjectId, kGetAutoHide, 0, reinterpret_cast<long>(&autoHide), 0);
    if (HWND close = TrlFindControl(pane, closeButton(g_current)))
        EnableWindow(close, autoHide == 0);
}

void selectPane(int index, LPARAM lParam) {
    if (index != 0 && index != 1)
        return;
    // The tree pane exists from the first selection on.
    createPaneWindow(1);
    if (index != g_current || !g_panes[index].window) {
        if (HWND old = g_panes[g_current].window; old && index != g_current)
            ShowWindow(old, SW_HIDE);
        g_current = index;
        if (HWND pane = createPaneWindow(index)) {
            // The panel may have changed its size while the pane was hidden.
            fitToHost(pane);
            layoutPane(index);
            ShowWindow(pane, SW_SHOW);
            // The tree control is there before the pane hears it is shown.
            if (index == 1)
                EnsureMiniTree();
            SendMessageA(g_panel, kMsgReopenFolder, 0, 0);
            SendMessageA(g_panel, kMsgRebuildImages, 1, 0);
            SendMessageA(g_panel, kMsgPaneShown, 0, lParam);
        }
    }
    if (index == 1) {
        EnsureMiniTree();
        layoutTreeBars();
    }
    int autoHide = 0;
    InterfaceOBJ(kMiniAlbumObjectId, kGetAutoHide, 0, reinterpret_cast<long>(&autoHide), 0);
    InterfaceOBJ(kMiniAlbumObjectId, kSetMultiSelect, static_cast<unsigned>(autoHide), 0, 0);
    InterfaceOBJ(kMiniAlbumObjectId, kNotifyTreeHost, 0, 0, 0);
    updateCloseButton();
}

void onCommand(int command) {
    PaneSlot& pane = g_panes[g_current];
    switch (command) {
    case kCmdAlbumClose:
    case kCmdTreeClose:
        InterfaceOBJ(kMiniAlbumObjectId, kHide, 0, 0, 0);
        if (Module* current = g_IDirector ? g_IDirector->GetCurModule() : nullptr)
            current->Interface(kModuleNotice, kNoticePanelClosed, 0, 0);
        break;
    case kCmdAutoHide:
        // The box is not given the mouse capture: the skin reports the click
        // after its release, so a capture taken now would send the next click
        // anywhere to the box.
        pane.autoHide = pane.autoHide ? 0 : 1;
        if (pane.window)
            TrlSetCheck(pane.window, "autohide", pane.autoHide);
        if (g_IDirector && g_IDirector->GetWorkWnd())
            SendMessageA(g_IDirector->GetWorkWnd(), kMsgAutoHideChanged, pane.autoHide, 0);
        updateCloseButton();
        break;
    case kCmdTreeView:
    case kCmdMiniAlbum: {
        // Only a change of the checked tab switches; a click on the shown one does nothing.
        int wanted = command == kCmdTreeView ? 1 : 0;
        if (wanted == g_current)
            break;
        if (g_current == 0) {
            // Leaving the album: its running load is cancelled, its cells
            // stop and its area's background is dropped (cut anew when the
            // pane is shown again). The cells go after the cancel, whose
            // relayout would make them again while the loader still holds
            // the items.
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            SendMessageA(g_panel, kMsgCancelLoad, 0, 0);
            if (MiniAlbumView* view = TheMiniAlbumView())
                view->StopCells();
            if (pane.areaBackground)
                GlobalFree(pane.areaBackground);
            pane.areaBackground = nullptr;
            selectPane(wanted, 0);
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        } else {
            hideTreeTip();
            selectPane(wanted, 0);
        }
        break;
    }
    default:
        break;
    }
}

LRESULT onPaneMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    PaneSlot& pane = g_panes[g_current];
    switch (message) {
    case kMsgRelayout:
        if (pane.window) {
            fitToHost(pane.window);
            layoutPane(g_current);
            drawPaneImages(g_current, false);
        }
        return 0;
    case kMsgOpenFolder: {
        const char* folder = reinterpret_cast<const char*>(lParam);
        if (wParam == 5 && !folder) {
            // A folder appeared while the tree was hidden: the album reloads.
            InterfaceOBJ(kMiniAlbumObjectId, kReloadFolder, 0, 0, 0);
            return 0;
        }
        if (g_current == 0) {
            g_albumFolder = folder ? folder : "";
            if (MiniAlbumView* view = TheMiniAlbumView())
                view->Open(g_albumFolder, g_albumIncludeSubfolders);
            return 0;
        }
        InterfaceOBJ(kMiniAlbumObjectId, kSetFolder, 0, pointerArg(folder), 0);
        if (folderHasPictures(folder)) {
            hideTreeTip();
            SendMessageA(g_panel, kMsgSelectPane, 0, 0);
        }
        return 0;
    }
    case kMsgRebuildImages: {
        if (!pane.window)
            return 0;
        bool fresh = false;
        if (wParam == 1) {
            // A hidden pane or a minimised main window keeps no picture of what lies under it.
            HWND main = g_IDirector ? g_IDirector->GetMainWnd() : nullptr;
            if (!IsWindowVisible(pane.window) || (main && IsIconic(main)))
                pane.art.Free();
            fresh = true;
        }
        drawPaneImages(g_current, fresh);
        if (wParam == 1)
            RedrawWindow(pane.window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
        return 0;
    }
    case kMsgTakeSelection:
        // Chosen in the tree pane, the folder waits for the album pane: the
        // tree switches to it right after for a folder with pictures, and the
        // album opens what it remembers when it is shown (2098).
        g_albumFolder = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (g_current != 0)
            return 0;
        takeSelectedFiles();
        InterfaceOBJ(kMiniAlbumObjectId, kGetIncludeSubfolders, 0, pointerArg(&g_albumIncludeSubfolders), 0);
        if (MiniAlbumView* view = TheMiniAlbumView())
            view->Open(g_albumFolder, g_albumIncludeSubfolders);
        return 0;
    case kMsgDragBegun:
    case kMsgUseSelection:
        if (g_current != 0)
            return 0;
        if (Module* current = g_IDirector ? g_IDirector->GetCurModule() : nullptr) {
            if (message == kMsgDragBegun)
                current->Interface(kModuleNotice, kNoticeDragBegun, 0, 0);
            else
                current->Interface(kModuleNotice, kNoticeTakeSelection, static_cast<long>(wParam),
                                   static_cast<long>(lParam));
        }
        if (message == kMsgUseSelection)
            InterfaceOBJ(SOBJID_FILELIST, FLM_REMOVEALL, 0, 0, 0);
        return 0;
    case kMsgRedrawThumbArea:
        if (g_current == 0 && pane.window) {
            RECT area = controlRect(pane.window, "albumthumb1");
            InvalidateRect(pane.window, &area, FALSE);
        }
        return 0;
    case kMsgAlbumLayout: {
        if (g_current != 0)
            return 0;
        // A burst of layout requests is served by one layout.
        MSG pending;
        while (PeekMessageA(&pending, g_panel, kMsgAlbumLayout, kMsgAlbumLayout, PM_REMOVE)) {
        }
        HWND main = g_IDirector ? g_IDirector->GetMainWnd() : nullptr;
        if (main && IsIconic(main))
            return 0;
        if (pane.window)
            InvalidateRect(pane.window, nullptr, FALSE);
        if (MiniAlbumView* view = TheMiniAlbumView())
            view->Layout();
        ++pane.layouts;
        return 0;
    }
    case kMsgPaneShown:
        // The shown pane takes the keyboard: the album its thumbnail area;
        // the tree pane checks its tab and has the tree host drop the device
        // node. No mouse capture is taken for the tab: the skin reports a tab
        // click after the button's release, and a capture taken then would
        // route the next click anywhere in the panel to the tab.
        if (!pane.window)
            return 0;
        if (g_current == 0) {
            // A hidden panel leaves the keyboard where it is.
            if (MiniAlbumView* view = TheMiniAlbumView(); view && view->Window() && IsWindowVisible(view->Window()))
                SetFocus(view->Window());
        } else {
            TrlCheckRadio(pane.window, "rb_treeview");
            if (HWND tree = treeWindow())
                if (HWND host = GetParent(tree))
                    SendMessageA(host, kMsgDeviceNode, 0, 0);
        }
        return 0;
    case kMsgCancelLoad:
        if (MiniAlbumView* view = TheMiniAlbumView())
            view->CancelLoad();
        return 0;
    case kMsgTreeScrolls:
        if (g_panes[1].window)
            layoutTreeBars();
        return 0;
    case kMsgSelectTreeFolder:
        if (g_current == 1 && lParam && EnsureMiniTree())
            return TheMiniTree()->SelectFolderByParts(reinterpret_cast<const char*>(lParam));
        return 0;
    case kMsgSetAutoHideBox:
        if (pane.window)
            TrlSetCheck(pane.window, "autohide", static_cast<int>(wParam));
        return 0;
    case kMsgSetAutoHide:
        if (const int* state = reinterpret_cast<const int*>(lParam)) {
            pane.autoHide = *state;
            if (pane.window)
                TrlSetCheck(pane.window, "autohide", pane.autoHide);
        }
        return 0;
    case kMsgReopenFolder: {
        int multiSelect = 0;
        InterfaceOBJ(kMiniAlbumObjectId, kGetMultiSelect, 0, reinterpret_cast<long>(&multiSelect), 0);
        pane.autoHide = multiSelect;
        if (pane.window)
            TrlSetCheck(pane.window, "autohide", multiSelect);
        if (g_current == 0) {
            InterfaceOBJ(kMiniAlbumObjectId, kGetIncludeSubfolders, 0, pointerArg(&g_albumIncludeSubfolders), 0);
            if (MiniAlbumView* view = TheMiniAlbumView(); view && !g_albumFolder.empty())
                view->Open(g_albumFolder, g_albumIncludeSubfolders);
        }
        return 0;
    }
    default:
        return 0;
    }
}

// The tree's notices: leaving the branch of the previous folder turns
// include-subfolders off; going down into it keeps the flag.
LRESULT onTreeNotify(const NMHDR* header) {
    if (!header)
        return 0;
    // Expanding and selecting change what the tree can scroll.
    if (header->code == static_cast<UINT>(TVN_ITEMEXPANDEDA) || header->code == static_cast<UINT>(TVN_SELCHANGEDA)) {
        if (g_panes[1].window)
            layoutTreeBars();
        return 0;
    }
    if (header->code != static_cast<UINT>(TVN_SELCHANGING))
        return 0;
    const auto* change = reinterpret_cast<const NMTREEVIEWA*>(header);
    HTREEITEM previous = change->itemOld.hItem;
    HTREEITEM item = change->itemNew.hItem;
    bool below = false;
    for (int depth = 0; item && depth < 4096; ++depth) {
        if (item == previous) {
            below = true;
            break;
        }
        item = reinterpret_cast<HTREEITEM>(
            SendMessageA(header->hwndFrom, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
    }
    if (!below)
        InterfaceOBJ(kMiniAlbumObjectId, kSetIncludeSubfolders, 0, 0, 0);
    return 0;
}

// The current pane's skin notices and the scroll messages its bars send.
LRESULT onPaneNotice(UINT message, WPARAM wParam, LPARAM lParam) {
    PaneSlot& pane = g_panes[g_current];
    if ((message == 3074 || message == 3075 || message == kNoticeBarRedraw) && wParam) {
        const char* bar = reinterpret_cast<const char*>(wParam);
        // The bar's moved slider gets its picture again.
        if (SpinSlider* skinBar = PaneBar(g_current, bar))
            PaintBar(*skinBar, pane.art.Background(), 0);
        if (message == kNoticeBarRedraw)
            return 0;
        // The tree's skinned bars scroll the tree window.
        HWND tree = treeWindow();
        UINT scroll = lstrcmpiA(bar, "treescrollv") == 0 ? WM_VSCROLL : lstrcmpiA(bar, "treescrollh") == 0 ? WM_HSCROLL : 0;
        if (tree && scroll)
            SendMessageA(tree, scroll, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(lParam)), 0);
        if (lstrcmpiA(bar, "albumscroll") == 0)
            if (MiniAlbumView* view = TheMiniAlbumView())
                view->OnScroll(static_cast<int>(lParam));
        return 0;
    }
    if (message == 3134 && pane.window) {
        // The pane's screen was clicked.
        SetActiveWindow(pane.window);
        return 0;
    }
    return 0;
}

// Whether a notice names the current pane's screen; 3031 carries a pointer
// to the name, the others the name itself.
bool namesCurrentPane(UINT message, WPARAM wParam) {
    const char* name = nullptr;
    if (message == 3031) {
        if (const auto* notice = reinterpret_cast<const TrlPointerNotice*>(wParam))
            name = notice->screen;
    } else {
        name = reinterpret_cast<const char*>(wParam);
    }
    return name && lstrcmpiA(name, g_panes[g_current].screen) == 0;
}

LRESULT onNotice(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND pane = g_panes[g_current].window;
    if (message == 3034) {
        // Over the host's place, the host active.
        if (g_host) {
            RECT place = {};
            GetWindowRect(g_host, &place);
            MapWindowPoints(nullptr, GetParent(g_panel), reinterpret_cast<POINT*>(&place), 2);
            SetWindowPos(g_panel, HWND_TOP, place.left, place.top, place.right - place.left,
                         place.bottom - place.top, SWP_NOACTIVATE);
            SetActiveWindow(g_host);
        }
        return 0;
    }
    bool gated = (message >= 3031 && message <= 3033) || message == 3035 || message == 3134;
    if (gated && !namesCurrentPane(message, wParam))
        return 0;
    if (message >= 3029 && message <= 3033 && namesCurrentPane(message, wParam) && pane && g_host) {
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        MapWindowPoints(pane, g_host, &point, 1);
        lParam = MAKELPARAM(point.x, point.y);
    }
    return onPaneNotice(message, wParam, lParam);
}

// The current pane's frame messages: 0 when the pane has dealt with the
// message, nonzero when the panel's default handling is to run (for WM_CLOSE:
// the pane lets the panel close). Resizing and setting changes still take the
// default handling, which turns position changes into WM_SIZE.
LRESULT onPaneFrame(HWND hwnd, UINT message, WPARAM wParam) {
    HWND pane = g_panes[g_current].window;
    switch (message) {
    case WM_COMMAND:
        onCommand(LOWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kAreaRetryTimer || wParam == kAreaRetryTimer + 1) {
            // The one retry of an area's background.
            KillTimer(hwnd, wParam);
            cutAreaBackground(static_cast<int>(wParam - kAreaRetryTimer));
            return 0;
        }
        return 1;
    case WM_SETTINGCHANGE:
        if (pane) {
            layoutPane(g_current);
            drawPaneImages(g_current, false);
            if (g_current == 0)
                if (MiniAlbumView* view = TheMiniAlbumView())
                    view->Layout();
            InvalidateRect(pane, nullptr, FALSE);
        }
        return 1;
    case WM_WINDOWPOSCHANGED:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    default:
        // Neither pane keeps the panel from closing.
        return 1;
    }
}

LRESULT CALLBACK panelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY)
        return onTreeNotify(reinterpret_cast<const NMHDR*>(lParam));
    if (message >= 2024 && message <= 2523)
        return onPaneMessage(message, wParam, lParam);
    if (message >= 3024 && message <= 3524)
        return onNotice(message, wParam, lParam);
    if (message == kMsgSelectPane) {
        selectPane(static_cast<int>(wParam), lParam);
        return 0;
    }
    switch (message) {
    case WM_CREATE: {
        g_panel = hwnd;
        InitCommonControls();
        RECT client = {};
        GetClientRect(hwnd, &client);
        g_host = CreateWindowExA(0, "GlancePaneHost", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                 client.right, client.bottom, hwnd, nullptr, g_instance, nullptr);
        // A pane that cannot be made leaves the panel without it; the host runs on.
        if (HWND pane = g_host ? createPaneWindow(g_current) : nullptr)
            ShowWindow(pane, SW_SHOW);
        TrlSetReady(1);
        return 0;
    }
    case WM_SIZE:
        if (g_host)
            MoveWindow(g_host, 0, 0, LOWORD(lParam), HIWORD(lParam), FALSE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_CLOSE:
        // The pane is asked first; the panel lives as long as the process,
        // so closing only hides it.
        if (onPaneFrame(hwnd, message, wParam) != 0)
            ShowWindow(hwnd, SW_HIDE);
        return 0;
    case WM_DESTROY:
        // Never ends the host's message loop; the panel is only forgotten.
        if (g_panel == hwnd) {
            g_panel = nullptr;
            g_host = nullptr;
            for (PaneSlot& pane : g_panes) {
                pane.window = nullptr;
                pane.art.Free();
                if (pane.areaBackground)
                    GlobalFree(pane.areaBackground);
                pane.areaBackground = nullptr;
            }
            g_treeHost = nullptr;
            // The album's loader is waited for before its cells go.
            DestroyMiniAlbumView();
            DestroyMiniTree();
            ForgetPaneBars();
            g_current = 0;
        }
        return 0;
    default:
        // The panel's other frame messages go to the current pane first.
        if (message < 1524 && onPaneFrame(hwnd, message, wParam) == 0)
            return 0;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int RegisterPanelClass(HINSTANCE instance) {
    g_instance = instance;
    WNDCLASSA host = {};
    host.lpfnWndProc = hostProc;
    host.hInstance = g_instance;
    host.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    host.lpszClassName = "GlancePaneHost";
    if (!RegisterClassA(&host) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return 0;
    WNDCLASSA wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = panelProc;
    wc.hInstance = g_instance;
    wc.hIcon = ResLibrary::LoadIcon(50);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kPanelClass;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return 0;
    return 1;
}

HWND CreatePanel(const RECT& rect, HWND parent) {
    return CreateWindowExA(0, kPanelClass, kPanelClass, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect.left,
                           rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                           g_instance, nullptr);
}

HWND PanelWindow() { return g_panel && IsWindow(g_panel) ? g_panel : nullptr; }
int CurrentPane() { return g_current; }
HWND CurrentPaneWindow() { return g_panes[g_current].window; }
HWND PaneWindow(int index) { return index == 0 || index == 1 ? g_panes[index].window : nullptr; }
int PaneLayouts(int index) { return index == 0 || index == 1 ? g_panes[index].layouts : 0; }
HGLOBAL PaneBackground(int index) { return index == 0 || index == 1 ? g_panes[index].art.Background() : nullptr; }
HGLOBAL PaneAreaBackground(int index) { return index == 0 || index == 1 ? g_panes[index].areaBackground : nullptr; }
const char* AlbumFolder() { return g_albumFolder.c_str(); }

}  // namespace glance
