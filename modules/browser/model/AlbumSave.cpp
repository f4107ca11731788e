// Saving the photo list, or its selection, as an album of the album library.
#include "model/AlbumSave.h"

#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "folioset/Folioset.h"
#include "model/PathList.h"
#include "model/PhotoList.h"
#include "orlo/OrloDLL.h"
#include "shell/BrowserCommands.h"
#include "shell/BrowserIds.h"
#include "shell/ProgressProtocol.h"
#include "slide_show/Transitions.h"
#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"
#include "util/ShellOps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace browser {

char g_SaveAlbumName[MAX_PATH] = "";
int g_SavedWholeList = 0;

namespace {

constexpr int kStrBadName = 1600, kStrPathsTooLong = 1601, kStrNothingSaved = 1602, kStrCaption = 51;
// Must equal the field size in AlbumItem.cpp. BuildAlbumItem refuses a longer path without saying
// why, so the test here is what allows such photos to be counted.
constexpr std::size_t kPathField = 128;

// The state of the one save that runs.
uint8_t* g_records = nullptr;  // the locked record table
// Records the album already held. New ones go into the table after them, at g_existing + g_added.
int g_existing = 0;
int g_added = 0;
int g_tooLong = 0;
int g_withProgress = 0;
std::vector<int> g_addedItems;  // list positions of the photos that became records
ProgressWorkerBlock g_saveBlock = {};

void message(int id, int number) {
    char format[1024] = "", text[1100] = "", caption[256] = "";
    ResLibrary::LoadString(id, format, sizeof format);
    ResLibrary::LoadString(kStrCaption, caption, sizeof caption);
    std::snprintf(text, sizeof text, format, number);  // our own resource text, one number at most
    MessageBoxA(g_BrowserFrame, text, caption, MB_OK | MB_ICONINFORMATION);
}

void busy(int on) { InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, on, 0, 0); }

// The album's folder in the album working folder: strictly inside it, never a link.
std::string albumTempFolder(const char* name) {
    char root[MAX_PATH] = "";
    if (!IsValidAlbumName(name) || !GetAlbumsTempFolder(root) || !root[0])
        return "";
    return std::string(root) + "\\" + name;
}

}  // namespace

// Runs on the caller's thread for small saves and through SaveAlbumWorker for larger ones. It
// fills the table SaveAsAlbum has locked and reports through the shared counters, so it must not
// be called without that setup.
int PhotoList::BuildAlbumItems() {
    const int count = GetCount();
    const int selected = CountSelected();
    auto add = [&](int n) {
        char path[MAX_PATH] = "";
        GetItemPath(path, n);
        if (!path[0])
            return;
        if (std::strlen(path) >= kPathField) {
            ++g_tooLong;
            return;
        }
        HGLOBAL dib = OrloOpenFile(path, 0, 0);
        // A photo that cannot be opened is skipped without being counted.
        if (!dib)
            return;
        if (HGLOBAL record = BuildAlbumItem(dib, path, nullptr, 1, 1, 1)) {
            // From here the table owns the record, and SaveAsAlbum frees it after writing. The
            // position advances only on success, so skipped photos leave no gap in the table.
            const uint32_t ref = FoliosetRecordRef(record);  // the table is little-endian, as the host
            std::memcpy(g_records + static_cast<std::size_t>(g_existing + g_added) * kAlbumRecordRefBytes, &ref,
                        sizeof ref);
            ++g_added;
            g_addedItems.push_back(n);
        }
        // The record holds its own thumbnail pixels, so the full picture can go at once.
        GlobalFree(dib);
    };
    // Without the progress dialog this is false and the loops run to their end.
    auto stop = [&] { return g_withProgress && (EscapeKeyState() || IsProgressCancelled()); };
    if (saveAll_) {
        for (int i = 0; i < count; ++i) {
            add(i);
            if (g_withProgress)
                ReportProgress(count ? i * 100 / count : 100);
            if (stop())
                break;
        }
    } else if (viewMode == 1 || viewMode == 5) {
        // The photo view saves the photo it shows.
        if (Item(currentIndex))
            add(currentIndex);
    } else {
        for (int i = 0; i < count; ++i) {
            if (IsSelected(i)) {
                add(i);
                // Progress follows records made, not photos tried: 3 of 8 selected gives 37.
                // Skipped photos hold it back until the final 100.
                if (g_withProgress)
                    ReportProgress(selected ? g_added * 100 / selected : 100);
            }
            if (stop())
                break;
        }
    }
    if (g_withProgress) {
        ReportProgress(100);
        return IsProgressCancelled() ? 0 : 1;
    }
    return 1;
}

