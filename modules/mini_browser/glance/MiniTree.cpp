/*
 * Runs a browse-only folder tree and tells the panel which folder is picked in it. Window messages
 * arrive through a table of small functions that cast to MiniFolderTree. A selection change
 * restarts a watch thread on the chosen folder and sends its path to the panel; the thread then
 * posts to the panel when file names in that folder change. The tree object, the stop event and
 * the current folder are globals, the last two shared with the thread. MakeMiniTreeHost has to
 * come before EnsureMiniTree, which gives null while there is no host window.
 */
#include "MiniTree.h"

#include "GlanceIds.h"
#include "GlancePanel.h"
#include "MiniAlbumObject.h"
#include "director/SharedObj.h"
#include "model/SourcePluginHost.h"
#include "support/ModuleShell.h"
#include "support/UserWnd.h"
#include "tree/TreeCtrl.h"
#include "tree/TreeIds.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace glance {

namespace {

using browser::FolderTree;

constexpr DWORD kTreeStyle = 0x54010003;  // child, visible, clip siblings, tab stop, buttons, lines
constexpr int kTreeId = 111;
constexpr int kStrInternetPhotosPlugin = 92;

MiniFolderTree* g_tree = nullptr;
// A manual-reset event that successive watches reuse. The constructor makes it when there is none
// and OnMiniDestroy closes it, so no watch can start between the two.
HANDLE g_stopEvent = nullptr;
// Static storage matters here: the watch thread posts this buffer's address, and the message may
// be handled long after the post.
char g_currentFolder[MAX_PATH] = "";

HTREEITEM nextItem(HWND tree, HTREEITEM item, UINT how) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}
void expandItem(HWND tree, HTREEITEM item, UINT how) {
    if (item)
        SendMessageA(tree, TVM_EXPAND, how, reinterpret_cast<LPARAM>(item));
}
// Null is passed on rather than skipped as in expandItem, because selecting null is how the
// selection is cleared.
void selectItem(HWND tree, HTREEITEM item) {
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// Null and "" count as no folder without asking the file system. A path that does not exist gives
// INVALID_FILE_ATTRIBUTES, whose bits are all set, so it must be ruled out before the directory
// bit is tested.
bool isFolder(const char* path) {
    DWORD attributes = path && *path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Drops trailing backslashes but leaves at least one character: "C:\" becomes "C:", and a lone "\"
// stays.
std::string withoutBackslash(std::string s) {
    while (s.size() > 1 && s.back() == '\\')
        s.pop_back();
    return s;
}
// "C:\Photos\" gives "Photos", while "C:\" has no separator left after trimming and gives "C:".
std::string lastComponent(const std::string& path) {
    std::string p = withoutBackslash(path);
    size_t at = p.find_last_of('\\');
    return at == std::string::npos ? p : p.substr(at + 1);
}

// The tree's shared-object calls go through the director.
long directorSender(long object, unsigned long message, unsigned long subCode, long w, long l) {
    return InterfaceOBJ(object, static_cast<unsigned>(message), static_cast<unsigned>(subCode), w, l);
}

// The cast is unchecked. It holds because these functions are reached only through kEntries, which
// belongs to MiniFolderTree's own map.
MiniFolderTree* self(UserWnd* w) { return static_cast<MiniFolderTree*>(w); }
LRESULT callDestroy(UserWnd* w, WPARAM, LPARAM) { return self(w)->OnMiniDestroy(); }
LRESULT callNotify(UserWnd* w, WPARAM, LPARAM l) { return self(w)->OnMiniNotify(reinterpret_cast<NMHDR*>(l)); }
LRESULT callErase(UserWnd* w, WPARAM wp, LPARAM l) { return self(w)->OnEraseQuery(wp, l); }
LRESULT callShellChange(UserWnd* w, WPARAM wp, LPARAM l) {
    return self(w)->OnMiniShellChange(wp, reinterpret_cast<char*>(l));
}
LRESULT callDeviceNode(UserWnd* w, WPARAM wp, LPARAM) { return self(w)->OnDeviceSourceNode(wp); }
LRESULT callDeviceChange(UserWnd* w, WPARAM, LPARAM) {
    self(w)->RefreshDrives();
    return 1;
}
LRESULT callStopWatching(UserWnd* w, WPARAM, LPARAM) {
    self(w)->StopMiniWatch();
    return 1;
}
// Commands, drags and keys reach the window but have no effect here.
LRESULT callNothing(UserWnd*, WPARAM, LPARAM) { return 0; }

const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_DESTROY, callDestroy},
    {kMapHandler, WM_NOTIFY, callNotify},
    {kMapHandler, browser::kMsgShellChange, callShellChange},
    {kMapHandler, browser::kMsgEraseQuery, callErase},
    {kMapHandler, browser::kMsgDeviceSourceNode, callDeviceNode},
    {kMapHandler, browser::kMsgTreeRefresh, callDeviceChange},
    {kMapHandler, kMsgStopWatching, callStopWatching},
    {kMapHandler, WM_COMMAND, callNothing},
    {kMapHandler, WM_MOUSEMOVE, callNothing},
    {kMapHandler, WM_LBUTTONUP, callNothing},
    {kMapHandler, WM_KEYDOWN, callNothing},
    {kMapHandler, WM_KEYUP, callNothing},
    {kMapEnd, 0, nullptr},
};

}  // namespace

