/*
 * Runs the folder tree window of the browser: it hosts the tree control, turns items into folder
 * paths and finds items by folder. Window messages come in through a table of small functions that
 * unpack the parameters and call the FolderTree methods. Tree notifications meet in OnNotify,
 * which handles some itself and passes the others on to the main screen. Most lookups rest on
 * GetRootIndex, which tells the desktop branch from the plugin branches, and on GetItemPath. A
 * folder watcher reports from its own thread; its reports are posted to the window as heap copies,
 * and the window's thread frees them.
 */
#include "FolderTree.h"

#include "TreeCtrl.h"
#include "TreeEnvironment.h"
#include "TreeIds.h"
#include "model/FolderWatcher.h"
#include "model/PhotoList.h"
#include "model/SourcePluginHost.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"
#include "tree_p.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"
#include "util/ShellOps.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace browser {

using namespace tree_detail;

namespace {

// Set by the constructor to the tree built last. The destructor clears it only if it still points
// to the dying tree, so a newer one stays current.
FolderTree* g_current = nullptr;
// The window the watcher's thread posts to, and the folder it watches.
std::atomic<HWND> g_watchWindow{nullptr};
// Guards g_watchedFolder, which StartWatching writes and the watcher's callback copies on another
// thread. The window handle is atomic and needs no lock.
std::mutex g_watchLock;
std::string g_watchedFolder;

FolderTree* self(UserWnd* w) { return static_cast<FolderTree*>(w); }

LRESULT callDestroy(UserWnd* w, WPARAM, LPARAM) { return self(w)->OnDestroy(); }
LRESULT callNotify(UserWnd* w, WPARAM, LPARAM l) { return self(w)->OnNotify(reinterpret_cast<NMHDR*>(l)); }
LRESULT callErase(UserWnd* w, WPARAM wp, LPARAM l) { return self(w)->OnEraseQuery(wp, l); }
LRESULT callDeviceNode(UserWnd* w, WPARAM wp, LPARAM) { return self(w)->OnDeviceSourceNode(wp); }
LRESULT callDeviceChange(UserWnd* w, WPARAM wp, LPARAM) { return self(w)->OnDeviceChange(wp); }
LRESULT callRemovable(UserWnd* w, WPARAM wp, LPARAM l) {
    return self(w)->ListRemovableFolders(reinterpret_cast<char*>(wp), static_cast<int>(l));
}
LRESULT callAlbums(UserWnd* w, WPARAM, LPARAM) { return self(w)->PrepareAlbumsNode(); }
LRESULT callReselect(UserWnd* w, WPARAM, LPARAM) { return self(w)->ReselectCurrent(); }
LRESULT callWatched(UserWnd* w, WPARAM, LPARAM l) { return self(w)->OnWatchedChange(reinterpret_cast<char*>(l)); }
// Copy-hook notices arrive as heap copies; the handler frees them.
LRESULT callShellChange(UserWnd* w, WPARAM wp, LPARAM l) { return self(w)->OnShellChange(wp, reinterpret_cast<char*>(l)); }
// The tree's commands are its own; others go where they went before.
LRESULT callCommand(UserWnd* w, WPARAM wp, LPARAM l) {
    // Only the low word is the command id; the high word carries the notification code. Both ends,
    // 160 and 166, belong to the tree.
    if (LOWORD(wp) >= 160 && LOWORD(wp) <= 166)
        return self(w)->OnCommand(LOWORD(wp));
    return self(w)->DefProc(self(w)->GetHwnd(), WM_COMMAND, wp, l);
}
LRESULT callKeyDown(UserWnd* w, WPARAM wp, LPARAM) { return self(w)->OnKeyDown(wp); }
LRESULT callKeyUp(UserWnd* w, WPARAM wp, LPARAM) { return self(w)->OnKeyUp(wp); }
// Mouse messages belong to the drag loop while a drag runs, else they go on
// to the parent as a picture window's do.
LRESULT callMouseMove(UserWnd* w, WPARAM wp, LPARAM l) {
    if (!self(w)->IsDragging())
        return self(w)->DefProc(self(w)->GetHwnd(), WM_MOUSEMOVE, wp, l);
    // The casts to short keep the sign: while the mouse is captured it can be left of or above the
    // window. A low word of 0xFFFB has to become -5, not 65531.
    return self(w)->OnMouseMove(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
}
LRESULT callLButtonUp(UserWnd* w, WPARAM wp, LPARAM l) {
    if (!self(w)->IsDragging())
        return self(w)->DefProc(self(w)->GetHwnd(), WM_LBUTTONUP, wp, l);
    return self(w)->OnLButtonUp();
}
LRESULT callAcquired(UserWnd* w, WPARAM wp, LPARAM) { return self(w)->SaveAcquiredImage(reinterpret_cast<void*>(wp)); }

const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_DESTROY, callDestroy},
    {kMapHandler, WM_NOTIFY, callNotify},
    {kMapHandler, kMsgEraseQuery, callErase},
    {kMapHandler, kMsgDeviceSourceNode, callDeviceNode},
    {kMapHandler, kMsgTreeRefresh, callDeviceChange},
    {kMapHandler, kMsgListRemovableFolders, callRemovable},
    {kMapHandler, kMsgPrepareAlbumsNode, callAlbums},
    {kMapHandler, kMsgReselectCurrent, callReselect},
    {kMapHandler, kMsgWatchedChange, callWatched},
    {kMapHandler, kMsgShellChange, callShellChange},
    {kMapHandler, WM_COMMAND, callCommand},
    {kMapHandler, WM_KEYDOWN, callKeyDown},
    {kMapHandler, WM_KEYUP, callKeyUp},
    {kMapHandler, WM_MOUSEMOVE, callMouseMove},
    {kMapHandler, WM_LBUTTONUP, callLButtonUp},
    {kMapHandler, kMsgSaveAcquiredImage, callAcquired},
    {kMapEnd, 0, nullptr},
};

