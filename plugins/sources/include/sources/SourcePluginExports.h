// The exports of a browse-source plug-in (a library "*.pll") that the folder
// trees call by name. Every entry answers 1 or 0 unless said; all texts are
// 8-bit and every buffer is MAX_PATH (260) bytes.
//
//   ConfirmPhotoSourceID(tree window, 0, 0)  1: the host may keep the library
//   GetDescripationName(name)               the plug-in's display name
//   GetICONFileName(name, which)            icon file in the skin's "ICON\" folder; 0 normal, 1 selected
//   Register(), UnRegister()                before an enumeration; before the library is freed
//   FinishLoad()                            1; exported, not called by the hosts
//   FindChild(node text, tree window, node) starts enumerating the node's children (node: its TVITEMA)
//   FindNextChild(0, &hasChildren, name)    1 while it delivers a child
//   ItemSelected(text, node or null, path)  non-zero with the folder that stands for the node
//   ItemSelected2(text, node, path, extra)  as ItemSelected, for a nonzero extra
//   SaveAlbum(album item text)              writes an album back
//   bHaveChild(), bHaveSubFolder(), bNeverHaveChild()
//   bRefresh(a, b, c)                       after a device change
//
// A plug-in may send its tree window kMsgSourceIncludeSubfolders (after it
// answered a selection) and kMsgSourceRebuildNode (wParam: the index the host
// passed to bRefresh) to have the host rebuild the plug-in's node.
#pragma once

#include "win32.h"

extern "C" {

typedef int (*ConfirmPhotoSourceIDFn)(HWND tree, int, int);
typedef int (*GetDescripationNameFn)(char* name);
typedef int (*GetICONFileNameFn)(char* name, int which);
typedef int (*RegisterFn)();
typedef int (*UnRegisterFn)();
typedef int (*FinishLoadFn)();
typedef int (*FindChildFn)(const char* nodeText, HWND tree, TVITEMA* node);
typedef int (*FindNextChildFn)(int, int* hasChildren, char* name);
typedef int (*ItemSelectedFn)(const char* text, void* node, char* path);
typedef int (*ItemSelected2Fn)(const char* text, void* node, char* path, LPARAM extra);
typedef int (*SaveAlbumFn)(const char* albumText);
typedef int (*bHaveChildFn)();
typedef int (*bHaveSubFolderFn)();
typedef int (*bNeverHaveChildFn)();
typedef int (*bRefreshFn)(LPARAM a, LPARAM b, LPARAM c);

}  // extern "C"

// The item data of a tree item that stands for a shell folder, allocated with
// the shell allocator like its lists: the parent folder (one reference held),
// the item's list relative to it, and the list from the tree's base.
struct ShellTreeItem {
    IShellFolder* parentFolder;
    LPITEMIDLIST relative;
    LPITEMIDLIST fromBase;
};

// Tree messages a plug-in sends (2725 to 2727 rebuild alike).
inline constexpr UINT kMsgSourceIncludeSubfolders = 2724;
inline constexpr UINT kMsgSourceRebuildNode = 2725;

// The export names, as the hosts look them up.
namespace source_exports {
inline constexpr const char* kConfirmPhotoSourceID = "ConfirmPhotoSourceID";
inline constexpr const char* kGetDescripationName = "GetDescripationName";
inline constexpr const char* kGetICONFileName = "GetICONFileName";
inline constexpr const char* kRegister = "Register";
inline constexpr const char* kUnRegister = "UnRegister";
inline constexpr const char* kFinishLoad = "FinishLoad";
inline constexpr const char* kFindChild = "FindChild";
inline constexpr const char* kFindNextChild = "FindNextChild";
inline constexpr const char* kItemSelected = "ItemSelected";
inline constexpr const char* kItemSelected2 = "ItemSelected2";
inline constexpr const char* kSaveAlbum = "SaveAlbum";
inline constexpr const char* kHaveChild = "bHaveChild";
inline constexpr const char* kHaveSubFolder = "bHaveSubFolder";
inline constexpr const char* kNeverHaveChild = "bNeverHaveChild";
inline constexpr const char* kRefresh = "bRefresh";
}  // namespace source_exports
