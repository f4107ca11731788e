/*
 * Shows a folder's pictures as a grid of thumbnail cells that a loader thread fills while the
 * window thread handles selection, dragging, keys and the clipboard. The view asks the model for a
 * load; the model queues a command, and its thread lists albums, makes thumbnails and posts
 * notices back to the cells, the view and the panel. The item list is shared under the model's
 * lock, and the selection and clipboard lists under SharedListsLock. Albums in the list are closed
 * only on the loader thread, or by the destructor after joining it.
 */
#include "MiniAlbum.h"

#include "GlanceBars.h"

#include "GlanceIds.h"
#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "GlancePanel.h"
#include "MiniAlbumObject.h"
#include "director/IDirector.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"
#include "util/ShellOps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace glance {

namespace {

// Slept after each thumbnail, so a folder of 100 pictures takes at least two seconds to fill.
constexpr int kThumbnailPauseMs = 20;
// The pointer has to move further than this on one axis: 3 pixels are still a click, 4 start a
// drag or a rubber band.
constexpr int kDragDistance = 3;
constexpr int kMenuAlbum = 205;
// These ids must match the entries of menu 205, since ShowMenu compares the chosen command with
// them.
constexpr UINT kCmdUseSelection = 167, kCmdSelectAll = 168, kCmdSelectNone = 169;
constexpr COLORREF kSelectedFrame = 0xFF6058;
constexpr COLORREF kCellBackground = RGB(0xF4, 0xF6, 0xF8);
constexpr const char* kViewClass = "GlanceAlbumView";
constexpr const char* kCellClass = "CAlbumView";
// Subfolders deeper than this are not read (a guard against pathological trees).
constexpr int kMaxDepth = 64;

MiniAlbumView* g_view = nullptr;
// Where it is needed together with a model's item lock, the item lock is taken first (ClearItems,
// Draw). The opposite order could deadlock the window thread against the loader.
std::mutex g_drawLock;  // every thumbnail drawing and every thumbnail load

// An empty string becomes "\", so callers that treat "no folder" as a case of its own must test
// for it first.
std::string withBackslash(std::string s) {
    if (s.empty() || s.back() != '\\')
        s += '\\';
    return s;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The extension is compared without regard to case. A name that is just ".lnk" doesn't count, so
// cutting off four characters always leaves something.
bool isShortcut(const std::string& path) {
    return path.size() > 4 && lstrcmpiA(path.c_str() + path.size() - 4, ".lnk") == 0;
}

std::string tempFolder() {
    char path[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, path);
    return withBackslash(path);
}

std::string myDocuments() {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, FALSE);
    return path;
}

// The selection list keeps each path once.
void selectPath(const std::string& path, int on) {
    // The loader looks paths up in this list while the window thread changes it.
    std::lock_guard<std::mutex> lock(SharedListsLock());
    std::vector<std::string>& list = SelectionList();
    auto found = std::find(list.begin(), list.end(), path);
    if (on && found == list.end() && !path.empty())
        list.push_back(path);
    else if (!on && found != list.end())
        list.erase(found);
}

// Run by Open before each load, so files that were removed or renamed elsewhere stop counting as
// selected.
void dropMissingSelections() {
    std::lock_guard<std::mutex> lock(SharedListsLock());
    std::vector<std::string>& list = SelectionList();
    list.erase(std::remove_if(list.begin(), list.end(), [](const std::string& p) { return !exists(p); }), list.end());
}

// The form SHFileOperation expects: each path ends in a NUL and the list in one more, so "a" and
// "b" become a, NUL, b, NUL, NUL. Without the last one the shell would read on past the list.
std::string doubleNulList(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& p : paths) {
        list += p;
        list.push_back('\0');
    }
    list.push_back('\0');
    return list;
}

// `from` must already be a list made by doubleNulList. Answers 0 only when the operation ran to
// its end; a cancel by the user, which the shell may report as 0, is turned into 1.
int shellOperation(UINT operation, const std::string& from, const std::string* to, FILEOP_FLAGS flags) {
    // One NUL is added here and c_str() supplies the second, which makes a list of one path.
    std::string target = to ? *to + std::string(1, '\0') : std::string();
    SHFILEOPSTRUCTA op = {};
    op.hwnd = PanelWindow();
    op.wFunc = operation;
    op.pFrom = from.c_str();
    op.pTo = to ? target.c_str() : nullptr;
    op.fFlags = flags;
    int answer = SHFileOperationA(&op);
    return answer == 0 && !op.fAnyOperationsAborted ? 0 : (answer ? answer : 1);
}

}  // namespace

// ---- the model and its loader -------------------------------------------------------------------

MiniAlbumModel::MiniAlbumModel(HWND owner) : owner_(owner), panel_(PanelWindow()) {
    // Started in the body, when all members are built; the thread uses the queue and the locks at
    // once.
    thread_ = std::thread([this] { Run(); });
}

// A load still queued ahead of the quit begins, but its first Interrupted call finds kQuit and
// stops it. The join therefore waits for the step in hand, not for a whole folder.
MiniAlbumModel::~MiniAlbumModel() {
    if (requested_.load())
        Post(kCancel);
    Post(kQuit);
    // Joined, never left running: it uses the items, the lock and the cells.
    if (thread_.joinable())
        thread_.join();
    // The thread is gone by now, so closing the albums from this thread can't collide with a pass.
    ClearItems();
}

// The lock is released before the notify, so the woken thread doesn't run straight into it.
void MiniAlbumModel::Post(Command command) {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        queue_.push_back(command);
    }
    wake_.notify_one();
}

// Only stores the values; nothing is read until RequestLoad.
void MiniAlbumModel::SetFolder(const std::string& folder, int includeSubfolders) {
    std::lock_guard<std::mutex> lock(itemsLock_);
    folder_ = folder;
    includeSubfolders_ = includeSubfolders;
}

std::string MiniAlbumModel::Folder() {
    std::lock_guard<std::mutex> lock(itemsLock_);
    return folder_;
}

void MiniAlbumModel::SetBox(int width, int height) {
    std::lock_guard<std::mutex> lock(itemsLock_);
    boxWidth_ = width;
    boxHeight_ = height;
}

// Restarts rather than adds: the cancel stops a running load, and the new generation number makes
// the view ignore the old one's end notice.
void MiniAlbumModel::RequestLoad() {
    if (requested_.load())
        Post(kCancel);
    ++generation_;
    requested_ = 1;
    Post(kLoad);
}

void MiniAlbumModel::Cancel() {
    if (requested_.load())
        Post(kCancel);
}

// Only queues the clearing. A pass uses album pointers without holding the item lock, so closing
// them here could pull one away in the middle of a thumbnail. The raised generation also makes a
// late end notice count as stale.
void MiniAlbumModel::Clear() {
    ++generation_;
    Post(kClearNow);
}

