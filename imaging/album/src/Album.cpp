// Albums: opening a folder, the item list, album and item properties.
#include "Library_p.h"
#include "CacheIndex.h"

#include "win32/file.h"

#include <cstring>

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

namespace album {

AlbumItem* itemAt(Album* album, int32_t index) {
    if (!album || index < 0 || index >= album->itemCount)
        return nullptr;
    auto it = album->items.begin();
    std::advance(it, index);
    return &*it;
}

}  // namespace album

using namespace album;

namespace {

struct Scan {
    Album* album;
    std::string folder;
};

int scanEntry(QimFileEntry* e, uintptr_t user) {
    auto* scan = reinterpret_cast<Scan*>(user);
    // A full path that does not fit the item's field is left out, never cut.
    const std::string full = scan->folder + "\\" + e->name;
    if (full.size() >= MAX_PATH)
        return 1;
    AlbumItem item{};
    std::memcpy(item.path, full.c_str(), full.size() + 1);
    item.attributes = e->attributes;
    item.sizeHigh = e->sizeHigh;
    item.sizeLow = e->sizeLow;
    AlbumItem copy = item;
    ResolveShortcut(copy);
    if (!IsFormatEnabled(copy.path) || (item.attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 1;
    // Only plain files are offered to the decoders: no devices, FIFOs or dangling links.
    if (!LhIsRegularFileA(copy.path))
        return 1;
    scan->album->items.push_back(item);
    ++scan->album->itemCount;
    return 1;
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
            try {
                qimFileEnum((scan.folder + "\\*.*").c_str(), scanEntry, reinterpret_cast<uintptr_t>(&scan));
            } catch (const lh::win32::StructuredException&) {
                // A folder that cannot be listed gives an empty album.
            }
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
    AlbumItem* stored = itemAt(album, index);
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
