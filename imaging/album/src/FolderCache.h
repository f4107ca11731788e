// The open form of one folder's thumbnail cache file.
//
// The file is read and checked whole at opening (a damaged file is discarded
// and the cache starts empty; a file that cannot be read fails the opening and
// stays as it is). New thumbnails and captions are kept in memory
// and the file is replaced as a whole, through a scratch file renamed over
// it, when a caption is set and when the cache closes: a crash leaves the old
// or the new file, never a mixture.
#pragma once

#include "Album_p.h"
#include "CacheFormat.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace album {

class FolderCache {
public:
    // Throws the texts "CreateFile Error" or "ReadFile Error".
    static FolderCache* open(Album* album, const std::string& cacheName);
    // Writes everything back and frees the cache.
    static void close(FolderCache* cache);

    // `seen`, when given, learns what the check of the picture saw.
    QimBlockInfo* get(const std::string& fileName, int32_t size[2], SeenFile* seen = nullptr);
    // What get would answer about the thumbnail: whether there is one, the picture's size and
    // the thumbnail's width and height, reading only the thumbnail's header unless get has
    // handed its block out before (then it is read again whole, as get does).
    bool getSize(const std::string& fileName, int32_t size[2], int32_t thumbSize[2], SeenFile* seen = nullptr);
    // Throws the text "Band not found".
    void add(const char* path, QimBlockInfo* block, const int32_t size[2]);
    int getCaption(const std::string& fileName, char* buffer, int32_t* size);
    int setCaption(const std::string& fileName, const char* caption);

    const CacheFileHeader& header() const { return header_; }
    // Replaces the file with the cache's current content; false when it could not.
    bool flush();

    ~FolderCache();

private:
    struct NameEntry {
        std::string name;
        int32_t band;
        int32_t record;
    };
    FolderCache() = default;
    void load();
    CacheRecord* record(const NameEntry& e);
    // get's checks: the valid record of a name whose picture is the plain file it was made of.
    CacheRecord* checkedRecord(const std::string& fileName, SeenFile* seen, NameEntry** entry);
    // get's reading of a checked record's block (kept in loaded_).
    QimBlockInfo* loadBlock(const NameEntry& e, const CacheRecord& r);
    NameEntry* find(const std::string& name);
    bool picturePresent(const std::string& name) const;
    std::vector<uint8_t>& currentBand();
    void releaseLoaded();

    std::string path_;
    Album* album_ = nullptr;
    std::string folder_;
    // The folder's host path when its names are found there as written (see exactHostFolder).
    std::string hostFolder_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    uint64_t fileBytes_ = 0;
    CacheFileHeader header_{};
    std::vector<std::vector<uint8_t>> bands_;
    // Live records by file name.
    std::unordered_map<std::string, NameEntry> names_;
    // With an open callback: the listed file behind each name (the first one listed).
    std::unordered_map<std::string, std::string> listedPaths_;
    std::map<uint64_t, std::vector<uint8_t>> pending_;  // thumbnail data not yet in the file, by offset
    std::map<std::pair<int32_t, int32_t>, QimBlockInfo*> loaded_;
    std::recursive_mutex lock_;
};

// A new block of the source reduced to about kMaxThumbPixels pixels, its
// proportions kept, nearest-pixel sampled; null for a block it cannot read.
QimBlockInfo* reduceThumbnail(QimBlockInfo* block);

}  // namespace album
