// Helpers of the sound tests: a window that records the MM_ messages it gets,
// a pump that runs the queue until a condition holds (with a generous limit),
// ALSA devices over files in the test's sandbox, and tones made and measured.
#pragma once

#include "PcmStream.h"
#include "winmm/acm.h"
#include "winmm/winmm.h"

#include "win32.h"
#include "win32/headless_input.h"
#include "win32/sync.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace soundtest {

namespace fs = std::filesystem;

struct Notice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Notice>& notices() {
    static std::vector<Notice> n;
    return n;
}
// What the window does besides recording (tests that react to a notice).
inline std::function<void(HWND, UINT, WPARAM, LPARAM)>& onNotice() {
    static std::function<void(HWND, UINT, WPARAM, LPARAM)> f;
    return f;
}
inline std::function<void(HWND)>& onIdle() {
    static std::function<void(HWND)> f;
    return f;
}

inline LRESULT CALLBACK noticeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == MM_MCINOTIFY || (msg >= MM_WOM_OPEN && msg <= MM_WIM_DATA)) {
        notices().push_back({msg, wp, lp});
        if (onNotice())
            onNotice()(h, msg, wp, lp);
        return 0;
    }
    if (msg == WM_ENTERIDLE && onIdle()) {
        onIdle()(reinterpret_cast<HWND>(lp));
        return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

inline HWND makeWindow() {
    static ATOM atom = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = noticeProc;
        wc.lpszClassName = "SoundTestWnd";
        return RegisterClassA(&wc);
    }();
    (void)atom;
    return CreateWindowExA(0, "SoundTestWnd", "Sound test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
}

inline void pumpOnce() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Runs the queue until `done` holds; `step` runs between rounds (a test on the
// virtual clock advances it there). The limit only stops a broken test.
inline bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& step = {}) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        pumpOnce();
        if (done())
            break;
        if (step)
            step();
        else
            Sleep(2);
    }
    return true;
}

inline size_t count(UINT message) {
    size_t n = 0;
    for (auto& x : notices())
        n += x.message == message;
    return n;
}

inline fs::path sandbox() {
    const char* tmp = std::getenv("TEST_TMPDIR");
    fs::path p = fs::path(tmp ? tmp : "/tmp") / "sound";
    fs::create_directories(p);
    return p;
}

inline std::string windowsPath(const fs::path& p) {
    std::string s = "Z:" + p.string();
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

// Playback into a WAV file through ALSA's file plugin over its null device.
inline void playIntoFile(const fs::path& wav) {
    std::error_code ec;
    fs::remove(wav, ec);
    std::string device = "file:FILE=" + wav.string() + ",FORMAT=wav";
    setenv("LH_ALSA_DEVICE", device.c_str(), 1);
}

// Capture from a raw file through the file plugin's input file: the device is
// declared in the sandbox's ALSA configuration.
inline void recordFromFile(const fs::path& raw) {
    fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "alsa";
    fs::create_directories(config);
    std::ofstream(config / "asoundrc") << "pcm.lh_capture {\n  type file\n  slave.pcm null\n  file \"/dev/null\"\n"
                                       << "  infile \"" << raw.string() << "\"\n  format raw\n}\n";
    // ALSA keeps the configuration it read first; a file written since is read on the next open.
    snd_config_update_free_global();
    setenv("LH_ALSA_DEVICE", "lh_capture", 1);
}

inline void noDevice() { setenv("LH_ALSA_DEVICE", "lh_no_such_device", 1); }

constexpr int kToneRate = 11025;
constexpr double kToneHz = 440.0;

inline std::vector<short> tone(int rate = kToneRate, double seconds = 1.0) {
    std::vector<short> s(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<short>(12000 * std::sin(2 * M_PI * kToneHz * static_cast<double>(i) / rate));
    return s;
}

// Writes mono 16-bit samples with libsndfile: WAV, or MP3 through its MPEG writer.
inline bool writeSound(const fs::path& path, const std::vector<short>& samples, int rate, int format,
                       int channels = 1) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<short> frames;
    for (short v : samples)
        for (int c = 0; c < channels; ++c)
            frames.push_back(v);
    sf_count_t n = sf_writef_short(f, frames.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    return n == static_cast<sf_count_t>(samples.size());
}

struct Sound {
    int rate = 0;
    int channels = 0;
    std::vector<short> samples;  // the first channel
};

inline Sound readSound(const fs::path& path) {
    Sound s;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    std::vector<short> frame(static_cast<size_t>(info.channels));
    while (sf_readf_short(f, frame.data(), 1) == 1)
        s.samples.push_back(frame[0]);
    sf_close(f);
    return s;
}

// The frequency of a tone from its rising zero crossings.
inline double frequency(const std::vector<short>& s, int rate) {
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    if (crossings < 2)
        return 0;
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

inline std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

inline WAVEFORMATEX pcm(DWORD rate, WORD channels, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.wBitsPerSample = bits;
    return f;
}

// A stream in place of ALSA's: it fails a given number of times first, then
// takes or gives every frame at once, keeping what is played when asked to.
class FakeStream : public lh::winmm::PcmStream {
public:
    struct Options {
        unsigned rate = 8000;
        unsigned channels = 1;
        int failures = 0;
        long error = -EPIPE;
        bool recoverable = true;
        std::vector<short>* heard = nullptr;  // 16-bit samples written
        int* starts = nullptr;                // counts start()
    };
    explicit FakeStream(const Options& o) : o_(o) {}
    long transfer(void* buffer, unsigned long frames) override {
        if (o_.failures > 0) {
            --o_.failures;
            return o_.error;
        }
        if (o_.heard) {
            auto* s = static_cast<short*>(buffer);
            o_.heard->insert(o_.heard->end(), s, s + frames * o_.channels);
        }
        return static_cast<long>(frames);
    }
    long pending() override { return 0; }
    int recover(int error) override { return o_.recoverable ? 0 : error; }
    void start() override {
        if (o_.starts)
            ++*o_.starts;
    }
    void drop() override {}
    void pause(bool) override {}
    unsigned rate() const override { return o_.rate; }
    unsigned channels() const override { return o_.channels; }

private:
    Options o_;
};

// Every stream opened from now on is a FakeStream made from the options the function gives.
inline void useFakeStreams(std::function<FakeStream::Options(const lh::winmm::PcmRequest&)> options) {
    lh::winmm::setPcmFactoryForTesting([options](const lh::winmm::PcmRequest& r, int*) {
        return std::make_unique<FakeStream>(options(r));
    });
}

// A fixture with a window of its own and the message record cleared.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        notices().clear();
        onNotice() = nullptr;
        onIdle() = nullptr;
        window = makeWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        onNotice() = nullptr;
        onIdle() = nullptr;
        DestroyWindow(window);
        pumpOnce();
        lh::win32::useVirtualClock(false);
        lh::win32::headless::setAnswerHook({});
        lh::winmm::setPcmFactoryForTesting({});
    }
    HWND window = nullptr;
};

}  // namespace soundtest
