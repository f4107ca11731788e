/*
 * Connects the calendar to its host program. CalendarAttach sets up strings, skin tables and
 * dates, then registers one CalendarModule. From then on the host reaches the calendar through
 * Interface and the overridden commands, which look up the frame window or the workspace afresh at
 * each call and mostly pass the work on. Both can be missing, so methods test for null and answer
 * with a neutral value. The frame is made at the first ShowWorkspace and kept while hidden.
 * CalendarDetach closes the screens before it frees what they draw with.
 */
#include "CalendarModule.h"
#include "CalendarSkinTables.h"
#include "CalendarWorkspace.h"
#include "LabelWnd.h"

#include "calendar/CalendarDates.h"
#include "calendar/CalendarDocument.h"
#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "project_engine/DibText.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectUtils.h"
#include "calendar/CalendarEdit.h"
#include "calendar/CalendarPage.h"
#include "calendar/CalendarPhotos.h"
#include "support/AppShell.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinScreen.h"
#include "support/SkinTables.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace calendar {

namespace {

HINSTANCE g_instance = nullptr;
CalendarModule* g_module = nullptr;
int g_resourcesComplete = 0;
// Written only by AddPhotos after a successful add and read by GetLastPhotoPath; an empty string
// means that no photo has been added yet.
char g_lastPhoto[MAX_PATH] = "";

// Passed by address through a plain long, so the receiver depends on this exact layout: a 32-bit
// number followed directly by the caption's characters.
struct DoWhatEntry {
    int32_t module;
    char caption[MAX_PATH];
};

struct SizeRecord {
    int32_t width, height;
};

// The calendar's item on the menu bar: module 12 under key 12.
struct MenuItemRecord {
    int32_t module = kModuleId;
    int32_t key = kModuleId;
    int32_t reserved0 = 0;
    int32_t one = 1;
    int32_t rest[6] = {};
};
// Ten 32-bit values (four single ones and six in `rest`) make 40 bytes. The receiver gets only an
// address, so a field added or widened here would shift what it reads.
static_assert(sizeof(MenuItemRecord) == 40);

// InterfaceOBJ takes its arguments as long, so addresses travel as numbers. This needs a long as
// wide as a pointer, as in 32-bit Windows; reinterpret_cast to a narrower integer does not
// compile.
long asLong(const void* p) { return reinterpret_cast<long>(p); }

ProjectModuleNames calendarNames() {
    ProjectModuleNames names;
    names.setFile = kSetFile;
    names.resLibrary = kResLibrary;
    names.workFolder = "Calendar";
    names.toolbarScreen = kToolbarScreen;
    names.missingFileString = kStrMissingFile;
    names.saveFailedString = kStrSaveFailed;
    names.moduleNameString = kStrDisplayName;
    names.untitledString = kStrUntitled;
    return names;
}

}  // namespace

HINSTANCE LibraryInstance() { return g_instance; }
CalendarModule* TheModule() { return g_module; }
int ResourcesComplete() { return g_resourcesComplete; }
int IsModified() { return GetProjectModified(); }

int CalendarAttach(HINSTANCE instance, const char* resLibrary) {
    g_instance = instance;
    UseDirectorForSharedObjects();
    SetModuleSkinFolderName(kSkinFolder);
    SetSkinModuleTables(&CalendarSkinTables());
    SetProjectModuleNames(calendarNames());
    // The calendar's labels draw their text left and vertically centred in their cut-out.
    folivra::SetLabelCutOutAlignment(kTextAlignLeft | kTextAlignMiddle);
    // The default is the library beside the module. A given `resLibrary` replaces the whole path,
    // not just the file name, and is cut to MAX_PATH - 1 characters.
    char path[MAX_PATH];
    GetModuleFolder(path);
    lstrcatA(path, kResLibrary);
    if (resLibrary)
        lstrcpynA(path, resLibrary, MAX_PATH);
    g_resourcesComplete = ResLibrary::Load(path, ResLibrary::Binding::Calendar);
    char set[MAX_PATH];
    GetModuleFolder(set);
    lstrcatA(set, kSetFile);
    ReadYearBounds(set);
    DefaultCalendarDate();
    // The per-user folders of the working files and settings, made when missing.
    char ini[MAX_PATH];
    GetModuleIniPath(ini);
    GetProjectsIniPath(ini);
    // Without a director, or when module 12 is already there, no second module is made. The names,
    // tables and strings set above stay in place, and the caller still gets 1.
    if (!g_IDirector || g_IDirector->GetModule(kModuleId))
        return 1;
    auto* module = new CalendarModule;
    // Set before registration, so that code running inside RegisterProject can already reach the
    // object through TheModule(). If registration fails, the object is deleted and the pointer is
    // null again.
    g_module = module;
    if (!module->RegisterProject()) {
        delete module;
        g_module = nullptr;
    }
    return 1;
}

