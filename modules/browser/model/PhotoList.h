// The browser's photo model: the one list of photos every view shows, filled
// by the folder scan from albums of the album cache, with its selection
// (mirrored in the path list), current item, photo-view navigation and sort.
#pragma once

#include "qim/qimalbum.h"
#include "win32.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace browser {

// One entry of the list: a reference to entry `albumIndex` of `album`, with
// what the views and the scan keep per item. Copied by value when sorted.
struct PhotoListItem {
    int32_t albumIndex = 0;
    Album* album = nullptr;
    HWND cellWindow = nullptr;
    int32_t thumbnailLoaded = 0;
    int32_t selected = 0;
    HGLOBAL displayImage = nullptr;
    int32_t savedFlags[2] = {0, 0};
    int32_t detailMeasured = 0;
    int32_t detailWidth = 0;
    FILETIME writeTime = {0, 0};  // both 0: not read
    int16_t voiceState = -1;
    int16_t printMatchState = -1;
    uint32_t fileSize = 0xFFFFFFFFu;  // not read
};

// What a cell window's tip shows of an item.
struct ItemInfo {
    char path[268];
    uint32_t fileSize;
    uint16_t width;
    uint16_t height;
};

// Items in chunks that never move once made: the host's thread reads items
// without a lock while the scan appends, so an append must not move the
// elements under a reader. Structural changes (remove, sort, reverse) happen
// under the item lock.
class PhotoItemStore {
public:
    static constexpr int kChunk = 4096;
    static constexpr int kMaxChunks = 4096;  // room for 16,777,216 items

    PhotoItemStore();
    ~PhotoItemStore();
    PhotoItemStore(const PhotoItemStore&) = delete;
    PhotoItemStore& operator=(const PhotoItemStore&) = delete;

    int size() const { return count_.load(std::memory_order_acquire); }
    // The item, or null for an index outside the list.
    PhotoListItem* at(int n) const;
    // Appends a copy; false when the store is full or memory runs out.
    bool push(const PhotoListItem& item);
    // Removes item n; the items behind it move up one place.
    void erase(int n);
    void clear();
    // The items n..end in order, and writing them back in place.
    std::vector<PhotoListItem> copyOut(int n) const;
    void copyIn(const std::vector<PhotoListItem>& items);
    // Reverses the order of the first n items.
    void reverse(int n);
    // Counts the changes that move items to other places (all but push):
    // what a reader knew of the items' places holds while it stays the same.
    unsigned moves() const { return moves_.load(std::memory_order_acquire); }

private:
    std::atomic<PhotoListItem*>* chunks_;
    std::atomic<int> count_{0};
    std::atomic<unsigned> moves_{0};
};

// The views the list tells about its current item and navigation; all optional.
class PhotoListViews {
public:
    virtual ~PhotoListViews() = default;
    // The photo view exists (modes 1 and 5 have one).
    virtual bool HasPhotoView() { return false; }
    // The photo view's navigation buttons (mask of 1 first, 2 previous, 4 next,
    // 8 last, 16 rotate, 32 zoom).
    virtual void EnableNavigation(int mask, int enable) {
        (void)mask;
        (void)enable;
    }
    // The photo view shows item n (null record and -1: nothing).
    virtual void ShowPhoto(const PhotoListItem* item, int n) {
        (void)item;
        (void)n;
    }
    // Stops the work on display images (the read-ahead) before they are freed.
    virtual void PauseDisplayWork() {}
    // Hides the visible cell windows of the view of the mode.
    virtual void HideCells(int viewMode) { (void)viewMode; }
    // Width of item n's line in the detail view.
    virtual int MeasureDetail(int n) {
        (void)n;
        return 0;
    }
};

// What the find panel asks the photo search for (field order as the panel fills it).
struct SearchRequest {
    char roots[MAX_PATH];  // folders and tree-node names, each ended by "|"
    char text[MAX_PATH];   // the text to find
    int32_t matchNames;
    int32_t matchDescriptions;
};

