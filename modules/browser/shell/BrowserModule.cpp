/*
 * Ties the browser to its host through the director, a set of shared objects and the ini file.
 * BrowserAttach prepares COM, settings and resources and then registers the module, which from
 * there on reacts to activation, deactivation and messages. The first activation creates the frame
 * window and the host hook; later ones reuse the frame and bring its size and contents up to date.
 * Photo paths travel through shared list objects: leaving the browser writes the selection out,
 * and coming back reads it in again. BrowserDetach expects that no browser screen is needed any
 * more.
 */
#include "BrowserModule.h"

#include "BrowserCommands.h"
#include "BrowserFrame.h"
#include "BrowserHook.h"
#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "BrowserSkinScreen.h"
#include "BrowserUtilities.h"
#include "commons/SharedObjectIds.h"
#include "commons/StrVarRecord.h"
#include "qim/qimalbum.h"
#include "support/AppShell.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/UserWnd.h"

#include "win32/shelllink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace browser {

int g_HostActivation = 0;

namespace {

HINSTANCE g_instance = nullptr;

template <typename T>
long asLong(T* pointer) {
    return reinterpret_cast<long>(pointer);
}

// The buffer must hold MAX_PATH characters. A missing key gives an empty string, which is why
// callers test the first character.
void readIni(const char* section, const char* key, char* out) {
    GetPrivateProfileStringA(section, key, "", out, MAX_PATH, GetIniFilePath());
}

// Works in place and drops one backslash at most: "C:\Photos\" becomes "C:\Photos". The length
// test keeps an empty path from being read before its start.
void stripTrailingBackslash(char* path) {
    std::size_t n = std::strlen(path);
    if (n > 0 && path[n - 1] == '\\')
        path[n - 1] = '\0';
}

// The insert makes the slot at this index and the second call fills it, so the two calls must keep
// this order.
void addListEntry(long object, int index, const char* text) {
    InterfaceOBJ(object, FLM_INSERT, 0, index, 0);
    InterfaceOBJ(object, FLM_SETPATH, 0, index, asLong(text));
}

// Without a director the rectangle stays zero and the size is 0 by 0.
SIZE workClientSize() {
    RECT client = {};
    if (g_IDirector)
        ::GetClientRect(g_IDirector->GetWorkWnd(), &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

}  // namespace

HINSTANCE ModuleInstance() { return g_instance; }

// The cast yields null when the module registered under this id is of another type, so callers
// need just the one null test.
BrowserModule* RegisteredBrowser() {
    return g_IDirector ? dynamic_cast<BrowserModule*>(g_IDirector->GetModule(kBrowserModuleId)) : nullptr;
}

int BrowserIsCurrent() {
    Module* current = g_IDirector ? g_IDirector->GetCurModule() : nullptr;
    return current && current->GetRegID() == kBrowserModuleId;
}

// Registration comes last, so that the module meets a stored instance, loaded settings and, when
// its path is found, the resource library.
int BrowserAttach(HINSTANCE instance) {
    CoInitialize(nullptr);
    g_instance = instance;
    UseDirectorForSharedObjects();
    Settings();
    CreateFoliosetLoader();
    char path[MAX_PATH] = "";
    if (GetResLibraryPath(path))
        ResLibrary::Load(path);
    RegisterModuleOnce<BrowserModule>(kBrowserModuleId);
    return 1;
}

// The screens are cleared first, while the settings and the resource library they may still read
// exist.
void BrowserDetach() {
    ScreenSet().Clear();
    // The album cache started on the browser's first call; its index and
    // caches are written now, not left to the end of the process.
    qimAlbumShutdown();
    DestroyFoliosetLoader();
    ReleaseSettings();
    ResLibrary::Unload();
}

BrowserModule::BrowserModule() : frame_(nullptr), hook_(nullptr) {}

BrowserModule::~BrowserModule() {
    char current[MAX_PATH];
    // FinishLoad blanks CurrentFile at load. If it is still blank here, LastFile keeps the value
    // of an earlier run instead of being wiped.
    readIni("USERDATA", "CurrentFile", current);
    if (current[0])
        WritePrivateProfileStringA("USERDATA", "LastFile", current, GetIniFilePath());
    // The host must drop its pointer to the hook before the hook is deleted, or its next window
    // message would go to freed memory.
    InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, WNDMSG_UNSUBSCRIBE, asLong(hook_), 0);
    delete hook_;
    hook_ = nullptr;
}

long BrowserModule::GetRegID() { return kBrowserModuleId; }

void BrowserModule::FinishLoad() {
    char albums[MAX_PATH] = "";
    // The delete runs only with a path that was really obtained; otherwise it would be handed the
    // empty string.
    if (GetAlbumsTempFolder(albums))
        DeleteFolderTree(albums, 0);
    int32_t minimum[2] = {kMinFrameWidth, kMinFrameHeight};
    InterfaceOBJ(SOBJID_MINSIZE, 1, 0, asLong(minimum), 0);
    AnnounceMenuItems();
    WritePrivateProfileStringA("USERDATA", "CurrentFile", "", GetIniFilePath());
}

// Leaving is allowed while the active screen index is 0 or negative; from screen 1 upwards the
// answer is 0.
int BrowserModule::AllowDeactivate(Module*) { return ScreenSet().ActiveIndex() < 1 ? 1 : 0; }

void BrowserModule::ActivateSelf(Module*) {
    // Seeded with the present value, so a host that writes no answer leaves g_HostActivation
    // unchanged.
    int activation = g_HostActivation;
    InterfaceOBJ(SOBJID_HOSTRESOURCE, IFM_HOSTRESOURCE, kHostActivationValue, 0, asLong(&activation));
    g_HostActivation = activation;
    int32_t button[3] = {7, 1, 0};
    InterfaceOBJ(SOBJID_COMMANDBAR, IFM_CMDBAR, kCmdBarSetState, asLong(button), 2);
    InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 1, 0, 0);
    // Both flags are copied before the frame exists, so nothing that happens while it is created
    // can alter the wizard decision further down.
    int showWizard = Settings().showWizard;
    int wizardAtFirstPaint = Settings().wizardAtFirstPaint;
    if (!g_IDirector)
        return;
    HWND work = g_IDirector->GetWorkWnd();
    SIZE size = workClientSize();
    if (!frame_) {
        int32_t skin[2] = {0, 0};
        InterfaceOBJ(SOBJID_HOSTSKIN, 1, kHostSkinGet, asLong(&skin[0]), asLong(&skin[1]));
        frame_ = CreateBrowserFrame(work, nullptr, nullptr);
        InterfaceOBJ(SOBJID_HOSTSKIN, 1, kHostSkinRelease, asLong(&skin[1]), 0);
        if (!hook_)
            hook_ = new SOBJBrowserHook;
        hook_->SetFrame(frame_);
        InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, WNDMSG_SUBSCRIBE, asLong(hook_), 0);
        // The hook is subscribed only now and has missed every earlier size change. A hand-made
        // WM_SIZE gives it the work window's client size, packed as Windows does: for 1024 by 768
        // the low word is 1024 and the high word 768.
        MSG sizing = {};
        sizing.hwnd = g_IDirector->GetMainWnd();
        sizing.message = WM_SIZE;
        sizing.lParam = MAKELPARAM(size.cx, size.cy);
        hook_->Interface(IFM_WNDMSG, WNDMSG_DELIVER, 2, asLong(&sizing));
        if (frame_) {
            myAlbumEnableFormat("GIF", Settings().noGif ? 0 : 1);
            myAlbumEnableFormat("dib", 0);
            myAlbumEnableFormat("emf", 0);
        }
    } else {
        SendMessageA(frame_, kMsgBeforeShow, 0, 0);
        // The frame never gets smaller than the minimum; in a smaller work window it reaches past
        // the edge and is clipped.
        RECT place = {0, 0, std::max<LONG>(size.cx, kMinFrameWidth), std::max<LONG>(size.cy, kMinFrameHeight)};
        // A frame that did not change place gets no size message, so its layout has to be asked
        // for.
        if (!MoveWindowIfChanged(frame_, &place, 1))
            SendMessageA(frame_, kMsgRelayout, 0, 0);
        SendMessageA(frame_, kMsgRefresh, 1, 0);
    }
    if (frame_)
        ShowWindow(frame_, SW_SHOW);
    // With wizardAtFirstPaint set the wizard is not run here and showWizard stays nonzero. The
    // selection is restored only when no wizard was wanted or RunStartWizard returned 0.
    if (showWizard && !wizardAtFirstPaint)
        showWizard = RunStartWizard();
    if (frame_ && !showWizard)
        RestoreSelection();
    InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 0, 0, 0);
    InterfaceOBJ(SOBJID_COMMANDBAR, IFM_CMDBAR, kCmdBarAddListener, asLong(hook_), 0);
}

