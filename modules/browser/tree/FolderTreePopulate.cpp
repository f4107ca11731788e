// Lazy filling of the folder tree, the records of shell items, the device
// source node, drive changes and the two panel queries (removable folders,
// the album node).
#include "FolderTree.h"

#include "TreeCtrl.h"
#include "TreeEnvironment.h"
#include "TreeIds.h"
#include "commons/SharedObjectIds.h"
#include "model/SourcePluginHost.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"
#include "tree_p.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"
#include "util/ShellPidlHelper.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace browser {

using namespace tree_detail;

namespace {

// Fills tree items when they are first opened and keeps them in step as folders, drives and
// plugins come and go. OnItemExpanding picks the way, which ends in FillChildren listing a shell
// folder or in FillFromPlugin asking a source plugin. Shell children carry a TreeNodeRecord in
// their lParam, owned by the item: NewNodeRecord makes it, bindRecord turns it back into a folder,
// CompareNodeRecords sorts by it and DeleteTreeItem frees it. Updates mostly leave unopened
// folders alone, since opening them reads what is there.
unsigned listSize(LPCITEMIDLIST list) { return ShellPidlHelper::ListSize(list); }

LPITEMIDLIST copyList(IMalloc* malloc, LPCITEMIDLIST list) {
    unsigned size = listSize(list);
    if (!size)
        return nullptr;
    auto* out = static_cast<LPITEMIDLIST>(malloc->Alloc(size));
    if (out)
        std::memcpy(out, list, size);
    return out;
}

// first (without terminator) + second (with it).
LPITEMIDLIST joinLists(IMalloc* malloc, LPCITEMIDLIST first, LPCITEMIDLIST second) {
    // The terminator is two bytes, so lists of 22 and 32 bytes join to 20 + 32 = 52. A null first
    // list gives a plain copy of the second.
    unsigned a = first ? listSize(first) - 2 : 0, b = listSize(second);
    if (!b)
        return nullptr;
    auto* out = static_cast<BYTE*>(malloc->Alloc(a + b));
    if (!out)
        return nullptr;
    if (a)
        std::memcpy(out, first, a);
    std::memcpy(out + a, second, b);
    return reinterpret_cast<LPITEMIDLIST>(out);
}

std::string displayName(IShellFolder* folder, LPCITEMIDLIST item, SHGDNF flags) {
    // The name may come inside the STRRET, as an allocated wide string that has to be freed here,
    // or as an offset into the id itself. A failure gives an empty string, which insertShellChild
    // takes as a reason to stop.
    STRRET name = {};
    if (FAILED(folder->GetDisplayNameOf(item, flags, &name)))
        return {};
    char text[MAX_PATH] = "";
    if (name.uType == STRRET_CSTR) {
        lstrcpynA(text, name.cStr, MAX_PATH);
    } else if (name.uType == STRRET_WSTR && name.pOleStr) {
        WideCharToMultiByte(CP_ACP, 0, name.pOleStr, -1, text, MAX_PATH, nullptr, nullptr);
        CoTaskMemFree(name.pOleStr);
    } else if (name.uType == STRRET_OFFSET) {
        lstrcpynA(text, reinterpret_cast<const char*>(item) + name.uOffset, MAX_PATH);
    }
    return text;
}

// The folder comes with a reference the caller must release. Null stands for a missing record, a
// record without a parent folder or a failed bind, so callers pass RecordOf's answer on unchecked.
IShellFolder* bindRecord(const TreeNodeRecord* record) {
    IShellFolder* folder = nullptr;
    if (record && record->parentFolder &&
        SUCCEEDED(record->parentFolder->BindToObject(record->relative, nullptr, IID_IShellFolder,
                                                     reinterpret_cast<void**>(&folder))))
        return folder;
    return nullptr;
}

bool sameId(LPCITEMIDLIST a, LPCITEMIDLIST b) {
    return a && b && a->mkid.cb == b->mkid.cb && std::memcmp(a, b, a->mkid.cb) == 0;
}

void sortByRecords(HWND tree, HTREEITEM parent) {
    TVSORTCB sort = {};
    sort.hParent = parent;
    sort.lpfnCompare = CompareNodeRecords;
    SendMessageA(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

void busy(int on) { SendToSharedObject(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, on ? 1 : 0, 0, 0); }

// Inserts one shell child of `folder` under `parent` with a new record.
HTREEITEM insertShellChild(HWND tree, HTREEITEM parent, IShellFolder* folder, LPCITEMIDLIST parentList,
                           LPCITEMIDLIST id, IMalloc* malloc, bool skipVirtual, bool* stop) {
    *stop = false;
    LPITEMIDLIST absolute = joinLists(malloc, parentList, id);
    // *stop tells the caller to end its listing: it is set when memory, a name or a record is
    // missing, and stays false when this id is merely passed over.
    if (!absolute) {
        *stop = true;
        return nullptr;
    }
    if (skipVirtual && IsVirtualFolderPidl(absolute)) {
        malloc->Free(absolute);
        return nullptr;
    }
    // GetAttributesOf takes this as the question and writes the answer back over it. Without
    // SFGAO_FOLDER in the answer the id gets no node.
    SFGAOF attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    LPCITEMIDLIST ids[1] = {id};
    if (FAILED(folder->GetAttributesOf(1, ids, &attributes)) || !(attributes & SFGAO_FOLDER)) {
        malloc->Free(absolute);
        return nullptr;
    }
    std::string name = displayName(folder, id, SHGDN_NORMAL);
    TreeNodeRecord* record = name.empty() ? nullptr : NewNodeRecord(folder, id, absolute);
    malloc->Free(absolute);
    if (!record) {
        *stop = true;
        return nullptr;
    }
    TVITEMA item = {};
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    item.pszText = name.data();
    item.iImage = pidlIconIndex(record->absolute, 0);
    item.iSelectedImage = pidlIconIndex(record->absolute, SHGFI_OPENICON);
    // The expand mark comes from the attribute, before a child has been read; FillChildren takes
    // it away again if none turns up.
    item.cChildren = (attributes & SFGAO_HASSUBFOLDER) ? 1 : 0;
    item.lParam = reinterpret_cast<LPARAM>(record);
    // From a successful insert on, the item owns the record; after a failed one nobody does, so it
    // is freed here.
    HTREEITEM inserted = insert(tree, parent, TVI_LAST, item);
    if (!inserted)
        FreeNodeRecord(record);
    return inserted;
}

}  // namespace

TreeNodeRecord* RecordOf(HWND tree, HTREEITEM item) { return reinterpret_cast<TreeNodeRecord*>(itemParam(tree, item)); }

// Copies both lists and takes its own reference to the folder, so the caller still frees and
// releases what it passed. The memory comes from the shell's allocator and goes back to it in
// FreeNodeRecord.
TreeNodeRecord* NewNodeRecord(IShellFolder* folder, LPCITEMIDLIST relative, LPCITEMIDLIST absolute) {
    IMalloc* malloc = nullptr;
    if (FAILED(SHGetMalloc(&malloc)) || !malloc)
        return nullptr;
    auto* record = static_cast<TreeNodeRecord*>(malloc->Alloc(sizeof(TreeNodeRecord)));
    if (record) {
        record->parentFolder = folder;
        record->relative = copyList(malloc, relative);
        record->absolute = copyList(malloc, absolute);
        // One copy may have failed and the other not; Free accepts null, so both are freed without
        // asking. AddRef comes after this test, so a failure has no folder reference to give back.
        if (!record->relative || !record->absolute) {
            malloc->Free(record->relative);
            malloc->Free(record->absolute);
            malloc->Free(record);
            record = nullptr;
        } else if (folder) {
            folder->AddRef();
        }
    }
    malloc->Release();
    return record;
}

void FreeNodeRecord(TreeNodeRecord* record) {
    if (!record)
        return;
    IMalloc* malloc = nullptr;
    if (FAILED(SHGetMalloc(&malloc)) || !malloc)
        return;
    if (record->parentFolder)
        record->parentFolder->Release();
    malloc->Free(record->relative);
    malloc->Free(record->absolute);
    malloc->Free(record);
    malloc->Release();
}

namespace {

bool isItem(HWND tree, HTREEITEM item) {
    TVITEMA tv = {};
    tv.mask = TVIF_HANDLE;
    tv.hItem = item;
    return SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)) != 0;
}

// Deleting the chosen folder's item, or an item above it, makes the control
// choose another, and what the choice runs (the photo area's folder change,
// which serves queued notices) may add and sort folders. The choice is made
// first, where the control would end it (the next sibling, the previous one or
// the parent), while every item still holds its record: a sort that met a
// going item without one left the folders out of name order. Only an item
// that goes itself, below the top level, is handled so: children emptied for
// a refill, and the tree's roots, go as before.
void chooseOutside(HWND tree, HTREEITEM item) {
    HTREEITEM parent = parentOf(tree, item);
    if (!parent)
        return;
    bool inside = false;
    // Climbs from the selected item to the root; meeting the item on the way means the selection
    // lies in the part about to go.
    for (HTREEITEM up = caret(tree); up && !inside; up = parentOf(tree, up))
        inside = up == item;
    if (!inside)
        return;
    HTREEITEM other = nextSibling(tree, item);
    if (!other)
        other = next(tree, item, TVGN_PREVIOUS);
    select(tree, other ? other : parent);
}

}  // namespace