// `request` holds the PhotoList that SaveAsAlbum put into the block. The cancel event is set
// before the build starts, because the build asks about cancelling after each photo.
void SaveAlbumWorker(void* context) {
    auto* block = static_cast<ProgressWorkerBlock*>(context);
    SetProgressCancelEvent(block->cancelEvent);
    int result = static_cast<PhotoList*>(block->request)->BuildAlbumItems();
    FinishProgressWorker(block, result);
}

int PhotoList::SaveToAlbumDialog() {
    RunBrowserSkinDialog();
    if (!TrlRunDialog(g_BrowserFrame, kScreenSaveToAlbum))
        return 0;
    // Choosing the dialog means saving the selection. `saveAll_` rests at 1 between saves, so it
    // is set back here when no name was left, and by SaveAsAlbum otherwise.
    saveAll_ = 0;
    if (!g_SaveAlbumName[0]) {
        saveAll_ = 1;
        return 0;
    }
    return SaveAsAlbum(g_SaveAlbumName);
}

// Adds to the album file when it exists and can be read, and starts a new one otherwise. The table
// is sized for the largest possible result, filled by BuildAlbumItems, written, and released with
// all its records before the shortcuts folder is made.
int PhotoList::SaveAsAlbum(const char* name) {
    // The destructor runs on each return, after the result is known, so MakeTempAlbum still sees
    // the `saveAll_` this save was made with.
    struct RestoreSaveAll {
        int& flag;
        ~RestoreSaveAll() { flag = 1; }
    } restore{saveAll_};
    if (!IsValidAlbumName(name)) {
        message(kStrBadName, 0);
        return 0;
    }
    // This must follow the same choice of photos as BuildAlbumItems. The table gets room for just
    // `count` new references, so a smaller number here would let the build write past it.
    const int count = saveAll_ ? GetCount()
                               : ((viewMode == 1 || viewMode == 5) ? (Item(currentIndex) ? 1 : 0) : CountSelected());
    char folder[MAX_PATH] = "";
    if (!FoliosetGetAlbumFolder(folder))
        return 0;
    const std::string file = std::string(folder) + "\\" + name + ".fls";
    if (file.size() >= MAX_PATH)
        return 0;

    AlbumFileInfo info = {};
    int isNew = 1;
    g_existing = g_added = g_tooLong = 0;
    g_addedItems.clear();
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES && FoliosetReadAlbum(0, file.c_str(), &info)) {
        g_existing = static_cast<int>(info.count);
        HGLOBAL grown = GlobalReAlloc(info.records, static_cast<SIZE_T>(g_existing + count) * kAlbumRecordRefBytes + 10,
                                      GMEM_MOVEABLE | GMEM_ZEROINIT);
        // A failed GlobalReAlloc leaves the old block valid, so the records it refers to are freed
        // first and then the table itself.
        if (!grown) {
            auto* refs = static_cast<uint8_t*>(GlobalLock(info.records));
            for (int i = 0; refs && i < g_existing; ++i) {
                uint32_t ref;
                std::memcpy(&ref, refs + i * kAlbumRecordRefBytes, 4);
                GlobalFree(FoliosetRecordHandle(ref));
            }
            GlobalUnlock(info.records);
            GlobalFree(info.records);
            return 0;
        }
        info.records = grown;
        isNew = 0;
    } else {
        std::memset(&info, 0, sizeof info);
        info.records = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(count) * kAlbumRecordRefBytes + 10);
        if (!info.records)
            return 0;
    }
    g_records = static_cast<uint8_t*>(GlobalLock(info.records));
    if (!g_records) {
        GlobalFree(info.records);
        return 0;
    }
    // The grown part of the table starts empty.
    std::memset(g_records + static_cast<std::size_t>(g_existing) * kAlbumRecordRefBytes, 0,
                static_cast<std::size_t>(count) * kAlbumRecordRefBytes);

    // 20 photos are saved directly, 21 under the dialog.
    g_withProgress = count > kAlbumProgressThreshold ? 1 : 0;
    if (g_withProgress) {
        g_saveBlock = ProgressWorkerBlock{nullptr, nullptr, nullptr, this};
        // The code below reads the counters and frees the table, so it relies on the worker being
        // finished when this returns.
        RunProgressJob(kScreenProgress, &SaveAlbumWorker, &g_saveBlock);
    } else {
        BuildAlbumItems();
    }
    busy(1);
    const int total = g_existing + g_added;
    int result = 0;
    // With nothing added the file is not written, and an existing album stays as it was.
    if (g_added > 0) {
        info.count = static_cast<uint32_t>(total);
        result = FoliosetWriteAlbum(0, file.c_str(), &info);
    }
    // Old and new records alike exist in memory just for the write. An empty reference marks the
    // end of the used table.
    for (int i = 0; i < total; ++i) {
        uint32_t ref;
        std::memcpy(&ref, g_records + static_cast<std::size_t>(i) * kAlbumRecordRefBytes, 4);
        if (!ref)
            break;
        GlobalFree(FoliosetRecordHandle(ref));
    }
    GlobalUnlock(info.records);
    GlobalFree(info.records);
    g_records = nullptr;
    // The counts are copied out because the shared state is reset before the messages and the
    // shortcuts need them.
    const int added = g_added, tooLong = g_tooLong;
    g_existing = g_added = g_tooLong = g_withProgress = 0;

    if (tooLong)
        message(kStrPathsTooLong, tooLong);
    if (result) {
        if (saveAll_)
            g_SavedWholeList = 1;
        MakeTempAlbum(name, isNew, std::min(added, count));
    } else if (!added) {
        message(kStrNothingSaved, 0);
    }
    // Cleared only now, since MakeTempAlbum takes its list of photos from here.
    g_addedItems.clear();
    busy(0);
    return result;
}

