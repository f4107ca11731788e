// Voice-note segments of JPEG files and PCM wave files.
#include "VoiceNote.h"

#include <algorithm>
#include <cstring>

namespace exif_voice {

namespace {

constexpr char kSignature[8] = {'L', 'H', 'V', 'O', 'I', 'C', 'E', '\0'};
// Signature, then the chunk's index at offset 8, the chunk count at 10 and the whole note's length
// at 12, all big-endian: 16 bytes, which leaves 65517 for wave data.
constexpr std::size_t kChunkHeader = 8 + 2 + 2 + 4;
// A segment's payload holds at most 65533 bytes (its length field counts itself).
constexpr std::size_t kMaxPayload = 65533;
constexpr std::size_t kChunkData = kMaxPayload - kChunkHeader;

// The size test comes before the compare and also covers the header fields, so readNote can read
// offsets 8 to 15 of a matching segment without checking again.
bool isVoice(const Segment& s) {
    return s.marker == kVoiceMarker && s.payload.size() >= kChunkHeader &&
           std::memcmp(s.payload.data(), kSignature, sizeof kSignature) == 0;
}

uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Walks the marker segments up to the first start-of-scan and keeps everything from there to the
// end of the data as one untouched block. Segments are stored without their marker and length
// bytes, which joinJpeg writes anew.
std::optional<JpegParts> splitJpeg(const uint8_t* data, std::size_t size) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return std::nullopt;
    JpegParts parts;
    std::size_t at = 2;
    while (true) {
        if (at + 4 > size || data[at] != 0xFF)
            return std::nullopt;
        uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            // Moves one byte only, so the second 0xFF is tried as the start of the marker.
            ++at;
            continue;
        }
        if (marker == 0xDA) {
            parts.scan.assign(data + at, data + size);
            return parts;
        }
        if (marker == 0xD9 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            return std::nullopt;  // no picture before the end
        std::size_t length = be16(data + at + 2);
        // The length counts its own two bytes but not the marker: a length of 16 means 14 payload
        // bytes and a step of 18.
        if (length < 2 || at + 2 + length > size)
            return std::nullopt;
        parts.segments.push_back(Segment{marker, std::vector<uint8_t>(data + at + 4, data + at + 2 + length)});
        at += 2 + length;
    }
}

// Payloads must not exceed 65533 bytes, as only the low 16 bits of the length are written. Fill
// bytes skipped by splitJpeg do not come back.
std::vector<uint8_t> joinJpeg(const JpegParts& parts) {
    std::vector<uint8_t> out{0xFF, 0xD8};
    for (auto& s : parts.segments) {
        std::size_t length = s.payload.size() + 2;
        out.push_back(0xFF);
        out.push_back(s.marker);
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), s.payload.begin(), s.payload.end());
    }
    out.insert(out.end(), parts.scan.begin(), parts.scan.end());
    return out;
}

// Gathers the voice segments in file order and accepts them only as a complete chain: the first
// one's count and total are the reference that every chunk must match, and each index must equal
// its position.
std::optional<std::vector<uint8_t>> readNote(const JpegParts& parts) {
    std::vector<const Segment*> chain;
    for (auto& s : parts.segments)
        if (isVoice(s))
            chain.push_back(&s);
    if (chain.empty())
        return std::nullopt;
    uint16_t count = be16(chain[0]->payload.data() + 10);
    uint32_t total = be32(chain[0]->payload.data() + 12);
    // The total is limited before it is used to reserve memory.
    if (count != chain.size() || total == 0 || total > kMaxNoteBytes)
        return std::nullopt;
    std::vector<uint8_t> wave;
    wave.reserve(total);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const auto& p = chain[i]->payload;
        if (be16(p.data() + 8) != i || be16(p.data() + 10) != count || be32(p.data() + 12) != total)
            return std::nullopt;
        if (wave.size() + (p.size() - kChunkHeader) > total)
            return std::nullopt;
        wave.insert(wave.end(), p.begin() + kChunkHeader, p.end());
    }
    if (wave.size() != total)
        return std::nullopt;
    return wave;
}

