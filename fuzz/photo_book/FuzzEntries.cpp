/*
 * Stores the input as a catalog or album file, reads it back through the content readers by its
 * "Z:" path and deletes it at the end. The catalog entry makes several lookups on one file; the
 * album entry walks the items only if the album opens.
 */
#include "FuzzEntries.h"

#include "Catalogs.h"
#include "ContentAlbum.h"
#include "support/Catalog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The bytes as a file of its own; its Windows path.
std::string writeTemp(const uint8_t* data, size_t size, const char* extension) {
    // The name is the same for each input of a process, so a run overwrites what an earlier one
    // left. Callers put the drive prefix before the returned host path.
    const std::string host = "/tmp/photo_book_fuzz_" + std::to_string(getpid()) + extension;
    if (FILE* f = std::fopen(host.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return host;
}

}  // namespace

int PhotoBookFuzzCatalog(const uint8_t* data, size_t size) {
    const std::string host = writeTemp(data, size, ".xml");
    const std::string path = "Z:" + host;
    char buffer[MAX_PATH];
    // The empty name tries the lookup with nothing to match.
    for (const char* name : {"Travel", "Spring", ""})
        folivra::FindCatalogPath(path.c_str(), buffer, name);
    FindCatalogName(path.c_str(), "travel", buffer);
    folivra::CatalogItems items;
    // The size is cast to int so that a negative selection compares as negative instead of turning
    // into a huge unsigned number.
    if (folivra::ReadCatalogItems(path.c_str(), "travel", &items) && items.selected >= int(items.names.size()))
        __builtin_trap();
    std::remove(host.c_str());
    return 0;
}

int PhotoBookFuzzAlbum(const uint8_t* data, size_t size) {
    const std::string host = writeTemp(data, size, ".fls");
    const std::string path = "Z:" + host;
    folivra::ContentAlbum album;
    if (album.Open(path.c_str())) {
        for (int i = 0; i < album.Count(); ++i)
            if (HGLOBAL thumb = album.GetThumbnail(i))
                GlobalFree(thumb);
        char item[MAX_PATH];
        for (int i = 0; i < album.Count(); ++i)
            album.GetItemPath(i, item);
        // Runs after the items were read, so the lookup that follows works on a refreshed album.
        album.Refresh();
        album.FindPath("Z:\\none.jpg");
    }
    std::remove(host.c_str());
    return 0;
}