// With free 0 the item stays, together with its record, and is emptied for a refill; with free 1
// it goes too. Its children are deleted with 1 in both cases.
void DeleteTreeItem(HWND tree, HTREEITEM item, int free) {
    if (!tree || !item)
        return;
    if (free) {
        chooseOutside(tree, item);
        // What the choice ran may have deleted the item already.
        if (!isItem(tree, item))
            return;
    }
    // Every child goes with its data, expanded or not, so no record is left behind.
    HTREEITEM child = firstChild(tree, item);
    while (child) {
        // The next sibling is read first, because the child's handle is dead after the call.
        HTREEITEM following = nextSibling(tree, child);
        DeleteTreeItem(tree, child, 1);
        child = following;
    }
    if (free) {
        // The item lets go of its record before it goes: deleting the selected
        // item selects another, and what that runs may walk the tree's records.
        TreeNodeRecord* record = RecordOf(tree, item);
        // Zeroed, so the write below sets the item's lParam to null and RecordOf finds nothing
        // from then on.
        TVITEMA detach = {};
        detach.mask = TVIF_HANDLE | TVIF_PARAM;
        detach.hItem = item;
        SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&detach));
        SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
        FreeNodeRecord(record);
    }
}

int CALLBACK CompareNodeRecords(LPARAM a, LPARAM b, LPARAM) {
    auto* first = reinterpret_cast<TreeNodeRecord*>(a);
    auto* second = reinterpret_cast<TreeNodeRecord*>(b);
    if (!first || !second || !first->parentFolder)
        return 0;
    HRESULT answer = first->parentFolder->CompareIDs(0, first->relative, second->relative);
    if (FAILED(answer))
        return 0;
    // The order sits in the low 16 bits as a signed number: 0xFFFF becomes -1, first before
    // second. Without the cast to short it would read as 65535 and sort the other way round.
    return static_cast<short>(answer & 0xFFFF);
}

