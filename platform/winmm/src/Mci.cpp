// The media control interface's music devices: one per MCI_OPEN, each with a
// thread that decodes the file, converts it to what the PCM stream took and
// plays it. MM_MCINOTIFY reports how a play with MCI_NOTIFY ended:
// successful at the end of the file, aborted by a stop, seek or close,
// superseded by a later play, failure when the file or the device broke.
#include "Decoder.h"
#include "PcmStream.h"
#include "winmm/winmm.h"

#include "win32/file.h"
#include "win32/user.h"

#include "paths_p.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace lh::winmm {

namespace {

constexpr long kDecodeFrames = 2048;
constexpr auto kIdleWait = std::chrono::milliseconds(5);

// Linear-interpolation rate and channel conversion from the decoder's
// samples to the stream's. Carries one frame across blocks.
class Converter {
public:
    Converter(unsigned fromRate, unsigned fromChannels, unsigned toRate, unsigned toChannels)
        : step_(static_cast<double>(fromRate) / toRate), from_(fromChannels), to_(toChannels),
          last_(fromChannels, 0) {}

    void reset() {
        std::fill(last_.begin(), last_.end(), 0);
        pos_ = 1.0;
    }

    // Appends the converted frames of `in` to `out`. The last input frame is
    // carried to the next block (or to flush()).
    void convert(const int16_t* in, long frames, std::vector<int16_t>& out) {
        auto sample = [&](long frame, unsigned channel) -> double {
            return frame < 0 ? last_[channel] : in[frame * from_ + channel];
        };
        while (pos_ < static_cast<double>(frames)) {
            long i = static_cast<long>(pos_) - 1;  // frame -1 is the carried one
            double t = pos_ - static_cast<double>(i + 1);
            emit([&](unsigned k) { return sample(i, k) + (sample(i + 1, k) - sample(i, k)) * t; }, out);
            pos_ += step_;
        }
        pos_ -= static_cast<double>(frames);
        if (frames > 0)
            for (unsigned c = 0; c < from_; ++c)
                last_[c] = in[(frames - 1) * from_ + c];
    }

    // At the end of the input: the frames still due from the carried one.
    void flush(std::vector<int16_t>& out) {
        while (pos_ < 1.0) {
            emit([&](unsigned k) { return static_cast<double>(last_[k]); }, out);
            pos_ += step_;
        }
    }

private:
    // One output frame from a source-channel reader: mono mixes all channels,
    // more channels than the source repeat its channels in turn.
    template <class Read>
    void emit(Read read, std::vector<int16_t>& out) {
        for (unsigned c = 0; c < to_; ++c) {
            double v = 0;
            if (to_ == 1 && from_ > 1) {
                for (unsigned k = 0; k < from_; ++k)
                    v += read(k);
                v /= from_;
            } else {
                v = read(c % from_);
            }
            out.push_back(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
        }
    }

    double step_;
    unsigned from_;
    unsigned to_;
    std::vector<int16_t> last_;
    double pos_ = 1.0;
};

class MusicDevice {
public:
    MusicDevice(MCIDEVICEID id, std::unique_ptr<Decoder> decoder, std::unique_ptr<PcmStream> stream)
        : id_(id), decoder_(std::move(decoder)), stream_(std::move(stream)),
          converter_(decoder_->rate(), decoder_->channels(), stream_->rate(), stream_->channels()),
          block_(static_cast<size_t>(kDecodeFrames) * decoder_->channels()) {
        thread_ = std::thread([this] { run(); });
    }

    ~MusicDevice() {
        stop(MCI_NOTIFY_ABORTED);
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    MCIERROR play(HWND notify, bool wait) {
        HWND previous;
        {
            std::lock_guard lock(mutex_);
            previous = notify_;
            notify_ = notify;
            playing_ = true;
        }
        if (previous)
            postNotice(previous, notify ? MCI_NOTIFY_SUPERSEDED : MCI_NOTIFY_ABORTED);
        wake_.notify_all();
        if (wait) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return !playing_; });
        }
        return 0;
    }

    // Ends a play (its notice gets `how`) and waits until the device thread
    // has let go of the decoder.
    void stop(UINT how) {
        HWND notify;
        {
            std::unique_lock lock(mutex_);
            notify = playing_ ? notify_ : nullptr;
            notify_ = nullptr;
            if (playing_)
                dropPending_ = true;
            playing_ = false;
            wake_.notify_all();
            wake_.wait(lock, [&] { return !busy_ && !dropPending_; });
        }
        if (notify)
            postNotice(notify, how);
    }

