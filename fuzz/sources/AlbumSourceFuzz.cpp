/*
 * Cuts one input into an album list, a claimed photo count and a photo list, and loads them into
 * the fake library. It then takes the album source through a whole session: register, enumerate,
 * select, save and unregister. The library path is shared state that must be set first, as a run
 * without it returns 0 untested.
 */
#include "AlbumSourceFuzz.h"

#include "AlbumSource.h"
#include "FakeAlbumLibrary.h"
#include "win32.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
std::string g_library;
}

void AlbumSourceFuzzUseLibrary(const char* path) { g_library = path ? path : ""; }

int AlbumSourceFuzzOne(const uint8_t* data, size_t size) {
    if (g_library.empty() || size < 3)
        return 0;
    // The header's three bytes come off first, so a large stated size cannot reach past the input.
    // With 10 bytes and a stated 500, the list gets 7, the count is data[9] and the photo list is
    // empty.
    const size_t listBytes = std::min<size_t>(data[0] | (data[1] << 8), size - 3);
    const char* list = reinterpret_cast<const char*>(data + 2);
    const int claimed = data[2 + listBytes];
    const char* photos = reinterpret_cast<const char*>(data + 3 + listBytes);
    const size_t photoBytes = size - 3 - listBytes;

    static HMODULE fake = LoadLibraryA(g_library.c_str());
    auto set = fake ? reinterpret_cast<FakeAlbumsSetFn>(GetProcAddress(fake, "FakeAlbumsSet")) : nullptr;
    if (!set)
        abort();
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    const std::string share = std::string(temp) + "fuzz_albums";
    CreateDirectoryA(share.c_str(), nullptr);
    set(list, static_cast<int>(listBytes), photos, claimed, static_cast<int>(photoBytes), share.c_str());

    album_source::ResetForTesting();
    album_source::SetLibraryPathForTesting(g_library.c_str());
    album_source::Register();
    album_source::HaveSubFolder();
    album_source::FindChild();
    char name[MAX_PATH] = "";
    // Names are gathered first, so selecting and saving do not run in the middle of the
    // enumeration.
    std::vector<std::string> listed;
    while (album_source::FindNextChild(name))
        listed.push_back(name);
    // Every listed album has its folder directly inside the working folder.
    const std::string base = album_source::BaseFolder();
    for (const std::string& album : listed) {
        char folder[MAX_PATH] = "";
        if (!album_source::ItemSelected(album.c_str(), folder) || std::string(folder).rfind(base, 0) != 0)
            abort();
        album_source::SaveAlbum(album.c_str());
    }
    album_source::UnRegister();
    album_source::ResetForTesting();
    return 0;
}