std::string lastComponent(const std::string& path) {
    // The trailing backslash goes first, or "C:\Photos\" would give an empty name instead of
    // "Photos". A path without any backslash comes back whole.
    std::string p = withoutBackslash(path);
    size_t at = p.find_last_of('\\');
    return at == std::string::npos ? p : p.substr(at + 1);
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    // Both lengths are the prefix's, so only the start of the text is compared. The size test
    // comes first because a shorter text would be read past its end.
    return text.size() >= prefix.size() && CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(),
                                                          static_cast<int>(prefix.size()), prefix.c_str(),
                                                          static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

std::string specialPath(int csidl) {
    char path[MAX_PATH] = "";
    // FALSE means a missing folder is not created. On failure the answer is an empty string, which
    // callers have to test before they use it as a prefix.
    if (!SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE))
        return {};
    return path;
}

void writeCurrentFolder(const char* path) {
    // A null path is written as an empty value, because a null value would make Windows delete the
    // key.
    WritePrivateProfileStringA("USER", "CURRENTFOLDER", path ? path : "", GetIniFilePath());
}

}  // namespace

namespace tree_detail {
std::string myDocuments() { return specialPath(CSIDL_PERSONAL); }
std::string tempFolder() {
    char path[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, path);
    return path;
}
}  // namespace tree_detail

const char* TreeString(int id) {
    // Strings are asked for often and never change while the library is loaded.
    static std::map<int, std::string> cache;
    static HINSTANCE cachedFor = nullptr;
    // The cache holds for one resource library only. When another is loaded the strings are
    // dropped, and with them each pointer TreeString handed out before, so callers should not keep
    // these pointers across such a change.
    if (cachedFor != ResLibrary::Instance()) {
        cache.clear();
        cachedFor = ResLibrary::Instance();
    }
    auto found = cache.find(id);
    if (found != cache.end())
        return found->second.c_str();
    char text[MAX_PATH] = "";
    ResLibrary::LoadString(id, text, MAX_PATH);
    // Map nodes do not move when others are added, so the pointer stays good while the cache
    // grows.
    return cache.emplace(id, text).first->second.c_str();
}

FolderTree* CurrentFolderTree() { return g_current; }

// The base window's map is linked in here, beside the tree's own table of entries.
const MessageMap FolderTree::messageMap = {&PictureWnd::messageMap, kEntries};
const MessageMap* FolderTree::GetMessageMap() const { return &messageMap; }

FolderTree::FolderTree() {
    // Paired with CoUninitialize in the destructor, so the object has to be built and destroyed on
    // the same thread.
    CoInitialize(nullptr);
    g_current = this;
}

FolderTree::~FolderTree() {
    // The order matters: the watcher stops first so that it no longer reports for this tree, then
    // the control goes, and COM is closed last.
    StopWatching();
    tree_.reset();
    CoUninitialize();
    if (g_current == this)
        g_current = nullptr;
}

HWND FolderTree::TreeWindow() const { return tree_ ? tree_->Window() : nullptr; }

