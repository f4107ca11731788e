// The cache index: for every folder ever opened as an album, the name of its
// cache file, and the link from an open album to its folder's open cache.
// "index.dat" is read at start and replaced whole (scratch file renamed over
// it) whenever an entry is made or removed, and at the end.
#pragma once

#include "Album_p.h"
#include "CacheFormat.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace album {

class FolderCache;

class CacheIndex {
public:
    CacheIndex();
    // Writes "index.dat" and closes every open cache.
    ~CacheIndex();

    void registerAlbum(const char* folder, Album* album);
    void closeAlbum(Album* album);
    QimBlockInfo* getThumbnail(Album* album, const std::string& fileName, int32_t size[2], SeenFile* seen = nullptr);
    bool getThumbnailSize(Album* album, const std::string& fileName, int32_t size[2], int32_t thumbSize[2],
                          SeenFile* seen);
    void addThumbnail(Album* album, const char* path, QimBlockInfo* block, const int32_t size[2]);
    int getCaption(Album* album, const std::string& fileName, char* buffer, int32_t* size);
    int setCaption(Album* album, const std::string& fileName, const char* caption);

    bool save();
    const std::string& indexPath() const { return indexPath_; }

private:
    struct Entry {
        IndexEntryData data;
        Album* album = nullptr;
        FolderCache* cache = nullptr;
    };
    Entry* entryOf(Album* album);
    std::string uniqueName(const std::string& base);

    std::string folder_;
    std::string indexPath_;
    std::vector<std::unique_ptr<Entry>> entries_;
    // The entry each open album is linked to (an album has at most one).
    std::unordered_map<Album*, Entry*> byAlbum_;
    std::recursive_mutex lock_;
};

}  // namespace album
