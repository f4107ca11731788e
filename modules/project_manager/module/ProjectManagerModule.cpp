/*
 * Runs the project manager as one module of the director: it registers itself, publishes its menu
 * items, creates the frame and hands user commands to the project module that is current.
 * ProjectAttach prepares paths and strings and registers the module; the first ActivateSelf then
 * loads the project types and builds the frame, and SelectDefaultAfterActivation completes what
 * activation put off. SOBJProjectHook feeds the host window's messages to that frame. The module,
 * the hook and the free functions share the file-level g_ variables, several of which are one-shot
 * requests that one function sets and another clears. The current project is asked for afresh
 * through CurrentProjectModule, which may return null.
 */
#include "ProjectManagerModule.h"

#include "ProjectMainScreen.h"
#include "SOBJProject.h"
#include "wizard/ProjectWizard.h"

#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectFolders.h"
#include "support/SkinTables.h"
#include "support/AppShell.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/ShellLinks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace project {

namespace {

HINSTANCE g_instance = nullptr;
ProjectManagerModule* g_module = nullptr;
// Owned by the module object: its constructor allocates the list and its destructor deletes it.
// Outside that span HandedPhotos answers with an empty static list.
HandedPhotoList* g_handed = nullptr;
int g_resourcesComplete = 0;
char g_projectsIni[MAX_PATH] = "";
char g_projectSet[MAX_PATH] = "";
// Holds the folder with its trailing backslash, since file names are appended to it directly.
char g_moduleFolder[MAX_PATH] = "";
// 1 just during the SwitchModule call of IFM_HOSTREQUEST. ActivateSelf, when run inside that call,
// then skips the wizard and opens the handed-over project instead of a default one.
int g_hostRequest = 0;
int g_closing = 0;
// Guards the one-time registration and loading in ActivateSelf; ProjectDetach sets it back to 1.
int g_firstActivation = 1;
// 1 while a ShellStartGdiplus waits for its ShellStopGdiplus, so repeated activations do not start
// GDI+ twice for the same frame.
int g_gdiplusCounted = 0;
int g_forVelquor = 0;
// The "apps" value of section "WIZARD", read again at each activation and in ReopenWizard.
// AllowDeactivate uses it to know which of the two wizard screens to look for.
int g_fullWizard = 0;
// Set by RequestReturnToPrevious while an activation's wizard runs, and cleared by whichever
// function ran that wizard before it switches modules.
int g_returnToPrevious = 0;
// Used up by the next AllowDeactivate that gets as far as the save question.
int g_skipSaveQuestion = 0;
int g_wizardShownByActivation = 0;
// 1 while ActivateSelf runs: a wizard it shows may ask to go back.
int g_activating = 0;
// The activation's wizard waits for the message loop, and where the user came from.
int g_wizardPending = 0;
// Borrowed, not owned. DeactivateSelf clears it together with g_wizardPending so that it is not
// used after the user has moved on.
Module* g_pendingPrevious = nullptr;
// Photos handed over while no project module was current: the default
// project receives them once it is made.
int g_handOverPending = 0;

// InterfaceOBJ takes its arguments as long, so addresses travel as numbers. This works where a
// long is as wide as a pointer, as in a 32-bit Windows process.
long asLong(const void* p) { return reinterpret_cast<long>(p); }

// The menu bar's record of one item.
struct MenuRecord {
    int32_t owner;
    int32_t module;
    int32_t command;
    uint16_t menu;
    uint16_t group;
    uint16_t order;
    uint16_t reserved;
    // A child names its parent by the same three numbers that identify an item: owner, module and
    // command.
    int32_t hasChildren;
    int32_t isChild;
    int32_t parentOwner, parentModule, parentCommand;
};
// The record crosses InterfaceOBJ as a bare address, so its layout must not drift: 12 bytes of
// ids, 8 of 16-bit fields, 8 of flags and 12 for the parent make 40.
static_assert(sizeof(MenuRecord) == 40);

struct MenuItem {
    int command;
    // Position in the menu bar: the menu's number, a group inside it and the place within the
    // group. Command 17 with 15, 1, 1 is the second entry of group 1 in menu 15.
    uint16_t menu, group, order;
    int hasChildren, isChild;
};

// Command 0 shows or hides the mini browser; 1 to 12 and 20 reach the current
// project module; 13 is the parent of the add-photo pair 14, 15.
constexpr MenuItem kItems[] = {
    {0, 15, 0, 0, 0, 0},  {16, 15, 1, 0, 0, 0}, {17, 15, 1, 1, 0, 0}, {18, 15, 1, 2, 0, 0},
    {19, 15, 1, 3, 0, 0}, {20, 15, 1, 4, 0, 0}, {1, 5, 0, 0, 0, 0},   {2, 5, 0, 1, 0, 0},
    {3, 5, 0, 2, 0, 0},   {4, 5, 0, 3, 0, 0},   {5, 5, 0, 4, 0, 0},   {6, 5, 0, 5, 0, 0},
    {7, 10, 0, 0, 0, 0},  {8, 10, 0, 1, 0, 0},  {9, 10, 1, 0, 0, 0},  {10, 10, 2, 0, 0, 0},
    {11, 10, 2, 1, 0, 0}, {12, 10, 3, 0, 0, 0}, {13, 16, 0, 0, 1, 0}, {14, 16, 0, 0, 0, 1},
    {15, 16, 0, 1, 0, 1},
};

// Expands a table row into the menu bar's record. Command 13 is the fixed parent of each child
// row, which holds for 14 and 15; a second submenu would need a parent column in MenuItem.
MenuRecord recordOf(const MenuItem& item) {
    MenuRecord r{int32_t(kModuleId), int32_t(kModuleId), item.command, item.menu, item.group, item.order, 0,
                 item.hasChildren, item.isChild, 0, 0, 0};
    if (item.isChild) {
        r.parentOwner = r.parentModule = int32_t(kModuleId);
        r.parentCommand = 13;
    }
    return r;
}

int miniBrowserShown() {
    // Starts at 0 so that an unanswered call reads as hidden. Bit 0 alone carries the visibility.
    int shown = 0;
    InterfaceOBJ(kMiniBrowserObject, 7, 0, asLong(&shown), 0);
    return shown & 1;
}

// Item 0's caption: "%s Mini Browser" with "Show" or "Hide" as the panel is.
void miniBrowserCaption(char* caption) {
    // The caller's buffer must hold MAX_PATH characters. Format and word have at most 259
    // characters each, so their combination fits the double-sized text before it is cut to the
    // caller's size.
    char format[MAX_PATH], word[MAX_PATH], text[2 * MAX_PATH];
    ResLibrary::LoadString(kStrMiniBrowser, format, MAX_PATH);
    ResLibrary::LoadString(miniBrowserShown() ? kStrHide : kStrShow, word, MAX_PATH);
    // A format string without "%s", for instance when the string could not be loaded, is replaced
    // by "%s", which leaves the bare word as the caption.
    wsprintfA(text, std::strstr(format, "%s") ? format : "%s", word);
    lstrcpynA(caption, text, MAX_PATH);
}

void setMiniBrowserItemText() {
    char caption[MAX_PATH] = "";
    miniBrowserCaption(caption);
    // The record tells the menu bar which item gets the text; the caption goes along as the second
    // argument.
    MenuRecord record = recordOf(kItems[0]);
    InterfaceOBJ(SOBJID_MENUBAR, IFM_MENU, 15, asLong(&record), asLong(caption));
}

// Ticks (1) or clears (0) one item of the add-photo pair in the menu bar.
void checkMenuItem(int command, int checked) {
    for (const MenuItem& item : kItems)
        if (item.command == command) {
            MenuRecord record = recordOf(item);
            InterfaceOBJ(SOBJID_MENUBAR, IFM_MENU, 11, checked, asLong(&record));
        }
}

int addPhotoMode() {
    char mode[8];
    // A missing entry gives "1". Only the first character counts: "0" selects the mode of item 14,
    // anything else that of item 15.
    GetPrivateProfileStringA("AddPhotoMode", "Mode", "1", mode, sizeof mode, ProjectsIniPath());
    return mode[0] == '0' ? 0 : 1;
}

void buildPaths() {
    GetModuleFolder(g_moduleFolder);
    lstrcpynA(g_projectSet, g_moduleFolder, MAX_PATH);
    lstrcatA(g_projectSet, "Project.set");
    char folder[MAX_PATH] = "";
    lstrcpynA(folder, UserDataPath("Projects\\").c_str(), MAX_PATH);
    // The folder has to exist before the first write, because WritePrivateProfileStringA creates a
    // missing file but not a missing folder.
    CreateFolderChain(folder);
    lstrcpynA(g_projectsIni, folder, MAX_PATH);
    lstrcatA(g_projectsIni, "Projects.ini");
}

}  // namespace

