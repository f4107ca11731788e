/*
 * Keeps one folder's thumbnails, picture sizes and captions in bands of records, each band
 * followed in the file by the thumbnail data of its records. Opening parses the file and builds
 * the name table; look-ups go from a name to its record, compare the picture's write time with the
 * stored stamp, and then fetch the data from memory or the file. Additions change the bands and
 * wait in pending_ until flush writes a complete new file. The public look-ups and changes take
 * one lock, which is recursive because setting a caption flushes while holding it.
 */
#include "FolderCache.h"

#include "qim/qimengin.h"
#include "win32/file.h"
#include "win32/shelllink.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace album {

namespace {

// The picture file behind a cached name, its shortcut resolved; empty when unknown.
std::string picturePath(const std::unordered_map<std::string, std::string>& listed, const std::string& folder,
                        const std::string& name) {
    std::string path;
    // With an open callback the album's listing alone decides which file a name means; the folder
    // and name are joined only without one.
    if (openCallback()) {
        auto it = listed.find(name);
        if (it == listed.end())
            return {};
        path = it->second;
    } else {
        path = folder + "\\" + name;
        // A path of MAX_PATH characters or more would not fit the item below with its ending zero.
        if (path.size() >= MAX_PATH)
            return {};
    }
    AlbumItem copy{};
    std::memcpy(copy.path, path.c_str(), path.size() + 1);
    ResolveShortcut(copy);
    return copy.path;
}

}  // namespace

// The caller owns the result and hands it back through close. A null album, or one without
// properties, gives an empty folder name.
FolderCache* FolderCache::open(Album* album, const std::string& cacheName) {
    auto* c = new FolderCache;
    c->album_ = album;
    char folder[MAX_PATH] = {};
    int32_t size = MAX_PATH;
    if (album && album->properties)
        album->properties->get(ALBUM_PROP_FOLDER, folder, &size);
    folder[MAX_PATH - 1] = 0;
    c->folder_ = folder;
    c->hostFolder_ = exactHostFolder(c->folder_);
    c->path_ = cacheFolder() + cacheName;
    try {
        c->load();
    } catch (...) {
        // The caller never receives the pointer when load throws, so the cache must be freed here.
        delete c;
        throw;
    }
    return c;
}

void FolderCache::load() {
    // Shared for reading and deleting, so the file can be replaced while it is open.
    file_ = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        canWrite() ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the right to write, a missing file is no error: the handle stays invalid, the size
    // counts as 0 and the cache starts empty.
    if (file_ == INVALID_HANDLE_VALUE && canWrite())
        throw "CreateFile Error";
    fileBytes_ = fileSize(file_);
    // A read that fails proves nothing about the content: the opening fails and the file is
    // left as it is. Only content that was read and found wrong is discarded. The header is
    // read whatever size the file claims.
    bool failed = false;
    if (file_ != INVALID_HANDLE_VALUE) {
        CacheFileHeader probe;
        readAt(file_, 0, &probe, sizeof probe, &failed);
    }
    ParsedCache p;
    if (!failed)
        p = parseCacheFile([&](uint64_t at, void* buf, size_t n) { return readAt(file_, at, buf, n, &failed); },
                           fileBytes_);
    // Tested only after parsing, because the parser's own reads report through the same flag.
    if (failed)
        throw "ReadFile Error";
    if (p.ok) {
        header_ = p.header;
        bands_ = std::move(p.bands);
    } else {
        // New, short or damaged: nothing of it is trusted; the next write replaces it.
        std::memset(&header_, 0, sizeof header_);
        fileBytes_ = 0;
    }
    std::memset(header_.folder, 0, sizeof header_.folder);
    std::memcpy(header_.folder, folder_.c_str(), std::min<size_t>(folder_.size(), MAX_PATH - 1));
    if (std::strncmp(header_.version, kCacheVersion, sizeof header_.version) != 0) {
        std::memset(header_.version, 0, sizeof header_.version);
        std::memcpy(header_.version, kCacheVersion, sizeof kCacheVersion);
    }
    // The album's listing by file name: a record whose file was just listed needs no look-up
    // of its own. With an open callback the listed paths are kept for the thumbnails' look-ups.
    std::unordered_set<std::string_view> listed;
    // The views in the set point into the album's items, or their paths, and are used only within
    // this function.
    if (album_) {
        listed.reserve(album_->items.size());
        for (const AlbumItem& it : album_->items) {
            const char* slash = std::strrchr(it.path, '\\');
            listed.insert(slash ? slash + 1 : it.path);
            if (openCallback())
                listedPaths_.try_emplace(fileNameOf(it.path), it.path);
        }
    }
    for (int32_t i = 0; i < int32_t(bands_.size()); ++i) {
        BandHeader* b = bandHeader(bands_[size_t(i)]);
        for (int32_t j = 0; j < b->count; ++j) {
            if (b->recordOffsets[j] == 0)
                continue;
            CacheRecord* r = recordAt(bands_[size_t(i)], b->recordOffsets[j]);
            const std::string name(reinterpret_cast<const char*>(r) + r->nameOffset);
            // Drops records whose picture is gone. Clearing the offset makes the slot count as
            // empty from now on, and the change reaches the file at the next flush. Records that
            // add replaced have an empty name and normally go the same way.
            if (r->valid && !listed.count(name) && !picturePresent(name)) {
                r->valid = 0;
                b->recordOffsets[j] = 0;
                --header_.itemCount;
                ++header_.droppedCount;
                continue;
            }
            // If two valid records share a name, the first one is kept in the table.
            if (r->valid && !name.empty())
                names_.try_emplace(name, NameEntry{name, i, j});
        }
    }
}

