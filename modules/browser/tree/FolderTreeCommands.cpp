// The folder tree's commands (menu 204 and the keys): new album, new folder,
// delete, rename, copy, paste, cut; renaming folders and albums through the
// control's label editing; the tree update after a folder was copied or moved.
#include "FolderTree.h"

#include "TreeCtrl.h"
#include "TreeEnvironment.h"
#include "TreeIds.h"
#include "folioset/Folioset.h"
#include "support/ModuleShell.h"
#include "tree_p.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace browser {

using namespace tree_detail;

namespace {

// Menu picks and command keys meet in OnCommand, which works on contextItem_ and clears it
// afterwards, so a command that needs an item must have it set beforehand. Copy and cut touch no
// files: they remember a tree item and the cut flag, and the shell operation runs at paste.
// Deleting, pasting and renaming change the disk first and the tree after that succeeded, with
// operation_ telling UpdateAfterTransfer whether the source item goes. An album is a working
// folder plus an ".fls" file of the same name in another folder, so commands on albums have to
// handle both.
constexpr int kMenuTree = 204;
constexpr int kStrNewFolder = 101;
constexpr int kStrNewAlbum = 126;

bool isFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test
    // a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The last component, also for a path that ends in a backslash: both "C:\Photos\Trip" and
// "C:\Photos\Trip\" give "Trip".
std::string lastOf(const std::string& path) {
    std::string p = withoutBackslash(path);
    size_t at = p.find_last_of('\\');
    return at == std::string::npos ? p : p.substr(at + 1);
}

// The parent keeps its backslash, so a new name can be appended directly: "C:\Photos\Trip" gives
// "C:\Photos\". A path without a separator gives "".
std::string folderOf(const std::string& path) {
    std::string p = withoutBackslash(path);
    size_t at = p.find_last_of('\\');
    return at == std::string::npos ? std::string() : p.substr(0, at + 1);
}

// GetKeyState answers a signed short whose high bit means pressed, hence the test for a negative
// value.
bool shiftDown() { return GetKeyState(VK_SHIFT) < 0; }
bool ctrlDown() { return GetKeyState(VK_CONTROL) < 0; }

// A double-NUL list of one path.
std::string listOf(const std::string& path) {
    std::string list = path;
    // This NUL ends the path; the terminator that c_str() supplies behind it ends the list.
    list.push_back('\0');
    return list;
}

// The album folder of the album library, with "\", or "".
std::string albumFileFolder() {
    char folder[MAX_PATH] = "";
    return GetAlbumShareFolder(folder) ? withBackslash(folder) : std::string();
}

// Unlike albumFileFolder this adds no backslash, so NewAlbum puts its own before the album's name.
// "" means there is no such folder and has to be tested before use.
std::string albumsWorkingFolder() {
    char albums[MAX_PATH] = "";
    return GetAlbumsTempFolder(albums) ? std::string(albums) : std::string();
}

// One clean path component: no separators, no "." or "..", no control
// characters, within `limit` characters.
bool isCleanName(const std::string& name, int limit) {
    if (name.empty() || name == "." || name == ".." || static_cast<int>(name.size()) > limit)
        return false;
    // The unsigned type keeps accented letters (bytes from 0x80) from turning negative and being
    // refused as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("\\/:*?\"<>|", c))
            return false;
    return true;
}

// Writes an empty album file through the album library.
bool writeEmptyAlbum(const std::string& file, const std::string& title) {
    char library[MAX_PATH] = "";
    if (!GetFoliosetLibraryPath(library))
        return false;
    HMODULE module = LoadLibraryA(library);
    if (!module)
        return false;
    auto save = reinterpret_cast<FLS_SaveFileProc>(GetProcAddress(module, "FLS_SaveFile"));
    AlbumFileInfo info = {};
    lstrcpynA(info.title, title.c_str(), sizeof info.title);
    // The call has to finish before FreeLibrary, because `save` points into the module; a missing
    // export skips the call but still releases the module.
    bool written = save && save(0, file.c_str(), &info) != 0;
    FreeLibrary(module);
    return written;
}

// The edit control of a label edit refuses the characters no file name may hold.
WNDPROC g_editProc = nullptr;
LRESULT CALLBACK labelFilterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // strchr also finds the terminator when asked for 0, so a zero wParam is excluded separately.
    // Pasted text does not arrive as WM_CHAR characters, which is why OnEndLabelEdit checks the
    // whole name again.
    if (msg == WM_CHAR && wParam < 256 && std::strchr("\\/:*?\"<>|", static_cast<int>(wParam)) && wParam) {
        MessageBeep(0);
        return 0;
    }
    return CallWindowProcA(g_editProc, hwnd, msg, wParam, lParam);
}

}  // namespace

