// The photo view over the main screen's skin: zoom steps and fitting, the
// layout with its bars, the read-ahead's order, progressive bands and pauses,
// keys, rotation and full screen.
#include "ViewsFixture.h"

#include "support/DibUtils.h"
#include "support/SpinSlider.h"
#include "trellui/Trellui.h"
#include "views/PhotoViewWnd.h"
#include "views/ReadAhead.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

namespace views_test {

namespace {

using namespace browser;

// A JPEG of the size whose top half is `top` and bottom half `bottom`; grey makes an 8-bit one.
fs::path TwoTonePhoto(const std::string& name, int width, int height, COLORREF top, COLORREF bottom, bool grey = false) {
    fs::path folder = fs::path(std::getenv("LH_SANDBOX")) / "photos" / name;
    fs::create_directories(folder);
    fs::path ppm = folder / "a.ppm", jpeg = folder / "a.jpg";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        std::string row(static_cast<size_t>(width) * 3, '\0');
        for (int y = 0; y < height; ++y) {
            const COLORREF c = y < height / 2 ? top : bottom;
            for (int x = 0; x < width; ++x) {
                row[3 * x] = char(GetRValue(c));
                row[3 * x + 1] = char(GetGValue(c));
                row[3 * x + 2] = char(GetBValue(c));
            }
            out.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
    }
    const std::string command = std::string("cjpeg -quality 95 ") + (grey ? "-grayscale " : "-sample 1x1 ") +
                                "-outfile '" + jpeg.string() + "' '" + ppm.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    fs::remove(ppm);
    return folder;
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PhotoViewTest : public PhotoAreaFixture {
protected:
    void SetUp() override {
        PhotoAreaFixture::SetUp();
        TheReadAheadObservers() = ReadAheadObservers{};
        TheReadAheadObservers().decodeStarted = [this](int n) {
            std::lock_guard<std::mutex> lock(mutex);
            started.push_back(n);
        };
    }
    void TearDown() override {
        if (views)
            views->List()->KillThreads();
        PauseReadAhead();
        TheReadAheadObservers() = ReadAheadObservers{};
        PhotoAreaFixture::TearDown();
    }
    // The photo view at a 600 x 400 photo area, the folder opened.
    void OpenInView(const fs::path& folder, RECT at = RECT{220, 40, 820, 440}) {
        MakeView(1, 80, 80, at);
        Open(folder);
        WaitIdle();
    }
    PhotoViewWnd* View() { return views->PhotoView(); }
    // Until the worker has finished its cycles and stayed idle for a while.
    void WaitIdle() {
        const ULONGLONG start = GetTickCount64();
        do
            Pump(20);
        while (!IsReadAheadIdle() && GetTickCount64() - start < 20000);
        Pump(20);
    }
    std::vector<int> Started() {
        std::lock_guard<std::mutex> lock(mutex);
        return started;
    }
    void ClearStarted() {
        std::lock_guard<std::mutex> lock(mutex);
        started.clear();
    }
    COLORREF ViewPixel(int x, int y) {
        InvalidateRect(View()->GetHwnd(), nullptr, FALSE);
        UpdateWindow(View()->GetHwnd());
        HDC dc = GetDC(View()->GetHwnd());
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(View()->GetHwnd(), dc);
        return c;
    }

    std::mutex mutex;
    std::vector<int> started;
};

TEST(ZoomLadder, SliderPositionsAndStepsFollowTheLadder) {
    EXPECT_DOUBLE_EQ(ZoomFromSliderPos(16), 1.0);
    EXPECT_DOUBLE_EQ(ZoomFromSliderPos(17), 2.0);
    EXPECT_DOUBLE_EQ(ZoomFromSliderPos(1), 1.0 / 16);
    EXPECT_DOUBLE_EQ(ZoomFromSliderPos(31), 16.0);
    for (int p = 1; p <= 31; ++p)
        EXPECT_EQ(SliderPosFromZoom(ZoomFromSliderPos(p)), p) << p;
    struct Step {
        double from;
        int up;
        double to;
    };
    const Step steps[] = {
        {1.0 / 16, 1, 1.0 / 15}, {0.4, 1, 0.5},      {1.5, 0, 1.0},  {1.0 / 16, 0, 1.0 / 16}, {16.0, 1, 16.0},
        {1.0, 1, 2.0},           {1.0, 0, 0.5},      {0.5, 0, 1.0 / 3}, {2.5, 1, 3.0},       {0.3, 0, 0.25},
        {0.7, 1, 1.0},           {15.2, 1, 16.0},
    };
    for (const Step& s : steps)
        EXPECT_NEAR(NextZoomStep(s.from, s.up), s.to, 1e-9) << s.from << (s.up ? " up" : " down");
}

TEST_F(PhotoViewTest, ASmallPhotoShowsAtActualSizeAndOnePixelMoreIsFitted) {
    // The area is 600 x 400; the fit area leaves 16 pixels at the right and bottom.
    struct Case {
        const char* name;
        int width, height, mode;
    };
    const Case cases[] = {
        {"fits584", 584, 384, 1},
        {"wider585", 585, 384, 0},
        {"taller385", 584, 385, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenInView(PhotoFolder(c.name, 1, c.width, c.height));
        ASSERT_NE(View(), nullptr);
        EXPECT_EQ(View()->ZoomMode(), c.mode);
        // Fitting uses the area less the 8-pixel margin, 592 x 392: a photo just
        // too large for actual size is fitted slightly above 1:1.
        if (c.mode == 1) {
            EXPECT_DOUBLE_EQ(View()->Zoom(), 1.0);
        } else {
            EXPECT_GT(View()->Zoom(), 1.0);
            EXPECT_LE(std::floor(c.width * View()->Zoom()), 592);
            EXPECT_LE(std::floor(c.height * View()->Zoom()), 392);
        }
        // The photo fills the display rectangle from the view's top-left.
        const RECT d = View()->DisplayRect();
        EXPECT_EQ(d.left, 220);
        EXPECT_EQ(d.top, 40);
        EXPECT_LE(d.right - d.left, 592);
        EXPECT_TRUE(Near(ViewPixel(10, 10), PhotoColour(0)));
        views.reset();
        views = std::make_unique<ViewManager>();
        views->List()->SetHost(&host);
    }
}

TEST_F(PhotoViewTest, AFittedPhotoIsPaintedWithItsShadowOnTheArea) {
    OpenInView(PhotoFolder("big3", 3, 1200, 900));
    ASSERT_NE(View(), nullptr);
    const RECT d = View()->DisplayRect();
    // 1200 x 900 into 592 x 392: 522 x 392 keeps the proportions, the width's ratio is the smaller.
    EXPECT_NEAR(View()->Zoom(), 522.0 / 1200, 1e-9);
    EXPECT_EQ(d.bottom - d.top, 391);
    const int w = d.right - d.left;
    EXPECT_TRUE(Near(ViewPixel(w / 2, 196), PhotoColour(0)));
    // Right of the photo: the shadow darkens the white area, farther out it stays white.
    const COLORREF shadow = ViewPixel(w + 5, 196);
    EXPECT_LT(GetRValue(shadow), 255);
    RECT client = {};
    GetClientRect(View()->GetHwnd(), &client);
    EXPECT_EQ(client.right, w + 8);
    EXPECT_EQ(client.bottom, 391 + 8);
    const fs::path shots = LH_SCREENSHOT_DIR;
    fs::create_directories(shots);
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(screen, (shots / "photo_view_area.png").string().c_str()));
}

TEST_F(PhotoViewTest, ZoomingPastTheAreaMakesRoomForTheBars) {
    struct Case {
        const char* name;
        int height;
        int displayHeight;
        int bottomMargin;
    };
    // At 1:1 a 2000-pixel-wide photo needs the horizontal bar; with less than
    // 15 pixels left below it the bar takes 15 pixels of photo height.
    const Case cases[] = {
        {"wide390", 390, 375, 23},
        {"wide300", 300, 300, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenInView(PhotoFolder(c.name, 1, 2000, c.height));
        View()->SetZoom(3, 1.0, 1);
        const RECT d = View()->DisplayRect();
        EXPECT_EQ(d.bottom - d.top, c.displayHeight);
        EXPECT_EQ(View()->BottomMargin(), c.bottomMargin);
        EXPECT_TRUE(views->Bar(0)->IsTrackShown());
        int lo = -1, hi = -1, pos = -1;
        TrlGetScrollInfo(screen, kHorizontalBarName, &lo, &hi, &pos);
        EXPECT_EQ(hi, 2000 - (View()->SourceRect().right - View()->SourceRect().left));
        // The same zoom again lays nothing out.
        const int layouts = View()->LayoutCount();
        View()->SetZoom(3, 1.0, 1);
        EXPECT_EQ(View()->LayoutCount(), layouts);
        views.reset();
        views = std::make_unique<ViewManager>();
        views->List()->SetHost(&host);
    }
}

TEST_F(PhotoViewTest, TheReadAheadDecodesCurrentThenNextThenPreviousAndKeepsWhatItDecoded) {
    // One photo: only it.
    OpenInView(PhotoFolder("one", 1, 64, 48));
    EXPECT_EQ(Started(), (std::vector<int>{0}));
    views.reset();
    views = std::make_unique<ViewManager>();
    views->List()->SetHost(&host);

    ClearStarted();
    OpenInView(PhotoFolder("five", 5, 64, 48));
    EXPECT_EQ(Started(), (std::vector<int>{0, 1}));
    struct Page {
        int to;
        std::vector<int> decoded;
    };
    const Page pages[] = {
        {3, {3, 4, 2}},  // items 0 and 1 were let go
        {2, {1}},        // 2 and 3 are kept; only the new previous one is decoded
        {3, {4}},
        {4, {}},          // the last: its previous one is there already
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.to);
        ClearStarted();
        List()->SetCurrent(p.to, 1);
        WaitIdle();
        EXPECT_EQ(Started(), p.decoded);
        EXPECT_NE(List()->Item(p.to)->displayImage, nullptr);
    }
}

TEST_F(PhotoViewTest, PagingWhileThePhotoDecodesDropsTheHalfImageAndDecodesItLater) {
    std::atomic<int> bands{0};
    std::vector<std::pair<int, int>> ended;
    TheReadAheadObservers().bandPainted = [&](int, int) { bands.fetch_add(1); };
    TheReadAheadObservers().decodeEnded = [&](int n, int stored) {
        std::lock_guard<std::mutex> lock(mutex);
        ended.emplace_back(n, stored);
    };
    // A band observer that holds the worker lets the test page in the middle of the decode.
    std::atomic<int> hold{1};
    TheReadAheadObservers().bandPainted = [&](int, int) {
        bands.fetch_add(1);
        while (hold.load())
            Sleep(1);
    };
    MakeView(1, 80, 80, RECT{220, 40, 820, 440});
    Open(PhotoFolder("paging", 3, 1600, 1200));
    const ULONGLONG start = GetTickCount64();
    while (bands.load() == 0 && GetTickCount64() - start < 20000)
        Pump(5);
    ASSERT_GT(bands.load(), 0);
    std::thread release([&] {
        Sleep(50);
        hold.store(0);
    });
    List()->SetCurrent(1, 1);  // waits for the worker to let go
    release.join();
    TheReadAheadObservers().bandPainted = nullptr;
    WaitIdle();
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_GE(ended.size(), 3u);
    EXPECT_EQ(ended[0], std::make_pair(0, 0));  // the interrupted decode kept nothing
    EXPECT_EQ(ended[1], std::make_pair(1, 1));
    EXPECT_EQ(ended[2], std::make_pair(2, 1));
    EXPECT_EQ(ended.back(), std::make_pair(0, 1));  // and came again as the previous photo
    EXPECT_NE(List()->Item(0)->displayImage, nullptr);
}

TEST_F(PhotoViewTest, ColourAndGreyJpegsArePaintedInBandsWhileTheyDecode) {
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "8-bit" : "24-bit");
        std::vector<std::pair<int, int>> bands;
        TheReadAheadObservers().bandPainted = [&](int top, int bottom) {
            std::lock_guard<std::mutex> lock(mutex);
            bands.emplace_back(top, bottom);
        };
        OpenInView(TwoTonePhoto(grey ? "bandsgrey" : "bandscolour", 1200, 1600, RGB(200, 40, 40), RGB(40, 40, 200), grey));
        TheReadAheadObservers().bandPainted = nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_GE(bands.size(), 2u);
        const RECT d = View()->DisplayRect();
        EXPECT_EQ(bands.front().first, 0);
        EXPECT_EQ(bands.back().second, d.bottom - d.top);
        for (size_t i = 0; i + 1 < bands.size(); ++i) {
            EXPECT_EQ(bands[i].second, bands[i + 1].first);
            EXPECT_GE(bands[i].second - bands[i].first, 32) << i;
        }
        views.reset();
        views = std::make_unique<ViewManager>();
        views->List()->SetHost(&host);
    }
}

TEST_F(PhotoViewTest, ALargePhotoShowsAPreviewWhereItGoesBeforeItsBands) {
    struct Seen {
        std::string what;
        int top, bottom;
        COLORREF upper = 0, lower = 0;
    };
    std::vector<Seen> seen;
    HWND window = nullptr;
    std::atomic<int> size{0};
    TheReadAheadObservers().previewPainted = [&](int top, int bottom) {
        // What the window shows now, at a quarter and three quarters down the photo.
        Seen s{"preview", top, bottom};
        if (HDC dc = GetDC(window)) {
            const int w = size.load() & 0xFFFF, h = size.load() >> 16;
            s.upper = GetPixel(dc, w / 2, h / 4);
            s.lower = GetPixel(dc, w / 2, 3 * h / 4);
            ReleaseDC(window, dc);
        }
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(s);
    };
    TheReadAheadObservers().bandPainted = [&](int top, int bottom) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(Seen{"band", top, bottom});
    };
    const COLORREF red = RGB(200, 40, 40), blue = RGB(40, 40, 200);
    OpenInView(PhotoFolder("previewsmall", 2, 64, 48));
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Seen& s : seen)
            EXPECT_EQ(s.what, "band") << "a photo at actual size has no preview";
        seen.clear();
    }
    // 1200 x 1600 fitted into 592 x 392: shown at under a quarter of its size.
    window = View()->GetHwnd();
    size.store(294 | (392 << 16));
    const fs::path tall = TwoTonePhoto("previewtall", 1200, 1600, red, blue);
    fs::copy_file(tall / "a.jpg", tall / "b.jpg", fs::copy_options::overwrite_existing);
    Open(tall);
    WaitIdle();
    TheReadAheadObservers().previewPainted = nullptr;
    TheReadAheadObservers().bandPainted = nullptr;
    const RECT d = View()->DisplayRect();
    ASSERT_EQ(d.right - d.left, 294);
    ASSERT_EQ(d.bottom - d.top, 392);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().what, "preview");
    EXPECT_EQ(seen.front().top, 0);
    EXPECT_EQ(seen.front().bottom, 392);
    EXPECT_TRUE(Near(seen.front().upper, red, 12));
    EXPECT_TRUE(Near(seen.front().lower, blue, 12));
    EXPECT_EQ(seen[1].what, "band");
    EXPECT_EQ(seen[1].top, 0);
}

