// A stand-in album library whose answers a test (or the fuzz target) sets:
// the album list buffer and the photo list of every album, byte for byte.
#include "FakeAlbumLibrary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::vector<char> g_list;
std::vector<char> g_photos;
int g_photoCount = 0;
std::string g_share;
}  // namespace

FAKE_ALBUM_EXPORT void FakeAlbumsSet(const char* list, int listBytes, const char* photos, int photoCount,
                                     int photoBytes, const char* share) {
    g_list.assign(list, list + std::max(0, listBytes));
    g_photos.assign(photos, photos + std::max(0, photoBytes));
    g_photoCount = photoCount;
    g_share = share ? share : "";
}

FAKE_ALBUM_EXPORT int FLS_GetAlbumList(char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    std::memcpy(buffer, g_list.data(), std::min<std::size_t>(g_list.size(), static_cast<std::size_t>(size)));
    return 1;
}

FAKE_ALBUM_EXPORT int FLS_GetShareFolder(char* folder) {
    if (!folder || g_share.empty())
        return 0;
    std::strncpy(folder, g_share.c_str(), 259);
    folder[259] = '\0';
    return 1;
}

// Every album gives the same photo list: the bytes as set, cut into entries.
FAKE_ALBUM_EXPORT int FLS_GetFileNameList(int, const char*, int* count, char* buffer, int entrySize) {
    if (!count)
        return 0;
    if (!buffer) {
        *count = g_photoCount;
        return 1;
    }
    const std::size_t room = static_cast<std::size_t>(std::max(0, *count)) * static_cast<std::size_t>(entrySize);
    std::memcpy(buffer, g_photos.data(), std::min(room, g_photos.size()));
    *count = g_photoCount;  // may claim more than the buffer holds
    return 1;
}