// Where the list's messages and status texts go. The default sends to the
// browser frame, shows texts in the host's status bar (shared object 3) and
// signals busy through shared object 26.
class PhotoListHost {
public:
    virtual ~PhotoListHost() = default;
    virtual HWND ModuleWindow();
    // The active browser screen's window; the frame hands it on.
    virtual HWND ActiveScreen();
    // The folder tree's window, as the module window answers 2087; null without one.
    virtual HWND FolderTreeWindow();
    virtual void ShowStatus(const char* text);
    virtual void Busy(int on);
    // The module-wide last browsed folder (with a trailing backslash).
    virtual void SetLastBrowsedFolder(const char* folder) { (void)folder; }
    // The album library's album folder (no trailing backslash); 0 when there is none.
    virtual int AlbumFolder(char* out);
    // The search's refusal of a root: a message box owned by the module window.
    virtual void ShowSearchError(const char* text, const char* caption);
};

class PhotoList {
public:
    // Sort keys and the sort commands.
    enum { kSortName = 0, kSortType = 1, kSortSize = 2, kSortDate = 3 };
    static constexpr int kCmdSortName = 602;
    static constexpr int kCmdSortReverse = 606;
    // How long a sort waits for the item lock.
    static constexpr DWORD kSortLockWaitMs = 10000000;

    // The host's window messages.
    static constexpr UINT kMsgViewsChanged = 2040;
    static constexpr UINT kMsgSetCell = 2048;
    static constexpr UINT kMsgCellSelected = 2050;
    static constexpr UINT kMsgDisableModeRadio = 2104;
    static constexpr UINT kMsgScanStarted = 2113;
    static constexpr UINT kMsgFolderScanned = 2115;
    static constexpr UINT kMsgSorted = 2122;
    static constexpr UINT kMsgPrepareAlbums = 2126;

    PhotoList();
    virtual ~PhotoList();
    PhotoList(const PhotoList&) = delete;
    PhotoList& operator=(const PhotoList&) = delete;

    // Life.
    void KillThreads();
    int Clear();

    // Counting and items.
    int GetCount() const { return items_.size(); }
    const PhotoListItem* Item(int n) const { return items_.at(n); }
    int IsSelected(int n) const;
    int CountSelected() const;
    int FirstSelected() const;
    int GetItemPath(char* buffer, int n) const;
    int GetItemStoredPath(char* buffer, int n) const;
    void GetItemImageSize(int n, int* width, int* height) const;
    int GetItemThumbBox(int n, int* width, int* height) const;
    int GetItemInfo(ItemInfo* info, int n);
    int GetCaption(int n, char* buffer, int size) const;
    int SetCaption(int n, const char* text, int size);
    int DrawThumbnail(int n, HDC dc, int x, int y);
    int IsThumbnailLoaded(int n) const;
    int GetVoiceState(int n) const;
    void SetVoiceState(int n, int state);
    int GetPrintMatchState(int n) const;
    void SetPrintMatchState(int n, int state);
    void SetSavedFlags(int slot, int mode, int value);
    void SetSavedFlag(int slot, int n, int value);
    int GetSavedFlag(int slot, int n) const;
    int CurrentImageMissing() const;
    int SelectByPath(const char* path);

    // Selection.
    int SetSelected(int n, int state);
    int ToggleSelected(int n);
    int SelectOnly(int n);
    int DeselectAll();
    int SelectAll();
    void SelectRange(int a, int b, int columns, int additive);

    // Current item and the photo view.
    void SetCurrent(int n, int absolute);
    void ShowItem(int n);
    void UpdateNavigation();
    void DisableNavigation();
    void HideViewCells();

    // Views.
    void SetViewMode(int mode);
    void SetThumbSize(int cellWidth, int cellHeight);
    void NoteTopChanged();
    void SetCellWindow(int slot, HWND window);
    int GetDetailWidth(int n);
    int MeasureDetails(int n);
    int GetWidestDetail();
    int InvalidateDetail(int n);

    // Folder scan.
    void StartScan(int clear);
    void StopScan(int clear);
    int IsScanning() const;
    int Reload(int subfolders);
    // Photo search (PhotoSearch.cpp): the matches of a text in names or
    // captions under the request's roots, found by a worker thread.
    int StartSearch(const SearchRequest* request);
    void StopSearch(int clear);
    int IsSearching() const;
    void AddSearchRoot(const char* path);
    int ExpandSpecialRoot(const char* name);
    const std::vector<std::string>& SearchRoots() const { return searchRoots_; }
    const char* SearchText() const { return searchText_; }