TEST_F(PhotoViewTest, PagingKeysStopAtTheEndsAndArrowsScrollInSteps) {
    OpenInView(PhotoFolder("keys3", 3, 2000, 1500));
    PhotoViewWnd* view = View();
    // Page Up on the first and Page Down on the last do nothing.
    EXPECT_EQ(view->OnKey(VK_PRIOR, 1), 1);
    EXPECT_EQ(List()->photoViewIndex, 0);
    EXPECT_EQ(view->OnKey(VK_NEXT, 1), 1);
    EXPECT_EQ(List()->photoViewIndex, 1);
    List()->SetCurrent(2, 1);
    EXPECT_EQ(view->OnKey(VK_NEXT, 1), 1);
    EXPECT_EQ(List()->photoViewIndex, 2);
    WaitIdle();

    // Fitted, the whole photo shows: every arrow points at a shown edge.
    std::vector<int> steps;
    view->scrollStepObserver = [&](int step) { steps.push_back(step); };
    for (WPARAM key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN})
        EXPECT_EQ(view->OnKey(key, 1), 1);
    EXPECT_TRUE(steps.empty());

    // At 1:1 on a 1280-pixel screen Right moves 12 pixels in four steps.
    lh::win32::headless::setScreenSize(1280, 1024);
    view->SetZoom(3, 1.0, 1);
    const int left = view->SourceRect().left;
    EXPECT_EQ(view->OnKey(VK_RIGHT, 1), 1);
    EXPECT_EQ(steps, (std::vector<int>{3, 3, 3, 3}));
    EXPECT_EQ(view->SourceRect().left, left + 12);
    // Touching the bottom edge, a single 10-pixel step.
    int lo = 0, hi = 0, pos = 0;
    TrlGetScrollInfo(screen, kVerticalBarName, &lo, &hi, &pos);
    TrlSetScrollPos(screen, kVerticalBarName, hi);
    view->ScrollTo(1, hi);
    steps.clear();
    EXPECT_EQ(view->OnKey(VK_RIGHT, 1), 1);
    EXPECT_EQ(steps, (std::vector<int>{10}));
    EXPECT_EQ(view->OnKey(VK_DOWN, 1), 1);  // at the bottom already
    EXPECT_EQ(steps.size(), 1u);
    // The frame follows: the photo's colour fills the view after the scrolls.
    EXPECT_TRUE(Near(ViewPixel(100, 100), PhotoColour(2)));
}