int IsVirtualFolderPidl(LPCITEMIDLIST list) {
    char path[MAX_PATH] = "";
    return SHGetPathFromIDListA(list, path) ? 0 : 1;
}

// Lists the subfolders of a folder under parent, in the order read; callers that want name order
// sort afterwards. With a null parentList the ids count from the desktop and virtual folders are
// kept, otherwise they are left out. Answers 1 even for an empty folder, 0 when the listing could
// not be set up.
int FolderTree::FillChildren(IShellFolder* folder, LPCITEMIDLIST parentList, HTREEITEM parent) {
    HWND tree = TreeWindow();
    IMalloc* malloc = nullptr;
    if (!folder || !tree || FAILED(SHGetMalloc(&malloc)) || !malloc)
        return 0;
    SetCapture();
    busy(1);
    int inserted = 0;
    IEnumIDList* list = nullptr;
    if (SUCCEEDED(folder->EnumObjects(hwnd_, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, &list)) && list) {
        LPITEMIDLIST id = nullptr;
        ULONG fetched = 0;
        while (list->Next(1, &id, &fetched) == S_OK && fetched == 1) {
            bool stop = false;
            if (insertShellChild(tree, parent, folder, parentList, id, malloc, parentList != nullptr, &stop))
                ++inserted;
            // Next hands over the id, so it is freed before the stop test can leave the loop.
            malloc->Free(id);
            if (stop)
                break;
        }
        list->Release();
    }
    if (!inserted)
        setChildren(tree, parent, 0);
    ReleaseCapture();
    busy(0);
    malloc->Release();
    return 1;
}

int FolderTree::OnItemExpanding(NMTREEVIEWA* notification) {
    HWND tree = TreeWindow();
    HTREEITEM item = notification ? notification->itemNew.hItem : nullptr;
    if (!tree || !item || expandedOnce(tree, item))
        return 1;
    int root = GetRootIndex(item);
    if (root < 0)
        return 0;
    // The desktop item itself has no parent and isn't filled here; the items below it are bound
    // from their records and sorted.
    if (root == kDesktopRoot) {
        if (!parentOf(tree, item))
            return 1;
        TreeNodeRecord* record = RecordOf(tree, item);
        if (IShellFolder* folder = bindRecord(record)) {
            FillChildren(folder, record->absolute, item);
            folder->Release();
            sortByRecords(tree, item);
        }
        return 1;
    }
    int kind = GetFolderKind(item, 1);
    // The mini browser leaves special folders and the removable node in the order read.
    if (kind >= 1 && kind != 3) {
        // 7 is handed on because FillSpecialChildren looks for that kind's shell item in another
        // place; the other kinds share -1.
        FillSpecialChildren(notification, kind == 7 ? 7 : -1);
        if (!browseOnly_)
            sortByRecords(tree, item);
    } else if (item == FindSourceNode(kStrRemovablePlugin)) {
        FillSpecialChildren(notification, root);
        if (!browseOnly_)
            sortByRecords(tree, item);
    } else {
        FillSourceChildren(notification, root);
    }
    return 1;
}

