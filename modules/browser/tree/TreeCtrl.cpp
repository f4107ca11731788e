/*
 * Owns the folder tree from creation to teardown and routes its messages to the windows around it.
 * Create either takes over an existing tree or makes one, then FillTree builds the desktop branch
 * through AddShellChildren and the plug-in nodes through AddSourceNodes, which ends by filling the
 * source combo. Later changes come in through WindowProc, which passes them to the parent or host
 * window or has RefreshSourceNode rebuild one plug-in's node. The window handles are module-wide
 * because WindowProc and the node helpers are static and get a window, not an object. Create must
 * run before FillTree or SelectCurrent can act on a window.
 */
#include "TreeCtrl.h"

#include "FolderTree.h"
#include "TreeEnvironment.h"
#include "TreeIds.h"
#include "VideoSource.h"
#include "commons/SharedObjectIds.h"
#include "lhhook/LHHook.h"
#include "model/SourcePluginHost.h"
#include "support/ModuleShell.h"
#include "support/UserWnd.h"
#include "trellui/Trellui.h"
#include "tree_p.h"
#include "util/BrowserFolders.h"

#include <cstring>
#include <string>

namespace browser {

using namespace tree_detail;

namespace {

constexpr long kMiniAlbumObject = 20;
constexpr unsigned kGetTreeWindow = 12;
constexpr unsigned kSetTreeWindow = 15;
constexpr unsigned kSetTreeParent = 16;
// The longest notice: two paths and "***" between them.
constexpr DWORD kMaxNotice = 2 * MAX_PATH + 3;

HWND g_treeWindow = nullptr;
HWND g_hostWindow = nullptr;
// Set just when Create subclasses a window it made itself. WindowProc passes unhandled messages on
// to it, and the destructor puts it back.
WNDPROC g_previousProc = nullptr;

struct Slot {
    int stringOfPlugin;  // 0: always
    int flag;
    int text;
};
// The row number is the slot number given to TreeSetSourceFlag and the index into the flags array
// of FillSourceCombo, so the order of the rows matters. Row 0 has no plug-in and is switched on
// there directly.
const Slot kSlots[] = {
    {0, 1, kStrMyPictures},
    {kStrDevicePlugin, 2, kStrDevicesSource},
    {kStrInternetPlugin, 1, kStrScannerSource},
    {kStrRemovablePlugin, 1, kStrCardSource},
    {kStrAlbumPlugin, 1, kStrAlbumsSource},
};

// A WM_COPYDATA notice of the copy hook: a known code, a length within
// bounds and a terminating zero inside the data; anything else is refused.
char* takeNotice(const COPYDATASTRUCT* data) {
    if (!data || data->dwData < kCopyNoticeCopy || data->dwData > kCopyNoticeAppeared || !data->lpData ||
        data->cbData == 0 || data->cbData > kMaxNotice)
        return nullptr;
    // The copy stops at the first zero, whatever cbData says. With the text "C:\a***C:\b" the
    // length is 4 + 3 + 4 = 11, so 12 bytes are allocated and copied, the zero included. The
    // caller owns the result and must free it with delete[].
    const char* text = static_cast<const char*>(data->lpData);
    const void* end = std::memchr(text, '\0', data->cbData);
    if (!end)
        return nullptr;
    size_t length = static_cast<size_t>(static_cast<const char*>(end) - text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

bool fromThisProcess(HWND sender) {
    if (!sender)
        return true;
    DWORD process = 0;
    GetWindowThreadProcessId(sender, &process);
    return IsWindow(sender) && process == GetCurrentProcessId();
}

}  // namespace

HWND TreeControlWindow() { return g_treeWindow; }
HWND TreeHostWindow() { return g_hostWindow; }

HTREEITEM FindNamedRootItem(HWND window) { return rootNamed(window, TreeString(kStrAlbumPlugin)); }

TreeCtrl::~TreeCtrl() {
    if (hookLibrary_) {
        // The hook is switched off while its library is still loaded; after FreeLibrary the
        // function pointer would lead to unmapped code.
        if (hookFunction_)
            hookFunction_(0, nullptr);
        FreeLibrary(hookLibrary_);
    }
    if (copyHook_) {
        // Release drops just this reference. The receiver is cleared first, so that an object kept
        // alive by another reference no longer holds the tree's window.
        copyHook_->SetNotifyWindow(nullptr);
        copyHook_->Release();
    }
    if (window_ && window_ == g_treeWindow && !borrowed_ && IsWindow(window_) && g_previousProc) {
        // The window outlives us when the mini browser holds it; our procedure must not.
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previousProc));
    }
}

// There are two ways through. A borrowed window is moved under the new parent and keeps its items,
// and neither subclassing, hooks nor FillTree run for it. A new window goes through all of these
// steps. The host window is recorded first in both cases, since WindowProc reports refreshes to
// it.
HWND TreeCtrl::Create(DWORD style, const RECT* rect, HWND parent, int id) {
    g_hostWindow = parent;
    HWND held = nullptr;
    SendToSharedObject(kMiniAlbumObject, kGetTreeWindow, 0, reinterpret_cast<long>(&held), 0);
    RECT r = rect ? *rect : RECT{0, 0, 0, 0};
    if (held && IsWindow(held)) {
        window_ = held;
        borrowed_ = 1;
        g_treeWindow = held;
        // The parent changes before the position is set, because a child's coordinates count from
        // its parent's client area. A rect of 10, 20, 210, 320 gives a window of 200 by 300 at 10,
        // 20 in the new parent.
        SetParent(held, parent);
        SetWindowPos(held, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
        SourcePlugins().Load(held, nullptr);
        SendToSharedObject(kMiniAlbumObject, kSetTreeParent, 0, reinterpret_cast<long>(parent), 0);
        FillSourceCombo(held);
        return held;
    }
    window_ = CreateWindowExA(0, WC_TREEVIEWA, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleInstance(), nullptr);
    if (!window_)
        return nullptr;
    g_treeWindow = window_;
    // Hands the window to the same shared object that was asked for one at the start of Create.
    SendToSharedObject(kMiniAlbumObject, kSetTreeWindow, 0, reinterpret_cast<long>(window_), 0);
    g_previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TreeCtrl::WindowProc)));
    // The window moves: the frame follows the new procedure's answer to WM_NCCALCSIZE.
    SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);

    // Both hooks may be absent; the tree works without their notices.
    char folder[MAX_PATH] = "";
    // Folder and file are both checked before LoadLibraryA, since loading already runs the
    // library's code. The file name is appended without a separator, so GetDataFolder has to
    // deliver the folder with its trailing backslash.
    if (GetDataFolder(folder) && folder[0] && LhIsFolderPrivateA(folder)) {
        std::string hookPath = std::string(folder) + "Hook.dll";
        if (GetFileAttributesA(hookPath.c_str()) != INVALID_FILE_ATTRIBUTES && LhIsFolderPrivateA(hookPath.c_str()))
            hookLibrary_ = LoadLibraryA(hookPath.c_str());
        if (hookLibrary_) {
            // When the export is not found, hookFunction_ stays null and HasDirectoryHook answers
            // 0; the library stays loaded until the destructor frees it.
            hookFunction_ = reinterpret_cast<HookFunction>(GetProcAddress(hookLibrary_, "HookDirectoryChange"));
            if (hookFunction_)
                hookFunction_(1, window_);
        }
    }
    // Asked for by its interface id, the object hands out the very interface
    // the receiver is set through; no cast from any other of its interfaces.
    void* hook = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_LHHook, nullptr, CLSCTX_INPROC_SERVER, IID_IHookNotifyWindow, &hook)) &&
        hook) {
        copyHook_ = static_cast<IHookNotifyWindow*>(hook);
        copyHook_->SetNotifyWindow(window_);
    }

    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    // The first two characters are the drive: "C:\Windows\system32" gives "C:" and then "C:\". Any
    // existing path would do here, since the call is made for the image list it returns.
    std::string root = std::string(system).substr(0, 2) + "\\";
    SHFILEINFOA info = {};
    // With SHGFI_SYSICONINDEX the return value is the system's own image list. It is shared, so it
    // must not be destroyed here or by the tree.
    auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA(root.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (!images)
        return nullptr;
    SendMessageA(window_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    FillTree();
    return window_;
}

void TreeCtrl::FillTree() {
    IShellFolder* desktop = nullptr;
    if (!window_ || FAILED(SHGetDesktopFolder(&desktop)) || !desktop)
        return;
    // Every item goes with its record, so a second fill leaks nothing.
    while (HTREEITEM root = firstRoot(window_))
        DeleteTreeItem(window_, root, 1);
    SendMessageA(window_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // The items these handles named are gone. A handle left behind would make RefreshSourceNode
    // delete an item that no longer exists.
    for (int i = 0; i < SourcePlugins().Count(); ++i)
        SourcePlugins().At(i)->rootItem = nullptr;
    AddDesktopRoot(desktop);
    desktop->Release();
}

void TreeCtrl::AddDesktopRoot(IShellFolder* desktop) {
    char folder[MAX_PATH] = "";
    TreeIconFolder(folder);
    int icon = fileIconIndex((std::string(folder) + kDesktopIcon).c_str(), 0);
    std::string text = TreeString(kStrDesktop);
    // lParam stays 0, so the desktop root carries no node record, unlike the shell folders beneath
    // it. Code that reads an item's record has to allow for null.
    TVITEMA item = {};
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    item.pszText = text.data();
    item.iImage = item.iSelectedImage = icon;
    HTREEITEM root = insert(window_, TVI_ROOT, TVI_LAST, item);
    AddShellChildren(window_, desktop, nullptr, root);
    // Sorts just the shell folders under the desktop root, which all carry the records that
    // CompareNodeRecords is given. The plug-in nodes are added afterwards at the top level and are
    // not touched by this sort.
    TVSORTCB sort = {};
    sort.hParent = root;
    sort.lpfnCompare = CompareNodeRecords;
    SendMessageA(window_, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    AddSourceNodes(window_, TVI_ROOT, -1);
    if (HTREEITEM albums = FindNamedRootItem(window_))
        expand(window_, albums, TVE_EXPAND);
    expand(window_, root, TVE_EXPAND);
}

// Adds one level of folders below the parent item. The list is the folder's absolute id list, or
// null for the desktop. Once the capture and the notify setting are switched on, no path returns
// early: failures leave the loop with break, so that both are switched off again and the shell
// objects are released.
void TreeCtrl::AddShellChildren(HWND window, IShellFolder* folder, LPCITEMIDLIST list, HTREEITEM parent) {
    IMalloc* malloc = nullptr;
    if (!folder || FAILED(SHGetMalloc(&malloc)) || !malloc)
        return;
    ::SetCapture(window);
    SendToSharedObject(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 1, 0, 0);
    LPITEMIDLIST skipped[2] = {};
    SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &skipped[0]);
    SHGetSpecialFolderLocation(nullptr, CSIDL_INTERNET, &skipped[1]);
    IEnumIDList* children = nullptr;
    if (SUCCEEDED(folder->EnumObjects(window, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, &children)) && children) {
        LPITEMIDLIST id = nullptr;
        ULONG fetched = 0;
        while (children->Next(1, &id, &fetched) == S_OK && fetched == 1) {
            bool skip = false;
            // Comparing one id is enough: the Recycle Bin and the Internet folder lie directly
            // under the desktop, so their absolute lists consist of a single id. A location that
            // could not be fetched is null and matches nothing.
            for (LPITEMIDLIST s : skipped)
                skip |= s && s->mkid.cb == id->mkid.cb && std::memcmp(s, id, id->mkid.cb) == 0;
            // Used in both directions: it names the attributes asked for and comes back holding
            // those the item has.
            SFGAOF attributes = SFGAO_HASSUBFOLDER | SFGAO_FOLDER;
            LPCITEMIDLIST ids[1] = {id};
            if (!skip && SUCCEEDED(folder->GetAttributesOf(1, ids, &attributes)) && (attributes & SFGAO_FOLDER)) {
                // The absolute list: the parent's (none under the desktop) and the child's id.
                std::string absolute;
                if (list) {
                    // Walks the parent's ids up to the one of size 0 that ends the list. Each size
                    // counts its own two bytes. Parent ids of 20 and 30 bytes give n = 50; a child
                    // id of 40 bytes and the two closing zeros make a list of 92 bytes.
                    const BYTE* b = reinterpret_cast<const BYTE*>(list);
                    size_t n = 0;
                    while (reinterpret_cast<LPCITEMIDLIST>(b + n)->mkid.cb)
                        n += reinterpret_cast<LPCITEMIDLIST>(b + n)->mkid.cb;
                    absolute.assign(reinterpret_cast<const char*>(b), n);
                }
                absolute.append(reinterpret_cast<const char*>(id), id->mkid.cb);
                absolute.append(2, '\0');
                STRRET name = {};
                char text[MAX_PATH] = "";
                if (FAILED(folder->GetDisplayNameOf(id, SHGDN_NORMAL, &name))) {
                    // The break skips the Free at the bottom of the loop, so the id is released
                    // here.
                    malloc->Free(id);
                    break;
                }
                if (name.uType == STRRET_CSTR) {
                    lstrcpynA(text, name.cStr, MAX_PATH);
                } else if (name.uType == STRRET_WSTR && name.pOleStr) {
                    WideCharToMultiByte(CP_ACP, 0, name.pOleStr, -1, text, MAX_PATH, nullptr, nullptr);
                    // A wide name is allocated by the folder and belongs to the caller, so it is
                    // freed once converted.
                    CoTaskMemFree(name.pOleStr);
                }
                TreeNodeRecord* record =
                    NewNodeRecord(folder, id, reinterpret_cast<LPCITEMIDLIST>(absolute.data()));
                if (!record) {
                    malloc->Free(id);
                    break;
                }
                TVITEMA item = {};
                item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
                // Shows the expand button without reading the subfolder, so just one level is
                // enumerated per call.
                if (attributes & SFGAO_HASSUBFOLDER) {
                    item.mask |= TVIF_CHILDREN;
                    item.cChildren = 1;
                }
                item.pszText = text;
                item.iImage = pidlIconIndex(record->absolute, 0);
                item.iSelectedImage = pidlIconIndex(record->absolute, SHGFI_OPENICON);
                // From here the item holds the record, which goes when DeleteTreeItem removes the
                // item. If the insert fails, no item holds it and it is freed at once.
                item.lParam = reinterpret_cast<LPARAM>(record);
                if (!insert(window, parent, TVI_LAST, item))
                    FreeNodeRecord(record);
            }
            malloc->Free(id);
        }
        children->Release();
    }
    for (LPITEMIDLIST s : skipped)
        CoTaskMemFree(s);
    ::ReleaseCapture();
    SendToSharedObject(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 0, 0, 0);
    malloc->Release();
}

HTREEITEM TreeCtrl::InsertPluginNode(HWND window, HTREEITEM parent, HTREEITEM after, int index) {
    SourcePlugin* plugin = SourcePlugins().At(index);
    if (!plugin)
        return nullptr;
    char folder[MAX_PATH] = "", icon[MAX_PATH] = "";
    TreeIconFolder(folder);
    TVITEMA item = {};
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    // Without TVIF_CHILDREN in the mask the control ignores cChildren, so the value set below
    // counts just for plug-ins that can have children.
    if (!SourcePluginHost::NeverHaveChild(plugin->module))
        item.mask |= TVIF_CHILDREN;
    item.cChildren = SourcePluginHost::HaveSubFolder(plugin->module) ? 1 : 0;
    item.pszText = plugin->descriptionName;
    SourcePluginHost::GetIconFileName(plugin->module, icon, 0);
    item.iImage = fileIconIndex((std::string(folder) + icon).c_str(), 0);
    // The icon buffer is used twice, so the normal icon's index must be taken before the selected
    // icon's name overwrites it.
    SourcePluginHost::GetIconFileName(plugin->module, icon, 1);
    item.iSelectedImage = fileIconIndex((std::string(folder) + icon).c_str(), 0);
    return insert(window, parent, after, item);
}

// An index of 0 or more inserts that one plug-in and leaves the combo alone. A negative index asks
// each plug-in anew whether it has children and gives nodes to those that do.
void TreeCtrl::AddSourceNodes(HWND window, HTREEITEM parent, int index) {
    SourcePluginHost& plugins = SourcePlugins();
    plugins.Load(window, nullptr);
    if (index >= 0) {
        InsertSourceNode(window, parent, index);
        return;
    }
    // Each new node follows the previous one, except the device plug-in, which goes to the very
    // top and does not move this mark. With the desktop root present, plug-ins A, device, B at the
    // top level end up as device, desktop, A, B.
    HTREEITEM after = TVI_LAST;
    for (int i = 0; i < plugins.Count(); ++i) {
        SourcePlugin* plugin = plugins.At(i);
        plugin->haveChild = SourcePluginHost::HaveChild(plugin->module);
        if (!plugin->haveChild) {
            plugin->rootItem = nullptr;
            // A null parentItem stands for the top level, and RefreshSourceNode turns it back into
            // TVI_ROOT. It is kept even without a node, so that a plug-in which gains children
            // later is inserted in the right branch.
            plugin->parentItem = parent == TVI_ROOT ? nullptr : parent;
            continue;
        }
        if (std::strcmp(plugin->descriptionName, TreeString(kStrDevicePlugin)) == 0) {
            plugin->rootItem = InsertPluginNode(window, TVI_ROOT, TVI_FIRST, i);
            plugin->parentItem = nullptr;
        } else {
            plugin->rootItem = InsertPluginNode(window, parent, after, i);
            plugin->parentItem = parent == TVI_ROOT ? nullptr : parent;
            if (plugin->rootItem)
                after = plugin->rootItem;
        }
    }
    FillSourceCombo(window);
}

// Relies on the haveChild values already stored in the plug-ins. Slot 0 is always on; the others
// come on when a plug-in with children bears the slot's name in any case. A device plug-in with
// children sets flags[1] to 2, which is stored as source flag 1 = 2.
void TreeCtrl::FillSourceCombo(HWND window) {
    int flags[5] = {1, 0, 0, 0, 0};
    SourcePluginHost& plugins = SourcePlugins();
    for (int i = 0; i < plugins.Count(); ++i) {
        SourcePlugin* plugin = plugins.At(i);
        if (!plugin->haveChild)
            continue;
        for (int slot = 1; slot < 5; ++slot)
            if (lstrcmpiA(plugin->descriptionName, TreeString(kSlots[slot].stringOfPlugin)) == 0)
                flags[slot] = kSlots[slot].flag;
    }
    HWND parent = window ? GetParent(window) : nullptr;
    // The combo belongs to the tree's grandparent window. Without one the flags are still stored,
    // but no text is added.
    HWND screen = parent ? GetParent(parent) : nullptr;
    for (int slot = 0; slot < 5; ++slot) {
        if (!flags[slot])
            continue;
        TreeSetSourceFlag(slot, flags[slot]);
        const char* text = TreeString(kSlots[slot].text);
        // A second fill (the tree built again) adds no second entry.
        if (screen && TrlComboFindString(screen, kTreeSourceCombo, text) < 0)
            TrlComboAddString(screen, kTreeSourceCombo, text);
    }
    // No plug-in stands for the video capture source: its entry follows the
    // capture library's devices, so that the capture dialog can be chosen.
    UpdateVideoSourceEntry(screen);
}

void TreeCtrl::RefreshSourceNode(HWND window, int index) {
    SourcePlugin* plugin = SourcePlugins().At(index);
    if (!plugin)
        return;
    // The old node goes before the module is asked again, so a source that has lost its children
    // ends without a node and one that still has them does not appear twice.
    if (plugin->rootItem) {
        DeleteTreeItem(window, plugin->rootItem, 1);
        plugin->rootItem = nullptr;
    }
    plugin->haveChild = SourcePluginHost::HaveChild(plugin->module);
    if (plugin->haveChild)
        InsertSourceNode(window, plugin->parentItem ? plugin->parentItem : TVI_ROOT, index);
}

// Reads haveChild without asking the module, so the caller must have it up to date;
// RefreshSourceNode renews it just before this call.
void TreeCtrl::InsertSourceNode(HWND window, HTREEITEM parent, int index) {
    SourcePlugin* plugin = SourcePlugins().At(index);
    if (index < 0 || !plugin)
        return;
    if (!plugin->haveChild) {
        plugin->rootItem = nullptr;
    } else {
        plugin->rootItem = InsertPluginNode(window, parent, TVI_LAST, index);
        if (plugin->rootItem && std::strcmp(plugin->descriptionName, TreeString(kStrMyPictures)) == 0)
            expand(window, plugin->rootItem, TVE_EXPAND);
    }
    // Plug-in nodes under the top level keep their place: only a folder's children are sorted.
    if (parent && parent != TVI_ROOT)
        SendMessageA(window, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(parent));
}

int TreeCtrl::SelectCurrent() {
    // A null current item clears the selection.
    SendMessageA(window_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(current_));
    return 1;
}

// Cases that return keep the message from the control; those that break let the control's previous
// procedure handle it as well.
LRESULT CALLBACK TreeCtrl::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParent(hwnd);
    switch (msg) {
    case WM_ERASEBKGND:
        if (parent && SendMessageA(parent, kMsgEraseQuery, 1, 0) == 0)
            return 0;
        break;
    case WM_COPYDATA: {
        // Only notices of the copy hook this process set up are taken.
        if (!fromThisProcess(reinterpret_cast<HWND>(wParam)))
            return 0;
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The sender's data is valid just while this message is handled. The text is therefore
        // copied and posted, with the notice code in wParam, and the sender need not wait for the
        // parent to act on it.
        char* notice = takeNotice(data);
        if (!notice)
            return 0;
        // One copy per notice: the receiver frees it.
        if (!parent || !PostMessageA(parent, kMsgShellChange, data->dwData, reinterpret_cast<LPARAM>(notice)))
            delete[] notice;
        return 1;
    }
    case WM_NCDESTROY:
        // A notice can come while the windows around are being destroyed,
        // after the parent has read its queue for the last time: with the
        // tree gone no more can come, and the copies still queued are freed.
        if (parent) {
            MSG pending;
            // The filter takes just this message out of the parent's queue, because its lParam is
            // the one that owns a buffer from takeNotice. Other messages stay queued.
            while (PeekMessageA(&pending, parent, kMsgShellChange, kMsgShellChange, PM_REMOVE))
                delete[] reinterpret_cast<char*>(pending.lParam);
        }
        break;
    case WM_NCCALCSIZE:
        // Leaving the proposed rectangle unchanged makes the client area as large as the window,
        // so the control gets no border or scroll bars of its own. Create asks for this
        // calculation through SWP_FRAMECHANGED.
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (parent)
            SendMessageA(parent, msg, wParam, lParam);
        // F2 is the tree window's rename command (it asks before editing).
        if (wParam == VK_F2)
            return 0;
        break;
    case kMsgTreeRefresh:
        // Goes to the host recorded by Create, not to the current parent, since the tree may have
        // been moved under another window. wParam tells the host which holds: 1 when the tree is
        // still its child, 0 when it is elsewhere.
        if (g_hostWindow)
            SendMessageA(g_hostWindow, kMsgTreeRefresh, parent == g_hostWindow ? 1 : 0, lParam);
        return 0;
    case kMsgListRemovableFolders:
    case kMsgPrepareAlbumsNode:
        return parent ? SendMessageA(parent, msg, wParam, lParam) : 0;
    case kMsgTreeSourceChanged:
        if (parent)
            SendMessageA(parent, kMsgTreeSourceChanged, 0, 0);
        return 0;
    default:
        // Any message in this range does the same; the plug-in's index comes in wParam, not from
        // the message number.
        if (msg >= kMsgRefreshSourceFirst && msg <= kMsgRefreshSourceLast) {
            RefreshSourceNode(hwnd, static_cast<int>(wParam));
            return 0;
        }
        break;
    }
    return g_previousProc ? CallWindowProcA(g_previousProc, hwnd, msg, wParam, lParam)
                          : DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace browser