// A drag pans the zoomed photo with the pointer: at 400 % a pointer moved 100 pixels to the
// left shows 25 photo pixels further right, in one move or in several small ones.
TEST_F(PhotoViewTest, ADragAtFourHundredPercentPansWithThePointer) {
    OpenInView(PhotoFolder("pan", 1, 800, 600));
    PhotoViewWnd* view = View();
    view->SetZoom(3, 4.0, 1);
    WaitIdle();
    RECT onScreen = {};
    GetWindowRect(view->GetHwnd(), &onScreen);
    const POINT start = {onScreen.left + 200, onScreen.top + 150};
    struct Case {
        const char* name;
        std::vector<int> moves;  // pointer steps to the left
        bool late = false;       // a busy program: the pointer is at the end before the press is handled
    };
    const Case cases[] = {{"one move", {100}},
                          {"four moves", {25, 25, 25, 25}},
                          {"twenty moves", std::vector<int>(20, 5)},
                          {"handled after the pointer moved on", {50, 50}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->ScrollTo(0, 400);
        TrlSetScrollPos(screen, kHorizontalBarName, 400);
        const int left = view->SourceRect().left;
        SetCursorPos(c.late ? start.x - 100 : start.x, start.y);
        SendMessageA(view->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
        int x = start.x;
        for (int step : c.moves) {
            x -= step;
            if (!c.late)
                SetCursorPos(x, start.y);
            SendMessageA(view->GetHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x - onScreen.left, 150));
        }
        SendMessageA(view->GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x - onScreen.left, 150));
        EXPECT_EQ(view->SourceRect().left, left + 25);
    }
}