// Leaves fromBrowser untouched: ActivateSelf sets that flag before it clears and refills the list.
void HandedPhotoList::Clear() {
    paths.clear();
    pointers.clear();
    focus = -1;
}

void HandedPhotoList::Add(const char* path) {
    paths.emplace_back();
    lstrcpynA(paths.back().data(), path ? path : "", MAX_PATH);
    // Adding a path can move the stored buffers, so the pointers are all taken again. A pointer
    // obtained earlier must not be used after another Add. A null path is stored as an empty
    // string and still counts as an entry.
    pointers.clear();
    for (auto& p : paths)
        pointers.push_back(p.data());
}

std::string UserDataPath(const char* relative) {
    char folder[MAX_PATH] = "";
    BuildUserDataFolder(folder);
    std::string path = folder;
    // Adds the separator if the folder lacks one. An empty folder gets none, so the relative part
    // then comes back alone.
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path + (relative ? relative : "");
}

HINSTANCE LibraryInstance() { return g_instance; }
ProjectManagerModule* TheModule() { return g_module; }
HandedPhotoList& HandedPhotos() {
    static HandedPhotoList none;
    return g_handed ? *g_handed : none;
}
const char* ProjectsIniPath() { return g_projectsIni; }
const char* ProjectSetPath() { return g_projectSet; }
// Replaces the path that buildPaths derived from the module folder; null makes it empty.
void SetProjectSetPath(const char* path) { lstrcpynA(g_projectSet, path ? path : "", MAX_PATH); }
int ResourcesComplete() { return g_resourcesComplete; }

// Null both when the project manager does not answer with 0 and when no project is current, so
// callers must test the result.
ProjectModule* CurrentProjectModule() {
    ProjectModule* current = nullptr;
    if (SendProjectManager(PRJ_GETCURRENT, &current) != 0)
        return nullptr;
    return current;
}

// Returns 1 even if the resource library did not load completely; ResourcesComplete reports that
// result. A non-null resLibrary replaces the default library path entirely. Registration comes
// last, when strings and paths are already in place for the module to use.
int ProjectAttach(HINSTANCE instance, const char* resLibrary) {
    g_instance = instance;
    UseDirectorForSharedObjects();
    SetModuleSkinFolderName(kSkinFolder);
    char path[MAX_PATH];
    GetModuleFolder(path);
    lstrcatA(path, kResLibrary);
    if (resLibrary)
        lstrcpynA(path, resLibrary, MAX_PATH);
    g_resourcesComplete = ResLibrary::Load(path);
    buildPaths();
    RegisterModuleOnce<ProjectManagerModule>(kModuleId);
    return 1;
}

// The frame goes before the resource library is unloaded, so its windows can still reach the
// resources while they are being destroyed.
void ProjectDetach() {
    DestroyProjectFrame();
    ResLibrary::Unload();
    g_resourcesComplete = 0;
    g_instance = nullptr;
    g_firstActivation = 1;
}

ProjectManagerModule::ProjectManagerModule() {
    g_handed = new HandedPhotoList;
    g_module = this;
}

ProjectManagerModule::~ProjectManagerModule() {
    if (hook_) {
        // The host holds the hook's address as a subscriber, so the subscription must end before
        // the object is deleted.
        InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, WNDMSG_UNSUBSCRIBE, asLong(hook_), 0);
        delete hook_;
    }
    delete g_handed;
    g_handed = nullptr;
    // Clears the global only if it still points to this object, so a newer module's registration
    // survives.
    if (g_module == this)
        g_module = nullptr;
}