    // File operations on the selection (PhotoFileOps.cpp).
    int PutSelectionAside(int cut);
    int IsClipboardEmpty() const;
    int CanPaste() const;
    void PasteInto(const char* folder);
    int DeleteSelected(HWND owner, int toRecycleBin);
    int RemoveMissing();
    int CopyToFolder(const char* folder);
    int CutPending() const { return cutPending_; }

    // Voice notes and Exif information (PhotoVoice.cpp).
    void UpdateVoiceMenu(HMENU menu);
    void OnVoiceCommand(int command, int n);
    int SetVoiceNote(int n, const char* waveFile);

    // Albums (AlbumSave.cpp). The save-to-album dialog, then SaveAsAlbum with
    // the chosen name; SaveAsAlbum saves the selection (after the dialog) or
    // the whole list as album `name` of the album library: non-zero when the
    // album was written, 0 when nothing was saved.
    int SaveToAlbumDialog();
    int SaveAsAlbum(const char* name);
    int BuildAlbumItems();
    int MakeTempAlbum(const char* name, int isNew, int count);
    int SaveAll() const { return saveAll_; }
    void SetSaveAll(int all) { saveAll_ = all ? 1 : 0; }

    // Sorting.
    void OnSortCommand(int command, WPARAM w, LPARAM l);
    int Sort(int key, int reverse);
    void Reverse();

    // Fields the views and the main screen set and read.
    void SetFolder(const char* folder);
    const char* Folder() const { return folder_; }
    int topIndex = 0;
    int visibleCount = 0;
    int includeSubfolders = 0;
    int currentIndex = 0;
    int viewMode = 2;
    int photoViewIndex = -1;
    int photoViewPositioned = 0;
    int rotatedImageIndex = -1;
    int ThumbWidth() const { return thumbWidth_; }
    int ThumbHeight() const { return thumbHeight_; }
    int SortKey() const { return sortKey_; }
    int Reversed() const { return reverse_; }
    int FolderStartIndex() const { return folderStartIndex_; }
    int FoldersOpened() const { return foldersOpened_.load(); }

    // Called on the scan thread, outside the locks, after each item's thumbnail
    // was loaded (tests follow the loading order with it).
    std::function<void(int position)> loadObserver;

    void SetViews(PhotoListViews* views) { views_ = views; }
    void SetHost(PhotoListHost* host);
    PhotoListHost& Host() { return *host_; }

    // Module-wide state of the list.
    static HANDLE ItemLock();
    static HANDLE AlbumLock();

    // Window message posted to the list's own window when a worker loaded an
    // item the photo view may open on.
    static constexpr UINT kMsgItemLoaded = WM_APP + 0x101;

private:
    friend class ScanRunner;
    static DWORD WINAPI ScanThreadProc(LPVOID);
    static DWORD WINAPI SearchThreadProc(LPVOID);
    void StartSearchThread();
    void SearchFolderTree(const char* folder, int depth);
    void SearchFolder(const char* folder);
    void ProposeAlbumName();
    void ShowSearchStatus(const std::string& text);
    void ScanFolderTree(const char* folder, int scanThis, int depth);
    void ScanFolder(const char* folder);
    // The folder's album opened at the list's thumbnail size with its entry
    // count; null (and closed again) when it does not open.
    Album* OpenFolderAlbum(const char* folder, int32_t* entries);
    void LoadThumbnails(int entries);
    void OnItemLoaded(const char* path, int position);
    void HandleItemLoaded(int position);
    void ShowStringStatus(int id, const char* argument, int number, bool withNumber);
    bool readPath(const PhotoListItem& item, int property, char* out) const;
    void stopThread(HANDLE& thread, std::atomic<int>& running, bool pump);
    void freeDisplayImage(PhotoListItem& item);
    static LRESULT CALLBACK NoticeProc(HWND, UINT, WPARAM, LPARAM);
    // The index of the item whose stored path is `path`, or -1.
    int FindStoredPath(const char* path, bool ignoreCase) const;

