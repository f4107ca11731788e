/*
 * Keeps the list of folders that have a cache file, and passes an album's thumbnail and caption
 * calls to the FolderCache opened for it. The list is read from "index.dat" at construction and
 * written back when entries are added or removed and at destruction, if this process may write.
 * registerAlbum links an album to its entry through byAlbum_; the later calls look it up there and
 * give null, false, 0 or nothing when there is no link. One recursive mutex covers the entries,
 * the links and the calls into the caches.
 */
#include "CacheIndex.h"
#include "FolderCache.h"

#include "win32/file.h"
#include "win32/shell.h"
#include "win32/text.h"

#include <cstring>

namespace album {

// indexPath_ is built from folder_, so folder_ must stay declared before it in the class.
CacheIndex::CacheIndex() : folder_(cacheFolder()), indexPath_(folder_ + "index.dat") {
    // Sharing for deletion lets a writing process rename a new index over this one while it is
    // being read.
    HANDLE h = CreateFileA(indexPath_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    const uint64_t size = fileSize(h);
    // At most 64 MiB are read; parseIndex stops at an entry cut off by that limit.
    std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(size, 64u << 20)));
    const bool read = bytes.empty() || readAt(h, 0, bytes.data(), bytes.size());
    CloseHandle(h);
    if (!read)
        return;
    for (auto& d : parseIndex(bytes.data(), bytes.size())) {
        auto e = std::make_unique<Entry>();
        e->data = std::move(d);
        entries_.push_back(std::move(e));
    }
}

// Saving comes first, while the entries still exist; the caches are closed before the entries
// holding them go.
CacheIndex::~CacheIndex() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    save();
    for (auto& e : entries_) {
        FolderCache::close(e->cache);
        e->cache = nullptr;
    }
    entries_.clear();
    byAlbum_.clear();
}

// Takes the lock again under registerAlbum and the destructor, which is why the mutex is
// recursive. In a process that may not write, changes stay in memory.
bool CacheIndex::save() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!canWrite())
        return false;
    std::vector<IndexEntryData> data;
    for (auto& e : entries_)
        data.push_back(e->data);
    return replaceFile(indexPath_, serializeIndex(data));
}

// Call with the lock held. If "Trip" is taken, "Trip0" and then "Trip1" are tried. Names are
// compared without regard to case, as Windows does for files.
std::string CacheIndex::uniqueName(const std::string& base) {
    auto taken = [&](const std::string& name) {
        if (lstrcmpiA(name.c_str(), "index.dat") == 0 || lstrcmpiA(name.c_str(), kWriterLockName) == 0)
            return true;
        for (auto& e : entries_)
            if (lstrcmpiA(e->data.cacheName.c_str(), name.c_str()) == 0)
                return true;
        // A file that no entry mentions also counts as taken, so its name is not given to another
        // folder.
        return GetFileAttributesA((folder_ + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    std::string name = base;
    for (unsigned n = 0; taken(name) && n < 100000; ++n)
        name = base + std::to_string(n);
    if (!canWrite())
        return name;
    // An empty file reserves the name on disk; CREATE_NEW fails rather than emptying a file that
    // is already there.
    HANDLE h = CreateFileA((folder_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return name;
}

void CacheIndex::registerAlbum(const char* folder, Album* album) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Entry* entry = nullptr;
    for (auto& e : entries_)
        if (e->data.folder == folder) {
            entry = e.get();
            break;
        }
    bool changed = false;
    if (entry) {
        // A raised use count alone does not cause a save here; it goes out with the next one, at
        // the latest in the destructor.
        ++entry->data.useCount;
        // An entry links to one album at a time: the latest registration takes over, and the
        // earlier album no longer reaches the cache.
        byAlbum_.erase(entry->album);
        entry->album = album;
    } else {
        auto e = std::make_unique<Entry>();
        e->data.folder = folder;
        e->data.cacheName = uniqueName(cacheNameForFolder(folder));
        e->album = album;
        entry = e.get();
        entries_.push_back(std::move(e));
        changed = true;
    }
    byAlbum_[album] = entry;
    // The album's item count must be in its properties before registration, since 0 leads to the
    // removal below.
    int32_t count = 0, size = 4;
    album->properties->get(ALBUM_PROP_COUNT, &count, &size);
    if (count != 0) {
        if (changed)
            save();
        // A cache still open from an earlier album of this folder is kept, not opened twice.
        if (!entry->cache)
            entry->cache = FolderCache::open(album, entry->data.cacheName);
        return;
    }
    // An emptied folder: its cache goes, also when a second album still has it open.
    FolderCache::close(entry->cache);
    // The link and the file go before the entry is erased below, because that frees the object
    // `entry` points to.
    byAlbum_.erase(album);
    if (canWrite())
        DeleteFileA((folder_ + entry->data.cacheName).c_str());
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->get() == entry) {
            entries_.erase(it);
            break;
        }
    save();
}

// The entry and its file remain, so the folder finds the same cache name when it is registered
// again.
void CacheIndex::closeAlbum(Album* album) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Entry* e = entryOf(album);
    if (!e)
        return;
    byAlbum_.erase(album);
    e->album = nullptr;
    FolderCache::close(e->cache);
    e->cache = nullptr;
}

// Call with the lock held. Entries sit behind unique_ptr, so the pointer survives additions to
// entries_, but not the entry's removal in registerAlbum.
CacheIndex::Entry* CacheIndex::entryOf(Album* album) {
    if (!album)
        return nullptr;
    const auto it = byAlbum_.find(album);
    return it == byAlbum_.end() ? nullptr : it->second;
}

// Null can mean an unregistered album, no open cache, or a null from the cache itself; callers
// cannot tell which.
QimBlockInfo* CacheIndex::getThumbnail(Album* album, const std::string& fileName, int32_t size[2],
                                       SeenFile* seen) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Entry* e = entryOf(album);
    return e && e->cache ? e->cache->get(fileName, size, seen) : nullptr;
}

bool CacheIndex::getThumbnailSize(Album* album, const std::string& fileName, int32_t size[2], int32_t thumbSize[2],
                                  SeenFile* seen) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Entry* e = entryOf(album);
    return e && e->cache && e->cache->getSize(fileName, size, thumbSize, seen);
}

// Without an open cache the block is left untouched.
void CacheIndex::addThumbnail(Album* album, const char* path, QimBlockInfo* block, const int32_t size[2]) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Entry* e = entryOf(album);
    if (e && e->cache)
        e->cache->add(path, block, size);
}

int CacheIndex::getCaption(Album* album, const std::string& fileName, char* buffer, int32_t* size) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Entry* e = entryOf(album);
    return e && e->cache ? e->cache->getCaption(fileName, buffer, size) : 0;
}

// A result of 0 also covers an album without an open cache, as in getCaption.
int CacheIndex::setCaption(Album* album, const std::string& fileName, const char* caption) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Entry* e = entryOf(album);
    return e && e->cache ? e->cache->setCaption(fileName, caption) : 0;
}

}  // namespace album
