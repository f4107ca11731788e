// The album show: the page size rule, pages built from the backgrounds, and
// a show of three photos turning from one spread to the next.
#include "SlideShowTesting.h"

#include "slide_show/AlbumShow.h"
#include "slide_show/SlideShowWnd.h"

#include "util/BrowserFolders.h"
#include "win32/headless.h"
#include "win32/sync.h"

#include <chrono>
#include <string>

using namespace slideshow_test;
namespace hl = lh::win32::headless;

namespace {

// Reads one pixel of a page held as a global memory bitmap: a header, then 24-bit rows stored
// bottom row first. y counts down from the top, so it is flipped with biHeight - 1 - y. Each pixel
// is stored blue, green, red, hence the reversed indexes in RGB.
COLORREF pagePixel(HGLOBAL page, int x, int y) {
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(page));
    // Rows are padded to a multiple of four bytes. At width 375 the pixels take 1125 bytes but the
    // row takes (9000 + 31) / 32 * 4 = 1128, so stepping by width * 3 would drift on every row.
    const int stride = ((header->biWidth * 24 + 31) / 32) * 4;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(header) + header->biSize +
                       static_cast<size_t>(header->biHeight - 1 - y) * stride + x * 3;
    COLORREF c = RGB(p[2], p[1], p[0]);
    GlobalUnlock(page);
    return c;
}

void sizeOf(HGLOBAL dib, int* w, int* h) { OrloDibGetSize(dib, w, h); }

class AlbumTest : public ::testing::Test {
protected:
    // The page size lives in the shared player state and the size rule changes it there, so each
    // test has to start again from 480 x 640.
    void SetUp() override {
        PlayerState().pageWidth = 480;
        PlayerState().pageHeight = 640;
        // The backgrounds the build draws, as the player reads them.
        background = OrloLoadBmpFileThumbnail((std::string(browser::GetUiFolder()) + "page2.800").c_str(), 0, 0);
        ASSERT_NE(background, nullptr) << browser::GetUiFolder();
    }
    // Runs even when the assertion in SetUp failed, so the handle can still be null here.
    void TearDown() override {
        if (background)
            GlobalFree(background);
    }
    HGLOBAL background = nullptr;
};

TEST_F(AlbumTest, PagesShrinkOnANarrowWindowAndNeverGrowBack) {
    int w = 0, h = 0;
    sizeOf(background, &w, &h);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 640);
    // Two pages of 480 and the one-pixel gap between them need 961 pixels, which fits in 1024 but
    // not in 800. Two pages of 375 need 751.
    ApplyAlbumPageSizeRule(1024);
    EXPECT_EQ(PlayerState().pageWidth, 480);
    EXPECT_EQ(PlayerState().pageHeight, 640);
    ApplyAlbumPageSizeRule(800);
    EXPECT_EQ(PlayerState().pageWidth, 375);
    EXPECT_EQ(PlayerState().pageHeight, 500);
    // The order of the three calls matters: this one starts from the 375 x 500 that the call for
    // 800 left in the player state.
    ApplyAlbumPageSizeRule(1024);
    EXPECT_EQ(PlayerState().pageWidth, 375);

    // The backgrounds follow at that size.
    HGLOBAL page = MakeAlbumPage(nullptr, 375, 500, 1);
    // Without a photo the result is still a page, made of the background alone at the size asked
    // for.
    ASSERT_NE(page, nullptr);
    sizeOf(page, &w, &h);
    EXPECT_EQ(w, 375);
    EXPECT_EQ(h, 500);
    GlobalFree(page);
    page = MakeAlbumPage(makeDib(100, 80, photoColour), 375, 500, 2);
    ASSERT_NE(page, nullptr);
    sizeOf(page, &w, &h);
    EXPECT_EQ(w, 375);
    EXPECT_EQ(h, 500);
    // A 100 x 80 photo fits unscaled, so its top left corner lands at (137, 210) and must show the
    // photo's own pixel (0, 0).
    EXPECT_EQ(pagePixel(page, (375 - 100) / 2, (500 - 80) / 2), photoColour(0, 0));
    GlobalFree(page);
}

