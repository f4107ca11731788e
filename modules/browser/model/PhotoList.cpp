/*
 * Keeps the browser's photos as items that each name an album and an index in it; paths, sizes,
 * captions and thumbnails are read from the album when asked for. Scan and search workers hand
 * load notices and status texts to a hidden window as heap strings, and its procedure acts on them
 * on the thread that made the list. Selecting an item also changes the module's path list. Where
 * both mutexes are held, the item lock is taken before the album lock. The destructor ends the
 * workers first, then clears the items, and closes the mutexes last.
 */
#include "model/PhotoList.h"

#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "exif/ExifFile.h"
#include "model/PathList.h"
#include "slide_show/SlideShowSession.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "util/MessagePump.h"
#include "util/ShellOps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace browser {

char g_ScanFolder[MAX_PATH] = "";
std::atomic<int> g_ItemsToLoad{0};
std::atomic<int> g_ResetLoading{0};
std::atomic<int> g_Sorting{0};
// Set by RemoveMissing when it drops an item and set back by DeleteSelected once the views have
// been told.
std::atomic<int> g_ItemsRemoved{0};
std::atomic<int> g_WatcherRefreshPending{0};
int g_AlbumMode = 0;
int g_ListIsSearchResult = 0;

namespace {

PhotoList* g_PhotoList = nullptr;
HANDLE g_ItemLock = nullptr;
HANDLE g_AlbumLock = nullptr;
HPEN g_FramePen = nullptr;
HPEN g_FocusPen = nullptr;

// The three notice numbers must stay adjacent, with this one in the middle: the peeks in the
// destructor and in stopThread take the range from kMsgItemLoaded to kMsgStatusText.
constexpr UINT kMsgPositionView = PhotoList::kMsgItemLoaded + 1;
// A status text from a worker, shown on the host's thread.
constexpr UINT kMsgStatusText = PhotoList::kMsgItemLoaded + 2;
// How long KillThreads pumps for a worker to see its cleared run flag.
constexpr DWORD kKillWait = 30000;

// Holds a mutex for a scope; a null mutex (creation failed) is not waited for.
class Held {
public:
    explicit Held(HANDLE mutex, DWORD wait = INFINITE) : mutex_(mutex) {
        if (!mutex_) {
            ok_ = true;
            return;
        }
        DWORD r = WaitForSingleObject(mutex_, wait);
        // An abandoned mutex, whose owner ended without releasing it, is still handed to this
        // thread, so it counts as held and has to be released.
        ok_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
    ~Held() { release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    bool ok() const { return ok_; }
    // Both members are reset, so a scope can give the mutex back early and the destructor then
    // releases nothing a second time.
    void release() {
        if (mutex_ && ok_)
            ReleaseMutex(mutex_);
        ok_ = false;
        mutex_ = nullptr;
    }

private:
    HANDLE mutex_;
    bool ok_ = false;
};

}  // namespace

// ---- the item store ----

PhotoItemStore::PhotoItemStore() : chunks_(new std::atomic<PhotoListItem*>[kMaxChunks]) {
    // Before C++20 a default-constructed atomic holds no defined value, so each slot is set to
    // null here; push and the destructor both rely on null meaning "no chunk".
    for (int i = 0; i < kMaxChunks; ++i)
        chunks_[i].store(nullptr, std::memory_order_relaxed);
}

PhotoItemStore::~PhotoItemStore() {
    for (int i = 0; i < kMaxChunks; ++i)
        delete[] chunks_[i].load();
    delete[] chunks_;
}

// The address of a slot stays the same until the store is destroyed, since chunks are neither
// moved nor freed before. Its content does not: after an erase, a pointer to slot 5 shows what was
// item 6. Null is returned for an index outside the list.
PhotoListItem* PhotoItemStore::at(int n) const {
    if (n < 0 || n >= size())
        return nullptr;
    return chunks_[n / kChunk].load(std::memory_order_acquire) + n % kChunk;
}

// Appends without moving existing items, so readers may go on meanwhile. The chunk is published
// first, then the item is written, and the count is raised last with release order: a reader that
// sees the new count also sees the finished item. This holds for one writer at a time. False means
// the store is full or memory ran out, and the count is then unchanged.
bool PhotoItemStore::push(const PhotoListItem& item) {
    int n = count_.load(std::memory_order_relaxed);
    int chunk = n / kChunk;
    if (chunk >= kMaxChunks)
        return false;
    PhotoListItem* block = chunks_[chunk].load(std::memory_order_relaxed);
    if (!block) {
        block = new (std::nothrow) PhotoListItem[kChunk];
        if (!block)
            return false;
        chunks_[chunk].store(block, std::memory_order_release);
    }
    block[n % kChunk] = item;
    count_.store(n + 1, std::memory_order_release);
    return true;
}

void PhotoItemStore::erase(int n) {
    int count = size();
    if (n < 0 || n >= count)
        return;
    // Closes the gap by copying: erasing item 1 of 4 copies 2 to 1 and 3 to 2, and the count
    // becomes 3. The erased item's display image is not freed here, so the caller frees it first,
    // as RemoveMissing does.
    for (int i = n; i + 1 < count; ++i)
        *at(i) = *at(i + 1);
    count_.store(count - 1, std::memory_order_release);
    // Tells holders of remembered positions, such as SetCellWindow, that an index may now mean
    // another item.
    moves_.fetch_add(1, std::memory_order_acq_rel);
}

// Chunks stay allocated for the next folder; only the count goes back.
void PhotoItemStore::clear() {
    // The old items stay in their slots, so display images have to be freed before this call;
    // afterwards at() no longer reaches them.
    count_.store(0, std::memory_order_release);
    moves_.fetch_add(1, std::memory_order_acq_rel);
}

// Copies the items from n to the end; an n at or past the end gives an empty vector.
std::vector<PhotoListItem> PhotoItemStore::copyOut(int n) const {
    std::vector<PhotoListItem> out;
    int count = size();
    out.reserve(static_cast<size_t>(std::max(0, count - n)));
    for (int i = std::max(0, n); i < count; ++i)
        out.push_back(*at(i));
    return out;
}

void PhotoItemStore::copyIn(const std::vector<PhotoListItem>& items) {
    // Overwrites from item 0 and only as far as both lists reach, so the count stays the same, and
    // items pushed since the copy was taken keep their places at the end.
    int count = std::min<int>(size(), static_cast<int>(items.size()));
    for (int i = 0; i < count; ++i)
        *at(i) = items[static_cast<size_t>(i)];
    moves_.fetch_add(1, std::memory_order_acq_rel);
}

// Turns round the first n items only, with n cut to the list's size. For n = 5 it swaps 0 with 4
// and 1 with 3, and item 2 stays.
void PhotoItemStore::reverse(int n) {
    n = std::min(n, size());
    for (int i = 0; i < n / 2; ++i)
        std::swap(*at(i), *at(n - 1 - i));
    moves_.fetch_add(1, std::memory_order_acq_rel);
}

// ---- the host ----

HWND PhotoListHost::ModuleWindow() { return g_BrowserFrame; }
HWND PhotoListHost::ActiveScreen() { return g_BrowserFrame; }

void PhotoListHost::ShowStatus(const char* text) {
    InterfaceOBJ(SOBJID_STATUSBAR, 1, 0, reinterpret_cast<long>(text), 0);
}

void PhotoListHost::Busy(int on) { InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, on ? 1 : 0, 0, 0); }

PhotoList* ThePhotoList() { return g_PhotoList; }
void PublishPhotoList(PhotoList* list) { g_PhotoList = list; }

HANDLE PhotoList::ItemLock() { return g_ItemLock; }
HANDLE PhotoList::AlbumLock() { return g_AlbumLock; }

// ---- life ----

PhotoList::PhotoList() : host_(nullptr), ownHost_(std::make_unique<PhotoListHost>()) {
    host_ = ownHost_.get();
    // ShowStringStatus compares against this id to choose between a direct call and a posted
    // notice. The notice window below belongs to the same thread, so the list must be made on the
    // thread that runs the message loop.
    hostThread_ = GetCurrentThreadId();
    int key = static_cast<int>(GetPrivateProfileIntA("USER", "LastSortOrder", 0, GetIniFilePath()));
    // A stored key outside 0 to 3 is taken as 0.
    sortKey_ = key >= 0 && key <= 3 ? key : 0;
    g_ScanFolder[0] = '\0';
    // The slide show plays what the list shows, in its order.
    SlideShowSession::Instance()->SetPhotoSource(
        {[this] { return GetCount(); }, [this](int n, char* path) { return GetItemPath(path, n); }});
    // Both mutexes start unowned. Being named, they are the same objects for any other code that
    // creates or opens them under these names. The handles are shared by the whole module and made
    // only when still null.
    if (!g_ItemLock)
        g_ItemLock = CreateMutexA(nullptr, FALSE, "LHT_Browser_SyncDelete");
    if (!g_AlbumLock)
        g_AlbumLock = CreateMutexA(nullptr, FALSE, "LH5_Browser_SynLoadDrawThumMutex");
    if (!g_FramePen)
        g_FramePen = CreatePen(PS_SOLID, 2, 0xFFFFFF);
    if (!g_FocusPen)
        g_FocusPen = CreatePen(PS_SOLID, 2, 0xFF6058);
    g_ExifFile.SetExif22Support(1);
    g_ExifFile.SetExifInfoLess(static_cast<int>(GetPrivateProfileIntA("USER", "EXIFINFOLESS", 0, GetSetFilePath())));

    // A second list's registration fails because the class exists already; the result is ignored
    // and the window is created from the existing class.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &PhotoList::NoticeProc;
    wc.lpszClassName = "LhPhotoListNotice";
    RegisterClassA(&wc);
    noticeWindow_ = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // Messages sent while the window is being created arrive before this pointer is set, which is
    // one reason NoticeProc copes with a null list.
    if (noticeWindow_)
        SetWindowLongPtrA(noticeWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

PhotoList::~PhotoList() {
    // No worker may outlive the list it fills.
    stopThread(scanThread_, scanRunning_, true);
    stopThread(searchThread_, searchRunning_, true);
    if (g_FramePen)
        DeleteObject(g_FramePen);
    if (g_FocusPen)
        DeleteObject(g_FocusPen);
    g_FramePen = g_FocusPen = nullptr;
    // A key of -1 is not written, so the order stored earlier stays for the next start.
    if (sortKey_ != -1) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", sortKey_);
        WritePrivateProfileStringA("USER", "LastSortOrder", text, GetIniFilePath());
    }
    // The slide show's photo source calls back into this list, so the slide show goes before the
    // items do.
    SlideShowSession::Destroy();
    // Needs the item lock, the host and views_, so it runs before the mutexes are closed, and a
    // host or views set from outside must still exist here.
    Clear();
    if (noticeWindow_) {
        // Notices still queued carry a path each.
        MSG msg;
        int quit = -1;
        while (PeekMessageA(&msg, noticeWindow_, kMsgItemLoaded, kMsgStatusText, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = static_cast<int>(msg.wParam);  // a peek always takes the quit: give it back
                break;
            }
            // The position notice carries no string; the other two own theirs, which would leak if
            // dropped with the window.
            if (msg.message != kMsgPositionView)
                delete reinterpret_cast<std::string*>(msg.lParam);
        }
        if (quit >= 0)
            PostQuitMessage(quit);
        // Messages sent by the destruction itself then find no list instead of a half-destroyed
        // one.
        SetWindowLongPtrA(noticeWindow_, GWLP_USERDATA, 0);
        DestroyWindow(noticeWindow_);
    }
    if (g_ItemLock)
        CloseHandle(g_ItemLock);
    if (g_AlbumLock)
        CloseHandle(g_AlbumLock);
    g_ItemLock = g_AlbumLock = nullptr;
    if (g_PhotoList == this)
        g_PhotoList = nullptr;
}

void PhotoList::SetHost(PhotoListHost* host) { host_ = host ? host : ownHost_.get(); }

// Clears a worker's run flag and waits for it while serving this thread's
// messages, so that its SendMessageA calls to windows of this thread are
// answered; input waits for the program's loop. The worker sees the flag at
// every item; it is never killed.
void PhotoList::stopThread(HANDLE& thread, std::atomic<int>& running, bool unbounded) {
    if (!thread)
        return;
    // Stays 0 even when the bounded wait gives up below, so a slow worker still ends at its next
    // look at the flag.
    running.store(0);
    ULONGLONG start = GetTickCount64();
    for (;;) {
        DWORD code = 0;
        if (!GetExitCodeThread(thread, &code) || code != STILL_ACTIVE)
            break;
        if (!unbounded && GetTickCount64() - start > kKillWait)
            return;  // keep the handle: the destructor waits again
        // Queued input would end a wait for any message at once: only a send wakes it.
        MsgWaitForMultipleObjects(1, &thread, FALSE, 50, QS_SENDMESSAGE);
        // Reached after each sent message and at the latest after the 50 ms time-out, so the exit
        // code and the time limit are looked at again even when nothing arrives.
        ServeMessagesButInput();
        Sleep(0);
    }
    CloseHandle(thread);
    thread = nullptr;
    // What the worker posted before it ended is handled before anything after the stop.
    MSG msg;
    while (noticeWindow_ && PeekMessageA(&msg, noticeWindow_, kMsgItemLoaded, kMsgStatusText, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // a peek always takes the quit: give it back
            break;
        }
        DispatchMessageA(&msg);
    }
}

// Each wait may give up after 30000 ms, so this can take about a minute and return with a worker
// still running. Its handle is then kept, and a later call or the destructor waits for it again.
void PhotoList::KillThreads() {
    stopThread(scanThread_, scanRunning_, false);
    stopThread(searchThread_, searchRunning_, false);
    g_ExifFile.Clean();
}

// Empties the list and puts the positions back to their start. It does not stop the workers; the
// destructor does that before calling it. The views let go of cells, photo and display work first,
// because the images they may be using are freed further down.
int PhotoList::Clear() {
    ShowStringStatus(7002, nullptr, 0, false);
    HideViewCells();
    // The photo view lets go of its item before the items go; no window code runs under the lock.
    if (views_ && views_->HasPhotoView())
        views_->ShowPhoto(nullptr, -1);
    if (views_)
        views_->PauseDisplayWork();
    {
        // Items point to their albums, so albums and items go under one hold of the lock;
        // otherwise a worker taking the lock in between could reach a closed album through an
        // item.
        Held lock(g_ItemLock);
        for (Album* album : openAlbums_)
            myCloseAlbum(album);
        openAlbums_.clear();
        for (int i = 0; i < items_.size(); ++i)
            freeDisplayImage(*items_.at(i));
        items_.clear();
    }
    // The value -1 means no photo is shown yet; HandleItemLoaded relies on it to show the first
    // one that arrives. The current index goes to 0 even though the list is empty, so users of it
    // go through at(), which gives null.
    photoViewIndex = -1;
    folderStartIndex_ = 0;
    topIndex = 0;
    previousTopIndex_ = 0;
    topChanged_.store(0);
    currentIndex = 0;
    foldersOpened_.store(0);
    ShowStringStatus(7001, nullptr, 0, false);
    g_ResetLoading.store(0);
    return 1;
}

void PhotoList::freeDisplayImage(PhotoListItem& item) {
    if (item.displayImage) {
        GlobalFree(item.displayImage);
        // Cleared so that a second call for the same item frees nothing.
        item.displayImage = nullptr;
    }
}

// The string resource serves as a printf format and must fit the call: text then number when
// withNumber is set, text alone when only an argument is given. Without either it is copied as it
// stands, so a percent sign in it has no effect.
void PhotoList::ShowStringStatus(int id, const char* argument, int number, bool withNumber) {
    char format[MAX_PATH] = "";
    ResLibrary::LoadString(id, format, MAX_PATH);
    char text[2 * MAX_PATH] = "";
    if (withNumber)
        std::snprintf(text, sizeof text, format, argument ? argument : "", number);
    else if (argument)
        std::snprintf(text, sizeof text, format, argument);
    else
        lstrcpynA(text, format, sizeof text);
    // The status bar is a window of the host's thread: a worker hands the text over.
    if (GetCurrentThreadId() != hostThread_ && noticeWindow_) {
        // The string belongs to the notice once it is posted, and NoticeProc frees it; only when
        // posting fails is it freed here.
        auto* copy = new std::string(text);
        if (!PostMessageA(noticeWindow_, kMsgStatusText, 0, reinterpret_cast<LPARAM>(copy)))
            delete copy;
        return;
    }
    host_->ShowStatus(text);
}

// ---- items ----

bool PhotoList::readPath(const PhotoListItem& item, int property, char* out) const {
    // out must have room for MAX_PATH bytes, because the whole buffer is copied and not just the
    // text. An empty path counts as failure, which is what makes GetItemStoredPath try the other
    // property.
    out[0] = '\0';
    if (!item.album)
        return false;
    char buffer[MAX_PATH] = "";
    if (!myGetAlbumItemProperty(item.album, item.albumIndex, property, buffer, MAX_PATH))
        return false;
    buffer[MAX_PATH - 1] = '\0';
    std::memcpy(out, buffer, MAX_PATH);
    return out[0] != '\0';
}

int PhotoList::IsSelected(int n) const {
    const PhotoListItem* item = items_.at(n);
    return item ? item->selected : -1;
}

int PhotoList::CountSelected() const {
    int count = 0;
    for (int i = 0; i < items_.size(); ++i)
        count += items_.at(i)->selected ? 1 : 0;
    return count;
}

int PhotoList::FirstSelected() const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_.at(i)->selected)
            return i;
    return -1;
}

