// What a new current item of the tree means (message 2038 to the main
// screen), writing back an album the user leaves, and selecting folders by
// path, by item-id list or by a choice of the get-from combo.
#include "FolderTree.h"

#include "TreeCtrl.h"
#include "TreeEnvironment.h"
#include "TreeIds.h"
#include "model/SourcePluginHost.h"
#include "tree_p.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"

#include <cstring>
#include <string>

namespace browser {

using namespace tree_detail;

namespace {

// lstrcmpiA compares whole strings, so the text is first cut to the prefix's length; a text
// shorter than the prefix fails before the cut.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           lstrcmpiA(text.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0;
}

}  // namespace

int FolderTree::OnSelChanged(NMTREEVIEWA* notification) {
    // Other methods raise this flag while they clear the selection only to set it again. Returning
    // here keeps that in-between state from stopping the watch or reaching the main screen.
    if (g_SelectionSuppressed)
        return 1;
    HWND tree = TreeWindow();
    if (tree && GetFocus() != tree)
        ::SetFocus(tree);
    char path[MAX_PATH] = "";
    GetSelectionPath(path, notification, 1);
    StopWatching();
    // Cleared after the watch is stopped, so a change flagged up to this point is not carried over
    // to the newly selected folder.
    TreeFolderChangedFlag().exchange(0);
    HTREEITEM item = notification ? notification->itemNew.hItem : nullptr;
    if (tree_ && item)
        tree_->SetCurrentItem(item);
    int root = GetRootIndex(item);
    int area = kTreeAreaFolder, status = kTreeStatusFolder;
    bool sendNow = false;
    // An item under no plugin root keeps the plain folder values. Removable and internet roots
    // change only the status; a device root also changes the area and is reported even when it
    // yields no path.
    if (SourcePlugin* plugin = SourcePlugins().At(root)) {
        const char* name = plugin->descriptionName;
        if (std::strcmp(name, TreeString(kStrRemovablePlugin)) == 0) {
            status = kTreeStatusRemovable;
        } else if (std::strcmp(name, TreeString(kStrInternetPlugin)) == 0) {
            status = kTreeStatusInternet;
        } else if (std::strcmp(name, TreeString(kStrDevicePlugin)) == 0) {
            area = kTreeAreaDevice;
            status = kTreeStatusDevice;
            sendNow = true;
        }
    }
    std::string text = path;
    // Without a path the item's own text stands in for it. If that is empty too, nothing is sent.
    if (!sendNow && text.empty()) {
        text = itemText(tree, item);
        if (text.empty())
            return 1;
    }
    // The area goes in the high word of wParam and the status in the low word. The text is a local
    // string, valid only until SendMessage returns, so a receiver that needs it longer must copy
    // it.
    if (HWND parent = GetParent(hwnd_))
        SendMessageA(parent, kMsgNewCurrentFolder, static_cast<WPARAM>((area << 16) | status),
                     reinterpret_cast<LPARAM>(text.c_str()));
    return 1;
}

// Returns the album plugin's index when there is nothing to save, otherwise the result of
// SaveAlbum. It looks at the old item of the notification, since the selection is already moving
// to the new one.
int FolderTree::OnAlbumLeft(NMTREEVIEWA* notification) {
    int index = SourcePlugins().FindByName(TreeString(kStrAlbumPlugin));
    SourcePlugin* plugin = SourcePlugins().At(index);
    HTREEITEM old = notification ? notification->itemOld.hItem : nullptr;
    if (!plugin || !old || GetRootIndex(old) != index)
        return index;
    std::string text = itemText(TreeWindow(), old);
    if (text.find(".fls") == std::string::npos)
        return index;
    return SourcePluginHost::SaveAlbum(plugin->module, text.c_str());
}

int FolderTree::SelectFolder(const char* path) {
    HWND tree = TreeWindow();
    if (!tree || !path || !*path)
        return 0;
    // A path with a drive is resolved down the tree; anything else is tried first as the name of a
    // node on one level, then as a network path.
    if (PathHasDrive(path))
        return SelectPath(path);
    HTREEITEM second = FindSecondRoot();
    HTREEITEM first = second ? firstChild(tree, second) : firstRoot(tree);
    for (HTREEITEM item = first; item; item = nextSibling(tree, item))
        if (lstrcmpiA(itemText(tree, item).c_str(), path) == 0) {
            select(tree, item);
            expand(tree, item, TVE_EXPAND);
            return 1;
        }
    HTREEITEM network = FindNetworkNode();
    if (path[0] == '\\' && path[1] == '\\' && network) {
        IShellFolder* desktop = nullptr;
        if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop)
            return 0;
        WCHAR wide[MAX_PATH] = {};
        MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
        LPITEMIDLIST list = nullptr;
        int answer = 0;
        if (SUCCEEDED(desktop->ParseDisplayName(TreeMainScreenWindow(), nullptr, wide, nullptr, &list, nullptr)) &&
            list) {
            // Depth 1 skips the first id of the desktop-relative list, which stands for the
            // network node itself. For network, server, share the search therefore starts with the
            // server among the network node's children.
            if (HTREEITEM item = FindItemForPidl(network, list, 1)) {
                select(tree, item);
                answer = 1;
            }
            // The caller owns the list ParseDisplayName allocates. It is freed only after
            // FindItemForPidl, which reads straight from it.
            CoTaskMemFree(list);
        }
        desktop->Release();
        return answer;
    }
    return 0;
}

