// Music through the media control interface, played into a file device.
#include "SoundTesting.h"

using namespace soundtest;

namespace {

// Sends real MCI commands and learns how a play ended from the notices that the fixture's window
// records.
class Mci : public SoundTest {
protected:
    // With asWaveaudio the device type is named; without it the file's extension has to find the
    // device. The id is stored whatever the result, and a caller may use it only when the result
    // is 0.
    MCIERROR open(const fs::path& file, bool asWaveaudio, MCIDEVICEID* id) {
        std::string element = windowsPath(file);
        MCI_OPEN_PARMSA p{};
        p.lpstrElementName = element.c_str();
        DWORD flags = MCI_OPEN_ELEMENT | MCI_WAIT;
        if (asWaveaudio) {
            p.lpstrDeviceType = "waveaudio";
            flags |= MCI_OPEN_TYPE;
        } else {
            flags |= MCI_OPEN_SHAREABLE;
        }
        MCIERROR r = mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&p));
        *id = p.wDeviceID;
        return r;
    }

    // Returns without waiting for the sound. The outcome comes later as MM_MCINOTIFY to the
    // window, so a test must pump the queue before it looks at results().
    MCIERROR play(MCIDEVICEID id) {
        MCI_PLAY_PARMS p{};
        p.dwCallback = reinterpret_cast<DWORD_PTR>(window);
        return mciSendCommandA(id, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&p));
    }

    // Never asks for a notice, so the notices recorded belong to plays. The generic block is
    // enough for a seek too, because MCI_SEEK_TO_START reads no position from it.
    MCIERROR command(MCIDEVICEID id, UINT message, DWORD flags = MCI_WAIT) {
        MCI_GENERIC_PARMS p{};
        return mciSendCommandA(id, message, flags, reinterpret_cast<DWORD_PTR>(&p));
    }

    // The notices of the play, in order (the MCI_NOTIFY of plays only).
    std::vector<WPARAM> results(MCIDEVICEID id) {
        // Picks by device id, which MM_MCINOTIFY carries in lParam. Tests that play more than once
        // clear the record between plays, or an earlier outcome would end the next wait at once.
        std::vector<WPARAM> out;
        for (auto& n : notices())
            if (n.message == MM_MCINOTIFY && n.lParam == static_cast<LPARAM>(id))
                out.push_back(n.wParam);
        return out;
    }
};

// The name also makes the output file's name, as in mp3-out.wav, so it must differ between cases.
struct ToneCase {
    const char* name;
    const char* file;
    int format;
    bool asWaveaudio;
};

