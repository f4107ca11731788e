// The voice-note recorder on the sound layer's file-backed devices and the
// virtual clock: whole input buffers, the share kept before Stop, the
// alignment of odd formats, the format chooser, the WAV written, and the
// closing paths (cancel while recording or playing, failed writes, no device).
#include "slide_show/VoiceNote.h"

#include "SlideShowTesting.h"
#include "SoundTesting.h"
#include "slide_show/SlideShowSession.h"
#include "winmm/acm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using namespace slide_show;

// Takes the dialog's place and keeps the last thing the recorder told it. `ended` starts at -1
// because both real results are used, 0 for no note and 1 for a saved one, so -1 can only mean
// that End has not been called.
struct View : VoiceNoteView {
    HWND window = nullptr;
    std::string fields[2];
    std::map<std::string, bool> buttons;
    int ended = -1;
    // Tick count at End. It follows the virtual clock while that is on, so a test can measure a
    // closing delay exactly.
    DWORD endedAt = 0;
    HWND Window() const override { return window; }
    void SetFieldText(int field, const char* text) override { fields[field] = text; }
    void EnableButton(const char* name, bool on) override { buttons[name] = on; }
    void End(int result) override {
        ended = result;
        endedAt = GetTickCount();
    }
};

// A modal dialog or menu sends WM_ENTERIDLE to its owner when its queue is empty, with its window
// in lParam. Passing that on to the test's hook lets a test send keys while the call that opened
// the dialog has not yet returned.
LRESULT CALLBACK viewProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_ENTERIDLE && soundtest::onIdle()) {
        soundtest::onIdle()(reinterpret_cast<HWND>(lp));
        return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
}

// Turns a Windows path into one the standard library can open: the drive is dropped and the
// slashes are turned, so C:\tmp\a.wav becomes /tmp/a.wav.
std::string hostPath(const char* windows) {
    std::string s = windows;
    if (s.size() > 2 && s[1] == ':')
        s = s.substr(2);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

// A file that cannot be opened gives an empty vector, which riffChunks then turns into an empty
// list.
std::vector<uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads four bytes, lowest first: 00 7D 00 00 gives 32000. Each byte is widened before its shift,
// so a high top byte does not land in a signed int's sign bit.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct Chunk {
    std::string id;
    std::vector<uint8_t> body;
};

// The chunks inside the file's RIFF "WAVE" chunk.
std::vector<Chunk> riffChunks(const std::vector<uint8_t>& file) {
    std::vector<Chunk> out;
    // The length test comes first because the others read up to byte 12. RIFF's size field leaves
    // out its own 8-byte header, so a 158-byte file must say 150; a file cut short or with bytes
    // left over gives no chunks.
    if (file.size() < 12 || std::string(file.begin(), file.begin() + 4) != "RIFF" ||
        std::string(file.begin() + 8, file.begin() + 12) != "WAVE" || le32(&file[4]) + 8 != file.size())
        return out;
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = le32(&file[at + 4]);
        // A chunk that claims more than the file holds ends the walk; those found before it are
        // still returned.
        if (at + 8 + size > file.size())
            break;
        out.push_back({std::string(file.begin() + long(at), file.begin() + long(at) + 4),
                       std::vector<uint8_t>(file.begin() + long(at) + 8, file.begin() + long(at) + 8 + size)});
        // RIFF pads an odd body to an even length without counting the pad in the size: a 5-byte
        // body moves the position on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return out;
}

