/*
 * Decodes music files into interleaved 16-bit samples through one of two libraries, picked by
 * openDecoder. Each decoder's open function gets a library handle, checks the rate and channel
 * count the file claims, and only then builds the object that owns the handle and closes it when
 * destroyed. Reads then move forward through that handle in whole frames, and rewind seeks it back
 * to frame 0.
 */
#include "Decoder.h"

#include "PcmStream.h"

#include <mpg123.h>
#include <sndfile.h>

#include <cstring>
#include <mutex>

namespace lh::winmm {

namespace {

// The limits are cast to signed so that a negative value from a header fails instead of turning
// into a huge unsigned one. At least one channel is also what lets MpegDecoder::read divide by the
// frame size.
bool acceptable(long rate, long channels) {
    return rate >= static_cast<long>(kMinRate) && rate <= static_cast<long>(kMaxRate) && channels >= 1 &&
           channels <= static_cast<long>(kMaxChannels);
}

class SndfileDecoder final : public Decoder {
public:
    static std::unique_ptr<Decoder> open(const std::string& path) {
        // libsndfile wants this cleared before opening a file for reading.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file)
            return nullptr;
        if (!acceptable(info.samplerate, info.channels) || info.frames < 0) {
            // No object owns the handle yet, so a refusal has to close it here.
            sf_close(file);
            return nullptr;
        }
        auto d = std::unique_ptr<SndfileDecoder>(new SndfileDecoder(file));
        d->rate_ = static_cast<unsigned>(info.samplerate);
        d->channels_ = static_cast<unsigned>(info.channels);
        return d;
    }
    ~SndfileDecoder() override { sf_close(file_); }

    long read(int16_t* out, long frames) override {
        // Counts frames, not samples: 2048 stereo frames fill 4096 values of out.
        sf_count_t n = sf_readf_short(file_, out, frames);
        // A count of 0 means either the end or an error, and sf_error tells them apart. Frames
        // read before an error are still handed out first.
        if (n < 0 || (n == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
            return -1;
        return static_cast<long>(n);
    }
    bool rewind() override { return sf_seek(file_, 0, SEEK_SET) == 0; }

private:
    explicit SndfileDecoder(SNDFILE* file) : file_(file) {}
    SNDFILE* file_;
};

class MpegDecoder final : public Decoder {
public:
    static std::unique_ptr<Decoder> open(const std::string& path) {
        static std::once_flag init;
        // The library is set up once per process, before the first handle is made, even when
        // several threads open files together.
        std::call_once(init, [] { mpg123_init(); });
        int error = MPG123_OK;
        mpg123_handle* h = mpg123_new(nullptr, &error);
        if (!h)
            return nullptr;
        // Decoded samples stay at the stream's own rate and channels, 16 bits;
        // what the device takes is matched later.
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clears the default output formats, then allows just 16-bit at each rate the library
        // supports. This has to precede mpg123_getformat, which settles the output format.
        mpg123_format_none(h);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_open(h, path.c_str()) != MPG123_OK || mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK ||
            !acceptable(rate, channels) || encoding != MPG123_ENC_SIGNED_16) {
            mpg123_delete(h);
            return nullptr;
        }
        auto d = std::unique_ptr<MpegDecoder>(new MpegDecoder(h));
        d->rate_ = static_cast<unsigned>(rate);
        d->channels_ = static_cast<unsigned>(channels);
        return d;
    }
    ~MpegDecoder() override { mpg123_delete(h_); }

    long read(int16_t* out, long frames) override {
        // mpg123 counts in bytes: 2048 stereo frames are 2048 * 2 * 2 = 8192.
        size_t want = static_cast<size_t>(frames) * channels_ * sizeof(int16_t);
        // A few reads may hand out nothing (a format notice, a frame skipped);
        // after that many the stream counts as broken.
        for (int attempt = 0; attempt < 64; ++attempt) {
            size_t done = 0;
            int r = mpg123_read(h_, reinterpret_cast<unsigned char*>(out), want, &done);
            if (r == MPG123_NEW_FORMAT) {
                // A stream that changes its rate or channels midway is not followed.
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(h_, &rate, &channels, &encoding);
                // A notice that repeats the known format is harmless and goes on to the check of
                // done below.
                if (static_cast<unsigned>(rate) != rate_ || static_cast<unsigned>(channels) != channels_)
                    return -1;
            } else if (r == MPG123_DONE) {
                // The last bytes may arrive together with the end. If there are none this gives 0,
                // the end mark for the caller.
                return static_cast<long>(done / (channels_ * sizeof(int16_t)));
            } else if (r != MPG123_OK) {
                return -1;
            }
            // A short read is returned as it is: 4096 bytes of stereo make 1024 frames.
            if (done > 0)
                return static_cast<long>(done / (channels_ * sizeof(int16_t)));
        }
        return -1;
    }
    // mpg123_seek returns the new position, or a negative value on error.
    bool rewind() override { return mpg123_seek(h_, 0, SEEK_SET) >= 0; }

private:
    explicit MpegDecoder(mpg123_handle* h) : h_(h) {}
    mpg123_handle* h_;
};

}  // namespace

std::unique_ptr<Decoder> openDecoder(const std::string& hostPath, DecoderKind kind) {
    return kind == DecoderKind::Mpeg ? MpegDecoder::open(hostPath) : SndfileDecoder::open(hostPath);
}

// The match is exact. MP3 is not in the list; openDevice tests for it before asking here.
bool sndfileReadsExtension(const std::string& extension) {
    static const char* const kKnown[] = {".wav", ".aif", ".aiff", ".au", ".snd", ".flac", ".ogg", ".oga", ".caf", ".w64"};
    for (const char* k : kKnown)
        if (extension == k)
            return true;
    return false;
}

}  // namespace lh::winmm