TEST_F(Mci, ToneFilesPlayThroughIntoTheDevice) {
    const ToneCase cases[] = {
        {"wav", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"mp3", "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false},
        // The extension in capitals still picks the MP3 decoder.
        {"MP3", "TONE2.MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false},
    };
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(c.name);
        notices().clear();
        fs::path music = sandbox() / c.file;
        ASSERT_TRUE(writeSound(music, tone(), kToneRate, c.format));
        fs::path out = sandbox() / (std::string(c.name) + "-out.wav");
        playIntoFile(out);
        MCIDEVICEID id = 0;
        ASSERT_EQ(open(music, c.asWaveaudio, &id), 0u);
        EXPECT_NE(id, 0u);
        ASSERT_EQ(command(id, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT), 0u);
        ASSERT_EQ(play(id), 0u);
        ASSERT_TRUE(pumpUntil([&] { return !results(id).empty(); }));
        // Comparing the whole list also shows that the play gave exactly one notice by then.
        EXPECT_EQ(results(id), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
        // The output file is read only after the close, when the device has finished with it.
        ASSERT_EQ(command(id, MCI_CLOSE), 0u);

        Sound heard = readSound(out);
        EXPECT_EQ(heard.rate, kToneRate);
        // The whole second arrived (an MP3 adds its coder's padding).
        EXPECT_GE(heard.samples.size(), static_cast<size_t>(kToneRate * 0.95));
        // One second is 11025 samples, so the two bounds allow 10473 to 13230.
        EXPECT_LE(heard.samples.size(), static_cast<size_t>(kToneRate * 1.2));
        // The frequency is measured between the first and the last rising crossing, about 440
        // periods of some 25 samples, so a sample of error at either end shifts it far less than
        // the 3 Hz allowed.
        EXPECT_NEAR(frequency(heard.samples, heard.rate), kToneHz, 3.0);
    }
}

TEST_F(Mci, StopAndCloseAbortAndSeekStartsAgainFromTheBeginning) {
    // Time now moves only when the test advances it, which keeps the first play from reaching its
    // end before the stop. TearDown puts the real clock back.
    lh::win32::useVirtualClock(true);
    fs::path music = sandbox() / "abort.wav";
    auto samples = tone();
    ASSERT_TRUE(writeSound(music, samples, kToneRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    fs::path out = sandbox() / "abort-out.wav";
    playIntoFile(out);
    MCIDEVICEID id = 0;
    ASSERT_EQ(open(music, true, &id), 0u);

    // On a standing clock the device takes only its first buffer: a stop ends the play.
    ASSERT_EQ(play(id), 0u);
    ASSERT_EQ(command(id, MCI_STOP), 0u);
    ASSERT_TRUE(pumpUntil([&] { return !results(id).empty(); }));
    EXPECT_EQ(results(id), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});

    // From the start again, through to the end.
    notices().clear();
    // A play without MCI_FROM goes on from the current position, so the seek is what makes it
    // start at the first sample.
    ASSERT_EQ(command(id, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT), 0u);
    ASSERT_EQ(play(id), 0u);
    // The clock moves 50 ms between rounds, so the one second of sound spans 20 such steps.
    ASSERT_TRUE(pumpUntil([&] { return !results(id).empty(); }, [] { lh::win32::advanceVirtualClock(50); }));
    EXPECT_EQ(results(id), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});

    // A play that a close ends is aborted too.
    notices().clear();
    ASSERT_EQ(command(id, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT), 0u);
    ASSERT_EQ(play(id), 0u);
    ASSERT_EQ(command(id, MCI_CLOSE), 0u);
    // A single round is enough only if the notice is already in the queue when the close returns,
    // and this test holds the close to that.
    pumpOnce();
    EXPECT_EQ(results(id), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    // The id stops being valid with the close.
    EXPECT_EQ(command(id, MCI_PLAY, 0), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));

    // The second play began with the file's first samples, after what the
    // stopped one had written.
    Sound heard = readSound(out);
    // Stops here if too little was written, since the search below would then have no place to
    // start.
    ASSERT_GE(heard.samples.size(), samples.size());
    bool whole = false;
    // How much the stopped play wrote is not known, so every offset is tried. If it had left 2000
    // samples, the match would come at start 2000. The bound keeps the compared range inside what
    // was heard.
    for (size_t start = 0; !whole && start + samples.size() <= heard.samples.size(); ++start)
        whole = std::equal(samples.begin(), samples.end(), heard.samples.begin() + static_cast<long>(start));
    EXPECT_TRUE(whole) << "the tone never played whole from its first sample";
}

TEST_F(Mci, OpeningRefusesWhatCannotPlay) {
    fs::path dir = sandbox();
    ASSERT_TRUE(writeSound(dir / "ok.wav", tone(), kToneRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // Nine channels: more than any device is asked to take.
    ASSERT_TRUE(writeSound(dir / "nine.wav", tone(kToneRate, 0.1), kToneRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 9));
    // One repeated byte gives no RIFF header, and zeros hold no MPEG frame sync, which needs a run
    // of set bits.
    writeBytes(dir / "junk.wav", std::vector<uint8_t>(4000, 0x5A));
    writeBytes(dir / "junk.mp3", std::vector<uint8_t>(4000, 0));
    // The RIFF header takes 12 bytes and the chunk's own header 8, so a cut at 30 leaves 10 of the
    // 16 format bytes.
    std::vector<uint8_t> header = readBytes(dir / "ok.wav");
    header.resize(30);  // a RIFF header cut inside its "fmt " chunk
    writeBytes(dir / "cut.wav", header);
    writeBytes(dir / "tune.xyz", std::vector<uint8_t>(100, 1));
    playIntoFile(dir / "refused-out.wav");
    struct Case {
        const char* file;
        bool asWaveaudio;
        MCIERROR result;
    };
    // The last case is the control: ok.wav opens by its extension, so the refusals above it come
    // from the files and not from the output device.
    const Case cases[] = {
        {"missing.wav", true, MCIERR_FILE_NOT_FOUND},   {"missing.mp3", false, MCIERR_FILE_NOT_FOUND},
        {"junk.wav", true, MCIERR_INVALID_FILE},        {"junk.mp3", false, MCIERR_INVALID_FILE},
        {"cut.wav", true, MCIERR_INVALID_FILE},         {"nine.wav", true, MCIERR_INVALID_FILE},
        {"tune.xyz", false, MCIERR_EXTENSION_NOT_FOUND}, {"ok.wav", false, 0},
    };
    for (const Case& c : cases) {
        MCIDEVICEID id = 0;
        EXPECT_EQ(open(dir / c.file, c.asWaveaudio, &id), c.result) << c.file;
        if (c.result == 0) {
            EXPECT_EQ(command(id, MCI_CLOSE), 0u);
        }
    }
    // The file itself is playable here; only the device type is one that is not offered.
    MCI_OPEN_PARMSA p{};
    p.lpstrDeviceType = "sequencer";
    std::string element = windowsPath(dir / "ok.wav");
    p.lpstrElementName = element.c_str();
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&p)),
              static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_NAME));
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, 0), static_cast<MCIERROR>(MCIERR_NULL_PARAMETER_BLOCK));
}