void FolderTree::FillSpecialChildren(NMTREEVIEWA* notification, int kindOrIndex) {
    HWND tree = TreeWindow();
    HTREEITEM item = notification ? notification->itemNew.hItem : nullptr;
    if (!tree || !item)
        return;
    if (kindOrIndex == -1 || kindOrIndex == 7) {
        TreeNodeRecord* record = RecordOf(tree, item);
        // An item without a record borrows one: for 7 from the item of the Favorites folder,
        // otherwise from the item of the same name under My Documents. The children still go under
        // the item that was opened.
        if (!record) {
            HTREEITEM shellItem = nullptr;
            if (kindOrIndex == 7) {
                char favorites[MAX_PATH] = "";
                if (SHGetSpecialFolderPathA(nullptr, favorites, CSIDL_FAVORITES, FALSE))
                    shellItem = FindItemForPath(favorites, 1);
            } else {
                char path[MAX_PATH] = "";
                GetItemPath(path, item, 0);
                std::string p = withoutBackslash(path);
                size_t at = p.find_last_of('\\');
                std::string last = at == std::string::npos ? p : p.substr(at + 1);
                HTREEITEM docs = FindMyDocumentsNode();
                // FindChildItem can find just what has been inserted, so My Documents is opened
                // first to have it filled.
                if (docs)
                    expand(tree, docs, TVE_EXPAND);
                shellItem = FindChildItem(tree, docs, last.c_str(), 1);
            }
            record = RecordOf(tree, shellItem);
        }
        if (IShellFolder* folder = bindRecord(record)) {
            FillChildren(folder, record->absolute, item);
            folder->Release();
        }
        return;
    }
    FillFromPlugin(item, kindOrIndex, 1);
}

// Asks a plugin for the item's children. With asRecords the names are paths for the shell to
// parse, and the nodes get records like shell folders. Without it they get the plugin icons and a
// null lParam, so RecordOf finds nothing for them and FillSourceChildren turns to the plugin
// again.
int FolderTree::FillFromPlugin(HTREEITEM item, int index, int asRecords) {
    HWND tree = TreeWindow();
    SourcePlugin* plugin = SourcePlugins().At(index);
    if (!plugin)
        return 0;
    std::string text = itemText(tree, item);
    TVITEMA node = {};
    node.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
    node.hItem = item;
    node.pszText = text.data();
    node.lParam = itemParam(tree, item);
    SourcePluginHost::Register(plugin->module);
    SourcePluginHost::FindChild(plugin->module, text.c_str(), tree, &node);
    char icons[2][MAX_PATH] = {};
    int iconIndex[2] = {0, 0};
    if (!asRecords) {
        char folder[MAX_PATH] = "";
        TreeIconFolder(folder);
        for (int k = 0; k < 2; ++k) {
            lstrcpynA(icons[k], (std::string(folder) + TreeString(k ? kStrSourceIconOpen : kStrSourceIcon)).c_str(),
                      MAX_PATH);
            iconIndex[k] = fileIconIndex(icons[k], 0);
        }
    }
    char name[MAX_PATH] = "";
    int hasChildren = 0;
    // Continues the search FindChild started, until the answer is no longer 1. The name buffer can
    // be reused because the control copies the text on insert.
    while (SourcePluginHost::FindNextChild(plugin->module, name, &hasChildren) == 1) {
        TVITEMA child = {};
        child.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
        child.pszText = name;
        child.cChildren = hasChildren ? 1 : 0;
        if (asRecords) {
            TreeNodeRecord* record = MakeNodeRecord(tree, withBackslash(name).c_str());
            if (!record)
                break;
            child.lParam = reinterpret_cast<LPARAM>(record);
            child.iImage = pidlIconIndex(record->absolute, 0);
            child.iSelectedImage = pidlIconIndex(record->absolute, SHGFI_OPENICON);
            if (!insert(tree, item, TVI_LAST, child))
                FreeNodeRecord(record);
        } else {
            child.iImage = iconIndex[0];
            child.iSelectedImage = iconIndex[1];
            insert(tree, item, TVI_LAST, child);
        }
    }
    return 1;
}

