// Voice notes inside JPEG files, and the wave files they hold.
//
// A note is a wave file cut into chained APP10 segments of ours, each
// "LHVOICE\0", a 16-bit index, a 16-bit segment count and the 32-bit size of
// the whole wave (all big-endian), then its piece of the wave. The segments sit
// after the Exif (APP1) segment, or after SOI and APP0 when there is none.
// Everything from the start of scan on is never touched, so the picture is
// byte-identical. Readers refuse chains with a gap, a wrong count or size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace exif_voice {

constexpr std::size_t kMaxNoteBytes = std::size_t(32) << 20;
constexpr uint8_t kVoiceMarker = 0xEA;  // APP10

// One marker segment before the start of scan (marker byte, payload without the length field).
struct Segment {
    uint8_t marker;
    std::vector<uint8_t> payload;
};

// A JPEG split into its header segments and the rest (start of scan to the end, unchanged).
struct JpegParts {
    std::vector<Segment> segments;
    std::vector<uint8_t> scan;  // from the SOS marker on
};

std::optional<JpegParts> splitJpeg(const uint8_t* data, std::size_t size);
std::vector<uint8_t> joinJpeg(const JpegParts& parts);

// The note of a JPEG: nullopt when it has none or its chain is damaged.
std::optional<std::vector<uint8_t>> readNote(const JpegParts& parts);
// Replaces the note (an empty wave removes it). False when the wave is too big.
bool putNote(JpegParts& parts, const std::vector<uint8_t>& wave);

// A PCM wave file's format and samples, checked against its size.
struct Wave {
    int channels = 0;
    int rate = 0;
    int bits = 0;  // 8 or 16
    const uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;
};
std::optional<Wave> parseWave(const uint8_t* data, std::size_t size);

}  // namespace exif_voice