// Gives each test a window to own the recorder's dialogs, a known input file and a clock that
// moves only as the test pumps. Tests call start() themselves, so that they can change the devices
// before Init looks for them.
class VoiceNoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        slideshow_test::bindResources();
        WNDCLASSA wc{};
        wc.lpfnWndProc = viewProc;
        wc.lpszClassName = "VoiceNoteView";
        RegisterClassA(&wc);
        view_.window = CreateWindowExA(0, wc.lpszClassName, "Voice note", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                       nullptr, nullptr, nullptr, nullptr);
        // Index 0 is the finished note, index 1 the raw samples kept while the dialog is open.
        GetVoiceNoteTempPath(note_, 0);
        GetVoiceNoteTempPath(data_, 1);
        // A note left by an earlier run would spoil the check that a cancelled recording leaves
        // none.
        DeleteFileA(note_);
        raw_ = soundtest::sandbox() / "voice_in.raw";
        input_.resize(400000);  // over 8 seconds in every format the tests record
        // i * 7 alone repeats every 256 bytes; the i / 251 term shifts each repeat (byte 0 is 0,
        // byte 256 is 1), so a lost or doubled stretch shows up when the note is compared with the
        // input.
        for (size_t i = 0; i < input_.size(); ++i)
            input_[i] = uint8_t(i * 7 + i / 251);
        std::ofstream(raw_, std::ios::binary).write(reinterpret_cast<const char*>(input_.data()), long(input_.size()));
        soundtest::recordFromFile(raw_);
        lh::win32::useVirtualClock(true);
        headless::clearPromptCalls();
    }
    void TearDown() override {
        // The recorder goes first, as it was given a pointer to the view whose window is destroyed
        // below.
        recorder_.reset();
        lh::win32::useVirtualClock(false);
        DestroyWindow(view_.window);
        DeleteFileA(note_);
        ResLibrary::Unload();
        // The environment belongs to the whole process, so a device set for this test would carry
        // over into the next.
        unsetenv("LH_ALSA_DEVICE");
    }
    void start() {
        // Assigning straight away would build the new recorder while the old one still existed;
        // the reset ends the old one first.
        recorder_.reset();
        recorder_ = std::make_unique<VoiceRecorder>(&view_);
        recorder_->Init();
    }
    // Runs the window's queue with the clock moving on 10 ms a round. While
    // recording, each step waits until the input device has taken what the
    // last one let through, so that it never falls so far behind that it
    // drops samples (a device that cannot move is waited for at most 2 s).
    bool runUntil(const std::function<bool()>& done) {
        // A value no real position is expected to have, so the first look does not count as a
        // standstill.
        DWORD lastPosition = DWORD(-1);
        int waited = 0;
        return soundtest::pumpUntil(done, [&] {
            if (recorder_ && recorder_->GetState() == VoiceRecorder::Recording && recorder_->InputDevice()) {
                MMTIME t{};
                t.wType = TIME_BYTES;
                waveInGetPosition(recorder_->InputDevice(), &t, sizeof t);
                // Position 0 is let through because the device has not begun to count and needs
                // the clock to move. Otherwise an unchanged position sleeps 1 ms and leaves the
                // clock alone; at the 2000th such look the clock moves anyway and the count starts
                // again.
                if (t.u.cb == lastPosition && t.u.cb != 0 && ++waited < 2000) {
                    Sleep(1);
                    return;
                }
                lastPosition = t.u.cb;
                waited = 0;
            }
            lh::win32::advanceVirtualClock(10);
        });
    }
    // Milliseconds of virtual time, passed in 10 ms steps: 600 takes 60 rounds, however long they
    // really last.
    void runFor(DWORD ms) {
        const DWORD until = GetTickCount() + ms;
        runUntil([&] { return GetTickCount() >= until; });
    }
    uintmax_t dataSize() {
        std::error_code ec;
        const auto n = fs::file_size(hostPath(data_), ec);
        // On failure file_size returns the largest uintmax_t, which would pass every "at least
        // 32000" wait; a missing file must count as 0.
        return ec ? 0 : n;
    }

    // Declared before recorder_, so it is destroyed after it.
    View view_;
    std::unique_ptr<VoiceRecorder> recorder_;
    char note_[MAX_PATH] = "", data_[MAX_PATH] = "";
    fs::path raw_;
    std::vector<uint8_t> input_;
};