// The result speaks only of the buffer: an index outside the list or an unreadable path still
// returns 1, with an empty string, so callers test the text.
int PhotoList::GetItemPath(char* buffer, int n) const {
    if (!buffer)
        return 0;
    buffer[0] = '\0';
    if (const PhotoListItem* item = items_.at(n))
        readPath(*item, ALBUM_ITEM_RESOLVED_PATH, buffer);
    return 1;
}

// Returns the first match, or -1. NoticeProc compares exactly to find a loaded item again, but
// without letter case to find the photo to restore.
int PhotoList::FindStoredPath(const char* path, bool ignoreCase) const {
    char p[MAX_PATH] = "";
    for (int i = 0; path && i < GetCount(); ++i) {
        GetItemStoredPath(p, i);
        if ((ignoreCase ? lstrcmpiA(p, path) : std::strcmp(p, path)) == 0)
            return i;
    }
    return -1;
}

// Prefers the path the album stores and falls back to the resolved one. Selecting, cutting,
// copying and deleting go by this path, so adding to and removing from the path list must both use
// it to match.
int PhotoList::GetItemStoredPath(char* buffer, int n) const {
    if (!buffer)
        return 0;
    buffer[0] = '\0';
    if (const PhotoListItem* item = items_.at(n))
        if (!readPath(*item, ALBUM_ITEM_PATH, buffer))
            readPath(*item, ALBUM_ITEM_RESOLVED_PATH, buffer);
    return 1;
}