int FolderTree::SelectPath(const char* path) {
    HWND tree = TreeWindow();
    HTREEITEM item = SelectSpecialPath(path);
    // Clearing the selection first makes the later select count as a change even if the item was
    // already current. The suppress flag, which SelectSource may have raised, is lowered between
    // the two so that the final select is reported. A path that is not found leaves nothing
    // selected.
    select(tree, nullptr);
    g_SelectionSuppressed = 0;
    if (!item)
        return 0;
    select(tree, item);
    return 1;
}

HTREEITEM FolderTree::SelectSpecialPath(const char* path) { return FindItemForPath(path, 1); }

HTREEITEM FolderTree::FindItemForPath(const char* path, int expandFlag) {
    HWND tree = TreeWindow();
    if (!tree || !path || !PathHasDrive(path))
        return nullptr;
    std::string p = path;
    std::string docs = withBackslash(myDocuments());
    std::string internet = docs + "Brelvix Internet Files";
    char albumsBuffer[MAX_PATH] = "";
    GetAlbumsTempFolder(albumsBuffer);
    std::string albums = albumsBuffer;
    char desktopBuffer[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, desktopBuffer, CSIDL_DESKTOPDIRECTORY, FALSE);
    std::string desktop = desktopBuffer[0] ? withBackslash(desktopBuffer) : "";

    // The added backslash keeps a sibling out: with C:\Docs as the folder, C:\Docs\a leaves the
    // rest "a", while C:\Docs2 does not match. A match counts even if the node is null, and the
    // search then ends with null instead of trying the drive.
    auto equalOrInside = [&](const std::string& folder, HTREEITEM node, HTREEITEM* start, std::string* rest) {
        std::string bare = withoutBackslash(folder);
        if (bare.empty())
            return false;
        if (lstrcmpiA(withoutBackslash(p).c_str(), bare.c_str()) == 0) {
            *start = node;
            rest->clear();
            return true;
        }
        if (startsWithNoCase(p, bare + "\\")) {
            *start = node;
            *rest = p.substr(bare.size() + 1);
            return true;
        }
        return false;
    };
    HTREEITEM start = nullptr;
    std::string rest;
    // The first match wins, so the internet folder must be tested before the documents folder that
    // contains it.
    if (!equalOrInside(albums, FindSourceNode(kStrAlbumPlugin), &start, &rest) &&
        !equalOrInside(desktop, FindDesktopRoot(), &start, &rest) &&
        !equalOrInside(internet, FindSourceNode(kStrInternetPlugin), &start, &rest) &&
        !equalOrInside(docs, FindMyDocumentsNode(), &start, &rest)) {
        if (HTREEITEM computer = FindMyComputerNode())
            expand(tree, computer, TVE_EXPAND);
        start = FindDriveNode(p.substr(0, 2).c_str());
        rest = p.size() > 3 ? p.substr(3) : "";
    }
    HTREEITEM at = start;
    size_t from = 0;
    // One component is resolved per round. A missing one makes the result null, not the nearest
    // parent; empty ones, from doubled backslashes, are skipped.
    while (at && from < rest.size()) {
        size_t end = rest.find('\\', from);
        if (end == std::string::npos)
            end = rest.size();
        std::string component = rest.substr(from, end - from);
        from = end + 1;
        if (component.empty())
            continue;
        if (expandFlag)
            expand(tree, at, TVE_EXPAND);
        at = FindChildItem(tree, at, component.c_str(), 0);
    }
    return at;
}