HWND FolderTree::CreateTree(DWORD style, const RECT* rect, int id) {
    tree_ = std::make_unique<TreeCtrl>();
    erase_ = 0;
    // TVS_EDITLABELS is what brings the label edit notifications OnNotify handles.
    // TVS_SHOWSELALWAYS keeps the selected folder marked while another window has the focus.
    return tree_->Create(style | TVS_EDITLABELS | TVS_SHOWSELALWAYS, rect, hwnd_, id);
}

LRESULT FolderTree::OnDestroy() {
    char current[MAX_PATH] = "";
    // The folder current at closing is kept as LASTFOLDER, so it survives when CURRENTFOLDER is
    // written again later.
    GetPrivateProfileStringA("USER", "CURRENTFOLDER", "", current, MAX_PATH, GetIniFilePath());
    WritePrivateProfileStringA("USER", "LASTFOLDER", current, GetIniFilePath());
    HWND tree = TreeWindow();
    // The windows around are going too: the clearing is told nobody.
    destroying_ = 1;
    if (tree)
        select(tree, nullptr);
    StopWatching();
    // Another tree may have started watching since, and then the handle is left to it. Clearing it
    // before the queue is emptied makes later reports find no window and free their own copy.
    if (g_watchWindow.load() == hwnd_)
        g_watchWindow = nullptr;
    // Reports the watcher and the copy hook posted and nobody read: their
    // copies are ours to free. A quit message comes through any filter; it is
    // handed back to the queue for the loop that waits for it.
    for (UINT kind : {kMsgWatchedChange, kMsgShellChange}) {
        MSG pending;
        while (PeekMessageA(&pending, hwnd_, kind, kind, PM_REMOVE)) {
            if (pending.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(pending.wParam));
                // Without the break the quit message just put back would be taken out again by the
                // next PeekMessageA, and the loop would not end.
                break;
            }
            delete[] reinterpret_cast<char*>(pending.lParam);
        }
    }
    // The source nodes stand at the top level here (there is no item named
    // string 87), so every top-level item goes with its data.
    if (tree && GetParent(tree) == hwnd_)
        while (HTREEITEM root = firstRoot(tree))
            DeleteTreeItem(tree, root, 1);
    return 0;
}

LRESULT FolderTree::OnEraseQuery(WPARAM wParam, LPARAM lParam) {
    // With wParam 0 the caller stores the flag given in lParam, with 1 it reads the flag, and any
    // other value is answered with 1.
    if (wParam == 0) {
        erase_ = static_cast<int>(lParam);
        return 1;
    }
    return wParam == 1 ? erase_ : 1;
}

LRESULT FolderTree::PassOn(NMHDR* header) {
    HWND screen = TreeMainScreenWindow();
    // The main screen may not exist yet or may already be destroyed; the notification then ends
    // here with 0.
    if (!screen || !IsWindow(screen))
        return 0;
    return SendMessageA(screen, WM_NOTIFY, header ? header->idFrom : 0, reinterpret_cast<LPARAM>(header));
}