void ProjectManagerModule::FinishLoad() {
    // Id and caption are passed as one block by address, so the caption must directly follow the
    // id.
    struct {
        int32_t module;
        char caption[MAX_PATH];
    } entry{int32_t(kModuleId), {}};
    ResLibrary::LoadString(kStrDisplayName, entry.caption, MAX_PATH);
    InterfaceOBJ(SOBJID_DOWHAT, IFM_DOWHAT, 0, asLong(&entry), 0);
    struct {
        int32_t width, height;
    } minimum{kMinimumWidth, kMinimumHeight};
    InterfaceOBJ(SOBJID_MINSIZE, 1, 0, asLong(&minimum), 0);
    // The table's order matters here: parent 13 is announced before its children 14 and 15.
    for (const MenuItem& item : kItems) {
        MenuRecord record = recordOf(item);
        InterfaceOBJ(SOBJID_MENUBAR, IFM_MENU, 0, asLong(&record), 0);
    }
}

// Answers what concerns this module and leaves the rest to the base class. A case that ends in
// break, such as IFM_UISTATE, still goes on to Module::Interface after its own work.
long ProjectManagerModule::Interface(unsigned int message, unsigned int subCode, long w, long l) {
    HWND frame = ProjectFrameWindow();
    switch (message) {
    case IFM_RELAYOUT:
        for (long object : {SOBJID_MENUBAR, SOBJID_TITLEBAR, SOBJID_STATUSBAR, SOBJID_COMMANDBAR})
            InterfaceOBJ(object, IFM_RELAYOUT, 0, 0, 0);
        return 1;
    case IFM_CMDBAR:
        if (subCode == 8) {
            if (w == 0 && l == 3 && g_IDirector)
                g_IDirector->SwitchModule(this);
            return 0;
        }
        if (subCode == 9)
            return 0;
        if (subCode == 15 && w == 0 && l) {
            ResLibrary::LoadString(kStrDisplayName, reinterpret_cast<char*>(l), MAX_PATH);
            return 0;
        }
        break;
    case IFM_MENU:
        return OnMenu(subCode, w, l);
    case IFM_UISTATE:
        if (frame && subCode == 0)
            SendMessageA(frame, kFrameUiState0, 0, 0);
        else if (frame && subCode == 1)
            SendMessageA(frame, kFrameUiState1, WPARAM(w), 0);
        else if (subCode == 2) {
            if (frame)
                SendMessageA(frame, kFrameTogglePanel, 2, 0);
            miniBrowserShown();
        }
        break;
    case IFM_HOSTREQUEST:
        // Raised around the switch so that ActivateSelf, if the switch runs it, can tell a host
        // request from a user's click.
        g_hostRequest = 1;
        if (g_IDirector)
            g_IDirector->SwitchModule(this);
        g_hostRequest = 0;
        return 1;
    default: break;
    }
    return Module::Interface(message, subCode, w, l);
}

// Maps item numbers to string ids by ranges: item 9 gives 1560 + 9 - 7 = 1562, item 18 gives 1571
// + 18 - 16 = 1573. The ids left out between the ranges, 1559, 1566 and 1570, are the menu titles
// that OnMenu loads. The buffer must hold MAX_PATH characters.
int ProjectManagerModule::ItemCaption(long item, char* buffer) {
    if (item == 0) {
        miniBrowserCaption(buffer);
        return 1;
    }
    int id = 0;
    if (item >= 16 && item <= 20)
        id = 1571 + int(item) - 16;
    else if (item >= 1 && item <= 5)
        id = 1553 + int(item) - 1;
    else if (item == 6)
        id = 1558;  // "Save as multiple images": a caption of our own
    else if (item >= 7 && item <= 12)
        id = 1560 + int(item) - 7;
    else if (item >= 13 && item <= 15)
        id = 1567 + int(item) - 13;
    // Returning 0 lets OnMenu hand an unknown item to the base class.
    if (!id)
        return 0;
    ResLibrary::LoadString(id, buffer, MAX_PATH);
    return 1;
}

// Items 0, 14 and 15 work without a project; the others do nothing when current is null.
void ProjectManagerModule::ExecuteItem(ProjectModule* current, long item) {
    if (item == 0) {
        if (HWND frame = ProjectFrameWindow())
            SendMessageA(frame, kFrameTogglePanel, 3, 0);
        miniBrowserShown();
        return;
    }
    if (item == 14 || item == 15) {
        // A radio pair: the chosen item ticks, the other clears, the mode follows.
        checkMenuItem(int(item), 1);
        checkMenuItem(item == 14 ? 15 : 14, 0);
        // Stores the value addPhotoMode reads back, so the ticks reported by ItemState agree with
        // those set here.
        WritePrivateProfileStringA("AddPhotoMode", "Mode", item == 14 ? "0" : "1", ProjectsIniPath());
        return;
    }
    if (!current)
        return;
    using Command = int (ProjectModule::*)();
    // The position is the command number less one: item 9 calls entry 8, CmdAddText. The order
    // must therefore follow the command numbers in kItems.
    static constexpr Command kCommands[] = {
        &ProjectModule::CmdNew,           &ProjectModule::CmdOpen,         &ProjectModule::CmdSave,
        &ProjectModule::CmdSaveAsProject, &ProjectModule::CmdSaveAsImage,  &ProjectModule::CmdSaveAsImages,
        &ProjectModule::CmdUndo,          &ProjectModule::CmdRedo,         &ProjectModule::CmdAddText,
        &ProjectModule::CmdBringForward,  &ProjectModule::CmdSendBack,     &ProjectModule::CmdRemove,
    };
    if (item >= 1 && item <= 12)
        (current->*kCommands[item - 1])();
    else if (item == 20)
        current->CmdPreview();
}