void MiniAlbumModel::SetTop(int top) {
    // Layout calls this on each run. Posting for an unchanged value would restart the thumbnail
    // pass each time.
    if (top == top_.load())
        return;
    top_ = top;
    Post(kTop);
}

// The loader thread's body: takes commands in order, sleeping while there are none. kTop and
// kCancel matter only to a running load, so outside one they are dropped here.
void MiniAlbumModel::Run() {
    for (;;) {
        Command command;
        {
            std::unique_lock<std::mutex> lock(queueLock_);
            wake_.wait(lock, [this] { return !queue_.empty(); });
            command = queue_.front();
            queue_.pop_front();
        }
        switch (command) {
        case kQuit:
            LoaderBusy() = 0;
            return;
        case kLoad:
            Load();
            break;
        case kClearNow:
            ClearItems();
            break;
        default:
            break;
        }
    }
}

// Lets a running load look at the queue between steps. Cancel, load and quit stop it and stay
// queued for Run to handle next; a moved top is taken out and turned into a restart of the pass; a
// clear is only noted, and Load carries it out at its end.
bool MiniAlbumModel::Interrupted() {
    std::lock_guard<std::mutex> lock(queueLock_);
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (*it == kTop) {
            restartPass_ = 1;
            // erase hands back the following element, so the loop must not advance as well.
            it = queue_.erase(it);
            continue;
        }
        if (*it == kCancel || *it == kLoad || *it == kQuit)
            return true;
        if (*it == kClearNow)
            clearPending_ = 1;
        ++it;
    }
    return false;
}

// Runs one load from start to end on the loader thread. If it is interrupted, the items gathered
// so far are thrown away, so a half-read folder doesn't stay in the list.
void MiniAlbumModel::Load() {
    LoaderBusy() = 1;
    ResetEvent(LoadDoneEvent());
    {
        // Cancels that came before this load are for an earlier one.
        std::lock_guard<std::mutex> lock(queueLock_);
        queue_.erase(std::remove(queue_.begin(), queue_.end(), kCancel), queue_.end());
    }
    loadGeneration_ = generation_.load();
    clearPending_ = 0;
    // Written directly instead of through SetTop, which would queue a kTop and restart the pass
    // about to begin.
    top_ = 0;
    // The previous folder's albums are closed here, on the thread that uses them, before the new
    // folder is read.
    ClearItems();
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(itemsLock_);
        folder = folder_;
    }
    if (folder.empty()) {
        if (HWND panel = panel_)
            PostMessageA(panel, kMsgAlbumLayout, 0, 0);
    } else if (!ReadFolder(folder, 0) || !ThumbnailPass(false)) {
        ClearItems();
    }
    requested_ = 0;
    // Posted after interrupted loads too; the view compares the number with the current generation
    // and ignores the notice if they differ.
    PostMessageA(owner_, kMsgAlbumLoadEnded, loadGeneration_, 0);
    if (clearPending_)
        ClearItems();
    // Busy is cleared before the event is set, so a thread released by the event already finds the
    // loader idle.
    LoaderBusy() = 0;
    SetEvent(LoadDoneEvent());
}

// Reads one folder and, with include-subfolders, its subfolders after it;
// false when the load was interrupted.
bool MiniAlbumModel::ReadFolder(std::string folder, int depth) {
    if (Interrupted())
        return false;
    folder = withBackslash(folder);
    WIN32_FIND_DATAA found = {};
    HANDLE listing = FindFirstFileA((folder + "*.*").c_str(), &found);
    // A folder that can't be listed is skipped and is no interruption: the load goes on with the
    // next one.
    if (listing == INVALID_HANDLE_VALUE)
        return true;
    size_t before = 0;
    {
        std::lock_guard<std::mutex> lock(itemsLock_);
        before = items_.size();
    }
    // The album library gets a fixed buffer, so a longer path is cut off at MAX_PATH - 1
    // characters.
    AlbumPath path = {};
    lstrcpynA(path.text, folder.c_str(), MAX_PATH);
    Album* album = nullptr;
    // An exception must not leave the thread function, as that would end the process. The folder
    // then has no album, but its subfolders are still read.
    try {
        album = myOpenAlbum(path);
    } catch (...) {
        album = nullptr;
    }
    int includeSubfolders = 0;
    if (album) {
        int32_t width = 0, height = 0, count = 0, size = 4;
        {
            std::lock_guard<std::mutex> lock(itemsLock_);
            width = boxWidth_;
            height = boxHeight_;
            includeSubfolders = includeSubfolders_;
        }
        // The box is set before any thumbnail is made, so pictures are scaled to the cell size the
        // view gave to SetBox.
        mySetAlbumProperty(album, ALBUM_PROP_BOX_W, &width, 4);
        mySetAlbumProperty(album, ALBUM_PROP_BOX_H, &height, 4);
        if (myGetAlbumProperty(album, ALBUM_PROP_COUNT, &count, &size) != 1)
            count = 0;
        if (count > 0) {
            std::lock_guard<std::mutex> lock(itemsLock_);
            // From here the list owns the album and ClearItems closes it. An album without
            // pictures never enters the list and is closed right away.
            albums_.push_back(album);
            for (int32_t i = 0; i < count; ++i) {
                MiniItem item;
                item.index = i;
                item.album = album;
                items_.push_back(item);
            }
        } else {
            myCloseAlbum(album);
        }
    } else {
        std::lock_guard<std::mutex> lock(itemsLock_);
        includeSubfolders = includeSubfolders_;
    }
    bool whole = true;
    // The cells shown get their thumbnails before the next folder is read;
    // the rest come once every folder is listed.
    if (Count() > static_cast<int>(before)) {
        if (HWND panel = panel_)
            PostMessageA(panel, kMsgAlbumLayout, 1, 0);
        whole = ThumbnailPass(true);
    }
    // The starting folder has depth 0, so folders at depth 64 are still read but their subfolders
    // aren't.
    if (whole && includeSubfolders && depth < kMaxDepth) {
        do {
            if (Interrupted()) {
                whole = false;
                break;
            }
            // The first entry came from FindFirstFile, which is why the test is at the end of the
            // loop; `continue` jumps to that test and so moves on to the next entry.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !std::strcmp(found.cFileName, ".") ||
                !std::strcmp(found.cFileName, ".."))
                continue;
            std::string sub = folder + found.cFileName;
            // A link to a folder could lead back up the tree and never end.
            if (LhIsSymbolicLinkA(sub.c_str()))
                continue;
            if (!ReadFolder(sub, depth + 1)) {
                whole = false;
                break;
            }
        } while (FindNextFileA(listing, &found));
    }
    // Reached by the breaks as well, so an interrupted read doesn't leak the search handle.
    FindClose(listing);
    return whole;
}