LRESULT FolderTree::OnNotify(NMHDR* header) {
    HWND tree = TreeWindow();
    // Once OnDestroy has set destroying_, clearing the selection and deleting the items still
    // raise notifications. They are dropped here, so no handler works on a tree that is being
    // taken apart.
    if (!header || destroying_)
        return 0;
    // When the control has been moved under another window, that window gets the notification and
    // nothing is handled here.
    if (tree && GetParent(tree) != hwnd_)
        return SendMessageA(GetParent(tree), WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
    // The cast holds only for codes that carry an NMTREEVIEW, so nm is used just in the drag,
    // expand and selection cases. Cases that return give their own answer; those that break go on
    // to PassOn.
    auto* nm = reinterpret_cast<NMTREEVIEWA*>(header);
    switch (header->code) {
    case NM_RCLICK:
        return ShowContextMenu();
    case NM_KILLFOCUS: {
        // The control's own horizontal position is copied to the parent screen's scroll bar when
        // the two differ. Without a tree -1 marks that there is nothing to copy.
        int position = tree ? GetScrollPos(tree, SB_HORZ) : -1;
        HWND screen = GetParent(hwnd_);
        int lo = 0, hi = 0, bar = 0;
        if (position >= 0 && TrlGetScrollInfo(screen, kTreeScrollH, &lo, &hi, &bar) && bar != position)
            TrlSetScrollPos(screen, kTreeScrollH, position);
        break;
    }
    case TVN_ENDLABELEDITA:
        return OnEndLabelEdit(reinterpret_cast<NMTVDISPINFOA*>(header));
    case TVN_BEGINLABELEDITA:
        return OnBeginLabelEdit(reinterpret_cast<NMTVDISPINFOA*>(header));
    case TVN_BEGINDRAGA:
        BeginDrag(nm);
        break;
    case TVN_ITEMEXPANDEDA:
        erase_ = 0;
        break;
    case TVN_ITEMEXPANDINGA:
        // The flag goes up before the node is filled and comes down again at TVN_ITEMEXPANDED, so
        // erase queries in between are answered with 1.
        erase_ = 1;
        OnItemExpanding(nm);
        // A node that is still empty after OnItemExpanding is marked as having no children.
        if (tree && !firstChild(tree, nm->itemNew.hItem))
            setChildren(tree, nm->itemNew.hItem, 0);
        break;
    case TVN_SELCHANGEDA:
        if (!g_KeepPathList)
            TreeClearPathList();
        OnSelChanged(nm);
        if (!g_AlbumAlreadySaved)
            OnAlbumLeft(nm);
        // The flag holds for one selection change only: it skips OnAlbumLeft once and is then
        // reset.
        g_AlbumAlreadySaved = 0;
        break;
    default:
        break;
    }
    return PassOn(header);
}

// Climbs to the top-level item and identifies it by its label: the desktop string gives
// kDesktopRoot, any other text is looked up among the plugins by name. A top-level label must
// therefore keep matching its string or plugin name. Callers take a negative answer as no known
// root.
int FolderTree::GetRootIndex(HTREEITEM item) {
    HWND tree = TreeWindow();
    if (!tree || !item)
        return -1;
    HTREEITEM top = item;
    for (HTREEITEM up = parentOf(tree, top); up; up = parentOf(tree, up))
        top = up;
    std::string text = itemText(tree, top);
    if (text == TreeString(kStrDesktop))
        return kDesktopRoot;
    return SourcePlugins().FindByName(text.c_str());
}

// The buffer must hold MAX_PATH characters. It is emptied first and stays empty if no source can
// name the item. The return value is the root index, not a sign that a path was found.
int FolderTree::GetItemPath(char* buffer, HTREEITEM item, int remember) {
    if (!buffer)
        return -1;
    buffer[0] = '\0';
    HWND tree = TreeWindow();
    int root = GetRootIndex(item);
    TreeNodeRecord* record = root >= 0 ? RecordOf(tree, item) : nullptr;
    if (root >= 0) {
        // Items under a plugin that carry no record have no shell ID list, so the plugin itself is
        // asked for the path.
        if (!record && root != kDesktopRoot) {
            SourcePlugin* plugin = SourcePlugins().At(root);
            LPARAM param = itemParam(tree, item);
            char path[MAX_PATH] = "";
            std::string text = itemText(tree, item);
            if (plugin && SourcePluginHost::ItemSelected(plugin->module, text.c_str(), nullptr, path, param))
                lstrcpynA(buffer, path, MAX_PATH);
        } else if (!parentOf(tree, item)) {
            SHGetSpecialFolderPathA(nullptr, buffer, CSIDL_DESKTOP, FALSE);
        } else if (record) {
            SHGetPathFromIDListA(record->absolute, buffer);
        }
    }
    std::string path = buffer;
    // Paths leave here without a trailing backslash, drive roots included: "C:\" becomes "C:".
    // Code that needs a prefix or a drive root has to put it back.
    if (path.size() > 1 && path.back() == '\\')
        path.pop_back();
    lstrcpynA(buffer, path.c_str(), MAX_PATH);
    if (buffer[0])
        ResolveNetworkPlace(buffer);
    // This global is overwritten on every call that gets this far, even with remember at 0 and
    // even with an empty path. Only the write to the ini file depends on remember.
    lstrcpynA(g_LastItemPath, buffer, MAX_PATH);
    if (remember)
        writeCurrentFolder(buffer);
    return root;
}

int FolderTree::GetSelectionPath(char* buffer, NMTREEVIEWA* notification, int remember) {
    if (!buffer)
        return -1;
    buffer[0] = '\0';
    HTREEITEM item = notification ? notification->itemNew.hItem : nullptr;
    HWND tree = TreeWindow();
    int root = GetRootIndex(item);
    SourcePlugin* plugin = SourcePlugins().At(root);
    // Items of the removable drives plugin are asked for here with the notification passed along,
    // which GetItemPath cannot do.
    if (plugin && std::strcmp(plugin->descriptionName, TreeString(kStrRemovablePlugin)) == 0) {
        std::string text = itemText(tree, item);
        char scratch[MAX_PATH] = "";
        // The path from this first call is thrown away. Whether the item has a record is tested
        // only after it: without one the plugin is asked again for the real buffer, with one
        // GetItemPath takes over.
        SourcePluginHost::ItemSelected(plugin->module, text.c_str(), notification, scratch, 0);
        if (!RecordOf(tree, item)) {
            SourcePluginHost::ItemSelected(plugin->module, text.c_str(), notification, buffer, 0);
            std::string path = buffer;
            if (path.size() > 1 && path.back() == '\\')
                path.pop_back();
            lstrcpynA(buffer, path.c_str(), MAX_PATH);
            lstrcpynA(g_LastItemPath, buffer, MAX_PATH);
            if (remember)
                writeCurrentFolder(buffer);
            return root;
        }
    }
    return GetItemPath(buffer, item, remember);
}

// Answers a kind from 1 to 7, or 0 for an item without a path or outside the listed folders. With
// contains set, the folder may occur anywhere in the path and case counts; the whole-path
// comparison ignores case.
int FolderTree::GetFolderKind(HTREEITEM item, int contains) {
    char path[MAX_PATH] = "";
    GetItemPath(path, item, 0);
    std::string p = path;
    if (p.size() > 1 && p.back() == '\\')
        p.pop_back();
    const std::string docs = withBackslash(myDocuments());
    const std::string temp = tempFolder();
    char albums[MAX_PATH] = "";
    GetAlbumsTempFolder(albums);
    const std::string entries[8] = {"",
                                    docs,
                                    docs,
                                    albums,
                                    docs + "Brelvix Internet Files",
                                    docs + "Brelvix PDA Files",
                                    withBackslash(temp),
                                    docs};
    if (browseOnly_) {
        // The mini browser's table: six folders, tried in their order.
        const std::string mini[7] = {"",
                                     docs + "My Pictures",
                                     docs + "My Collections",
                                     albums,
                                     docs + "Brelvix Internet Files",
                                     docs + "Brelvix PDA Files",
                                     withBackslash(temp) + "SelectFiles"};
        if (p.empty())
            return 0;
        // Kinds 1 and 2 are folders inside My Documents in this table and there is no 7, so a kind
        // has to be read together with browseOnly_.
        for (int k = 1; k <= 6; ++k) {
            const std::string& folder = mini[k];
            // An empty folder is found at position 0 of every path, and a bare backslash in nearly
            // every one. Either would claim folders that have nothing to do with it.
            if (folder.empty() || folder == "\\")
                continue;
            if ((contains && p.find(folder) != std::string::npos) || lstrcmpiA(p.c_str(), folder.c_str()) == 0)
                return k;
        }
        return 0;
    }
    // The specific folders first: with `contains`, My Documents (1, 2, 7)
    // would otherwise take every folder inside it, 4 and 5 included.
    static const int kOrder[] = {3, 4, 5, 1, 2, 6, 7};
    if (p.empty())
        return 0;
    for (int k : kOrder) {
        const std::string& folder = entries[k];
        if (folder.empty() || folder == "\\")
            continue;
        if (contains ? p.find(folder) != std::string::npos : lstrcmpiA(p.c_str(), folder.c_str()) == 0)
            return k;
    }
    return 0;
}

// With byText the labels are compared, otherwise the names taken from the children's paths; case
// is ignored in both. Each path probe rewrites g_LastItemPath, though remember is 0 and the stored
// current folder stays.
HTREEITEM FolderTree::FindChildItem(HWND tree, HTREEITEM parent, const char* name, int byText) {
    if (!tree || !parent || !name)
        return nullptr;
    HTREEITEM docs = byText ? nullptr : FindMyDocumentsNode();
    std::string docsPrefix = withBackslash(myDocuments());
    for (HTREEITEM child = firstChild(tree, parent); child; child = nextSibling(tree, child)) {
        std::string key;
        if (byText) {
            key = itemText(tree, child);
        } else {
            char path[MAX_PATH] = "";
            GetItemPath(path, child, 0);
            key = path;
            // Directly under My Documents the whole remainder after its prefix is the name: with
            // "C:\Docs\" the child "C:\Docs\Trip" gives "Trip". Elsewhere the last component is
            // enough.
            if (parent == docs && startsWithNoCase(key, docsPrefix))
                key = key.substr(docsPrefix.size());
            else
                key = lastComponent(key);
        }
        if (lstrcmpiA(key.c_str(), name) == 0)
            return child;
    }
    return nullptr;
}

HTREEITEM FolderTree::FindDesktopRoot() { return rootNamed(TreeWindow(), TreeString(kStrDesktop)); }
HTREEITEM FolderTree::FindSecondRoot() { return rootNamed(TreeWindow(), TreeString(kStrSourcesRoot)); }

HTREEITEM FolderTree::FindSourceNode(int stringId) {
    HWND tree = TreeWindow();
    HTREEITEM second = FindSecondRoot();
    // Without the second root the source nodes stand at the top level, so the search runs over the
    // top-level items instead.
    HTREEITEM first = second ? firstChild(tree, second) : firstRoot(tree);
    for (HTREEITEM item = first; item; item = nextSibling(tree, item))
        if (lstrcmpiA(itemText(tree, item).c_str(), TreeString(stringId)) == 0)
            return item;
    return nullptr;
}

HTREEITEM FolderTree::FindDeviceSourceNode() { return rootNamed(TreeWindow(), TreeString(kStrDevicePlugin)); }

HTREEITEM FolderTree::FindMyDocumentsNode() {
    HWND tree = TreeWindow();
    HTREEITEM desktop = FindDesktopRoot();
    // The node is recognised by the folder its record points to and not by its label, which the
    // shell may show under another name.
    std::string docs = withoutBackslash(myDocuments());
    for (HTREEITEM child = firstChild(tree, desktop); child; child = nextSibling(tree, child)) {
        TreeNodeRecord* record = RecordOf(tree, child);
        char path[MAX_PATH] = "";
        if (record && SHGetPathFromIDListA(record->absolute, path) && lstrcmpiA(withoutBackslash(path).c_str(), docs.c_str()) == 0)
            return child;
    }
    return nullptr;
}

namespace {
HTREEITEM desktopChildLike(HWND tree, HTREEITEM desktop, int csidl) {
    LPITEMIDLIST special = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &special)) || !special)
        return nullptr;
    HTREEITEM found = nullptr;
    for (HTREEITEM child = firstChild(tree, desktop); child && !found; child = nextSibling(tree, child)) {
        TreeNodeRecord* record = RecordOf(tree, child);
        // The size field cb counts its own two bytes, so the comparison covers the whole first ID.
        // Testing for equal sizes first keeps memcmp inside both lists.
        if (record && record->relative && record->relative->mkid.cb == special->mkid.cb &&
            std::memcmp(record->relative, special, special->mkid.cb) == 0)
            found = child;
    }
    // The shell allocated this list and the caller has to free it; the loop ends through its
    // condition instead of a return so that this line is reached.
    CoTaskMemFree(special);
    return found;
}
}  // namespace