// The state of an item: -1 leaves the caller's value.
int ProjectManagerModule::ItemState(ProjectModule* current, long item) {
    // Answers in two vocabularies: most items return an enabled or greyed constant, while the pair
    // 14 and 15 returns 1 or 0 for its tick unless it is greyed.
    switch (item) {
    case 0: {
        // The show or hide item is greyed while the mini browser reports auto-hide.
        int autoHide = 0;
        InterfaceOBJ(kMiniBrowserObject, 18, 0, asLong(&autoHide), 0);
        return autoHide ? kCommandGreyed : kCommandEnabled;
    }
    case 16: case 17: case 18: case 19:
        return kCommandGreyed;
    case 3: case 5: case 6: case 7: case 8: case 10: case 11: case 12: {
        // Preset to enabled, which is the answer when no project is current and also when the
        // project leaves the value alone.
        int state = kCommandEnabled;
        if (current)
            current->GetCommandState(int(item), &state);
        return state;
    }
    case 13: {
        char calendar[MAX_PATH];
        ResLibrary::LoadString(kStrCalendarType, calendar, MAX_PATH);
        // The parent of the add-photo pair is greyed for calendars, recognised by comparing the
        // project's type name with a resource string. The test of the first character keeps an
        // empty resource string from matching an empty type name.
        return current && calendar[0] && lstrcmpA(current->GetProjectTypeName(), calendar) == 0 ? kCommandGreyed
                                                                                                 : kCommandEnabled;
    }
    case 14: case 15: {
        // The pair is greyed for any current project other than a photo book. With no project at
        // all it still shows the stored mode: for mode "0" item 14 returns 1 and item 15 returns
        // 0.
        if (current && current->GetRegID() != kPhotoBookModuleId)
            return kCommandGreyed;
        return (item == 14 ? addPhotoMode() == 0 : addPhotoMode() == 1) ? 1 : 0;
    }
    default: return -1;
    }
}

// Sub-code 9 runs an item, 10 asks for its caption, 12 for its state and 14 for a menu's title. A
// question that gets no answer here, or has no buffer to answer into, falls through to the base
// class.
long ProjectManagerModule::OnMenu(unsigned subCode, long w, long l) {
    ProjectModule* current = CurrentProjectModule();
    switch (subCode) {
    case 9:
        ExecuteItem(current, w);
        if (w == 15 && l)
            ResLibrary::LoadString(kStrViewMenu, reinterpret_cast<char*>(l), MAX_PATH);
        return 0;
    case 10:
        if (l && ItemCaption(w, reinterpret_cast<char*>(l)))
            return 0;
        break;
    case 12:
        if (l) {
            int state = ItemState(current, w);
            if (state >= 0) {
                *reinterpret_cast<int*>(l) = state;
                return 0;
            }
        }
        break;
    case 14: {
        // Here w is a menu number, not a command: menus 10, 15 and 16 get their titles from this
        // module, menu 5 is left to the base class.
        int id = w == 10 ? 1559 : w == 15 ? 1570 : w == 16 ? 1566 : 0;
        if (id && l) {
            ResLibrary::LoadString(id, reinterpret_cast<char*>(l), MAX_PATH);
            return 0;
        }
        break;
    }
    default: break;
    }
    return Module::Interface(IFM_MENU, subCode, w, l);
}

