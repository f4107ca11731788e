// SourcePluginHost: the browse-source plug-ins ("*.pll") of the host's data
// folder, loaded for the folder tree, one record per accepted library in load
// order, and the wrappers through which the tree calls their entry points.
//
// Libraries are loaded by absolute path only, and only from a data folder
// (and files) that nobody but the user or root can write. A library that
// does not load, lacks ConfirmPhotoSourceID or GetDescripationName, or does
// not confirm with 1 is freed again and leaves no record. Every wrapper looks
// its entry point up on each call and answers the default below when the
// plug-in does not export it.
#pragma once

#include "project_engine/SourcePluginList.h"
#include "win32.h"

namespace browser {

class SourcePluginHost : public SourcePluginList {
public:
    SourcePluginHost() = default;
    // UnRegister and FreeLibrary for every record, in load order.
    virtual ~SourcePluginHost();
    SourcePluginHost(const SourcePluginHost&) = delete;
    SourcePluginHost& operator=(const SourcePluginHost&) = delete;

    // Null fileName: every "*.pll" of the data folder, by its full path; 1
    // (also when nothing matched or the folder is refused). A fileName gets
    // ".pll" appended when it does not contain it; 1 when a record was added.
    int Load(HWND treeWindow, const char* fileName);
    int FindByName(const char* text) const { return Find(text); }
    // Unloads everything (the destructor's work); the host can load again.
    void Clear();

    // Tests load from a folder of their own (null: the host's data folder).
    void SetFolderForTesting(const char* folder);

    // Entry points; default when missing in brackets.
    static int HaveChild(HMODULE module);       // bHaveChild [1]
    static int HaveSubFolder(HMODULE module);   // bHaveSubFolder [1]
    static int NeverHaveChild(HMODULE module);  // bNeverHaveChild [0]
    // GetICONFileName into a cleared MAX_PATH buffer; which 0 normal, 1 selected [0]
    static int GetIconFileName(HMODULE module, char* buffer, int which);
    static int Register(HMODULE module);    // [0]
    static int UnRegister(HMODULE module);  // [0]
    static int FindChild(HMODULE module, const char* nodeText, HWND treeWindow, TVITEMA* node);  // [0]
    // 1 while a child was returned: its name in nameOut (MAX_PATH), *hasChildren set [0]
    static int FindNextChild(HMODULE module, char* nameOut, int* hasChildrenOut);
    // extra 0: ItemSelected(text, node, path) only; else ItemSelected2 when
    // exported, otherwise ItemSelected [0]
    static int ItemSelected(HMODULE module, const char* itemText, void* node, char* pathOut, LPARAM extra);
    static int SaveAlbum(HMODULE module, const char* albumText);  // [0]
    static int Refresh(HMODULE module, LPARAM a, LPARAM b, LPARAM c);  // bRefresh [0]

private:
    int LoadOne(HWND treeWindow, const char* path);

    char testFolder_[MAX_PATH] = {};
};

// The module's host, made on first use; ReleaseSourcePlugins unloads it
// (the library's detach calls it, so nothing is left to exit order).
SourcePluginHost& SourcePlugins();
void ReleaseSourcePlugins();

}  // namespace browser