// An empty wave just removes the note. The limits are tested before the old chunks are erased, so
// a false result leaves the segments as they were.
bool putNote(JpegParts& parts, const std::vector<uint8_t>& wave) {
    // Rounds up: 100000 bytes make 2 pieces, of 65517 and 34483 bytes.
    std::size_t pieces = (wave.size() + kChunkData - 1) / kChunkData;
    if (wave.size() > kMaxNoteBytes || pieces > 0xFFFF)
        return false;
    // Must come before the search for the insert position, since erasing shifts the indexes.
    parts.segments.erase(std::remove_if(parts.segments.begin(), parts.segments.end(), isVoice), parts.segments.end());
    if (wave.empty())
        return true;
    // After the Exif segment when there is one, else after JFIF.
    std::size_t at = 0;
    // The position moves past each APP0 until an Exif segment settles it; with neither, it stays 0
    // and the chain goes first.
    for (std::size_t i = 0; i < parts.segments.size(); ++i) {
        const Segment& s = parts.segments[i];
        bool exifApp1 = s.marker == 0xE1 && s.payload.size() >= 6 && std::memcmp(s.payload.data(), "Exif\0\0", 6) == 0;
        if (exifApp1 || s.marker == 0xE0)
            at = i + 1;
        if (exifApp1)
            break;
    }
    std::vector<Segment> chain;
    for (std::size_t i = 0; i < pieces; ++i) {
        Segment s{kVoiceMarker, std::vector<uint8_t>(kSignature, kSignature + sizeof kSignature)};
        auto put16 = [&](uint32_t v) {
            s.payload.push_back(static_cast<uint8_t>(v >> 8));
            s.payload.push_back(static_cast<uint8_t>(v));
        };
        put16(static_cast<uint32_t>(i));
        put16(static_cast<uint32_t>(pieces));
        // The high half goes first, so the two writes form the 32-bit total that readNote takes
        // from offset 12.
        put16(static_cast<uint32_t>(wave.size() >> 16));
        put16(static_cast<uint32_t>(wave.size() & 0xFFFF));
        std::size_t from = i * kChunkData, to = std::min(wave.size(), from + kChunkData);
        s.payload.insert(s.payload.end(), wave.begin() + static_cast<std::ptrdiff_t>(from),
                         wave.begin() + static_cast<std::ptrdiff_t>(to));
        chain.push_back(std::move(s));
    }
    parts.segments.insert(parts.segments.begin() + static_cast<std::ptrdiff_t>(at), chain.begin(), chain.end());
    return true;
}

// The result points into the caller's data instead of copying the samples, so that buffer must
// outlive it.
std::optional<Wave> parseWave(const uint8_t* data, std::size_t size) {
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Wave w;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= size) {
        uint32_t length = le32(data + at + 4);
        const uint8_t* body = data + at + 8;
        std::size_t avail = size - at - 8;
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            if (length < 16 || length > avail || le16(body) != 1)
                return std::nullopt;  // only PCM
            w.channels = le16(body + 2);
            w.rate = static_cast<int>(le32(body + 4));
            w.bits = le16(body + 14);
            if (w.channels < 1 || w.channels > 2 || w.rate < 4000 || w.rate > 192000 || (w.bits != 8 && w.bits != 16))
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            // The frame size below needs the format, so a data chunk ahead of it is refused.
            if (!haveFormat)
                return std::nullopt;
            w.samples = body;
            // A data chunk that claims more than the buffer holds is cut to what is there, whereas
            // other chunks that overrun fail the parse.
            w.sampleBytes = std::min<std::size_t>(length, avail);
            std::size_t frame = static_cast<std::size_t>(w.channels) * (w.bits / 8);
            // Drops a partial last frame: 16-bit stereo has 4-byte frames, so 1003 bytes become
            // 1000. The format checks keep the divisor above zero.
            w.sampleBytes -= w.sampleBytes % frame;
            return w;
        }
        if (length > avail)
            return std::nullopt;
        // Chunks are padded to an even size that the length does not count: a length of 5 advances
        // 14 bytes.
        at += 8 + length + (length & 1);
    }
    return std::nullopt;
}

}  // namespace exif_voice
