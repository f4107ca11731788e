// The share module's main screen: the create module's screen with the share
// parts, the messages that differ (the list's hand-over without a save
// question, the adopted project pages, the picture size copy), and the
// control panel that holds the sub-panels.
#include "ShareFrame.h"

#include "ShareIds.h"
#include "ShareCardPanel.h"
#include "ShareJobs.h"
#include "ShareUploadPanel.h"
#include "ShareSkinTables.h"
#include "commons/SharedObjectIds.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <cstdio>

namespace share {

namespace {

ShareScreen* g_screen = nullptr;
int g_adoptions = 0;
int g_removals = 0;

constexpr const char* kSubPanels[create::kOptionPanelCount] = {"share_email", "share_upload", "share_mediacard",
                                                               nullptr, nullptr};
constexpr create::FileListSpec kShareFileList = {kImagePrevThumb, kImageNextThumb, 4 | 1, 1, -1};

long sharedValue(long key) {
    long value = 0;
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, key, reinterpret_cast<long>(&value));
    return value;
}
void setSharedValue(long key, long value) { InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, key, value); }

std::string pageName(int page, int run) {
    char name[64];
    if (run < 0)
        std::snprintf(name, sizeof name, "Project%d.jpg", page);
    else
        std::snprintf(name, sizeof name, "Project%d_%d.jpg", page, run);
    return ForPrintFolder() + name;
}

SkinScreen* makeScreen(int slot, const char*) {
    if (slot == 0)
        return new ShareScreen();
    if (slot == 1)
        return new ShareProgressDialog();
    return nullptr;
}

// The strip window's own procedure, and the one that gives the screen its
// keys first: a strip with the focus takes Left, Right and Delete.
WNDPROC g_stripProc = nullptr;
HWND g_stripWindow = nullptr;

LRESULT CALLBACK stripKeys(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN && g_screen && g_screen->FileList() && g_screen->FileList()->OnKey(static_cast<UINT>(wParam)))
        return 0;
    return CallWindowProcA(g_stripProc, window, msg, wParam, lParam);
}

void openInView(const char* path, int last) {
    if (g_screen && g_screen->View())
        g_screen->View()->AddPhoto(path, last);
}

}  // namespace

void InstallShareFrame() {
    create::FrameModuleId() = kShareModuleId;
    create::RegisterOptionPanel("share_email", []() -> create::OptionPanel* { return new ShareEmailPanel(); });
    create::RegisterOptionPanel("share_upload", []() -> create::OptionPanel* { return new ShareUploadPanel(); });
    create::RegisterOptionPanel("share_mediacard", []() -> create::OptionPanel* { return new ShareCardPanel(); });
    ModuleFrame::SetScreenMaker(&makeScreen);
    ModuleFrame::SetOpener(&openInView);
    ModuleFrame::SetScreenAnswersMessages(1);
    StartShareScript();
    // The online-service client keeps one process-wide state that outlives
    // any caller: it stays loaded after the module goes.
    static HMODULE client = [] {
        char folder[MAX_PATH] = "";
        GetModuleFolder(folder);
        return LoadLibraryA((std::string(folder) + "NvApi.dll").c_str());
    }();
    (void)client;
}

ShareScreen* ActiveShareScreen() { return g_screen; }

std::string ForPrintFolder() {
    char data[MAX_PATH] = "";
    SetVersionPartCount(3);
    BuildUserDataFolder(data);
    return std::string(data) + "\\Projects\\ForPrint\\";
}

void ResetPageCounters() {
    g_adoptions = 0;
    g_removals = 0;
}

// ---- the control panel ----

ShareControlPanel::ShareControlPanel() : DoWhatPanel("sh_dowhat", kControlPanelFile, kSubPanels) {}

ShareControlPanel::~ShareControlPanel() {
    char value[16];
    std::snprintf(value, sizeof value, "%d", CurrentIndex());
    WritePrivateProfileStringA("Share Module", "Last Subtemplate", value, GetIniFilePath());
}

int ShareControlPanel::OnCommand(int id, int a, int b) {
    if (id >= 200 && id <= 299)
        return CurrentPanel() ? CurrentPanel()->OnCommand(id, a, b) : 0;
    return DoWhatPanel::OnCommand(id, a, b);
}

ShareEmailPanel* ShareControlPanel::EmailPanel() const { return dynamic_cast<ShareEmailPanel*>(Panel(0)); }

// ---- the main screen ----

ShareScreen::ShareScreen() : CreateScreen("sh_screenedit") { g_screen = this; }

ShareScreen::~ShareScreen() {
    if (g_stripWindow && IsWindow(g_stripWindow) && g_stripProc)
        SetWindowLongPtrA(g_stripWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_stripProc));
    g_stripWindow = nullptr;
    g_stripProc = nullptr;
    if (g_screen == this)
        g_screen = nullptr;
}

SharePhotoWnd* ShareScreen::View() const { return static_cast<SharePhotoWnd*>(Canvas()); }
ShareControlPanel* ShareScreen::SharePanel() const { return static_cast<ShareControlPanel*>(ControlPanel()); }
ShareEmailPanel* ShareScreen::EmailPanel() const { return SharePanel() ? SharePanel()->EmailPanel() : nullptr; }

create::ToolbarPanel* ShareScreen::MakeToolbar() {
    // The share screen has no toolbar: a panel over a screen the skin does
    // not hold makes no window.
    return new create::ToolbarPanel("sh_notoolbar", nullptr);
}