CalendarModule::~CalendarModule() {
    // Clears the global only when it points at this object, so destroying another instance would
    // not lose the registered one.
    if (g_module == this)
        g_module = nullptr;
}

void CalendarDetach() {
    // The screens go first because they draw with the skin images and strings released below. The
    // tables are emptied before the engine's pointer to them is cleared.
    CloseScreens();
    TheSkinImageTable().FreeAll();
    TheSkinStateTable().FreeAll();
    SetSkinModuleTables(nullptr);
    ResLibrary::Unload();
    g_resourcesComplete = 0;
    g_instance = nullptr;
}

// Announces the module's caption, the smallest window size and the menu item to the host. All
// three records are locals passed by address, so those addresses hold only until this method
// returns.
void CalendarModule::FinishLoad() {
    DoWhatEntry entry{int32_t(kModuleId), {}};
    lstrcpynA(entry.caption, GetProjectTypeName(), MAX_PATH);
    InterfaceOBJ(SOBJID_DOWHAT, IFM_DOWHAT, 0, asLong(&entry), 0);
    SizeRecord minimum{kMinimumWidth, kMinimumHeight};
    InterfaceOBJ(SOBJID_MINSIZE, 1, 0, asLong(&minimum), 0);
    MenuItemRecord item;
    InterfaceOBJ(SOBJID_MENUBAR, 0x80000004, 0, asLong(&item), 0);
}

int UpdateBrowserPanelMenuText(int shown) {
    if (!FrameWindow())
        return 0;
    char format[MAX_PATH] = "", state[MAX_PATH] = "";
    ResLibrary::LoadString(kStrMiniBrowser, format, MAX_PATH);
    ResLibrary::LoadString(shown ? kStrHide : kStrShow, state, MAX_PATH);
    std::string text = format;
    // Only the first "%s" is replaced, by search and not by a printf call, so other percent signs
    // in the resource text stay as they are. With the format "%s Mini Browser" and a state text
    // "X" the caption becomes "X Mini Browser"; a format without "%s" is used unchanged.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, state);
    MenuItemRecord item;
    InterfaceOBJ(SOBJID_MENUBAR, 0x80000004, 15, asLong(&item), asLong(text.c_str()));
    return 1;
}

// Answers three kinds of message itself and leaves the rest to the base class. A relayout is
// passed on to the four bars one after another.
long CalendarModule::Interface(unsigned int message, unsigned int subCode, long w, long l) {
    switch (message) {
    case IFM_RELAYOUT:
        for (long object : {SOBJID_MENUBAR, SOBJID_TITLEBAR, SOBJID_STATUSBAR, SOBJID_COMMANDBAR})
            InterfaceOBJ(object, IFM_RELAYOUT, 0, 0, 0);
        return 1;
    case IFM_MENU:
        return OnMenu(subCode, w, l);
    case IFM_PROJECT:
        return OnProject(subCode, w, l);
    default: break;
    }
    return Module::Interface(message, subCode, w, l);
}