int IsUsefulTransfer(const char* target, const char* source) {
    if (!target || !source || !*target || !*source)
        return 0;
    std::string t = withoutBackslash(target), s = withoutBackslash(source);
    if (lstrcmpiA(t.c_str(), s.c_str()) == 0)
        return 0;
    // True when `inner` lies below `outer`, ignoring case. The length test guarantees a character
    // after the separator, and the backslash test keeps "C:\Pho" from counting as the parent of
    // "C:\Photos". With `direct`, a further backslash means the path lies deeper than one level.
    auto inside = [](const std::string& outer, const std::string& inner, bool direct) {
        if (inner.size() <= outer.size() + 1 || CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, inner.c_str(),
                                                               static_cast<int>(outer.size()), outer.c_str(),
                                                               static_cast<int>(outer.size())) != CSTR_EQUAL)
            return false;
        if (inner[outer.size()] != '\\')
            return false;
        return !direct || inner.find('\\', outer.size() + 1) == std::string::npos;
    };
    // Source C:\A\B into target C:\A is refused, being there already; into C:\A\B\C it is refused,
    // since a folder cannot go into itself. Source C:\A\B\C into C:\A passes, as it lies two
    // levels down.
    if (inside(t, s, true) || inside(s, t, false))
        return 0;
    return 1;
}