// The photo's context menu: the selection's commands with one "Paste" before "Delete", greyed
// while nothing can be pasted; the chosen command goes to the installed commands with the photo
// shown. None in full screen.
class ChosenCommands : public AlbumCommands {
public:
    int CanPaste() override { return canPaste; }
    void OnVoiceCommand(int id, int item) override { voice.emplace_back(id, item); }
    void ShowFileInformation(HWND, const ItemInfo& info) override { shownInfo = info.path; }
    int canPaste = 0;
    std::vector<std::pair<int, int>> voice;
    std::string shownInfo;
};

TEST_F(PhotoViewTest, TheContextMenuOffersTheSelectionsCommandsForTheShownPhoto) {
    ChosenCommands commands;
    SetAlbumCommands(&commands);
    struct Menu {
        std::vector<UINT> ids;
        bool pasteGrey = false;
    };
    std::vector<Menu> menus;
    int choose = 0;
    lh::win32::headless::setAnswerHook([&](const lh::win32::headless::PromptCall& call) {
        if (call.kind != lh::win32::headless::PromptKind::Menu)
            return 0;
        HMENU menu = reinterpret_cast<HMENU>(call.data);
        Menu m;
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            m.ids.push_back(GetMenuItemID(menu, i));
        m.pasteGrey = (GetMenuState(menu, kCmdPaste, MF_BYCOMMAND) & MF_GRAYED) != 0;
        menus.push_back(m);
        EXPECT_EQ(call.owner, View()->GetHwnd());
        EXPECT_TRUE(call.flags & TPM_RIGHTBUTTON);
        return choose;
    });
    OpenInView(PhotoFolder("menu", 2, 400, 300));
    PhotoViewWnd* view = View();
    List()->SetCurrent(1, 1);
    WaitIdle();
    auto rightClick = [&] {
        SendMessageA(view->GetHwnd(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(50, 50));
        Pump(5);
    };

    choose = kCmdVoiceFirst + 1;
    rightClick();
    commands.canPaste = 1;
    choose = kCmdProperties;
    rightClick();
    ASSERT_EQ(menus.size(), 2u);
    const std::vector<UINT>& ids = menus[0].ids;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), static_cast<UINT>(kCmdPaste)), 1);
    const auto paste = std::find(ids.begin(), ids.end(), static_cast<UINT>(kCmdPaste));
    const auto del = std::find(ids.begin(), ids.end(), static_cast<UINT>(kCmdDelete));
    ASSERT_NE(del, ids.end());
    EXPECT_LT(paste - ids.begin(), del - ids.begin());
    EXPECT_TRUE(menus[0].pasteGrey);
    EXPECT_FALSE(menus[1].pasteGrey);
    EXPECT_EQ(commands.voice, (std::vector<std::pair<int, int>>{{kCmdVoiceFirst + 1, 1}}));
    EXPECT_NE(commands.shownInfo.find("menu"), std::string::npos);

    // Full screen shows no menu.
    EXPECT_EQ(view->OnKey('F', 1), 1);
    rightClick();
    EXPECT_EQ(menus.size(), 2u);
    view->OnPhotoCommand(kPhotoExitFullScreen);
    lh::win32::headless::setAnswerHook({});
    SetAlbumCommands(nullptr);
}

