// The folder scan: a worker at idle priority opens each folder as an album of
// the album cache, appends its entries, sorts them and loads their thumbnails,
// the visible ones first. It sends its window messages with no lock held and
// leaves what moves the photo view to the host's thread.
#include "model/PathList.h"
#include "model/PhotoList.h"
#include "win32/headless.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace browser {

namespace {

// The album cache ends some failures with an exception of any type.
template <class Fn>
bool guarded(Fn&& fn) {
    // On false, variables captured by reference keep what was assigned before the throw;
    // OpenFolderAlbum relies on this to close a half-opened album.
    try {
        fn();
        return true;
    } catch (...) {
        return false;
    }
}

// A path that cannot be read gives INVALID_FILE_ATTRIBUTES, which has the directory bit set, so it
// has to be ruled out before the bit is tested.
bool isDirectory(const char* path) {
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string lastComponent(const char* folder) {
    std::string f(folder);
    while (!f.empty() && f.back() == '\\')
        f.pop_back();
    size_t cut = f.find_last_of('\\');
    return cut == std::string::npos ? f : f.substr(cut + 1);
}

char g_LastBrowsed[MAX_PATH] = "";

// Holds a mutex; a null one (creation failed) is not waited for.
struct Lock {
    explicit Lock(HANDLE m) : mutex(m) {
        if (mutex)
            WaitForSingleObject(mutex, INFINITE);
    }
    ~Lock() { release(); }
    // Gives the mutex back early, before a message is sent; the null handle keeps the destructor
    // from releasing it a second time.
    void release() {
        if (mutex)
            ReleaseMutex(mutex);
        mutex = nullptr;
    }
    HANDLE mutex;
};

constexpr int kMaxDepth = 64;

}  // namespace

// Old workers end before the new state is set: StopScan hands scanRunning_ to stopThread, so the
// flag is raised only after it.
void PhotoList::StartScan(int clear) {
    if ((viewMode == 1 || viewMode == 5) && clear)
        DisableNavigation();
    if (clear)
        SendMessageA(host_->ActiveScreen(), kMsgDisableModeRadio, 5, 0);
    g_ListIsSearchResult = 0;
    // Without a search thread this does nothing. With one, the hits are cleared even if clear is
    // 0, so a scan does not add to a search result.
    StopSearch(1);
    StopScan(clear);
    scanRunning_.store(1);
    topChanged_.store(0);
    clearBeforeScan_ = clear;
    rotatedImageIndex = -1;
    if (foldersOpened_.load() == 0 && items_.size() == 0)
        photoViewPositioned = 0;
    const char* selection = ThePathList().CombinedText();
    restorePath_ = selection ? selection : "";
    restoreSelection_ = restorePath_.empty() ? 0 : 1;
    DWORD id = 0;
    // The scan fills the views: a screenshot of a settled screen waits for it
    // from here, since a thread of idle priority may wait long for its first
    // turn on a busy machine. The thread ends the work when it returns.
    lh::win32::headless::beginScreenWork();
    // Created suspended so that the idle priority, the handle and the id are in place before the
    // worker runs its first instruction.
    HANDLE thread = CreateThread(nullptr, 0, &PhotoList::ScanThreadProc, this, CREATE_SUSPENDED, &id);
    if (!thread) {
        lh::win32::headless::endScreenWork();
        scanRunning_.store(0);
        return;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_IDLE);
    scanThread_ = thread;
    scanThreadId_ = id;
    ResumeThread(thread);
}

// The worker is ended before the list is cleared, since it holds pointers into items_ while it
// loads. With clear 0 the items already found stay.
void PhotoList::StopScan(int clear) {
    if (scanThread_) {
        ShowStringStatus(7005, nullptr, 0, false);
        stopThread(scanThread_, scanRunning_, true);
        scanThreadId_ = 0;
    }
    if (clear)
        Clear();
    ShowStringStatus(7001, nullptr, 0, false);
}

// The worker does not reset scanThread_ when it finishes, so the handle alone proves nothing; the
// exit code tells. ScanThreadProc returns 0, which cannot be mistaken for STILL_ACTIVE.
int PhotoList::IsScanning() const {
    DWORD code = 0;
    return scanThread_ && GetExitCodeThread(scanThread_, &code) && code == STILL_ACTIVE ? 1 : 0;
}

// Returns 0 when nothing has to be read again: no subfolders wanted, no scan running and exactly
// one folder opened. With subfolders wanted and no scan running, clear becomes 0, so the list is
// kept and only the subfolders are added. A running scan is dropped and started afresh with an
// empty list.
int PhotoList::Reload(int subfolders) {
    int clear = 1;
    bool running = IsScanning() != 0;
    if (subfolders) {
        if (running)
            HideViewCells();
        else
            clear = 0;
        char temp[MAX_PATH] = "";
        DWORD n = GetTempPathA(MAX_PATH, temp);
        if (n > 0 && n + 7 < MAX_PATH) {
            std::strcat(temp, "Albums");
            std::string folder(folder_);
            while (!folder.empty() && folder.back() == '\\')
                folder.pop_back();
            if (lstrcmpiA(folder.c_str(), temp) == 0 && host_->FolderTreeWindow())
                SendMessageA(host_->FolderTreeWindow(), kMsgPrepareAlbums, 0, 0);
        }
    } else {
        if (running)
            HideViewCells();
        else if (foldersOpened_.load() == 1)
            return 0;
    }
    SendMessageA(host_->ModuleWindow(), kMsgFolderScanned, 0, 0);
    StartScan(clear);
    return 1;
}

DWORD WINAPI PhotoList::ScanThreadProc(LPVOID parameter) {
    // Ends the screen work that `StartScan` began, on every return.
    struct EndsScreenWork {
        ~EndsScreenWork() { lh::win32::headless::endScreenWork(); }
    } screenWork;
    auto* list = static_cast<PhotoList*>(parameter);
    PhotoListHost& host = *list->host_;
    SendMessageA(host.ActiveScreen(), kMsgScanStarted, 0, 0);
    lstrcpynA(g_ScanFolder, list->folder_, MAX_PATH);
    char folder[MAX_PATH];
    lstrcpynA(folder, list->folder_, MAX_PATH);
    if (folder[0]) {
        // clearBeforeScan_ serves as scanThis: a kept list already has the entries of the folder
        // itself, so reading it again would double them.
        list->ScanFolderTree(folder, list->clearBeforeScan_, 0);
        if (!list->scanRunning_.load()) {
            list->scanRunning_.store(0);
            return 0;
        }
        if (list->viewMode == 1 && list->noticeWindow_)
            PostMessageA(list->noticeWindow_, kMsgItemLoaded + 1, 0, 0);
    } else {
        SendMessageA(host.ModuleWindow(), kMsgViewsChanged, 0, 0);
        Sleep(0);
    }
    if (list->scanRunning_.load()) {
        int count = list->items_.size();
        if (folder[0] && isDirectory(folder) && count > 0)
            list->ShowStringStatus(g_AlbumMode ? 6099 : 6098, lastComponent(folder).c_str(), count, true);
        else
            list->ShowStringStatus(7001, nullptr, 0, false);
        size_t n = std::strlen(folder);
        if (n > 0 && folder[n - 1] != '\\' && n + 1 < MAX_PATH)
            std::strcat(folder, "\\");
        if (folder[0] && isDirectory(folder)) {
            lstrcpynA(g_LastBrowsed, folder, MAX_PATH);
            host.SetLastBrowsedFolder(g_LastBrowsed);
            if (!g_WatcherRefreshPending.load())
                SendMessageA(host.ModuleWindow(), kMsgFolderScanned, 1, reinterpret_cast<LPARAM>(g_LastBrowsed));
        }
    }
    list->scanRunning_.store(0);
    return 0;
}

// Reads the folder first and then its subfolders, each with scanThis 1. Folders at depth 64 are
// read but not entered further, which also limits the find handles open at once to 64, one per
// level.
void PhotoList::ScanFolderTree(const char* folder, int scanThis, int depth) {
    if (!folder || !folder[0] || !isDirectory(folder) || std::strlen(folder) >= MAX_PATH)
        return;
    char copy[MAX_PATH];
    lstrcpynA(copy, folder, MAX_PATH);
    size_t n = std::strlen(copy);
    while (n > 0 && copy[n - 1] == '\\')
        copy[--n] = '\0';
    if (scanThis)
        ScanFolder(copy);
    if (!includeSubfolders || !scanRunning_.load() || depth >= kMaxDepth)
        return;
    std::string pattern = std::string(copy) + "\\*.*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || std::strcmp(data.cFileName, ".") == 0 ||
            std::strcmp(data.cFileName, "..") == 0)
            continue;
        std::string sub = std::string(copy) + "\\" + data.cFileName;
        // A linked folder may lead back up the tree or anywhere else: it is not entered.
        if (sub.size() >= MAX_PATH || LhIsSymbolicLinkA(sub.c_str()))
            continue;
        ScanFolderTree(sub.c_str(), 1, depth + 1);
    } while (scanRunning_.load() && FindNextFileA(find, &data));
    FindClose(find);
}