void PhotoList::GetItemImageSize(int n, int* width, int* height) const {
    const PhotoListItem* item = items_.at(n);
    if (!item || !width || !height)
        return;
    // The album gives 16-bit values, read into zeroed locals, so a failed read yields 0. With a
    // bad index the caller's variables are not touched at all.
    uint16_t w = 0, h = 0;
    myGetAlbumItemProperty(item->album, item->albumIndex, ALBUM_ITEM_IMAGE_W, &w, 2);
    myGetAlbumItemProperty(item->album, item->albumIndex, ALBUM_ITEM_IMAGE_H, &h, 2);
    *width = w;
    *height = h;
}

int PhotoList::GetItemThumbBox(int n, int* width, int* height) const {
    const PhotoListItem* item = items_.at(n);
    if (!item || !width || !height)
        return 0;
    uint16_t w = 0, h = 0;
    myGetAlbumItemProperty(item->album, item->albumIndex, ALBUM_ITEM_THUMB_W, &w, 2);
    myGetAlbumItemProperty(item->album, item->albumIndex, ALBUM_ITEM_THUMB_H, &h, 2);
    *width = w;
    *height = h;
    return 1;
}

int PhotoList::GetItemInfo(ItemInfo* info, int n) {
    PhotoListItem* item = items_.at(n);
    if (!info || IsBadWritePtr(info, sizeof(ItemInfo)) || !item)
        return 0;
    // Fields that a failed property read leaves alone are then 0.
    std::memset(info, 0, sizeof *info);
    char path[MAX_PATH] = "";
    readPath(*item, g_AlbumMode ? ALBUM_ITEM_RESOLVED_PATH : ALBUM_ITEM_PATH, path);
    lstrcpynA(info->path, path, MAX_PATH);
    // 0xFFFFFFFF marks a size not read yet. It is looked up on the first request and kept in the
    // item; when the file is not found the mark stays, so the next call tries again, and the
    // caller is given 0.
    if (item->fileSize == 0xFFFFFFFFu) {
        WIN32_FIND_DATAA data;
        HANDLE find = path[0] ? FindFirstFileA(path, &data) : INVALID_HANDLE_VALUE;
        if (find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            item->fileSize = data.nFileSizeLow;
        }
    }
    info->fileSize = item->fileSize == 0xFFFFFFFFu ? 0 : item->fileSize;
    myGetAlbumItemProperty(item->album, item->albumIndex, ALBUM_ITEM_IMAGE_W, &info->width, 2);
    myGetAlbumItemProperty(item->album, item->albumIndex, ALBUM_ITEM_IMAGE_H, &info->height, 2);
    return 1;
}

