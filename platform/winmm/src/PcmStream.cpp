/*
 * Opens ALSA PCM devices without blocking and wraps them as PcmStream objects. openPcm hands the
 * request to a replacement factory if one is set, and otherwise to openAlsa, which negotiates the
 * format, buffer and period and builds an AlsaStream that owns the device. Where the device is
 * ALSA's null or file type, that stream is wrapped in a PacedStream, which compares frames moved
 * with frames due by the layer's clock. The streams hold no lock of their own; the mutex here
 * guards just the factory.
 */
#include "PcmStream.h"

#include "win32/sync.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace lh::winmm {

namespace {

// ALSA reports failures on stderr besides its return codes; the codes are
// what the layer answers, so the reports are kept quiet.
void quietErrors(const char*, int, const char*, int, const char*, ...) {}

// Allocated once and not destroyed, so it can still be used while static objects are torn down at
// exit. The same holds for the factory below, which is to be touched with this mutex held.
std::mutex& factoryMutex() {
    static auto* m = new std::mutex;
    return *m;
}

PcmFactory& factory() {
    static auto* f = new PcmFactory;
    return *f;
}

// Period and buffer asked of the device: short enough that a stop is heard
// at once, long enough that a loaded machine does not underrun.
constexpr unsigned kBufferMicros = 200000;
constexpr unsigned kPeriodMicros = 20000;

class AlsaStream final : public PcmStream {
public:
    // A period of 0 would cut transfers down to nothing, so 256 frames stand in for it.
    AlsaStream(snd_pcm_t* pcm, Direction direction, unsigned rate, unsigned channels, unsigned long period)
        : pcm_(pcm), direction_(direction), rate_(rate), channels_(channels), period_(period ? period : 256) {}
    ~AlsaStream() override { snd_pcm_close(pcm_); }

    long transfer(void* buffer, unsigned long frames) override {
        // One period at a time: the file plugin refuses reads past its buffer.
        frames = std::min(frames, period_);
        snd_pcm_sframes_t n = direction_ == Direction::Playback ? snd_pcm_writei(pcm_, buffer, frames)
                                                                : snd_pcm_readi(pcm_, buffer, frames);
        // A full or empty device is no error for a non-blocking stream. Other negative codes go
        // through to the caller, who may pass them to recover().
        if (n == -EAGAIN)
            return 0;
        return n;
    }

    // Errors and negative delays answer 0, so a caller subtracting this from the frames written
    // does not wait for sound that will not come.
    long pending() override {
        if (direction_ == Direction::Capture)
            return 0;
        snd_pcm_state_t state = snd_pcm_state(pcm_);
        if (state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SETUP)
            return 0;  // played out
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_, &delay) < 0)
            return 0;
        return delay > 0 ? delay : 0;
    }

    int recover(int error) override { return snd_pcm_recover(pcm_, error, 1); }

    // After an underrun or a drop ALSA needs a prepare before it can start. A stream that is
    // already running passes both tests untouched.
    void start() override {
        snd_pcm_state_t state = snd_pcm_state(pcm_);
        if (state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SETUP)
            snd_pcm_prepare(pcm_);
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(pcm_);
    }

    // Dropping leaves the device in the setup state, where it takes no data; preparing it lets the
    // next transfer go in.
    void drop() override {
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }

    void finish() override {
        snd_pcm_drain(pcm_);
        snd_pcm_prepare(pcm_);
    }

    void pause(bool on) override {
        // A device that cannot pause runs dry instead, which start() mends.
        snd_pcm_pause(pcm_, on ? 1 : 0);
    }

    unsigned rate() const override { return rate_; }
    unsigned channels() const override { return channels_; }

private:
    snd_pcm_t* pcm_;
    Direction direction_;
    unsigned rate_;
    unsigned channels_;
    // The most frames one transfer passes on.
    unsigned long period_;
};

