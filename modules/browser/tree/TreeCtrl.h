// TreeCtrl: the process's one folder-tree control ("SysTreeView32"). It is
// borrowed from the mini browser when that already made one, else created
// here, subclassed (erase queries, copy-hook notices, keys and device
// changes reach the tree window), tied to the directory-change hook and the
// shell copy hook when they are installed (both may be absent), given the
// system's small image list and filled with the desktop root, the desktop's
// folders and one node per browse-source plug-in, whose names also fill the
// get-from combo of the tree panel.
#pragma once

#include "editfields/SkinScrollWnd.h"
#include "win32.h"

struct IHookNotifyWindow;

namespace browser {

class TreeCtrl : public SkinScrollWnd {
public:
    TreeCtrl() = default;
    // Ends the hook's reports and the copy hook's notices.
    ~TreeCtrl() override;

    // The control's window, or 0 (no system image list).
    HWND Create(DWORD style, const RECT* rect, HWND parent, int id);
    void FillTree();
    int SelectCurrent();
    void SetCurrentItem(HTREEITEM item) { current_ = item; }
    HTREEITEM CurrentItem() const { return current_; }
    int IsBorrowed() const { return borrowed_; }
    int HasCopyHook() const { return copyHook_ != nullptr; }
    int HasDirectoryHook() const { return hookFunction_ != nullptr; }

    static void RefreshSourceNode(HWND window, int index);
    static void InsertSourceNode(HWND window, HTREEITEM parent, int index);
    // All plug-ins for index -1; fills the combo too.
    static void AddSourceNodes(HWND window, HTREEITEM parent, int index);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    void AddDesktopRoot(IShellFolder* desktop);
    static void AddShellChildren(HWND window, IShellFolder* folder, LPCITEMIDLIST list, HTREEITEM parent);
    static HTREEITEM InsertPluginNode(HWND window, HTREEITEM parent, HTREEITEM after, int index);
    static void FillSourceCombo(HWND window);

    using HookFunction = int (*)(int, HWND);
    HTREEITEM current_ = nullptr;
    IHookNotifyWindow* copyHook_ = nullptr;
    HookFunction hookFunction_ = nullptr;
    HMODULE hookLibrary_ = nullptr;
    int borrowed_ = 0;
};

// The first top-level item whose text is string 88 (any case), or null.
HTREEITEM FindNamedRootItem(HWND window);
// The control's window (module-wide), null before the first Create.
HWND TreeControlWindow();
// The window the control reports to (the tree panel's tree window).
HWND TreeHostWindow();

}  // namespace browser
