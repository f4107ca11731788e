// The player on the headless screen: slides, timer and keys on the test
// clock, photos dropped from the list, fitting, the pointer and the music.
#include "SlideShowTesting.h"

#include "slide_show/SlideShowWnd.h"

#include "win32/headless.h"
#include "win32/headless_input.h"
#include "win32/sync.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace slideshow_test;
namespace hl = lh::win32::headless;

namespace {

// Runs the real player window on a headless 1024 by 768 screen with a virtual clock, so the tests
// decide when delays and music run out. A test sets its options, calls start() to hand them and
// the photos to the session, then pumps messages until a pixel, the pass count or the player's end
// shows what it waits for. Drawing is checked by reading screen pixels back, and FitToScreen also
// on its own with bitmaps in memory. The music tests extend the player fixture and play short
// tones that they write themselves.
COLORREF solid(COLORREF c, int, int) { return c; }

// Sent as a WM_SYSCOMMAND to show that the player keeps the screen saver from starting.
constexpr WPARAM kScreenSaverStart = 0xF140;  // the system command that starts the screen saver

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        bindResources();
        hl::setScreenSize(1024, 768);
        hl::resetInputState();
        lh::win32::useVirtualClock(true);
        PlayerState().pageWidth = 480;
        PlayerState().pageHeight = 640;
        session = SlideShowSession::Instance();
        session->ClearPhotoList();
        // Defaults that a test may change before start(), which is where the options reach the
        // session. The plain cut brings up each slide without a transition.
        options.delaySeconds = 5;
        options.loopShow = 1;
        lstrcpynA(options.effectName, session->TransitionName(kTransitionPlainCut), sizeof options.effectName);
    }
    void TearDown() override {
        // The window goes first, while the session that knows the player still exists; pumping
        // once then handles messages left in the queue. The clock is switched back so that later
        // tests do not inherit the virtual one.
        if (SlideShowWnd* player = session->Player())
            DestroyWindow(player->GetHwnd());
        pumpOnce();
        SlideShowSession::Destroy();
        lh::win32::useVirtualClock(false);
        ResLibrary::Unload();
    }
    void start(const std::vector<std::string>& photos) {
        // The options are set before the player starts. Photos are added to whatever the list
        // holds, without clearing it. A failed ASSERT in here leaves only this helper, not the
        // test that called it.
        session->SetOptions(options, nullptr);
        for (const std::string& p : photos)
            session->AddPhoto(p.c_str());
        ASSERT_EQ(session->StartPlayer(), 1);
        ASSERT_NE(session->Player(), nullptr);
    }
    HWND window() const { return session->Player() ? session->Player()->GetHwnd() : nullptr; }
    bool running() const { return session->Player() != nullptr; }
    // The middle of the 1024 by 768 screen, which a centred photo of any size covers.
    COLORREF centre() const { return hl::screenPixel(512, 384); }
    // Slides drawn so far: one photo wraps the index once per slide.
    int passes() const { return PlayerState().passCount; }

    SlideShowSession* session = nullptr;
    SlideShowOptions options{};
};

TEST_F(PlayerTest, OnePhotoWithoutLoopShowsOnceAndCloses) {
    options.loopShow = 0;
    start({writePhoto("once.bmp", 64, 48)});
    ASSERT_TRUE(pumpUntil([&] { return !running(); }));
    EXPECT_EQ(passes(), 1);
    // A player that closes by itself leaves an empty photo list behind.
    EXPECT_TRUE(session->Photos().empty());
}

TEST_F(PlayerTest, WithLoopShowThePhotoReentersEveryDelay) {
    options.delaySeconds = 3;
    start({writePhoto("again.bmp", 64, 48)});
    // Waiting for an empty update region as well makes sure the slide is painted before the clock
    // moves.
    ASSERT_TRUE(pumpUntil([&] { return passes() == 1 && !GetUpdateRect(window(), nullptr, FALSE); }));
    for (int round = 2; round <= 3; ++round) {
        // The delay of 3 seconds is 3000 ms: after 2999 the count must be unchanged, and the one
        // millisecond left brings the next pass.
        lh::win32::advanceVirtualClock(2999);
        pumpOnce();
        EXPECT_EQ(passes(), round - 1);
        lh::win32::advanceVirtualClock(1);
        ASSERT_TRUE(pumpUntil([&] { return passes() == round; }));
    }
    EXPECT_TRUE(running());
}