// The map links straight to PictureWnd's, so FolderTree's handling of a message is reached through
// a row in kEntries that calls it.
const MessageMap MiniFolderTree::messageMap = {&PictureWnd::messageMap, kEntries};
const MessageMap* MiniFolderTree::GetMessageMap() const { return &messageMap; }

const char* MiniCurrentFolder() { return g_currentFolder; }

MiniFolderTree::MiniFolderTree() {
    browseOnly_ = 1;
    if (!g_stopEvent)
        g_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

MiniFolderTree::~MiniFolderTree() { StopMiniWatch(); }

// The thread has to be stopped before the event is closed, since it waits on that handle and
// StopMiniWatch signals it. With the event null, StartMiniWatch returns early until a new
// MiniFolderTree is constructed.
LRESULT MiniFolderTree::OnMiniDestroy() {
    OnDestroy();
    StopMiniWatch();
    if (g_stopEvent) {
        CloseHandle(g_stopEvent);
        g_stopEvent = nullptr;
    }
    return 0;
}

LRESULT MiniFolderTree::OnMiniNotify(NMHDR* header) {
    HWND tree = TreeWindow();
    if (!header || destroying_)
        return 0;
    // While the control sits in another host, its notifications are handed to that parent and the
    // parent's answer is returned; nothing below runs for them.
    if (tree && IsWindow(tree) && GetParent(tree) != hwnd_ && header->hwndFrom == tree)
        return SendMessageA(GetParent(tree), WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
    auto* nm = reinterpret_cast<NMTREEVIEWA*>(header);
    bool ours = tree && header->hwndFrom == tree;
    // Notifications from other windows are mapped to 0, which matches no case, so they skip the
    // tree handling and go on to the panel.
    switch (ours ? header->code : 0) {
    case TVN_BEGINLABELEDITA:
        // A nonzero answer cancels the label edit; the panel does not hear of it.
        return 1;
    case TVN_ITEMEXPANDEDA:
        erase_ = 0;
        break;
    case TVN_ITEMEXPANDINGA:
        erase_ = 1;
        OnItemExpanding(nm);
        // When the item still has no child after OnItemExpanding, its child count is set to 0 (the
        // struct is zeroed), which takes away the expand button.
        if (!nextItem(tree, nm->itemNew.hItem, TVGN_CHILD)) {
            TVITEMA item = {};
            item.mask = TVIF_CHILDREN | TVIF_HANDLE;
            item.hItem = nm->itemNew.hItem;
            SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        break;
    case TVN_SELCHANGEDA:
        // skipOnce_ is normally 1. SelectRememberedQuietly sets it to 0 so that one change passes
        // unhandled, and that change sets it back to 1.
        if (skipOnce_) {
            ClearSelectionList();
            OnMiniSelChanged(nm);
            OnAlbumLeft(nm);
        } else {
            skipOnce_ = 1;
        }
        break;
    default:
        break;
    }
    HWND panel = PanelWindow();
    return panel ? SendMessageA(panel, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

// Restarts the watch on the selected path, then sends the path to the panel with a word describing
// its source: area in the high half, mode in the low half. The default 0x10001 is area 1, mode 1,
// and serves the desktop root, a negative root and a root without a plugin.
int MiniFolderTree::OnMiniSelChanged(NMTREEVIEWA* notification) {
    char path[MAX_PATH] = "";
    int root = GetSelectionPath(path, notification, 1);
    StopMiniWatch();
    StartMiniWatch(path);
    WPARAM wParam = 0x10001;
    if (SourcePlugin* plugin = root >= 0 && root != browser::kDesktopRoot ? browser::SourcePlugins().At(root)
                                                                                     : nullptr) {
        // The plugin is recognised by comparing its description with the module's own strings, so
        // the two texts must match exactly.
        const char* name = plugin->descriptionName;
        int mode = 1, area = 1;
        if (std::strcmp(name, browser::TreeString(kStrInternetPhotosPlugin)) == 0)
            mode = 3;
        else if (std::strcmp(name, browser::TreeString(browser::kStrRemovablePlugin)) == 0)
            mode = 2;
        else if (std::strcmp(name, browser::TreeString(browser::kStrInternetPlugin)) == 0)
            mode = 4;
        // Tested apart from the chain above because it replaces both halves: (2 << 16) | 65535
        // gives 0x2FFFF, whereas a removable source gives 0x10002.
        if (std::strcmp(name, browser::TreeString(browser::kStrDevicePlugin)) == 0) {
            area = 2;
            mode = 65535;
        }
        wParam = (static_cast<WPARAM>(area) << 16) | static_cast<WPARAM>(mode);
    }
    // StartMiniWatch leaves the old folder name in place when the path is no folder, so it is
    // emptied here. The panel gets no open message in that case.
    if (!isFolder(path)) {
        g_currentFolder[0] = '\0';
        return 1;
    }
    if (HWND panel = PanelWindow())
        SendMessageA(panel, kMsgOpenFolder, wParam, reinterpret_cast<LPARAM>(path));
    return 1;
}

namespace {

// The path lies below the folder the mini album shows (compared without case).
bool insideAlbumFolder(const std::string& path) {
    char folder[MAX_PATH] = "";
    InterfaceOBJ(kMiniAlbumObjectId, kGetFolder, 0, static_cast<long>(reinterpret_cast<intptr_t>(folder)), 0);
    std::string prefix = folder;
    if (prefix.empty())
        return false;
    if (prefix.back() != '\\')
        prefix += '\\';
    return path.size() > prefix.size() && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, path.c_str(),
                                                         static_cast<int>(prefix.size()), prefix.c_str(),
                                                         static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

}  // namespace

LRESULT MiniFolderTree::OnMiniShellChange(WPARAM code, char* text) {
    bool hidden = !IsWindowVisible(hwnd_);
    // The notice's text is freed by its handling.
    const std::string appeared = text ? text : "";
    LRESULT answer = OnShellChange(code, text);
    // A folder appeared inside the album's folder while the tree is not shown:
    // the album reloads. Folders made elsewhere cannot change it.
    if (code == browser::kCopyNoticeAppeared && hidden && insideAlbumFolder(appeared))
        if (HWND panel = PanelWindow())
            SendMessageA(panel, kMsgOpenFolder, browser::kCopyNoticeAppeared, 0);
    return answer;
}

// Walks down from My Computer, matching one component per level without case: "C:\Photos\Trip"
// becomes "C:", "Photos", "Trip". A path that does not begin with a drive, such as a network path,
// finds nothing. A missing component also ends the walk with 0 rather than selecting the nearest
// parent, and the selection stays cleared.
int MiniFolderTree::SelectFolderByParts(const char* path) {
    HWND tree = TreeWindow();
    if (!tree || !path)
        return 0;
    // Split as UTF-16, so that no trail byte of a double-byte character counts as a backslash.
    std::vector<std::string> parts;
    WCHAR wide[MAX_PATH] = {};
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) > 0) {
        std::u16string rest = wide;
        size_t from = 0;
        while (from < rest.size()) {
            size_t end = rest.find(u'\\', from);
            if (end == std::u16string::npos)
                end = rest.size();
            // Empty components are skipped, so doubled or trailing backslashes do no harm.
            if (end > from) {
                std::u16string part = rest.substr(from, end - from);
                char narrow[MAX_PATH] = "";
                WideCharToMultiByte(CP_ACP, 0, part.c_str(), -1, narrow, MAX_PATH, nullptr, nullptr);
                parts.emplace_back(narrow);
            }
            from = end + 1;
        }
    }
    HTREEITEM found = nullptr;
    // The first part has to be a drive such as "C:", because only the children of My Computer are
    // searched for it.
    if (!parts.empty() && parts[0].size() == 2 && parts[0][1] == ':') {
        HTREEITEM computer = FindMyComputerNode();
        if (computer && !nextItem(tree, computer, TVGN_CHILD))
            expandItem(tree, computer, TVE_EXPAND);
        for (HTREEITEM child = nextItem(tree, computer, TVGN_CHILD); child && computer && !found;
             child = nextItem(tree, child, TVGN_NEXT)) {
            char childPath[MAX_PATH] = "";
            GetItemPath(childPath, child, 0);
            // The drive item's path may end in a backslash, which is trimmed before the comparison
            // because parts[0] has none.
            if (lstrcmpiA(withoutBackslash(childPath).c_str(), parts[0].c_str()) == 0)
                found = child;
        }
        for (size_t i = 1; i < parts.size() && found; ++i) {
            // Expanding comes first because a folder's children may not be loaded until then, and
            // the loop below sees only loaded items.
            expandItem(tree, found, TVE_EXPAND);
            HTREEITEM match = nullptr;
            for (HTREEITEM child = nextItem(tree, found, TVGN_CHILD); child && !match;
                 child = nextItem(tree, child, TVGN_NEXT)) {
                char childPath[MAX_PATH] = "";
                GetItemPath(childPath, child, 0);
                if (lstrcmpiA(lastComponent(childPath).c_str(), parts[i].c_str()) == 0)
                    match = child;
            }
            found = match;
        }
    }
    // A tree view reports no change when the item is already the selected one, so clearing first
    // makes selecting the same folder again count as a change.
    selectItem(tree, nullptr);
    if (found)
        selectItem(tree, found);
    return found ? 1 : 0;
}

void MiniFolderTree::SelectRememberedQuietly() {
    HWND tree = TreeWindow();
    if (!tree || !Tree())
        return;
    // An item already selected gives no change to skip.
    if (nextItem(tree, nullptr, TVGN_CARET) != Tree()->CurrentItem())
        skipOnce_ = 0;
    // The change notification arrives during this call, so OnMiniNotify has already seen the 0.
    // The line below restores 1 even when no notification came; otherwise the user's next
    // selection would be ignored.
    Tree()->SelectCurrent();
    skipOnce_ = 1;
}

void MiniFolderTree::HideToolTip() {
    HWND tree = TreeWindow();
    if (HWND tip = tree ? reinterpret_cast<HWND>(SendMessageA(tree, TVM_GETTOOLTIPS, 0, 0)) : nullptr)
        ShowWindow(tip, SW_HIDE);
}

// Loops until the stop event is signalled or the wait fails. The stop event is first in the array
// because the lowest signalled index is reported, so a stop wins over a folder change that is
// pending at the same time.
DWORD WINAPI MiniFolderTree::WatchThread(void* parameter) {
    auto* tree = static_cast<MiniFolderTree*>(parameter);
    HANDLE handles[2] = {g_stopEvent, tree->notification_};
    for (;;) {
        DWORD which = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (which != WAIT_OBJECT_0 + 1)
            return 0;
        // Asks for the next change before telling the panel, so that files changed while the panel
        // reloads are reported too.
        FindNextChangeNotification(tree->notification_);
        // Posted: the window thread may be waiting for this thread to end.
        if (HWND panel = PanelWindow())
            PostMessageA(panel, kMsgOpenFolder, 0, reinterpret_cast<LPARAM>(g_currentFolder));
    }
}

// Replaces any running watch. A null, empty or non-folder path leaves nothing watched and
// g_currentFolder as it was.
void MiniFolderTree::StartMiniWatch(const char* path) {
    StopMiniWatch();
    if (!path || !*path || !g_stopEvent)
        return;
    if (!isFolder(path))
        return;
    // Set before the watch is tried, so the folder counts as current even when no notification can
    // be had for it. No thread runs at this point, so nothing else reads the buffer from the side.
    lstrcpynA(g_currentFolder, path, MAX_PATH);
    // Only this folder is watched, not its subfolders, and only for files being created, renamed
    // or deleted; a rewritten file does not trigger it.
    notification_ = FindFirstChangeNotificationA(path, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    if (notification_ == INVALID_HANDLE_VALUE || !notification_) {
        notification_ = INVALID_HANDLE_VALUE;
        return;
    }
    thread_ = CreateThread(nullptr, 0, &MiniFolderTree::WatchThread, this, 0, nullptr);
    if (!thread_) {
        // Closed here because StopMiniWatch does nothing without a thread and would leave the
        // handle open.
        FindCloseChangeNotification(notification_);
        notification_ = INVALID_HANDLE_VALUE;
    }
}

// May be called at any time and repeatedly; without a thread it returns at once. It blocks until
// the thread has ended, so the thread must never send a message to the window thread.
void MiniFolderTree::StopMiniWatch() {
    if (!thread_)
        return;
    SetEvent(g_stopEvent);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
    // Closed only after the thread has ended, because the thread waits on this handle and re-arms
    // it.
    if (notification_ != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(notification_);
    notification_ = INVALID_HANDLE_VALUE;
    // The event does not reset itself; left signalled, it would end the next watch thread on its
    // first wait.
    ResetEvent(g_stopEvent);
}

MiniFolderTree* TheMiniTree() { return g_tree; }

// A second call returns the existing host and ignores its pane and area. When the window cannot be
// created the object is deleted and g_tree is null again, so a later call can retry.
MiniFolderTree* MakeMiniTreeHost(HWND pane, const RECT& area) {
    if (g_tree)
        return g_tree;
    g_tree = new MiniFolderTree;
    if (!g_tree->PictureWnd::Create(pane, &area, "", WS_VISIBLE)) {
        delete g_tree;
        g_tree = nullptr;
    }
    return g_tree;
}

// Cheap to call again: a live control is returned as it is. A control that has been destroyed
// since is borrowed or created anew.
MiniFolderTree* EnsureMiniTree() {
    if (!g_tree || !g_tree->GetHwnd())
        return nullptr;
    if (g_tree->TreeWindow() && IsWindow(g_tree->TreeWindow()))
        return g_tree;
    SetSharedObjectSender(&directorSender);
    RECT area = {};
    GetClientRect(g_tree->GetHwnd(), &area);
    HWND held = nullptr;
    // Asked before CreateTree, because the handle that returns does not tell a borrowed control
    // from a new one, and only a new one is to be filled below.
    InterfaceOBJ(kMiniAlbumObjectId, kGetTreeWindow, 0, static_cast<long>(reinterpret_cast<intptr_t>(&held)), 0);
    bool existed = held && IsWindow(held);
    RECT inner = {0, 0, area.right - area.left, area.bottom - area.top};
    HWND control = g_tree->CreateTree(kTreeStyle, &inner, kTreeId);
    InterfaceOBJ(kMiniAlbumObjectId, kSetTreeParent, 0, static_cast<long>(reinterpret_cast<intptr_t>(g_tree->GetHwnd())),
                 0);
    if (!control || existed) {
        // A borrowed control comes at its place in the browser's host.
        FitTreeToHost();
        return g_tree;
    }
    // Made here: the album node is the current item, the desktop's My
    // Documents and My Computer are loaded but shown collapsed.
    if (HTREEITEM album = browser::FindNamedRootItem(control)) {
        expandItem(control, album, TVE_EXPAND);
        g_tree->Tree()->SetCurrentItem(album);
    }
    expandItem(control, g_tree->FindDesktopRoot(), TVE_EXPAND);
    for (HTREEITEM node : {g_tree->FindMyDocumentsNode(), g_tree->FindMyComputerNode()}) {
        expandItem(control, node, TVE_EXPAND);
        expandItem(control, node, TVE_COLLAPSE);
    }
    // Marks the album node without starting a watch or opening a folder in the panel.
    g_tree->SelectRememberedQuietly();
    SetFocus(control);
    FitTreeToHost();
    return g_tree;
}

void FitTreeToHost() {
    if (!g_tree || !g_tree->GetHwnd())
        return;
    HWND control = g_tree->TreeWindow();
    // Only while the control is here: the browser places it in its own host.
    if (!control || !IsWindow(control) || GetParent(control) != g_tree->GetHwnd())
        return;
    RECT client = {};
    GetClientRect(g_tree->GetHwnd(), &client);
    MoveWindowIfChanged(control, &client, 1);
}

// The object is deleted only after DestroyWindow, since WM_DESTROY is still handled by its
// OnMiniDestroy. The destructor's own StopMiniWatch then finds no thread.
void DestroyMiniTree() {
    if (!g_tree)
        return;
    g_tree->StopMiniWatch();
    if (g_tree->GetHwnd() && IsWindow(g_tree->GetHwnd()))
        DestroyWindow(g_tree->GetHwnd());
    delete g_tree;
    g_tree = nullptr;
}

}  // namespace glance