    MCIERROR seek(bool toEnd) {
        stop(MCI_NOTIFY_ABORTED);
        std::lock_guard lock(mutex_);
        // The device thread is idle now: the decoder and its state are ours.
        out_.clear();
        outPos_ = 0;
        converter_.reset();
        if (toEnd) {
            decodedAll_ = true;
            return 0;
        }
        decodedAll_ = false;
        return decoder_->rewind() ? 0 : MCIERR_INVALID_FILE;
    }

private:
    enum class Step { Progress, Waiting, Finished, Failed };

    void postNotice(HWND window, UINT how) {
        PostMessageA(window, MM_MCINOTIFY, how, static_cast<LPARAM>(id_));
    }

    void run() {
        std::unique_lock lock(mutex_);
        while (!closing_) {
            if (dropPending_) {
                busy_ = true;
                lock.unlock();
                if (stream_)
                    stream_->drop();
                lock.lock();
                busy_ = false;
                dropPending_ = false;
                wake_.notify_all();
                continue;
            }
            if (!playing_) {
                wake_.wait(lock);
                continue;
            }
            busy_ = true;
            lock.unlock();
            Step step = playStep();
            lock.lock();
            busy_ = false;
            if ((step == Step::Finished || step == Step::Failed) && playing_) {
                playing_ = false;
                HWND notify = notify_;
                notify_ = nullptr;
                if (notify)
                    postNotice(notify, step == Step::Finished ? MCI_NOTIFY_SUCCESSFUL : MCI_NOTIFY_FAILURE);
            }
            wake_.notify_all();
            if (step == Step::Waiting && playing_ && !dropPending_)
                wake_.wait_for(lock, kIdleWait);
        }
    }

    // One piece of playing, on the device thread, without the lock.
    Step playStep() {
        if (!stream_) {
            // The stream broke before; a new play opens it again.
            PcmRequest request{Direction::Playback, decoder_->rate(), decoder_->channels(), 16, false};
            stream_ = openPcm(request);
            if (!stream_ || stream_->rate() != streamRate_ || stream_->channels() != streamChannels_) {
                stream_.reset();
                return Step::Failed;
            }
        }
        if (outPos_ >= out_.size()) {
            out_.clear();
            outPos_ = 0;
            if (decodedAll_) {
                stream_->start();
                if (stream_->pending() > 0)
                    return Step::Waiting;
                stream_->finish();
                return Step::Finished;
            }
            long n = decoder_->read(block_.data(), kDecodeFrames);
            if (n < 0)
                return Step::Failed;
            if (n == 0) {
                converter_.flush(out_);
                decodedAll_ = true;
                return Step::Progress;
            }
            converter_.convert(block_.data(), n, out_);
            return Step::Progress;
        }
        unsigned channels = stream_->channels();
        long frames = static_cast<long>((out_.size() - outPos_) / channels);
        long moved = stream_->transfer(out_.data() + outPos_, static_cast<unsigned long>(frames));
        if (moved < 0) {
            // Trouble is recovered once; trouble again ends the play with a failure.
            if (++troubles_ > 1 || stream_->recover(static_cast<int>(moved)) < 0) {
                troubles_ = 0;
                stream_.reset();
                return Step::Failed;
            }
            return Step::Progress;
        }
        if (moved == 0)
            return Step::Waiting;
        troubles_ = 0;
        outPos_ += static_cast<size_t>(moved) * channels;
        return Step::Progress;
    }

    const MCIDEVICEID id_;
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<PcmStream> stream_;
    const unsigned streamRate_ = stream_->rate();
    const unsigned streamChannels_ = stream_->channels();
    Converter converter_;
    std::vector<int16_t> block_;
    std::vector<int16_t> out_;  // converted samples not yet written
    size_t outPos_ = 0;
    bool decodedAll_ = false;
    int troubles_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    HWND notify_ = nullptr;  // the window a pending notice goes to
    bool playing_ = false;
    bool busy_ = false;  // the device thread is inside a step
    bool dropPending_ = false;
    bool closing_ = false;
    std::thread thread_;
};

struct Devices {
    std::mutex mutex;
    std::map<MCIDEVICEID, std::shared_ptr<MusicDevice>> open;
    MCIDEVICEID next = 1;
};

Devices& devices() {
    static auto* d = new Devices;
    return *d;
}

std::shared_ptr<MusicDevice> findDevice(MCIDEVICEID id) {
    std::lock_guard lock(devices().mutex);
    auto it = devices().open.find(id);
    return it == devices().open.end() ? nullptr : it->second;
}