// Every "*.mll" in the subfolders of the project-types folder, by its full
// path. The process's PATH stays as it is: a module finds the libraries beside
// it through its own run path. Nothing is loaded from a folder others can
// write, which could hand us their code.
void ProjectManagerModule::LoadProjectModules() {
    char types[MAX_PATH], name[MAX_PATH];
    ResLibrary::LoadString(kStrTypesFolder, name, MAX_PATH);
    lstrcpynA(types, g_moduleFolder, MAX_PATH);
    lstrcatA(types, name);
    lstrcatA(types, "\\");
    SetCurrentDirectoryA(g_moduleFolder);
    // Without a folder name the search would start in the module folder itself, so an empty string
    // ends it. The path must also start with a drive, as "C:\" does; relative and network paths
    // are refused.
    if (!name[0] || types[1] != ':' || types[2] != '\\' || !LhIsFolderPrivateA(types))
        return;
    char pattern[MAX_PATH];
    lstrcpynA(pattern, types, MAX_PATH);
    lstrcatA(pattern, "*");
    WIN32_FIND_DATAA folder;
    HANDLE folders = FindFirstFileA(pattern, &folder);
    if (folders == INVALID_HANDLE_VALUE)
        return;
    do {
        // "." would search the types folder itself and ".." its parent. In this do-while a
        // continue jumps to the FindNextFileA test, so a skipped entry still advances the search.
        if (!(folder.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || std::strcmp(folder.cFileName, ".") == 0 ||
            std::strcmp(folder.cFileName, "..") == 0)
            continue;
        char sub[MAX_PATH];
        lstrcpynA(sub, types, MAX_PATH);
        lstrcatA(sub, folder.cFileName);
        lstrcatA(sub, "\\");
        if (!LhIsFolderPrivateA(sub))
            continue;
        char libraries[MAX_PATH];
        lstrcpynA(libraries, sub, MAX_PATH);
        lstrcatA(libraries, "*.mll");
        WIN32_FIND_DATAA file;
        HANDLE files = FindFirstFileA(libraries, &file);
        if (files == INVALID_HANDLE_VALUE)
            continue;
        do {
            char path[MAX_PATH];
            lstrcpynA(path, sub, MAX_PATH);
            lstrcatA(path, file.cFileName);
            // A library that registers nothing is unloaded again by the director.
            if (g_IDirector && !(file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && LhIsFolderPrivateA(path))
                g_IDirector->LoadModule(path);
        } while (FindNextFileA(files, &file));
        // The inner handle belongs to one subfolder and is closed before the next is opened; the
        // skips above happen before a valid inner handle exists.
        FindClose(files);
    } while (FindNextFileA(folders, &folder));
    FindClose(folders);
}

// Puts FromModule=1 into the ini file of four project types, creating their folders where needed.
// ActivateSelf repeats this at each activation that gets past the browser and frame set-up.
void ProjectManagerModule::WriteFromModule() {
    struct Type {
        const char* folder;
        const char* name;
    };
    for (Type t : {Type{"Fv", "Folivra"}, Type{"Calendar", "Calendar"}, Type{"Vtx", "Cardsmith"}, Type{"KRV", "KRV"}}) {
        char path[MAX_PATH] = "";
        // Leaves room for what is appended: at most 243 characters are copied, and the longest
        // addition, a backslash with "Cardsmith" and ".ini", takes 14 more, which stays below
        // MAX_PATH.
        lstrcpynA(path, UserDataPath(t.folder).c_str(), MAX_PATH - 16);
        lstrcatA(path, "\\");
        CreateFolderChain(path);
        lstrcatA(path, t.name);
        lstrcatA(path, ".ini");
        WritePrivateProfileStringA("DEFAULT", "FromModule", "1", path);
    }
}

void ProjectManagerModule::UpdateFolderPanelMenuText() { setMiniBrowserItemText(); }

void ProjectManagerModule::CreateFrameAndHook(HWND work) {
    char style[8] = {};
    InterfaceOBJ(SOBJID_HOSTSKIN, 2, 6, 0, asLong(style));
    // Four bytes are compared, so any style beginning with "flat" clears the flag; an unanswered
    // query leaves zeros and sets it.
    TheSkinImageTable().SetStyleFlag(std::memcmp(style, "flat", 4) == 0 ? 0 : 1);
    // The value read here is given back to the host skin right after the frame is created, before
    // the failure test, so it is returned even if no frame came of it.
    long resource = InterfaceOBJ(SOBJID_HOSTSKIN, 1, 2, 0, 0);
    HWND frame = CreateProjectFrame(work);
    InterfaceOBJ(SOBJID_HOSTSKIN, 1, 3, resource, 0);
    if (!frame)
        return;
    // One hook serves the module's whole life, so a frame created later does not subscribe a
    // second time.
    if (!hook_) {
        hook_ = new SOBJProjectHook;
        InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, WNDMSG_SUBSCRIBE, asLong(hook_), 0);
    }
    // The frame takes its place as if the host window had just been sized.
    RECT area{};
    GetClientRect(work, &area);
    // A made-up WM_SIZE goes straight to the hook with pass 2, the pass in which it handles sizes.
    // A local record is enough because the call returns before the record goes out of scope.
    MSG size{};
    size.hwnd = g_IDirector ? g_IDirector->GetMainWnd() : nullptr;
    size.message = WM_SIZE;
    size.lParam = MAKELPARAM(area.right, area.bottom);
    hook_->Interface(IFM_WNDMSG, WNDMSG_DELIVER, 2, asLong(&size));
}

void ProjectManagerModule::RunWizard(HWND owner) {
    // The click that brought us here may still hold the mouse: the wizard takes it.
    if (GetCapture())
        ReleaseCapture();
    RunProjectWizard(owner, g_fullWizard);
}

// Brings the module to the front. The order matters: project types are registered before the frame
// is built, the frame is in place before the wizard runs, and the default project is left to a
// posted message. A host request takes another path, without wizard or default project.
void ProjectManagerModule::ActivateSelf(Module* previous) {
    g_forVelquor = int(GetPrivateProfileIntA("USER", "IsForVelquor", 0, ProjectSetPath()));
    // The previous cursor is put back on both ways out of the function.
    HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    long from = previous ? previous->GetRegID() : 0;
    HandedPhotos().fromBrowser = from == kBrowserModuleId;
    // Pages and clip art draw through GDI+: counted once per frame's life.
    if (!g_gdiplusCounted) {
        ShellStartGdiplus();
        g_gdiplusCounted = 1;
    }
    HWND frame = ProjectFrameWindow();
    if (frame)
        SendMessageA(frame, kFrameActivate, 0, 0);
    int32_t key[3] = {7, int32_t(kModuleId), 3};
    InterfaceOBJ(SOBJID_COMMANDBAR, IFM_CMDBAR, 33, asLong(key), 2);
    if (g_firstActivation) {
        // Cleared before the attempt, so a failed registration is not tried again until
        // ProjectDetach. projects_ then stays null, which the other functions test for.
        g_firstActivation = 0;
        projects_ = new SOBJProject;
        if (!projects_->Register()) {
            delete projects_;
            projects_ = nullptr;
        } else {
            char list[MAX_PATH];
            // The list file is set before the project libraries load, and FinishLoad follows once
            // they have all been tried.
            lstrcpynA(list, g_moduleFolder, MAX_PATH);
            lstrcatA(list, kProjectListFile);
            projects_->SetListFile(list);
            LoadProjectModules();
            projects_->FinishLoad();
        }
    }
    HWND work = g_IDirector ? g_IDirector->GetWorkWnd() : nullptr;
    if (!frame && work) {
        CreateFrameAndHook(work);
        // CreateFrameAndHook returns nothing, so the frame is asked for again; it is still null if
        // creation failed.
        frame = ProjectFrameWindow();
    }
    if (frame && work) {
        int left = 0;
        SendMessageA(frame, kFrameLeftOffset, WPARAM(&left), 0);
        RECT area;
        GetClientRect(work, &area);
        // The frame takes what the folder panel leaves: with a reported offset of 161 in a work
        // area 1000 wide, it starts at 161 and is 839 wide.
        MoveWindow(frame, left, 0, area.right - left, area.bottom, FALSE);
        ShowWindow(frame, SW_SHOW);
        SendMessageA(frame, kFrameRefresh, 1, 0);
        long count = InterfaceOBJ(SOBJID_FILELIST, FLM_COUNT, 0, 0, 0);
        // The file list ends with the folder and two settings, so the folder sits at count - 3.
        // With 5 entries that is index 2. IFR_NOTHANDLED means there is no list.
        if (count > 2 && count != IFR_NOTHANDLED) {
            char folder[MAX_PATH] = "";
            InterfaceOBJ(SOBJID_FILELIST, FLM_GETPATH, 0, count - 3, asLong(folder));
            InterfaceOBJ(kMiniBrowserObject, 5, 0, asLong(folder), 0);
        }
    }
    SendProjectManager(PRJ_SHOWCURRENT, nullptr);
    SendProjectManager(PRJ_PARENTWINDOW, nullptr, MainScreenWindow());
    if (from == kBrowserModuleId) {
        // The browser leaves the folder and two settings after the photos.
        HandedPhotos().Clear();
        long count = InterfaceOBJ(SOBJID_FILELIST, FLM_COUNT, 0, 0, 0);
        // Stops three entries short of the end: with a count of 5, i takes 0 and 1, and the folder
        // and the two settings are not mistaken for photos.
        for (long i = 0; count != IFR_NOTHANDLED && i + 3 < count; ++i) {
            char path[MAX_PATH] = "";
            InterfaceOBJ(SOBJID_FILELIST, FLM_GETPATH, 0, i, asLong(path));
            HandedPhotos().Add(path);
        }
    } else if (from == kShareModuleId || from == kPrintModuleId) {
        // Coming from these two modules empties the list. Other modules besides the browser leave
        // it alone, so photos put there by OnTransferFile stay available.
        HandedPhotos().Clear();
    }
    WriteFromModule();
    g_fullWizard = int(GetPrivateProfileIntA("WIZARD", "apps", 0, ProjectSetPath()));
    g_wizardShownByActivation = 0;
    if (!g_hostRequest && !GetPrivateProfileIntA("Wizard Panel", "NeverShow", 0, ProjectsIniPath())) {
        g_wizardShownByActivation = 1;
        if (ProjectModule* current = CurrentProjectModule()) {
            current->ShowPanels(0);
            current->ShowPanels(0);
        }
        if (ProjectMainScreen* screen = TheMainScreen())
            screen->HideTabs();
        // Before the main window shows (the program starting in Projects)
        // the wizard waits for the message loop.
        HWND main = g_IDirector ? g_IDirector->GetMainWnd() : nullptr;
        // A deferred wizard is run by SelectDefaultAfterActivation, which also needs to know the
        // previous module in case the user wants to go back. Without a frame there is no window to
        // post to, so the wizard runs at once.
        if (main && !IsWindowVisible(main) && frame) {
            g_wizardPending = 1;
            g_pendingPrevious = previous;
        } else {
            // RequestReturnToPrevious takes effect only while this is 1, so a request made outside
            // an activation's wizard is ignored.
            g_activating = 1;
            RunWizard(work);
            g_activating = 0;
        }
    }
    if (g_returnToPrevious) {
        // Cleared before the switch, so that a later activation does not find a stale request and
        // leave at once.
        g_returnToPrevious = 0;
        if (g_IDirector && previous)
            g_IDirector->SwitchModule(previous);
        SetCursor(cursor);
        return;
    }
    if (HWND screen = MainScreenWindow()) {
        // The auto-hide step runs at once instead of at the next timer tick, and without any
        // window holding the mouse. The capture is restored afterwards, unless its window has been
        // destroyed in the meantime.
        HWND capture = GetCapture();
        if (capture)
            ReleaseCapture();
        SendMessageA(screen, WM_TIMER, kAutoHideTimer, 0);
        if (capture && IsWindow(capture))
            SetCapture(capture);
    }
    if (g_hostRequest) {
        const char* ini = GetIniFilePath();
        if (GetPrivateProfileIntA("TransferFile", "HasPRJ", 0, ini)) {
            char file[MAX_PATH] = "";
            GetPrivateProfileStringA("TransferFile", "SpecFile", "", file, MAX_PATH, ini);
            // The project file's path goes first into the clipboard path, which the open request
            // after it relies on, since that request carries no path itself.
            SetClipboardPath(file);
            SendProjectManager(PRJ_OPENCLIPBOARD, nullptr);
        }
    } else if (frame) {
        // Posted rather than sent, so it is handled after this activation has returned to the
        // message loop.
        PostMessageA(frame, kFrameSelectDefault, 0, 0);
    }
    char forPrint[MAX_PATH] = "";
    lstrcpynA(forPrint, UserDataPath("Projects\\ForPrint\\").c_str(), MAX_PATH);
    char kept[MAX_PATH] = "";
    // The current folder is saved around the creation of the folder chain, so the process's
    // working folder is the same afterwards.
    GetCurrentDirectoryA(MAX_PATH, kept);
    CreateFolderChain(forPrint);
    SetCurrentDirectoryA(kept);
    // Removes the trailing backslash; the text ends in "ForPrint\", so there is a character to
    // cut. The folder's files from earlier output are then deleted.
    forPrint[lstrlenA(forPrint) - 1] = 0;
    DeleteFilesInFolder(forPrint);
    setMiniBrowserItemText();
    SetCursor(cursor);
    int changed = 0;
    InterfaceOBJ(kMiniBrowserObject, 26, 0, asLong(&changed), 0);
    if (changed) {
        InterfaceOBJ(kMiniBrowserObject, 23, 0, 0, 0);
        InterfaceOBJ(kMiniBrowserObject, 25, 0, 0, 0);
    }
}

// Returns 0 to keep the user here. An open wizard or a busy project refuses outright; after that
// the save question and, for printing or sharing, the page export can each refuse. Without a
// current project nothing stands in the way.
int ProjectManagerModule::AllowDeactivate(Module* next) {
    if (TrlFindScreen(g_fullWizard ? kWizardScreen : kWizardMiniScreen))
        return 0;
    ProjectModule* current = CurrentProjectModule();
    if (!current)
        return 1;
    if (current->IsBusy())
        return 0;
    int r = 1;
    // The request to skip the question holds for one switch, and r stays 1 as if the user had
    // agreed.
    if (g_skipSaveQuestion)
        g_skipSaveQuestion = 0;
    else
        r = current->QuerySaveChanges();
    long closing = 0;
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE2, SVS_GET, kKeyClosing, asLong(&closing));
    // While the application closes there is no module to hand pages to, so the export is left out;
    // the answer to the save question still counts below.
    if (!closing) {
        if (!r)
            return 0;
        long id = next ? next->GetRegID() : 0;
        HWND main = g_IDirector ? g_IDirector->GetMainWnd() : nullptr;
        // Print and share work on exported pages, so a failed export stops the switch. With the
        // main window minimized no pages are exported.
        if ((id == kPrintModuleId || id == kShareModuleId) && !(main && IsIconic(main)))
            r = current->ExportPagesForOutput();
    }
    if (!r)
        return 0;
    // The question has been settled by now, so the mark is removed and the same changes are not
    // asked about again.
    current->SetModified(0);
    if (projects_)
        for (ProjectModule* module : projects_->Registered())
            if (module->GetRegID() == kCalendarModuleId || module->GetRegID() == kPhotoBookModuleId)
                module->CloseDocument();
    return r;
}