// Writes nothing; close flushes first. The blocks handed out by get are freed here, so they must
// not be used after the cache is gone.
FolderCache::~FolderCache() {
    releaseLoaded();
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
}

void FolderCache::releaseLoaded() {
    for (auto& [key, block] : loaded_)
        qimDeleteBlock(block);
    loaded_.clear();
}

// Entries hold indexes, not pointers, and the record's place is worked out on each call. The entry
// must be a live one, with a non-zero offset.
CacheRecord* FolderCache::record(const NameEntry& e) {
    auto& band = bands_[size_t(e.band)];
    return recordAt(band, bandHeader(band)->recordOffsets[e.record]);
}

FolderCache::NameEntry* FolderCache::find(const std::string& name) {
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : &it->second;
}

bool FolderCache::picturePresent(const std::string& name) const {
    if (openCallback())
        return listedPaths_.count(name) != 0;
    const std::string path = picturePath(listedPaths_, folder_, name);
    return !path.empty() && LhIsRegularFileA(path.c_str());
}

// Sets *entry as soon as the name is known, even when the result is null. The name stays in the
// table after a failed check, so its caption remains reachable and add can still find the old
// record.
CacheRecord* FolderCache::checkedRecord(const std::string& fileName, SeenFile* seen, NameEntry** entry) {
    NameEntry* e = find(fileName);
    if (!e)
        return nullptr;
    *entry = e;
    CacheRecord* r = record(*e);
    if (!r->valid)
        return nullptr;
    const std::string path = picturePath(listedPaths_, folder_, fileName);
    if (path.empty())
        return nullptr;
    const uint64_t stamp = uint64_t(r->fileTimeHigh) << 32 | r->fileTimeLow;
    // A plain name inside the folder is looked for at its host path first: one status call, no walk.
    std::string hostGuess;
    // The last comparison fails when a shortcut led elsewhere; the guess would then name the
    // shortcut and not the picture.
    if (hostPathGuess() && !hostFolder_.empty() && !openCallback() && isPlainName(fileName) && path == folder_ + "\\" + fileName)
        hostGuess = hostFolder_ + "/" + fileName;
    uint64_t written = 0;
    // A missing, changed or non-regular file marks the record invalid, so later look-ups stop
    // early until add makes a new record.
    if (!regularFileWriteTime(path.c_str(), &written, seen, hostGuess) || written != stamp) {
        r->valid = 0;
        return nullptr;
    }
    return r;
}