void SetItemCutState(HWND tree, HTREEITEM item, int on) {
    if (!tree || !item)
        return;
    TVITEMA tv = {};
    tv.mask = TVIF_HANDLE | TVIF_STATE;
    tv.hItem = item;
    // The mask limits the change to the ghosting bit, so selection and expansion of the item stay
    // as they are.
    tv.stateMask = TVIS_CUT;
    tv.state = on ? TVIS_CUT : 0;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

int FolderTree::IsDriveRoot(HTREEITEM item) {
    char path[MAX_PATH] = "";
    GetItemPath(path, item, 0);
    std::string p = withBackslash(path);
    // "C:" and "C:\" both become the three characters "C:\" here; a longer path or one without the
    // colon is no drive root.
    return p.size() == 3 && p[1] == ':' ? 1 : 0;
}

// Decides whether an item may be deleted, renamed or cut. Top-level items, My Documents, drive
// roots and items without an existing folder are refused. After that the item must have no special
// kind of its own, while the kind found with contains = 1 has to be 0, 1, 2, 3 or 7.
int FolderTree::CanModify(HTREEITEM item) {
    HWND tree = TreeWindow();
    if (!tree || !item || !parentOf(tree, item) || item == FindMyDocumentsNode())
        return 0;
    char path[MAX_PATH] = "";
    GetItemPath(path, item, 0);
    if (!path[0] || !isFolder(withBackslash(path)) || IsDriveRoot(item))
        return 0;
    if (GetFolderKind(item, 0) != 0)
        return 0;
    int kind = GetFolderKind(item, 1);
    if (kind == 1 || kind == 2 || kind == 3 || kind == 7)
        return 1;
    if (kind != 0)
        return 0;
    // The album library's own folder under My Documents stays.
    HTREEITEM docs = FindMyDocumentsNode();
    return !(docs && parentOf(tree, item) == docs && lstrcmpiA(lastOf(path).c_str(), "My Albums") == 0);
}

// Looser than CanModify: drive roots and top-level items are not refused as such, since something
// can be created in a folder that must not itself be renamed or deleted. Copy also uses this test,
// so its callers check IsDriveRoot in addition.
int FolderTree::CanCreateIn(HTREEITEM item) {
    if (!item)
        return 0;
    char path[MAX_PATH] = "";
    GetItemPath(path, item, 0);
    if (!path[0] || !isFolder(withBackslash(path)))
        return 0;
    int kind = GetFolderKind(item, 1);
    return kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 7;
}

LRESULT FolderTree::ShowContextMenu() {
    HWND tree = TreeWindow();
    if (!tree)
        return 1;
    TVHITTESTINFO hit = {};
    GetCursorPos(&hit.pt);
    POINT screen = hit.pt;
    ScreenToClient(tree, &hit.pt);
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (!item)
        return 1;
    int kind = GetFolderKind(item, 1);
    HTREEITEM network = FindNetworkNode();
    bool belowNetwork = false;
    // Climbs from the item to its root, starting with the item itself, so the network node is
    // covered as well as everything below it. Without a network node the loop does not run.
    for (HTREEITEM up = item; up && network; up = parentOf(tree, up))
        belowNetwork = belowNetwork || up == network;
    // `item` is not null here, so a finder that answers null for a missing node cannot match by
    // accident.
    if (kind == 5 || (!parentOf(tree, item) && itemText(tree, item) == TreeString(kStrSourcesRoot)) ||
        item == FindMyComputerNode() || belowNetwork || item == FindDeviceSourceNode() ||
        item == FindSourceNode(kStrRemovablePlugin))
        return 1;
    if (kind == 4)
        return ShowExtensionMenu(item, &screen);
    HMENU menu = ResLibrary::LoadMenu(kMenuTree);
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            DestroyMenu(menu);
        return 1;
    }
    auto grey = [&](UINT id) { EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED); };
    // Outside kind 3 the new album command goes, and paste goes while nothing is remembered.
    // Greying 165 after its deletion is harmless, as EnableMenuItem then finds no such entry.
    if (kind != 3) {
        DeleteMenu(popup, 160, MF_BYCOMMAND);
        if (!clipboardItem_)
            DeleteMenu(popup, 165, MF_BYCOMMAND);
        if (!CanModify(item))
            for (UINT id : {162u, 163u, 166u})
                grey(id);
        if (!CanCreateIn(item))
            for (UINT id : {161u, 165u, 164u})
                grey(id);
        if (IsDriveRoot(item))
            grey(164);
    } else {
        DeleteMenu(popup, 165, MF_BYCOMMAND);
        DeleteMenu(popup, 161, MF_BYCOMMAND);
        // The node that is itself of kind 3 holds the albums, so its delete, rename, cut and copy
        // are greyed; an album below it keeps them.
        if (GetFolderKind(item, 0) == 3)
            for (UINT id : {162u, 163u, 166u, 164u})
                grey(id);
    }
    // Set before the menu opens, because the choice comes back as a separate WM_COMMAND to hwnd_
    // and carries only the command number, not the item.
    contextItem_ = item;
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd_, nullptr);
    DestroyMenu(menu);
    return 1;
}

LRESULT FolderTree::ShowExtensionMenu(HTREEITEM item, const POINT* screenPoint) {
    // No shell extension supplies this folder's menu here: the reduced menu,
    // delete only, at the point.
    if (!item || !screenPoint)
        return 0;
    HMENU menu = ResLibrary::LoadMenu(kMenuTree);
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            DestroyMenu(menu);
        return 0;
    }
    for (UINT id : {165u, 163u, 166u, 161u, 164u, 160u})
        DeleteMenu(popup, id, MF_BYCOMMAND);
    contextItem_ = item;
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, screenPoint->x, screenPoint->y, 0, hwnd_, nullptr);
    DestroyMenu(menu);
    return 1;
}

LRESULT FolderTree::ShowExtensionMenuForCurrent() {
    HWND tree = TreeWindow();
    HTREEITEM current = tree ? caret(tree) : nullptr;
    if (!current || GetFolderKind(current, 1) != 4)
        return 0;
    return ShowExtensionMenu(current, nullptr);
}

