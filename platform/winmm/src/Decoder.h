// Music decoders for the media control interface: MP3 through libmpg123,
// WAV and the other formats libsndfile reads through libsndfile. Both hand
// out interleaved 16-bit samples at the file's own rate and channel count.
//
// Files come from anywhere: a rate outside kMinRate..kMaxRate or a channel
// count of 0 or above kMaxChannels is refused at open, and nothing is
// allocated from a header's counts (samples are read in fixed blocks).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lh::winmm {

class Decoder {
public:
    virtual ~Decoder() = default;
    unsigned rate() const { return rate_; }
    unsigned channels() const { return channels_; }
    // Reads up to `frames` frames: the count read, 0 at the end, -1 when the
    // file turned out broken (the caller ends with a failure).
    virtual long read(int16_t* out, long frames) = 0;
    // Back to the first sample; false when the file cannot be read again.
    virtual bool rewind() = 0;

protected:
    unsigned rate_ = 0;
    unsigned channels_ = 0;
};

enum class DecoderKind { Mpeg, Sndfile };

// Opens a host file; null when it cannot be opened or is not of the kind.
std::unique_ptr<Decoder> openDecoder(const std::string& hostPath, DecoderKind kind);

// Whether an extension (lower case, with its dot) names a format libsndfile reads.
bool sndfileReadsExtension(const std::string& extension);

}  // namespace lh::winmm