// The selection the other modules left in object 21 becomes the browser's
// again; the tree's reselection of its item reloads the folder with it.
void BrowserModule::RestoreSelection() {
    auto tree = reinterpret_cast<HWND>(SendMessageA(frame_, kMsgGetTreeWindow, 0, 0));
    if (tree && !IsWindow(tree))
        tree = nullptr;
    LRESULT caret = 0;
    if (tree) {
        caret = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
        SetFocus(tree);
        // Selecting the item that is already the caret changes nothing in a tree view. Taking the
        // caret away first makes the reselection at the end a real change.
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, 0);
    }
    // Cleared after the tree lost its caret and filled before the caret returns, so the folder
    // reload already finds the restored paths.
    ClearSelection();
    long count = g_IDirector && g_IDirector->GetSharedObj(SOBJID_SELECTEDFILE)
                     ? InterfaceOBJ(SOBJID_SELECTEDFILE, FLM_COUNT, 0, 0, 0)
                     : 0;
    for (long i = 0; i < count; ++i) {
        char path[MAX_PATH] = "";
        InterfaceOBJ(SOBJID_SELECTEDFILE, FLM_GETPATH, 0, i, asLong(path));
        AddSelection(path);
    }
    if (tree)
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, caret);
}

void BrowserModule::DeactivateSelf(Module*) {
    if (!frame_)
        return;
    // Scan and search are stopped before the lists are filled from the selection.
    SendMessageA(frame_, kMsgStopScanAndSearch, 0, 0);
    int off = 0;
    // Passing the address of a local is sound because SendMessage returns only after the message
    // has been handled.
    SendMessageA(frame_, kMsgIncludeSubfolders, 3, reinterpret_cast<LPARAM>(&off));
    ShowWindow(frame_, SW_HIDE);
    FillFileList();
    FillSelectedFile();
    // Undoes the listener added by ActivateSelf. The hook keeps its window message subscription
    // until the module is destroyed.
    InterfaceOBJ(SOBJID_COMMANDBAR, IFM_CMDBAR, kCmdBarRemoveListener, asLong(hook_), 0);
}

