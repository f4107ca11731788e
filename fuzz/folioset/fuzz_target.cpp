// The ".fls" album reader: whatever it accepts must write back to bytes it
// reads again as the same album. The input's checksum is set right first, so
// mutations reach the fields behind it instead of failing the check.
#include "AlbumFile.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    std::vector<uint8_t> bytes(input, input + size);
    if (size >= 4) {
        uint32_t crc = folioset::albumChecksum(bytes.data(), size - 4);
        for (int i = 0; i < 4; ++i)
            bytes[size - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
    const uint8_t* data = bytes.data();
    auto album = folioset::decodeAlbum(data, size);
    if (!album)
        return 0;
    auto written = folioset::encodeAlbum(*album);
    auto again = folioset::decodeAlbum(written.data(), written.size());
    if (!again || again->records != album->records || again->title != album->title || again->flags != album->flags)
        abort();
    return 0;
}
