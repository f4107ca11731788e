// "LHBrowse_Removable.pll": the removable drives B: to Z: under one node of
// the folder tree. Its children are the drive names ("E:"); it can fill a
// drive's folders into the tree as shell folder items and turns a selected
// folder item back into a path. Process-wide state, called from one thread.
#include "common/SourceResources.h"
#include "crt/direct.h"
#include "sources/SourcePluginExports.h"
#include "util/ShellPidlHelper.h"

#include <cstdio>
#include <cstring>
#include <string>

#define SOURCE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The source's display name in the browser's resource library.
constexpr int kStrDisplayName = 93;
// Drive letters are tried from B: (index 1) on; A: is never offered.
constexpr int kFirstDriveIndex = 1, kDriveCount = 26;

HWND g_tree = nullptr;
bool g_enumerating = false;
int g_nextIndex = kFirstDriveIndex;

std::string displayName() {
    char name[MAX_PATH] = "";
    sources::ResourceString(kStrDisplayName, name);
    return name;
}

bool isRemovable(char letter) {
    const char root[4] = {letter, ':', '\\', '\0'};
    return GetDriveTypeA(root) == DRIVE_REMOVABLE;
}

// 1 when a removable drive B: to Z: can be made the current drive; the
// current directory is the same afterwards.
int probeRemovableDrives() {
    char saved[MAX_PATH] = "";
    const DWORD kept = GetCurrentDirectoryA(MAX_PATH, saved);
    int found = 0;
    for (int index = kFirstDriveIndex; index < kDriveCount; ++index)
        if (_chdrive(index + 1) == 0 && isRemovable(static_cast<char>('A' + index)))
            found = 1;
    if (kept > 0 && kept < MAX_PATH)
        SetCurrentDirectoryA(saved);
    return found;
}

LPARAM itemData(HWND tree, HTREEITEM item) {
    TVITEMA data = {};
    data.mask = TVIF_HANDLE | TVIF_PARAM;
    data.hItem = item;
    return tree && item && SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data)) ? data.lParam : 0;
}

HTREEITEM parentOf(HWND tree, HTREEITEM item) {
    return item ? reinterpret_cast<HTREEITEM>(
                      SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)))
                : nullptr;
}

// The system image list's small icon of an item; folders that the shell
// cannot place by the list get the plain folder icon.
int smallIcon(LPCITEMIDLIST list, UINT extra) {
    SHFILEINFOA info = {};
    if (SHGetFileInfoA(reinterpret_cast<LPCSTR>(list), 0, &info, sizeof info,
                       SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra))
        return info.iIcon;
    SHGetFileInfoA("folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                   SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra);
    return info.iIcon;
}

void freeRecord(IMalloc* malloc, ShellTreeItem* record) {
    if (!record)
        return;
    if (record->parentFolder)
        record->parentFolder->Release();
    malloc->Free(record->relative);
    malloc->Free(record->fromBase);
    malloc->Free(record);
}

// Inserts the folders of `folder` as the last children of `parent`, each
// with a ShellTreeItem whose list from the base is parentList and its own id.
void fillFolderItems(HWND tree, IShellFolder* folder, LPCITEMIDLIST parentList, HTREEITEM parent) {
    IMalloc* malloc = nullptr;
    if (!tree || !folder || FAILED(SHGetMalloc(&malloc)) || !malloc)
        return;
    browser::ShellPidlHelper pidls;
    SetCapture(tree);
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    IEnumIDList* items = nullptr;
    if (folder->EnumObjects(tree, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items) == S_OK && items) {
        LPITEMIDLIST id = nullptr;
        ULONG fetched = 0;
        while (items->Next(1, &id, &fetched) == S_OK && id) {
            SFGAOF attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
            LPCITEMIDLIST one = id;
            bool stop = false;
            if (SUCCEEDED(folder->GetAttributesOf(1, &one, &attributes)) && (attributes & SFGAO_FOLDER)) {
                char text[MAX_PATH] = "";
                auto* record = static_cast<ShellTreeItem*>(malloc->Alloc(sizeof(ShellTreeItem)));
                if (record) {
                    folder->AddRef();
                    record->parentFolder = folder;
                    record->relative = pidls.CopyItem(id);
                    record->fromBase = pidls.Concat(parentList, id);
                }
                if (!record || !record->relative || !record->fromBase ||
                    !pidls.GetDisplayName(folder, id, SHGDN_NORMAL, text, MAX_PATH)) {
                    freeRecord(malloc, record);
                    stop = true;
                } else {
                    TVINSERTSTRUCTA insert = {};
                    insert.hParent = parent;
                    insert.hInsertAfter = TVI_LAST;
                    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
                    insert.item.pszText = text;
                    insert.item.lParam = reinterpret_cast<LPARAM>(record);
                    insert.item.iImage = smallIcon(record->fromBase, 0);
                    insert.item.iSelectedImage = smallIcon(record->fromBase, SHGFI_OPENICON);
                    if (attributes & SFGAO_HASSUBFOLDER) {
                        insert.item.mask |= TVIF_CHILDREN;
                        insert.item.cChildren = 1;
                    }
                    if (!SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)))
                        freeRecord(malloc, record);
                }
            }
            malloc->Free(id);
            id = nullptr;
            if (stop)
                break;
        }
        items->Release();
    }
    ReleaseCapture();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    malloc->Release();
}