TEST_F(VoiceNoteTest, StopKeepsOnlyWhatWasRecordedBeforeItAndTheWavHoldsIt) {
    start();
    EXPECT_EQ(view_.buttons["audio_play"], false);
    EXPECT_EQ(view_.buttons["audio_stop"], false);
    EXPECT_EQ(view_.buttons["audio_save"], false);
    EXPECT_EQ(view_.buttons["audio_record"], true);
    EXPECT_EQ(view_.fields[1], "PCM: 11.025 kHz, 8 Bit, Mono");
    const DWORD t0 = GetTickCount();
    recorder_->OnCommand(kCmdVoiceRecord);
    ASSERT_EQ(recorder_->GetState(), VoiceRecorder::Recording);
    EXPECT_EQ(recorder_->InputBufferLength(), 32000u);
    EXPECT_EQ(view_.buttons["audio_stop"], true);
    EXPECT_EQ(view_.buttons["audio_record"], false);
    // About 2.9 seconds fill the first buffer (the device starts counting with its first read).
    ASSERT_TRUE(runUntil([&] { return dataSize() >= 32000; }));
    // Samples reach the file a whole buffer at a time, so the wait ends on exactly one buffer.
    EXPECT_EQ(dataSize(), 32000u);
    // 32000 bytes at 11025 a second last about 2902 ms; the bound leaves some 50 ms of slack.
    EXPECT_GE(GetTickCount() - t0, 2850u);
    EXPECT_NE(view_.fields[0].find("Recording"), std::string::npos) << view_.fields[0];
    runFor(600);
    recorder_->OnCommand(kCmdVoiceStop);
    // Stop does not end the recording at once: the state stays Recording until the buffer in
    // progress comes back.
    ASSERT_TRUE(runUntil([&] { return recorder_->GetState() == VoiceRecorder::Idle; }));
    // The second buffer came back about 2.9 s after the first; the 0.6 s before the stop are kept of it.
    const uint64_t recorded = recorder_->RecordedLength();
    // 600 ms at 11025 bytes a second is 6615 bytes; the two bounds allow roughly 100 ms either
    // way.
    EXPECT_GT(recorded, 32000u + 5500);
    EXPECT_LT(recorded, 32000u + 7700);
    EXPECT_EQ(view_.buttons["audio_save"], true);
    EXPECT_EQ(view_.buttons["audio_play"], true);
    EXPECT_EQ(view_.buttons["audio_stop"], false);

    recorder_->OnCommand(kCmdVoiceSave);
    EXPECT_EQ(view_.ended, 1);
    const std::vector<Chunk> chunks = riffChunks(readAll(hostPath(note_)));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].id, "fmt ");
    EXPECT_EQ(chunks[0].body.size(), 18u);  // the largest format the compression manager knows
    // Low byte of the format tag; 1 is WAVE_FORMAT_PCM.
    EXPECT_EQ(chunks[0].body[0], 1);
    EXPECT_EQ(chunks[1].id, "fact");
    EXPECT_EQ(le32(chunks[1].body.data()), recorded);  // one byte a sample at 11025 bytes a second
    EXPECT_EQ(chunks[2].id, "data");
    ASSERT_EQ(chunks[2].body.size(), recorded);
    // Comparing from the input's first byte also proves that nothing was lost at the start or
    // between the two buffers.
    EXPECT_TRUE(std::equal(chunks[2].body.begin(), chunks[2].body.end(), input_.begin()));
    // The samples' file goes with the dialog.
    EXPECT_EQ(GetFileAttributesA(data_), INVALID_FILE_ATTRIBUTES);
}