TEST_F(PhotoViewTest, TwoRotationsAreShownButNotKeptAndTheFileStaysAsItWas) {
    const fs::path folder = TwoTonePhoto("rotate", 120, 80, RGB(220, 30, 30), RGB(30, 30, 220));
    fs::copy_file(folder / "a.jpg", folder / "b.jpg", fs::copy_options::overwrite_existing);
    const std::string before = fileBytes(folder / "a.jpg");
    OpenInView(folder);
    PhotoViewWnd* view = View();
    ASSERT_EQ(view->ShownIndex(), 0);
    EXPECT_TRUE(Near(ViewPixel(60, 5), RGB(220, 30, 30), 12));
    view->OnPhotoCommand(kPhotoRotateCcw);
    EXPECT_EQ(view->ImageRect().right, 80);
    EXPECT_EQ(view->ImageRect().bottom, 120);
    view->OnPhotoCommand(kPhotoRotateCcw);
    EXPECT_EQ(view->ImageRect().right, 120);
    EXPECT_TRUE(Near(ViewPixel(60, 5), RGB(30, 30, 220), 12));  // upside down
    List()->SetCurrent(1, 1);
    WaitIdle();
    List()->SetCurrent(0, 1);
    WaitIdle();
    EXPECT_TRUE(Near(ViewPixel(60, 5), RGB(220, 30, 30), 12));
    EXPECT_EQ(fileBytes(folder / "a.jpg"), before);
}