QimBlockInfo* FolderCache::loadBlock(const NameEntry& e, const CacheRecord& r) {
    const auto key = std::make_pair(e.band, e.record);
    QimBlockInfo*& block = loaded_[key];
    // A block handed out before is reused, so the earlier pointer stays the same, but its content
    // is read again over whatever it held.
    if (!block)
        block = qimCreateBlock(r.dataSize, 0);
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    // Taken as unsigned, as add does for its key, so the value matches the keys of pending_.
    const uint64_t at = uint32_t(r.dataOffset);
    bool read = false;
    // Data not yet flushed is in memory only, at an offset that may lie past the end of the open
    // file, so pending_ is asked first.
    auto p = pending_.find(at);
    if (p != pending_.end() && p->second.size() == size_t(r.dataSize)) {
        std::memcpy(bytes, p->second.data(), p->second.size());
        read = true;
    } else if (file_ != INVALID_HANDLE_VALUE && at + uint64_t(r.dataSize) <= fileBytes_) {
        read = readAt(file_, at, bytes, size_t(r.dataSize));
    }
    // On failure the block is freed even if get handed it out earlier, and the entry is removed so
    // that nothing frees it twice.
    if (!read || !isPlausibleBlockData(bytes, size_t(r.dataSize))) {
        qimDeleteBlock(block);
        loaded_.erase(key);
        return nullptr;
    }
    return block;
}

QimBlockInfo* FolderCache::get(const std::string& fileName, int32_t size[2], SeenFile* seen) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    NameEntry* e = nullptr;
    CacheRecord* r = checkedRecord(fileName, seen, &e);
    if (!r)
        return nullptr;
    // The picture's size is set before the data is read, so it is filled in even when the block
    // then turns out unreadable.
    size[0] = r->width;
    size[1] = r->height;
    return loadBlock(*e, *r);
}

bool FolderCache::getSize(const std::string& fileName, int32_t size[2], int32_t thumbSize[2], SeenFile* seen) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    NameEntry* e = nullptr;
    CacheRecord* r = checkedRecord(fileName, seen, &e);
    if (!r)
        return false;
    QimBlockInfo info{};
    // A block that get has loaded goes through loadBlock again, so both give the same answer for
    // it.
    if (loaded_.count(std::make_pair(e->band, e->record))) {
        QimBlockInfo* block = loadBlock(*e, *r);
        if (!block)
            return false;
        info = *block;
    } else {
        const uint64_t at = uint32_t(r->dataOffset);
        bool read = false;
        auto p = pending_.find(at);
        if (p != pending_.end() && p->second.size() == size_t(r->dataSize)) {
            read = p->second.size() >= sizeof info;
            if (read)
                std::memcpy(&info, p->second.data(), sizeof info);
        } else if (file_ != INVALID_HANDLE_VALUE && at + uint64_t(r->dataSize) <= fileBytes_) {
            read = size_t(r->dataSize) >= sizeof info && readAt(file_, at, &info, sizeof info);
        }
        if (!read || !isPlausibleBlockHeader(info, size_t(r->dataSize)))
            return false;
    }
    size[0] = r->width;
    size[1] = r->height;
    // The rectangle may have been moved, so only differences count: left 10 and right 130 give a
    // width of 120.
    thumbSize[0] = info.rect.right - info.rect.left;
    thumbSize[1] = info.rect.bottom - info.rect.top;
    return true;
}

// Returns the band the next record goes into, starting a new one when there is none or the last is
// full. The reference holds only until another band is added.
std::vector<uint8_t>& FolderCache::currentBand() {
    auto make = [&](int32_t offset) -> std::vector<uint8_t>& {
        std::vector<uint8_t> band(kBandBytes, 0);
        BandHeader* b = bandHeader(band);
        // The id equals the band's index in bands_, because bandCount matches the vector's size
        // before each call. add stores this id as the index in its name entries.
        b->id = header_.bandCount++;
        b->offset = offset;
        b->used = kBandFirstSlot;
        b->extent = int32_t(kBandBytes);
        bands_.push_back(std::move(band));
        return bands_.back();
    };
    if (header_.bandCount <= 0) {
        header_.bandCount = 0;
        bands_.clear();
        return make(int32_t(kHeaderBytes));
    }
    if (size_t(header_.bandCount) != bands_.size())
        throw "Band not found";
    auto& last = bands_.back();
    BandHeader* b = bandHeader(last);
    // A band is full by its number of records or by the bytes its slots use, whichever comes
    // first.
    if (b->count >= kBandRecords || b->used > kBandFullAt) {
        // The extent covers the band and the data behind it, so a band at 1000 with an extent of
        // 5000 puts the next one at 6000. Offsets are signed 32-bit, hence the limit below.
        const int64_t next = int64_t(b->offset) + b->extent;
        if (next > 0x7FFFFFFF - int64_t(kBandBytes))
            throw "Band not found";
        // Set before make, whose push_back may move the vectors and end the reference held in
        // last.
        b->nextOffset = int32_t(next);
        return make(int32_t(next));
    }
    return last;
}

