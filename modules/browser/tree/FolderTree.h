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
#include <string>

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

    // Folder changes made outside the browser (copy-hook notice 2022; the
    // text is a heap copy that is freed here).
    LRESULT OnShellChange(WPARAM code, char* text);
    void AddPath(const char* path);
    void RemovePath(const char* path);

    // Commands of the context menu and the keys (160..166), renaming.
    int CanModify(HTREEITEM item);
    int CanCreateIn(HTREEITEM item);
    int IsDriveRoot(HTREEITEM item);
    LRESULT ShowContextMenu();
    LRESULT OnCommand(int command);
    LRESULT OnKeyDown(WPARAM key);
    LRESULT OnKeyUp(WPARAM key);
    int NewFolderInCurrent();
    int NewAlbum();
    LRESULT ShowExtensionMenu(HTREEITEM item, const POINT* screenPoint);
    LRESULT ShowExtensionMenuForCurrent();
    void UpdateAfterTransfer(HWND tree, HTREEITEM source, HTREEITEM target);
    int OnBeginLabelEdit(NMTVDISPINFOA* info);
    int OnEndLabelEdit(NMTVDISPINFOA* info);
    HTREEITEM ContextItem() const { return contextItem_; }
    HTREEITEM ClipboardItem() const { return clipboardItem_; }
    int ClipboardIsCut() const { return cut_; }
    void SetContextItem(HTREEITEM item) { contextItem_ = item; }

    // The drag loop: folders dragged inside the tree, and photos dragged from
    // the browser's views (BeginDrag without a notification, DragOver with
    // the tree's client point while they drag, Drop with their double-NUL
    // path list).
    void BeginDrag(NMTREEVIEWA* notification);
    void DragOver(int x, int y);
    void Drop(const char* photos);
    LRESULT OnMouseMove(int x, int y);
    LRESULT OnLButtonUp();
    int DragOperation() const { return operation_; }
    int DragCursor() const { return cursor_; }
    HTREEITEM DropTargetItem() const { return targetItem_; }
    const std::string& DropTargetPath() const { return dropTarget_; }

    // A captured frame (packed DIB) written under the acquire settings.
    LRESULT SaveAcquiredImage(const void* packedDib);
    // Runs the video capture library's dialog over this window; its answer (0: no dialog ran).
    LRESULT ShowVideoCapture();

    // The drives under My Computer brought up to date (set difference both
    // ways) when it was expanded once.
    void RefreshDrives();
    LRESULT OnSourcesChanged();

protected:
    LRESULT PassOn(NMHDR* header);
    HTREEITEM WalkComponents(HWND tree, HTREEITEM start, const std::string& rest, bool all);
    int ChangeStart(const std::string& path, HTREEITEM* start, std::string* rest);
    void DeleteWithTwin(HWND tree, HTREEITEM item);
    void RunPaste();
    void RunDelete();
    void RunNewFolder();
    void SetDragCursor(int id);
    void ResetDrag();
    int FillFromPlugin(HTREEITEM item, int index, int asRecords);
    HTREEITEM SelectFirstChildOf(HTREEITEM node);

    // The mini browser's build: browse only, with its own kind table.
    int browseOnly_ = 0;
    std::unique_ptr<TreeCtrl> tree_;
    FolderWatcher* watcher_ = nullptr;  // the process's, taken on the first watch
    int erase_ = 0;
    int dragging_ = 0;
    int destroying_ = 0;
    char watchPath_[MAX_PATH] = {};
    HTREEITEM contextItem_ = nullptr;
    HTREEITEM clipboardItem_ = nullptr;
    int cut_ = 0;
    int operation_ = 0;  // 0 none, 1 move, 2 copy
    std::string dragSource_, dropTarget_;
    HTREEITEM dragItem_ = nullptr;
    HTREEITEM targetItem_ = nullptr;
    int ctrlDown_ = 0;
    int copyByCtrl_ = 0;
    int cursor_ = 0;
    HIMAGELIST dragImage_ = nullptr;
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

// Advance *path past the desktop folder (CSIDL_DESKTOPDIRECTORY) or My
// Documents and the backslash after it; 1 when the path lies there.
int StripDesktopPrefix(const char** path);
int StripMyDocumentsPrefix(const char** path);
// 0 when a copy or move of `source` into `target` changes nothing or cannot
// be made (empty, equal, source directly in target, target inside source).
int IsUsefulTransfer(const char* target, const char* source);
// Sets or clears the ghosting of a cut item.
void SetItemCutState(HWND tree, HTREEITEM item, int on);

// The tree window of the module (one at a time), null without one.
FolderTree* CurrentFolderTree();

}  // namespace browser
