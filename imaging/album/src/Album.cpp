// Albums: opening a folder, the item list, album and item properties.
#include "Library_p.h"
#include "CacheIndex.h"

#include "file_p.h"
#include "win32/file.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

AlbumPropertyBag::~AlbumPropertyBag() {
    // The save step writes nothing.
    records_.clear();
}

int AlbumPropertyBag::set(int32_t id, const void* data, int32_t size) {
    if (!open || !data || size <= 0)
        return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    for (auto& r : records_)
        if (r.id == id) {
            r.data.assign(p, p + size);
            modified = true;
            return 1;
        }
    records_.push_back({id, std::vector<uint8_t>(p, p + size)});
    modified = true;
    return 1;
}

int AlbumPropertyBag::get(int32_t id, void* buffer, int32_t* size) const {
    if (!open || !size)
        return 0;
    for (const auto& r : records_)
        if (r.id == id) {
            if (!buffer) {
                *size = int32_t(r.data.size());
                return 1;
            }
            if (*size < int32_t(r.data.size()))
                return 0;
            std::memcpy(buffer, r.data.data(), r.data.size());
            return 1;
        }
    return 0;
}

int AlbumPropertyBag::remove(int32_t id) {
    if (!open)
        return 0;
    for (auto it = records_.begin(); it != records_.end(); ++it)
        if (it->id == id) {
            records_.erase(it);
            modified = true;
            return 1;
        }
    return 0;
}

namespace {
bool g_hostListing = true;
}  // namespace

namespace album {

void setHostListing(bool enabled) { g_hostListing = enabled; }

AlbumItem* itemAt(Album* album, int32_t index) {
    if (!album || index < 0 || index >= album->itemCount)
        return nullptr;
    return &album->items[size_t(index)];
}

AlbumItem* itemWithStatus(Album* album, int32_t index, const SeenFile& seen) {
    AlbumItem* item = itemAt(album, index);
    if (!item || !album->statusUnread || !album->statusUnread[size_t(index)].load(std::memory_order_acquire))
        return item;
    std::lock_guard<std::mutex> g(album->statusLock);
    std::atomic<uint8_t>& unread = album->statusUnread[size_t(index)];
    if (unread.load(std::memory_order_relaxed)) {
        if (seen.regular && seen.path == item->path) {
            // The same answers as the status call below gives for a plain file.
            const uint64_t size = uint64_t(seen.status.st_size);
            item->attributes = lh::win32::attributesFromStat(seen.status, fileNameOf(item->path));
            item->sizeHigh = uint32_t(size >> 32);
            item->sizeLow = uint32_t(size);
        } else {
            // A file gone since the listing keeps the size 0.
            WIN32_FILE_ATTRIBUTE_DATA info{};
            if (GetFileAttributesExA(item->path, GetFileExInfoStandard, &info)) {
                item->attributes = info.dwFileAttributes;
                item->sizeHigh = info.nFileSizeHigh;
                item->sizeLow = info.nFileSizeLow;
            }
        }
        unread.store(0, std::memory_order_release);
    }
    return item;
}

AlbumItem* itemWithStatus(Album* album, int32_t index) { return itemWithStatus(album, index, SeenFile{}); }

}  // namespace album

using namespace album;

