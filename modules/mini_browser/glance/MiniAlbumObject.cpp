/*
 * Answers numbered requests from other modules and keeps the panel, the folder tree and the
 * selection in step with the module in front. Requests reach InterfaceSelf with pointers packed
 * into longs; settings are kept in members, while work on windows goes to the panel through
 * SendMessage, so it is done before the request returns. The selection lives in a process-wide
 * list until SaveSelection moves it into shared list objects. SwitchModule saves the tree's
 * position before moving it to another host, then hides the panel if the next module has not
 * attached it, stops a running load and refreshes a stale folder. GlanceAttach must run first,
 * since FinishLoad registers the window class with the instance it keeps.
 */
#include "MiniAlbumObject.h"

#include "GlanceIds.h"
#include "GlancePanel.h"
#include "GlanceSkin.h"
#include "MiniTree.h"
#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "win32/shelllink.h"

#include <cstdio>
#include <cstring>

namespace glance {

namespace {

HINSTANCE g_instance = nullptr;

// Pointers travel through the object interface as long, so this and fromLong are exact inverses
// only where a long can hold a pointer, as in a 32-bit process.
long toLong(const void* pointer) { return static_cast<long>(reinterpret_cast<intptr_t>(pointer)); }

template <typename T>
T* fromLong(long value) {
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

void sendPanel(UINT message, WPARAM wParam, LPARAM lParam) {
    if (HWND panel = PanelWindow())
        SendMessageA(panel, message, wParam, lParam);
}

// Drive and folder of a path, with the trailing backslash.
std::string folderOf(const std::string& path) {
    // The backslash is kept: "C:\Pics\a.jpg" gives "C:\Pics\". A bare file name gives an empty
    // string, which matches no folder in ListFolderSelection.
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool hasLinkSuffix(const std::string& path) {
    // The length test comes first, because stepping back four characters from the end of a shorter
    // path would point before its start. Case is ignored, so ".LNK" counts too.
    return path.size() >= 4 && lstrcmpiA(path.c_str() + path.size() - 4, ".lnk") == 0;
}

// The target of a shortcut file, or the path itself when it does not resolve.
std::string resolveLink(const std::string& path) {
    // COM must be initialised on the calling thread; otherwise the creation fails and the
    // shortcut's own path is returned.
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return path;
    std::string target = path;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        char resolved[MAX_PATH] = "";
        // GetPath can succeed and still give no path, for a shortcut to something that is not a
        // file, so the empty result is tested as well. The shortcut's stored target is read
        // without searching for a file that has moved.
        if (SUCCEEDED(persist->Load(wide, 0)) && SUCCEEDED(link->GetPath(resolved, MAX_PATH, nullptr, 0)) &&
            resolved[0])
            target = resolved;
        persist->Release();
    }
    link->Release();
    return target;
}

// Inserts an empty entry and then sets its text. Callers empty the list first and count the index
// up from 0, so the entries have no gaps.
void putEntry(long object, long index, const char* text) {
    InterfaceOBJ(object, FLM_INSERT, 0, index, 0);
    InterfaceOBJ(object, FLM_SETPATH, 0, index, toLong(text));
}

}  // namespace

std::atomic<int>& LoaderBusy() {
    static std::atomic<int> busy{0};
    return busy;
}

HANDLE LoadDoneEvent() {
    // Created without a signal, and manual-reset: once set it stays set, so whoever waits for a
    // new load's end has to reset it first.
    static HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

std::vector<std::string>& SelectionList() {
    static std::vector<std::string> list;
    return list;
}

std::mutex& SharedListsLock() {
    static std::mutex lock;
    return lock;
}

// Takes the lock itself, so a caller must not already hold it: std::mutex is not recursive.
void ClearSelectionList() {
    std::lock_guard<std::mutex> lock(SharedListsLock());
    SelectionList().clear();
}

HINSTANCE GlanceInstance() { return g_instance; }

SOBJMiniAlbum* RegisteredMiniAlbum() {
    if (!g_IDirector)
        return nullptr;
    // The cast also gives null when the id is held by an object of another class.
    return dynamic_cast<SOBJMiniAlbum*>(g_IDirector->GetSharedObj(kMiniAlbumObjectId));
}

void GlanceAttach(HINSTANCE instance) {
    g_instance = instance;
    char path[MAX_PATH] = "";
    GetModuleFolder(path);
    if (path[0]) {
        // The name is joined on directly, so the folder has to end in a backslash.
        std::string library = std::string(path) + kResLibraryName;
        ResLibrary::Load(library.c_str());
    }
    if (!g_IDirector || g_IDirector->GetSharedObj(kMiniAlbumObjectId))
        return;
    auto* object = new SOBJMiniAlbum;
    if (!object->Register())
        delete object;
}

void GlanceDetach() {
    ClearSelectionList();
    ForgetPanelSkin();
    ResLibrary::Unload();
}

// Creates the event now, so that it exists before a load or a module switch needs it.
SOBJMiniAlbum::SOBJMiniAlbum() { LoadDoneEvent(); }

SOBJMiniAlbum::~SOBJMiniAlbum() = default;

// loaded_ ends up non-zero only when the skin, the window class and the subscription all
// succeeded. The skin value is fetched first and kept, because Attach later passes it to
// LoadImageTable.
void SOBJMiniAlbum::FinishLoad() {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    int32_t value = 0;
    skinTextValue_ = InterfaceOBJ(SOBJID_HOSTRESOURCE, IFM_HOSTRESOURCE, 5, 0, toLong(&value));
    if (!LoadPanelSkin() || !RegisterPanelClass(g_instance)) {
        loaded_ = 0;
        return;
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    loaded_ = InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, WNDMSG_SUBSCRIBE, toLong(this), 0) != IFR_NOTHANDLED;
}

// Gives 0 when there is no director or no current module, so CurrentIsBrowser is then false.
long SOBJMiniAlbum::CurrentId() const {
    Module* current = g_IDirector ? g_IDirector->GetCurModule() : nullptr;
    return current ? current->GetRegID() : 0;
}

bool SOBJMiniAlbum::CurrentAttached() const {
    Module* current = g_IDirector ? g_IDirector->GetCurModule() : nullptr;
    if (!current)
        return false;
    long id = current->GetRegID();
    for (long attached : attached_)
        if (attached == id)
            return true;
    return false;
}

// Passes two kinds of main window message on to the panel, the second only on pass 1. It reports
// them as not handled even then, so forwarding does not claim the message.
long SOBJMiniAlbum::OnMainWindowMessage(long pass, const MSG* record) {
    HWND panel = PanelWindow();
    if (!panel || !record)
        return IFR_NOTHANDLED;
    if (record->message == WM_SETTINGCHANGE)
        SendMessageA(panel, WM_SETTINGCHANGE, record->wParam, record->lParam);
    else if (pass == 1 && record->message == WM_USER + 1 && record->wParam == 1 && record->lParam == 1)
        SendMessageA(panel, kMsgRebuildImages, 1, 0);
    return IFR_NOTHANDLED;
}

void SOBJMiniAlbum::MoveTree(HWND host, const RECT& place) {
    if (!tree_ || !host || !IsWindow(host))
        return;
    // The new parent comes first, because MoveWindow takes a child's position relative to its
    // parent.
    SetParent(tree_, host);
    // Until a place in that host was saved the tree keeps its position, but
    // in the tree pane it fills the pane's tree host: its position in the
    // browser's host means nothing there.
    if (place.right > place.left && place.bottom > place.top)
        MoveWindow(tree_, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    if (host == modulesTreeHost_)
        FitTreeToHost();
}

// The panel is made once, by the first module to attach with a rectangle; later modules are only
// added to the list. A module already listed is not added twice, but the tree is still brought
// back and the pane selected.
void SOBJMiniAlbum::Attach(RECT* rect) {
    Module* current = g_IDirector ? g_IDirector->GetCurModule() : nullptr;
    if (current && !CurrentAttached()) {
        if (!PanelWindow() && rect && g_IDirector) {
            // Changes the caller's rectangle: a bottom of 768 becomes 662 and 600 becomes 494,
            // while 599 is left alone.
            if (rect->bottom >= 600)
                rect->bottom -= 106;
            LoadImageTable(skinTextValue_);
            CreatePanel(*rect, g_IDirector->GetWorkWnd());
        }
        attached_.push_back(current->GetRegID());
    }
    if (tree_ && modulesTreeHost_ && GetParent(tree_) != modulesTreeHost_)
        MoveTree(modulesTreeHost_, treeInModulesHost_);
    sendPanel(kMsgSelectPane, 0, 0);
}

// The paths are handed over before the list is cleared, as the entries are set from the strings'
// own memory. A second call without a new selection therefore leaves SOBJID_SELECTEDFILE empty.
// SOBJID_FILELIST is then replaced by two settings lines, such as "IncludeSubFolder=1" and
// "MultiSelect=0".
void SOBJMiniAlbum::SaveSelection() {
    InterfaceOBJ(SOBJID_SELECTEDFILE, FLM_REMOVEALL, 0, 0, 0);
    std::vector<std::string>& selection = SelectionList();
    for (size_t i = 0; i < selection.size(); ++i)
        putEntry(SOBJID_SELECTEDFILE, static_cast<long>(i), selection[i].c_str());
    ClearSelectionList();
    InterfaceOBJ(SOBJID_FILELIST, FLM_REMOVEALL, 0, 0, 0);
    char text[64];
    std::snprintf(text, sizeof text, "IncludeSubFolder=%d", includeSubfolders_);
    putEntry(SOBJID_FILELIST, 0, text);
    std::snprintf(text, sizeof text, "MultiSelect=%d", multiSelect_);
    putEntry(SOBJID_FILELIST, 1, text);
}

void SOBJMiniAlbum::ListFolderSelection() {
    InterfaceOBJ(SOBJID_FILELIST, FLM_REMOVEALL, 0, 0, 0);
    std::string folder = std::string(folder_) + "\\";
    long index = 0;
    for (const std::string& path : SelectionList()) {
        // Only files directly in the folder pass: for "C:\Pics", "C:\Pics\a.jpg" is listed and
        // "C:\Pics\sub\b.jpg" is skipped. The folder is compared before a shortcut is resolved, so
        // the shortcut's own place counts, not its target's.
        if (lstrcmpiA(folderOf(path).c_str(), folder.c_str()) != 0)
            continue;
        std::string entry = hasLinkSuffix(path) ? resolveLink(path) : path;
        putEntry(SOBJID_FILELIST, index++, entry.c_str());
    }
}

// A null path keeps the present folder and sends it again, which is how a reload works. While the
// browser is current the folder is only stored.
void SOBJMiniAlbum::SetFolder(const char* path) {
    if (path)
        lstrcpynA(folder_, path, MAX_PATH);
    if (!CurrentIsBrowser())
        sendPanel(kMsgTakeSelection, 0, reinterpret_cast<LPARAM>(folder_));
}

// Requests in the first switch are served whichever module is current; those in the second need
// the current module to have attached the panel, and return 1 otherwise. A new request must go
// into the switch that fits that rule.
long SOBJMiniAlbum::InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) {
    if (message == IFM_WNDMSG)
        return subCode == WNDMSG_DELIVER ? OnMainWindowMessage(w, fromLong<MSG>(l)) : IFR_NOTHANDLED;
    if (message > kLastMessage)
        return IFR_NOTHANDLED;
    switch (message) {
    case kAttach:
        Attach(fromLong<RECT>(w));
        return 0;
    case kDetach: {
        Module* current = g_IDirector ? g_IDirector->GetCurModule() : nullptr;
        if (current)
            for (auto it = attached_.begin(); it != attached_.end(); ++it)
                if (*it == current->GetRegID()) {
                    // Erasing invalidates the iterator, so the loop must stop here; Attach keeps
                    // the ids unique, so one removal is enough.
                    attached_.erase(it);
                    break;
                }
        SaveSelection();
        return 0;
    }
    case kSetMultiSelect:
        multiSelect_ = static_cast<int>(subCode);
        sendPanel(kMsgSetAutoHideBox, subCode, 0);
        return 0;
    case kGetMultiSelect:
        if (int* out = fromLong<int>(w))
            *out = multiSelect_;
        return 0;
    case kGetTreeWindow:
        if (HWND* out = fromLong<HWND>(w))
            *out = tree_;
        return 0;
    case kSetIncludeSubfolders:
        includeSubfolders_ = static_cast<int>(subCode);
        sendPanel(kMsgSetIncludeSubfolders, subCode, 0);
        return 0;
    case kGetIncludeSubfolders:
        if (int* out = fromLong<int>(w))
            *out = includeSubfolders_;
        return 0;
    case kSetTreeWindow: {
        HWND window = fromLong<HWND__>(w);
        // The window's parent at this moment is remembered as the host for the current side. A
        // null or dead window clears the modules' host, even under the browser, and leaves the
        // browser's host as it was.
        tree_ = window && IsWindow(window) ? window : nullptr;
        if (tree_ && CurrentIsBrowser())
            browserTreeHost_ = GetParent(tree_);
        else
            modulesTreeHost_ = tree_ ? GetParent(tree_) : nullptr;
        return 0;
    }
    case kSetTreeParent:
        (CurrentIsBrowser() ? browserTreeHost_ : modulesTreeHost_) = fromLong<HWND__>(w);
        return 0;
    default:
        break;
    }

    // The rest act only for a module that attached the panel.
    if (!CurrentAttached())
        return 1;
    HWND panel = PanelWindow();
    switch (message) {
    case kShow:
        if (panel) {
            ShowWindow(panel, SW_SHOW);
            if (HWND pane = CurrentPaneWindow())
                ShowWindow(pane, SW_SHOW);
        }
        shown_ = 1;
        return 0;
    case kHide:
        if (panel)
            ShowWindow(panel, SW_HIDE);
        shown_ = 0;
        return 0;
    case kMove:
        if (panel && w) {
            const RECT* rect = fromLong<RECT>(w);
            // Moved without a repaint; a non-zero l has the parts already marked invalid painted
            // at once.
            MoveWindow(panel, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, FALSE);
            if (l)
                UpdateWindow(panel);
        }
        return 0;
    case kSetFolder:
        if (w)
            SetFolder(fromLong<const char>(w));
        return 0;
    case kReloadFolder:
        SetFolder(fromLong<const char>(w));
        return 0;
    case kGetFolder:
        if (char* out = fromLong<char>(w))
            lstrcpynA(out, folder_, MAX_PATH);
        return 0;
    case kIsVisible:
        if (int* out = fromLong<int>(w))
            *out = shown_;
        return 0;
    case kSaveSelection:
        SaveSelection();
        return 0;
    case kListFolderSelection:
        ListFolderSelection();
        return 0;
    case kGetWindowRect:
        if (RECT* out = fromLong<RECT>(w); out && panel)
            GetWindowRect(panel, out);
        return 0;
    case kGetAutoHide:
        if (int* out = fromLong<int>(w))
            *out = autoHide_;
        return 0;
    case kSetAutoHide:
        if (int* in = fromLong<int>(w)) {
            autoHide_ = *in;
            // The panel gets the caller's own pointer, which stays valid because SendMessage
            // returns only after the panel has handled it.
            sendPanel(kMsgSetAutoHide, 0, reinterpret_cast<LPARAM>(in));
        }
        return 0;
    case kBringToFront:
        if (panel) {
            SetWindowPos(panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            SetActiveWindow(panel);
            if (HWND pane = CurrentPaneWindow()) {
                ShowWindow(pane, SW_SHOW);
                SetWindowPos(pane, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            }
        }
        shown_ = 1;
        return 0;
    case kRefreshTree:
        if (tree_)
            SendMessageA(tree_, kMsgDeviceNode, 0, 0);
        return 0;
    case kNotifyTreeHost:
        if (tree_ && modulesTreeHost_)
            SendMessageA(modulesTreeHost_, kMsgTreeScrolls, 0, 0);
        return 0;
    case kOpenPath:
        if (const char* path = fromLong<const char>(w)) {
            // One place is held back for the backslash: at most 258 characters are copied, so with
            // the backslash and the terminator the text just fills the 260 of MAX_PATH.
            lstrcpynA(folder_, path, MAX_PATH - 1);
            size_t length = std::strlen(folder_);
            if (length == 0 || folder_[length - 1] != '\\')
                std::strcat(folder_, "\\");
            sendPanel(kMsgSelectPane, 1, 0);
            sendPanel(kMsgSelectTreeFolder, 0, reinterpret_cast<LPARAM>(folder_));
        }
        return 0;
    case kSetFilesChanged:
        if (int* in = fromLong<int>(w))
            filesChanged_ = *in;
        return 0;
    case kGetFilesChanged:
        if (int* out = fromLong<int>(w))
            *out = filesChanged_;
        return 0;
    default:
        return 0;
    }
}

void SOBJMiniAlbum::SwitchModule(Module* previous, Module* next) {
    leftBrowser_ = previous && previous->GetRegID() == kBrowserModuleId ? 1 : 0;
    long nextId = next ? next->GetRegID() : 0;
    bool nextAttached = false;
    for (long id : attached_)
        nextAttached = nextAttached || (next && id == nextId);
    bool nextIsBrowser = nextId == kBrowserModuleId;
    bool justHidden = false;

    if (tree_ && IsWindow(tree_)) {
        RECT rect;
        if (!nextAttached && modulesTreeHost_ && GetParent(tree_) == modulesTreeHost_) {
            GetWindowRect(tree_, &rect);
            // Turns the screen rectangle into host coordinates, as MoveTree needs, treating it as
            // two points. With the host's client area at (200, 100), a tree at (210, 130)-(400,
            // 500) is saved as (10, 30)-(200, 400).
            MapWindowPoints(nullptr, modulesTreeHost_, reinterpret_cast<POINT*>(&rect), 2);
            treeInModulesHost_ = rect;
        }
        if (leftBrowser_ && browserTreeHost_) {
            GetWindowRect(tree_, &rect);
            MapWindowPoints(nullptr, browserTreeHost_, reinterpret_cast<POINT*>(&rect), 2);
            treeInBrowserHost_ = rect;
            SendMessageA(GetParent(tree_), kMsgDeviceNode, 0, 0);
        } else if (nextIsBrowser && modulesTreeHost_ && GetParent(tree_) == modulesTreeHost_) {
            // The pane's host gets both messages while the tree is still its child; only then does
            // the tree move to the browser.
            SendMessageA(modulesTreeHost_, kMsgStopWatching, 0, 0);
            SendMessageA(modulesTreeHost_, kMsgDeviceNode, 1, 0);
            MoveTree(browserTreeHost_, treeInBrowserHost_);
        }
        if (!nextIsBrowser) {
            if (modulesTreeHost_)
                SendMessageA(modulesTreeHost_, kMsgDeviceNode, 0, 0);
            sendPanel(kMsgRelayout, 0, 0);
        }
        if (nextAttached) {
            // The tree is moved before the relayout is sent, so the panel is laid out with the
            // tree already in its pane.
            if (modulesTreeHost_ && IsWindow(modulesTreeHost_) && GetParent(tree_) != modulesTreeHost_)
                MoveTree(modulesTreeHost_, treeInModulesHost_);
            sendPanel(kMsgRelayout, 0, 0);
        }
    }

    HWND panel = PanelWindow();
    if (panel && IsWindowVisible(panel) && !nextAttached) {
        ShowWindow(panel, SW_HIDE);
        shown_ = 0;
        justHidden = true;
    }

    // A running load is cancelled and waited for, at most kLoaderWaitMs.
    if (LoaderBusy().load()) {
        // Reset before the cancel is sent: the event may still be set from an earlier load, and
        // the wait would then return at once.
        ResetEvent(LoadDoneEvent());
        sendPanel(kMsgCancelLoad, 0, 0);
        WaitForSingleObject(LoadDoneEvent(), kLoaderWaitMs);
    }

    if (nextIsBrowser || leftBrowser_)
        filesChanged_ = 0;
    // The reload passes no path, so SetFolder sends the current folder again. If the panel was
    // hidden in this switch the flag stays set, and a later switch can do the reload.
    if (filesChanged_ && !justHidden) {
        Interface(kReloadFolder, 0, 0, 0);
        filesChanged_ = 0;
    }
}

}  // namespace glance