std::string lowerExtension(const std::string& path) {
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

MCIERROR openDevice(DWORD_PTR flags, MCI_OPEN_PARMSA* p) {
    if (!p)
        return MCIERR_NULL_PARAMETER_BLOCK;
    if (flags & MCI_OPEN_TYPE_ID)
        return MCIERR_INVALID_DEVICE_NAME;
    if (!(flags & MCI_OPEN_ELEMENT) || !p->lpstrElementName || !*p->lpstrElementName)
        return MCIERR_UNSUPPORTED_FUNCTION;  // a device without a file (recording) is not offered
    std::string element = p->lpstrElementName;
    DecoderKind kind;
    if (flags & MCI_OPEN_TYPE) {
        if (!p->lpstrDeviceType || !equalsIgnoringCase(p->lpstrDeviceType, "waveaudio"))
            return MCIERR_INVALID_DEVICE_NAME;
        kind = DecoderKind::Sndfile;
    } else {
        // The device comes from the extension.
        std::string ext = lowerExtension(element);
        if (ext == ".mp3")
            kind = DecoderKind::Mpeg;
        else if (sndfileReadsExtension(ext))
            kind = DecoderKind::Sndfile;
        else
            return MCIERR_EXTENSION_NOT_FOUND;
    }
    auto host = lh::win32::toHostPath(element.c_str());
    struct stat st;
    if (!host || stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return MCIERR_FILE_NOT_FOUND;
    auto decoder = openDecoder(*host, kind);
    if (!decoder)
        return MCIERR_INVALID_FILE;
    PcmRequest request{Direction::Playback, decoder->rate(), decoder->channels(), 16, false};
    auto stream = openPcm(request);
    if (!stream)
        return MCIERR_CANNOT_LOAD_DRIVER;
    std::lock_guard lock(devices().mutex);
    MCIDEVICEID id = devices().next++;
    if (devices().next == 0 || devices().next == 0xFFFF)
        devices().next = 1;
    devices().open[id] = std::make_shared<MusicDevice>(id, std::move(decoder), std::move(stream));
    p->wDeviceID = id;
    return 0;
}

HWND callbackWindow(DWORD_PTR flags, DWORD_PTR params) {
    if (!(flags & MCI_NOTIFY) || !params)
        return nullptr;
    HWND w = reinterpret_cast<HWND>(reinterpret_cast<MCI_GENERIC_PARMS*>(params)->dwCallback);
    return w && IsWindow(w) ? w : nullptr;
}

}  // namespace

}  // namespace lh::winmm

using namespace lh::winmm;

extern "C" MCIERROR WINAPI mciSendCommandA(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR params) {
    HWND notify = callbackWindow(flags, params);
    MCIERROR result;
    if (message == MCI_OPEN) {
        result = openDevice(flags, reinterpret_cast<MCI_OPEN_PARMSA*>(params));
        if (result == 0 && notify)
            PostMessageA(notify, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL,
                         static_cast<LPARAM>(reinterpret_cast<MCI_OPEN_PARMSA*>(params)->wDeviceID));
        return result;
    }
    auto device = findDevice(id);
    if (!device)
        return MCIERR_INVALID_DEVICE_ID;
    switch (message) {
    case MCI_PLAY:
        if (flags & (MCI_FROM | MCI_TO))
            return MCIERR_UNSUPPORTED_FUNCTION;
        // The play's own notice comes when it ends.
        return device->play(notify, flags & MCI_WAIT);
    case MCI_SEEK:
        if (!(flags & (MCI_SEEK_TO_START | MCI_SEEK_TO_END)) || (flags & MCI_TO))
            return MCIERR_UNSUPPORTED_FUNCTION;
        if ((flags & MCI_SEEK_TO_START) && (flags & MCI_SEEK_TO_END))
            return MCIERR_FLAGS_NOT_COMPATIBLE;
        result = device->seek(flags & MCI_SEEK_TO_END);
        break;
    case MCI_STOP:
        device->stop(MCI_NOTIFY_ABORTED);
        result = 0;
        break;
    case MCI_CLOSE: {
        std::shared_ptr<MusicDevice> closing;
        {
            std::lock_guard lock(devices().mutex);
            auto it = devices().open.find(id);
            if (it != devices().open.end()) {
                closing = std::move(it->second);
                devices().open.erase(it);
            }
        }
        device.reset();
        closing.reset();  // the last reference: stops, aborts a pending notice, joins the thread
        result = 0;
        break;
    }
    default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
    if (result == 0 && notify)
        PostMessageA(notify, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(id));
    return result;
}