LRESULT FolderTree::OnKeyDown(WPARAM key) {
    HWND tree = TreeWindow();
    if (key == VK_CONTROL) {
        // Ctrl turns a running move into a copy. copyByCtrl_ records that the key did it, so
        // OnKeyUp turns back just this change and leaves a copy that came about otherwise.
        // ctrlDown_ makes the auto-repeat of a held key count once.
        if (dragging_ && !ctrlDown_ && operation_ == 1) {
            copyByCtrl_ = 1;
            operation_ = 2;
            SetDragCursor(7);
        }
        ctrlDown_ = 1;
        return 0;
    }
    if (!tree || GetFocus() != tree)
        return 0;
    HTREEITEM current = caret(tree);
    if (!current)
        return 0;
    int kind = GetFolderKind(current, 1);
    // Kinds 4, 5 and 6 get no command keys.
    if (!(kind < 4 || kind == 7))
        return 0;
    int command = 0;
    bool ctrl = ctrlDown();
    switch (key) {
    case VK_INSERT:
        if (kind == 3)
            command = 160;
        else if (CanCreateIn(current))
            command = 161;
        break;
    case VK_DELETE:
        if (CanModify(current))
            command = 162;
        break;
    case 'C':
        if (ctrl && CanCreateIn(current) && !IsDriveRoot(current))
            command = 164;
        break;
    case 'V':
        // The clipboard is not tested here; RunPaste returns at once when nothing is remembered.
        if (ctrl && CanCreateIn(current) && kind != 3)
            command = 165;
        break;
    case 'X':
        if (ctrl && CanModify(current))
            command = 166;
        break;
    case VK_F2:
        if (CanModify(current))
            command = 163;
        break;
    default:
        break;
    }
    if (command) {
        // The keys act on the selected item, handed over the same way as the item under a menu, so
        // OnCommand needs no second path.
        contextItem_ = current;
        OnCommand(command);
    }
    return 0;
}

LRESULT FolderTree::OnKeyUp(WPARAM key) {
    if (key == VK_CONTROL) {
        if (dragging_ && copyByCtrl_) {
            copyByCtrl_ = 0;
            operation_ = 1;
            SetDragCursor(6);
        }
        ctrlDown_ = 0;
    }
    return 0;
}

// Answers 0 when the selected item has no folder on disk. 1 means that the command was run, not
// that a folder was made.
int FolderTree::NewFolderInCurrent() {
    HWND tree = TreeWindow();
    HTREEITEM current = tree ? caret(tree) : nullptr;
    char path[MAX_PATH] = "";
    GetItemPath(path, current, 0);
    if (!current || !path[0] || !isFolder(path))
        return 0;
    contextItem_ = current;
    OnCommand(161);
    return 1;
}

void FolderTree::RunNewFolder() {
    HWND tree = TreeWindow();
    char path[MAX_PATH] = "";
    GetItemPath(path, contextItem_, 1);
    if (!path[0])
        return;
    std::string base = withBackslash(path);
    std::string name = TreeString(kStrNewFolder);
    if (name.empty())
        name = "New Folder";
    std::string chosen = name;
    // Files count as well as folders, since either blocks the name. With "New Folder" and "New
    // Folder (1)" present, n reaches 2 and "New Folder (2)" is chosen.
    for (int n = 1; exists(base + chosen); ++n) {
        char text[MAX_PATH * 2];
        std::snprintf(text, sizeof text, "%s (%d)", name.c_str(), n);
        chosen = text;
    }
    if ((base + chosen).size() >= MAX_PATH || !CreateDirectoryA((base + chosen).c_str(), nullptr))
        return;
    // The new item has to be in the tree before it can be found and selected. Its label edit
    // starts at once, so the user's own name arrives through OnEndLabelEdit as an ordinary rename.
    RefreshItem(tree, contextItem_, chosen.c_str());
    expand(tree, contextItem_, TVE_EXPAND);
    if (HTREEITEM made = FindChildItem(tree, contextItem_, chosen.c_str(), 1)) {
        select(tree, made);
        SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(made));
    }
}

