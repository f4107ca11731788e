/*
 * Joins the photo-book library to its host: attaching fills the file-level values, binds the
 * string library and registers one FolivraModule, and detaching releases what was set up. Host
 * messages enter through Interface, which sorts them to a handler per message; the handlers
 * forward to the frame window, answer themselves or fall back to the base Module. Commands take
 * another path, to the workspace's book or to the page edit window, and give a fixed answer while
 * that target is missing. The frame is made on the first showing and afterwards only hidden or
 * shown, so code here tests its handle before sending.
 */
#include "FolivraModule.h"
#include "BookDialogs.h"
#include "BookFullView.h"
#include "PhotoBookWizard.h"
#include "support/ScriptRun.h"
#include "FolivraText.h"
#include "FolivraSkinTables.h"

#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectScreen.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/SavePrompt.h"
#include "support/AppShell.h"
#include "support/LibraryClasses.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinScreen.h"
#include "support/SkinTables.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace folivra {

namespace {

HINSTANCE g_instance = nullptr;
// Set before registration and cleared by the module's own destructor, so TheModule answers null
// once the object is gone.
FolivraModule* g_module = nullptr;
int g_resourcesComplete = 0;
// Empty means no photo is remembered.
char g_lastPhoto[MAX_PATH] = "";
int g_miniPanelState = 0;
// Holds the last value PRJ_PANELSHOWN brought, even when no frame existed to receive it.
int g_panelFlag = 0;

// The do-what list's entry: the module and its caption.
struct DoWhatEntry {
    // The record's address travels in a message parameter, so field order and widths are part of
    // the message and must not change alone.
    int32_t module;
    char caption[MAX_PATH];
};

// Read by the receiver through a bare address, as DoWhatEntry is; keep two 32-bit fields, width
// first.
struct SizeRecord {
    int32_t width, height;
};

// Messages carry pointers in their long parameters. The address survives only where long is as
// wide as a pointer, as it is on 32-bit Windows.
long asLong(const void* p) { return reinterpret_cast<long>(p); }

}  // namespace

HINSTANCE LibraryInstance() { return g_instance; }
FolivraModule* TheModule() { return g_module; }
int ResourcesComplete() { return g_resourcesComplete; }
// The project path and the modified mark are the page engine's, which saves and opens the pages.
const char* ProjectPath() { return GetCurrentProjectPath(); }
void SetProjectPath(const char* path) { SetCurrentProjectPath(path); }
int IsModified() { return GetProjectModified(); }
// Null clears the remembered path; a longer path is cut to 259 characters and the terminator.
void SetLastPhotoPath(const char* path) { lstrcpynA(g_lastPhoto, path ? path : "", MAX_PATH); }
int* MiniBrowserPanelState() { return &g_miniPanelState; }
int PanelFlag() { return g_panelFlag; }

// The set-up down to the last photo path runs on every call. Only then does a missing director, or
// a module 13 that already exists, end the function without making a second object.
int FolivraAttach(HINSTANCE instance, const char* resLibrary) {
    g_instance = instance;
    UseDirectorForSharedObjects();
    SetModuleSkinFolderName(kSkinFolder);
    SetSkinModuleTables(&FolivraSkinTables());
    InstallTextPanel();
    char path[MAX_PATH];
    GetModuleFolder(path);
    lstrcatA(path, kResLibrary);
    // A given path replaces the whole default path, folder included.
    if (resLibrary)
        lstrcpynA(path, resLibrary, MAX_PATH);
    // Without its whole library the module still registers; its texts are empty.
    g_resourcesComplete = ResLibrary::Load(path, ResLibrary::Binding::PhotoBook);
    // The per-user folder of the working pages and settings, made when missing.
    char ini[MAX_PATH];
    GetModuleIniPath(ini);
    LoadLastPhotoPath();
    if (!g_IDirector || g_IDirector->GetModule(kModuleId))
        return 1;
    auto* module = new FolivraModule;
    // Published before registration, so code that runs during RegisterProject can already reach
    // the object through TheModule.
    g_module = module;
    // A refused object still belongs to this function, which deletes it.
    if (!module->RegisterProject()) {
        delete module;
        g_module = nullptr;
    }
    return 1;
}

// The comparison keeps the end of one instance from clearing the pointer to another.
FolivraModule::~FolivraModule() {
    if (g_module == this)
        g_module = nullptr;
}