// Copies the block's bytes, so the caller's block is neither kept nor freed. Null blocks and empty
// or overlong names are ignored.
void FolderCache::add(const char* path, QimBlockInfo* block, const int32_t size[2]) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!block)
        return;
    const std::string name = fileNameOf(path);
    if (name.empty() || name.size() >= MAX_PATH)
        return;
    if (NameEntry* old = find(name)) {
        // The old record becomes unfindable; it is dropped at the next opening.
        CacheRecord* r = record(*old);
        reinterpret_cast<char*>(r)[r->nameOffset] = 0;
        names_.erase(name);
    }
    QimBlockInfo* reduced = nullptr;
    const RECT& rc = block->rect;
    // The product is taken in 64 bits, as a large picture could overflow 32.
    if (int64_t(rc.right - rc.left) * (rc.bottom - rc.top) > kMaxThumbPixels) {
        reduced = reduceThumbnail(block);
        if (!reduced)
            return;
    }
    QimBlockInfo* data = reduced ? reduced : block;
    const int32_t dataSize = qimGetBlockSize(data);
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + dataSize);
    if (reduced)
        qimDeleteBlock(reduced);
    std::vector<uint8_t>& band = currentBand();
    BandHeader* b = bandHeader(band);
    // Tested before the record is entered, so a throw here leaves no half-made record in the band.
    if (int64_t(b->offset) + b->extent + dataSize > 0x7FFFFFFF)
        throw "Band not found";
    const int32_t at = b->used;
    b->recordOffsets[b->count] = at;
    ++b->count;
    b->used += slotBytes(name.size());
    ++header_.itemCount;
    CacheRecord* r = recordAt(band, at);
    std::memset(r, 0, size_t(slotBytes(name.size())));
    r->valid = 1;
    r->nameOffset = kRecordHeaderBytes;
    r->width = size[0];
    r->height = size[1];
    std::memcpy(reinterpret_cast<char*>(r) + kRecordHeaderBytes, name.c_str(), name.size() + 1);
    r->recordLength = int32_t(name.size()) + 41;
    // Data goes to the end of the band's extent. With offset 1000, extent 5000 and 300 bytes of
    // data, this record's data starts at 6000 and the next one's at 6300.
    r->dataOffset = b->offset + b->extent;
    AlbumItem copy{};
    std::memcpy(copy.path, path, std::min<size_t>(std::strlen(path), MAX_PATH - 1));
    // The stamp must come from the shortcut's target, because checkedRecord compares it with the
    // resolved file.
    ResolveShortcut(copy);
    const uint64_t stamp = lastWriteTime(copy.path);
    r->fileTimeLow = uint32_t(stamp);
    r->fileTimeHigh = uint32_t(stamp >> 32);
    r->dataSize = dataSize;
    b->extent += dataSize;
    pending_[uint32_t(r->dataOffset)] = std::move(bytes);
    // The count has already been raised, so this record's index is one less.
    names_.insert_or_assign(name, NameEntry{name, b->id, b->count - 1});
}

