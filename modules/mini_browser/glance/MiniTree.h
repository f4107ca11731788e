// The mini browser's folder tree: the browser's tree window built for
// browsing only. It shows the same control (borrowed from the browser, or
// created here when the mini browser comes first), refuses label editing,
// commands and drags, watches the selected folder with a change-notification
// thread of its own and tells the panel the folder chosen (2038).
#pragma once

#include "tree/FolderTree.h"
#include "win32.h"

namespace glance {

class MiniFolderTree : public browser::FolderTree {
public:
    MiniFolderTree();
    ~MiniFolderTree() override;
    const MessageMap* GetMessageMap() const override;
    static const MessageMap messageMap;

    LRESULT OnMiniNotify(NMHDR* header);
    LRESULT OnMiniDestroy();
    LRESULT OnMiniShellChange(WPARAM code, char* text);
    int OnMiniSelChanged(NMTREEVIEWA* notification);
    // Selects the folder of a drive path by its components (expanding each
    // on the way); 1 when an item was found. The selection is cleared first.
    int SelectFolderByParts(const char* path);
    // Selects the control's remembered item without acting on the change.
    void SelectRememberedQuietly();
    void HideToolTip();

    void StartMiniWatch(const char* path);
    void StopMiniWatch();
    int Watching() const { return thread_ != nullptr; }
    int SkipOnce() const { return skipOnce_; }

private:
    static DWORD WINAPI WatchThread(void* parameter);

    int skipOnce_ = 1;
    HANDLE thread_ = nullptr;
    HANDLE notification_ = INVALID_HANDLE_VALUE;
};

// The mini browser's current folder: the folder last watched ("" when the
// selected item is no folder).
const char* MiniCurrentFolder();

// The tree window over the tree pane's "treewnd" area (the modules' tree
// host), made once; null when it cannot be made.
MiniFolderTree* MakeMiniTreeHost(HWND pane, const RECT& area);
// Gives the tree window its control: borrowed from object 20 when the
// browser made it, else created, filled and its album node selected without
// loading. The tree window, or null without one.
MiniFolderTree* EnsureMiniTree();
// Sizes the tree control to the tree window while the control is its child.
void FitTreeToHost();
MiniFolderTree* TheMiniTree();
// Destroys the tree window (the panel goes).
void DestroyMiniTree();

}  // namespace glance