int FolderTree::FillSourceChildren(NMTREEVIEWA* notification, int index) {
    if (index < 0)
        return 0;
    HWND tree = TreeWindow();
    HTREEITEM item = notification ? notification->itemNew.hItem : nullptr;
    if (!tree || !item)
        return 0;
    // A record wins over the plugin: the shell folder is listed, and if it can't be bound the item
    // stays empty without the plugin being asked.
    if (TreeNodeRecord* record = RecordOf(tree, item)) {
        if (IShellFolder* folder = bindRecord(record)) {
            FillChildren(folder, record->absolute, item);
            folder->Release();
        }
        return 1;
    }
    return FillFromPlugin(item, index, 0);
}

// Builds a record from a plain path: the shell parses it to an absolute list, which is split into
// the parent's list and the child's own id. The answer is null for an empty path, one that can't
// be parsed or a failed allocation.
TreeNodeRecord* FolderTree::MakeNodeRecord(HWND, const char* path) {
    if (!path || !*path)
        return nullptr;
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop)
        return nullptr;
    WCHAR wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    LPITEMIDLIST absolute = nullptr;
    TreeNodeRecord* record = nullptr;
    if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, wide, nullptr, &absolute, nullptr)) && absolute) {
        // Split off the last id: the parent folder is bound from the rest.
        const BYTE* bytes = reinterpret_cast<const BYTE*>(absolute);
        // An id starts with its size, and a zero size ends the list. With ids of 20, 25 and 30
        // bytes, offset goes 20, 45, 75 and last ends at 45: bytes 0 to 44 name the parent, bytes
        // 45 to 74 are the last id.
        unsigned offset = 0, last = 0;
        while (reinterpret_cast<LPCITEMIDLIST>(bytes + offset)->mkid.cb) {
            last = offset;
            offset += reinterpret_cast<LPCITEMIDLIST>(bytes + offset)->mkid.cb;
        }
        if (offset) {
            IMalloc* malloc = nullptr;
            SHGetMalloc(&malloc);
            IShellFolder* parent = nullptr;
            // A single id is a child of the desktop itself. The extra reference pays for the
            // Release below, which doesn't ask where parent came from.
            if (last == 0) {
                parent = desktop;
                parent->AddRef();
            } else if (malloc) {
                // Two more bytes for the zero size that must end the shortened list; the copy of
                // the last id gets the same.
                auto* head = static_cast<BYTE*>(malloc->Alloc(last + 2));
                if (head) {
                    std::memcpy(head, bytes, last);
                    head[last] = head[last + 1] = 0;
                    desktop->BindToObject(reinterpret_cast<LPCITEMIDLIST>(head), nullptr, IID_IShellFolder,
                                          reinterpret_cast<void**>(&parent));
                    malloc->Free(head);
                }
            }
            if (parent && malloc) {
                unsigned size = reinterpret_cast<LPCITEMIDLIST>(bytes + last)->mkid.cb;
                auto* lastId = static_cast<BYTE*>(malloc->Alloc(size + 2));
                if (lastId) {
                    std::memcpy(lastId, bytes + last, size);
                    lastId[size] = lastId[size + 1] = 0;
                    record = NewNodeRecord(parent, reinterpret_cast<LPCITEMIDLIST>(lastId), absolute);
                    malloc->Free(lastId);
                }
            }
            if (parent)
                parent->Release();
            if (malloc)
                malloc->Release();
        }
        CoTaskMemFree(absolute);
    }
    desktop->Release();
    return record;
}