// Binds the drive root (or any path) component by component from the
// desktop, then fills its folders under `item` with no parent list.
void fillDriveRoot(HWND tree, const std::string& path, HTREEITEM item) {
    IMalloc* malloc = nullptr;
    IShellFolder* current = nullptr;
    if (FAILED(SHGetMalloc(&malloc)) || !malloc)
        return;
    if (FAILED(SHGetDesktopFolder(&current)) || !current) {
        malloc->Release();
        return;
    }
    std::size_t at = 0;
    while (current && at < path.size()) {
        std::size_t end = path.find('\\', at);
        end = end == std::string::npos ? path.size() : end + 1;
        const std::string component = path.substr(at, end - at);
        at = end;
        WCHAR wide[MAX_PATH] = {};
        MultiByteToWideChar(CP_ACP, 0, component.c_str(), -1, wide, MAX_PATH);
        LPITEMIDLIST parsed = nullptr;
        IShellFolder* next = nullptr;
        if (SUCCEEDED(current->ParseDisplayName(tree, nullptr, wide, nullptr, &parsed, nullptr)) && parsed)
            current->BindToObject(parsed, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&next));
        malloc->Free(parsed);
        current->Release();
        current = next;
    }
    if (current) {
        fillFolderItems(tree, current, nullptr, item);
        current->Release();
    }
    malloc->Release();
}

// Two folder items in the shell's order, through the first one's folder.
int CALLBACK compareItems(LPARAM first, LPARAM second, LPARAM) {
    auto* a = reinterpret_cast<ShellTreeItem*>(first);
    auto* b = reinterpret_cast<ShellTreeItem*>(second);
    if (!a || !b || !a->parentFolder)
        return 0;
    HRESULT order = a->parentFolder->CompareIDs(0, a->relative, b->relative);
    return SUCCEEDED(order) ? static_cast<short>(order & 0xFFFF) : 0;
}