void FolderTree::RunDelete() {
    HWND tree = TreeWindow();
    HTREEITEM item = contextItem_;
    char path[MAX_PATH] = "";
    GetItemPath(path, item, 1);
    if (!path[0])
        return;
    int kind = GetFolderKind(item, 1);
    bool current = caret(tree) == item;
    if (current)
        StopWatching();
    // Holding Shift while deleting asks for removal without the recycle bin; the same choice
    // applies to an album's ".fls" file.
    bool toTrash = !shiftDown();
    std::string list = listOf(path);
    // The tree item goes only when the call reports success and the folder is really gone, so a
    // deletion that left the folder in place leaves the item too.
    if (ShellDeleteFiles(hwnd_, list.c_str(), toTrash ? 1 : 0) && !exists(path)) {
        if (kind == 3) {
            std::string folder = albumFileFolder();
            std::string file = folder + lastOf(path) + ".fls";
            if (!folder.empty() && exists(file))
                ShellDeleteFiles(hwnd_, listOf(file).c_str(), toTrash ? 1 : 0);
        }
        DeleteWithTwin(tree, item);
        return;
    }
    StartWatching(nullptr);
}

void FolderTree::RunPaste() {
    HWND tree = TreeWindow();
    if (!clipboardItem_ || !contextItem_)
        return;
    // UpdateAfterTransfer reads operation_ to tell a move from a copy, and the drag loop uses the
    // same field, so its value is put back at the end.
    int saved = operation_;
    char source[MAX_PATH] = "", target[MAX_PATH] = "";
    GetItemPath(source, clipboardItem_, 1);
    GetItemPath(target, contextItem_, 1);
    std::string list = listOf(source);
    if (cut_) {
        operation_ = 1;
        int sourceKind = GetFolderKind(clipboardItem_, 1);
        // 0 means success for the move and copy calls, the reverse of ShellDeleteFiles. An empty
        // source or target path therefore stands in as 1, a failure.
        int answer = source[0] && target[0] ? ShellMoveFiles(hwnd_, list.c_str(), target, FOF_NOCONFIRMMKDIR) : 1;
        if (answer == 0 && !exists(source) && exists(target) && IsUsefulTransfer(target, source)) {
            if (sourceKind == 3) {
                std::string file = albumFileFolder() + lastOf(source) + ".fls";
                DeleteFileA(file.c_str());
            }
            // The source item must still exist here, because its name is read from it before it is
            // deleted. Only the failed branch takes the ghosting off, since a successful move
            // removes the item.
            UpdateAfterTransfer(tree, clipboardItem_, contextItem_);
        } else {
            SetItemCutState(tree, clipboardItem_, 0);
        }
        // A cut can be pasted once, whether or not it succeeded. A copy stays remembered and can
        // be pasted again.
        clipboardItem_ = nullptr;
        cut_ = 0;
    } else {
        operation_ = 2;
        int answer = source[0] && target[0] ? ShellCopyFiles(hwnd_, list.c_str(), target, FOF_NOCONFIRMMKDIR) : 1;
        if (answer == 0 && exists(target) && IsUsefulTransfer(target, source))
            UpdateAfterTransfer(tree, clipboardItem_, contextItem_);
    }
    operation_ = saved;
    ::SetFocus(tree);
}

LRESULT FolderTree::OnCommand(int command) {
    HWND tree = TreeWindow();
    if (!tree)
        return 1;
    switch (command) {
    case 160:
        NewAlbum();
        break;
    case 161:
        if (contextItem_)
            RunNewFolder();
        break;
    case 162:
        if (contextItem_)
            RunDelete();
        break;
    case 163:
        // The edit outlives this call, but contextItem_ can be cleared below because the label
        // handlers take their item from the notification.
        if (contextItem_)
            SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(contextItem_));
        break;
    case 164:
    case 166:
        if (!contextItem_)
            break;
        // One item is remembered at a time, so the ghosting of an earlier cut is removed before
        // another item takes its place.
        if (clipboardItem_ && cut_)
            SetItemCutState(tree, clipboardItem_, 0);
        cut_ = command == 166 ? 1 : 0;
        clipboardItem_ = contextItem_;
        if (cut_)
            SetItemCutState(tree, clipboardItem_, 1);
        break;
    case 165:
        RunPaste();
        break;
    default:
        break;
    }
    contextItem_ = nullptr;
    return 1;
}