// Brings one named child up to date: a node that was opened is refilled, a missing one is inserted
// and the level sorted. A null parentRecord means the desktop.
void FolderTree::AddChildFolder(HWND tree, HTREEITEM parent, TreeNodeRecord* parentRecord, const char* name) {
    if (!tree || !parent || !name)
        return;
    std::string child = name;
    // Album names may come with their extension: Trip.fls becomes Trip, while .fls alone is too
    // short and stays.
    if (child.size() > 4 && lstrcmpiA(child.c_str() + child.size() - 4, ".fls") == 0)
        child.resize(child.size() - 4);
    if (HTREEITEM found = FindChildItem(tree, parent, child.c_str(), 1)) {
        // A node not yet opened needs nothing, as opening it reads the folder. An opened one is
        // emptied but kept, so its handle and record still serve for the refill.
        if (expandedOnce(tree, found)) {
            DeleteTreeItem(tree, found, 0);
            TreeNodeRecord* record = RecordOf(tree, found);
            if (IShellFolder* folder = bindRecord(record)) {
                FillChildren(folder, record->absolute, found);
                folder->Release();
                sortByRecords(tree, found);
            }
        }
    } else {
        IShellFolder* folder = nullptr;
        if (!parentRecord)
            SHGetDesktopFolder(&folder);
        else
            folder = bindRecord(parentRecord);
        IMalloc* malloc = nullptr;
        IEnumIDList* list = nullptr;
        if (folder && FAILED(SHGetMalloc(&malloc)))
            malloc = nullptr;
        // Under a folder of the file system the new folder is found by its
        // name, and a name that is gone again adds nothing: listing a large
        // parent for each folder made (or made and removed) in it kept the
        // tree of a busy watched folder from ever going idle.
        bool looked = false;
        if (folder && malloc && parentRecord && child.find('\\') == std::string::npos) {
            WCHAR wide[MAX_PATH] = {};
            LPITEMIDLIST id = nullptr;
            // False when the name can't be converted, which sends the search on to the listing.
            // Once true, a failed parse ends the search.
            looked = MultiByteToWideChar(CP_ACP, 0, child.c_str(), -1, wide, MAX_PATH) != 0;
            if (looked && SUCCEEDED(folder->ParseDisplayName(hwnd_, nullptr, wide, nullptr, &id, nullptr)) && id) {
                if (lstrcmpiA(displayName(folder, id, SHGDN_NORMAL).c_str(), child.c_str()) == 0) {
                    bool stop = false;
                    if (insertShellChild(tree, parent, folder, parentRecord->absolute, id, malloc, false, &stop))
                        sortByRecords(tree, parent);
                } else {
                    looked = false;  // a name shown otherwise is looked for in the listing
                }
                malloc->Free(id);
            }
        }
        if (!looked && folder && malloc &&
            SUCCEEDED(folder->EnumObjects(hwnd_, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, &list)) && list) {
            LPITEMIDLIST id = nullptr;
            ULONG fetched = 0;
            while (list->Next(1, &id, &fetched) == S_OK && fetched == 1) {
                bool match = lstrcmpiA(displayName(folder, id, SHGDN_NORMAL).c_str(), child.c_str()) == 0;
                if (match) {
                    bool stop = false;
                    insertShellChild(tree, parent, folder, parentRecord ? parentRecord->absolute : nullptr, id, malloc,
                                     false, &stop);
                    malloc->Free(id);
                    sortByRecords(tree, parent);
                    break;
                }
                malloc->Free(id);
            }
            list->Release();
        }
        if (malloc)
            malloc->Release();
        if (folder)
            folder->Release();
        setChildren(tree, parent, 1);
    }
    // Rows may have come or gone, so the parent window is told to see to its scroll ranges.
    if (HWND screen = GetParent(hwnd_))
        SendMessageA(screen, kMsgTreeScrollRanges, 0, 0);
}

void FolderTree::RefreshItem(HWND tree, HTREEITEM item, const char* name) {
    if (!tree || !item)
        return;
    if (item == FindDesktopRoot()) {
        AddChildFolder(tree, item, nullptr, name);
        return;
    }
    // A folder can stand in the tree twice, so the change goes to the item and to its twin. The
    // record of either serves both.
    HTREEITEM twin = FindTwinItem(tree, item);
    TreeNodeRecord* record = RecordOf(tree, item);
    if (!record)
        record = RecordOf(tree, twin);
    if (!record)
        return;
    for (HTREEITEM target : {item, twin}) {
        if (!target)
            continue;
        // An unopened item gets just the expand mark: the new folder is read with the rest on the
        // first opening.
        if (expandedOnce(tree, target))
            AddChildFolder(tree, target, record, name);
        else
            setChildren(tree, target, 1);
    }
}

// 0 takes the device node away, another value adds it. A node already there is left as it is, so
// repeated requests add no second one.
LRESULT FolderTree::OnDeviceSourceNode(WPARAM wParam) {
    HWND tree = TreeWindow();
    if (!tree)
        return 1;
    HTREEITEM existing = FindDeviceSourceNode();
    if (wParam == 0) {
        if (existing)
            DeleteTreeItem(tree, existing, 1);
        return 1;
    }
    if (existing)
        return 1;
    int index = SourcePlugins().FindByName(TreeString(kStrDevicePlugin));
    SourcePlugin* plugin = SourcePlugins().At(index);
    if (!plugin)
        return 1;
    char folder[MAX_PATH] = "", icon[MAX_PATH] = "";
    TreeIconFolder(folder);
    TVITEMA item = {};
    // TVIF_PARAM goes in with lParam left at 0, so the node has no record to free or to sort by.
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    if (!SourcePluginHost::NeverHaveChild(plugin->module))
        item.mask |= TVIF_CHILDREN;
    item.pszText = plugin->descriptionName;
    SourcePluginHost::GetIconFileName(plugin->module, icon, 0);
    item.iImage = fileIconIndex((std::string(folder) + icon).c_str(), 0);
    SourcePluginHost::GetIconFileName(plugin->module, icon, 1);
    item.iSelectedImage = fileIconIndex((std::string(folder) + icon).c_str(), 0);
    item.cChildren = SourcePluginHost::HaveSubFolder(plugin->module) ? 1 : 0;
    // With no second root the node goes first among the top-level items.
    HTREEITEM second = FindSecondRoot();
    plugin->rootItem = insert(tree, TVI_ROOT, second ? second : TVI_FIRST, item);
    plugin->parentItem = nullptr;
    return 1;
}