// Leaves the photos first, then the folder, then a name and value pair. With 3 photos they take
// entries 0 to 2, the folder is entry 3, "IncludeSubFolder=" is 4 and "0" is 5. With no selection
// the folder is entry 0.
void BrowserModule::FillFileList() {
    InterfaceOBJ(SOBJID_FILELIST, FLM_REMOVEALL, 0, 0, 0);
    int n = SelectionCount();
    for (int i = 0; i < n; ++i) {
        char path[MAX_PATH];
        // A copy is needed because ResolveShortcut writes the target into the buffer it is given;
        // the selection itself keeps the shortcut's path.
        lstrcpynA(path, SelectionPath(i), MAX_PATH);
        if (IsShortcutFile(path))
            ResolveShortcut(path);
        addListEntry(SOBJID_FILELIST, i, path);
    }
    // The folder the user works in, as the ini keeps it: the tree's own
    // last worked-out path changes with every look-up it makes.
    char folder[MAX_PATH];
    readIni("USER", "CURRENTFOLDER", folder);
    stripTrailingBackslash(folder);
    addListEntry(SOBJID_FILELIST, n, folder);
    Sleep(10);
    addListEntry(SOBJID_FILELIST, n + 1, "IncludeSubFolder=");
    addListEntry(SOBJID_FILELIST, n + 2, "0");
}