void ProjectManagerModule::DeactivateSelf(Module* next) {
    // A wizard still waiting for the message loop must not open over the module that takes over.
    g_wizardPending = 0;
    g_pendingPrevious = nullptr;
    if (HWND frame = ProjectFrameWindow()) {
        SendMessageA(frame, kFrameDeactivate, 0, 0);
        ShowWindow(frame, SW_HIDE);
    }
    long id = next ? next->GetRegID() : 0;
    if (id == kBrowserModuleId)
        InterfaceOBJ(kMiniBrowserObject, 10, 0, 0, 0);
    ProjectModule* current = CurrentProjectModule();
    char path[MAX_PATH] = "";
    // The last part of this condition also fills path, so the next module hears of a pending file
    // only if the project has a first photo.
    if ((id == kEnhanceModuleId || id == kCreateModuleId || id == kShareModuleId) && current &&
        current->GetFirstPhotoPath(path))
        next->Interface(IFM_PENDINGFILE, 0, asLong(path), 0);
}

// Ends the GDI+ use that ActivateSelf began. Clearing the flag lets the next activation start it
// again, and a second call does nothing.
void FrameDestroyed() {
    if (g_gdiplusCounted) {
        ShellStopGdiplus();
        g_gdiplusCounted = 0;
    }
}