TEST_F(VoiceNoteTest, AnAlignmentThatDoesNotDivideTheBufferRecordsWholeBlocks) {
    start();
    // Three channels of 16 bits make a 6-byte block, and 32000 / 6 leaves 2 over, so the buffer
    // must shrink to 5333 blocks, 31998 bytes.
    recorder_->SetFormatForTesting({WAVE_FORMAT_PCM, 3, 8000, 48000, 6, 16, 0});
    recorder_->OnCommand(kCmdVoiceRecord);
    ASSERT_EQ(recorder_->GetState(), VoiceRecorder::Recording);
    EXPECT_EQ(recorder_->InputBufferLength(), 31998u);
    ASSERT_TRUE(runUntil([&] { return dataSize() >= 31998; }));
    runFor(300);
    recorder_->OnCommand(kCmdVoiceStop);
    ASSERT_TRUE(runUntil([&] { return recorder_->GetState() == VoiceRecorder::Idle; }));
    EXPECT_GT(recorder_->RecordedLength(), 31998u);
    // The part kept before Stop is cut by time, so it too has to be brought to a block boundary.
    EXPECT_EQ(recorder_->RecordedLength() % 6, 0u);
}

TEST_F(VoiceNoteTest, TheSameFormatKeepsTheRecordingAnotherDiscardsIt) {
    start();
    recorder_->OnCommand(kCmdVoiceRecord);
    ASSERT_TRUE(runUntil([&] { return dataSize() >= 32000; }));
    recorder_->OnCommand(kCmdVoiceStop);
    ASSERT_TRUE(runUntil([&] { return recorder_->GetState() == VoiceRecorder::Idle; }));
    const uint64_t recorded = recorder_->RecordedLength();
    ASSERT_GT(recorded, 0u);
    // Lets the format chooser really open, so that the keys below reach it.
    headless::setAnswerHook([](const headless::PromptCall&) { return headless::kShowPrompt; });
    // Runs the chooser with one key for each idle message, so a key is sent after the one before
    // it has been handled.
    auto choose = [&](std::vector<UINT> keys) {
        size_t next = 0;
        soundtest::onIdle() = [&](HWND) {
            if (next < keys.size())
                headless::keyPress(keys[next++]);
        };
        recorder_->OnCommand(kCmdVoiceFormat);
        // The hook refers to this lambda's locals and must be gone before they are.
        soundtest::onIdle() = nullptr;
    };
    // Return alone accepts the format already selected; Down first moves to another one.
    choose({VK_RETURN});
    EXPECT_EQ(recorder_->RecordedLength(), recorded);
    EXPECT_EQ(view_.buttons["audio_save"], true);
    choose({VK_DOWN, VK_RETURN});
    headless::setAnswerHook({});
    EXPECT_EQ(recorder_->RecordedLength(), 0u);
    EXPECT_NE(recorder_->Format().nSamplesPerSec * recorder_->Format().nBlockAlign, 11025u);
    EXPECT_EQ(view_.buttons["audio_save"], false);
    EXPECT_EQ(view_.buttons["audio_play"], false);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(view_.fields[1].rfind("PCM: ", 0), 0u);
    EXPECT_NE(view_.fields[1], "PCM: 11.025 kHz, 8 Bit, Mono");
}

TEST_F(VoiceNoteTest, CancelWaitsForTheRecordingAndGivesPlaybackFiftyMilliseconds) {
    start();
    recorder_->OnCommand(kCmdVoiceRecord);
    // One second, and 600 ms more after Cancel, stay well short of the 2.9 seconds the first
    // buffer takes.
    runFor(1000);
    recorder_->OnCommand(kCmdVoiceCancel);
    runFor(600);
    // The buffer in progress has not come back: the dialog is still open.
    EXPECT_EQ(view_.ended, -1);
    ASSERT_TRUE(runUntil([&] { return view_.ended != -1; }));
    EXPECT_EQ(view_.ended, 0);
    EXPECT_EQ(recorder_->GetState(), VoiceRecorder::Idle);
    EXPECT_EQ(GetFileAttributesA(data_), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(note_), INVALID_FILE_ATTRIBUTES);

    // A recording played back, then cancelled: closed about 50 ms later.
    view_.ended = -1;
    start();
    recorder_->OnCommand(kCmdVoiceRecord);
    ASSERT_TRUE(runUntil([&] { return dataSize() >= 32000; }));
    recorder_->OnCommand(kCmdVoiceStop);
    ASSERT_TRUE(runUntil([&] { return recorder_->GetState() == VoiceRecorder::Idle; }));
    soundtest::playIntoFile(soundtest::sandbox() / "voice_out.wav");
    recorder_->OnCommand(kCmdVoicePlay);
    ASSERT_EQ(recorder_->GetState(), VoiceRecorder::Playing);
    // The recording lasts at least 2.9 seconds, so playback is still running when Cancel comes.
    runFor(500);
    const DWORD asked = GetTickCount();
    recorder_->OnCommand(kCmdVoiceCancel);
    EXPECT_EQ(view_.ended, -1);
    ASSERT_TRUE(runUntil([&] { return view_.ended != -1; }));
    EXPECT_EQ(view_.ended, 0);
    EXPECT_GE(view_.endedAt - asked, 50u);
    // Three clock steps of 10 ms are allowed over the 50.
    EXPECT_LE(view_.endedAt - asked, 80u);
}