int PhotoList::GetCaption(int n, char* buffer, int size) const {
    const PhotoListItem* item = items_.at(n);
    if (!item || !buffer || size <= 0)
        return 0;
    return myGetAlbumItemProperty(item->album, item->albumIndex, ALBUM_ITEM_CAPTION, buffer, size);
}

int PhotoList::SetCaption(int n, const char* text, int size) {
    const PhotoListItem* item = items_.at(n);
    if (!item || !text || size <= 0)
        return 0;
    return mySetAlbumItemProperty(item->album, item->albumIndex, ALBUM_ITEM_CAPTION, text, size);
}

int PhotoList::DrawThumbnail(int n, HDC dc, int x, int y) {
    const PhotoListItem* item = items_.at(n);
    if (!item)
        return 0;
    // SetThumbSize reloads thumbnails under the same lock, so drawing and reloading do not
    // overlap. An exception from the drawing is swallowed and the lock still released; the result
    // 1 only says that the item exists.
    Held lock(g_AlbumLock);
    try {
        myDrawThumbnail(item->album, dc, x, y, item->albumIndex);
    } catch (...) {
    }
    return 1;
}

int PhotoList::IsThumbnailLoaded(int n) const {
    const PhotoListItem* item = items_.at(n);
    return item ? item->thumbnailLoaded : 0;
}