void SetSkipSaveQuestionOnce() { g_skipSaveQuestion = 1; }
int ApplicationClosing() { return g_closing; }

void ReopenWizard() {
    // This wizard was opened by hand, not by an activation, so a request to return to the previous
    // module is ignored.
    g_wizardShownByActivation = 0;
    g_fullWizard = int(GetPrivateProfileIntA("WIZARD", "apps", 0, ProjectSetPath()));
    if (HWND screen = MainScreenWindow())
        RunProjectWizard(screen, g_fullWizard);
}

int WizardShownByActivation() { return g_wizardShownByActivation; }

void RequestReturnToPrevious() {
    if (g_wizardShownByActivation && g_activating)
        g_returnToPrevious = 1;
}

void SelectDefaultAfterActivation() {
    if (g_wizardPending) {
        // Both pending values are taken and cleared before the wizard runs, so a second call made
        // during the wizard does not start it again.
        g_wizardPending = 0;
        Module* previous = g_pendingPrevious;
        g_pendingPrevious = nullptr;
        g_activating = 1;
        RunProjectWizard(g_IDirector ? g_IDirector->GetWorkWnd() : nullptr, g_fullWizard);
        g_activating = 0;
        if (g_returnToPrevious) {
            g_returnToPrevious = 0;
            // Stops here only if the switch succeeded. Otherwise the user stays in this module and
            // still gets the default project.
            if (g_IDirector && previous && g_IDirector->SwitchModule(previous))
                return;
        }
    }
    ProjectManagerModule* module = TheModule();
    SOBJProject* projects = module ? module->Projects() : nullptr;
    if (!projects)
        return;
    int made = projects->SelectDefaultProject();
    ProjectModule* current = projects->Current();
    // Opens the project's own wizard when SelectDefaultProject returned 0, a project is current
    // and the activation has not already shown a wizard.
    if (!made && current && !g_wizardShownByActivation)
        current->StartProjectWizard();
    if (current && g_handOverPending) {
        // Reached only with a current project; until then the flag stays set and the photos wait
        // for a later call.
        g_handOverPending = 0;
        if (HandedPhotos().Count())
            current->AddPhotos(HandedPhotos().Pointers(), HandedPhotos().Count());
    }
    // Remembers the type in use under "DefaultProj" in the user's projects file.
    if (current)
        WritePrivateProfileStringA("Wizard Panel", "DefaultProj", current->GetProjectTypeName(), ProjectsIniPath());
    if (ProjectMainScreen* screen = TheMainScreen())
        if (ProjectControlPanel* panel = screen->Panel())
            panel->UpdateTypeNames();
}

