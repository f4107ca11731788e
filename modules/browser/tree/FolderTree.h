// FolderTree: the browser's folder and album tree window. It owns the tree
// control (TreeCtrl), keeps the data of every item (TreeNodeRecord), answers
// which folder an item stands for, which branch it lies in, what kind of
// special folder it is and where the same folder stands a second time,
// fills items lazily as they expand, watches the current folder for new or
// changed picture files, and reports every change of the current folder to
// the main screen (message 2038: (area kind << 16) | status mode, the path).
//
// Nodes are known by their text (strings of the resource library) or their
// folder. Root index of an item: 100 for the desktop branch, else the index
// of the first loaded source plug-in named as its top-level item, else -1.
#pragma once

#include "TreeNodeRecord.h"
#include "views/PictureWnd.h"
#include "win32.h"

#include <memory>

namespace browser {

class TreeCtrl;
class FolderWatcher;

class FolderTree : public PictureWnd {
public:
    FolderTree();
    ~FolderTree() override;
    const MessageMap* GetMessageMap() const override;
    static const MessageMap messageMap;

    // The control with the caller's style plus TVS_EDITLABELS | TVS_SHOWSELALWAYS.
    HWND CreateTree(DWORD style, const RECT* rect, int id);
    TreeCtrl* Tree() const { return tree_.get(); }
    HWND TreeWindow() const;
    int IsDragging() const { return dragging_; }
    int EraseFlag() const { return erase_; }

    // Message handlers.
    LRESULT OnDestroy();
    LRESULT OnNotify(NMHDR* header);
    LRESULT OnEraseQuery(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeviceSourceNode(WPARAM wParam);
    LRESULT OnDeviceChange(WPARAM wParam);
    LRESULT ListRemovableFolders(char* buffer, int size);
    LRESULT PrepareAlbumsNode();
    LRESULT ReselectCurrent();
    LRESULT OnWatchedChange(char* path);

    // Paths (buffers of MAX_PATH); both answer the item's root index.
    int GetItemPath(char* buffer, HTREEITEM item, int remember);
    int GetSelectionPath(char* buffer, NMTREEVIEWA* notification, int remember);
    int GetRootIndex(HTREEITEM item);
    int GetFolderKind(HTREEITEM item, int contains);
    HTREEITEM FindTwinItem(HWND tree, HTREEITEM item);
    HTREEITEM FindChildItem(HWND tree, HTREEITEM parent, const char* name, int byText);

    // Node finders (null when the tree has no such node).
    HTREEITEM FindDesktopRoot();
    HTREEITEM FindSecondRoot();  // the item named string 87, or null for the top level
    HTREEITEM FindSourceNode(int stringId);
    HTREEITEM FindDeviceSourceNode();
    HTREEITEM FindMyDocumentsNode();
    HTREEITEM FindMyComputerNode();
    HTREEITEM FindNetworkNode();
    HTREEITEM FindDriveNode(const char* drive);
    HTREEITEM FindRemovableDriveNode(const char* drive);

    // Watching the current folder.
    void StartWatching(const char* path);
    void StopWatching();
    static int OnWatchedFileChange(const char* path);

    // Population.
    int FillChildren(IShellFolder* folder, LPCITEMIDLIST parentList, HTREEITEM parent);
    int OnItemExpanding(NMTREEVIEWA* notification);
    void AddChildFolder(HWND tree, HTREEITEM parent, TreeNodeRecord* parentRecord, const char* name);
    void RefreshItem(HWND tree, HTREEITEM item, const char* name);
    void FillSpecialChildren(NMTREEVIEWA* notification, int kindOrIndex);
    int FillSourceChildren(NMTREEVIEWA* notification, int index);
    TreeNodeRecord* MakeNodeRecord(HWND tree, const char* path);
    int AddAlbumNode(const char* name);

    // Selection and navigation.
    int OnSelChanged(NMTREEVIEWA* notification);
    int OnAlbumLeft(NMTREEVIEWA* notification);
    int SelectFolder(const char* path);
    int SelectPath(const char* path);
    HTREEITEM SelectSpecialPath(const char* path);
    HTREEITEM FindItemForPath(const char* path, int expand);
    HTREEITEM FindItemForPidl(HTREEITEM parent, LPCITEMIDLIST list, int depth);
    LRESULT SelectSource(const char* text);
    LRESULT SelectDeviceSourceNode();

    // The pane moves the control when a skin bar moves.
    LRESULT ScrollTree(int bar, int position);

private:
    LRESULT PassOn(NMHDR* header);
    int FillFromPlugin(HTREEITEM item, int index, int asRecords);
    HTREEITEM SelectFirstChildOf(HTREEITEM node);

    std::unique_ptr<TreeCtrl> tree_;
    FolderWatcher* watcher_ = nullptr;  // the process's, taken on the first watch
    int erase_ = 0;
    int dragging_ = 0;
    int destroying_ = 0;
    char watchPath_[MAX_PATH] = {};
    int watchSubfolders_ = 0;
};

// Deletes an item's children (recursively, with their data); with `free`
// also the item's record and the item itself.
void DeleteTreeItem(HWND tree, HTREEITEM item, int free);
// The tree's sort callback over two records (the shell's order).
int CALLBACK CompareNodeRecords(LPARAM a, LPARAM b, LPARAM sort);
// 1 when the absolute list has no file-system path.
int IsVirtualFolderPidl(LPCITEMIDLIST list);
// 1 for the picture files the browser shows (and shortcuts), by extension.
int IsSupportedImageFile(const char* path);
// Text of a resource string, "" when missing.
const char* TreeString(int id);

// The tree window of the module (one at a time), null without one.
FolderTree* CurrentFolderTree();

}  // namespace browser
