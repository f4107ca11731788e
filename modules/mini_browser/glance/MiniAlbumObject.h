// SOBJMiniAlbum: shared object 20, the mini browser every module but the
// browser shows beside its work area. It owns the panel window, the list of
// modules that attached it, the hand-over state other modules read and write,
// and moves the process's one folder-tree window between the browser's tree
// host and the panel's tree pane on every module switch.
#pragma once

#include "director/SharedObj.h"
#include "win32.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace glance {

class SOBJMiniAlbum : public SharedObj {
public:
    SOBJMiniAlbum();
    ~SOBJMiniAlbum() override;

    long GetRegID() override { return 20; }
    // Loads the panel's skin, registers the panel's window class and
    // subscribes to the main window's messages; Loaded() tells how it went.
    void FinishLoad() override;
    int Loaded() const { return loaded_; }

    // The 32-bit value host object 10 answered for the skin's text (sub-code 5).
    long SkinTextValue() const { return skinTextValue_; }
    int AutoHide() const { return autoHide_; }
    int MultiSelect() const { return multiSelect_; }
    int IncludeSubfolders() const { return includeSubfolders_; }
    const char* Folder() const { return folder_; }
    HWND TreeWindow() const { return tree_; }
    HWND BrowserTreeHost() const { return browserTreeHost_; }
    HWND ModulesTreeHost() const { return modulesTreeHost_; }
    const std::vector<long>& Attached() const { return attached_; }

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) override;
    void SwitchModule(Module* previous, Module* next) override;

private:
    long OnMainWindowMessage(long pass, const MSG* record);
    long CurrentId() const;
    bool CurrentAttached() const;
    bool CurrentIsBrowser() const { return CurrentId() == 1; }
    void Attach(RECT* rect);
    void SaveSelection();
    void ListFolderSelection();
    void SetFolder(const char* path);
    void MoveTree(HWND host, const RECT& place);

    int loaded_ = 0;
    long skinTextValue_ = 0;
    int shown_ = 0;
    int autoHide_ = 0;
    std::vector<long> attached_;
    int multiSelect_ = 0;
    int includeSubfolders_ = 0;
    char folder_[MAX_PATH] = "";
    HWND tree_ = nullptr;
    HWND browserTreeHost_ = nullptr;
    HWND modulesTreeHost_ = nullptr;
    RECT treeInBrowserHost_ = {};
    RECT treeInModulesHost_ = {};
    int leftBrowser_ = 1;
    int filesChanged_ = 0;
};

// The library's entry on process attach: keeps the instance, binds
// "GlanceRes.dll" from the library's folder and registers object 20 unless
// one is registered already. A refused registration deletes the object.
void GlanceAttach(HINSTANCE instance);
// What the library's unload ends: the selection list, the resource library
// and the mark that the panes' skin is loaded.
void GlanceDetach();
HINSTANCE GlanceInstance();
// The registered object 20 when it is ours, else null.
SOBJMiniAlbum* RegisteredMiniAlbum();

// The mini album loader's state the switch waits on: busy while a load runs,
// and a manual-reset event the loader sets when a load ends.
std::atomic<int>& LoaderBusy();
HANDLE LoadDoneEvent();
// How long a switch waits for a busy loader, in milliseconds.
inline constexpr DWORD kLoaderWaitMs = 2000;

// The mini album's selected paths, saved into object 21 on detach.
std::vector<std::string>& SelectionList();
// Guards the selection list and the mini album's file clipboard: the album's
// loader reads them while the host's thread changes them. The host's thread
// changes them only under it; its own reads need no lock.
std::mutex& SharedListsLock();
void ClearSelectionList();

}  // namespace glance
