// The audio streams behind the wave and media-control calls: ALSA PCM
// streams on the device LH_ALSA_DEVICE names ("default" when unset), opened
// non-blocking so that a device thread is never stuck inside ALSA.
//
// ALSA's null device and its file plugin take and give data at once; a
// stream on them is paced to the layer's clock (a test's virtual clock too),
// so playback and recording run in real time there as on a sound card.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lh::winmm {

enum class Direction { Playback, Capture };

// What a caller asks for: interleaved PCM, 8-bit unsigned or 16-bit signed
// little-endian samples.
struct PcmRequest {
    Direction direction = Direction::Playback;
    unsigned rate = 0;
    unsigned channels = 0;
    unsigned bits = 16;
    // Exact: the device must take the rate and channels as asked (wave
    // devices); otherwise it may answer the nearest it has (music, which is
    // converted to what the device took).
    bool exact = true;
};

inline constexpr unsigned kMinRate = 1000;
inline constexpr unsigned kMaxRate = 384000;
inline constexpr unsigned kMaxChannels = 8;

// One open stream, used by one thread at a time.
class PcmStream {
public:
    virtual ~PcmStream() = default;
    // Writes (playback) or reads (capture) up to `frames` frames: answers the
    // frames moved, 0 when the device has no room or data now, or a negative
    // errno for device trouble.
    virtual long transfer(void* buffer, unsigned long frames) = 0;
    // Playback: the frames written and not yet played (0 when everything has
    // played, also after an underrun at the end of the data). Capture: 0.
    virtual long pending() = 0;
    // Brings the stream back after trouble; 0 when it could, else a negative errno.
    virtual int recover(int error) = 0;
    // Playback: starts playing what was written even when it is less than
    // the device's start threshold. Capture: starts recording.
    virtual void start() = 0;
    // Stops at once and forgets what is queued; the stream can be used again.
    virtual void drop() = 0;
    // Playback that has played everything: lets the device write out what it
    // still holds (a file device's buffer) and readies it for more.
    virtual void finish() {}
    virtual void pause(bool on) = 0;
    virtual unsigned rate() const = 0;
    virtual unsigned channels() const = 0;
};

// The device name of the setting.
std::string deviceName();

// Opens a stream on the device, or answers null (with a negative errno in
// *error when given).
std::unique_ptr<PcmStream> openPcm(const PcmRequest& request, int* error = nullptr);

// Tests put streams of their own in place of ALSA's (an empty function
// restores ALSA).
using PcmFactory = std::function<std::unique_ptr<PcmStream>(const PcmRequest&, int* error)>;
__attribute__((visibility("default"))) void setPcmFactoryForTesting(PcmFactory factory);

}  // namespace lh::winmm