// The order matters: screens close before the image and state tables are freed, and window classes
// are unregistered after the windows, because Windows refuses to remove a class that still has
// one. The instance handle goes last, so LibraryInstance keeps answering during the other steps.
void FolivraDetach() {
    SaveLastPhotoPath();
    CloseScreens();
    TheSkinImageTable().FreeAll();
    TheSkinStateTable().FreeAll();
    SetSkinModuleTables(nullptr);
    ResLibrary::Unload();
    UnregisterLibraryClasses();
    g_resourcesComplete = 0;
    g_instance = nullptr;
}

// Both records live on this function's stack, so a receiver must copy what it wants to keep after
// the call.
void FolivraModule::FinishLoad() {
    DoWhatEntry entry{int32_t(kModuleId), {}};
    lstrcpynA(entry.caption, GetProjectTypeName(), MAX_PATH);
    InterfaceOBJ(SOBJID_DOWHAT, IFM_DOWHAT, 0, asLong(&entry), 0);
    SizeRecord minimum{kMinimumWidth, kMinimumHeight};
    InterfaceOBJ(SOBJID_MINSIZE, 1, 0, asLong(&minimum), 0);
    RemoveLeftoverTempProject();
}

// Cases that return give their own answer; a case that breaks, like an unknown message, goes on to
// the base class with its parameters unchanged.
long FolivraModule::Interface(unsigned int message, unsigned int subCode, long w, long l) {
    switch (message) {
    case IFM_RELAYOUT:
        for (long object : {SOBJID_MENUBAR, SOBJID_TITLEBAR, SOBJID_STATUSBAR, SOBJID_COMMANDBAR})
            InterfaceOBJ(object, IFM_RELAYOUT, 0, 0, 0);
        return 1;
    case IFM_CMDBAR:
        return OnCommandBar(subCode, w, l);
    case IFM_MENU:
        return OnMenu(subCode, w, l);
    case IFM_UISTATE:
        return OnUiState(subCode, w);
    case IFM_PROJECT:
        return OnProject(subCode, w, l);
    case IFM_WNDMSG: {
        auto* record = reinterpret_cast<MSG*>(l);
        HWND frame = FrameWindow();
        // The record is read only after the sub-code and null tests. The range is half open: 3024
        // is forwarded, 3524 is not. This route also needs the module to be the current one.
        if (subCode == WNDMSG_DELIVER && frame && record && record->message >= kNoticeFirst &&
            record->message < kNoticeLast && g_IDirector && g_IDirector->GetCurModule() == this) {
            SendMessageA(frame, record->message, record->wParam, record->lParam);
            return WNDMSG_CONSUMED;
        }
        break;
    }
    default: break;
    }
    return Module::Interface(message, subCode, w, l);
}

long FolivraModule::OnCommandBar(unsigned subCode, long w, long l) {
    if (subCode == 8) {
        // Only w 0 with l 3 makes this module current; other pairs are swallowed with the same
        // answer 0.
        if (w == 0 && l == 3 && g_IDirector && g_IDirector->GetModule(kModuleId))
            g_IDirector->SwitchModule(g_IDirector->GetModule(kModuleId));
        return 0;
    }
    if (subCode == 9)
        return 0;
    // The caption is written, yet the question counts as not handled.
    if (subCode == 15 && w == 0 && l)
        lstrcpynA(reinterpret_cast<char*>(l), GetProjectTypeName(), MAX_PATH);
    return Module::Interface(IFM_CMDBAR, subCode, w, l);
}

long FolivraModule::OnMenu(unsigned subCode, long w, long l) {
    // Only entries 0 to 3 are handled here; the base class answers for the rest.
    if (w < 0 || w > 3)
        return Module::Interface(IFM_MENU, subCode, w, l);
    if (subCode == 9) {
        // SendMessageA returns after the frame has handled the toggle, so the mini browser is then
        // handed the state as it stands afterwards.
        if (HWND frame = FrameWindow())
            SendMessageA(frame, kFrameTogglePanel, 3, 0);
        InterfaceOBJ(kMiniBrowserObject, 7, 0, asLong(MiniBrowserPanelState()), 0);
        return 0;
    }
    if (subCode == 10 && l) {
        char format[MAX_PATH], hide[MAX_PATH];
        ResLibrary::LoadString(kStrMiniBrowser, format, MAX_PATH);
        ResLibrary::LoadString(kStrHide, hide, MAX_PATH);
        // The caption buffer holds MAX_PATH bytes; the format takes one name.
        char caption[2 * MAX_PATH];
        // A format without "%s", such as the empty text of an unbound library, would lose the
        // name, so the bare name is used. At most 259 + 259 - 2 characters and a terminator make
        // 517 bytes, which fit in the 520; the copy below then cuts to the caller's size.
        wsprintfA(caption, std::strstr(format, "%s") ? format : "%s", hide);
        lstrcpynA(reinterpret_cast<char*>(l), caption, MAX_PATH);
        return 0;
    }
    return Module::Interface(IFM_MENU, subCode, w, l);
}

