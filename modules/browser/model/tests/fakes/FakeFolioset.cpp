// A stand-in album library for the tests: it answers the album names listed
// in FAKE_FOLIOSET_ALBUMS (separated by '|') and the share folder in
// FAKE_FOLIOSET_SHARE (no share folder when unset).
#include <cstdlib>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT int FLS_GetAlbumList(char* buffer, int size) {
    const char* names = std::getenv("FAKE_FOLIOSET_ALBUMS");
    if (!buffer || size < 2 || !names)
        return 0;
    int at = 0;
    for (const char* p = names; *p && at < size - 2; ++p)
        buffer[at++] = *p == '|' ? '\0' : *p;
    buffer[at] = '\0';
    buffer[at + 1] = '\0';
    return 1;
}

FAKE_EXPORT int FLS_GetShareFolder(char* buffer) {
    const char* folder = std::getenv("FAKE_FOLIOSET_SHARE");
    if (!buffer || !folder)
        return 0;
    std::strcpy(buffer, folder);
    return 1;
}
