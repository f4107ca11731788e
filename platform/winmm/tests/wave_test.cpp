// Wave input from a capture file and wave output into a file device, on the
// layer's virtual clock so that the devices move only when a test lets them.
#include "SoundTesting.h"

#include <algorithm>
#include <random>

using namespace soundtest;

namespace {

// Runs each test with the virtual clock on. The base set-up comes first, and from then on a test
// moves time by calling tick, directly or as the step of a pumpUntil.
class Wave : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        lh::win32::useVirtualClock(true);
    }
    static void tick() { lh::win32::advanceVirtualClock(20); }

    // Picks the notices of one kind in the order they are stored and reads each lParam as the
    // header it returns. The pointers are the test's own headers, so comparing addresses proves
    // both identity and order.
    std::vector<LPWAVEHDR> handedBack(UINT message) {
        std::vector<LPWAVEHDR> out;
        for (auto& n : notices())
            if (n.message == message)
                out.push_back(reinterpret_cast<LPWAVEHDR>(n.lParam));
        return out;
    }
};

// A fixed seed gives the same bytes on each run, and different seeds give buffers that cannot be
// mistaken for one another when the order is checked.
std::vector<uint8_t> noise(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(gen());
    return v;
}

constexpr DWORD kInputBytes = 32000;

TEST_F(Wave, InputBuffersCycleWithTheCaptureFilesBytes) {
    fs::path raw = sandbox() / "capture.raw";
    // Three buffers' worth: two for the first round, and a third so that the requeued buffer still
    // finds data to record.
    auto captured = noise(3 * kInputBytes, 7);
    writeBytes(raw, captured);
    recordFromFile(raw);
    ASSERT_EQ(waveInGetNumDevs(), 1u);

    WAVEFORMATEX f = pcm(11025, 1, 8);
    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(window), 0,
                         CALLBACK_WINDOW | WAVE_ALLOWSYNC),
              0u);
    // The storage is declared after the device is opened but lives to the end of the test, past
    // waveInClose, so the device never holds a pointer to freed memory.
    std::vector<uint8_t> bytes[2] = {std::vector<uint8_t>(kInputBytes), std::vector<uint8_t>(kInputBytes)};
    WAVEHDR headers[2]{};
    for (int i = 0; i < 2; ++i) {
        headers[i].lpData = reinterpret_cast<LPSTR>(bytes[i].data());
        headers[i].dwBufferLength = kInputBytes;
        ASSERT_EQ(waveInPrepareHeader(in, &headers[i], sizeof(WAVEHDR)), 0u);
        ASSERT_EQ(waveInAddBuffer(in, &headers[i], sizeof(WAVEHDR)), 0u);
    }
    // A queued header belongs to the device, and unpreparing it must fail without disturbing the
    // queue: the same header is still expected back first, and full.
    EXPECT_EQ(waveInUnprepareHeader(in, &headers[0], sizeof(WAVEHDR)), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
    ASSERT_EQ(waveInStart(in), 0u);

    // Positions only grow while the buffers fill.
    DWORD last = 0;
    bool monotonic = true;
    auto step = [&] {
        // Reads the position before moving the clock, so each reading is compared with the one a
        // tick earlier. The type is checked too, because a device may answer in another format
        // than the one asked for, and then cb would mean nothing.
        MMTIME t{};
        t.wType = TIME_BYTES;
        waveInGetPosition(in, &t, sizeof t);
        monotonic = monotonic && t.wType == TIME_BYTES && t.u.cb >= last;
        last = t.u.cb;
        tick();
    };
    ASSERT_TRUE(pumpUntil([&] { return count(MM_WIM_DATA) == 2; }, step));
    EXPECT_TRUE(monotonic);
    MMTIME now{};
    now.wType = TIME_BYTES;
    // Both buffers are back and none is queued, but the device may have run on past them, hence at
    // least 64000 bytes and not exactly that.
    waveInGetPosition(in, &now, sizeof now);
    EXPECT_GE(now.u.cb, 2 * kInputBytes) << "the position counts what the device delivered";
    last = now.u.cb;
    auto data = handedBack(MM_WIM_DATA);
    ASSERT_EQ(data[0], &headers[0]);
    ASSERT_EQ(data[1], &headers[1]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(headers[i].dwBytesRecorded, kInputBytes);
        EXPECT_TRUE(headers[i].dwFlags & WHDR_DONE);
        EXPECT_FALSE(headers[i].dwFlags & WHDR_INQUEUE);
        // Buffer 0 must equal capture bytes 0 to 31999 and buffer 1 bytes 32000 to 63999, so a
        // byte lost or repeated at the seam between them would show.
        EXPECT_TRUE(std::equal(bytes[i].begin(), bytes[i].end(),
                               captured.begin() + static_cast<long>(i) * static_cast<long>(kInputBytes)))
            << "buffer " << i;
    }

    // Requeued, partly filled, then reset: the buffer comes back with what it holds.
    notices().clear();
    ASSERT_EQ(waveInAddBuffer(in, &headers[0], sizeof(WAVEHDR)), 0u);
    // The position has been running since waveInStart, so progress into the requeued buffer is
    // measured from here. Waiting for just over 1000 more bytes leaves the 32000-byte buffer
    // partly filled when the reset comes.
    MMTIME added{};
    added.wType = TIME_BYTES;
    waveInGetPosition(in, &added, sizeof added);
    ASSERT_TRUE(pumpUntil([&] {
        MMTIME t{};
        t.wType = TIME_BYTES;
        waveInGetPosition(in, &t, sizeof t);
        return t.u.cb > added.u.cb + 1000;
    }, tick));
    ASSERT_EQ(waveInReset(in), 0u);
    // The notices were cleared before requeueing, so this count of one can only be the buffer that
    // the reset returned.
    ASSERT_TRUE(pumpUntil([&] { return count(MM_WIM_DATA) == 1; }));
    EXPECT_EQ(handedBack(MM_WIM_DATA)[0], &headers[0]);
    EXPECT_TRUE(headers[0].dwFlags & WHDR_DONE);
    EXPECT_GT(headers[0].dwBytesRecorded, 0u);
    EXPECT_LT(headers[0].dwBytesRecorded, kInputBytes);
    // The reset also takes the position back to zero, although it had passed 64000 before.
    MMTIME t{};
    t.wType = TIME_BYTES;
    waveInGetPosition(in, &t, sizeof t);
    EXPECT_EQ(t.u.cb, 0u);

    // Both headers can be unprepared now: one came back full in the first round and the other
    // through the reset.
    for (auto& h : headers)
        EXPECT_EQ(waveInUnprepareHeader(in, &h, sizeof(WAVEHDR)), 0u);
    ASSERT_EQ(waveInClose(in), 0u);
    ASSERT_TRUE(pumpUntil([&] { return count(MM_WIM_CLOSE) == 1; }));
    // After the close the handle value is stale, and a call on it must report an invalid handle.
    EXPECT_EQ(waveInStart(in), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
}

TEST_F(Wave, OutputBuffersComeBackInOrderAndReachTheDevice) {
    fs::path out = sandbox() / "played.wav";
    playIntoFile(out);
    WAVEFORMATEX f = pcm(8000, 1, 8);
    HWAVEOUT dev = nullptr;
    ASSERT_EQ(waveOutOpen(&dev, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(window), 0,
                          CALLBACK_WINDOW | WAVE_ALLOWSYNC),
              0u);
    // The two lengths differ and neither is round, so that swapped or padded buffers would change
    // the file compared at the end.
    auto first = noise(6000, 1), second = noise(5001, 2);  // the odd byte of the last buffer is a whole frame
    WAVEHDR headers[2]{};
    headers[0].lpData = reinterpret_cast<LPSTR>(first.data());
    headers[0].dwBufferLength = static_cast<DWORD>(first.size());
    headers[1].lpData = reinterpret_cast<LPSTR>(second.data());
    headers[1].dwBufferLength = static_cast<DWORD>(second.size());
    // A write before the prepare is refused and must not queue the header, or the loop below would
    // write it a second time.
    EXPECT_EQ(waveOutWrite(dev, &headers[0], sizeof(WAVEHDR)), static_cast<MMRESULT>(WAVERR_UNPREPARED));
    for (auto& h : headers) {
        ASSERT_EQ(waveOutPrepareHeader(dev, &h, sizeof(WAVEHDR)), 0u);
        ASSERT_EQ(waveOutWrite(dev, &h, sizeof(WAVEHDR)), 0u);
    }
    // The close is refused while buffers are queued and leaves the device working, since the same
    // handle plays both of them afterwards.
    EXPECT_EQ(waveOutClose(dev), static_cast<MMRESULT>(WAVERR_STILLPLAYING));

    DWORD last = 0;
    bool monotonic = true;
    DWORD heardAtFirstDone = 0;
    onNotice() = [&](HWND, UINT msg, WPARAM, LPARAM) {
        // Only the first done notice is of interest. The position is taken while that notice is
        // handled, and later notices leave the stored value alone.
        if (msg == MM_WOM_DONE && !heardAtFirstDone) {
            MMTIME t{};
            t.wType = TIME_BYTES;
            waveOutGetPosition(dev, &t, sizeof t);
            heardAtFirstDone = t.u.cb;
        }
    };
    ASSERT_TRUE(pumpUntil([&] { return count(MM_WOM_DONE) == 2; }, [&] {
        MMTIME t{};
        t.wType = TIME_BYTES;
        waveOutGetPosition(dev, &t, sizeof t);
        monotonic = monotonic && t.u.cb >= last;
        last = t.u.cb;
        tick();
    }));
    auto done = handedBack(MM_WOM_DONE);
    EXPECT_EQ(done[0], &headers[0]);
    EXPECT_EQ(done[1], &headers[1]);
    EXPECT_TRUE(monotonic);
    // A buffer is done once the device has played it, not when it was handed over.
    EXPECT_GE(heardAtFirstDone, first.size());
    // The same close that failed above succeeds now that both buffers are back.
    ASSERT_EQ(waveOutClose(dev), 0u);
    ASSERT_TRUE(pumpUntil([&] { return count(MM_WOM_CLOSE) == 1; }));
    EXPECT_EQ(count(MM_WOM_OPEN), 1u);

    auto file = readBytes(out);
    // The samples start after 44 bytes: 12 for the RIFF header, 8 + 16 for the format chunk and 8
    // for the data header. From there the file must hold 6000 + 5001 bytes and nothing more.
    ASSERT_GE(file.size(), 44u);
    std::vector<uint8_t> played(file.begin() + 44, file.end());
    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(played, expected);
}

TEST_F(Wave, PauseResetAndCloseHandEverythingBack) {
    playIntoFile(sandbox() / "halted.wav");
    WAVEFORMATEX f = pcm(11025, 2, 16);
    HWAVEOUT dev = nullptr;
    ASSERT_EQ(waveOutOpen(&dev, 0, &f, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
    // Two seconds of sound: 11025 frames of 4 bytes are 44100 bytes a second, 88200 in all. That
    // is far more than the 1000 frames waited for below, so the reset cuts into a buffer still
    // playing.
    std::vector<char> bytes(f.nAvgBytesPerSec * 2);
    WAVEHDR h{};
    h.lpData = bytes.data();
    h.dwBufferLength = static_cast<DWORD>(bytes.size());
    // Marked prepared by hand, as a caller may do.
    h.dwFlags = WHDR_PREPARED;
    ASSERT_EQ(waveOutWrite(dev, &h, sizeof h), 0u);
    ASSERT_TRUE(pumpUntil([&] {
        MMTIME t{};
        t.wType = TIME_SAMPLES;
        waveOutGetPosition(dev, &t, sizeof t);
        return t.u.sample > 1000;
    }, tick));
    // Resetting from the paused state is the harder case: the buffer must come back although the
    // device is not moving.
    ASSERT_EQ(waveOutPause(dev), 0u);
    ASSERT_EQ(waveOutReset(dev), 0u);
    // Handed back at once: the buffer may go now.
    EXPECT_TRUE(h.dwFlags & WHDR_DONE);
    EXPECT_FALSE(h.dwFlags & WHDR_INQUEUE);
    // The same position was read in samples before; asked for in milliseconds it must be zero as
    // well after the reset.
    MMTIME t{};
    t.wType = TIME_MS;
    ASSERT_EQ(waveOutGetPosition(dev, &t, sizeof t), 0u);
    EXPECT_EQ(t.u.ms, 0u);
    EXPECT_EQ(waveOutUnprepareHeader(dev, &h, sizeof h), 0u);
    // The caller owns the memory again and may reuse it while the device is still open.
    bytes.assign(bytes.size(), 0x77);
    ASSERT_EQ(waveOutClose(dev), 0u);
    ASSERT_TRUE(pumpUntil([&] { return count(MM_WOM_CLOSE) == 1; }));
    // The reset and the close together give one done notice, not one each.
    EXPECT_EQ(count(MM_WOM_DONE), 1u);
    EXPECT_EQ(waveOutWrite(dev, &h, sizeof h), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
}

TEST_F(Wave, OpenRefusesFormatsDevicesAndCallbacksItCannotServe) {
    playIntoFile(sandbox() / "refused.wav");
    WAVEFORMATEX twelveBits = pcm(11025, 1, 16);
    twelveBits.wBitsPerSample = 12;
    WAVEFORMATEX misaligned = pcm(11025, 2, 16);
    // Two 16-bit channels need 2 * 16 / 8 = 4 bytes a frame, so 2 contradicts the other fields.
    misaligned.nBlockAlign = 2;
    WAVEFORMATEX nine = pcm(11025, 9, 16);
    WAVEFORMATEX compressed = pcm(11025, 1, 16);
    compressed.wFormatTag = 2;
    WAVEFORMATEX good = pcm(22050, 2, 16);
    // One call of waveOutOpen and the result it must give. The rows about devices and flags use
    // the good format, so that nothing but the device or the flag can be the reason for the
    // answer.
    struct Case {
        const char* name;
        const WAVEFORMATEX* format;
        UINT device;
        DWORD flags;
        MMRESULT result;
    };
    const Case cases[] = {
        {"12 bits", &twelveBits, WAVE_MAPPER, CALLBACK_NULL, WAVERR_BADFORMAT},
        {"block misaligned", &misaligned, WAVE_MAPPER, CALLBACK_NULL, WAVERR_BADFORMAT},
        {"nine channels", &nine, WAVE_MAPPER, CALLBACK_NULL, WAVERR_BADFORMAT},
        {"not PCM", &compressed, WAVE_MAPPER, CALLBACK_NULL, WAVERR_BADFORMAT},
        {"second device", &good, 1, CALLBACK_NULL, MMSYSERR_BADDEVICEID},
        {"function callback", &good, WAVE_MAPPER, 0x00030000, MMSYSERR_INVALFLAG},
        {"query", &good, WAVE_MAPPER, WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
    };
    for (const Case& c : cases) {
        HWAVEOUT out = nullptr;
        EXPECT_EQ(waveOutOpen(&out, c.device, c.format, 0, 0, c.flags), c.result) << c.name;
        // The handle stays null in every row, the query included: it succeeds but opens no device.
        EXPECT_EQ(out, nullptr) << c.name;
    }
}

TEST_F(Wave, TroubleIsRecoveredOnceElseTheDeviceEndsAsIfClosed) {
    // How a fake stream misbehaves and what must follow: the number of failures it reports,
    // whether it can be recovered, and whether the device ends by itself. One failure is survived
    // if recoverable; a second in a row is not.
    struct Case {
        const char* name;
        int failures;
        bool recoverable;
        bool ends;
    };
    const Case cases[] = {
        {"one underrun", 1, true, false},
        {"twice in a row", 2, true, true},
        {"gone for good", 1, false, true},
    };
    WAVEFORMATEX f = pcm(8000, 1, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices().clear();
        // The options are built anew for each stream that is opened. Here the case is captured by
        // value, so the factory does not depend on the loop variable.
        useFakeStreams([c](const lh::winmm::PcmRequest&) {
            FakeStream::Options o;
            o.failures = c.failures;
            o.error = -ENODEV;
            o.recoverable = c.recoverable;
            return o;
        });
        HWAVEOUT dev = nullptr;
        ASSERT_EQ(waveOutOpen(&dev, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
        std::vector<char> a(4000), b(4000);
        WAVEHDR headers[2]{};
        headers[0].lpData = a.data();
        headers[1].lpData = b.data();
        // Paused while both are queued: a stream that fails at once would end the
        // device before the second write otherwise.
        ASSERT_EQ(waveOutPause(dev), 0u);
        for (auto& h : headers) {
            h.dwBufferLength = 4000;
            ASSERT_EQ(waveOutPrepareHeader(dev, &h, sizeof h), 0u);
            ASSERT_EQ(waveOutWrite(dev, &h, sizeof h), 0u);
        }
        ASSERT_EQ(waveOutRestart(dev), 0u);
        // Both buffers come back in all three cases, whether they were played or the device ended
        // under them.
        ASSERT_TRUE(pumpUntil([&] { return count(MM_WOM_DONE) == 2; }));
        if (c.ends) {
            ASSERT_TRUE(pumpUntil([&] { return count(MM_WOM_CLOSE) == 1; }));
            // The device is gone but its handle is not closed yet, so a write reports a missing
            // driver and not an invalid handle. The application still has to call waveOutClose,
            // which succeeds below.
            EXPECT_EQ(waveOutWrite(dev, &headers[0], sizeof(WAVEHDR)), static_cast<MMRESULT>(MMSYSERR_NODRIVER));
        }
        ASSERT_EQ(waveOutClose(dev), 0u);
        ASSERT_TRUE(pumpUntil([&] { return count(MM_WOM_CLOSE) == 1; }));
        // One more turn of the message loop gives a second close notice the chance to arrive
        // before they are counted.
        pumpOnce();
        EXPECT_EQ(count(MM_WOM_CLOSE), 1u) << "one close notice, however the device ended";
    }
    // Recording the same way; a recovered recording is started again.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("input: ") + c.name);
        notices().clear();
        // Declared inside the loop, so it counts the starts of one case only. The factory below
        // captures by reference and hands its address to the stream.
        int starts = 0;
        useFakeStreams([&](const lh::winmm::PcmRequest&) {
            FakeStream::Options o;
            o.failures = c.failures;
            o.error = -EPIPE;
            o.recoverable = c.recoverable;
            o.starts = &starts;
            return o;
        });
        HWAVEIN dev = nullptr;
        ASSERT_EQ(waveInOpen(&dev, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
        std::vector<char> a(4000), b(4000);
        WAVEHDR headers[2]{};
        headers[0].lpData = a.data();
        headers[1].lpData = b.data();
        for (auto& h : headers) {
            h.dwBufferLength = 4000;
            ASSERT_EQ(waveInPrepareHeader(dev, &h, sizeof h), 0u);
            ASSERT_EQ(waveInAddBuffer(dev, &h, sizeof h), 0u);
        }
        ASSERT_EQ(waveInStart(dev), 0u);
        ASSERT_TRUE(pumpUntil([&] { return count(MM_WIM_DATA) == 2; }));
        if (c.ends) {
            ASSERT_TRUE(pumpUntil([&] { return count(MM_WIM_CLOSE) == 1; }));
        } else {
            // The second buffer must be completely filled in spite of the failure, which shows
            // that recording really went on after the recovery.
            EXPECT_EQ(headers[1].dwBytesRecorded, 4000u);
            EXPECT_EQ(starts, 2) << "waveInStart, then once more after the recovery";
        }
        // Reset and close must succeed even on a device that has already ended by itself.
        ASSERT_EQ(waveInReset(dev), 0u);
        ASSERT_EQ(waveInClose(dev), 0u);
        ASSERT_TRUE(pumpUntil([&] { return count(MM_WIM_CLOSE) == 1; }));
    }
}

TEST_F(Wave, NoticesReachAWindowWhoseThreadIsInAModalLoop) {
    playIntoFile(sandbox() / "modal.wav");
    WAVEFORMATEX f = pcm(8000, 1, 8);
    HWAVEOUT dev = nullptr;
    ASSERT_EQ(waveOutOpen(&dev, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
    // 800 bytes at 8000 a second last a tenth of a second, so the buffer finishes after a few
    // turns of the modal loop.
    std::vector<char> bytes(800);
    WAVEHDR h{};
    h.lpData = bytes.data();
    h.dwBufferLength = static_cast<DWORD>(bytes.size());
    ASSERT_EQ(waveOutPrepareHeader(dev, &h, sizeof h), 0u);
    ASSERT_EQ(waveOutWrite(dev, &h, sizeof h), 0u);

    // The chooser's modal loop runs the clock on; the device's notice, handled
    // inside that loop, cancels the chooser.
    lh::win32::headless::setAnswerHook([](const lh::win32::headless::PromptCall&) {
        return lh::win32::headless::kShowPrompt;
    });
    HWND chooser = nullptr;
    // Called with the modal window while its loop is idle. It notes the window for the notice
    // handler and moves the clock, which nothing else does while acmFormatChooseA has not
    // returned.
    onIdle() = [&](HWND modal) {
        chooser = modal;
        tick();
        Sleep(1);
        // Keeps the loop turning, so that it comes back here while the clock runs.
        PostMessageA(window, WM_NULL, 0, 0);
    };
    onNotice() = [&](HWND, UINT msg, WPARAM, LPARAM) {
        // The handler needs the chooser's handle, so a done notice that came before the first idle
        // call would cancel nothing.
        if (msg == MM_WOM_DONE && chooser)
            PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    };
    // WAVEFORMATEX is 18 bytes long with its cbSize field, so this buffer holds exactly one with
    // no extra data. The chooser starts from it because of the style flag below.
    std::vector<uint8_t> format(18);
    WAVEFORMATEX current = pcm(11025, 1, 8);
    std::memcpy(format.data(), &current, sizeof current);
    ACMFORMATCHOOSEA c{};
    c.cbStruct = sizeof c;
    c.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
    c.hwndOwner = window;
    c.pwfx = reinterpret_cast<LPWAVEFORMATEX>(format.data());
    c.cbwfx = 18;
    // Cancelled is the proof that the notice got through: the cancel command is posted nowhere but
    // in the notice handler. The done count is therefore checked at once, without pumping any
    // further.
    EXPECT_EQ(acmFormatChooseA(&c), static_cast<MMRESULT>(ACMERR_CANCELED));
    EXPECT_EQ(count(MM_WOM_DONE), 1u);
    EXPECT_NE(chooser, nullptr);
    ASSERT_EQ(waveOutClose(dev), 0u);
}

}  // namespace