int PhotoList::GetVoiceState(int n) const {
    const PhotoListItem* item = items_.at(n);
    return item ? item->voiceState : 0xFFFE;
}

void PhotoList::SetVoiceState(int n, int state) {
    if (PhotoListItem* item = items_.at(n))
        item->voiceState = static_cast<int16_t>(state);
}

int PhotoList::GetPrintMatchState(int n) const {
    const PhotoListItem* item = items_.at(n);
    return item ? item->printMatchState : 0xFFFE;
}

void PhotoList::SetPrintMatchState(int n, int state) {
    if (PhotoListItem* item = items_.at(n))
        item->printMatchState = static_cast<int16_t>(state);
}

// Mode 0 writes value into the slot of each item; mode 1 ignores value and saves the present
// selection there. Other modes and slots beyond 0 and 1 do nothing.
void PhotoList::SetSavedFlags(int slot, int mode, int value) {
    if (slot < 0 || slot > 1 || (mode != 0 && mode != 1))
        return;
    for (int i = 0; i < items_.size(); ++i) {
        PhotoListItem* item = items_.at(i);
        item->savedFlags[slot] = mode == 0 ? value : item->selected;
    }
}

void PhotoList::SetSavedFlag(int slot, int n, int value) {
    PhotoListItem* item = items_.at(n);
    if (item && slot >= 0 && slot <= 1)
        item->savedFlags[slot] = value;
}

int PhotoList::GetSavedFlag(int slot, int n) const {
    const PhotoListItem* item = items_.at(n);
    return item && slot >= 0 && slot <= 1 ? item->savedFlags[slot] : -1;
}