TEST_F(PlayerTest, MissingFilesLeaveTheListDuringTheFirstPass) {
    options.delaySeconds = 1;
    const std::string a = writePhoto("a.bmp", 8, 8), b = writePhoto("b.bmp", 8, 8), c = writePhoto("c.bmp", 8, 8);
    const std::string gone = windowsPath(sandbox() / "gone.bmp");
    // ShowCursor returns the counter after its change, so showing once and subtracting 1 gives the
    // value before. The matching hide restores it; without it each reading would shift the
    // counter.
    const int pointer = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    // The same missing path stands between the good ones and at the very end, so photos are
    // dropped both in mid-list and just where the index wraps.
    start({a, gone, b, gone, c, gone});
    // The second callback moves the clock by one full delay, so slides follow each other without
    // real waiting.
    ASSERT_TRUE(pumpUntil([&] { return passes() >= 1; }, [] { lh::win32::advanceVirtualClock(1000); }));
    EXPECT_EQ(session->Photos(), (std::vector<std::string>{a, b, c}));
    // The dropped photos did not bring the pointer back.
    EXPECT_EQ(ShowCursor(TRUE) - 1, pointer - 1);
    ShowCursor(FALSE);
    // One more pass counts one more wrap.
    ASSERT_TRUE(pumpUntil([&] { return passes() >= 2; }, [] { lh::win32::advanceVirtualClock(1000); }));
    EXPECT_EQ(session->Photos().size(), 3u);
}

TEST_F(PlayerTest, NoReadablePhotoClosesThePlayer) {
    start({windowsPath(sandbox() / "none1.bmp"), windowsPath(sandbox() / "none2.bmp")});
    // Looping is on here, yet the player must close instead of going round a list with nothing to
    // show.
    ASSERT_TRUE(pumpUntil([&] { return !running(); }));
}