long CalendarModule::OnMenu(unsigned subCode, long w, long l) {
    // Only the calendar's own item (0) is answered.
    if (w != 0)
        return Module::Interface(IFM_MENU, subCode, w, l);
    // The calendar's item was used: the frame is asked to show the browser. The answer is 0
    // whether or not a frame exists.
    if (subCode == 9) {
        if (HWND frame = FrameWindow())
            SendMessageA(frame, kFrameShowBrowser, 3, 0);
        return 0;
    }
    return Module::Interface(IFM_MENU, subCode, w, l);
}

long CalendarModule::OnProject(unsigned subCode, long w, long l) {
    HWND frame = FrameWindow();
    switch (subCode) {
    case PRJ_RESIZED:
        if (frame)
            SendMessageA(frame, WM_SIZE, WPARAM(w), LPARAM(l));
        return 0;
    case PRJ_PANELSHOWN:
        if (frame)
            SendMessageA(frame, kFramePanelFlag, 0, LPARAM(l));
        return 0;
    case PRJ_RELAY2054:
    case PRJ_RELAY2105:
    case PRJ_RELAY2107: {
        // Indexed by the distance from PRJ_RELAY2054, so the three relay codes must be consecutive
        // and in this order: the first gives index 0 and 2054, the next 1 and 2105, the last 2 and
        // 2107. A new relay code needs its entry at the matching place.
        const UINT relayed[] = {kFrameRefresh, kFrameUiState1, kFrameUiState0};
        if (frame)
            SendMessageA(frame, relayed[subCode - PRJ_RELAY2054], WPARAM(w), LPARAM(l));
        return 0;
    }
    default: return Module::Interface(IFM_PROJECT, subCode, w, l);
    }
}

// The returned pointer is the module's own buffer. It is refilled at each call and lives as long
// as the module, so callers must not free it.
const char* CalendarModule::GetProjectTypeName() {
    ResLibrary::LoadString(kStrDisplayName, displayName_, MAX_PATH);
    return displayName_;
}

void CalendarModule::ShowWorkspace() {
    struct ButtonKey {
        int32_t group, module, place;
    } key{7, int32_t(kModuleId), 3};
    InterfaceOBJ(SOBJID_COMMANDBAR, IFM_CMDBAR, 33, asLong(&key), 2);
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // The frame is made at the first showing only; later calls reuse the one that HideWorkspace
    // merely hid. If it cannot be made, the steps below are skipped and just the cursor is
    // restored.
    if (!FrameWindow())
        CreateFrame();
    if (HWND frame = FrameWindow()) {
        // The frame lies over the project screen's own controls, and a new child goes below them.
        SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(frame, SW_SHOW);
        // Starts at zero, so without a work window the frame is sized 0 by 0. The move itself does
        // not repaint; the refresh message follows once the size is final.
        RECT work = {};
        if (g_IDirector && g_IDirector->GetWorkWnd())
            GetClientRect(g_IDirector->GetWorkWnd(), &work);
        MoveWindow(frame, 0, 0, work.right, work.bottom, FALSE);
        SendMessageA(frame, kFrameRefresh, 1, 0);
    }
    SetCursor(previous);
}

int CalendarModule::CreateFrame() {
    char style[8] = {};
    InterfaceOBJ(SOBJID_HOSTSKIN, 2, 6, 0, asLong(style));
    long a = 0, b = 0;
    // The frame is created between two host calls that share `b`: this one receives its address to
    // fill, and the one after the creation hands it back. Keep the creation between them.
    InterfaceOBJ(SOBJID_HOSTSKIN, 1, 2, asLong(&a), asLong(&b));
    HWND parent = nullptr;
    SendProjectManager(PRJ_PARENTWINDOW, reinterpret_cast<const void*>(1), &parent);
    HWND frame = CreateFrameWindow(parent);
    InterfaceOBJ(SOBJID_HOSTSKIN, 1, 3, asLong(&b), 0);
    // Stored even when creation failed; the null then makes the next ShowWorkspace try again.
    SetFrameWindow(frame);
    return frame != nullptr;
}