// Makes the thumbnails still lacking, from the top item onward; false when interrupted. With 20
// items, top 8 and 12 visible, the shown-only pass covers 8 to 19, while the full pass goes on
// from 19 to 0 and ends at 7. Items already loaded are skipped, so a full pass after a shown-only
// one doesn't repeat work.
bool MiniAlbumModel::ThumbnailPass(bool shownOnly) {
    // In the "SelectFiles" folder under the temp folder, the marks come from the mini clipboard
    // instead of the selection list.
    bool useClipboard = lstrcmpiA(withBackslash(Folder()).c_str(), (tempFolder() + "SelectFiles\\").c_str()) == 0;
    for (;;) {
        restartPass_ = 0;
        // Stays valid for the whole pass, because items are added and cleared on this thread.
        size_t count = static_cast<size_t>(Count());
        if (count == 0)
            return true;
        size_t top = static_cast<size_t>(std::max(0, top_.load()));
        if (top >= count)
            top = 0;
        // The view may lay the grid out while the pass runs: the count shown is read at each step.
        auto span = [&] {
            return shownOnly ? std::min(count - top, static_cast<size_t>(std::max(1, visible_.load()))) : count;
        };
        bool restarted = false;
        for (size_t step = 0; step < span(); ++step) {
            if (Interrupted())
                return false;
            if (restartPass_.load()) {
                restarted = true;
                break;
            }
            size_t position = (top + step) % count;
            // A copy, so the item lock isn't held during the slow thumbnail work and the window
            // thread can go on drawing.
            MiniItem item = Item(static_cast<int>(position));
            if (item.loaded || !item.album)
                continue;
            {
                std::lock_guard<std::mutex> draw(g_drawLock);
                // A picture that throws is still marked as loaded below, so it isn't tried again
                // after each restart.
                try {
                    myGetAlbumContent(item.album, item.index);
                } catch (...) {
                }
            }
            char path[MAX_PATH] = "";
            myGetAlbumItemProperty(item.album, item.index, ALBUM_ITEM_PATH, path, MAX_PATH);
            int selected = 0;
            {
                std::lock_guard<std::mutex> lists(SharedListsLock());
                const std::vector<std::string>& list = useClipboard ? MiniClipboard() : SelectionList();
                selected = std::find(list.begin(), list.end(), std::string(path)) != list.end() ? 1 : 0;
            }
            HWND cell = nullptr;
            {
                std::lock_guard<std::mutex> lock(itemsLock_);
                // The lock was free in between, so the place is checked again before it is
                // written. The cell is also read here, since scrolling may have given the item
                // another window meanwhile.
                if (position < items_.size() && items_[position].album == item.album) {
                    items_[position].loaded = 1;
                    items_[position].selected = selected;
                    cell = items_[position].cell;
                }
            }
            // Posted, not sent: the window thread may be waiting in the destructor for this
            // thread, and a sent message would then block both. If the cell has been destroyed by
            // now, the post simply fails.
            if (cell) {
                PostMessageA(cell, kMsgCellSelected, 0, selected);
                PostMessageA(cell, kMsgCellShow, static_cast<WPARAM>(item.index), reinterpret_cast<LPARAM>(item.album));
            }
            if (HWND panel = panel_)
                PostMessageA(panel, kMsgAlbumLayout, 1, 0);
            Sleep(kThumbnailPauseMs);
        }
        if (!restarted)
            return true;
    }
}

// Closes the albums and empties the list under both locks, so neither a paint nor a thumbnail load
// can be using an album. Must run on the loader thread, or after it has ended.
void MiniAlbumModel::ClearItems() {
    std::lock_guard<std::mutex> lock(itemsLock_);
    std::lock_guard<std::mutex> draw(g_drawLock);
    for (Album* album : albums_)
        myCloseAlbum(album);
    albums_.clear();
    items_.clear();
}

int MiniAlbumModel::Count() {
    std::lock_guard<std::mutex> lock(itemsLock_);
    return static_cast<int>(items_.size());
}

// Hands out a copy. A position outside the list gives an empty item, which the loader recognises
// by its null album.
MiniItem MiniAlbumModel::Item(int position) {
    std::lock_guard<std::mutex> lock(itemsLock_);
    return position >= 0 && position < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(position)]
                                                                       : MiniItem{};
}

// Empty when the position is out of range; selectPath doesn't add an empty path to the list.
std::string MiniAlbumModel::PathOf(int position) {
    std::lock_guard<std::mutex> lock(itemsLock_);
    if (position < 0 || position >= static_cast<int>(items_.size()))
        return {};
    char path[MAX_PATH] = "";
    const MiniItem& item = items_[static_cast<size_t>(position)];
    myGetAlbumItemProperty(item.album, item.index, ALBUM_ITEM_PATH, path, MAX_PATH);
    return path;
}

void MiniAlbumModel::SetCell(int position, HWND cell) {
    std::lock_guard<std::mutex> lock(itemsLock_);
    if (position >= 0 && position < static_cast<int>(items_.size()))
        items_[static_cast<size_t>(position)].cell = cell;
}

// The pointer is only compared, never followed, so it may belong to an album that is already
// closed.
int MiniAlbumModel::HasItem(int32_t index, Album* album) {
    std::lock_guard<std::mutex> lock(itemsLock_);
    return std::any_of(items_.begin(), items_.end(),
                       [&](const MiniItem& item) { return item.album == album && item.index == index; });
}

int MiniAlbumModel::Selected(int position) { return Item(position).selected; }

void MiniAlbumModel::SetSelected(int position, int on) {
    std::lock_guard<std::mutex> lock(itemsLock_);
    if (position >= 0 && position < static_cast<int>(items_.size()))
        items_[static_cast<size_t>(position)].selected = on;
}

int MiniAlbumModel::CountSelected() {
    std::lock_guard<std::mutex> lock(itemsLock_);
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const MiniItem& i) { return i.selected; }));
}

// Takes the lock anew for each item through Selected and PathOf. Holding it around the loop would
// deadlock, since std::mutex can't be locked twice by one thread.
std::vector<std::string> MiniAlbumModel::SelectedPaths() {
    std::vector<std::string> out;
    int n = Count();
    for (int i = 0; i < n; ++i)
        if (Selected(i))
            out.push_back(PathOf(i));
    return out;
}

// Answers 1 for any valid position and gives the thumbnail's size even with a null dc, so a cell
// can measure first and draw later. Pixels are drawn only once the item is loaded. The item lock
// is kept throughout so that the album can't be closed meanwhile.
int MiniAlbumModel::Draw(int position, HDC dc, int cx, int cy, SIZE* thumb) {
    std::lock_guard<std::mutex> lock(itemsLock_);
    if (position < 0 || position >= static_cast<int>(items_.size()))
        return 0;
    const MiniItem& item = items_[static_cast<size_t>(position)];
    uint16_t w = 0, h = 0;
    // The size passed must match the variable: 2 bytes for a uint16_t.
    myGetAlbumItemProperty(item.album, item.index, ALBUM_ITEM_THUMB_W, &w, 2);
    myGetAlbumItemProperty(item.album, item.index, ALBUM_ITEM_THUMB_H, &h, 2);
    if (thumb)
        *thumb = SIZE{w, h};
    if (!item.loaded || !dc)
        return 1;
    std::lock_guard<std::mutex> draw(g_drawLock);
    try {
        myDrawThumbnail(item.album, dc, cx, cy, item.index);
    } catch (...) {
    }
    return 1;
}