// Unlike FillFileList this stores shortcuts unresolved, so RestoreSelection gets back the very
// paths that were selected.
void BrowserModule::FillSelectedFile() {
    InterfaceOBJ(SOBJID_SELECTEDFILE, FLM_REMOVEALL, 0, 0, 0);
    int n = SelectionCount();
    for (int i = 0; i < n; ++i)
        addListEntry(SOBJID_SELECTEDFILE, i, SelectionPath(i));
    // Takes the last entries, newest index first. With 10 photos and a limit of 4, k runs from 9
    // to 6; with fewer photos than the limit it stops at 0.
    for (int k = n - 1; k >= 0 && k >= n - Settings().maxRecentPhoto; --k) {
        char path[MAX_PATH] = "";
        InterfaceOBJ(SOBJID_SELECTEDFILE, FLM_GETPATH, 0, k, asLong(path));
        char target[MAX_PATH];
        lstrcpynA(target, path, MAX_PATH);
        // The resolved target only proves that the shortcut still leads somewhere; the shortcut's
        // own path is recorded. A skipped shortcut still uses up one place of the limit.
        if (IsShortcutFile(path) && !ResolveShortcut(target))
            continue;
        Settings().AddRecentPhoto(path);
    }
}

long BrowserModule::Interface(unsigned int message, unsigned int subCode, long w, long l) {
    // Answered before the current-module test, because a takeover is what makes the browser
    // current. Other messages get 0 while another module is in front.
    if (message == IFM_TAKEOVER)
        return OnTakeOver();
    if (!BrowserIsCurrent())
        return 0;
    switch (message) {
    case IFM_SKINCHANGE:
        for (long object = 1; object <= 4; ++object)
            InterfaceOBJ(object, IFM_RELAYOUT, 0, 0, 0);
        return 0;
    case IFM_CMDBAR:
        return OnCommandBar(subCode, w, l);
    case IFM_MENU:
        return OnMenu(subCode, w, l);
    case IFM_SHOWFOLDER:
        g_IDirector->SwitchModule(this);
        if (frame_) {
            HWND tree = nullptr;
            SendMessageA(frame_, kMsgGetFolderTree, 0, reinterpret_cast<LPARAM>(&tree));
        }
        return Module::Interface(message, subCode, w, l);
    case IFM_STRVAR:
        return OnPublishedValue(subCode, w, l);
    default:
        return Module::Interface(message, subCode, w, l);
    }
}

long BrowserModule::OnTakeOver() {
    BrowserSettings& settings = Settings();
    settings.wizardAtFirstPaint = 0;
    settings.openLastFolderAtFirstPaint = 0;
    int showWizard = settings.showWizard;
    // ActivateSelf reads this setting during the switch, so it is held at 0 just long enough to
    // suppress the wizard and then put back. The two first-paint flags stay cleared.
    settings.showWizard = 0;
    if (g_IDirector)
        g_IDirector->SwitchModule(this);
    settings.showWizard = showWizard;
    // The switch may not have happened, so the command goes to the hook only if the browser really
    // is current. A stored device name selects the still-image event, an empty one the file
    // transfer.
    if (BrowserIsCurrent() && hook_) {
        char device[MAX_PATH];
        readIni("USER", "StiDeviceName", device);
        MSG record = {};
        record.message = WM_COMMAND;
        record.wParam = device[0] ? kHostStillImageEvent : kHostTransferFile;
        hook_->Interface(IFM_WNDMSG, WNDMSG_DELIVER, 1, asLong(&record));
    }
    return 1;
}