TEST_F(PlayerTest, ASmallPhotoIsCentredAtItsSizeInsideBlack) {
    start({writePhoto("small.bmp", 100, 50)});
    ASSERT_TRUE(pumpUntil([&] { return passes() == 1 && !GetUpdateRect(window(), nullptr, FALSE); }));
    // The photo starts at (462, 359) and ends at (561, 408). The checks take its two opposite
    // corners, a point inside, the pixels just beyond its left and right edges, and two corners of
    // the screen.
    const int x = (1024 - 100) / 2, y = (768 - 50) / 2;
    EXPECT_EQ(hl::screenPixel(x, y), photoColour(0, 0));
    EXPECT_EQ(hl::screenPixel(x + 99, y + 49), photoColour(99, 49));
    EXPECT_EQ(hl::screenPixel(x + 37, y + 21), photoColour(37, 21));
    EXPECT_EQ(hl::screenPixel(x - 1, y), RGB(0, 0, 0));
    EXPECT_EQ(hl::screenPixel(x + 100, y + 49), RGB(0, 0, 0));
    EXPECT_EQ(hl::screenPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(hl::screenPixel(1023, 767), RGB(0, 0, 0));
}

TEST(FitToScreen, ShrinksToTheScreenKeepingTheAspectAndNeverEnlarges) {
    struct Case {
        int w, h, bits, screenW, screenH, wantW, wantH;
        bool same;
    };
    // The tighter side sets the scale: 4000 x 1000 on 1024 x 768 gives width 1024 and height 1000
    // * 1024 / 4000 = 256. For 5000 x 1 the height would come to less than one pixel, and 1 is the
    // least allowed.
    const Case cases[] = {
        {4000, 1000, 24, 1024, 768, 1024, 256, false},
        {1000, 4000, 24, 1024, 768, 192, 768, false},
        {100, 50, 24, 1024, 768, 100, 50, true},
        {1024, 300, 24, 1024, 768, 1024, 300, false},  // as wide as the screen: copied at its size
        {3000, 3000, 8, 800, 600, 600, 600, false},
        {5000, 1, 24, 800, 600, 800, 1, false},
    };
    for (const Case& c : cases) {
        HGLOBAL dib = OrloDibNew(c.w, c.h, c.bits, 72, RGB(90, 90, 90));
        ASSERT_NE(dib, nullptr);
        HGLOBAL fitted = FitToScreen(dib, c.screenW, c.screenH);
        ASSERT_NE(fitted, nullptr) << c.w << "x" << c.h;
        // A photo smaller than the screen comes back as the same handle, not as a copy.
        EXPECT_EQ(fitted == dib, c.same) << c.w << "x" << c.h;
        int w = 0, h = 0;
        OrloDibGetSize(fitted, &w, &h);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
        // Shrinking keeps the pixel format, which the 8-bit case tests apart from the 24-bit ones.
        EXPECT_EQ(OrloDibGetType(fitted), OrloDibGetType(dib));
        // The source stays the caller's in both cases. The result is freed separately only if it
        // is another handle, or the same memory would be freed twice.
        if (fitted != dib)
            GlobalFree(fitted);
        GlobalFree(dib);
    }
    EXPECT_EQ(FitToScreen(nullptr, 1024, 768), nullptr);
}

TEST(FitToScreen, SamplesTheSourcePixelsOfEachColumnAndRow) {
    // 8 x 2 onto a 4-pixel-wide screen: every second column.
    HGLOBAL dib = makeDib(8, 2, [](int x, int y) { return RGB(x * 30, y * 100, 7); });
    // Halving the width halves the height too, from 2 rows to 1. Output column x takes source
    // column 2x, so the reds are 0, 60, 120 and 180.
    HGLOBAL fitted = FitToScreen(dib, 4, 10);
    ASSERT_NE(fitted, nullptr);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(fitted));
    ASSERT_EQ(header->biWidth, 4);
    ASSERT_EQ(header->biHeight, 1);
    // A 24-bit bitmap without a colour table has its pixels right after the header, three bytes
    // each in the order blue, green, red. With a single row, row padding plays no part.
    const uint8_t* px = reinterpret_cast<const uint8_t*>(header) + header->biSize;
    for (int x = 0; x < 4; ++x) {
        // The one row kept is the bottom row of the bottom-up source (y = 1).
        EXPECT_EQ(px[x * 3 + 2], x * 2 * 30) << x;
        EXPECT_EQ(px[x * 3 + 1], 100) << x;
    }
    GlobalUnlock(fitted);
    GlobalFree(fitted);
    GlobalFree(dib);
}

TEST_F(PlayerTest, EnterShowsTheNextPhotoAtOnce) {
    const std::string red = writePhoto("red.bmp", 40, 40, [](int x, int y) { return solid(RGB(200, 0, 0), x, y); });
    const std::string green =
        writePhoto("green.bmp", 40, 40, [](int x, int y) { return solid(RGB(0, 200, 0), x, y); });
    start({red, green});
    ASSERT_TRUE(pumpUntil([&] { return centre() == RGB(200, 0, 0); }));
    // The test does not move the clock, so the change of slide comes from the key and not from the
    // five-second delay.
    hl::keyPress(VK_RETURN);
    ASSERT_TRUE(pumpUntil([&] { return centre() == RGB(0, 200, 0); }));
    hl::keyPress(VK_RETURN);
    ASSERT_TRUE(pumpUntil([&] { return centre() == RGB(200, 0, 0); }));
    // Red, green and red again is one wrap of the two-photo list.
    EXPECT_EQ(passes(), 1);
}