// Turning a wide photo upright and back: the screen shows what a whole
// repaint draws, the photo where its display rectangle says and nothing of
// the photo before the turn beside or below it, all inside the area.
TEST_F(PhotoViewTest, ATurnedPhotoReplacesTheOldOneWhollyAndStaysInsideTheArea) {
    const COLORREF red = RGB(220, 30, 30), blue = RGB(30, 30, 220);
    const RECT at = {220, 40, 820, 440};
    OpenInView(TwoTonePhoto("turnwide", 1200, 600, red, blue), at);
    PhotoViewWnd* view = View();
    ASSERT_EQ(view->ShownIndex(), 0);
    // The composed screen at a point of the screen window.
    auto screenPixel = [&](int x, int y) {
        POINT p = {x, y};
        ClientToScreen(screen, &p);
        return lh::win32::headless::screenPixel(p.x, p.y);
    };
    // The area and a strip below it, every 8 pixels.
    auto areaPixels = [&] {
        std::vector<COLORREF> pixels;
        for (int y = at.top; y < at.bottom + 24; y += 8)
            for (int x = at.left; x < at.right; x += 8)
                pixels.push_back(screenPixel(x, y));
        return pixels;
    };
    struct Turn {
        int command;
        int width, height;     // fitted into 592 x 392
        int upright;           // halves side by side, else one above the other
        COLORREF first, second;  // left (top) half, right (bottom) half
    } const turns[] = {
        {kPhotoRotateCw, 196, 392, 1, blue, red},   // clockwise the top half goes right
        {kPhotoRotateCcw, 592, 296, 0, red, blue},  // back as it was
        {kPhotoRotateCcw, 196, 392, 1, red, blue},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(testing::Message() << "command " << t.command << " to " << t.width << "x" << t.height);
        view->OnPhotoCommand(t.command);
        Pump(20);
        const RECT d = view->DisplayRect();
        ASSERT_EQ(d.left, at.left);
        ASSERT_EQ(d.top, at.top);
        ASSERT_EQ(d.right - d.left, t.width);
        ASSERT_EQ(d.bottom - d.top, t.height);
        RECT window = {};
        GetWindowRect(view->GetHwnd(), &window);
        MapWindowPoints(nullptr, screen, reinterpret_cast<POINT*>(&window), 2);
        EXPECT_LE(window.right, at.right);
        EXPECT_LE(window.bottom, at.bottom);
        const std::vector<COLORREF> shown = areaPixels();
        const int splitX = d.left + t.width / 2, splitY = d.top + t.height / 2;
        int wrong = 0;
        for (int y = at.top; y < at.bottom + 24; y += 8)
            for (int x = at.left; x < at.right; x += 8) {
                const COLORREF c = screenPixel(x, y);
                const bool inside = x >= d.left + 2 && x < d.right - 2 && y >= d.top + 2 && y < d.bottom - 2;
                const bool nearSplit = t.upright ? std::abs(x - splitX) < 3 : std::abs(y - splitY) < 3;
                if (inside && !nearSplit) {
                    const bool firstHalf = t.upright ? x < splitX : y < splitY;
                    if (!Near(c, firstHalf ? t.first : t.second, 12) && ++wrong < 5)
                        ADD_FAILURE() << "photo pixel " << x << "," << y << " is " << std::hex << c;
                } else if (!(x >= d.left && x < d.right && y >= d.top && y < d.bottom)) {
                    if ((Near(c, red, 60) || Near(c, blue, 60)) && ++wrong < 5)
                        ADD_FAILURE() << "the photo shows outside its place at " << x << "," << y;
                }
            }
        EXPECT_EQ(wrong, 0);
        // What stands on the screen is what a whole repaint draws.
        RedrawWindow(screen, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump(20);
        EXPECT_EQ(shown, areaPixels());
    }
}

class DeletingCommands : public AlbumCommands {
public:
    int DeleteSelected(HWND, int) override {
        ThePhotoList()->Clear();
        return 1;
    }
};

class ModeHost : public PhotoViewHost {
public:
    explicit ModeHost(HWND window) : window_(window) {}
    HWND ScreenWindow() override { return window_; }
    void SetViewMode(int oldMode, int newMode) override { switches.emplace_back(oldMode, newMode); }
    std::vector<std::pair<int, int>> switches;

private:
    HWND window_;
};

TEST_F(PhotoViewTest, FullScreenComesAndGoesAndCannotBeClosedBySystemCommands) {
    auto* modes = new ModeHost(screen);
    views->SetPhotoViewHost(modes);
    lh::win32::headless::setScreenSize(1280, 1024);
    OpenInView(PhotoFolder("full2", 2, 1200, 900));
    PhotoViewWnd* view = View();
    EXPECT_EQ(view->OnKey('F', 1), 1);
    ASSERT_EQ(view->IsFullScreen(), 1);
    HWND popup = GetParent(view->GetHwnd());
    char name[64] = "";
    GetClassNameA(popup, name, sizeof name);
    EXPECT_STREQ(name, FullScreenHostWnd::kClassName);
    RECT r = {};
    GetWindowRect(view->GetHwnd(), &r);
    EXPECT_EQ(r.right - r.left, 1280);
    // Smaller than the screen: at 1:1, centred on black.
    Pump(50);
    EXPECT_DOUBLE_EQ(view->Zoom(), 1.0);
    EXPECT_EQ(lh::win32::headless::screenPixel(2, 500), RGB(0, 0, 0));
    EXPECT_TRUE(Near(lh::win32::headless::screenPixel(640, 512), PhotoColour(0)));
    const fs::path shots = LH_SCREENSHOT_DIR;
    fs::create_directories(shots);
    EXPECT_TRUE(lh::win32::headless::writeScreenPng((shots / "photo_full_screen.png").string().c_str()));

    // Alt+F4 and the other system commands leave the popup where it is.
    EXPECT_EQ(SendMessageA(popup, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_EQ(SendMessageA(popup, WM_SYSCOMMAND, SC_MINIMIZE, 0), 1);
    EXPECT_TRUE(IsWindow(popup));

    // A display change lays the full screen out again.
    lh::win32::headless::setScreenSize(1024, 768);
    SendMessageA(popup, WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    GetWindowRect(view->GetHwnd(), &r);
    EXPECT_EQ(r.right - r.left, 1024);
    EXPECT_EQ(r.bottom - r.top, 768);
    EXPECT_NEAR(view->Zoom(), 768.0 / 900, 1e-9);

    // Esc returns to the mode it came from.
    EXPECT_EQ(view->OnKey(VK_ESCAPE, 1), 1);
    EXPECT_EQ(view->IsFullScreen(), 0);
    EXPECT_EQ(GetParent(view->GetHwnd()), screen);
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(modes->switches, (std::vector<std::pair<int, int>>{{5, 1}}));
    EXPECT_EQ(view->ViewRect().left, 220);

    // Deleting the last photo in full screen returns as well.
    DeletingCommands deleting;
    SetAlbumCommands(&deleting);
    view->EnterFullScreen(2);
    ASSERT_EQ(view->IsFullScreen(), 1);
    view->OnCommand(170);
    SetAlbumCommands(nullptr);
    EXPECT_EQ(view->IsFullScreen(), 0);
    EXPECT_EQ(modes->switches.back(), std::make_pair(5, 2));
    lh::win32::headless::setScreenSize(1280, 1024);
}

TEST_F(PhotoViewTest, PagingClearingAndStoppingMidDecodeStayClean) {
    MakeView(1, 80, 80, RECT{220, 40, 820, 440});
    Open(PhotoFolder("stress", 6, 900, 700));
    for (int round = 0; round < 30; ++round) {
        List()->SetCurrent(round % 6, 1);
        Pump(round % 4);
        if (round % 10 == 9) {
            RestartReadAhead();
            Sleep(1);
            List()->Clear();
            Open(PhotoFolder("stress", 6, 900, 700));
        }
    }
    // Stopping while a decode runs joins the worker before its handles go.
    List()->SetCurrent(3, 1);
    Sleep(2);
    StopReadAhead();
    EXPECT_EQ(IsReadAheadRunning(), 0);
    StartReadAhead();
    List()->SetCurrent(0, 1);
    WaitIdle();
    EXPECT_NE(List()->Item(0)->displayImage, nullptr);
}

}  // namespace

}  // namespace views_test

namespace views_test {

namespace {

using namespace browser;

// The view's client area as it is on the screen, pixel by pixel.
std::vector<uint32_t> ClientPixels(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    const int w = client.right, h = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC windowDC = GetDC(window);
    HBITMAP copy = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(windowDC);
    HGDIOBJ before = SelectObject(dc, copy);
    BitBlt(dc, 0, 0, w, h, windowDC, 0, 0, SRCCOPY);
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w * h);
    SelectObject(dc, before);
    DeleteDC(dc);
    DeleteObject(copy);
    ReleaseDC(window, windowDC);
    return pixels;
}

}  // namespace

TEST_F(PhotoViewTest, APhotoDrawnInAdvanceShowsTheSamePixelsAsScalingItOnTheSpot) {
    // A grey photo of odd size, three times over.
    const fs::path grey = TwoTonePhoto("keptgrey", 997, 601, RGB(90, 90, 90), RGB(200, 200, 200), true);
    for (const char* name : {"b.jpg", "c.jpg"})
        fs::copy_file(grey / "a.jpg", grey / name, fs::copy_options::overwrite_existing);
    struct Case {
        const char* what;
        fs::path folder;
        int fullScreen;
    } const cases[] = {
        {"odd size, fitted", PhotoFolder("keptodd", 3, 1201, 899), 0},
        {"tall and thin, fitted", PhotoFolder("keptthin", 3, 7, 1001), 0},
        {"one pixel, actual size", PhotoFolder("keptdot", 3, 1, 1), 0},
        {"smaller than the area", PhotoFolder("keptsmall", 3, 333, 211), 0},
        {"grey", grey, 0},
        {"odd size, full screen", PhotoFolder("keptodd", 3, 1201, 899), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (views) {
            views->List()->KillThreads();
            views.reset();
        }
        views = std::make_unique<ViewManager>();
        views->List()->SetHost(&host);
        OpenInView(c.folder);
        ASSERT_NE(View(), nullptr);
        if (c.fullScreen)
            View()->EnterFullScreen(1);
        // The first page sets where photos go; the second shows one drawn in advance for it.
        View()->OnKey(VK_NEXT, 1);
        WaitIdle();
        std::atomic<int> shown{0};
        TheReadAheadObservers().fittedPictureShown = [&] { shown.fetch_add(1); };
        View()->OnKey(VK_NEXT, 1);
        UpdateWindow(View()->GetHwnd());
        ASSERT_EQ(View()->ShownIndex(), 2);
        EXPECT_GE(shown.load(), 1);
        const std::vector<uint32_t> kept = ClientPixels(View()->GetHwnd());
        // The same photo scaled on the spot, once the worker drew nothing more in advance.
        WaitIdle();
        KeepFittedPictures(nullptr, 0);
        shown.store(0);
        View()->ResetView();
        UpdateWindow(View()->GetHwnd());
        EXPECT_EQ(shown.load(), 0);
        const std::vector<uint32_t> scaled = ClientPixels(View()->GetHwnd());
        ASSERT_EQ(kept.size(), scaled.size());
        EXPECT_TRUE(kept == scaled);
        TheReadAheadObservers().fittedPictureShown = nullptr;
        if (c.fullScreen)
            View()->LeaveFullScreen();
    }
}

TEST_F(PhotoViewTest, ARepaintShowsTheBackgroundAndShadowAsTheyAreNow) {
    OpenInView(PhotoFolder("backdrop", 3, 1200, 900));
    ASSERT_NE(View(), nullptr);
    RECT client = {};
    GetClientRect(View()->GetHwnd(), &client);
    const POINT corner = {client.right - 1, 0};  // beside the photo, above its shadow
    EXPECT_EQ(ViewPixel(corner.x, corner.y), RGB(255, 255, 255));
    const std::vector<uint32_t> before = ClientPixels(View()->GetHwnd());
    // The same background again: nothing changes.
    View()->ResetView();
    EXPECT_TRUE(ClientPixels(View()->GetHwnd()) == before);
    // Another background shows at once.
    GlobalFree(background);
    GetClientRect(screen, &client);
    background = CreateFilledDib(client.right, client.bottom, RGB(10, 200, 30), 0);
    View()->ResetView();
    EXPECT_EQ(ViewPixel(corner.x, corner.y), RGB(10, 200, 30));
}

TEST_F(PhotoViewTest, PagingLetsGoOfTheFarImageAtOnceAndKeepsItsNeighbours) {
    OpenInView(PhotoFolder("handover", 5, 64, 48));
    struct Page {
        WPARAM key;
        int to;
        std::vector<int> held;  // items holding an image right after the key
    } const pages[] = {
        {VK_NEXT, 1, {0, 1}},
        {VK_NEXT, 2, {1, 2}},     // 0 let go
        {VK_NEXT, 3, {2, 3}},     // 1 let go
        {VK_PRIOR, 2, {2, 3}},  // 4 was read ahead, and is let go
        {VK_PRIOR, 1, {1, 2}},    // 3 let go
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.to);
        WaitIdle();
        ClearStarted();
        View()->OnKey(p.key, 1);
        ASSERT_EQ(View()->ShownIndex(), p.to);
        std::vector<int> held;
        for (int i = 0; i < List()->GetCount(); ++i)
            if (List()->Item(i)->displayImage)
                held.push_back(i);
        // The worker may already have decoded a new neighbour; none it had goes again.
        for (int i : p.held)
            EXPECT_NE(std::find(held.begin(), held.end(), i), held.end()) << i;
        for (int i : held)
            EXPECT_TRUE(i >= p.to - 1 && i <= p.to + 1) << i;
        WaitIdle();
        for (int i : Started())
            EXPECT_TRUE(std::find(p.held.begin(), p.held.end(), i) == p.held.end()) << "decoded again: " << i;
    }
}

}  // namespace views_test