// Each photo is one flat colour, so its place on the page can be measured by scanning for that
// colour instead of trusting a size reported by the code under test.
TEST_F(AlbumTest, APhotoIsShrunkByAWholeFactorAndCentred) {
    struct Case {
        int w, h, shownW, shownH;
    };
    // The results fit a limit of 440 x 580 on a 480 x 640 page. 440 x 580 stays whole, while one
    // pixel more in width halves 441 x 100 to 220 x 50. For 2000 x 3000 a factor of 5 would leave
    // 400 x 600, too high, so 6 gives 333 x 500.
    const Case cases[] = {{600, 400, 300, 200}, {440, 580, 440, 580}, {441, 100, 220, 50}, {2000, 3000, 333, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        HGLOBAL page = MakeAlbumPage(makeDib(c.w, c.h, [](int, int) { return RGB(0, 0, 250); }), 480, 640, 2);
        ASSERT_NE(page, nullptr);
        int w = 0, h = 0;
        sizeOf(page, &w, &h);
        // These two stop the test on a mismatch because w and h index the page's memory in the
        // scan below.
        ASSERT_EQ(w, 480);
        ASSERT_EQ(h, 640);
        // The photo's extent on the page: where the blue is.
        int left = w, right = -1, top = h, bottom = -1;
        // The extent starts inside out, with left at 480 and right at -1. A page with no blue
        // pixel then measures -480 wide and fails the size check instead of passing by chance.
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(page));
        const uint8_t* bits = reinterpret_cast<const uint8_t*>(header) + header->biSize;
        const int stride = ((w * 24 + 31) / 32) * 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (const uint8_t* p = bits + static_cast<size_t>(h - 1 - y) * stride + x * 3;
                    p[0] == 250 && p[1] == 0 && p[2] == 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        GlobalUnlock(page);
        const int shownW = c.shownW, shownH = c.shownH;
        EXPECT_EQ(right - left + 1, shownW);
        EXPECT_EQ(bottom - top + 1, shownH);
        EXPECT_EQ(left, (480 - shownW) / 2);
        EXPECT_EQ(top, (640 - shownH) / 2);
        // The corner lies outside every photo in the table, so it must still show the background.
        EXPECT_EQ(pagePixel(page, 0, 0), pagePixel(background, 0, 0));
        GlobalFree(page);
    }
}

TEST_F(AlbumTest, ThreePhotosTurnFromTheFirstSpreadToTheNext) {
    bindResources();
    hl::setScreenSize(1024, 768);
    // This setting is not part of the fixture, so the test turns it off again at its end to keep
    // it from reaching later tests.
    lh::win32::useVirtualClock(true);
    const COLORREF colours[3] = {RGB(250, 0, 0), RGB(0, 250, 0), RGB(0, 0, 250)};
    SlideShowSession* session = SlideShowSession::Instance();
    session->ClearPhotoList();
    for (int i = 0; i < 3; ++i)
        session->AddPhoto(writePhoto("album" + std::to_string(i) + ".bmp", 200, 150,
                                     [&](int, int) { return colours[i]; })
                              .c_str());
    SlideShowOptions options{};
    options.delaySeconds = 5;
    options.loopShow = 1;
    // The options name the effect by text, so the name is asked of the session by its number
    // rather than spelled out here.
    lstrcpynA(options.effectName, session->TransitionName(kTransitionAlbumShow), sizeof options.effectName);
    session->SetOptions(options, nullptr);
    // ShowCursor returns the count after its change, so raising it and subtracting one gives the
    // count as it stood. The next line takes the raise back. From 0 the call returns 1 and pointer
    // becomes 0.
    const int pointer = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    ASSERT_EQ(session->StartPlayer(), 1);
    // The left page appearing in the player state is the sign that the spread exists; its pixels
    // can only be read after that.
    ASSERT_TRUE(pumpUntil([] { return PlayerState().albumLeft != nullptr; }));
    // Four photos opened for the first slide; the pointer stays hidden.
    EXPECT_EQ(ShowCursor(TRUE) - 1, pointer - 1);
    // Undoes the raise made by the check above, which is the only way to read the count.
    ShowCursor(FALSE);
    ASSERT_NE(PlayerState().albumLeft, nullptr);
    // The spread (0, 1) turned over to (2, 0): the index wrapped.
    EXPECT_EQ(pagePixel(PlayerState().albumLeft, 240, 320), colours[2]);
    // The middle of the page is sure to hit the photo: 200 x 150 centred on 480 x 640 covers x 140
    // to 339 and y 245 to 394.
    EXPECT_EQ(pagePixel(PlayerState().albumRight, 240, 320), colours[0]);
    // On the screen: the right page shows photo 0, the landed left page photo 2.
    const int x0 = (1024 - 2 * 480 - 1) / 2, y0 = (768 - 640) / 2;
    // The spread starts at x0 = 63 / 2 = 31 and y0 = 64. The right page begins after the left one
    // and the gap, at 512, so its middle is read at (752, 384) and the left page's at (271, 384).
    EXPECT_EQ(hl::screenPixel(x0 + 480 + 1 + 240, y0 + 320), colours[0]);
    EXPECT_EQ(hl::screenPixel(x0 + 240, y0 + 320), colours[2]);
    // x = 30 is the last column before the spread, in the black margin.
    EXPECT_EQ(hl::screenPixel(x0 - 1, y0 + 320), RGB(0, 0, 0));
    // SendMessage returns only after the window has handled the close, so the checks below can
    // follow at once.
    if (SlideShowWnd* player = session->Player())
        SendMessageA(player->GetHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(PlayerState().albumLeft, nullptr);  // the spread goes with the player
    EXPECT_EQ(session->Player(), nullptr);
    SlideShowSession::Destroy();
    lh::win32::useVirtualClock(false);
    ResLibrary::Unload();
}

}  // namespace
