/*
 * Writes the input to disk and drives it through open, play, rewind and close with waiting MCI
 * commands, once per file extension. The PCM factory is replaced for both runs, so the sound ends
 * in a Sink instead of a real device. A run whose open fails stops there, and the next one still
 * starts from the same bytes.
 */
#include "WinmmFuzzEntry.h"

#include "PcmStream.h"
#include "winmm/winmm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Takes everything at once, reading each sample so that a block longer than
// the converter filled shows under the address sanitizer.
class Sink final : public lh::winmm::PcmStream {
public:
    Sink(unsigned rate, unsigned channels) : rate_(rate), channels_(channels) {}
    long transfer(void* buffer, unsigned long frames) override {
        const auto* s = static_cast<const int16_t*>(buffer);
        // A frame holds one sample per channel, so 100 stereo frames mean 200 reads of 16 bits.
        for (unsigned long i = 0; i < frames * channels_; ++i)
            sum_ += s[i];
        return static_cast<long>(frames);
    }
    // Transfer takes the whole block at once, so no sound is left queued.
    long pending() override { return 0; }
    int recover(int) override { return 0; }
    void start() override {}
    void drop() override {}
    void pause(bool) override {}
    unsigned rate() const override { return rate_; }
    unsigned channels() const override { return channels_; }

private:
    unsigned rate_, channels_;
    long long sum_ = 0;
};

// Made on first use and kept for the process, so each input overwrites the same two files. mkdtemp
// replaces the X's in place, which is why the pattern is a writable string.
const std::string& folder() {
    static const std::string dir = [] {
        const char* base = std::getenv("TEST_TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/winmm-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            abort();
        return pattern;
    }();
    return dir;
}

void playAs(const uint8_t* data, size_t size, const char* name) {
    std::string host = folder() + "/" + name;
    FILE* f = std::fopen(host.c_str(), "wb");
    if (!f)
        abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string element = "Z:" + host;
    // The element name is a drive path: /tmp/d/fuzz.wav becomes Z:\tmp\d\fuzz.wav.
    for (char& c : element)
        if (c == '/')
            c = '\\';
    MCI_OPEN_PARMSA open{};
    open.lpstrElementName = element.c_str();
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open)) != 0)
        return;
    MCI_PLAY_PARMS play{};
    mciSendCommandA(open.wDeviceID, MCI_PLAY, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&play));
    MCI_SEEK_PARMS seek{};
    mciSendCommandA(open.wDeviceID, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&seek));
    MCI_GENERIC_PARMS close{};
    mciSendCommandA(open.wDeviceID, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
}

}  // namespace

int winmmFuzzMusic(const uint8_t* data, size_t size) {
    lh::winmm::setPcmFactoryForTesting([](const lh::winmm::PcmRequest& r, int*) {
        // A device that took another rate and channel count than the file's,
        // so the converter always works.
        unsigned channels = r.channels == 2 ? 1 : 2;
        // A request for 22050 Hz stereo gets 44100 Hz mono.
        return std::make_unique<Sink>(r.rate == 22050 ? 44100 : 22050, channels);
    });
    playAs(data, size, "fuzz.wav");
    playAs(data, size, "fuzz.mp3");
    lh::winmm::setPcmFactoryForTesting({});
    return 0;
}