int PhotoList::MakeTempAlbum(const char* name, int isNew, int count) {
    char root[MAX_PATH] = "";
    if (!GetAlbumsTempFolder(root) || !root[0])
        return 0;
    if (!PathIsDirectoryA(root) && !CreateDirectoryA(root, nullptr))
        return 0;
    const std::string folder = albumTempFolder(name);
    // The extra 1 is for the backslash added below.
    if (folder.empty() || folder.size() + 1 >= MAX_PATH)
        return 0;
    // A new album must not show shortcuts left by an earlier one of the same name. An album that
    // was added to keeps its shortcuts, and AddShortcut creates the folder if it is gone.
    if (isNew) {
        // A link in the album's place goes as a link; a real folder is emptied, never what a link points at.
        if (LhIsSymbolicLinkA(folder.c_str()))
            DeleteFileA(folder.c_str());
        if (PathIsDirectoryA(folder.c_str()))
            DeleteFolderTree(folder.c_str(), 0);
        else if (!CreateDirectoryA(folder.c_str(), nullptr))
            return 0;
    }
    const std::string withSlash = folder + "\\";
    // Shortcuts to the photos that became records, when this save made them; else the first photos to save.
    std::vector<int> items = g_addedItems;
    if (items.empty())
        for (int i = 0; i < GetCount() && static_cast<int>(items.size()) < count; ++i)
            if (saveAll_ || IsSelected(i))
                items.push_back(i);
    for (int k = 0; k < count && k < static_cast<int>(items.size()); ++k) {
        char path[MAX_PATH] = "";
        GetItemPath(path, items[static_cast<std::size_t>(k)]);
        if (path[0])
            ThePathList().AddShortcut(path, withSlash.c_str(), 0);
    }
    // A selection added to an existing album does not open its folder. SendMessageA returns only
    // after the message is handled, so the local buffer outlives its use.
    if (isNew || saveAll_) {
        char announced[MAX_PATH];
        lstrcpynA(announced, withSlash.c_str(), MAX_PATH);
        SendMessageA(host_->ActiveScreen(), kMsgOpenFolder, reinterpret_cast<WPARAM>(announced), isNew);
    }
    return 1;
}

}  // namespace browser