// Each sub-code still reaches the base class after its action here. Sub-code 2 hides the panel
// first and then hands the state to the mini browser, with or without a frame.
long FolivraModule::OnUiState(unsigned subCode, long w) {
    HWND frame = FrameWindow();
    if (subCode == 0 && frame)
        SendMessageA(frame, kFrameUiState0, 0, 0);
    else if (subCode == 1 && frame)
        SendMessageA(frame, kFrameUiState1, WPARAM(w), 0);
    else if (subCode == 2) {
        if (frame)
            SendMessageA(frame, kFrameTogglePanel, 2, 0);
        InterfaceOBJ(kMiniBrowserObject, 7, 0, asLong(MiniBrowserPanelState()), 0);
    }
    return Module::Interface(IFM_UISTATE, subCode, w, 0);
}

long FolivraModule::OnProject(unsigned subCode, long w, long l) {
    HWND frame = FrameWindow();
    switch (subCode) {
    case PRJ_RESIZED:
        if (frame)
            SendMessageA(frame, WM_SIZE, WPARAM(w), LPARAM(l));
        return 0;
    case PRJ_PANELSHOWN:
        // Stored before the frame test, so a frame made later can still ask PanelFlag.
        g_panelFlag = int(l);
        if (frame)
            SendMessageA(frame, kFramePanelFlag, 0, LPARAM(l));
        return 0;
    case PRJ_RELAY2054:
    case PRJ_RELAY2105:
    case PRJ_RELAY2107: {
        // Indexed by distance from PRJ_RELAY2054, so the three sub-codes must stay consecutive and
        // in this order: the second gives index 1, kFrameUiState1.
        const UINT relayed[] = {kFrameRefresh, kFrameUiState1, kFrameUiState0};
        if (frame)
            SendMessageA(frame, relayed[subCode - PRJ_RELAY2054], WPARAM(w), LPARAM(l));
        return 0;
    }
    case PRJ_DRAGNOTICE:
    case PRJ_DRAGNOTICE2: {
        // The counterpart of the WNDMSG route in Interface: here the project manager must be the
        // current module, not this one. The answer is 2 whether or not the notice was forwarded.
        auto* record = reinterpret_cast<MSG*>(l);
        if (frame && record && record->message >= kNoticeFirst && record->message < kNoticeLast && g_IDirector &&
            g_IDirector->GetCurModule() && g_IDirector->GetCurModule()->GetRegID() == kProjectManagerModuleId)
            SendMessageA(frame, record->message, record->wParam, record->lParam);
        return 2;
    }
    default:
        // Sub-code 7 is not passed on: the project manager shows the workspace itself.
        return Module::Interface(IFM_PROJECT, subCode, w, l);
    }
}

// The text is loaded afresh into a member on each call, so the pointer is valid as long as the
// module lives, and the next call overwrites the buffer.
const char* FolivraModule::GetProjectTypeName() {
    ResLibrary::LoadString(kStrDisplayName, displayName_, MAX_PATH);
    return displayName_;
}

void FolivraModule::ShowWorkspace() {
    struct ButtonKey {
        int32_t group, module, place;
    } key{7, int32_t(kModuleId), 3};
    InterfaceOBJ(SOBJID_COMMANDBAR, IFM_CMDBAR, 33, asLong(&key), 2);
    // Covers the creation of the frame; the earlier cursor comes back at the end even when no
    // frame could be made.
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (!FrameWindow())
        CreateFrame();
    if (HWND frame = FrameWindow()) {
        // The frame lies over the project screen's own controls, and a new child goes below them.
        SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(frame, SW_SHOW);
        // Stays all zero when there is no work window to measure.
        RECT work = {};
        if (g_IDirector && g_IDirector->GetWorkWnd())
            GetClientRect(g_IDirector->GetWorkWnd(), &work);
        int freeRight = 0;
        // The frame writes the width through the pointer before SendMessageA returns. With a work
        // area 1000 wide and 200 kept free, the frame becomes 800 wide.
        SendMessageA(frame, kFrameFreeRight, WPARAM(&freeRight), 0);
        MoveWindow(frame, 0, 0, work.right - freeRight, work.bottom, FALSE);
        SendMessageA(frame, kFrameRefresh, 1, 0);
    }
    SetCursor(previous);
}