// Returns null on failure. Otherwise the album belongs to the caller, which has to close it or put
// it in openAlbums_.
Album* PhotoList::OpenFolderAlbum(const char* folder, int32_t* entries) {
    AlbumPath path = {};
    lstrcpynA(path.text, folder, MAX_PATH);
    Album* album = nullptr;
    *entries = 0;
    const bool ok = guarded([&] {
        album = myOpenAlbum(path);
        if (!album)
            return;
        int32_t size = 4;
        myGetAlbumProperty(album, ALBUM_PROP_COUNT, entries, &size);
        int32_t w = thumbWidth_, h = thumbHeight_;
        mySetAlbumProperty(album, ALBUM_PROP_BOX_W, &w, 4);
        mySetAlbumProperty(album, ALBUM_PROP_BOX_H, &h, 4);
    });
    if (ok && album)
        return album;
    if (album)
        guarded([&] { myCloseAlbum(album); });
    return nullptr;
}

// folderStartIndex_ marks where the entries of the current folder begin. It moves to the end of
// the list on each way out, so the next folder starts after this one.
void PhotoList::ScanFolder(const char* folder) {
    if (g_AlbumMode)
        ShowStringStatus(6097, lastComponent(folder).c_str(), 0, false);
    else
        ShowStringStatus(7004, folder, 0, false);
    int32_t entries = 0;
    Album* album = OpenFolderAlbum(folder, &entries);
    if (!album) {
        ShowStringStatus(7001, nullptr, 0, false);
        folderStartIndex_ = items_.size();
        return;
    }
    foldersOpened_.fetch_add(1);
    if (entries <= 0) {
        myCloseAlbum(album);
        if (HWND module = host_->ModuleWindow())
            SendMessageA(module, kMsgViewsChanged, 0, 0);
        Sleep(0);
        folderStartIndex_ = items_.size();
        return;
    }
    SendMessageA(host_->ActiveScreen(), kMsgDisableModeRadio, 5, 1);
    {
        Lock lock(ItemLock());
        openAlbums_.push_back(album);
        for (int i = 0; i < entries && scanRunning_.load(); ++i) {
            PhotoListItem item;
            item.albumIndex = i;
            item.album = album;
            if (!items_.push(item))
                break;
        }
    }
    if (scanRunning_.load()) {
        // With subfolders the list stays in scan order and the module is told -1 in place of a
        // sort key. Sorting across folders would break folderStartIndex_, which needs this
        // folder's entries together at the end.
        if (!includeSubfolders) {
            Sort(sortKey_, reverse_);
            SendMessageA(host_->ModuleWindow(), kMsgSorted, static_cast<WPARAM>(sortKey_), reverse_);
        } else {
            SendMessageA(host_->ModuleWindow(), kMsgSorted, static_cast<WPARAM>(-1), 0);
        }
    }
    if (scanRunning_.load() && viewMode != 1 && viewMode != 5) {
        SendMessageA(host_->ModuleWindow(), kMsgViewsChanged, 0, 0);
        Sleep(0);
    }
    LoadThumbnails(entries);
    folderStartIndex_ = items_.size();
}

