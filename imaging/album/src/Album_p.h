// The album object, its property bag and the library-wide services the album,
// the index and the caches share.
#pragma once

#include "qim/qimalbum.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <string>
#include <vector>

class AlbumPropertyBag {
public:
    virtual ~AlbumPropertyBag();
    int set(int32_t id, const void* data, int32_t size);
    int get(int32_t id, void* buffer, int32_t* size) const;
    int remove(int32_t id);
    bool open = false;
    bool modified = false;

private:
    struct AlbumProperty {
        int32_t id;
        std::vector<uint8_t> data;
    };
    std::list<AlbumProperty> records_;
};

struct Album {
    char folder[MAX_PATH];
    // Filled once at opening and never changed after: looked up by index.
    std::vector<AlbumItem> items;
    int32_t itemCount = 0;
    AlbumPropertyBag* properties = nullptr;
    // Plain files listed from their folder entry's type alone have their size and
    // write bits read at first need: 1 per item while they are unread (null when none is).
    std::unique_ptr<std::atomic<uint8_t>[]> statusUnread;
    std::mutex statusLock;
};

namespace album {

// The library starts on first use; every export calls this first.
void ensureStarted();

// Rewrites a record with AlbumItem's layout to its shortcut's target.
void ResolveShortcut(AlbumItem& item);
// Whether ResolveShortcut may change a record with this path (it leaves every other one as it is).
bool MayBeShortcut(const char* path);
bool IsFormatEnabled(const char* path);
// The open callback, or null.
OpenFlsProc openCallback();

// Folders are listed from one read of the host folder; off, through the platform's
// directory search entry by entry (the plain route, for comparison in tests).
LH_EXPORT void setHostListing(bool enabled);

// The item at an index, or null when out of range.
AlbumItem* itemAt(Album* album, int32_t index);
// The item at an index with its size and write bits read, or null when out of range.
AlbumItem* itemWithStatus(Album* album, int32_t index);
// The part of a path after its last backslash (all of it when there is none).
std::string fileNameOf(const char* path);

// Whether this process writes the cache folder: only one process at a time
// does (it holds the lock of "writer.lock"); the others read it and keep what
// they add in memory.
bool canWrite();
constexpr char kWriterLockName[] = "writer.lock";

// The cache folder (with its trailing backslash), each level made on the way.
std::string cacheFolder();

// Files: whole reads and writes at offsets, and replacement through a
// scratch file renamed over the old one, so a crash leaves old or new.
bool readAt(HANDLE file, uint64_t offset, void* buffer, size_t n);
// The same, telling a failing read (`*failed` set) from one that reaches the end of the file.
bool readAt(HANDLE file, uint64_t offset, void* buffer, size_t n, bool* failed);
bool writeAt(HANDLE file, uint64_t offset, const void* buffer, size_t n);
uint64_t fileSize(HANDLE file);
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The same, the scratch file's content written by `fill` (open read-write).
bool replaceFileWith(const std::string& path, const std::function<bool(HANDLE)>& fill);
// The last-write time of a file (after shortcut resolution by the caller),
// or all bits set when it cannot be had.
uint64_t lastWriteTime(const char* path);
// Whether the path is a plain file (links followed), with its last-write time as
// lastWriteTime gives it, from one status call.
LH_EXPORT bool regularFileWriteTime(const char* path, uint64_t* time);
// What a thumbnail's look-up saw of its picture: the path it checked and, when
// that is a plain file, its status.
struct SeenFile {
    std::string path;
    bool regular = false;
    struct stat status {};
};
// The same, trying the host path `hostGuess` first when one is given: a status
// found there is the path's own (the guess is the folder's host path, in which
// every component was found as written, and a plain name).
bool regularFileWriteTime(const char* path, uint64_t* time, SeenFile* seen, const std::string& hostGuess);
// The host path of a folder when each of its components is found there as written
// (so a name inside it is found at that path plus "/" and the name), else empty.
std::string exactHostFolder(const std::string& folder);
// Whether a file name is taken as written into a path: no separator, no character
// Windows refuses in names, no trailing dot or space, not "." or "..".
bool isPlainName(const std::string& name);
// Thumbnails' checks look for plain names at the folder's host path first; off,
// every check walks the whole path (the plain route, for comparison in tests).
LH_EXPORT void setHostPathGuess(bool enabled);
bool hostPathGuess();
// The item at an index with its size and write bits read, from `seen` when that
// is a status of the item's own path (no second status call), or null out of range.
AlbumItem* itemWithStatus(Album* album, int32_t index, const SeenFile& seen);

}  // namespace album