int FolivraModule::CreateFrame() {
    // The host's skin style and skin resource are fetched and handed back
    // around the frame's creation; the module only passes them through.
    char style[8] = {};
    InterfaceOBJ(SOBJID_HOSTSKIN, 2, 6, 0, asLong(style));
    long a = 0, b = 0;
    InterfaceOBJ(SOBJID_HOSTSKIN, 1, 2, asLong(&a), asLong(&b));
    HWND parent = nullptr;
    SendProjectManager(PRJ_PARENTWINDOW, reinterpret_cast<const void*>(1), &parent);
    HWND frame = CreateFrameWindow(parent);
    // Handed back before the result is looked at, so a failed creation returns the resource too.
    InterfaceOBJ(SOBJID_HOSTSKIN, 1, 3, asLong(&b), 0);
    SetFrameWindow(frame);
    return frame != nullptr;
}

// The window is hidden, not destroyed, so the next ShowWorkspace finds it again. The answer is 0
// when there is no frame.
int FolivraModule::HideWorkspace() {
    HWND frame = FrameWindow();
    if (frame)
        ShowWindow(frame, SW_HIDE);
    return frame ? 1 : 0;
}

// The buffer must hold MAX_PATH bytes; it is left untouched when the answer is 0.
int FolivraModule::GetLastPhotoPath(char* buffer) {
    if (!buffer || !g_lastPhoto[0])
        return 0;
    lstrcpynA(buffer, g_lastPhoto, MAX_PATH);
    return 1;
}