void FolderTree::UpdateAfterTransfer(HWND tree, HTREEITEM source, HTREEITEM target) {
    if (!tree || !source || !target)
        return;
    char sourcePath[MAX_PATH] = "";
    GetItemPath(sourcePath, source, 0);
    // Taken before the source item is deleted, as the path comes from the item.
    std::string name = lastOf(sourcePath);
    if (name.empty())
        return;
    if (operation_ == 1) {
        if (source == clipboardItem_)
            clipboardItem_ = nullptr;
        DeleteWithTwin(tree, source);
    }
    HTREEITEM twin = FindTwinItem(tree, target);
    // The twin shows the same folder elsewhere in the tree. It receives the child only if its
    // children were loaded once, and borrows the target's record when it has none.
    if (twin && expandedOnce(tree, twin)) {
        TreeNodeRecord* record = RecordOf(tree, twin);
        AddChildFolder(tree, twin, record ? record : RecordOf(tree, target), name.c_str());
        setChildren(tree, twin, 1);
    }
    if (expandedOnce(tree, target))
        AddChildFolder(tree, target, target == FindDesktopRoot() ? nullptr : RecordOf(tree, target), name.c_str());
    // A target that was never expanded gets just its expand button; its children are read from
    // disk when it is opened, the new folder among them.
    setChildren(tree, target, 1);
}

int FolderTree::NewAlbum() {
    HWND tree = TreeWindow();
    HTREEITEM node = tree ? FindSourceNode(kStrAlbumPlugin) : nullptr;
    std::string folder = albumFileFolder();
    if (!node || folder.empty())
        return 0;
    std::string name = TreeString(kStrNewAlbum);
    if (name.empty())
        name = "New Album";
    std::string display = name;
    // The number follows without a blank: with "New Album.fls" present the next name tried is "New
    // Album1".
    for (int n = 1; exists(folder + display + ".fls"); ++n)
        display = name + std::to_string(n);
    if (!writeEmptyAlbum(folder + display + ".fls", display))
        return 0;
    if (!AddAlbumNode(display.c_str()))
        return 0;
    std::string albums = albumsWorkingFolder();
    if (albums.empty() || (!isFolder(albums) && !CreateDirectoryA(albums.c_str(), nullptr)))
        return 0;
    std::string own = albums + "\\" + display;
    // A real folder left under this name is cleared and used again. A symbolic link goes to the
    // other branch, where CreateDirectoryA fails on the existing name, so its target is not
    // touched.
    if (isFolder(own) && !LhIsSymbolicLinkA(own.c_str())) {
        if (!DeleteFolderTree(own.c_str(), 0))
            return 0;
    } else if (!CreateDirectoryA(own.c_str(), nullptr)) {
        return 0;
    }
    // Renaming starts only on the new album's own item.
    if (!SelectFolder(withBackslash(own).c_str()))
        return 1;
    contextItem_ = caret(tree);
    OnCommand(163);
    return 1;
}

// The control reads 1 as a refusal of the edit and 0 as permission. Its edit control already
// exists at this point, so the filter and an album's text can be set before the user types.
int FolderTree::OnBeginLabelEdit(NMTVDISPINFOA* info) {
    HWND tree = TreeWindow();
    HTREEITEM item = info ? info->item.hItem : nullptr;
    if (!tree || !item || !CanModify(item))
        return 1;
    HWND edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0));
    if (edit) {
        WNDPROC previous =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(labelFilterProc)));
        // If the filter is installed already, `previous` is the filter itself; storing it would
        // make labelFilterProc call itself without end.
        if (previous != labelFilterProc)
            g_editProc = previous;
        if (GetFolderKind(item, 1) == 3) {
            std::string text = itemText(tree, item);
            size_t dot = text.find_last_of('.');
            if (dot != std::string::npos)
                text.resize(dot);
            SetWindowTextA(edit, text.c_str());
            SendMessageA(edit, EM_SETSEL, 0, -1);
            // The same limit that isCleanName applies to album names when the edit ends.
            SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxAlbumNameLength()), 0);
        }
    }
    return 0;
}