// Gives 0 both when the image is there and when there is no current item at all.
int PhotoList::CurrentImageMissing() const {
    const PhotoListItem* item = items_.at(currentIndex);
    return item && !item->displayImage ? 1 : 0;
}

// Returns 0 only when the current item already has this path; 1 covers both a move and a path that
// was not found. Letter case is ignored.
int PhotoList::SelectByPath(const char* path) {
    if (!path)
        return 1;
    char current[MAX_PATH] = "";
    GetItemPath(current, currentIndex);
    // The item test matters in an empty list, where the empty text in current would otherwise
    // equal an empty path.
    if (items_.at(currentIndex) && lstrcmpiA(current, path) == 0)
        return 0;
    for (int i = 0; i < items_.size(); ++i) {
        char p[MAX_PATH] = "";
        GetItemPath(p, i);
        if (lstrcmpiA(p, path) == 0) {
            // In these modes the photo is shown and becomes the only selected one; elsewhere only
            // the index moves.
            if (viewMode == 1 || viewMode == 5)
                SetCurrent(i, 1);
            else
                currentIndex = i;
            break;
        }
    }
    return 1;
}

// ---- selection ----

int PhotoList::SetSelected(int n, int state) {
    PhotoListItem* item = items_.at(n);
    if (!item)
        return -1;
    int old = item->selected;
    // Any nonzero state counts as selected. Leaving early when nothing changes keeps a repeated
    // call from adding the path to the path list twice.
    if ((old != 0) == (state != 0))
        return old;
    item->selected = state ? 1 : 0;
    char path[MAX_PATH] = "";
    GetItemStoredPath(path, n);
    if (item->selected)
        ThePathList().Add(path);
    else
        ThePathList().Remove(path);
    return old;
}

int PhotoList::ToggleSelected(int n) {
    int s = IsSelected(n);
    return s < 0 ? -1 : SetSelected(n, s ? 0 : 1);
}

// The old selection is dropped even when n is outside the list; the result is then -1.
int PhotoList::SelectOnly(int n) {
    DeselectAll();
    return SetSelected(n, 1);
}

int PhotoList::DeselectAll() {
    for (int i = 0; i < items_.size(); ++i) {
        PhotoListItem* item = items_.at(i);
        if (!item->selected)
            continue;
        item->selected = 0;
        char path[MAX_PATH] = "";
        GetItemPath(path, i);
        ThePathList().Remove(path);
    }
    ThePathList().Clear();
    return 1;
}

int PhotoList::SelectAll() {
    if (items_.size() == 0)
        return -1;
    // Items selected earlier are skipped, so their paths keep their places in the path list and
    // the others follow in list order.
    for (int i = 0; i < items_.size(); ++i)
        if (!items_.at(i)->selected)
            SetSelected(i, 1);
    return 1;
}

void PhotoList::SelectRange(int a, int b, int columns, int additive) {
    if (columns <= 0)
        return;
    // The two items are corners of a rectangle in the grid, in either order. With 4 columns, items
    // 1 and 10 give columns 1 to 2 and rows 0 to 2, so 1, 2, 5, 6, 9 and 10 are selected. With
    // additive set, items outside keep their selection.
    int c0 = std::min(a % columns, b % columns), c1 = std::max(a % columns, b % columns);
    int r0 = std::min(a / columns, b / columns), r1 = std::max(a / columns, b / columns);
    for (int i = 0; i < items_.size(); ++i) {
        int c = i % columns, r = i / columns;
        bool inside = c >= c0 && c <= c1 && r >= r0 && r <= r1;
        if (inside)
            SetSelected(i, 1);
        else if (!(additive && items_.at(i)->selected))
            SetSelected(i, 0);
    }
}

// ---- current item and the photo view ----

void PhotoList::SetCurrent(int n, int absolute) {
    // A relative step counts from the photo shown, not from currentIndex: with photo 5 shown, -1
    // leads to photo 4.
    ShowItem(absolute ? n : photoViewIndex + n);
    UpdateNavigation();
}

void PhotoList::ShowItem(int n) {
    PhotoListItem* item = items_.at(n);
    // Stepping past either end empties the photo view but leaves both indexes as they were, so the
    // next relative step starts from the last photo shown.
    if (!item) {
        if (views_ && views_->HasPhotoView())
            views_->ShowPhoto(nullptr, -1);
        return;
    }
    // Display work is paused before the images below are freed, as it may be using them.
    if (views_)
        views_->PauseDisplayWork();
    // Only the shown photo and its neighbours keep their images, which bounds the memory: for
    // photo 7 these are 6, 7 and 8.
    for (int i = 0; i < items_.size(); ++i)
        if (i < n - 1 || i > n + 1)
            freeDisplayImage(*items_.at(i));
    // The image at this index is freed even when it is the new photo or a neighbour kept above. An
    // index of -1 finds no item, so nothing happens then.
    if (PhotoListItem* rotated = items_.at(rotatedImageIndex)) {
        freeDisplayImage(*rotated);
        rotatedImageIndex = -1;
    }
    currentIndex = n;
    photoViewIndex = n;
    if (views_ && views_->HasPhotoView())
        views_->ShowPhoto(item, n);
    if (viewMode == 1 || viewMode == 5)
        SelectOnly(n);
}

