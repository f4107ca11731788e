// The browser's image caches over the generated skin archive: loading,
// layout parts, state counts, measuring and composing buttons; and the two
// pictures a person looks at: every cache slot, and a dialog over the browser.
#include "ShellFixture.h"

#include "BrowserFrame.h"
#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "BrowserSkinTables.h"
#include "support/Dib.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/OrloExtention.h"
#include "support/SkinTables.h"
#include "trellui/TrelluiDriver.h"
#include "win32/headless.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace shell_test {

namespace {

using namespace browser;

COLORREF pixelAt(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    if (!v || v.bitCount != 24 || x < 0 || y < 0 || x >= v.width || y >= v.height)
        return 0xFFFFFFFF;
    const BYTE* p = v.rowFromTop(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

bool containsColour(HGLOBAL dib, COLORREF colour) {
    DibView v(dib);
    for (int y = 0; v && y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            const BYTE* p = v.rowFromTop(y) + 3 * x;
            if (RGB(p[2], p[1], p[0]) == colour)
                return true;
        }
    return false;
}

int dibWidth(HGLOBAL dib) {
    DibView v(dib);
    return v ? v.width : 0;
}

// The generated skin's plate colours (tools/skingen).
constexpr COLORREF kPlateBody = RGB(0xF1, 0xF3, 0xF6);
constexpr COLORREF kPlateFrame = RGB(0x8A, 0x93, 0x9F);

}  // namespace

using SkinTablesTest = ShellFixture;

TEST_F(SkinTablesTest, ArchivePicturesLoadPerStateAndDialogPicturesWithoutMasks) {
    Activate();
    SkinImageTable& images = TheSkinImageTable();
    // "vscrollslide": two states, each an image with its mask.
    ImagePair* first = images.Find(9, 0);
    ImagePair* second = images.Find(9, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->image, nullptr);
    EXPECT_NE(second->mask, nullptr);
    // Every named slot of the main cache has its pictures in the archive.
    for (int slot = 0; slot < kMainImageSlots; ++slot)
        for (int state = 0; state < images.GetStateCount(slot); ++state) {
            ImagePair* pair = images.Find(slot, state);
            ASSERT_NE(pair, nullptr) << slot << "/" << state;
            EXPECT_EQ(images.Find(slot, state), pair);
        }
    // "dialogbutton": four plain pictures, found although the archive has no masks for them.
    SkinStateTable& dialog = TheSkinStateTable();
    HGLOBAL seen[4] = {};
    for (int state = 0; state < 4; ++state) {
        seen[state] = dialog.Find(8, state);
        ASSERT_NE(seen[state], nullptr) << state;
    }
    EXPECT_NE(seen[0], seen[3]);
    for (int slot = 0; slot < kDialogImageSlots; ++slot)
        EXPECT_NE(dialog.Find(slot, 0), nullptr) << slot;
}

TEST_F(SkinTablesTest, StateCountsOfNamedSlotsAndComposedButtons) {
    Activate();
    struct Case {
        int slot, states;
    } cases[] = {
        {0, 1}, {9, 2}, {14, 3}, {39, 4}, {40, 3}, {73, 3},
        {74, 4},  // four background parts
        {84, 4}, {90, 4}, {95, 4},  // check-box buttons: the check box's states
        {91, 3}, {92, 3},           // radio buttons: the radio's
    };
    for (const Case& c : cases)
        EXPECT_EQ(TheSkinImageTable().GetStateCount(c.slot), c.states) << c.slot;
}

TEST_F(SkinTablesTest, PartsOutsideTheLayoutChangeNothing) {
    Activate();
    SkinButtonLayout& layout = TheSkinButtonLayout();
    const RECT in = {10, 20, 110, 220};
    RECT out = {1, 2, 3, 4};
    layout.GetContentRect(&out, &in, kMainLayoutParts);
    EXPECT_EQ(out.left, 1);
    EXPECT_EQ(out.bottom, 4);
    layout.GetContentRect(&out, &in, 43);  // toolbarframe: 100 pixels on the left
    EXPECT_EQ(out.left, 110);
    EXPECT_EQ(out.top, 20);
    EXPECT_EQ(out.right, 110);
    int w = -7, h = -7;
    layout.GetImageSize(&w, &h, kMainLayoutParts);
    EXPECT_EQ(w, -7);
    layout.GetImageSize(&w, &h, 43);
    EXPECT_GE(w, 105);  // drawn to leave the stretched middle beside the 100-pixel band
    HGLOBAL background = CreateFilledDib(40, 30, RGB(200, 0, 0), 0);
    EXPECT_EQ(layout.RenderPart(background, nullptr, kMainLayoutParts), nullptr);
    GlobalFree(background);
}

TEST_F(SkinTablesTest, AStretchedPartKeepsItsFrameAndShowsTheBackgroundAtItsCorners) {
    Activate();
    HGLOBAL background = CreateFilledDib(60, 50, RGB(200, 0, 0), 0);
    const RECT where = {5, 5, 45, 35};
    HGLOBAL part = TheSkinButtonLayout().RenderPart(background, &where, 8);  // vscrolltrack, margins 2
    ASSERT_NE(part, nullptr);
    struct Pixel {
        int x, y;
        COLORREF colour;
    } pixels[] = {
        {0, 0, RGB(200, 0, 0)},   // a rounded corner: the background shows
        {39, 29, RGB(200, 0, 0)},
        {1, 0, kPlateFrame},      // the frame, kept one pixel wide at any size
        {0, 15, kPlateFrame},
        {39, 15, kPlateFrame},
        {20, 29, kPlateFrame},
        {1, 1, kPlateBody},
        {20, 15, kPlateBody},
        {38, 28, kPlateBody},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(pixelAt(part, p.x, p.y), p.colour) << p.x << "," << p.y;
    GlobalFree(part);
    GlobalFree(background);
}

TEST_F(SkinTablesTest, MeasuringStartsAfreshAndCheckBoxesAreAsWideAsTheirContent) {
    Activate();
    // A wrapping button over a background part: a wide minimum, then a small one.
    SIZE wide = MeasureSkinButton(75, 300, 10);
    SIZE narrow = MeasureSkinButton(75, 0, 0);
    EXPECT_EQ(wide.cx, 300);
    EXPECT_LT(narrow.cx, wide.cx);
    int pw = 0, ph = 0;
    TheSkinButtonLayout().GetImageSize(&pw, &ph, 17);
    EXPECT_GE(narrow.cx, pw);
    EXPECT_GE(narrow.cy, ph);

    // A check box without a background part: icon, 4 pixels, caption; the minimum only bounds wrapping.
    char caption[261];
    ResLibrary::LoadString(1566, caption, sizeof caption);
    LOGFONTA font = {};
    ResLibrary::GetLogFont(&font, 0);
    int cw = 0, ch = 0;
    COrloExtention::GetStringSize(caption, &font, &cw, &ch, -1);
    ASSERT_LT(cw + 17, 300);
    int iw = 0, ih = 0;
    GetSkinImageSize(TheSkinImageTable().Find(39, 0), &iw, &ih);
    SIZE check = MeasureSkinButton(84, 300, 0);
    EXPECT_EQ(check.cx, iw + 4 + cw);
    EXPECT_EQ(check.cy, std::max(ih, ch));
    // The slot's images are built at the measured size.
    ImagePair* built = TheSkinImageTable().Find(84, 0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(dibWidth(built->image), check.cx);
    EXPECT_EQ(MeasureSkinButton(10, 0, 0).cx, 0);
}

TEST_F(SkinTablesTest, ComposedButtonCaptionsTakeTheirSchemesColourPerState) {
    Activate();
    struct Case {
        int slot, state;
        COLORREF colour;  // as stored: 0x00BBGGRR
    } cases[] = {
        {78, 0, 0x6B615E}, {78, 1, 0x993300}, {78, 2, 0xAD3838},
        {79, 0, 0xAB6464},  // scheme 2
        {84, 3, 0x6B615E},  // scheme 3, every state alike
    };
    for (const Case& c : cases) {
        MeasureSkinButton(c.slot, 0, 0);
        ImagePair* pair = TheSkinImageTable().Find(c.slot, c.state);
        ASSERT_NE(pair, nullptr) << c.slot;
        EXPECT_TRUE(containsColour(pair->image, c.colour)) << c.slot << "/" << c.state;
    }
    // The exit button's plate shows its frame at the left edge, mid-height.
    ImagePair* exit = TheSkinImageTable().Find(78, 0);
    DibView v(exit->image);
    EXPECT_EQ(pixelAt(exit->image, 0, v.height / 2), kPlateFrame);
}

TEST_F(SkinTablesTest, TheSkinSheetShowsEverySlotInEveryState) {
    Activate();
    SkinImageTable& images = TheSkinImageTable();
    // Wrapping captions get room for a few words, as a panel gives them.
    for (int slot = kMainImageSlots; slot < kMainImageSlots + kMainButtonSlots; ++slot)
        MeasureSkinButton(slot, 140, 0);
    // Rows of slots; each slot's states side by side.
    const int width = 1280, height = 1000;
    HGLOBAL sheet = CreateFilledDib(width, height, RGB(0xE4, 0xE8, 0xEE), 0);
    ASSERT_NE(sheet, nullptr);
    int x = 8, y = 8, rowHeight = 0;
    for (int slot = 0; slot < kMainImageSlots + kMainButtonSlots; ++slot) {
        int states = images.GetStateCount(slot), groupWidth = 0, groupHeight = 0;
        for (int state = 0; state < states; ++state) {
            int w = 0, h = 0;
            GetSkinImageSize(images.Find(slot, state), &w, &h);
            groupWidth += std::max(w, 1) + 4;
            groupHeight = std::max(groupHeight, h);
        }
        if (x + groupWidth > width - 8) {
            x = 8;
            y += rowHeight + 10;
            rowHeight = 0;
        }
        for (int state = 0; state < states; ++state) {
            ImagePair* pair = images.Find(slot, state);
            int w = 0, h = 0;
            GetSkinImageSize(pair, &w, &h);
            ASSERT_GT(w, 0) << slot << "/" << state;
            RECT at = {x, y, x + w, y + h};
            HGLOBAL drawn = ConvertImagePairByResampleHMask(sheet, pair, &at, std::array<int, 4>{0, 0, 0, 0}.data());
            if (drawn && drawn != sheet) {
                GlobalFree(sheet);
                sheet = drawn;
            }
            x += std::max(w, 1) + 4;
        }
        x += 12;
        rowHeight = std::max(rowHeight, groupHeight);
    }
    ASSERT_LT(y + rowHeight, height);

    // Shown in a window of its own so the display writes it out.
    static HGLOBAL s_sheet;
    s_sheet = sheet;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_PAINT)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        DibView v(s_sheet);
        StretchDIBits(dc, 0, 0, v.width, v.height, 0, 0, v.width, v.height, v.bits,
                      reinterpret_cast<BITMAPINFO*>(v.header), DIB_RGB_COLORS, SRCCOPY);
        EndPaint(hwnd, &paint);
        return 0;
    };
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BrowserSkinSheet";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "BrowserSkinSheet", "sheet", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    UpdateWindow(window);
    Pump();
    std::filesystem::create_directories(LH_SCREENSHOT_DIR);
    std::string path = std::string(LH_SCREENSHOT_DIR) + "/browser_skin_sheet.png";
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(window, path.c_str()));
    DestroyWindow(window);
    GlobalFree(sheet);
}

TEST_F(SkinTablesTest, TheProgressDialogOpensOverTheMainScreen) {
    Activate();
    std::filesystem::create_directories(LH_SCREENSHOT_DIR);
    std::string path = std::string(LH_SCREENSHOT_DIR) + "/browser_dialog.png";
    bool written = false;
    lh::trellui::setModalLoopHook([&](HWND, const char* name) {
        Pump();
        written = lh::win32::headless::writeScreenPng(path.c_str());
        TrlEndDialog(name);
    });
    RunBrowserSkinDialog();
    TrlRunDialog(g_BrowserFrame, kScreenProgress);
    lh::trellui::setModalLoopHook(nullptr);
    EXPECT_TRUE(written);
}

}  // namespace shell_test