HTREEITEM FolderTree::FindMyComputerNode() { return desktopChildLike(TreeWindow(), FindDesktopRoot(), CSIDL_DRIVES); }
HTREEITEM FolderTree::FindNetworkNode() { return desktopChildLike(TreeWindow(), FindDesktopRoot(), CSIDL_NETWORK); }

namespace {
HTREEITEM childWithDrive(FolderTree& window, HWND tree, HTREEITEM parent, const char* drive) {
    if (!parent || !drive)
        return nullptr;
    // The backslash is dropped on both sides, so "D:" and "D:\" find the same node.
    std::string wanted = withoutBackslash(drive);
    for (HTREEITEM child = firstChild(tree, parent); child; child = nextSibling(tree, child)) {
        char path[MAX_PATH] = "";
        window.GetItemPath(path, child, 0);
        if (lstrcmpiA(withoutBackslash(path).c_str(), wanted.c_str()) == 0)
            return child;
    }
    return nullptr;
}
}  // namespace

HTREEITEM FolderTree::FindDriveNode(const char* drive) {
    return childWithDrive(*this, TreeWindow(), FindMyComputerNode(), drive);
}
HTREEITEM FolderTree::FindRemovableDriveNode(const char* drive) {
    return childWithDrive(*this, TreeWindow(), FindSourceNode(kStrRemovablePlugin), drive);
}