void expandRemovableItem(const char* name, HWND tree, TVITEMA* node) {
    g_enumerating = false;
    const std::string text = name ? name : "";
    if (text == displayName()) {
        g_enumerating = true;
        g_nextIndex = kFirstDriveIndex;
        return;
    }
    HTREEITEM item = node ? node->hItem : nullptr;
    if (text.find(':') != std::string::npos) {
        fillDriveRoot(tree, text.back() == '\\' ? text : text + "\\", item);
        g_tree = tree;
        return;
    }
    auto* record = reinterpret_cast<ShellTreeItem*>(node && node->lParam ? node->lParam : itemData(tree, item));
    if (!record || !record->parentFolder)
        return;
    IShellFolder* folder = nullptr;
    if (FAILED(record->parentFolder->BindToObject(record->relative, nullptr, IID_IShellFolder,
                                                  reinterpret_cast<void**>(&folder))) ||
        !folder)
        return;
    fillFolderItems(tree, folder, record->fromBase, item);
    folder->Release();
    TVSORTCB sort = {};
    sort.hParent = item;
    sort.lpfnCompare = compareItems;
    SendMessageA(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

// The text of the drive item above `item`: the ancestor with a parent and a
// grandparent but no great-grandparent.
std::string driveItemText(HTREEITEM item) {
    for (HTREEITEM at = item; at; at = parentOf(g_tree, at)) {
        HTREEITEM parent = parentOf(g_tree, at);
        HTREEITEM grand = parentOf(g_tree, parent);
        if (parent && grand && !parentOf(g_tree, grand)) {
            char text[MAX_PATH] = "";
            TVITEMA data = {};
            data.mask = TVIF_HANDLE | TVIF_TEXT;
            data.hItem = at;
            data.pszText = text;
            data.cchTextMax = MAX_PATH;
            SendMessageA(g_tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
            return text;
        }
    }
    return "";
}

// The path of a folder item this source inserted: its list runs from the
// drive's root, which the shell places under the desktop, so the desktop's
// path is taken off the front and the drive put in its place.
int folderPathBelowDrive(const NMTREEVIEWA* notice, char* folder) {
    if (!notice || !folder || !g_tree)
        return 0;
    HTREEITEM item = notice->itemNew.hItem;
    auto* record = reinterpret_cast<ShellTreeItem*>(notice->itemNew.lParam ? notice->itemNew.lParam
                                                                           : itemData(g_tree, item));
    if (!record || !record->fromBase)
        return 0;
    char path[MAX_PATH] = "", desktop[MAX_PATH] = "";
    if (!SHGetPathFromIDListA(record->fromBase, path))
        return 0;
    LPITEMIDLIST desktopList = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktopList)) || !desktopList)
        return 0;
    const BOOL known = SHGetPathFromIDListA(desktopList, desktop);
    CoTaskMemFree(desktopList);
    const std::size_t length = std::strlen(desktop);
    // A path elsewhere than under the desktop is not one of ours: no folder.
    if (!known || !length || std::strncmp(path, desktop, length) != 0 || (path[length] && path[length] != '\\'))
        return 0;
    const std::string drive = driveItemText(item);
    if (drive.empty())
        return 0;
    const std::string result = drive + (path + length);
    if (result.size() >= MAX_PATH)
        return 0;
    lstrcpynA(folder, result.c_str(), MAX_PATH);
    return 1;
}

}  // namespace

SOURCE_EXPORT int ConfirmPhotoSourceID(HWND tree, int, int) {
    g_tree = tree;
    return 1;
}

SOURCE_EXPORT int Register() { return 1; }
SOURCE_EXPORT int UnRegister() { return 1; }
SOURCE_EXPORT int FinishLoad() { return 1; }

SOURCE_EXPORT int GetDescripationName(char* name) {
    sources::ResourceString(kStrDisplayName, name);
    return 1;
}

SOURCE_EXPORT int GetICONFileName(char* name, int) {
    if (name)
        lstrcpynA(name, "removable drive.ico", MAX_PATH);
    return 1;
}

SOURCE_EXPORT int bHaveChild() { return probeRemovableDrives(); }

SOURCE_EXPORT int FindChild(const char* name, HWND tree, TVITEMA* node) {
    if (!probeRemovableDrives()) {
        g_enumerating = false;
        return 0;
    }
    if (!g_tree)
        g_tree = tree;
    expandRemovableItem(name, tree, node);
    return 1;
}

SOURCE_EXPORT int FindNextChild(int, int* hasChildren, char* name) {
    if (!g_enumerating || !name)
        return 0;
    for (; g_nextIndex < kDriveCount; ++g_nextIndex) {
        const char letter = static_cast<char>('A' + g_nextIndex);
        if (isRemovable(letter)) {
            std::snprintf(name, MAX_PATH, "%c:", letter);
            ++g_nextIndex;
            if (hasChildren)
                *hasChildren = 1;
            return 1;
        }
    }
    return 0;
}

SOURCE_EXPORT int ItemSelected(const char* text, void* notice, char* folder) {
    if (!text || !folder)
        return 0;
    if (displayName() == text)
        return 1;
    if (std::strchr(text, ':')) {
        lstrcpynA(folder, text, MAX_PATH);
    } else if (!folderPathBelowDrive(static_cast<const NMTREEVIEWA*>(notice), folder)) {
        return 0;
    }
    if (g_tree)
        SendMessageA(g_tree, kMsgSourceIncludeSubfolders, 0, 0);
    return 1;
}

SOURCE_EXPORT int bRefresh(LPARAM index, LPARAM, LPARAM) {
    if (!g_tree)
        return 0;
    SendMessageA(g_tree, kMsgSourceRebuildNode, static_cast<WPARAM>(index), 0);
    return 1;
}