int CalendarModule::HideWorkspace() {
    if (HWND frame = FrameWindow())
        ShowWindow(frame, SW_HIDE);
    return 0;
}

// The buffer must hold MAX_PATH characters. It is left untouched when 0 is returned.
int CalendarModule::GetLastPhotoPath(char* buffer) {
    if (!buffer || !g_lastPhoto[0])
        return 0;
    lstrcpynA(buffer, g_lastPhoto, MAX_PATH);
    return 1;
}

int CalendarModule::OpenProject(const char* path) {
    CalendarWorkspace* ws = Workspace();
    if (!ws)
        return 0;
    return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES && ws->OpenCalendarProject(path) ? 1 : 0;
}

// Returns 0 only when the workspace's ConfirmClose declines, and the modified mark then stays.
// Without a workspace there is nothing to ask, so the mark is cleared and the answer is 1.
int CalendarModule::QuerySaveChanges() {
    CalendarWorkspace* ws = Workspace();
    if (ws && !ws->ConfirmClose())
        return 0;
    // A discarded calendar keeps its path; only the mark goes.
    SetProjectModified(0);
    return 1;
}

int CalendarModule::StartProjectWizard() {
    CalendarWorkspace* ws = Workspace();
    if (!ws)
        return 0;
    // The same command number as New, but sent straight to OnCommand and not through
    // ToolbarNewOrOpen, so the save question is not asked on this way. The panels are shown
    // whatever the command returns.
    ws->OnCommand(301, 0, 0);
    ShowPanels(SW_SHOW);
    return 1;
}

int CalendarModule::ExportPagesForOutput() {
    CalendarWorkspace* ws = Workspace();
    return ws ? ws->ExportPagesForOutput() : 0;
}

int CalendarModule::workspaceCommand(int command) {
    CalendarWorkspace* ws = Workspace();
    return ws ? ws->OnCommand(command, 0, 0) : 0;
}

// The menu's New and Open are the tool bar's: behind the save question.
int CalendarModule::CmdNew() {
    // The outcome is not reported: the answer is 1 even without a workspace.
    if (CalendarWorkspace* ws = Workspace())
        ws->ToolbarNewOrOpen(301);
    return 1;
}
int CalendarModule::CmdOpen() {
    if (CalendarWorkspace* ws = Workspace())
        ws->ToolbarNewOrOpen(302);
    return 1;
}
int CalendarModule::CmdSave() { return workspaceCommand(40002); }
int CalendarModule::CmdSaveAsProject() { return workspaceCommand(40003); }
int CalendarModule::CmdSaveAsImage() { return workspaceCommand(40004); }
int CalendarModule::CmdSaveAsImages() { return workspaceCommand(40005); }
int CalendarModule::CmdUndo() { return workspaceCommand(303); }
int CalendarModule::CmdRedo() { return workspaceCommand(304); }
int CalendarModule::CmdAddText() { return 0; }
int CalendarModule::CmdBringForward() { return workspaceCommand(40006); }
int CalendarModule::CmdSendBack() { return workspaceCommand(40007); }
int CalendarModule::CmdRemove() { return workspaceCommand(309); }
int CalendarModule::CmdPreview() { return 0; }