// The answer is 0 even after a successful rename, which tells the control to keep its old label:
// the old item is deleted here and a new one added under the new name, so the record and any twin
// do not keep the old path. A null text means the edit was cancelled.
int FolderTree::OnEndLabelEdit(NMTVDISPINFOA* info) {
    HWND tree = TreeWindow();
    HTREEITEM item = info ? info->item.hItem : nullptr;
    if (!tree || !item || !info->item.pszText)
        return 0;
    // The control lets its edit go only after this answers, and the choices
    // below wait for the photo area's folder changes: the edit is hidden now,
    // or it would stand over a row that another folder takes meanwhile.
    if (HWND edit = FindWindowExA(tree, nullptr, "Edit", nullptr))
        ShowWindow(edit, SW_HIDE);
    char oldPath[MAX_PATH] = "";
    GetItemPath(oldPath, item, 1);
    std::string name = info->item.pszText;
    // Dots and blanks at either end are dropped.
    size_t first = name.find_first_not_of(". ");
    // "..Trip. " has its first kept character at 2 and its last at 5, which gives the four
    // characters "Trip". A name of dots and blanks alone becomes empty and is dropped below.
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(". ") - first + 1);
    if (name.empty() || !oldPath[0])
        return 0;
    std::string old = oldPath;
    int kind = GetFolderKind(item, 1);
    bool album = kind == 3;
    std::string from, to;
    if (album) {
        // An album's name is one clean component within the longest album name.
        if (!isCleanName(name, GetMaxAlbumNameLength()))
            return 0;
        std::string folder = albumFileFolder();
        if (folder.empty())
            return 0;
        from = folder + lastOf(old) + ".fls";
        to = folder + name + ".fls";
    } else {
        if (!isCleanName(name, MAX_PATH))
            return 0;
        from = old;
        to = folderOf(old) + name;
    }
    if (from == to)
        return 0;
    bool current = caret(tree) == item;
    if (current)
        StopWatching();
    // MoveFileA fails when the target exists, so a rename never replaces another folder or album
    // file.
    if (to.size() >= MAX_PATH || !MoveFileA(from.c_str(), to.c_str())) {
        StartWatching(nullptr);
        return 0;
    }
    if (album) {
        std::string albums = albumsWorkingFolder();
        std::string newFolder = folderOf(old) + name;
        bool moved = false;
        // Only a folder strictly inside the album working folder is replaced,
        // and never through a symbolic link.
        if (!albums.empty() && lstrcmpiA(withoutBackslash(folderOf(old)).c_str(), albums.c_str()) == 0) {
            if (exists(newFolder) && !LhIsSymbolicLinkA(newFolder.c_str()) && isFolder(newFolder))
                DeleteFolderTree(newFolder.c_str(), 1);
            moved = !exists(newFolder) && MoveFileA(old.c_str(), newFolder.c_str());
        }
        if (moved) {
            DeleteWithTwin(tree, item);
            AddAlbumNode(name.c_str());
        } else {
            // The ".fls" file was renamed first; when the working folder cannot follow, the file
            // gets its old name back so that the two still match.
            MoveFileA(to.c_str(), from.c_str());
        }
    } else {
        // Read before the deletion, which makes the item's handle invalid. DeleteWithTwin also
        // forgets the item if it was the remembered clipboard or context item.
        HTREEITEM parent = parentOf(tree, item);
        DeleteWithTwin(tree, item);
        RefreshItem(tree, parent, name.c_str());
        if (HTREEITEM renamed = FindChildItem(tree, parent, name.c_str(), 1))
            select(tree, renamed);
    }
    StartWatching(nullptr);
    return 0;
}

}  // namespace browser