TEST_F(PlayerTest, SystemCommandsAreSwallowedAndEscapeOrAClickCloses) {
    int before = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    start({writePhoto("keys.bmp", 40, 40)});
    ASSERT_TRUE(pumpUntil([&] { return passes() == 1; }));
    // The pointer is hidden while the player is active.
    EXPECT_EQ(ShowCursor(TRUE) - 1, before - 1);
    ShowCursor(FALSE);

    // The result 1 shows that the player handled the command itself; neither closing nor the
    // screen saver gets through.
    EXPECT_EQ(SendMessageA(window(), WM_SYSCOMMAND, SC_CLOSE, 0), 1);
    EXPECT_EQ(SendMessageA(window(), WM_SYSCOMMAND, kScreenSaverStart, 0), 1);
    // Alt+F4 takes the keyboard route to the same close command, so it is tried apart from the
    // message sent directly.
    hl::keyDown(VK_MENU);
    hl::keyPress(VK_F4);
    hl::keyUp(VK_MENU);
    pumpOnce();
    EXPECT_TRUE(running());

    hl::keyPress(VK_ESCAPE);
    ASSERT_TRUE(pumpUntil([&] { return !running(); }));
    // Closing gives back exactly the one hide the player made, and the pointer counter is where it
    // was before the start.
    EXPECT_EQ(ShowCursor(TRUE) - 1, before);
    ShowCursor(FALSE);

    start({writePhoto("click.bmp", 40, 40)});
    ASSERT_TRUE(pumpUntil([&] { return passes() == 1; }));
    hl::click(5, 5);
    ASSERT_TRUE(pumpUntil([&] { return !running(); }));
}

// A photo worth looking at: a sky, a sun and a hill.
COLORREF landscape(int x, int y, int w, int h) {
    // The sun's centre lies three quarters across and a quarter down, with a radius of h / 10: for
    // 960 x 640 that is (720, 160) and 64. Comparing squares avoids a root.
    const int dx = x - w * 3 / 4, dy = y - h / 4;
    if (dx * dx + dy * dy < (h / 10) * (h / 10))
        return RGB(255, 214, 64);
    // The hill's edge waves by h / 12 around two thirds of the height, for 640 rows about 53
    // either side of 426.
    const int hill = h * 2 / 3 + static_cast<int>(std::sin(x * 6.0 / w) * h / 12);
    // The green brightens towards the bottom edge; the max keeps the divisor from reaching zero.
    if (y > hill)
        return RGB(40, 120 + (y - hill) * 60 / std::max(1, h - hill), 50);
    return RGB(90 + y * 80 / h, 150 + y * 60 / h, 235);
}

// Screenshots halfway through a transition and a page turn, on the player's screen.
TEST_F(PlayerTest, ScreenshotsHalfwayThroughABlockFloodAndAPageTurn) {
    // The folder has to exist before a picture can be written into it.
    fs::create_directories(LH_SCREENSHOT_DIR);
    struct Case {
        int entry;
        const char* file;
        std::vector<std::string> photos;
        int eighths;  // the frame shot, in eighths of the frames
    };
    const std::string first = writePhoto("sky1.bmp", 960, 640, [](int x, int y) { return landscape(x, y, 960, 640); });
    // Swapping x and y lays the scene on its side, so the second photo can be told from the
    // others.
    const std::string second = writePhoto("sky2.bmp", 400, 300, [](int x, int y) { return landscape(y, x, 400, 300); });
    const std::string third = writePhoto("sky3.bmp", 300, 400, [](int x, int y) { return landscape(x, y, 300, 400); });
    const Case cases[] = {
        {9, "slideshow_blockflood.png", {first}, 4},
        // The right page curling away, three eighths into the turn.
        {kTransitionAlbumShow, "slideshow_album.png", {first, second, third}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        lstrcpynA(options.effectName, session->TransitionName(c.entry), sizeof options.effectName);
        bool written = false;
        const std::string path = std::string(LH_SCREENSHOT_DIR) + "/" + c.file;
        // Called with frame k of n. With 16 frames, 4 eighths picks frame 8 and 3 eighths frame 6.
        // Single-frame changes are passed over, and once a picture is written later frames are
        // ignored.
        SetTransitionFrameWatchForTesting([&](int k, int n) {
            if (!written && n > 1 && k == n * c.eighths / 8)
                written = hl::writeScreenPng(path.c_str());
        });
        start(c.photos);
        ASSERT_TRUE(pumpUntil([&] { return written; }));
        // The watch holds references to variables of this loop round, so it is removed before they
        // go out of scope.
        SetTransitionFrameWatchForTesting({});
        DestroyWindow(window());
        // Proves only that a picture of some size was written; its content is not compared.
        EXPECT_GT(fs::file_size(path), 1000u);
    }
}

// ---- music ----

bool writeTone(const fs::path& path, int format, double seconds) {
    // One 16-bit channel at 8000 samples a second, so 0.2 seconds are 1600 samples. The result is
    // false if the library cannot open the file for this format.
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<short> s(static_cast<size_t>(8000 * seconds));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<short>(8000 * std::sin(i * 0.3));
    sf_writef_short(f, s.data(), static_cast<sf_count_t>(s.size()));
    sf_close(f);
    return true;
}

class MusicTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // "null" is the ALSA device that discards its sound, so the tests need no sound hardware.
        // It is set before a test starts a player.
        setenv("LH_ALSA_DEVICE", "null", 1);
    }
};