// A stream on a device that never makes its caller wait: the frames it takes
// or gives are held to what the layer's clock allows, with a lead of one
// device buffer for playback and at most one buffer kept for recording.
class PacedStream final : public PcmStream {
public:
    // lead_ is read through inner_, as the parameter has been moved from by then; this relies on
    // inner_ being declared first. At 44100 Hz the lead is 44100 * 200000 / 1000000 = 8820 frames.
    explicit PacedStream(std::unique_ptr<PcmStream> inner, Direction direction)
        : inner_(std::move(inner)), direction_(direction),
          lead_(static_cast<uint64_t>(inner_->rate()) * kBufferMicros / 1000000) {}

    long transfer(void* buffer, unsigned long frames) override {
        if (paused_)
            return 0;
        // The clock starts with the first transfer if start() was not called before, so time spent
        // idle earns no frames.
        if (!running_)
            start();
        uint64_t due = elapsedFrames();
        if (direction_ == Direction::Capture && due > moved_ + lead_) {
            // A device holds one buffer of recording: what the reader left
            // longer than that is gone, as after an overrun.
            startMs_ += (due - moved_ - lead_) * 1000 / inner_->rate();
            due = elapsedFrames();
        }
        // Playback may run ahead by the lead, as if filling a device buffer; recording cannot give
        // frames before their time has come.
        uint64_t allowed = direction_ == Direction::Playback ? due + lead_ : due;
        if (moved_ >= allowed)
            return 0;
        unsigned long n = static_cast<unsigned long>(std::min<uint64_t>(frames, allowed - moved_));
        long r = inner_->transfer(buffer, n);
        if (r > 0)
            moved_ += static_cast<uint64_t>(r);
        return r;
    }

    // Reckoned from the clock and not asked of the inner stream, which takes its data at once and
    // so knows nothing of the pace.
    long pending() override {
        if (direction_ == Direction::Capture || !running_)
            return 0;
        uint64_t played = elapsedFrames();
        return moved_ > played ? static_cast<long>(moved_ - played) : 0;
    }

    int recover(int error) override { return inner_->recover(error); }
    void start() override {
        if (running_)
            return;
        begin();
        // openAlsa sets the start threshold of recordings out of reach, so the inner stream has to
        // be started explicitly.
        if (direction_ == Direction::Capture)
            inner_->start();
    }
    void drop() override {
        inner_->drop();
        running_ = false;
        paused_ = false;
        moved_ = 0;
    }
    // With running_ cleared, the next transfer begins a new clock, and pending() answers 0 until
    // then.
    void finish() override {
        inner_->finish();
        running_ = false;
        moved_ = 0;
    }
    void pause(bool on) override {
        if (on == paused_)
            return;
        uint64_t now = lh::win32::clockMillis();
        if (on) {
            pausedAt_ = now;
        } else if (running_) {
            // The pause is cut out of the elapsed time: started at 1000, paused at 1500 and
            // resumed at 2500, the start becomes 2000 and 500 ms have still elapsed.
            startMs_ += now - pausedAt_;
        }
        paused_ = on;
    }
    unsigned rate() const override { return inner_->rate(); }
    unsigned channels() const override { return inner_->channels(); }

private:
    // The start time and moved_ are reset together because transfer() compares the frames due
    // since one with the other.
    void begin() {
        running_ = true;
        startMs_ = lh::win32::clockMillis();
        moved_ = 0;
    }
    // Counted from the start each time, so rounding does not add up: 20 ms at 11025 Hz give 220
    // frames, 40 ms give 441. While paused the clock stands at pausedAt_.
    uint64_t elapsedFrames() const {
        uint64_t now = paused_ ? pausedAt_ : lh::win32::clockMillis();
        uint64_t ms = now > startMs_ ? now - startMs_ : 0;
        return ms * inner_->rate() / 1000;
    }

    std::unique_ptr<PcmStream> inner_;
    Direction direction_;
    uint64_t lead_;
    bool running_ = false;
    bool paused_ = false;
    uint64_t startMs_ = 0;
    uint64_t pausedAt_ = 0;
    uint64_t moved_ = 0;
};