// A wParam of 1 rereads the drives first; the source box is brought up to date for other values
// too. Without My Computer in the tree neither happens.
LRESULT FolderTree::OnDeviceChange(WPARAM wParam) {
    HWND tree = TreeWindow();
    HTREEITEM computer = tree ? FindMyComputerNode() : nullptr;
    if (!computer)
        return 0;
    if (wParam == 1)
        RefreshDrives();
    return OnSourcesChanged();
}

// Compares the drives the shell lists now with the nodes shown. With nodes for C and D and a
// listing of C and E, D's node is deleted and E's inserted, while C's node is untouched and keeps
// its opened children.
void FolderTree::RefreshDrives() {
    HWND tree = TreeWindow();
    HTREEITEM computer = tree ? FindMyComputerNode() : nullptr;
    if (!computer)
        return;
    TreeNodeRecord* record = RecordOf(tree, computer);
    IShellFolder* folder = bindRecord(record);
    IMalloc* malloc = nullptr;
    // Before the first opening there is nothing to compare: the node reads the current drives when
    // it is opened.
    if (expandedOnce(tree, computer) && folder && SUCCEEDED(SHGetMalloc(&malloc)) && malloc) {
        std::vector<LPITEMIDLIST> fresh;
        IEnumIDList* list = nullptr;
        if (SUCCEEDED(folder->EnumObjects(hwnd_, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, &list)) && list) {
            LPITEMIDLIST id = nullptr;
            ULONG fetched = 0;
            while (list->Next(1, &id, &fetched) == S_OK && fetched == 1) {
                // The joined list serves just the test for a path on disk. Ids that pass stay
                // allocated in fresh and are freed in the last loop.
                LPITEMIDLIST absolute = joinLists(malloc, record->absolute, id);
                bool keep = absolute && !IsVirtualFolderPidl(absolute);
                if (absolute)
                    malloc->Free(absolute);
                if (keep)
                    fresh.push_back(id);
                else
                    malloc->Free(id);
            }
            list->Release();
        }
        // Both ways: drives gone lose their nodes, new drives get one, whatever the counts.
        std::vector<HTREEITEM> gone;
        // Collected first and deleted afterwards, because deleting during the walk would take away
        // the item the next sibling is read from.
        for (HTREEITEM child = firstChild(tree, computer); child; child = nextSibling(tree, child)) {
            TreeNodeRecord* r = RecordOf(tree, child);
            bool present = r && std::any_of(fresh.begin(), fresh.end(), [&](LPITEMIDLIST id) { return sameId(id, r->relative); });
            if (!present)
                gone.push_back(child);
        }
        for (HTREEITEM child : gone)
            DeleteTreeItem(tree, child, 1);
        for (LPITEMIDLIST id : fresh) {
            bool known = false;
            // The tree is asked anew for each id, so nodes inserted in this loop count too and a
            // drive listed twice gets one node.
            for (HTREEITEM child = firstChild(tree, computer); child && !known; child = nextSibling(tree, child)) {
                TreeNodeRecord* r = RecordOf(tree, child);
                known = r && sameId(id, r->relative);
            }
            if (!known) {
                bool stop = false;
                insertShellChild(tree, computer, folder, record->absolute, id, malloc, false, &stop);
                sortByRecords(tree, computer);
            }
            malloc->Free(id);
        }
    }
    if (malloc)
        malloc->Release();
    if (folder)
        folder->Release();
}