TEST_F(MusicTest, TheExtensionChoosesTheDeviceAndAMissingFileIsSilent) {
    ASSERT_TRUE(writeTone(sandbox() / "LOUD.MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0.2));
    ASSERT_TRUE(writeTone(sandbox() / "soft.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.2));
    struct Case {
        const char* file;
        bool plays;
        const char* device;
    };
    // The upper-case .MP3 opens with an empty device name, the .wav as "waveaudio". A missing file
    // leaves the player running without a music object.
    const Case cases[] = {{"LOUD.MP3", true, ""}, {"soft.wav", true, "waveaudio"}, {"missing.wav", false, ""}};
    const std::string photo = writePhoto("music.bmp", 8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        options.playAudio = 1;
        lstrcpynA(options.audioFile, windowsPath(sandbox() / c.file).c_str(), MAX_PATH);
        start({photo});
        SlideShowMusic* music = session->Player()->Music();
        ASSERT_EQ(music != nullptr, c.plays);
        if (music) {
            EXPECT_TRUE(music->IsOpen());
            EXPECT_STREQ(music->OpenedAs(), c.device);
            EXPECT_EQ(music->Plays(), 1);
        }
        DestroyWindow(window());
        // Destroying the window ends the player at once, with no messages to pump, so the next
        // round can start another.
        EXPECT_FALSE(running());
    }
}

TEST_F(MusicTest, LoopAudioRestartsOnlyAfterASuccessfulEnd) {
    ASSERT_TRUE(writeTone(sandbox() / "loop.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.1));
    options.playAudio = 1;
    lstrcpynA(options.audioFile, windowsPath(sandbox() / "loop.wav").c_str(), MAX_PATH);
    struct Case {
        int loopAudio;
        WPARAM notice;
        int plays;
    };
    // Plays counts the first start too, so 2 means one restart. It takes both loopAudio and a
    // successful end; an aborted play must not start again.
    const Case cases[] = {{1, MCI_NOTIFY_SUCCESSFUL, 2}, {1, MCI_NOTIFY_ABORTED, 1}, {0, MCI_NOTIFY_SUCCESSFUL, 1}};
    const std::string photo = writePhoto("loop.bmp", 8, 8);
    for (const Case& c : cases) {
        options.loopAudio = c.loopAudio;
        start({photo});
        SlideShowMusic* music = session->Player()->Music();
        ASSERT_NE(music, nullptr);
        // Sent rather than posted, so the notice is fully handled before the count is read.
        SendMessageA(window(), MM_MCINOTIFY, c.notice, music->Device());
        EXPECT_EQ(music->Plays(), c.plays) << c.loopAudio << " " << c.notice;
        DestroyWindow(window());
    }
    // Played through on the test clock: the end's notice restarts it.
    options.loopAudio = 1;
    start({photo});
    SlideShowMusic* music = session->Player()->Music();
    ASSERT_NE(music, nullptr);
    // Three plays need two real end notices. The tone lasts 0.1 seconds and the clock moves 20 ms
    // a step, about five steps for each play.
    ASSERT_TRUE(pumpUntil([&] { return music->Plays() >= 3; }, [] { lh::win32::advanceVirtualClock(20); }));
}

}  // namespace