// The file is opened into the workspace's book; the book stays as it was
// when the file is refused.
int FolivraModule::OpenProject(const char* path) {
    ProjectScreen* book = BookScreen();
    if (!book || !path || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return 0;
    // A file without a page (a recent-projects entry holding only its preview)
    // is passed over without a box; the project manager stays where it is.
    if (GetProjectPageCount(path) < 1 || !book->OpenProjectFile(path))
        return 0;
    // Reached only once the file is open, so a refused file leaves the current path, the title and
    // the recent list as they were.
    SetProjectPath(path);
    ShowProjectTitle();
    AddRecentProject(path);
    return 1;
}

// Answers 1 when the caller may go on and 0 when the current project must stay. An unmodified
// project passes at once and keeps its path.
int FolivraModule::QuerySaveChanges() {
    if (!IsModified())
        return 1;
    // Without a page view the question is still asked; Yes then cannot save and keeps the work.
    const int answer = GetWorkspaceEditWnd() ? QuerySaveProject(nullptr) : AskSaveProject(nullptr);
    if (answer == kSaveCancelled)
        return 0;
    // Any answer but cancel ends here, so declining to save also drops the mark, and a second call
    // does not ask again.
    SetProjectModified(0);
    SetCurrentProjectPath("");
    return 1;
}

int FolivraModule::StartProjectWizard() {
    // A scripted page-edit, text-panel or hand-over run works on the book
    // the workspace starts with.
    if (ScriptVariable("LH_TEST_PAGE_EDIT") || ScriptVariable("LH_TEST_TEXT_PANEL") ||
        ScriptVariable("LH_TEST_TEXT_PANEL_OPEN") || ScriptVariable("LH_TEST_BOOK_PHOTOS"))
        return 0;
    const int shown = RunBookWizard();
    // The photos the project manager was handed go into the new book.
    if (ProjectScreen* book = BookScreen())
        book->PlaceHandedPhotos();
    return shown;
}
int FolivraModule::ExportPagesForOutput() {
    ProjectScreen* book = BookScreen();
    // Without a book the answer is 1, unlike bookCommand and fileCommand, where a missing target
    // gives 0.
    return book ? book->ExportPagesForOutput() : 1;
}
int FolivraModule::CmdNew() { return bookCommand(301); }
int FolivraModule::CmdOpen() { return bookCommand(302); }

// New and Open need only the book, so they work through the screen and not through the page view.
int FolivraModule::bookCommand(int command) {
    ProjectScreen* book = BookScreen();
    return book ? book->OnCommand(command, 0, 0) : 0;
}
// Until the workspace screen is built, its page view (when one is registered)
// takes the File menu's save commands and the Edit menu's undo and redo.
int FolivraModule::CmdSave() { return fileCommand(40002); }
int FolivraModule::CmdSaveAsProject() { return fileCommand(40003); }
int FolivraModule::CmdSaveAsImage() { return fileCommand(40004); }
int FolivraModule::CmdSaveAsImages() { return fileCommand(40005); }
int FolivraModule::CmdUndo() {
    ProjectEditWnd* view = GetWorkspaceEditWnd();
    return view ? view->Undo() : 0;
}
int FolivraModule::CmdRedo() {
    ProjectEditWnd* view = GetWorkspaceEditWnd();
    return view ? view->Redo() : 0;
}

// The view is looked up on each call instead of being kept, because it may not exist yet or may be
// gone again.
int FolivraModule::fileCommand(int command) {
    ProjectEditWnd* view = GetWorkspaceEditWnd();
    return view ? view->OnFileCommand(command) : 0;
}
int FolivraModule::CmdAddText() { return OnToolbarText(0, 0); }
int FolivraModule::CmdBringForward() { return 0; }
int FolivraModule::CmdSendBack() { return 0; }
int FolivraModule::CmdRemove() { return 0; }
int FolivraModule::CmdPreview() { return OpenBookFullView(); }

// Commands start as enabled and the cases can only grey them, so an unknown item stays enabled.
int FolivraModule::GetCommandState(int item, int* state) {
    if (!state)
        return 1;
    *state = kCommandEnabled;
    switch (item) {
    case kItemSave:
        // Save is greyed only for a project that has a path and no changes; one that was never
        // saved can be saved even when unmodified.
        if (ProjectPath()[0] && !IsModified())
            *state = kCommandGreyed;
        break;
    case kItemUndo:
    case kItemRedo:
    case kItemRemove: {
        // The menu follows the toolbar's button of the same command; when the toolbar or the
        // button is missing, the item stays enabled.
        const char* control = item == kItemUndo ? "Undo" : item == kItemRedo ? "Redo" : "Remove";
        HWND toolbar = TrlFindScreen(kToolbarScreen);
        HWND button = toolbar ? TrlFindControl(toolbar, control) : nullptr;
        if (button && !IsWindowEnabled(button))
            *state = kCommandGreyed;
        break;
    }
    case kItemBringForward:
    case kItemSendBack:
        // No page document: no layer can move.
        *state = kCommandGreyed;
        break;
    default: break;
    }
    return 1;
}

// Tells three cases apart: the book's own answer, 0 for a workspace screen without a book, and -1
// for no workspace at all.
int FolivraModule::GetProjectPhotos(char** buffers) {
    if (ProjectScreen* book = BookScreen())
        return book->ListProjectPhotos(buffers);
    return WorkspaceScreen() ? 0 : -1;
}

int FolivraModule::GetFirstPhotoPath(char*) { return 0; }

// The argument has no effect; the answer only tells whether the workspace screen exists.
int FolivraModule::ShowPanels(int) { return WorkspaceScreen() ? 1 : 0; }

int FolivraModule::AddPhotos(char** paths, int count) {
    ProjectScreen* book = BookScreen();
    if (!book || !paths || count <= 0)
        return 0;
    // Null and empty entries are left out, so three paths with one null hand two photos to the
    // book. The strings are copies, independent of the caller's buffers.
    std::vector<std::string> photos;
    for (int i = 0; i < count; ++i)
        if (paths[i] && *paths[i])
            photos.emplace_back(paths[i]);
    const int placed = book->AddDroppedPhotos(photos);
    // When nothing was placed, the photo remembered earlier stays.
    if (placed > 0)
        SetLastPhotoPath(book->LastPhoto());
    return placed;
}

int FolivraModule::CloseDocument() { return 1; }

// Writes the page engine's mark, the same one IsModified reads.
void FolivraModule::SetModified(int flag) { SetProjectModified(flag); }

int FolivraModule::IsBusy() {
    ProjectScreen* book = BookScreen();
    // An open modal screen counts as busy even without a book.
    return ModalScreenOpen() || (book && book->IsBusy()) ? 1 : 0;
}

}  // namespace folivra
