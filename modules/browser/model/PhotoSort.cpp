// Ordering the photo list by name, type, size or date, and reversing it.
#include "model/PhotoList.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace browser {

namespace {

// The comparison's context while a sort runs, written under the item lock.
int g_CompareKey = 0;
int g_CompareReverse = 0;

// The item's path: in album mode the file a shortcut points at, else the file itself.
std::string pathOf(const PhotoListItem& item) {
    char buffer[MAX_PATH] = "";
    if (item.album)
        myGetAlbumItemProperty(item.album, item.albumIndex, g_AlbumMode ? ALBUM_ITEM_RESOLVED_PATH : ALBUM_ITEM_PATH,
                               buffer, MAX_PATH);
    buffer[MAX_PATH - 1] = '\0';
    return buffer;
}

// The file-name part: no folder, no extension.
std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The text after the last dot of the path; empty without one.
std::string extensionOf(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return path.substr(dot + 1);
}

// Fills the item's lazily read size and write time; false when the file is gone.
bool readFileFacts(PhotoListItem& item) {
    bool needSize = item.fileSize == 0xFFFFFFFFu;
    bool needTime = item.writeTime.dwLowDateTime == 0 && item.writeTime.dwHighDateTime == 0;
    if (!needSize && !needTime)
        return true;
    // The file's own entry, read directly: a search of its folder would cost
    // a listing of the folder per item.
    std::string path = pathOf(item);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (needSize)
        item.fileSize = data.nFileSizeLow;
    if (needTime)
        item.writeTime = data.ftLastWriteTime;
    return true;
}

}  // namespace

int ComparePhotoItems(const PhotoListItem* ca, const PhotoListItem* cb) {
    if (!ca || !cb)
        return 0;
    // The lazily read facts are stored back into the items.
    auto* a = const_cast<PhotoListItem*>(ca);
    auto* b = const_cast<PhotoListItem*>(cb);
    const bool rev = g_CompareReverse != 0;
    switch (g_CompareKey) {
    case PhotoList::kSortName: {
        std::string x = baseName(pathOf(*a)), y = baseName(pathOf(*b));
        return rev ? lstrcmpiA(y.c_str(), x.c_str()) : lstrcmpiA(x.c_str(), y.c_str());
    }
    case PhotoList::kSortType: {
        std::string x = extensionOf(pathOf(*a)), y = extensionOf(pathOf(*b));
        return rev ? lstrcmpiA(y.c_str(), x.c_str()) : lstrcmpiA(x.c_str(), y.c_str());
    }
    case PhotoList::kSortSize:
        if (!readFileFacts(*a) || !readFileFacts(*b) || a->fileSize == b->fileSize)
            return 0;
        return (a->fileSize > b->fileSize) != rev ? 1 : -1;
    case PhotoList::kSortDate:
        if (!readFileFacts(*a) || !readFileFacts(*b))
            return 0;
        return rev ? CompareFileTime(&b->writeTime, &a->writeTime) : CompareFileTime(&a->writeTime, &b->writeTime);
    default:
        return 0;
    }
}

void PhotoList::OnSortCommand(int command, WPARAM, LPARAM) {
    if (command < kCmdSortName || command > kCmdSortReverse)
        return;
    if (command < kCmdSortReverse) {
        sortKey_ = command - kCmdSortName;
        if (IsSearching() || (IsScanning() && includeSubfolders))
            return;
        host_->Busy(1);
        Sort(sortKey_, reverse_);
        host_->Busy(0);
        SendMessageA(host_->ModuleWindow(), kMsgViewsChanged, 0, 0);
        return;
    }
    reverse_ = reverse_ ? 0 : 1;
    Reverse();
    if (IsScanning() && !includeSubfolders)
        topChanged_.store(1);
    SendMessageA(host_->ModuleWindow(), kMsgViewsChanged, 0, 0);
}

int PhotoList::Sort(int key, int reverse) {
    if (IsSearching() || (IsScanning() && includeSubfolders))
        return 0;
    HANDLE lock = ItemLock();
    if (lock) {
        DWORD r = WaitForSingleObject(lock, kSortLockWaitMs);
        // Never reorder without the lock.
        if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED)
            return 0;
    }
    g_Sorting.store(1);
    int result = 0;
    if (items_.size() > 0) {
        g_CompareKey = key;
        g_CompareReverse = reverse;
        const PhotoListItem* current = items_.at(currentIndex);
        bool remembered = current != nullptr;
        int32_t index = current ? current->albumIndex : 0;
        Album* album = current ? current->album : nullptr;
        // Each item's key is taken once (the path, size and time come from the
        // cache and the file system), then the items are ordered by it with
        // the comparison's rules. Stable, so equal items keep the folder's order.
        struct Keyed {
            PhotoListItem item;
            std::string text;
            bool known;
        };
        std::vector<Keyed> all;
        all.reserve(static_cast<size_t>(items_.size()));
        for (const PhotoListItem& item : items_.copyOut(0)) {
            Keyed k{item, "", true};
            if (key == kSortName)
                k.text = baseName(pathOf(item));
            else if (key == kSortType)
                k.text = extensionOf(pathOf(item));
            else if (key == kSortSize || key == kSortDate)
                k.known = readFileFacts(k.item);
            all.push_back(std::move(k));
        }
        const bool rev = reverse != 0;
        std::stable_sort(all.begin(), all.end(), [&](const Keyed& x, const Keyed& y) {
            switch (key) {
            case kSortName:
            case kSortType:
                return (rev ? lstrcmpiA(y.text.c_str(), x.text.c_str()) : lstrcmpiA(x.text.c_str(), y.text.c_str())) < 0;
            case kSortSize:
                if (!x.known || !y.known || x.item.fileSize == y.item.fileSize)
                    return false;
                return rev ? x.item.fileSize > y.item.fileSize : x.item.fileSize < y.item.fileSize;
            case kSortDate:
                if (!x.known || !y.known)
                    return false;
                return (rev ? CompareFileTime(&y.item.writeTime, &x.item.writeTime)
                            : CompareFileTime(&x.item.writeTime, &y.item.writeTime)) < 0;
            default:
                return false;
            }
        });
        std::vector<PhotoListItem> sorted;
        sorted.reserve(all.size());
        for (Keyed& k : all)
            sorted.push_back(k.item);
        items_.copyIn(sorted);
        // The scan thread sorts each folder while it runs; it keeps no current item then.
        bool scanning = scanRunning_.load() != 0;
        if (remembered && !scanning)
            for (int i = 0; i < items_.size(); ++i)
                if (items_.at(i)->albumIndex == index && items_.at(i)->album == album) {
                    currentIndex = i;
                    break;
                }
        if (scanning && !includeSubfolders)
            topChanged_.store(1);
        result = 1;
    }
    if (lock)
        ReleaseMutex(lock);
    g_Sorting.store(0);
    return result;
}

void PhotoList::Reverse() {
    HANDLE lock = ItemLock();
    if (lock)
        WaitForSingleObject(lock, INFINITE);
    int n = IsScanning() && includeSubfolders ? folderStartIndex_ : items_.size();
    n = std::min(n, items_.size());
    items_.reverse(n);
    if (currentIndex >= 0 && currentIndex < n)
        currentIndex = n - currentIndex - 1;
    if (lock)
        ReleaseMutex(lock);
}

}  // namespace browser