// The same folder can show both under the desktop and under a source node. This finds the other
// item for it: a start node in the opposite branch is chosen, then the rest of the path is walked
// down by name. Null means there is no such item or its branch does not reach that far.
HTREEITEM FolderTree::FindTwinItem(HWND tree, HTREEITEM item) {
    if (!tree || !item)
        return nullptr;
    // The item's path is only looked at here: it is not stored as the
    // current folder, which a rename or a change notice probing the tree
    // would otherwise overwrite (with a write to disk for each probe).
    char buffer[MAX_PATH] = "";
    int root = GetItemPath(buffer, item, 0);
    // The closing backslash makes the prefix tests stop at a folder boundary: "C:\Docs2\" does not
    // start with "C:\Docs\".
    std::string path = withBackslash(buffer);
    std::string docs = withBackslash(myDocuments());
    std::string favorites = specialPath(CSIDL_FAVORITES);
    if (!favorites.empty())
        favorites = withBackslash(favorites);
    if (!buffer[0])
        return nullptr;
    std::string drive = path.substr(0, 2);
    HTREEITEM start = nullptr;
    std::string rest;
    bool found = false;
    // Without an item named string 87 the top level is the second root.
    bool topLevel = false;
    if (startsWithNoCase(path, docs)) {
        if (path.size() == docs.size())
            return nullptr;
        start = root == kDesktopRoot ? FindSecondRoot() : FindMyDocumentsNode();
        topLevel = root == kDesktopRoot && !start;
        // For "C:\Docs\Trip\Rome\" with My Documents at "C:\Docs\" the rest is "Trip\Rome\", which
        // the loop below takes as "Trip" and then "Rome".
        rest = path.substr(docs.size());
        found = true;
    } else if (PathHasDrive(path.c_str()) && GetDriveTypeA((drive + "\\").c_str()) == DRIVE_REMOVABLE) {
        // Drops the drive and its backslash, so "E:\Pics\" leaves "Pics\". For the drive root
        // itself nothing is left to walk.
        rest = path.size() > 3 ? path.substr(3) : "";
        start = root != kDesktopRoot ? FindDriveNode(drive.c_str()) : FindRemovableDriveNode(drive.c_str());
        found = true;
    }
    // Deliberately not an else: a Favorites folder that lies inside My Documents replaces the
    // start and rest chosen above.
    if (!favorites.empty() && startsWithNoCase(path, favorites)) {
        if (root != kDesktopRoot) {
            // Under the desktop there is no direct node for Favorites, so it is reached from its
            // drive: "C:\Home\Favorites\" goes through "Home" and "Favorites". A part that is not
            // found makes the start null.
            HTREEITEM at = FindDriveNode(favorites.substr(0, 2).c_str());
            std::string walk = favorites.size() > 3 ? favorites.substr(3) : "";
            size_t from = 0;
            while (at && from < walk.size()) {
                size_t end = walk.find('\\', from);
                at = FindChildItem(tree, at, walk.substr(from, end - from).c_str(), 0);
                from = end == std::string::npos ? walk.size() : end + 1;
            }
            start = at;
        } else {
            start = FindSourceNode(kStrFavorites);
        }
        if (path.size() == favorites.size())
            return start;
        rest = path.substr(favorites.size());
        found = true;
    }
    if (!found || (!start && !topLevel))
        return nullptr;
    HTREEITEM at = start;
    size_t from = 0;
    bool first = true;
    // At the top level there is no start node, so the first step is let through with a null item;
    // after it a null item ends the walk.
    while ((at || (first && topLevel)) && from < rest.size()) {
        size_t end = rest.find('\\', from);
        if (end == std::string::npos)
            end = rest.size();
        std::string part = rest.substr(from, end - from);
        if (first && topLevel) {
            at = nullptr;
            for (HTREEITEM top = firstRoot(tree); top && !at; top = nextSibling(tree, top)) {
                char topPath[MAX_PATH] = "";
                // The item itself is skipped because it would match its own name, and the desktop
                // root because the twin is wanted outside that branch.
                if (top == item || GetRootIndex(top) == kDesktopRoot)
                    continue;
                GetItemPath(topPath, top, 0);
                if (topPath[0] && lstrcmpiA(lastComponent(topPath).c_str(), part.c_str()) == 0)
                    at = top;
            }
        } else {
            at = FindChildItem(tree, at, part.c_str(), 0);
        }
        first = false;
        from = end + 1;
    }
    // A walk that never left the start or came back to the item itself has found no twin.
    return at == start || at == item ? nullptr : at;
}