TEST_F(VoiceNoteTest, AFailedWriteEndsWithoutANote) {
    start();
    recorder_->OnCommand(kCmdVoiceRecord);
    ASSERT_TRUE(runUntil([&] { return dataSize() >= 32000; }));
    recorder_->OnCommand(kCmdVoiceStop);
    ASSERT_TRUE(runUntil([&] { return recorder_->GetState() == VoiceRecorder::Idle; }));
    // A folder stands where the note would go: it cannot be written.
    fs::create_directory(hostPath(note_));
    recorder_->OnCommand(kCmdVoiceSave);
    EXPECT_EQ(view_.ended, 0);
    // The failed save must leave alone what stood at the note's path.
    EXPECT_TRUE(fs::is_directory(hostPath(note_)));
    // TearDown's DeleteFileA does not remove folders, so this one would block the notes of later
    // tests.
    fs::remove(hostPath(note_));

    // The writer into a folder that is not there leaves nothing, and refuses
    // a length past what RIFF's 32-bit sizes hold before it writes anything.
    const fs::path missing = soundtest::sandbox() / "no such folder";
    fs::remove_all(missing);
    const fs::path samples = soundtest::sandbox() / "samples.raw";
    std::ofstream(samples, std::ios::binary) << std::string(100, 'x');
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    // The second length fits 32 bits by itself, but only 15 more bytes would, and the "WAVE" tag
    // and the chunk headers need more than that.
    struct Case {
        const char* what;
        fs::path out;
        uint64_t length;
    } cases[] = {{"missing folder", missing / "note.wav", 100},
                 {"too long for RIFF", soundtest::sandbox() / "huge.wav", 0xFFFFFFF0ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The samples file holds 100 bytes in both cases, so the second refusal has to come from
        // the stated length.
        WavFileWriter writer(soundtest::windowsPath(samples).c_str(), c.length);
        writer.SetFormat(&format, sizeof format);
        EXPECT_EQ(writer.Write(soundtest::windowsPath(c.out).c_str()), 0);
        EXPECT_FALSE(fs::exists(c.out));
    }
}

TEST_F(VoiceNoteTest, NoInputDeviceSaysSoAndOffersNothing) {
    // Must come before start(), since Init is what finds the device missing and says so.
    soundtest::noDevice();
    start();
    char text[256] = "";
    // The expected text is loaded from the resources, so the check does not depend on its wording.
    ResLibrary::LoadString(7019, text, sizeof text);
    bool told = false;
    for (const auto& call : headless::promptCalls())
        told = told || (call.kind == headless::PromptKind::MessageBox && call.text == text);
    EXPECT_TRUE(told);
    for (const char* name : {"audio_play", "audio_stop", "audio_record", "audio_setting", "audio_save"})
        EXPECT_FALSE(view_.buttons[name]) << name;
    // Sent straight to the recorder, past the disabled button: it must refuse by itself.
    recorder_->OnCommand(kCmdVoiceRecord);
    EXPECT_EQ(recorder_->GetState(), VoiceRecorder::Idle);
}

}  // namespace