// ---- clipboard and paste ------------------------------------------------------------------------

std::vector<std::string>& MiniClipboard() {
    static std::vector<std::string> list;
    return list;
}

int& MiniClipboardIsCut() {
    static int cut = 0;
    return cut;
}

// Creates a link to `target` and answers its path, or an empty string on failure.
// "C:\Pics\sea.jpg" gives "Shortcut to sea.lnk"; if that is taken, "Shortcut to sea_0.lnk", then
// "_1" and so on. A target that is itself a shortcut keeps its own name.
std::string MakeShortcutIn(const std::string& folderWithBackslash, const std::string& target) {
    std::string name = target.substr(target.find_last_of('\\') + 1);
    size_t dot = name.find_last_of('.');
    std::string base = isShortcut(name) ? name.substr(0, name.size() - 4)
                                        : "Shortcut to " + (dot == std::string::npos ? name : name.substr(0, dot));
    std::string file = folderWithBackslash + base + ".lnk";
    for (int n = 0; exists(file) && n < 100000; ++n)
        file = folderWithBackslash + base + "_" + std::to_string(n) + ".lnk";
    // Catches both a search that found no free name and a path too long for the file functions.
    if (exists(file) || file.size() >= MAX_PATH)
        return {};
    return browser::CreateShortcut(target.c_str(), file.c_str()) ? file : std::string();
}

// Answers 0 with a beep when there is nothing to paste or the target is the "Albums" folder
// itself. Collection folders, "SelectFiles" and folders below "Albums" receive links instead of
// files; other targets get a real copy or move.
int PasteInto(const std::string& folder) {
    std::vector<std::string>& clipboard = MiniClipboard();
    std::string target = withBackslash(folder);
    std::string temp = tempFolder();
    std::string albums = temp + "Albums\\";
    if (clipboard.empty() || lstrcmpiA(target.c_str(), albums.c_str()) == 0) {
        MessageBeep(0);
        return 0;
    }
    bool anyFile = std::any_of(clipboard.begin(), clipboard.end(), [](const std::string& p) { return !isShortcut(p); });
    bool shortcutTarget = target.find(myDocuments() + "\\My Collections\\") != std::string::npos ||
                          target == temp + "SelectFiles\\" ||
                          (target.size() > albums.size() && target.compare(0, albums.size(), albums) == 0);
    // A clipboard of nothing but shortcuts takes the ordinary path below, since copying a link
    // already gives a link.
    if (shortcutTarget && anyFile) {
        // The result is ignored because the folder usually exists; if it can't be made, creating
        // the links fails instead.
        CreateDirectoryA(target.c_str(), nullptr);
        for (const std::string& path : clipboard)
            MakeShortcutIn(target, path);
        return 1;
    }
    std::string list = doubleNulList(clipboard);
    std::string to = target;
    if (MiniClipboardIsCut()) {
        shellOperation(FO_MOVE, list, &to, FOF_NOCONFIRMMKDIR);
        // Locked only after the shell has finished, as it may show dialogs and the loader would
        // wait all that time. A cut list is used up by one paste, while a copied one can be pasted
        // again.
        std::lock_guard<std::mutex> lock(SharedListsLock());
        clipboard.clear();
        MiniClipboardIsCut() = 0;
    } else {
        shellOperation(FO_COPY, list, &to, FOF_NOCONFIRMMKDIR);
    }
    return 1;
}

// ---- the view -----------------------------------------------------------------------------------

MiniAlbumView::MiniAlbumView(HWND pane, const RECT& area) : pane_(pane) {
    // The window classes belong to the process, so they are registered once however many views are
    // made.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA view = {};
        view.style = CS_DBLCLKS;
        view.lpfnWndProc = &MiniAlbumView::WindowProc;
        view.hInstance = GetModuleHandleA(nullptr);
        view.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        view.lpszClassName = kViewClass;
        RegisterClassA(&view);
        // The cell class starts as a copy of the view's and keeps CS_DBLCLKS; without that style a
        // double click on a thumbnail wouldn't be reported.
        WNDCLASSA cell = view;
        cell.lpfnWndProc = &MiniAlbumView::CellProc;
        cell.lpszClassName = kCellClass;
        RegisterClassA(&cell);
        registered = true;
    }
    hwnd_ = CreateWindowExA(0, kViewClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, area.left, area.top,
                            area.right - area.left, area.bottom - area.top, pane, nullptr, GetModuleHandleA(nullptr),
                            nullptr);
    // A new child goes below its siblings: the view is raised above the skin's
    // place-holder it covers, which would otherwise take every click on it.
    if (hwnd_)
        SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    model_ = new MiniAlbumModel(hwnd_);
    // The box is 10 pixels smaller than the cell, which leaves 5 on each side for the frame and
    // shadow.
    model_->SetBox(cell_.cx - 10, cell_.cy - 10);
}

MiniAlbumView::~MiniAlbumView() {
    // The loader goes first: it posts to the cells and draws under their lock.
    delete model_;
    // Both window procedures test this pointer, so messages sent while the windows are destroyed
    // below get default handling.
    model_ = nullptr;
    for (HWND cell : cells_)
        if (IsWindow(cell))
            DestroyWindow(cell);
    cells_.clear();
    if (hwnd_ && IsWindow(hwnd_))
        DestroyWindow(hwnd_);
}

// Also used to read the same folder again after a delete. The order counts: cells go first, then
// the grid is measured, the folder set, and the load requested last.
void MiniAlbumView::Open(const std::string& folder, int includeSubfolders) {
    dropMissingSelections();
    folder_ = folder;
    includeSubfolders_ = includeSubfolders;
    cleared_ = 0;
    anchor_ = focus_ = 0;
    // The grid is cleared before the new load.
    for (HWND cell : cells_)
        DestroyWindow(cell);
    cells_.clear();
    // No real top is -1, so the next UpdateCells takes the grid as moved and repaints it.
    shownTop_ = -1;
    ready_ = 0;
    // The loader fills the cells that fit first; it is told how many before it starts.
    Measure();
    model_->SetFolder(folder, includeSubfolders);
    model_->RequestLoad();
}