int IsSupportedImageFile(const char* path) {
    static const char* const kExtensions[] = {".bmp", ".pcd", ".lnk", ".jpg", ".jpeg", ".vlf", ".tif",
                                              ".tiff", ".wmf", ".psd", ".pcx", ".tga", ".png", ".fpx"};
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    // The last dot may belong to a folder, as in "C:\a.b\file"; the backslash after it shows that
    // the file has no extension. The length test turns away long endings before the list is
    // compared.
    if (!dot || std::strchr(dot, '\\') || std::strlen(dot) > 8)
        return 0;
    for (const char* extension : kExtensions)
        if (lstrcmpiA(dot, extension) == 0)
            return 1;
    // GIF counts as supported only while the no-GIF setting is 0, so it is kept out of the table.
    return lstrcmpiA(dot, ".gif") == 0 && TreeNoGifSetting() == 0;
}

// Without a path the selected item's folder is used, and that way it is also stored as the current
// folder. An empty path, or one that is not an existing directory, returns early and leaves the
// running watch as it was.
void FolderTree::StartWatching(const char* path) {
    char current[MAX_PATH] = "";
    if (path)
        lstrcpynA(current, path, MAX_PATH);
    else if (HWND tree = TreeWindow())
        GetItemPath(current, caret(tree), 1);
    if (!current[0])
        return;
    // Stays 0, meaning no subfolders, when there is no parent or the parent does not fill it in.
    int subfolders = 0;
    if (HWND parent = GetParent(hwnd_))
        SendMessageA(parent, kMsgQuery, kQueryIncludeSubfolders, reinterpret_cast<LPARAM>(&subfolders));
    DWORD attributes = GetFileAttributesA(current);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    lstrcpynA(g_TreeCurrentFolder, current, MAX_PATH);
    {
        std::lock_guard<std::mutex> lock(g_watchLock);
        g_watchedFolder = current;
    }
    // The request below points into this member and not into the local buffer, so the path
    // outlives the call.
    std::memset(watchPath_, 0, sizeof watchPath_);
    lstrcpynA(watchPath_, current, MAX_PATH - 1);
    watchSubfolders_ = subfolders;
    // The window and the folder are set before Start, so that the first report already finds both.
    g_watchWindow = hwnd_;
    WatchRequest request = {watchPath_, subfolders, FILE_NOTIFY_CHANGE_FILE_NAME, &FolderTree::OnWatchedFileChange};
    // The process's watcher lives to the end of the process; it is made only
    // when a folder is really watched.
    if (!watcher_)
        watcher_ = GetFolderWatcher();
    if (watcher_)
        watcher_->Start(&request);
}

