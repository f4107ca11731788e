// The ".fls" album reader: whatever it accepts must write back to bytes it
// reads again as the same album.
#include "AlbumFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto album = folioset::decodeAlbum(data, size);
    if (!album)
        return 0;
    auto bytes = folioset::encodeAlbum(*album);
    auto again = folioset::decodeAlbum(bytes.data(), bytes.size());
    if (!again || again->records != album->records || again->title != album->title || again->flags != album->flags)
        abort();
    return 0;
}