// The model forgets the windows before they are destroyed, so the loader stops posting to them.
void MiniAlbumView::StopCells() {
    for (int i = 0, count = model_->Count(); i < count; ++i)
        model_->SetCell(i, nullptr);
    for (HWND cell : cells_)
        if (IsWindow(cell))
            DestroyWindow(cell);
    cells_.clear();
    shownTop_ = -1;
}

void MiniAlbumView::CancelLoad() {
    model_->Cancel();
    model_->Clear();
    StopCells();
    // The model empties itself later, on its own thread; this flag makes the grid count as empty
    // at once.
    cleared_ = 1;
    Layout();
}

// Places the grid, corrects the top item, sets the scroll bar and then updates the cells. Cells
// 100 wide in a client area 430 wide give (430 - 4) / 104 = 4 columns and gaps of (430 - 400) / 5
// = 6, so the columns start at 6, 112, 218 and 324.
void MiniAlbumView::Layout() {
    if (!hwnd_)
        return;
    RECT client = {};
    GetClientRect(hwnd_, &client);
    int width = client.right, height = client.bottom;
    int count = cleared_ ? 0 : model_->Count();
    Measure();
    barShown_ = rows_ * columns_ < count ? 1 : 0;
    int vertical = (height - rows_ * cell_.cy) / (rows_ + 1);
    int horizontal = (width - columns_ * cell_.cx) / (columns_ + 1);
    rects_.clear();
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            int x = horizontal + c * (cell_.cx + horizontal), y = vertical + r * (cell_.cy + vertical);
            rects_.push_back(RECT{x, y, x + cell_.cx, y + cell_.cy});
        }
    // Rounds down to the start of a row: after a resize to 4 columns, a top of 7 becomes 4.
    int top = columns_ * (model_->Top() / columns_);
    // The top at which the last row is at the bottom. For 20 items in 4 columns and 3 rows it is
    // (19 / 4 - 3 + 1) * 4 = 8, which shows 8 to 19. When everything fits it can be negative,
    // hence the clamp to 0.
    int lastTop = ((count - 1) / columns_ - rows_ + 1) * columns_;
    top = std::max(0, std::min(top, lastTop));
    model_->SetTop(top);
    if (SpinSlider* bar = AlbumBar()) {
        if (barShown_ != bar->IsTrackShown())
            bar->Show(barShown_ ? SW_SHOW : SW_HIDE);
        if (barShown_) {
            // The bar counts rows, not items: the same 20 items give 5 - 3 = 2 as its highest
            // position.
            bar->SetRange(0, (count + columns_ - 1) / columns_ - rows_, 0);
            bar->SetPage(rows_, 0);
            bar->SetPos(top / columns_, 0);
            PaintBar(*bar, PaneBackground(0), 0);
        }
    }
    UpdateCells();
    if (barShown_)
        if (HWND panel = PanelWindow())
            PostMessageA(panel, kMsgRedrawThumbArea, 0, 0);
}

// At least one row and one column, however small the window is, since other methods divide by
// columns_.
void MiniAlbumView::Measure() {
    RECT client = {};
    GetClientRect(hwnd_, &client);
    columns_ = std::max(1, (client.right - 4) / (cell_.cx + 4));
    rows_ = std::max(1, (client.bottom - 5) / (cell_.cy + 5));
    model_->SetVisibleCount(rows_ * columns_);
}

// Reuses the cell windows: scrolling changes which item a cell stands for, not the window. Needs
// rects_ and the top item to be current, so Layout calls it after setting both.
void MiniAlbumView::UpdateCells() {
    int count = cleared_ ? 0 : model_->Count();
    int top = model_->Top();
    // A cell repaints when it is new or shows another item; a thumbnail that
    // arrives repaints its own cell (2048).
    bool moved = top != shownTop_;
    shownTop_ = top;
    int shown = std::max(0, std::min(static_cast<int>(rects_.size()), count - top));
    // Surplus cells go from the end, so the remaining ones keep their index in step with their
    // child id.
    while (static_cast<int>(cells_.size()) > shown) {
        DestroyWindow(cells_.back());
        cells_.pop_back();
    }
    for (int k = 0; k < shown; ++k) {
        const RECT& r = rects_[static_cast<size_t>(k)];
        if (k >= static_cast<int>(cells_.size())) {
            // The child id is the place in the grid; CellProc adds the top item to it, so id 3
            // with top 8 is item 11.
            HWND cell = CreateWindowExA(0, kCellClass, "", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, r.left, r.top,
                                        r.right - r.left, r.bottom - r.top, hwnd_,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(k)), GetModuleHandleA(nullptr),
                                        nullptr);
            cells_.push_back(cell);
        } else {
            RECT now = {};
            GetWindowRect(cells_[static_cast<size_t>(k)], &now);
            // GetWindowRect answers screen coordinates, and the stored rectangles are relative to
            // the view.
            MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&now), 2);
            if (!EqualRect(&now, &r))
                MoveWindow(cells_[static_cast<size_t>(k)], r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            else if (moved)
                InvalidateRect(cells_[static_cast<size_t>(k)], nullptr, TRUE);
        }
    }
    // Goes through all items, not just those shown, to clear the windows of items that were
    // scrolled away.
    for (int i = 0, items = model_->Count(); i < items; ++i)
        model_->SetCell(i, i >= top && i < top + shown ? cells_[static_cast<size_t>(i - top)] : nullptr);
}

// Answers the item's position in the whole list, or -1 for the gaps and the unused places of the
// last row.
int MiniAlbumView::HitTest(POINT point) const {
    int top = model_->Top();
    for (size_t k = 0; k < cells_.size(); ++k)
        if (PtInRect(&rects_[k], point))
            return top + static_cast<int>(k);
    return -1;
}

// Keeps the three places in step: the model's mark, the shared selection list and the cell on
// screen. An item scrolled out of view just has nothing to repaint.
void MiniAlbumView::SetSelected(int position, int on) {
    if (position < 0 || position >= model_->Count())
        return;
    model_->SetSelected(position, on);
    selectPath(model_->PathOf(position), on);
    int k = position - model_->Top();
    if (k >= 0 && k < static_cast<int>(cells_.size()))
        InvalidateRect(cells_[static_cast<size_t>(k)], nullptr, FALSE);
}

// Leaves items that already have the wanted state alone, which saves a search of the shared list
// and a repaint for each.
void MiniAlbumView::SelectAll(int on) {
    int n = model_->Count();
    for (int i = 0; i < n; ++i)
        if (model_->Selected(i) != on)
            SetSelected(i, on);
}

void MiniAlbumView::SelectOnly(int position) {
    SelectAll(0);
    SetSelected(position, 1);
}