namespace {

struct Scan {
    Album* album;
    std::string folder;
};

// Adds one listed entry of the folder, as the search gives it, when it is a picture
// of an enabled format and a plain file.
void addEntry(Scan& scan, const char* name, uint32_t attributes, uint32_t sizeHigh, uint32_t sizeLow) {
    // A full path that does not fit the item's field is left out, never cut.
    const std::string full = scan.folder + "\\" + name;
    if (full.size() >= MAX_PATH)
        return;
    AlbumItem item{};
    std::memcpy(item.path, full.c_str(), full.size() + 1);
    item.attributes = attributes;
    item.sizeHigh = sizeHigh;
    item.sizeLow = sizeLow;
    AlbumItem copy = item;
    ResolveShortcut(copy);
    if (!IsFormatEnabled(copy.path) || (item.attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    // Only plain files are offered to the decoders: no devices, FIFOs or dangling links.
    if (!LhIsRegularFileA(copy.path))
        return;
    scan.album->items.push_back(item);
    ++scan.album->itemCount;
}

int scanEntry(QimFileEntry* e, uintptr_t user) {
    addEntry(*reinterpret_cast<Scan*>(user), e->name, e->attributes, e->sizeHigh, e->sizeLow);
    return 1;
}

// The folder listed through the platform's directory search, each entry looked up on its own.
void listBySearch(Scan& scan) {
    try {
        qimFileEnum((scan.folder + "\\*.*").c_str(), scanEntry, reinterpret_cast<uintptr_t>(&scan));
    } catch (const lh::win32::StructuredException&) {
        // A folder that cannot be listed gives an empty album.
    }
}

// The same listing from one read of the host folder: the search's order, and for each
// entry the plain-file test from its type, or from one status call relative to the open
// folder where the type does not tell (links, unknown types). A plain file known by its
// type has its size and write bits read at first need. False, with nothing added, when
// the folder cannot be read this way.
bool listByHostFolder(Scan& scan) {
    // The search's folder: a drive's root keeps its backslash.
    std::string folder = scan.folder;
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    const auto host = lh::win32::toHostPath(folder.c_str());
    if (!host)
        return false;
    DIR* dir = opendir(host->c_str());
    if (!dir)
        return false;
    struct Entry {
        std::string name;
        unsigned char type;
    };
    std::vector<Entry> names;
    while (dirent* e = readdir(dir)) {
        const size_t n = std::strlen(e->d_name);
        if (n >= MAX_PATH || std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.push_back({std::string(e->d_name, n), e->d_type});
    }
    std::sort(names.begin(), names.end(),
              [](const Entry& a, const Entry& b) { return lh::win32::nameLessIgnoringCase(a.name, b.name); });
    scan.album->items.reserve(names.size());
    std::vector<uint8_t> unread;
    const int fd = dirfd(dir);
    for (const Entry& entry : names) {
        const std::string& name = entry.name;
        // Pictures of a format not enabled cost no status call (a shortcut may lead to one).
        const std::string full = scan.folder + "\\" + name;
        // A shortcut, and a name the platform's paths read otherwise than the host does,
        // are tested through the platform as the search route does.
        const bool lookUp = MayBeShortcut(full.c_str()) || !isPlainName(name);
        if (!lookUp && (full.size() >= MAX_PATH || !IsFormatEnabled(full.c_str())))
            continue;
        if (!lookUp && entry.type == DT_REG) {
            // A plain file by its entry: its size and write bits are read when first needed.
            AlbumItem& item = scan.album->items.emplace_back();
            std::memcpy(item.path, full.c_str(), full.size() + 1);
            item.attributes = name[0] == '.' ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
            ++scan.album->itemCount;
            unread.resize(scan.album->items.size(), 0);
            unread.back() = 1;
            continue;
        }
        struct stat st;
        bool followed = fstatat(fd, name.c_str(), &st, 0) == 0;
        if (!followed && fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            std::memset(&st, 0, sizeof st);
        const uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
        const DWORD attributes = lh::win32::attributesFromStat(st, name);
        if (lookUp) {
            addEntry(scan, name.c_str(), attributes, uint32_t(size >> 32), uint32_t(size));
            continue;
        }
        // Not a shortcut and of an enabled format: a plain file is a picture of the album.
        if (!followed || !S_ISREG(st.st_mode))
            continue;
        AlbumItem& item = scan.album->items.emplace_back();
        std::memcpy(item.path, full.c_str(), full.size() + 1);
        item.attributes = attributes;
        item.sizeHigh = uint32_t(size >> 32);
        item.sizeLow = uint32_t(size);
        ++scan.album->itemCount;
    }
    if (!unread.empty()) {
        unread.resize(scan.album->items.size(), 0);
        scan.album->statusUnread.reset(new std::atomic<uint8_t>[unread.size()]);
        for (size_t i = 0; i < unread.size(); ++i)
            scan.album->statusUnread[i].store(unread[i], std::memory_order_relaxed);
    }
    closedir(dir);
    return true;
}

void fillFromCallback(Album* album, OpenFlsProc proc) {
    if (!album->folder[0])
        qimThrow(0);
    AlbumPath arg;
    std::memcpy(arg.text, album->folder, MAX_PATH);
    FlsList* list = proc(arg);
    if (!list)
        qimThrow(0);
    for (FlsEntry* e = list->first; e && e < list->end; ++e) {
        const size_t n = strnlen(e->path, sizeof e->path);
        if (n == 0 || n >= MAX_PATH)
            continue;
        std::string path(e->path, n);
        if (!IsFormatEnabled(path.c_str()) || !LhIsRegularFileA(path.c_str()))
            continue;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        DWORD high = 0;
        const DWORD low = GetFileSize(h, &high);
        CloseHandle(h);
        AlbumItem item{};
        std::memcpy(item.path, path.c_str(), n + 1);
        item.attributes = FILE_ATTRIBUTE_NORMAL;
        item.sizeHigh = high;
        item.sizeLow = low;
        album->items.push_back(item);
        ++album->itemCount;
    }
}

}  // namespace

extern "C" {

Album* myOpenAlbum(AlbumPath folder) {
    LibraryState* s = state();
    auto* album = new (std::nothrow) Album;
    if (!album)
        return nullptr;
    album->properties = new (std::nothrow) AlbumPropertyBag;
    if (!album->properties) {
        delete album;
        return nullptr;
    }
    std::memcpy(album->folder, folder.text, MAX_PATH);
    album->folder[MAX_PATH - 1] = 0;
    album->properties->open = true;
    try {
        if (s->openCallback) {
            fillFromCallback(album, s->openCallback);
        } else {
            Scan scan{album, album->folder};
            if (!scan.folder.empty() && scan.folder.back() == '\\')
                scan.folder.pop_back();
            if (!g_hostListing || !listByHostFolder(scan))
                listBySearch(scan);
        }
        album->properties->set(ALBUM_PROP_FOLDER, album->folder, MAX_PATH);
        album->properties->set(ALBUM_PROP_COUNT, &album->itemCount, 4);
        s->index->registerAlbum(album->folder, album);
    } catch (...) {
        s->index->closeAlbum(album);
        delete album->properties;
        delete album;
        throw;
    }
    return album;
}

void myCloseAlbum(Album* album) {
    if (!album)
        return;
    album->items.clear();
    delete album->properties;
    album->properties = nullptr;
    state()->index->closeAlbum(album);
    delete album;
}

int myGetAlbumProperty(Album* album, int32_t id, void* buffer, int32_t* size) {
    if (!album || !album->properties)
        return 0;
    return album->properties->get(id, buffer, size);
}

int mySetAlbumProperty(Album* album, int32_t id, const void* data, int32_t size) {
    if (!album)
        return 0;
    if (album->properties) {
        if (data)
            album->properties->set(id, data, size);
        else
            album->properties->remove(id);
    }
    return 1;
}

int myGetAlbumItemProperty(Album* album, int32_t index, int32_t id, void* buffer, int32_t size) {
    AlbumItem* stored = id == ALBUM_ITEM_SIZE ? itemWithStatus(album, index) : itemAt(album, index);
    if (!stored || id < 0 || id > ALBUM_ITEM_CAPTION)
        return 0;
    AlbumItem copy = *stored;
    switch (id) {
    case ALBUM_ITEM_SIZE:
        if (!buffer)
            return 1;
        ResolveShortcut(copy);
        if (size < 4)
            return 0;
        std::memcpy(buffer, &copy.sizeLow, 4);
        return 1;
    case ALBUM_ITEM_IMAGE_W:
    case ALBUM_ITEM_IMAGE_H:
    case ALBUM_ITEM_THUMB_W:
    case ALBUM_ITEM_THUMB_H: {
        if (!buffer)
            return 1;
        if (size < 2)
            return 0;
        const uint16_t v = id == ALBUM_ITEM_IMAGE_W   ? copy.imageWidth
                           : id == ALBUM_ITEM_IMAGE_H ? copy.imageHeight
                           : id == ALBUM_ITEM_THUMB_W ? copy.thumbWidth
                                                      : copy.thumbHeight;
        std::memcpy(buffer, &v, 2);
        return 1;
    }
    case ALBUM_ITEM_RESOLVED_PATH:
    case ALBUM_ITEM_PATH: {
        if (id == ALBUM_ITEM_RESOLVED_PATH)
            ResolveShortcut(copy);
        if (!buffer)
            return 1;
        const size_t n = strnlen(copy.path, MAX_PATH - 1);
        if (size < int32_t(n + 1))
            return 0;
        std::memcpy(buffer, copy.path, n);
        static_cast<char*>(buffer)[n] = 0;
        return 1;
    }
    case ALBUM_ITEM_THUMB: {
        if (!buffer)
            return 1;
        if (size < 4)
            return 0;
        int32_t dims[2];
        QimBlockInfo* thumb = state()->index->getThumbnail(album, fileNameOf(copy.path), dims);
        if (!thumb)
            return 0;
        // The address of the cached thumbnail, owned by the cache, when it fits.
        std::memcpy(buffer, &thumb, std::min<size_t>(size_t(size), sizeof thumb));
        return 1;
    }
    default: {
        int32_t room = size;
        return state()->index->getCaption(album, fileNameOf(copy.path), static_cast<char*>(buffer), &room);
    }
    }
}

int mySetAlbumItemProperty(Album* album, int32_t index, int32_t id, const void* data, int32_t) {
    AlbumItem* item = itemAt(album, index);
    if (!item || id != ALBUM_ITEM_CAPTION || !data)
        return 0;
    return state()->index->setCaption(album, fileNameOf(item->path), static_cast<const char*>(data));
}

int mySaveAlbum(Album* album) { return album && album->properties ? 1 : 0; }

}  // extern "C"