std::unique_ptr<PcmStream> openAlsa(const PcmRequest& request, int* error) {
    static std::once_flag quiet;
    // The error handler is global to the ALSA library, so setting it once serves all streams.
    std::call_once(quiet, [] { snd_lib_error_set_handler(quietErrors); });
    auto fail = [&](int e) -> std::unique_ptr<PcmStream> {
        if (error)
            *error = e;
        return nullptr;
    };
    if (request.bits != 8 && request.bits != 16)
        return fail(-EINVAL);
    snd_pcm_t* pcm = nullptr;
    std::string name = deviceName();
    int r = snd_pcm_open(&pcm, name.c_str(),
                         request.direction == Direction::Playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                         SND_PCM_NONBLOCK);
    if (r < 0)
        return fail(r);
    // Until an AlsaStream owns pcm, every way out has to close it here.
    auto closeAndFail = [&](int e) {
        snd_pcm_close(pcm);
        return fail(e < 0 ? e : -EINVAL);
    };
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if ((r = snd_pcm_hw_params_any(pcm, hw)) < 0)
        return closeAndFail(r);
    snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
    if ((r = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (r = snd_pcm_hw_params_set_format(pcm, hw, request.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE)) < 0)
        return closeAndFail(r);
    unsigned channels = request.channels;
    unsigned rate = request.rate;
    if (request.exact) {
        if ((r = snd_pcm_hw_params_set_channels(pcm, hw, channels)) < 0 ||
            (r = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0)) < 0)
            return closeAndFail(r);
    } else {
        // Both calls write what the device chose back into channels and rate, which the stream
        // later reports.
        if ((r = snd_pcm_hw_params_set_channels_near(pcm, hw, &channels)) < 0 ||
            (r = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr)) < 0)
            return closeAndFail(r);
    }
    unsigned buffer = kBufferMicros, period = kPeriodMicros;
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer, nullptr);
    snd_pcm_hw_params_set_period_time_near(pcm, hw, &period, nullptr);
    if ((r = snd_pcm_hw_params(pcm, hw)) < 0)
        return closeAndFail(r);
    // Checked after negotiation, because the nearest values may differ from those requested.
    if (rate < kMinRate || rate > kMaxRate || channels == 0 || channels > kMaxChannels)
        return closeAndFail(-EINVAL);
    snd_pcm_uframes_t periodFrames = 0;
    snd_pcm_hw_params_get_period_size(hw, &periodFrames, nullptr);
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (request.direction == Direction::Capture && snd_pcm_sw_params_current(pcm, sw) == 0) {
        // Recording starts with waveInStart, not with the first read.
        snd_pcm_sw_params_set_start_threshold(pcm, sw, static_cast<snd_pcm_uframes_t>(1) << 30);
        snd_pcm_sw_params(pcm, sw);
    }
    snd_pcm_type_t type = snd_pcm_type(pcm);
    std::unique_ptr<PcmStream> stream =
        std::make_unique<AlsaStream>(pcm, request.direction, rate, channels, periodFrames);
    // The type was read before the pointer changed hands; the wrapper takes over the AlsaStream
    // and with it the device.
    if (type == SND_PCM_TYPE_NULL || type == SND_PCM_TYPE_FILE)
        stream = std::make_unique<PacedStream>(std::move(stream), request.direction);
    return stream;
}

}  // namespace

// An empty variable counts as unset. It is read at each open, so a change reaches the next stream
// and not those already open.
std::string deviceName() {
    const char* env = std::getenv("LH_ALSA_DEVICE");
    return env && *env ? env : "default";
}

std::unique_ptr<PcmStream> openPcm(const PcmRequest& request, int* error) {
    PcmFactory made;
    {
        // The factory is copied under the lock and called outside it, so a factory may itself
        // replace the factory without a deadlock.
        std::lock_guard lock(factoryMutex());
        made = factory();
    }
    if (made)
        return made(request, error);
    return openAlsa(request, error);
}

void setPcmFactoryForTesting(PcmFactory f) {
    std::lock_guard lock(factoryMutex());
    factory() = std::move(f);
}

}  // namespace lh::winmm