create::FileListPanel* ShareScreen::MakeFileList() { return new create::FileListPanel("sh_filelist", &kShareFileList); }

create::FrameImages ShareScreen::BackgroundImages() const { return {-1, -1, -1, -1, -1, kImageHideLeft, kImageHideRight}; }

int ShareScreen::OnCreate() {
    CreateScreen::OnCreate();
    // Keys pressed while the strip has the focus reach it, not the view.
    if (FileList() && FileList()->OwnsStrip() && FileList()->Strip() && FileList()->Strip()->GetHwnd() &&
        !g_stripWindow) {
        g_stripWindow = FileList()->Strip()->GetHwnd();
        g_stripProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(g_stripWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&stripKeys)));
    }
    if (FileList() && FileList()->GetHwnd()) {
        char caption[256] = "";
        ResLibrary::LoadString(kStrRemove, caption, sizeof caption);
        TrlSetControlText(FileList()->GetHwnd(), "delthumb", caption);
    }
    // Pages rendered before the window existed are adopted now.
    pageKind_ = static_cast<int>((sharedValue(kKeyProjectPages) >> 16) & 0xFFFF);
    pageCount_ = static_cast<int>(sharedValue(kKeyProjectPages) & 0xFFFF);
    if (pageKind_) {
        setSharedValue(kKeyProjectPages, 0);
        adoptPages();
    }
    UpdateSubPanel();
    return 1;
}

void ShareScreen::UpdateSubPanel() {
    const int count = View() ? View()->DocumentCount() : 0;
    if (FileList() && FileList()->Strip() && FileList()->Strip()->GetHwnd())
        EnableWindow(FileList()->Strip()->GetHwnd(), count > 0 ? TRUE : FALSE);
    if (ControlPanel())
        if (create::OptionPanel* panel = ControlPanel()->CurrentPanel())
            panel->CanvasChanged();
}

int ShareScreen::OnCommand(int id, int a, int b) {
    if (id == 402) {
        if (View())
            View()->RemoveCurrentPhoto();
        return 1;
    }
    return CreateScreen::OnCommand(id, a, b);
}

void ShareScreen::onActivate() {
    RestoreHandOver();
    const long pages = sharedValue(kKeyProjectPages);
    pageKind_ = static_cast<int>((pages >> 16) & 0xFFFF);
    pageCount_ = static_cast<int>(pages & 0xFFFF);
    if (pageKind_) {
        setSharedValue(kKeyProjectPages, 0);
        ShowWindow(window_, SW_SHOW);
        adoptPages();
    }
    UpdateSubPanel();
}

int ShareScreen::onDeactivate() {
    if (adopted_)
        dropPages();
    // The list goes to the next module as it is: a changed photo keeps its
    // flag and is asked about when it is closed.
    HandOverRecord* record = create::HandOverInKey();
    if (!record)
        record = new HandOverRecord();
    FillHandOver(record);
    create::SetHandOverInKey(record);
    setSharedValue(create::kKeyStripState,
                   (Docked() & 1) | ((Floating() & 1) << 1) | (static_cast<long>(StripWidth()) << 16));
    return 1;
}

// Renames each rendered page to a name of this adoption (page, adoption
// number) and adds it; the first page that cannot be taken ends it.
void ShareScreen::adoptPages() {
    const int run = ++g_adoptions;
    adopted_ = 1;
    for (int i = 0; i < pageCount_; ++i) {
        const std::string from = pageName(i, -1), to = pageName(i, run);
        if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) || !FileExists(to.c_str()))
            break;
        if (View())
            View()->AddPhoto(to.c_str(), 1);
    }
}

// The adopted pages leave the list (a changed one is offered for saving);
// their files stay in the folder.
void ShareScreen::dropPages() {
    const int run = ++g_removals;
    adopted_ = 0;
    for (int i = 0; i < pageCount_ && View(); ++i)
        View()->RemovePhotoByPath(pageName(i, run).c_str());
}

int ShareScreen::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
        // The strip keeps the keys while it has the focus (Left, Right,
        // Delete); the others go the create screen's way, to the view.
        if (FileList() && FileList()->OnKey(static_cast<UINT>(wParam)))
            return 0;
        return CreateScreen::OnMessage(hwnd, msg, wParam, lParam);
    case 2032:
        // During a drag from the mini browser: the drop cursor over the view
        // or the strip, else the one that takes nothing.
        if (HCURSOR cursor = ResLibrary::LoadCursor(IsCursorOverDropArea() ? kCursorDrop : kCursorNoDrop))
            SetCursor(cursor);
        return 1;
    case 2053:
        if (View())
            View()->RemoveCurrentPhoto();
        return 1;
    case 2054:
        if (View())
            View()->SwitchDocument(View()->CurrentIndex() + (wParam ? 1 : -1));
        return 1;
    case 2095:  // the memory-card panel's drives
    case 2121:  // its timer
        return 1;
    case 2118:
    case 2119:
    case 2120:
        pictureSize_ = static_cast<int>(msg - 2118);
        return 1;
    case 2521:
        return CreateScreen::OnMessage(hwnd, msg, wParam, lParam);
    case 2522:
        onActivate();
        return 1;
    case 2523:
        return onDeactivate();
    case 2101:
    case 2102: {
        const int answer = CreateScreen::OnMessage(hwnd, msg, wParam, lParam);
        UpdateSubPanel();
        return answer;
    }
    default:
        return CreateScreen::OnMessage(hwnd, msg, wParam, lParam);
    }
}

}  // namespace share