    PhotoItemStore items_;
    std::vector<Album*> openAlbums_;
    PhotoListViews* views_ = nullptr;
    PhotoListHost* host_;
    std::unique_ptr<PhotoListHost> ownHost_;
    HWND noticeWindow_ = nullptr;
    DWORD hostThread_ = 0;

    int previousTopIndex_ = 0;
    // Outside items [boundFirst_, boundEnd_) no item has a cell window, while
    // the store's move count is still boundMoves_.
    int boundFirst_ = 0;
    int boundEnd_ = 0;
    unsigned boundMoves_ = ~0u;
    int thumbWidth_ = 80;
    int thumbHeight_ = 50;
    int folderStartIndex_ = 0;
    char folder_[MAX_PATH] = "";
    HANDLE scanThread_ = nullptr;
    DWORD scanThreadId_ = 0;
    std::atomic<int> topChanged_{0};
    std::atomic<int> foldersOpened_{0};
    int restoreSelection_ = 0;
    // The selection as it stood when the scan started: the one the scan
    // restores, whatever the photo view selects while the items still load.
    std::string restorePath_;
    int reverse_ = 0;
    int sortKey_ = 0;
    int widestDetail_ = 0;
    HANDLE searchThread_ = nullptr;
    std::atomic<int> searchRunning_{0};
    DWORD searchThreadId_ = 0;
    char searchText_[MAX_PATH] = "";
    std::vector<std::string> searchRoots_;
    int searchRecursive_ = 1;
    int matchNames_ = 0;
    int matchDescriptions_ = 0;
    int cutPending_ = 0;
    int saveAll_ = 1;
    int clearBeforeScan_ = 1;
    std::atomic<int> scanRunning_{0};
};

// The process's one list (null until the first form of the main screen, or
// the view manager, publishes it).
PhotoList* ThePhotoList();
void PublishPhotoList(PhotoList* list);

// Module-wide values of the scan and the sort.
extern char g_ScanFolder[MAX_PATH];
extern std::atomic<int> g_ItemsToLoad;
extern std::atomic<int> g_ResetLoading;
extern std::atomic<int> g_Sorting;
extern std::atomic<int> g_ItemsRemoved;
extern std::atomic<int> g_WatcherRefreshPending;
extern int g_AlbumMode;
extern int g_ListIsSearchResult;

// Shared with the folder tree: set while the shell deletes the selection;
// the tree sets the second when a watched folder changed meanwhile, instead
// of refreshing the list at once.
extern std::atomic<int> g_ShellDeleteInProgress;
extern std::atomic<int> g_ShellDeleteChanged;

// The numbered copy into a folder (sources in list order, the target folder
// without a trailing backslash, asynchronous under the progress screen when
// non-zero); 1 when every photo was processed. Installed by the batch copy;
// without one CopyToFolder copies nothing and answers 0.
using CopyPhotosToFolderFn = int (*)(const std::vector<std::string>& sources, const char* folder, int asynchronous);
void SetCopyPhotosToFolder(CopyPhotosToFolderFn copy);
// Wildcard matching of the search: "*" any run, "?" one character; 1 on a
// match of the whole text. Null arguments answer 0.
int MatchWildcard(const char* text, const char* pattern, int caseSensitive);
int MatchWildcardNoCase(const char* text, const char* pattern);
// The first position at or after `start` where `pattern` occurs ("?" matches
// any character); -1 when none, for null arguments, a negative start or one
// that leaves no room for the pattern. An empty pattern answers `start`.
int FindPattern(const char* text, const char* pattern, int start);
// The album name proposed for a search text: cut at its first ".", without
// characters a file name may not hold; `fallback` for a text with "*" or "?"
// and for an empty result; then numbered "%s%d" from 1 while
// "<albumFolder>\<name>.fls" exists.
std::string ProposeAlbumNameFor(const char* text, const char* albumFolder, const char* fallback);

// The sort's comparison, reading the module-wide key and reverse flag.
int ComparePhotoItems(const PhotoListItem* a, const PhotoListItem* b);

}  // namespace browser