// The grid positions between two items, as a rectangle of rows and columns.
void MiniAlbumView::SelectRange(int from, int to, bool keep) {
    int n = model_->Count();
    int r0 = std::min(from, to) / columns_, r1 = std::max(from, to) / columns_;
    int c0 = std::min(from % columns_, to % columns_), c1 = std::max(from % columns_, to % columns_);
    for (int i = 0; i < n; ++i) {
        int r = i / columns_, c = i % columns_;
        bool inside = r >= r0 && r <= r1 && c >= c0 && c <= c1;
        if (inside && !model_->Selected(i))
            SetSelected(i, 1);
        else if (!inside && !keep && model_->Selected(i))
            SetSelected(i, 0);
    }
}

// Shift selects from the fixed anchor, Ctrl moves only the focus, and a plain move selects the
// item alone and makes it the new anchor. The grid scrolls just far enough to show the focus: with
// 4 columns, 3 rows and top 0, item 13 in row 3 gives top (3 - 3 + 1) * 4 = 4.
void MiniAlbumView::MoveFocus(int position, bool shift, bool ctrl) {
    focus_ = position;
    if (shift)
        SelectRange(anchor_, focus_, false);
    else if (!ctrl) {
        SelectOnly(focus_);
        anchor_ = focus_;
    }
    int top = model_->Top();
    int visibleRows = rows_;
    if (focus_ < top || focus_ >= top + visibleRows * columns_) {
        int row = focus_ / columns_;
        top = focus_ < top ? row * columns_ : (row - visibleRows + 1) * columns_;
        model_->SetTop(std::max(0, top));
        Layout();
        if (HWND panel = PanelWindow())
            PostMessageA(panel, kMsgAlbumLayout, 0, 0);
    }
}

namespace {

// "%d bytes" below 1024 bytes, else kilobytes ("%.2f", at least 0.01, no
// trailing zeros of the fraction) in string 206.
std::string sizeText(uint32_t bytes) {
    char format[64] = "", text[128] = "";
    if (bytes < 1024) {
        ResLibrary::LoadString(207, format, sizeof format);
        std::snprintf(text, sizeof text, format[0] ? format : "%d", static_cast<int>(bytes));
        return text;
    }
    std::snprintf(text, sizeof text, "%.2f", std::max(bytes / 1024.0, 0.01));
    std::string number = text;
    while (!number.empty() && number.back() == '0')
        number.pop_back();
    if (!number.empty() && number.back() == '.')
        number.pop_back();
    ResLibrary::LoadString(206, format, sizeof format);
    std::snprintf(text, sizeof text, format[0] ? format : "%s", number.c_str());
    return text;
}

}  // namespace

// tipItem_ holds the item shown, -1 for the empty-folder tip and -2 for none. Callers pass -3 to
// hide a tip: it never equals the stored value and produces no text.
void MiniAlbumView::ShowTip(int position) {
    if (position == tipItem_)
        return;
    if (tipItem_ != -2)
        InterfaceOBJ(SOBJID_SCREENTIPS, 2, 0, 0, 0);
    tipItem_ = -2;
    std::string text;
    // Over a gap in a folder that has pictures, -1 only takes the old tip away.
    if (position == -1 && model_->Count() == 0) {
        char empty[256] = "";
        ResLibrary::LoadString(122, empty, sizeof empty);
        text = empty;
    } else if (position >= 0) {
        MiniItem item = model_->Item(position);
        uint16_t width = 0, height = 0;
        uint32_t bytes = 0;
        myGetAlbumItemProperty(item.album, item.index, ALBUM_ITEM_IMAGE_W, &width, 2);
        myGetAlbumItemProperty(item.album, item.index, ALBUM_ITEM_IMAGE_H, &height, 2);
        myGetAlbumItemProperty(item.album, item.index, ALBUM_ITEM_SIZE, &bytes, 4);
        std::string path = model_->PathOf(position);
        char pixels[64];
        std::snprintf(pixels, sizeof pixels, "%d X %d ", width, height);
        text = path.substr(path.find_last_of('\\') + 1) + "\n" + pixels + "\n" + sizeText(bytes);
    }
    if (text.empty())
        return;
    // Stored only once there is text to show, so pointer moves over the same item return at the
    // top without flicker.
    tipItem_ = position;
    InterfaceOBJ(SOBJID_SCREENTIPS, 1, 0, static_cast<long>(reinterpret_cast<intptr_t>(text.c_str())), 0);
}

// Inverts the pixels under the outline, so a second call with the same band_ removes it. Calls
// must therefore come in pairs, and banding_ tells whether one is outstanding.
void MiniAlbumView::DrawBand() {
    HDC dc = GetDC(hwnd_);
    if (!dc)
        return;
    RECT r = {std::min(band_.left, band_.right), std::min(band_.top, band_.bottom), std::max(band_.left, band_.right),
              std::max(band_.top, band_.bottom)};
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // A hollow brush keeps the inversion to the outline; a filled one would invert the whole area.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    int oldRop = SetROP2(dc, R2_NOT);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SetROP2(dc, oldRop);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    ReleaseDC(hwnd_, dc);
}

// Moves the band's free corner and sets the selection to match. The old outline is removed before
// band_ changes, since afterwards it could no longer be found.
void MiniAlbumView::GrowBand(POINT to, bool ctrl) {
    RECT client = {};
    GetClientRect(hwnd_, &client);
    to.x = std::clamp<LONG>(to.x, 0, client.right);
    to.y = std::clamp<LONG>(to.y, 0, client.bottom);
    if (banding_)
        DrawBand();
    band_.right = to.x;
    band_.bottom = to.y;
    banding_ = 1;
    RECT r = {std::min(band_.left, band_.right), std::min(band_.top, band_.bottom), std::max(band_.left, band_.right),
              std::max(band_.top, band_.bottom)};
    int top = model_->Top();
    for (size_t k = 0; k < cells_.size() && k < rects_.size(); ++k) {
        int position = top + static_cast<int>(k);
        RECT meet = {};
        bool inside = IntersectRect(&meet, &r, &rects_[k]) != 0;
        // Works from the state when the band began, not the present one, so a cell the band leaves
        // gets its old state back. With Ctrl, an item selected at the start is cleared while
        // inside and selected again once outside.
        int before = position < static_cast<int>(bandStart_.size()) ? bandStart_[static_cast<size_t>(position)] : 0;
        int wanted = inside ? (ctrl ? !before : 1) : before;
        if (model_->Selected(position) != wanted)
            SetSelected(position, wanted);
    }
    // Pending repaints are carried out before the new outline is drawn; coming later, they would
    // wipe out parts of it.
    UpdateWindow(hwnd_);
    for (HWND cell : cells_)
        UpdateWindow(cell);
    DrawBand();
}

// `position` is a row from the scroll bar: row 2 in 4 columns makes item 8 the top.
void MiniAlbumView::OnScroll(int position) {
    model_->SetTop(std::max(0, position) * columns_);
    Layout();
}