void FolderTree::StopWatching() {
    // The pointer stays null until a folder has been watched. The watcher belongs to the process,
    // so it is stopped here but not deleted.
    if (watcher_)
        watcher_->Stop();
}

// Called on the watcher's thread, so it touches only atomics, the locked folder name and the
// message queue. A named file that is no supported image is ignored; a null path counts as a
// change.
int FolderTree::OnWatchedFileChange(const char* path) {
    if (path && !IsSupportedImageFile(path))
        return 1;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_watchLock);
        // Copied so that the lock is not held while other functions are called or a message is
        // posted.
        folder = g_watchedFolder;
    }
    if (g_ShellOpInProgress.load()) {
        NoteShellOpFolderChange(folder.c_str());
        return 1;
    }
    // While the photo list has the shell delete its selection, the list
    // corrects itself afterwards: the change is only noted for it.
    if (g_ShellDeleteInProgress.load()) {
        g_ShellDeleteChanged.store(1);
        return 1;
    }
    TreeFolderChangedFlag().exchange(1);
    // Posted, never sent: the window thread may be joining this thread in
    // StopWatching, and a send would wait for it for ever.
    HWND window = g_watchWindow.load();
    char* copy = new char[folder.size() + 1];
    std::memcpy(copy, folder.c_str(), folder.size() + 1);
    // A posted copy belongs to the receiver, OnWatchedChange or the clearing in OnDestroy. If
    // there is no window or the post fails, nobody else will free it, so it is freed here.
    if (!window || !PostMessageA(window, kMsgWatchedChange, 0, reinterpret_cast<LPARAM>(copy)))
        delete[] copy;
    return 1;
}

LRESULT FolderTree::OnWatchedChange(char* path) {
    if (!path)
        return 0;
    // Without a main screen the tree's own screen hears it (it passes 2038 on).
    HWND screen = TreeMainScreenWindow();
    if (!screen)
        screen = GetParent(hwnd_);
    if (screen && IsWindow(screen))
        SendMessageA(screen, kMsgNewCurrentFolder, 0, reinterpret_cast<LPARAM>(path));
    // SendMessageA returns only after the screen has handled the message, so the copy can go now.
    // It is freed even when no screen was there to hear it.
    delete[] path;
    return 1;
}

LRESULT FolderTree::ScrollTree(int bar, int position) {
    // The flag is up only for the length of the scroll: erase queries that arrive during ScrollTo
    // are answered with 1 by OnEraseQuery.
    erase_ = 1;
    LRESULT answer = tree_ ? tree_->ScrollTo(bar, position) : 0;
    erase_ = 0;
    return answer;
}

}  // namespace browser