// Finds the id at position depth among the parent's children, then calls itself on the match with
// depth + 1 until the list ends. A list too short for the depth gives null.
HTREEITEM FolderTree::FindItemForPidl(HTREEITEM parent, LPCITEMIDLIST list, int depth) {
    HWND tree = TreeWindow();
    if (!tree || !list || depth < 0)
        return nullptr;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(list);
    unsigned offset = 0;
    for (int k = 0; k < depth; ++k) {
        // Each id begins with its own size in bytes, that field included, and a size of 0 ends the
        // list. With a first id of 20 bytes, depth 1 starts at offset 20.
        USHORT cb = reinterpret_cast<LPCITEMIDLIST>(bytes + offset)->mkid.cb;
        if (!cb)
            return nullptr;
        offset += cb;
    }
    USHORT cb = reinterpret_cast<LPCITEMIDLIST>(bytes + offset)->mkid.cb;
    if (!cb)
        return nullptr;
    // CompareIDs needs a terminated list, so the single id is copied and two zero bytes are added
    // as its end mark. The string must outlive the pointer taken from it.
    std::string one(reinterpret_cast<const char*>(bytes + offset), cb);
    one.append(2, '\0');
    auto id = reinterpret_cast<LPCITEMIDLIST>(one.data());
    expand(tree, parent, TVE_EXPAND);
    HTREEITEM match = nullptr;
    for (HTREEITEM child = firstChild(tree, parent); child && !match; child = nextSibling(tree, child)) {
        TreeNodeRecord* record = RecordOf(tree, child);
        // Only 0 means equal; a failure code is nonzero and so counts as no match.
        if (record && record->parentFolder && record->parentFolder->CompareIDs(0, record->relative, id) == 0)
            match = child;
    }
    if (!match)
        return nullptr;
    bool further = reinterpret_cast<LPCITEMIDLIST>(bytes + offset + cb)->mkid.cb != 0;
    return further ? FindItemForPidl(match, list, depth + 1) : match;
}

HTREEITEM FolderTree::SelectFirstChildOf(HTREEITEM node) {
    HWND tree = TreeWindow();
    if (!node)
        return nullptr;
    expand(tree, node, TVE_EXPAND);
    HTREEITEM target = firstChild(tree, node);
    if (!target)
        target = node;
    // Selecting the item that is already current would raise no change, so the selection is
    // cleared first, with the flag up to keep that step silent. A node without children is
    // selected itself.
    if (caret(tree) == target) {
        g_SelectionSuppressed = 1;
        select(tree, nullptr);
        g_SelectionSuppressed = 0;
    }
    select(tree, target);
    return target;
}

LRESULT FolderTree::SelectSource(const char* text) {
    HWND tree = TreeWindow();
    if (!tree || !text)
        return 0;
    LRESULT answer = 0;
    if (std::strcmp(text, TreeString(kStrDevicesSource)) == 0)
        return SelectDeviceSourceNode();
    if (std::strcmp(text, TreeString(kStrVideoSource)) == 0)
        return ShowVideoCapture();
    if (std::strcmp(text, TreeString(kStrMyPictures)) == 0) {
        char pictures[MAX_PATH] = "";
        if (GetMyPicturesPath(pictures)) {
            // SelectPath lowers this flag again on every route, after it has cleared the
            // selection.
            g_SelectionSuppressed = 1;
            answer = SelectPath(pictures);
        }
    } else if (std::strcmp(text, TreeString(kStrAlbumsSource)) == 0) {
        answer = SelectFirstChildOf(FindSourceNode(kStrAlbumPlugin)) != nullptr;
    } else if (std::strcmp(text, TreeString(kStrCardSource)) == 0) {
        answer = SelectFirstChildOf(FindSourceNode(kStrRemovablePlugin)) != nullptr;
    }
    // The main screen gets a bare expanded notification, with no item or window filled in. It is
    // sent whether or not a node was selected, but not for the device and video choices, which
    // return earlier.
    NMHDR header = {};
    header.code = TVN_ITEMEXPANDEDA;
    NMTREEVIEWA notice = {};
    notice.hdr = header;
    if (HWND screen = TreeMainScreenWindow())
        SendMessageA(screen, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    ::SetFocus(tree);
    return answer;
}

// The video capture dialog over the tree's window: each frame captured comes
// back as 1034 (SaveAcquiredImage), the dialog's end as 1035 (ReselectCurrent).
// The library stays loaded while its dialog runs.
LRESULT FolderTree::ShowVideoCapture() {
    HMODULE library = LoadLibraryA("vidgrab.dll");
    if (!library)
        return 0;
    // A missing entry point gives 0, the same answer as a library that cannot be loaded.
    auto show = reinterpret_cast<int (*)(HWND)>(GetProcAddress(library, "WDMShowDialog"));
    const LRESULT answer = show ? show(GetHwnd()) : 0;
    FreeLibrary(library);
    return answer;
}

LRESULT FolderTree::ReselectCurrent() {
    HWND tree = TreeWindow();
    if (!tree || !TreeScanFolderEmpty() || g_NotAFolderShown)
        return 1;
    ::SetFocus(tree);
    HTREEITEM current = caret(tree);
    // Selecting the current item again has an effect only after the selection has been cleared.
    if (current) {
        select(tree, nullptr);
        select(tree, current);
    }
    return 1;
}

LRESULT FolderTree::SelectDeviceSourceNode() {
    HWND tree = TreeWindow();
    return tree ? SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(FindDeviceSourceNode())) : 0;
}

}  // namespace browser