void PhotoList::UpdateNavigation() {
    if (!views_)
        return;
    // The masks are sets of six bits, and each case covers all of them (48 + 15, 3 + 60 and 12 +
    // 51 are each 63), so no bit keeps an earlier state. The first photo turns off 3, the last one
    // 12, and a single photo both, which is 15.
    int count = items_.size();
    if (count == 0) {
        views_->EnableNavigation(63, 0);
    } else if (count == 1) {
        views_->EnableNavigation(48, 1);
        views_->EnableNavigation(15, 0);
    } else if (photoViewIndex == 0) {
        views_->EnableNavigation(3, 0);
        views_->EnableNavigation(60, 1);
    } else if (photoViewIndex == count - 1) {
        views_->EnableNavigation(12, 0);
        views_->EnableNavigation(51, 1);
    } else {
        views_->EnableNavigation(63, 1);
    }
}

void PhotoList::DisableNavigation() {
    if (views_)
        views_->EnableNavigation(63, 0);
}

void PhotoList::HideViewCells() {
    if (views_ && viewMode >= 2 && viewMode <= 4)
        views_->HideCells(viewMode);
}

// ---- views ----

void PhotoList::SetViewMode(int mode) {
    viewMode = mode;
    if (mode == 4)
        MeasureDetails(-1);
}

void PhotoList::SetThumbSize(int cellWidth, int cellHeight) {
    // The thumbnail box is the cell less 10 in each direction, so a cell of 130 by 110 gives 120
    // by 100. An unchanged box returns early and spares reloading every item.
    int w = cellWidth - 10, h = cellHeight - 10;
    if (w == thumbWidth_ && h == thumbHeight_)
        return;
    thumbWidth_ = w;
    thumbHeight_ = h;
    // The scan and the search open albums and change the items meanwhile:
    // both are walked under the item lock, taken again for each item so
    // that the workers go on between reloads.
    {
        Held items(g_ItemLock);
        for (Album* album : openAlbums_) {
            // All open albums get the new box before the loop below reloads the first item, so the
            // contents are read for the new size.
            int32_t bw = w, bh = h;
            mySetAlbumProperty(album, ALBUM_PROP_BOX_W, &bw, 4);
            mySetAlbumProperty(album, ALBUM_PROP_BOX_H, &bh, 4);
        }
    }
    for (int i = 0;; ++i) {
        Held items(g_ItemLock);
        // The loop has no fixed end because the count may change between two holds of the lock; a
        // null item ends it.
        const PhotoListItem* item = items_.at(i);
        if (!item)
            break;
        // Taken after the item lock; code that needs both must keep this order, or two threads
        // could wait for each other. An exception from one item's reload does not stop the others.
        Held lock(g_AlbumLock);
        try {
            myGetAlbumContent(item->album, item->albumIndex);
        } catch (...) {
        }
    }
}

void PhotoList::NoteTopChanged() {
    // The flag is raised once per move of the top item; a second call with the same top finds
    // nothing new.
    if (topIndex != previousTopIndex_) {
        topChanged_.store(1);
        previousTopIndex_ = topIndex;
    }
}

void PhotoList::SetCellWindow(int slot, HWND window) {
    int count = items_.size();
    if (count == 0 || slot < 0 || slot >= visibleCount || topIndex + slot >= count)
        return;
    // Only items of the page keep a cell window. Every bound item lies in the
    // last call's page, so only that range is cleared, unless items moved since.
    const unsigned moves = items_.moves();
    int from = 0, to = count;
    if (moves == boundMoves_) {
        from = std::max(0, boundFirst_);
        to = std::min(boundEnd_, count);
    }
    // Clears the part of the old range before the new page, then the part after it. With 12 cells
    // and the top going from 24 to 36, items 24 to 35 are cleared by the first loop; going from 24
    // to 0, the second loop clears the same ones.
    const int pageEnd = topIndex + visibleCount;
    for (int i = from; i < std::min(to, topIndex); ++i)
        items_.at(i)->cellWindow = nullptr;
    for (int i = std::max(from, pageEnd); i < to; ++i)
        items_.at(i)->cellWindow = nullptr;
    items_.at(topIndex + slot)->cellWindow = window;
    boundFirst_ = topIndex;
    boundEnd_ = std::min(pageEnd, count);
    boundMoves_ = moves;
}

int PhotoList::GetDetailWidth(int n) {
    PhotoListItem* item = items_.at(n);
    if (!item)
        return -1;
    // Measured on first use and then kept until InvalidateDetail measures the item again.
    if (!item->detailMeasured)
        MeasureDetails(n);
    return item->detailWidth;
}