// A device that breaks once is recovered; one that keeps failing ends the
// play with a failure notice, and the stream is opened again for the next.
TEST_F(Mci, DeviceTroubleIsRecoveredOnceElseThePlayFails) {
    fs::path music = sandbox() / "trouble.wav";
    ASSERT_TRUE(writeSound(music, tone(kToneRate, 0.2), kToneRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // With 1, the first transfer fails, recover() answers 0 and the following transfers take
    // everything. With 2, the transfer after the recovery fails as well, and that ends the play.
    for (int failures : {1, 2}) {
        SCOPED_TRACE(failures);
        notices().clear();
        // The function is kept for later opens, so it holds failures by value.
        useFakeStreams([failures](const lh::winmm::PcmRequest& r) {
            return FakeStream::Options{r.rate, r.channels, failures};
        });
        MCIDEVICEID id = 0;
        ASSERT_EQ(open(music, true, &id), 0u);
        ASSERT_EQ(play(id), 0u);
        ASSERT_TRUE(pumpUntil([&] { return !results(id).empty(); }));
        EXPECT_EQ(results(id), std::vector<WPARAM>{failures == 1 ? WPARAM(MCI_NOTIFY_SUCCESSFUL)
                                                                 : WPARAM(MCI_NOTIFY_FAILURE)});
        if (failures == 2) {
            // Plays again on a fresh stream.
            notices().clear();
            useFakeStreams([](const lh::winmm::PcmRequest& r) { return FakeStream::Options{r.rate, r.channels}; });
            // The failed play may have moved the position, so the next one is sent back to the
            // beginning.
            ASSERT_EQ(command(id, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT), 0u);
            ASSERT_EQ(play(id), 0u);
            ASSERT_TRUE(pumpUntil([&] { return !results(id).empty(); }));
            EXPECT_EQ(results(id), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
        }
        EXPECT_EQ(command(id, MCI_CLOSE), 0u);
    }
}

TEST_F(Mci, MusicIsConvertedToTheRateAndChannelsTheDeviceTook) {
    struct Case {
        int fileRate, fileChannels;
        unsigned deviceRate, deviceChannels;
    };
    // In turn: a lower rate with mono spread to stereo, a higher rate with stereo brought down to
    // mono, and no change at all.
    const Case cases[] = {{11025, 1, 8000, 2}, {22050, 2, 44100, 1}, {8000, 2, 8000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileRate << "x" << c.fileChannels << " -> " << c.deviceRate << "x"
                                        << c.deviceChannels);
        notices().clear();
        fs::path music = sandbox() / "convert.wav";
        auto samples = tone(c.fileRate);
        ASSERT_TRUE(writeSound(music, samples, c.fileRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.fileChannels));
        // The fake stream holds a plain pointer to this vector, so the device is closed before the
        // samples are examined and before the vector goes away.
        std::vector<short> heard;
        // The device takes other rates and channels than the file's.
        useFakeStreams([&](const lh::winmm::PcmRequest& r) {
            EXPECT_FALSE(r.exact) << "music takes what the device has";
            FakeStream::Options o{c.deviceRate, c.deviceChannels};
            o.heard = &heard;
            return o;
        });
        MCIDEVICEID id = 0;
        ASSERT_EQ(open(music, true, &id), 0u);
        ASSERT_EQ(play(id), 0u);
        ASSERT_TRUE(pumpUntil([&] { return !results(id).empty(); }));
        EXPECT_EQ(command(id, MCI_CLOSE), 0u);
        // Only whole frames may reach the device; half a frame would swap the channels of all that
        // follows.
        ASSERT_EQ(heard.size() % c.deviceChannels, 0u);
        std::vector<short> channels[2];
        // Samples of a frame lie side by side, so with two channels the even indexes go to the
        // first and the odd ones to the second.
        for (size_t i = 0; i < heard.size(); ++i)
            channels[i % c.deviceChannels].push_back(heard[i]);
        // One second must stay one second at the device's rate: 11025 samples from the file become
        // about 8000, with 2 to spare for rounding.
        EXPECT_NEAR(static_cast<double>(channels[0].size()), c.deviceRate, 2.0) << "one second of sound";
        EXPECT_NEAR(frequency(channels[0], static_cast<int>(c.deviceRate)), kToneHz, 2.0);
        if (c.deviceChannels == 2) {
            // writeSound puts the same sample in each channel of the file, so both sides must
            // still be equal after the conversion.
            EXPECT_EQ(channels[0], channels[1]);
        }
        // True for the 8000 Hz case only, where any difference would mean that the samples were
        // resampled without need.
        if (c.fileRate == static_cast<int>(c.deviceRate)) {
            EXPECT_EQ(channels[0], samples) << "the same rate passes the samples unchanged";
        }
    }
}

TEST_F(Mci, WithoutADeviceOpensFailAndNothingHangs) {
    fs::path music = sandbox() / "silent.wav";
    ASSERT_TRUE(writeSound(music, tone(), kToneRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    noDevice();
    MCIDEVICEID id = 0;
    // The missing device is reported by the open itself, not later by a play.
    EXPECT_EQ(open(music, true, &id), static_cast<MCIERROR>(MCIERR_CANNOT_LOAD_DRIVER));
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    WAVEFORMATEX f = pcm(11025, 1, 8);
    HWAVEIN in = nullptr;
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW),
              static_cast<MMRESULT>(MMSYSERR_NODRIVER));
    HWAVEOUT out = nullptr;
    // CALLBACK_NULL needs no window, so the refusal has to come from the missing device.
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), static_cast<MMRESULT>(MMSYSERR_NODRIVER));
    // The stop-only sound call has nothing to stop.
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, SND_ASYNC | SND_NODEFAULT));
}

TEST_F(Mci, TheSystemLibraryNamesFindTheSoundCalls) {
    struct Case {
        const char* library;
        const char* call;
        void* expected;
    };
    // Library names are tried with and without the extension and in capitals. The expected
    // addresses are those of the functions this test links to, so a lookup by name must lead to
    // the very same code.
    const Case cases[] = {
        {"winmm.dll", "mciSendCommandA", reinterpret_cast<void*>(&mciSendCommandA)},
        {"WINMM", "waveInOpen", reinterpret_cast<void*>(&waveInOpen)},
        {"winmm.dll", "timeSetEvent", reinterpret_cast<void*>(&timeSetEvent)},
        {"msacm32.dll", "acmFormatChooseA", reinterpret_cast<void*>(&acmFormatChooseA)},
    };
    for (const Case& c : cases) {
        HMODULE m = LoadLibraryA(c.library);
        ASSERT_NE(m, nullptr) << c.library;
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, c.call)), c.expected) << c.library << " " << c.call;
        FreeLibrary(m);
    }
    // An unknown name must give null, since callers test for that to learn whether a call exists.
    EXPECT_EQ(GetProcAddress(LoadLibraryA("winmm.dll"), "noSuchCall"), nullptr);
}

}  // namespace
