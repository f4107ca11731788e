/*
 * Feeds arbitrary bytes to the album's index and cache file parsers and then uses whatever they
 * accept. Refused input simply ends the run with 0. Accepted input has to keep the parsers'
 * promises, and a broken one aborts.
 */
#include "fuzz_readers.h"

#include "CacheFormat.h"

#include <cstdlib>
#include <cstring>

namespace album::fuzz {

int IndexReader(const uint8_t* data, size_t size) {
    const auto entries = parseIndex(data, size);
    // What was accepted survives a round trip unchanged.
    const auto bytes = serializeIndex(entries);
    const auto again = parseIndex(bytes.data(), bytes.size());
    if (again.size() != entries.size())
        std::abort();
    for (size_t i = 0; i < entries.size(); ++i)
        if (again[i].folder != entries[i].folder || again[i].cacheName != entries[i].cacheName ||
            !isCleanCacheName(entries[i].cacheName))
            std::abort();
    return 0;
}

int CacheFileReader(const uint8_t* data, size_t size) {
    ParsedCache p = parseCacheFile(
        [&](uint64_t at, void* buf, size_t n) {
            // Subtracting avoids the overflow that at + n could have. With size 100, a read of 20
            // at 90 is refused, as only 10 bytes remain.
            if (at > size || size - at < n)
                return false;
            std::memcpy(buf, data + at, n);
            return true;
        },
        size);
    if (!p.ok)
        return 0;
    // Every record the reader accepted can be used without further checks.
    for (auto& band : p.bands) {
        BandHeader* b = bandHeader(band);
        for (int32_t j = 0; j < b->count; ++j) {
            // Offset 0 marks a slot without a record.
            if (b->recordOffsets[j] == 0)
                continue;
            CacheRecord* r = recordAt(band, b->recordOffsets[j]);
            const char* name = reinterpret_cast<const char*>(r) + r->nameOffset;
            const size_t n = std::strlen(name);
            // The caption follows the name's terminator, so both strings must end inside the band.
            // volatile keeps the read from being optimised away.
            volatile size_t caption = std::strlen(name + n + 1);
            (void)caption;
            if (uint64_t(uint32_t(r->dataOffset)) + uint64_t(r->dataSize) > size)
                std::abort();
            isPlausibleBlockData(data + uint32_t(r->dataOffset), size_t(r->dataSize));
        }
    }
    return 0;
}

}  // namespace album::fuzz
