#include "EnhanceScreen.h"

#include "EnhanceControlPanel.h"
#include "EnhanceDialogs.h"
#include "EnhanceIds.h"
#include "EnhanceOps.h"
#include "EnhancePhotoWnd.h"
#include "RedEyePanel.h"
#include "editing/CanvasIds.h"
#include "editing/DocumentOps.h"
#include "editing/UndoManager.h"
#include "support/ModuleShell.h"

#include <cstring>

namespace enhance {

namespace {

// {control, caption string, skin image}; index 0 is the zoom slider.
constexpr create::ToolbarItemSpec kToolbarItems[create::ToolbarPanel::kItems] = {
    {"scr_zoom", 0, -1},       {"copy", 280, 32},         {"paste", 281, 33},  {"undo", 282, 34},
    {"redo", 283, 35},         {"rotateLeft", 320, 36},   {"rotateRight", 321, 70}, {"mirror", 285, 37},
    {"layerorder", 286, 38},   {"save", 287, 39},         {"delete", 288, 40}, {"close", 289, 41},
    {"zoomout", 279, 58},      {"fitin", 363, 59},        {"zoomin", 364, 60},
};
// The zoom plate's mark is the skin's "zoompos" picture.
constexpr create::ToolbarTable kToolbarTable = {kToolbarItems, 304, 306, "layerorder", 66};

// The skin image table's pictures in the panels' background pieces, chosen by
// what they are: 34 to 38 of this table are toolbar buttons ("button3-" to
// "button7-", the undo, redo, turn, mirror and order faces), so the frames are
// taken by name: "linevert" 6 (the separator's lit image), "controlborder" 4
// (the control panel and its handle), "toolbarframe" 13 (the toolbar); the
// file list's piece stays plain and its strip is framed by "albumframe" 14;
// the hide handles are "hideleft" 71 and "hideright" 72.
constexpr create::FrameImages kFrameImages = {6, 4, 4, -1, 13, 71, 72};
// The file list's buttons "prevthumb" 42 and "nextthumb" 43, without captions.
constexpr create::FileListSpec kFileListSpec = {42, 43, 6, 0, 14};

// The drag limit the separator is told: 204 pixels right of the work area.
constexpr int kDragLimit = 204;
constexpr int kCursorDrop = 902;
constexpr int kCursorNoDrop = 901;

SkinScreen* makeScreen(int slot, const char*) {
    if (slot == 0)
        return new EnhanceScreen();
    return MakeEnhanceDialog(slot);
}

void openInCanvas(const char* path, int last) {
    if (EnhanceScreen* s = ActiveEnhanceScreen(); s && s->EnhanceCanvas())
        s->EnhanceCanvas()->OpenDocument(path, last);
}

bool startsWith(const char* name, const char* prefix) {
    return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// An operation that would run out of memory says so before it changes the photo.
void reportNoMemory() {
    ResLibrary::MessageBox(kStrNotEnoughMemory, GetModuleMainWindow(), canvas_ids::kStrCaption, MB_ICONHAND);
}

}  // namespace

void InstallEnhanceFrame() {
    SetPimHintRunner(&create::RunPimHintScreen);
    SetNoMemoryReporter(&reportNoMemory);
    create::FrameModuleId() = kEnhanceModuleId;
    ModuleFrame::SetScreenMaker(&makeScreen);
    ModuleFrame::SetOpener(&openInCanvas);
    ModuleFrame::SetScreenAnswersMessages(1);
}

const create::ToolbarTable& EnhanceToolbarTable() { return kToolbarTable; }

EnhanceScreen* ActiveEnhanceScreen() { return dynamic_cast<EnhanceScreen*>(create::ActiveCreateScreen()); }

EnhanceScreen::EnhanceScreen() : CreateScreen("ed_screenedit") {}

create::DoWhatPanel* EnhanceScreen::MakeControlPanel() { return new EnhanceControlPanel(); }
create::ToolbarPanel* EnhanceScreen::MakeToolbar() { return new create::ToolbarPanel("ed_toolbar", &kToolbarTable); }
create::FileListPanel* EnhanceScreen::MakeFileList() { return new create::FileListPanel("ed_filelist", &kFileListSpec); }

// The frame creates it with scroll bars.
PhotoEditWnd* EnhanceScreen::MakeCanvas() { return new EnhancePhotoWnd(); }

EnhancePhotoWnd* EnhanceScreen::EnhanceCanvas() const { return static_cast<EnhancePhotoWnd*>(Canvas()); }
EnhanceControlPanel* EnhanceScreen::EnhancePanel() const { return dynamic_cast<EnhanceControlPanel*>(ControlPanel()); }

create::FrameImages EnhanceScreen::BackgroundImages() const { return kFrameImages; }

int EnhanceScreen::CanvasCommand(int command) { return EnhanceCanvas() ? EnhanceCanvas()->OnCommand(command) : 0; }

int EnhanceScreen::OnCreate() {
    TrlEnableScreenResize(name_, 0);
    const int answer = CreateScreen::OnCreate();
    if (EnhanceCanvas())
        EnhanceCanvas()->StartOutlineTimer();
    return answer;
}

void EnhanceScreen::SetZoomDisplay(int level) {
    if (!Toolbar())
        return;
    Toolbar()->SetZoomPos(level);
    Toolbar()->RepaintZoomParts();
}

void EnhanceScreen::NotifyOptionPanel() {
    if (EnhancePanel() && EnhancePanel()->CurrentPanel())
        EnhancePanel()->CurrentPanel()->ReadCanvas(EnhanceCanvas());
}

void EnhanceScreen::RefreshPanels() {
    CreateScreen::RefreshPanels();
    NotifyOptionPanel();
}

void EnhanceScreen::CallOptionPanel(const char* name, int value) {
    if (EnhancePanel() && EnhancePanel()->CurrentPanel())
        EnhancePanel()->CurrentPanel()->Slider(name, value);
}

void EnhanceScreen::AfterEdit() {
    EnhancePhotoWnd* canvas = EnhanceCanvas();
    UndoManager* undo = canvas ? canvas->Undo() : nullptr;
    if (Toolbar()) {
        Toolbar()->EnableItem(3, undo && undo->CanUndo());
        Toolbar()->EnableItem(4, undo && undo->CanRedo());
    }
    if (canvas && canvas->CurrentImage()) {
        // The strip's current cell gets a new thumbnail of the edited photo.
        CreateScreen::OnMessage(window_, canvas_ids::kMsgImageChanged, 0,
                                reinterpret_cast<LPARAM>(canvas->CurrentImage()));
        canvas->SetModified(1);
    }
}

void EnhanceScreen::ShowDefaultOptionPanel() {
    if (EnhancePanel())
        EnhancePanel()->Command(EnhanceControlPanel::kKindRadio, nullptr, -1);
}

int EnhanceScreen::DropCursorAt(POINT p) const {
    HWND under = WindowFromPoint(p);
    EnhancePhotoWnd* canvas = EnhanceCanvas();
    HWND list = FileList() ? FileList()->GetHwnd() : nullptr;
    const bool over = under && ((canvas && under == canvas->GetHwnd()) || (list && (under == list || IsChild(list, under))));
    return over ? kCursorDrop : kCursorNoDrop;
}

int EnhanceScreen::itemState(int item) {
    EnhancePhotoWnd* canvas = EnhanceCanvas();
    const int open = canvas && canvas->CurrentImage() ? 0 : 2;
    UndoManager* undo = canvas ? canvas->Undo() : nullptr;
    int forward = 0, back = 0;
    if (canvas)
        canvas->GetOrderState(&forward, &back);
    switch (item) {
    case 5: return open == 0 && CanPasteDib() ? 0 : 2;
    case 7: return undo && undo->CanUndo() ? 0 : 2;
    case 8: return undo && undo->CanRedo() ? 0 : 2;
    case 12: return forward ? 0 : 2;
    case 13: return back ? 0 : 2;
    default: return open;
    }
}

void EnhanceScreen::executeItem(int item) {
    // Items 4 to 14: copy, paste, delete, undo, redo, the turns, mirror, order and close.
    static constexpr int kItemCommands[15] = {0,   0,   0,   0,   300, 301, 308, 302,
                                              303, 310, 311, 305, 312, 313, 309};
    EnhancePhotoWnd* canvas = EnhanceCanvas();
    if (item == 0) {
        RunModuleOpenDialog(window_);
        return;
    }
    if (!canvas || item < 1 || item > 14)
        return;
    if (item <= 2)
        canvas->Save(item == 2);
    else if (item == 3)
        canvas->Cut();
    else
        canvas->OnCommand(kItemCommands[item]);
}

int EnhanceScreen::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* first = reinterpret_cast<int*>(wParam);
    auto* second = reinterpret_cast<int*>(lParam);
    switch (msg) {
    case 2032: {
        POINT p = {};
        GetCursorPos(&p);
        SetCursor(ResLibrary::LoadCursor(DropCursorAt(p)));
        return 1;
    }
    case 2034: {
        RECT work = {};
        if (HWND w = g_IDirector ? g_IDirector->GetWorkWnd() : nullptr)
            ::GetWindowRect(w, &work);
        if (first)
            *first = work.left + 120;
        if (second)
            *second = work.left + kDragLimit;
        return 1;
    }
    case 2052:
        if (first)
            *first = 0;
        if (second)
            *second = 0;
        if (EnhanceCanvas() && first && second)
            EnhanceCanvas()->GetOrderState(first, second);
        return 1;
    case 2054:
        if (second && wParam >= 1 && wParam <= 14)
            *second = itemState(static_cast<int>(wParam));
        return 1;
    case 2055:
        executeItem(static_cast<int>(wParam));
        return 1;
    case 2085:
    case 2107:
    case 2111:
    case 2112:
        return 1;
    case 2522: {
        CreateScreen::OnMessage(hwnd, msg, wParam, lParam);
        if (EnhanceCanvas())
            EnhanceCanvas()->StartOutlineTimer();
        if (EnhancePanel() && EnhancePanel()->CurrentPanel())
            EnhancePanel()->CurrentPanel()->Reset(0, 0);
        return 1;
    }
    case 2523: {
        if (EnhanceCanvas())
            EnhanceCanvas()->PrepareHandOver();
        const int leaves = CreateScreen::OnMessage(hwnd, msg, wParam, lParam);
        // The photos went into the hand-over record: nothing is left to march.
        if (leaves && EnhanceCanvas())
            EnhanceCanvas()->StopOutlineTimer();
        return leaves;
    }
    case WM_COMMAND:
        // Notices of the current option panel's edit fields carry the field's
        // window; other commands carry a control's name.
        if (EnhancePanel() && EnhancePanel()->EditCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam)))
            return 0;
        return CreateScreen::OnMessage(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
        // Ctrl+X is the enhance canvas's cut.
        if (wParam == 'X' && GetKeyState(VK_CONTROL) < 0 && EnhanceCanvas() && EnhanceCanvas()->CurrentImage()) {
            EnhanceCanvas()->Cut();
            return 0;
        }
        // Delete and Ctrl+C take the selected pixels first (the enhance commands 308 and 300).
        if ((wParam == VK_DELETE || (wParam == 'C' && GetKeyState(VK_CONTROL) < 0)) && EnhanceCanvas() &&
            EnhanceCanvas()->CurrentImage() && GetFocus() == EnhanceCanvas()->GetHwnd()) {
            EnhanceCanvas()->OnCommand(wParam == VK_DELETE ? enhance::kCmdDelete : enhance::kCmdCopy);
            return 0;
        }
        return CreateScreen::OnMessage(hwnd, msg, wParam, lParam);
    default:
        if (msg >= 2125 && msg <= 2130)
            return 1;
        return CreateScreen::OnMessage(hwnd, msg, wParam, lParam);
    }
}