// A null buffer asks for the room to provide. Otherwise *size is the buffer's size; it is not
// updated, and a buffer too small for the caption and its zero gives 0.
int FolderCache::getCaption(const std::string& fileName, char* buffer, int32_t* size) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    NameEntry* e = find(fileName);
    if (!e || !size)
        return 0;
    if (!buffer) {
        *size = kCaptionRoom;
        return 1;
    }
    CacheRecord* r = record(*e);
    // The caption starts right after the name's ending zero: for "a.jpg", 6 bytes past the start
    // of the name.
    const char* caption = reinterpret_cast<const char*>(r) + r->nameOffset + e->name.size() + 1;
    const size_t n = std::strlen(caption);
    if (*size < int32_t(n + 1))
        return 0;
    std::memcpy(buffer, caption, n + 1);
    return 1;
}

int FolderCache::setCaption(const std::string& fileName, const char* caption) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    NameEntry* e = find(fileName);
    if (!e || !caption || !canWrite())
        return 0;
    CacheRecord* r = record(*e);
    char* dest = reinterpret_cast<char*>(r) + r->nameOffset + e->name.size() + 1;
    // The caption may use only what its slot has left. A slot of 200 bytes with a 9-byte name
    // would leave 200 - 41 - 9 = 150, ending zero included.
    const size_t room = size_t(slotBytes(e->name.size()) - 41) - e->name.size();
    const size_t n = std::strlen(caption);
    if (n + 1 <= room) {
        std::memcpy(dest, caption, n + 1);
    } else {
        // Cut at room - 1 bytes without splitting a UTF-8 sequence.
        size_t cut = room - 1;
        // caption[cut] is the first byte left out. While it is a continuation byte the cut moves
        // back to the lead byte, so the whole character is dropped.
        while (cut > 0 && (uint8_t(caption[cut]) & 0xC0) == 0x80)
            --cut;
        std::memcpy(dest, caption, cut);
        std::memset(dest + cut, 0, room - cut);
    }
    // Written at once, so a crash never loses a caption.
    flush();
    return 1;
}

bool FolderCache::flush() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!canWrite())
        return false;
    // Thumbnails that drawing moved go back with their new rectangle.
    std::map<uint64_t, QimBlockInfo*> moved;
    for (auto& [key, block] : loaded_) {
        auto& band = bands_[size_t(key.first)];
        const int32_t off = bandHeader(band)->recordOffsets[key.second];
        if (off == 0)
            continue;
        CacheRecord* r = recordAt(band, off);
        // Only a block that still has its recorded size may go back, or it would run over the data
        // behind it.
        if (r->valid && qimGetBlockSize(block) == r->dataSize)
            moved[uint32_t(r->dataOffset)] = block;
    }
    // The order matters: the old content goes first, then the pending data, the moved blocks, the
    // bands and the header, each written over what the copy put there. After a discarded file
    // fileBytes_ is 0, so nothing old is copied.
    const bool ok = replaceFileWith(path_, [&](HANDLE out) {
        std::vector<uint8_t> chunk(1u << 20);
        for (uint64_t at = 0; at < fileBytes_; at += chunk.size()) {
            const size_t n = size_t(std::min<uint64_t>(chunk.size(), fileBytes_ - at));
            if (!readAt(file_, at, chunk.data(), n) || !writeAt(out, at, chunk.data(), n))
                return false;
        }
        for (auto& [at, bytes] : pending_)
            if (!writeAt(out, at, bytes.data(), bytes.size()))
                return false;
        for (auto& [at, block] : moved)
            if (!writeAt(out, at, block, size_t(qimGetBlockSize(block))))
                return false;
        for (auto& band : bands_)
            if (!writeAt(out, uint32_t(bandHeader(band)->offset), band.data(), band.size()))
                return false;
        return writeAt(out, 0, &header_, sizeof header_);
    });
    // On failure the old handle and pending_ are left as they were, so look-ups go on working and
    // a later flush can try again.
    if (!ok)
        return false;
    // Carry on with the new file; the old handle still reads the old content.
    HANDLE fresh = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fresh == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file_);
    file_ = fresh;
    fileBytes_ = fileSize(file_);
    // Cleared only once the new file is open, since its data can now be read from there.
    pending_.clear();
    return true;
}

// Frees the cache whether or not the flush succeeds. Null is allowed.
void FolderCache::close(FolderCache* cache) {
    if (!cache)
        return;
    cache->flush();
    delete cache;
}

}  // namespace album