long BrowserModule::OnCommandBar(unsigned int subCode, long w, long l) {
    if (subCode == kCmdBarPressed && l == 3) {
        if (w == 0)
            g_IDirector->SwitchModule(g_IDirector->GetModule(kBrowserModuleId));
        return 0;
    }
    if (subCode == 9)
        return 0;
    // The caller's buffer must hold MAX_PATH characters. The message still goes on to the base
    // class after the text is written.
    if (subCode == kCmdBarCaption && w == 0 && l)
        ResLibrary::LoadString(kStrProductName, reinterpret_cast<char*>(l), MAX_PATH);
    return Module::Interface(IFM_CMDBAR, subCode, w, l);
}

// Cases that answer in full return 0; the rest, and whatever the browser does not know, end in the
// base class.
long BrowserModule::OnMenu(unsigned int subCode, long w, long l) {
    switch (subCode) {
    case kMenuExecute:
        if (RunBrowserCommand(static_cast<int>(w)))
            return 0;
        break;
    case kMenuCaption:
        if (l && GetBrowserCommandCaption(static_cast<int>(w), reinterpret_cast<char*>(l)))
            return 0;
        break;
    case kMenuState:
        // Outside this command range, or before the frame exists, the caller's state value is left
        // untouched.
        if (frame_ && l && w >= kCmdFromAlbum && w <= kCmdViewFullScreen)
            *reinterpret_cast<long*>(l) = GetBrowserCommandState(static_cast<int>(w));
        break;
    case kMenuTitle:
        if (w == kMenuView && l) {
            ResLibrary::LoadString(kStrViewMenuTitle, reinterpret_cast<char*>(l), MAX_PATH);
            return 0;
        }
        break;
    default:
        break;
    }
    return Module::Interface(IFM_MENU, subCode, w, l);
}

// Values the browser publishes to the other modules. The asker's buffer gets
// the text only when the text and its zero fit; the length is always told.
long BrowserModule::OnPublishedValue(unsigned int subCode, long w, long l) {
    if (subCode == kStrVarModuleCount && l && w == 1) {
        *reinterpret_cast<int32_t*>(l) = 1;
        return 0;
    }
    if (subCode != kStrVarModuleData || !l)
        return Module::Interface(IFM_STRVAR, subCode, w, l);
    auto* record = reinterpret_cast<STRVAR_DataRecord*>(l);
    if (record->kind != 0)
        return Module::Interface(IFM_STRVAR, subCode, w, l);
    char text[MAX_PATH] = "";
    bool numeric = true;
    int number = 0;
    switch (w) {
    case 1: number = CountAlbums(); break;
    case 2: number = CountMyCollectionsSubfolders(); break;
    case 3: number = CountMyPicturesSubfolders(); break;
    case 5: number = CountDownloadFolders(); break;
    case 4: numeric = false; readIni("USER", "CURRENTFOLDER", text); break;
    case 6: numeric = false; readIni("USER", "LASTFOLDER", text); break;
    case 7: numeric = false; readIni("USERDATA", "CurrentFile", text); break;
    case 8: numeric = false; readIni("USERDATA", "LastFile", text); break;
    default: return Module::Interface(IFM_STRVAR, subCode, w, l);
    }
    // The trailing space is part of the published text: a count of 12 becomes "12 " with length 3,
    // so the asker needs a buffer of at least 4.
    if (numeric)
        std::snprintf(text, sizeof text, "%d ", number);
    int length = static_cast<int>(std::strlen(text));
    record->length = length;
    record->number = number;
    if (record->text && record->bufferSize > length)
        std::memcpy(record->text, text, static_cast<std::size_t>(length) + 1);
    // A count succeeds even when it is 0, while an empty ini text is reported as 1.
    if (numeric)
        return 0;
    return text[0] ? 0 : 1;
}

}  // namespace browser