// Walks from the folder's first item, jumps to the top visible item after a scroll and wraps
// round, until the loaded count reaches g_ItemsToLoad. The item lock is taken anew for each item,
// so other threads get in between two loads.
void PhotoList::LoadThumbnails(int entries) {
    int position = folderStartIndex_;
    int loaded = 0;
    g_ItemsToLoad.store(entries);
    const std::string selection = restoreSelection_          ? restorePath_
                                  : ThePathList().CombinedText() ? ThePathList().CombinedText()
                                                                 : "";
    while (scanRunning_.load()) {
        Lock lock(ItemLock());
        if (g_ResetLoading.exchange(0))
            position = topIndex;
        // The exchange uses up the flag, so one scroll moves the loading once. A top item ahead of
        // this folder is ignored: with folderStartIndex_ 40, topIndex 12 changes nothing and 55 is
        // taken.
        if (topChanged_.exchange(0)) {
            if (topIndex > folderStartIndex_ || (topIndex == 0 && folderStartIndex_ == 0))
                position = topIndex;
        }
        int count = items_.size();
        if (loaded >= g_ItemsToLoad.load() || count == 0)
            break;
        // With 5 entries from index 10 and a start at 13, the order is 13, 14, then 15 is past the
        // end and 10, 11 and 12 follow.
        if (position >= count || position < 0)
            position = folderStartIndex_;
        PhotoListItem* item = items_.at(position);
        if (!item)
            break;
        bool newlyLoaded = false;
        if (!item->thumbnailLoaded) {
            bool threw = false;
            {
                // The album lock is taken inside the item lock; code that needs both has to keep
                // this order, or two threads could wait for each other.
                Lock albumLock(AlbumLock());
                threw = !guarded([&] { myGetAlbumContent(item->album, item->albumIndex); });
            }
            if (!scanRunning_.load())
                break;
            char path[MAX_PATH] = "";
            // The cache keeps a listed entry's path; a file gone since the listing is gone too.
            // A picture the cache has just served or decoded (it has a size) was there: only
            // the others are looked for.
            bool readable = !threw && readPath(*item, ALBUM_ITEM_PATH, path);
            if (readable) {
                uint16_t width = 0;
                myGetAlbumItemProperty(item->album, item->albumIndex, ALBUM_ITEM_IMAGE_W, &width, 2);
                readable = width > 0 || GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
            }
            if (!readable) {
                // Gone between listing and loading: dropped, the items behind move up.
                items_.erase(position);
                // position stays, as the next item has moved into it, and the goal drops by one;
                // otherwise the loop would wait for a thumbnail that cannot come. The item pointer
                // is stale after the erase.
                g_ItemsToLoad.fetch_sub(1);
                continue;
            }
            // Runs under the item lock, so it must not wait for the host's thread, which may
            // itself be waiting for that lock.
            if (scanRunning_.load())
                OnItemLoaded(path, position);
            if (!selection.empty() && selection.find(path) != std::string::npos) {
                item->selected = 1;
                currentIndex = position;
            }
            item->thumbnailLoaded = 1;
            ++loaded;
            newlyLoaded = true;
        }
        // Copied while the lock is held: after the release another thread may move or remove the
        // item.
        HWND cell = item->cellWindow;
        int selected = item->selected;
        lock.release();
        // During a sort or a removal position may no longer name this item.
        if (cell && !g_Sorting.load() && !g_ItemsRemoved.load()) {
            // The item goes with its flag: a cell scrolled to another item since ignores it.
            SendMessageA(cell, kMsgCellSelected, static_cast<WPARAM>(position), selected);
            SendMessageA(cell, kMsgSetCell, static_cast<WPARAM>(position), 0);
        }
        if (newlyLoaded && loadObserver)
            loadObserver(position);
        ++position;
    }
}

}  // namespace browser