// Keys are ignored while a mouse button is held, so the selection can't change under a drag or a
// band.
void MiniAlbumView::OnKeyDown(WPARAM key) {
    if (buttonDown_)
        return;
    int n = model_->Count();
    bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    if (key == 'V' && ctrl) {
        // Pasting needs no pictures in the folder.
        ShowTip(-3);
        PasteInto(folder_);
        return;
    }
    if (n == 0)
        return;
    // The focus may lie beyond the end if the folder now has fewer items.
    focus_ = std::min(focus_, n - 1);
    int column = focus_ % columns_, row = focus_ / columns_, lastRow = (n - 1) / columns_;
    switch (key) {
    case VK_LEFT:
        if (column > 0)
            MoveFocus(focus_ - 1, shift, ctrl);
        break;
    // Left and right stay within the row; there is no wrap to the next one.
    case VK_RIGHT:
        if (column < columns_ - 1 && focus_ + 1 < n)
            MoveFocus(focus_ + 1, shift, ctrl);
        break;
    case VK_UP:
        if (row > 0)
            MoveFocus(focus_ - columns_, shift, ctrl);
        break;
    case VK_DOWN:
        // A shorter last row is reached at its end: with 10 items in 4 columns, down from 7 would
        // be 11 and becomes 9.
        if (row < lastRow)
            MoveFocus(std::min(n - 1, focus_ + columns_), shift, ctrl);
        break;
    case VK_SPACE:
        // A plain space adds the item to the selection, Ctrl toggles it and Shift selects from the
        // anchor.
        if (shift)
            SelectRange(anchor_, focus_, false);
        else
            SetSelected(focus_, ctrl ? !model_->Selected(focus_) : 1);
        break;
    case VK_DELETE:
        DeleteSelected();
        break;
    case 'A':
        if (ctrl)
            SelectAll(1);
        break;
    case 'C':
    case 'X':
        if (ctrl)
            CopySelected(key == 'X');
        break;
    default:
        break;
    }
}

// Replaces the clipboard as a whole, so copying with nothing selected empties it. The paths are
// gathered before the lock is taken, so the two locks are not held together.
void MiniAlbumView::CopySelected(bool cut) {
    std::vector<std::string> paths = model_->SelectedPaths();
    std::lock_guard<std::mutex> lock(SharedListsLock());
    MiniClipboard().swap(paths);
    MiniClipboardIsCut() = cut ? 1 : 0;
}

// The panel is disabled while the shell may be asking questions, so the selection can't be changed
// meanwhile. It is enabled again before the result is checked, as a failure would otherwise leave
// it dead.
void MiniAlbumView::DeleteSelected() {
    std::vector<std::string> paths = model_->SelectedPaths();
    if (paths.empty())
        return;
    HWND panel = PanelWindow();
    if (panel)
        EnableWindow(panel, FALSE);
    // Holding Shift leaves out the undo flag, so the files don't go to the recycle bin.
    FILEOP_FLAGS flags = GetKeyState(VK_SHIFT) < 0 ? 0 : FOF_ALLOWUNDO;
    int answer = shellOperation(FO_DELETE, doubleNulList(paths), nullptr, flags);
    if (panel)
        EnableWindow(panel, TRUE);
    // After a failure or a cancel the selection stays as it was and nothing is reloaded.
    if (answer != 0)
        return;
    SelectAll(0);
    ClearSelectionList();
    // Reads the folder again instead of removing single items, since the items are indexes into an
    // album opened before the delete.
    Open(folder_, includeSubfolders_);
    if (g_IDirector && g_IDirector->GetWorkWnd())
        SendMessageA(g_IDirector->GetWorkWnd(), kMsgFilesDeleted, 0, 0);
}

void MiniAlbumView::ShowMenu(POINT screen) {
    if (model_->Count() == 0)
        return;
    HMENU menu = ResLibrary::LoadMenu(kMenuAlbum);
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            DestroyMenu(menu);
        return;
    }
    if (model_->CountSelected() == 0)
        for (UINT id : {kCmdUseSelection, kCmdSelectNone})
            EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
    // TPM_RETURNCMD makes the call answer the chosen id. A dismissed menu gives 0, which matches
    // none of the commands.
    UINT command = static_cast<UINT>(
        TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, hwnd_, nullptr));
    // Destroying the menu destroys its popup as well, so only the outer one is freed.
    DestroyMenu(menu);
    if (command == kCmdUseSelection && PanelWindow())
        SendMessageA(PanelWindow(), kMsgUseSelection, 0, 0);
    else if (command == kCmdSelectAll)
        SelectAll(1);
    else if (command == kCmdSelectNone)
        SelectAll(0);
}