// Matches the card entry of the source box to whether the removable plugin has children now. The
// entry is looked up first, so repeated calls neither add a second one nor delete one that isn't
// there.
LRESULT FolderTree::OnSourcesChanged() {
    int index = SourcePlugins().FindByName(TreeString(kStrRemovablePlugin));
    if (SourcePlugin* plugin = SourcePlugins().At(index)) {
        HWND screen = GetParent(hwnd_);
        const char* card = TreeString(kStrCardSource);
        int entry = TrlComboFindString(screen, kTreeSourceCombo, card);
        if (plugin->haveChild) {
            TreeSetSourceFlag(3, 1);
            if (entry < 0)
                TrlComboAddString(screen, kTreeSourceCombo, card);
        } else {
            TreeSetSourceFlag(3, 0);
            if (entry >= 0)
                TrlComboDeleteString(screen, kTreeSourceCombo, entry);
            // The box may still show the deleted source as its text; it then goes back to the
            // prompt.
            char text[MAX_PATH] = "";
            if (TrlGetComboText(screen, kTreeSourceCombo, text, MAX_PATH) && std::strcmp(text, card) == 0)
                TrlSetComboText(screen, kTreeSourceCombo, TreeString(kStrChooseSource));
        }
    }
    g_FindLookInFilled = 0;
    return 1;
}

// Writes the folders' paths as a double-NUL list and answers 1 when at least one went in. The list
// ends at the first path that is empty or doesn't fit.
LRESULT FolderTree::ListRemovableFolders(char* buffer, int size) {
    HWND tree = TreeWindow();
    if (!buffer || size < 1 || !tree)
        return 0;
    HTREEITEM node = FindSourceNode(kStrRemovablePlugin);
    if (!node)
        return 0;
    // Opening the node runs OnItemExpanding, which fills it; closing it again leaves the tree
    // looking as before.
    if (!firstChild(tree, node)) {
        expand(tree, node, TVE_EXPAND);
        expand(tree, node, TVE_COLLAPSE);
    }
    int used = 0, written = 0;
    for (HTREEITEM child = firstChild(tree, node); child; child = nextSibling(tree, child)) {
        char path[MAX_PATH] = "";
        GetItemPath(path, child, 1);
        int length = static_cast<int>(std::strlen(path));
        // Room is kept for the path, its NUL and the closing NUL. In 10 bytes, paths of 3
        // characters take 4 each: the first leaves 6, the second 2, and the third is refused. The
        // closing NUL then goes to buffer[8].
        if (!length || size - used <= length + 2)
            break;
        std::memcpy(buffer + used, path, static_cast<size_t>(length) + 1);
        used += length + 1;
        ++written;
    }
    if (used < size)
        buffer[used] = '\0';
    return written > 0;
}

LRESULT FolderTree::PrepareAlbumsNode() {
    HWND tree = TreeWindow();
    HTREEITEM node = tree ? FindSourceNode(kStrAlbumPlugin) : nullptr;
    // Fills the node once without leaving it open; a node opened before already has its children.
    if (node && !expandedOnce(tree, node)) {
        expand(tree, node, TVE_EXPAND);
        expand(tree, node, TVE_COLLAPSE);
    }
    return 1;
}

int FolderTree::AddAlbumNode(const char* name) {
    HWND tree = TreeWindow();
    HTREEITEM node = tree && name && *name ? FindSourceNode(kStrAlbumPlugin) : nullptr;
    if (!node)
        return 0;
    std::string text = std::string(name) + ".fls";
    SourcePlugin* plugin = SourcePlugins().At(GetRootIndex(node));
    if (!plugin)
        return 0;
    // Set before the expand calls below, since the control doesn't open an item marked as having
    // no children.
    setChildren(tree, node, 1);
    int subfolders = SourcePluginHost::HaveSubFolder(plugin->module);
    if (!expandedOnce(tree, node) && subfolders)
        expand(tree, node, TVE_EXPAND);
    // With subfolders the album gets a node of its own, Trip.fls for the name Trip, which is
    // selected when the list shows an album. Otherwise the album's folder is selected by its path,
    // or the node is just opened.
    if (subfolders) {
        char folder[MAX_PATH] = "";
        TreeIconFolder(folder);
        TVITEMA item = {};
        item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        item.pszText = text.data();
        item.iImage = fileIconIndex((std::string(folder) + TreeString(kStrSourceIcon)).c_str(), 0);
        item.iSelectedImage = fileIconIndex((std::string(folder) + TreeString(kStrSourceIconOpen)).c_str(), 0);
        HTREEITEM added = insert(tree, node, TVI_LAST, item);
        SourcePluginHost::UnRegister(plugin->module);
        SourcePluginHost::Register(plugin->module);
        if (added && TreeListShowsAlbum())
            select(tree, added);
        return 1;
    }
    SourcePluginHost::UnRegister(plugin->module);
    char albums[MAX_PATH] = "";
    GetAlbumsTempFolder(albums);
    std::string folder = withBackslash(std::string(albums) + "\\" + name);
    if (TreeListShowsAlbum())
        SelectFolder(folder.c_str());
    else
        expand(tree, node, TVE_EXPAND);
    return 1;
}

}  // namespace browser