int EnhanceScreen::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    // The frame's handler lets the control panel and the toolbar see a notice
    // first; the codes answered here are none of theirs.
    EnhanceControlPanel* panel = EnhancePanel();
    if (code == 3077) {
        if (startsWith(name, "cmb_"))
            return 0;
        code = 3074;
    }
    if ((code == 3074 || code == 3075) && name) {
        if (lstrcmpiA(name, "scr_zoom") == 0 || lstrcmpiA(name, "scr_v") == 0 || lstrcmpiA(name, "scr_h") == 0)
            return CreateScreen::OnNotify(hwnd, code, name, param);
        if (!panel || !Canvas())
            return 0;
        if (startsWith(name, "scr_op_") || std::strstr(name, "scr_colortone"))
            panel->Slider(name, param, code);
        return 1;
    }
    if (code == 3078 && (startsWith(name, "scr_op_") || (name && std::strstr(name, "scr_colortone"))) && panel) {
        panel->Slider(name, param, code);
        return 1;
    }
    if (code == 3104 && panel) {
        panel->Command(EnhanceControlPanel::kKindCheckBox, name, static_cast<int>(param));
        return 1;
    }
    if (code == 3114 && panel) {
        panel->Command(EnhanceControlPanel::kKindRadio, name, static_cast<int>(param));
        return 1;
    }
    return CreateScreen::OnNotify(hwnd, code, name, param);
}

void EnhanceScreen::SwitchRedEyeToManual() {
    EnhanceControlPanel* panel = EnhancePanel();
    if (panel && panel->CurrentIndex() == kPanelRedEye)
        if (auto* redEye = dynamic_cast<RedEyePanel*>(panel->CurrentPanel()))
            redEye->SwitchToManual();
}

}  // namespace enhance
