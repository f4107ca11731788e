// The voice-note dialog run in the browser's skin over a file-backed input
// device: what it shows when it opens, a note recorded and saved (result 1
// and the note file), and a cancel that leaves no note (result 0).
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "slide_show/SlideShowOptionsDialog.h"
#include "slide_show/SlideShowSession.h"
#include "slide_show/VoiceNoteDialog.h"
#include "support/ModuleShell.h"
#include "trellui/TrelluiDriver.h"
#include "util/ShellOps.h"
#include "win32/sync.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace browser;
using namespace slide_show;

namespace shell_test {

namespace {

namespace fs = std::filesystem;

// Turns the Windows path in note_ into one that std::ifstream can open on the host: the drive
// prefix goes and backslashes become slashes, so "C:\tmp\a.wav" gives "/tmp/a.wav". A path with no
// drive keeps its full length.
std::string hostPath(const char* windows) {
    std::string s = windows;
    if (s.size() > 2 && s[1] == ':')
        s = s.substr(2);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

class VoiceNoteDialogTest : public ShellFixture {
protected:
    // The input file, the ALSA configuration and LH_ALSA_DEVICE are all in place before the base
    // SetUp runs. XDG_CONFIG_HOME must already be set by then, because a path cannot be built from
    // a null getenv result.
    void SetUp() override {
        // Input from a raw file through ALSA's file plugin; each test is a process
        // of its own, so ALSA reads this configuration when it is first used.
        const fs::path raw = Sandbox() / "voice.raw";
        // At 11,025 one-byte samples a second this is about 18 seconds of input. The temporary
        // stream closes at the end of the statement, so the file is complete before ALSA reads it.
        std::ofstream(raw, std::ios::binary) << std::string(200000, '\x40');
        const fs::path alsa = fs::path(std::getenv("XDG_CONFIG_HOME")) / "alsa";
        fs::create_directories(alsa);
        // The null slave means no sound hardware is needed: captured samples come from "infile",
        // while "file" only takes what would be played.
        std::ofstream(alsa / "asoundrc") << "pcm.lh_capture {\n  type file\n  slave.pcm null\n  file \"/dev/null\"\n"
                                         << "  infile \"" << raw.string() << "\"\n  format raw\n}\n";
        setenv("LH_ALSA_DEVICE", "lh_capture", 1);
        ShellFixture::SetUp();
        RegisterSlideShowDialogs();
        Activate();
        // A note left by an earlier run would break the cancel test and could make the save test
        // pass wrongly, so it is deleted first.
        GetVoiceNoteTempPath(note_, 0);
        DeleteFileA(note_);
    }
    void TearDown() override {
        // The hook refers to run's own parameter, which is gone once run returns, so it must be
        // cleared before anything else can open a modal loop. The clock is reset here too, because
        // a failed ASSERT in a drive returns before the drive's own reset.
        lh::trellui::setModalLoopHook(nullptr);
        lh::win32::useVirtualClock(false);
        BrowserScreenSet::SetDialogMaker(5, nullptr);
        BrowserScreenSet::SetDialogMaker(9, nullptr);
        DeleteFileA(note_);
        ShellFixture::TearDown();
        unsetenv("LH_ALSA_DEVICE");
    }
    // Opens the dialog and calls the drive from the modal loop hook, then returns the dialog's
    // result. An ASSERT inside a drive leaves only the drive, so the test body goes on to its own
    // checks.
    int run(std::function<void(VoiceNoteDialog&)> drive) {
        lh::trellui::setModalLoopHook([&](HWND, const char* name) {
            EXPECT_STREQ(name, kScreenAudio);
            auto* dialog = dynamic_cast<VoiceNoteDialog*>(ScreenSet().GetScreen(9));
            ASSERT_NE(dialog, nullptr);
            drive(*dialog);
            // The screen set is asked first, because a drive that closed the dialog may have left
            // the pointer dangling. Result 9 differs from the 0 and 1 the tests expect, so a
            // dialog left open fails them.
            if (ScreenSet().GetScreen(9) && IsWindow(dialog->Window()))
                TrlEndDialogWith(name, 9);  // the drive left the dialog open
        });
        RunBrowserSkinDialog();
        return TrlRunDialog(g_BrowserFrame, kScreenAudio);
    }
    static std::string text(HWND window) {
        char buffer[256] = "";
        GetWindowTextA(window, buffer, sizeof buffer);
        return buffer;
    }
    static bool enabled(VoiceNoteDialog& d, const char* name) {
        return IsWindowEnabled(TrlFindControl(d.Window(), name)) != FALSE;
    }
    // The dialog's own loop stands still while the drive runs: the drive pumps,
    // moving the clock on as far as the input device has taken it.
    void pumpUntil(const std::function<bool()>& done, VoiceRecorder* r) {
        // No position has been read yet; this value keeps the first reading from looking like a
        // stalled device.
        DWORD last = DWORD(-1);
        // The bound stops a condition that never comes true from hanging the test. Giving up is
        // silent, so callers check the state again afterwards.
        for (int round = 0; round < 200000 && !done(); ++round) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            if (r && r->GetState() == VoiceRecorder::Recording && r->InputDevice()) {
                MMTIME t{};
                t.wType = TIME_BYTES;
                waveInGetPosition(r->InputDevice(), &t, sizeof t);
                // An unchanged, non-zero position means the device has not caught up, so real time
                // passes and the clock stands still. For readings 0, 0, 441, 441 the clock moves
                // on after the first three and waits at the fourth. Zero is exempt, so the clock
                // can run before the first bytes arrive.
                if (t.u.cb == last && t.u.cb != 0) {
                    Sleep(1);
                    continue;
                }
                last = t.u.cb;
            }
            lh::win32::advanceVirtualClock(10);
        }
    }
    char note_[MAX_PATH] = "";
};

}  // namespace

TEST_F(VoiceNoteDialogTest, OpensWithTheFormatAndOnlyRecordingOffered) {
    std::string device, status, record;
    // Each flag starts as the opposite of what is expected, so a drive that never ran cannot pass.
    bool play = true, save = true, stop = true, recordOn = false;
    const int result = run([&](VoiceNoteDialog& d) {
        device = text(d.FieldWindow(1));
        status = text(d.FieldWindow(0));
        record = text(TrlFindControl(d.Window(), "audio_record"));
        play = enabled(d, "audio_play");
        save = enabled(d, "audio_save");
        stop = enabled(d, "audio_stop");
        recordOn = enabled(d, "audio_record");
        // The fields are read-only.
        EXPECT_TRUE(GetWindowLongA(d.FieldWindow(0), GWL_STYLE) & ES_READONLY);
        // The close caption fits its button.
        HWND close = TrlFindControl(d.Window(), "audio_close");
        RECT r = {};
        GetClientRect(close, &r);
        HDC dc = GetDC(close);
        HGDIOBJ old = nullptr;
        // A fresh DC holds the system font, so the button's own font is selected before measuring.
        // A null answer means the button uses the system font anyway.
        if (HFONT font = reinterpret_cast<HFONT>(SendMessageA(close, WM_GETFONT, 0, 0)))
            old = SelectObject(dc, font);
        SIZE extent = {};
        GetTextExtentPoint32A(dc, "Close", 5, &extent);
        if (old)
            SelectObject(dc, old);
        ReleaseDC(close, dc);
        EXPECT_GE(r.right, extent.cx);
        d.OnCommand(kCmdVoiceCancel, 0, 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(device, "PCM: 11.025 kHz, 8 Bit, Mono");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the status open.
    EXPECT_EQ(status.rfind("Recorded: 0 bytes", 0), 0u) << status;
    EXPECT_FALSE(play);
    EXPECT_FALSE(save);
    EXPECT_FALSE(stop);
    EXPECT_TRUE(recordOn);
    EXPECT_EQ(GetFileAttributesA(note_), INVALID_FILE_ATTRIBUTES);
}

TEST_F(VoiceNoteDialogTest, ARecordedNoteIsSavedAndTheDialogAnswersOne) {
    const int result = run([&](VoiceNoteDialog& d) {
        lh::win32::useVirtualClock(true);
        VoiceRecorder* r = d.Recorder();
        ASSERT_NE(r, nullptr);
        d.OnCommand(kCmdVoiceRecord, 0, 0);
        ASSERT_EQ(r->GetState(), VoiceRecorder::Recording);
        EXPECT_TRUE(enabled(d, "audio_stop"));
        EXPECT_FALSE(enabled(d, "audio_record"));
        // The state is Recording from the start, so it is the text that shows bytes arriving:
        // "Recording: 0 bytes" keeps the wait going, "Recording: 441 bytes" ends it.
        pumpUntil([&] { return r->GetState() == VoiceRecorder::Recording && text(d.FieldWindow(0)).find("Recording: 0 ") == std::string::npos; }, r);
        EXPECT_EQ(text(d.FieldWindow(0)).rfind("Recording: ", 0), 0u);
        d.OnCommand(kCmdVoiceStop, 0, 0);
        // Stopping finishes only as messages are pumped, so the length is read once the recorder
        // is idle.
        pumpUntil([&] { return r->GetState() == VoiceRecorder::Idle; }, r);
        // Stopped before the first buffer came back: only its share before the stop is kept.
        EXPECT_GT(r->RecordedLength(), 0u);
        EXPECT_LT(r->RecordedLength(), 32000u);
        EXPECT_TRUE(enabled(d, "audio_save"));
        d.OnCommand(kCmdVoiceSave, 0, 0);
        lh::win32::useVirtualClock(false);
    });
    EXPECT_EQ(result, 1);
    std::ifstream in(hostPath(note_), std::ios::binary);
    // Twelve zero bytes keep both substr calls in range when the file is missing or short, so the
    // comparisons fail instead of throwing. Bytes 4 to 7 hold the RIFF size and are not checked.
    std::string head(12, '\0');
    in.read(head.data(), 12);
    EXPECT_EQ(head.substr(0, 4), "RIFF");
    EXPECT_EQ(head.substr(8, 4), "WAVE");
}

}  // namespace shell_test