LRESULT MiniAlbumView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Sign-extended, because with the mouse captured the pointer may be left of or above the view
    // and have negative coordinates.
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(hwnd_, &client);
        HBRUSH brush = CreateSolidBrush(kCellBackground);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        DeleteObject(brush);
        return 1;
    }
    case WM_LBUTTONDOWN: {
        ShowTip(-3);
        SetFocus(hwnd_);
        int hit = HitTest(point);
        // The state set here decides what later moves mean: a press on an item can become a drag,
        // one on the background a rubber band.
        buttonDown_ = 1;
        dragging_ = 0;
        downAt_ = point;
        startedOnItem_ = hit >= 0;
        SetCapture(hwnd_);
        bool ctrl = wParam & MK_CONTROL, shift = wParam & MK_SHIFT;
        if (hit < 0) {
            // A rubber band starts; without Ctrl the selection goes first.
            if (!ctrl)
                SelectAll(0);
            // GrowBand indexes this by item position, so it covers all items and not just the
            // visible ones.
            bandStart_.clear();
            for (int i = 0; i < model_->Count(); ++i)
                bandStart_.push_back(model_->Selected(i));
            band_ = RECT{point.x, point.y, point.x, point.y};
            return 0;
        }
        // A plain press on an item already selected changes nothing, so several selected items can
        // be dragged together.
        if (ctrl)
            SetSelected(hit, !model_->Selected(hit));
        else if (shift)
            SelectRange(anchor_, hit, false);
        else if (!model_->Selected(hit))
            SelectOnly(hit);
        // Shift leaves the anchor in place, so a second Shift click measures from the same start.
        if (!shift)
            anchor_ = hit;
        focus_ = hit;
        return 0;
    }
    case WM_MOUSEMOVE:
        if (buttonDown_ && !startedOnItem_ &&
            (banding_ || std::abs(point.x - downAt_.x) > kDragDistance || std::abs(point.y - downAt_.y) > kDragDistance)) {
            GrowBand(point, (wParam & MK_CONTROL) != 0);
            return 0;
        }
        if (!buttonDown_) {
            // An empty folder gets its own tip at any point; otherwise the tip follows the item
            // under the pointer.
            ShowTip(model_->Count() ? HitTest(point) : -1);
            return 0;
        }
        if (buttonDown_ && startedOnItem_) {
            if (std::abs(point.x - downAt_.x) > kDragDistance || std::abs(point.y - downAt_.y) > kDragDistance)
                dragging_ = 1;
            if (dragging_ && PanelWindow()) {
                POINT screen = point;
                ClientToScreen(hwnd_, &screen);
                RECT panel;
                GetWindowRect(PanelWindow(), &panel);
                if (!PtInRect(&panel, screen))
                    SendMessageA(PanelWindow(), kMsgDragBegun, 0, 0);
            }
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        if (!buttonDown_)
            return 0;
        bool dragged = dragging_ && startedOnItem_;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that nested call
        // then returns at the test above instead of ending the drag twice.
        buttonDown_ = dragging_ = 0;
        if (banding_) {
            DrawBand();
            banding_ = 0;
        }
        if (message == WM_LBUTTONUP && GetCapture() == hwnd_)
            ReleaseCapture();
        // A lost capture ends the drag as a button up where the pointer is.
        POINT screen = point;
        // This message carries a window handle in lParam, so `point` means nothing here and the
        // pointer is asked for instead.
        if (message == WM_CAPTURECHANGED) {
            ShowTip(-3);
            GetCursorPos(&screen);
        } else {
            ClientToScreen(hwnd_, &screen);
        }
        if (dragged) {
            RECT pane;
            GetClientRect(pane_, &pane);
            MapWindowPoints(pane_, nullptr, reinterpret_cast<POINT*>(&pane), 2);
            // A drag counts as a drop only when it ends outside the pane. wParam is 1 for a drop
            // and 0 for a double click or the menu.
            if (!PtInRect(&pane, screen) && PanelWindow()) {
                SetCursor(LoadCursorA(nullptr, IDC_ARROW));
                SendMessageA(PanelWindow(), kMsgUseSelection, 1, 0);
            }
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (HitTest(point) >= 0 && PanelWindow())
            SendMessageA(PanelWindow(), kMsgUseSelection, 0, 0);
        return 0;
    case WM_RBUTTONUP:
        if (HitTest(point) >= 0) {
            POINT screen = point;
            ClientToScreen(hwnd_, &screen);
            ShowMenu(screen);
        }
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(wParam);
        return 0;
    case WM_KEYUP:
        return 0;
    case kMsgRubberBand:
        // Around a cell's painting the band is taken away and put back.
        if (banding_)
            DrawBand();
        return 0;
    case kMsgAlbumLoadEnded:
        // Only the latest request's notice ends the wait; one from a load that was replaced or
        // cleared has a lower number.
        if (static_cast<unsigned>(wParam) == model_->Generation()) {
            Layout();
            ready_ = 1;
        }
        return 0;
    default:
        return DefWindowProcA(hwnd_, message, wParam, lParam);
    }
}

LRESULT CALLBACK MiniAlbumView::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // During CreateWindowEx the view isn't in g_view yet, so its first messages get default
    // handling.
    if (g_view && g_view->hwnd_ == hwnd && g_view->model_)
        return g_view->Handle(message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A cell has no logic of its own beyond painting: mouse and keyboard input goes to the view, with
// mouse points converted to the view's coordinates so that HitTest works there.
LRESULT CALLBACK MiniAlbumView::CellProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MiniAlbumView* view = g_view;
    HWND parent = GetParent(hwnd);
    if (!view || view->hwnd_ != parent || !view->model_)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    int position = view->model_->Top() + static_cast<int>(GetWindowLongPtrA(hwnd, GWLP_ID));
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        MapWindowPoints(hwnd, parent, &point, 1);
        return SendMessageA(parent, message, wParam, MAKELPARAM(point.x, point.y));
    }
    // The loader's notices are the cell's own; every other message from 1524 up
    // belongs to the view.
    if (message == kMsgCellShow) {
        // A notice of a load that was cleared names an album no longer open.
        if (view->model_->HasItem(static_cast<int32_t>(wParam), reinterpret_cast<Album*>(lParam)))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    if (message == kMsgCellSelected) {
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) || message >= 1524)
        return SendMessageA(parent, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        // Nothing is erased separately, because painting fills the whole cell; erasing first would
        // flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH background = CreateSolidBrush(kCellBackground);
        FillRect(dc, &client, background);
        DeleteObject(background);
        int cx = client.right / 2, cy = client.bottom / 2;
        SIZE thumb = {};
        SendMessageA(parent, kMsgRubberBand, 0, 0);
        // The first call, without a dc, only fetches the size. An unknown size leaves the cell as
        // plain background.
        if (view->model_->Draw(position, nullptr, cx, cy, &thumb) && thumb.cx > 0 && thumb.cy > 0) {
            // One pixel outside the picture on each side. An 80 by 60 thumbnail centred at 50, 50
            // gives 9, 19, 91, 81, and the shadow strips are 2 pixels wide: 14 to 93 below it and
            // 20 to 80 at its right.
            RECT frame = {cx - thumb.cx / 2 - 1, cy - thumb.cy / 2 - 1, cx - thumb.cx / 2 + thumb.cx + 1,
                          cy - thumb.cy / 2 + thumb.cy + 1};
            RECT shadow = {frame.left + 5, frame.top + 1, frame.right + 5 - 6 + 3, frame.bottom + 1 - 5 + 3};
            HBRUSH grey = CreateSolidBrush(RGB(0xB0, 0xB4, 0xBA));
            RECT below = {shadow.left, frame.bottom, shadow.right, frame.bottom + 2};
            RECT right = {frame.right, shadow.top, frame.right + 2, shadow.bottom};
            FillRect(dc, &below, grey);
            FillRect(dc, &right, grey);
            DeleteObject(grey);
            view->model_->Draw(position, dc, cx, cy, nullptr);
            HPEN pen = CreatePen(PS_SOLID, 2, view->model_->Selected(position) ? kSelectedFrame : RGB(255, 255, 255));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, frame.left - 1, frame.top - 1, frame.right + 1, frame.bottom + 1);
            // A pen still selected into a dc can't be deleted, so the old objects go back first.
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        SendMessageA(parent, kMsgRubberBand, 5, 0);
        EndPaint(hwnd, &paint);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

MiniAlbumView* TheMiniAlbumView() { return g_view; }

// There is one view at a time: a second call answers the existing one and ignores its arguments.
MiniAlbumView* MakeMiniAlbumView(HWND pane, const RECT& area) {
    if (g_view)
        return g_view;
    g_view = new MiniAlbumView(pane, area);
    // Without a window the view is useless, but its loader thread already runs; deleting it ends
    // that thread, and the caller gets null.
    if (!g_view->Window()) {
        delete g_view;
        g_view = nullptr;
    }
    return g_view;
}

void DestroyMiniAlbumView() {
    MiniAlbumView* view = g_view;
    if (!view)
        return;
    delete view;
    g_view = nullptr;
}

}  // namespace glance