// Watches the host window's messages. l is the address of the host's own record, so a change to it
// is seen by the host as well. pass tells the delivery round: closing, commands and application
// activation are taken in round 1, sizing in round 2. Before the frame exists everything is let
// through with 0.
long SOBJProjectHook::InterfaceSelf(unsigned int message, unsigned int subCode, long pass, long l) {
    auto* record = reinterpret_cast<MSG*>(l);
    HWND frame = ProjectFrameWindow();
    if (message != IFM_WNDMSG || subCode != WNDMSG_DELIVER || !record || !frame)
        return 0;
    bool current = g_IDirector && g_IDirector->GetCurModule() == TheModule();
    HWND main = g_IDirector ? g_IDirector->GetMainWnd() : nullptr;
    const bool minimized = main && IsIconic(main);
    switch (record->message) {
    case 3035:
    case 3037: {
        if (!current)
            return 0;
        ProjectModule* module = CurrentProjectModule();
        // The answer is 2 when this module is current but has no project to ask.
        return module ? module->Interface(IFM_PROJECT, record->message, pass, l) : 2;
    }
    case kSkinNoticeCommand:
        if (!SendMessageA(frame, record->message, record->wParam, record->lParam)) {
            // If the frame returns 0, the notice is turned into WM_USER + 1 with wParam 2, and
            // lParam says whether the application is closing. The branch for WM_USER + 1 below
            // accepts wParam 1 only, so this form does not come back into it.
            record->message = WM_USER + 1;
            record->wParam = 2;
            record->lParam = g_closing ? 0 : 1;
        }
        return WNDMSG_CONSUMED;
    case WM_SIZE:
        if (pass != 2)
            return 0;
        if (IsWindowVisible(frame) && !minimized && g_IDirector) {
            int left = 0;
            SendMessageA(frame, kFrameLeftOffset, WPARAM(&left), 0);
            // A fallback size from the message, raised to the module's minimum. It is used per
            // dimension, where the work window's client area measures 0.
            const int width = std::max<int>(LOWORD(record->lParam), kMinimumWidth);
            const int height = std::max<int>(HIWORD(record->lParam), kMinimumHeight);
            // The work window holds the frame: its client area is the size that counts.
            RECT area = {};
            GetClientRect(g_IDirector->GetWorkWnd(), &area);
            const int w = area.right > 0 ? int(area.right) : width;
            const int h = area.bottom > 0 ? int(area.bottom) : height;
            MoveWindow(frame, left, 0, w - left, h, TRUE);
        }
        // Makes up for a refresh that arrived while the main window was minimized, at the first
        // size message after it is restored.
        if (refreshPending_ && !minimized) {
            SendMessageA(frame, kFrameRefresh, 1, 0);
            refreshPending_ = 0;
        }
        return 0;
    case WM_NCCALCSIZE:
        if (pass == 2)
            SendMessageA(frame, kFrameRefresh, 0, 0);
        return 0;
    case WM_USER + 1:
        if (pass != 1 || record->wParam != 1)
            return 0;
        // lParam 2 announces a new skin style: the shared skin data is updated even if another
        // module is current, while the frame is redrawn just for this one. lParam 1 asks for a
        // plain refresh.
        if (record->lParam == 2) {
            OnHostSkinStyleChanged();
            if (current) {
                SendMessageA(frame, kFrameRefresh, 0, 0);
                SendMessageA(frame, kFrameRelayout, 0, 0);
            }
        } else if (record->lParam == 1 && current) {
            if (minimized)
                refreshPending_ = 1;
            SendMessageA(frame, kFrameRefresh, 1, 0);
        }
        return 0;
    case WM_KEYDOWN:
        if (current)
            SendMessageA(frame, WM_KEYDOWN, record->wParam, record->lParam);
        return 0;
    case WM_CLOSE:
        if (pass != 1)
            return 0;
        // Set before the frame is asked, so code that runs during the close query gets 1 from
        // ApplicationClosing.
        g_closing = 1;
        // A frame answer of 0 refuses the close, and the message is consumed before the host acts
        // on it.
        if (!SendMessageA(frame, kFrameCloseQuery, record->wParam, record->lParam))
            return ConsumeHostMessage(record, 0);
        return 0;
    case kHostMessage2099:
        if (pass == 2 && current)
            SendMessageA(frame, record->message, record->wParam, record->lParam);
        return 0;
    case WM_COMMAND:
        if (pass == 1 && LOWORD(record->wParam) == kHandOverCommand && current)
            return OnTransferFile();
        return 0;
    case WM_ACTIVATEAPP:
    case WM_DEVICECHANGE:
        // Passed on whether or not this module is current, so the frame does not miss a device
        // change while it is hidden.
        if (pass == 1)
            SendMessageA(frame, record->message, record->wParam, record->lParam);
        return 0;
    default: return 0;
    }
}

// Takes what the "TransferFile" section offers, in this order: a project file, a folder when no
// photos are listed, or the photos under the keys "0" to TotalNum - 1. The message is consumed on
// each path.
long SOBJProjectHook::OnTransferFile() {
    const char* ini = GetIniFilePath();
    ProjectModule* module = CurrentProjectModule();
    if (GetPrivateProfileIntA("TransferFile", "HasPRJ", 0, ini)) {
        // If the user cancels the save question, the current project stays open and the handed
        // file is not opened.
        if (module && !module->QuerySaveChanges())
            return WNDMSG_CONSUMED;
        char file[MAX_PATH] = "";
        GetPrivateProfileStringA("TransferFile", "SpecFile", "", file, MAX_PATH, ini);
        SetClipboardPath(file);
        SendProjectManager(PRJ_OPENCLIPBOARD, nullptr);
        return WNDMSG_CONSUMED;
    }
    int total = int(GetPrivateProfileIntA("TransferFile", "TotalNum", 0, ini));
    if (total <= 0) {
        char folder[MAX_PATH] = "";
        GetPrivateProfileStringA("TransferFile", "Directory", "", folder, MAX_PATH, ini);
        InterfaceOBJ(kMiniBrowserObject, 24, 0, asLong(folder), 0);
        return WNDMSG_CONSUMED;
    }
    // Sized once and never grown, so the addresses collected in pointers stay valid through the
    // function.
    std::vector<std::array<char, MAX_PATH>> paths(static_cast<size_t>(total));
    std::vector<char*> pointers;
    for (int i = 0; i < total; ++i) {
        char key[16];
        wsprintfA(key, "%d", i);
        char* path = paths[size_t(i)].data();
        GetPrivateProfileStringA("TransferFile", key, "", path, MAX_PATH, ini);
        size_t length = std::strlen(path);
        // The length must exceed 4 so that a name stands before the extension: "a.lnk" has 5
        // characters and is compared from index 1. A missing key leaves an empty path, which skips
        // this step but still counts towards total.
        if (length > 4 && lstrcmpiA(path + length - 4, ".lnk") == 0) {
            // The shell-link object is a COM object: the thread's COM use is counted around it.
            HRESULT com = CoInitialize(nullptr);
            ResolveShortcut(path);
            if (SUCCEEDED(com))
                CoUninitialize();
        }
        pointers.push_back(path);
    }
    if (module) {
        // The pointers lead into the local paths and end with this function, so they are good for
        // the duration of the call.
        module->AddPhotos(pointers.data(), total);
    } else {
        // No project yet: the photos wait in the handed list for the default project.
        HandedPhotos().Clear();
        // Add copies each path into the list, which lets the photos outlive the local buffers.
        // SelectDefaultAfterActivation delivers them.
        for (char* path : pointers)
            HandedPhotos().Add(path);
        g_handOverPending = 1;
    }
    return WNDMSG_CONSUMED;
}

}  // namespace project