// Each item starts enabled and a case can only grey it, so items not listed stay enabled. The
// return value is 1 in every case, also for a null `state`.
int CalendarModule::GetCommandState(int item, int* state) {
    if (!state)
        return 1;
    *state = kCommandEnabled;
    CalendarWorkspace* ws = Workspace();
    ProjectEditWnd* view = ws ? ws->View() : nullptr;
    switch (item) {
    // Greyed only when the project has a path and no changes. A new calendar without a path can be
    // saved even if it is unmodified.
    case kItemSave:
        if (GetCurrentProjectPath()[0] && !IsModified())
            *state = kCommandGreyed;
        break;
    case kItemSaveAsImages: {
        // The option panel's radio button decides while that screen exists; otherwise the
        // workspace's type does. With neither, the calendar counts as not twelve months and the
        // item is greyed.
        HWND options = TrlFindScreen(kOptionsScreen);
        const bool twelve = options ? TrlIsRadioChecked(options, "Cal_12Month") != 0
                                    : ws && ws->Type() == kTwelveMonth;
        if (!twelve)
            *state = kCommandGreyed;
        break;
    }
    case kItemUndo:
    case kItemRedo:
    case kItemRemove: {
        // The menu follows the tool bar: an item is greyed when its button is disabled. If the
        // tool bar or the button is not found, the item stays enabled.
        const char* control = item == kItemUndo ? "Undo" : item == kItemRedo ? "Redo" : "Remove";
        HWND toolbar = TrlFindScreen(kToolbarScreen);
        HWND button = toolbar ? TrlFindControl(toolbar, control) : nullptr;
        if (button && !IsWindowEnabled(button))
            *state = kCommandGreyed;
        break;
    }
    case kItemBringForward:
        if (!view || !CanBringForward(view->Page(), -1))
            *state = kCommandGreyed;
        break;
    case kItemSendBack:
        if (!view || !CanSendBack(view->Page(), -1))
            *state = kCommandGreyed;
        break;
    default: break;
    }
    return 1;
}

// Counted first (null buffers), then filled: never more than the count the
// caller sized its buffers by.
int CalendarModule::GetProjectPhotos(char** buffers) {
    CalendarWorkspace* ws = Workspace();
    if (!ws)
        return -1;
    const std::vector<std::string> photos = ws->ListProjectPhotos();
    if (!buffers) {
        photoCount_ = int(photos.size());
        return photoCount_;
    }
    // The list is read anew here and may have changed since the count. After a count of 5, a list
    // of 7 fills 5 buffers and a list of 3 fills 3. Null entries are skipped but still included in
    // the returned number.
    const int filled = std::min(photoCount_, int(photos.size()));
    for (int i = 0; i < filled; ++i)
        if (buffers[i])
            lstrcpynA(buffers[i], photos[size_t(i)].c_str(), MAX_PATH);
    // Each fill uses up its count: another fill without counting first returns 0.
    photoCount_ = 0;
    return filled;
}
int CalendarModule::GetFirstPhotoPath(char* buffer) {
    CalendarWorkspace* ws = Workspace();
    // Looked up into a local path first, so the caller's buffer changes only on success.
    char path[MAX_PATH] = "";
    if (!ws || !buffer || !GetSlotPhotoFile(*ws->View(), path))
        return 0;
    lstrcpynA(buffer, path, MAX_PATH);
    return 1;
}

int CalendarModule::ShowPanels(int show) {
    ShowFramePanels(show);
    return 0;
}

// A calendar page has one photo slot: the first photo that opens goes there.
int CalendarModule::AddPhotos(char** paths, int count) {
    CalendarWorkspace* ws = Workspace();
    if (!ws || !paths || count <= 0)
        return 0;
    // Null and empty entries are dropped before the workspace sees the list, which can leave it
    // empty.
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i)
        if (paths[i] && *paths[i])
            files.emplace_back(paths[i]);
    if (!ws->AddDroppedFiles(files))
        return 0;
    // Reached only after a successful add; keeps the first non-empty path of the list for
    // GetLastPhotoPath.
    if (!files.empty())
        lstrcpynA(g_lastPhoto, files.front().c_str(), MAX_PATH);
    return 1;
}

int CalendarModule::CloseDocument() {
    if (CalendarWorkspace* ws = Workspace())
        ws->View()->ClosePage(1);
    return 1;
}

void CalendarModule::SetModified(int flag) { SetProjectModified(flag); }

int CalendarModule::IsBusy() {
    CalendarWorkspace* ws = Workspace();
    // The conditional binds more loosely than ||, so both tests together decide between 1 and 0.
    // An open modal screen counts as busy even without a workspace.
    return ModalScreenOpen() || (ws && ws->IsBusy()) ? 1 : 0;
}

}  // namespace calendar