// With -1 only items not measured yet are measured; with an index the item is measured again in
// any case, which InvalidateDetail depends on. Without views_ the width is 0 and still counts as
// measured.
int PhotoList::MeasureDetails(int n) {
    auto measure = [&](int i) {
        PhotoListItem* item = items_.at(i);
        item->detailWidth = views_ ? views_->MeasureDetail(i) : 0;
        item->detailMeasured = 1;
    };
    if (n == -1) {
        for (int i = 0; i < items_.size(); ++i)
            if (!items_.at(i)->detailMeasured)
                measure(i);
        return 1;
    }
    if (!items_.at(n))
        return 0;
    measure(n);
    return 1;
}

int PhotoList::GetWidestDetail() {
    int widest = 0;
    for (int i = 0; i < items_.size(); ++i)
        widest = std::max(widest, items_.at(i)->detailWidth);
    // Remembered so that InvalidateDetail can tell whether a changed item affects the column.
    // Nothing is measured here, so widths have to be up to date before.
    widestDetail_ = widest;
    return widest;
}

int PhotoList::InvalidateDetail(int n) {
    PhotoListItem* item = items_.at(n);
    if (!item)
        return 0;
    // Read before measuring, which overwrites the old width. With a widest of 200, a change from
    // 200 to 150 or from 120 to 220 updates the views, while 120 to 180 does not.
    bool wasWidest = item->detailWidth == widestDetail_;
    MeasureDetails(n);
    if (wasWidest || item->detailWidth > widestDetail_)
        SendMessageA(host_->ModuleWindow(), kMsgViewsChanged, 0, 0);
    return 1;
}

void PhotoList::SetFolder(const char* folder) { lstrcpynA(folder_, folder ? folder : "", MAX_PATH); }

// ---- notices from the workers, handled on the host's thread ----

LRESULT CALLBACK PhotoList::NoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* list = reinterpret_cast<PhotoList*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == kMsgItemLoaded) {
        // Takes over the string before any return, so it is freed on every way out, also when
        // there is no list.
        std::unique_ptr<std::string> path(reinterpret_cast<std::string*>(lParam));
        if (!list)
            return 0;
        // The item may have moved (sorted, or one before it dropped): find it by its path.
        int position = static_cast<int>(wParam);
        char p[MAX_PATH] = "";
        list->GetItemStoredPath(p, position);
        if (!path || std::strcmp(p, path->c_str()) != 0)
            position = path ? list->FindStoredPath(path->c_str(), false) : -1;
        // A photo that has left the list since the notice was posted is not found, and its notice
        // has no effect.
        if (position >= 0)
            list->HandleItemLoaded(position);
        return 0;
    }
    if (message == kMsgStatusText) {
        std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
        if (list && text)
            list->host_->ShowStatus(text->c_str());
        return 0;
    }
    // If the photo to restore is not in the list, the -1 from the search is raised to 0 and the
    // first photo is shown. For an empty list, item -1 empties the photo view.
    if (message == kMsgPositionView) {
        if (!list)
            return 0;
        // The scan's end: the photo view not placed yet shows the selection
        // the scan restores, else the first photo.
        if (list->GetCount() > 0 && !list->photoViewPositioned)
            list->ShowItem(std::max(0, list->restoreSelection_ ? list->FindStoredPath(list->restorePath_.c_str(), true) : 0));
        else if (list->GetCount() == 0)
            list->ShowItem(-1);
        list->UpdateNavigation();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The worker side: only in the photo view's modes, and only a notice; the
// host's thread moves the current item and repaints.
void PhotoList::OnItemLoaded(const char* path, int position) {
    if ((viewMode != 1 && viewMode != 5) || !noticeWindow_)
        return;
    // The path goes along with the position because items may move before the notice is handled.
    // NoticeProc frees the string; a failed post leaves that to this method.
    auto* text = new std::string(path);
    if (!PostMessageA(noticeWindow_, kMsgItemLoaded, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text)))
        delete text;
}

void PhotoList::HandleItemLoaded(int position) {
    // Tested again on this side, as the view mode may have changed while the notice was queued.
    if ((viewMode != 1 && viewMode != 5) || !views_ || !views_->HasPhotoView())
        return;
    // Places the photo view once per scan at most. With a selection to restore, it passes over
    // other photos until the wanted one arrives; if that does not come, the notice at the scan's
    // end settles it. Otherwise the first photo is shown as soon as there is one.
    if (!photoViewPositioned) {
        if (restoreSelection_) {
            char path[MAX_PATH] = "";
            GetItemStoredPath(path, position);
            if (lstrcmpiA(path, restorePath_.c_str()) == 0) {
                SetCurrent(position, 1);
                photoViewPositioned = 1;
            }
        } else if (photoViewIndex == -1) {
            SetCurrent(0, 1);
            photoViewPositioned = 1;
        }
    }
    // The second photo ends the single-photo case of UpdateNavigation, in which moving on was
    // turned off.
    if (items_.size() == 2)
        UpdateNavigation();
}

}  // namespace browser
