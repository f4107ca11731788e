// The colour picker: the palette search over small pictures, and the popup
// in the test host (a pick, a second call while open, the placement at the
// screen's corner).
#include "ShellHost.h"

#include "ColorPicker.h"
#include "CreateFrame.h"
#include "CreateValues.h"
#include "support/SkinTables.h"
#include "win32/headless_input.h"

#include "win32/headless.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace shell_test {

namespace {

namespace headless = lh::win32::headless;

// A packed bottom-up DIB from top-down rows of letters: the picture (24-bit)
// reads 'r' red, 'g' green, 'b' blue, '.' grey; the mask (8-bit grey) reads
// 'W' white, '#' black, '?' grey.
HGLOBAL dibOf(const std::vector<std::string>& rows, bool mask, size_t cut = 0) {
    // The first row sets the width, so the picture needs at least one row, and later rows must not
    // be shorter.
    const int w = int(rows[0].size()), h = int(rows.size());
    // Lines are padded to four bytes: a 24-bit picture two pixels wide has 48 bits, (48 + 31) / 32
    // = 2, so 8 bytes.
    const int bits = mask ? 8 : 24, stride = ((w * bits + 31) / 32) * 4, colours = mask ? 256 : 0;
    const size_t size = 40 + size_t(colours) * 4 + size_t(stride) * h;
    // The cut shortens the block but not the size its header claims. A 4 x 4 mask needs 40 + 1024
    // + 16 = 1080 bytes; a cut of 8 leaves 1072.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size - cut);
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    BITMAPINFOHEADER hdr = {};
    hdr.biSize = 40;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = WORD(bits);
    hdr.biClrUsed = DWORD(colours);
    std::memcpy(p, &hdr, 40);
    // A grey ramp, so index 255 is white whether a reader takes the index or looks up its colour.
    for (int i = 0; i < colours; ++i) {
        RGBQUAD q = {BYTE(i), BYTE(i), BYTE(i), 0};
        std::memcpy(p + 40 + i * 4, &q, 4);
    }
    uint8_t* bitsAt = p + 40 + colours * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t at = size_t(h - 1 - y) * stride;
            // Pixels past the shortened end are skipped, or the helper would write outside its own
            // block. With 1072 bytes the top two lines of the 4 x 4 mask are left out.
            if (at + size_t(x) * (bits / 8) + bits / 8 + 40 + colours * 4 > size - cut)
                continue;
            char c = rows[size_t(y)][size_t(x)];
            if (mask) {
                bitsAt[at + x] = c == 'W' ? 255 : c == '?' ? 128 : 0;
            } else {
                uint8_t r = c == 'r' ? 255 : c == '.' ? 128 : 0, g = c == 'g' ? 255 : c == '.' ? 128 : 0,
                        b = c == 'b' ? 255 : c == '.' ? 128 : 0;
                // A 24-bit DIB stores blue first, then green, then red.
                bitsAt[at + x * 3] = b;
                bitsAt[at + x * 3 + 1] = g;
                bitsAt[at + x * 3 + 2] = r;
            }
        }
    GlobalUnlock(dib);
    // The handle passes to the caller, who releases it with GlobalFree.
    return dib;
}

// dibOf only makes channels of 0, 128 or 255, so getting this colour back shows that no pixel was
// picked.
constexpr COLORREF kCurrent = RGB(1, 2, 3);
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

}  // namespace

TEST(ColorPalette, AClickFindsItsSwatchOrKeepsTheCurrentColour) {
    struct Case {
        const char* what;
        std::vector<std::string> picture, mask;
        int x, y;
        COLORREF expected;
    };
    // A white mask pixel gives the picture's colour there, and a black one starts a search down,
    // then right, then diagonally. In the gap above a swatch, the click at (1, 0) lies on red but
    // must give the green at (1, 1). The grey mask pixel on the diagonal is passed over on the way
    // to (2, 2).
    const Case cases[] = {
        {"on a swatch", {"r.", ".."}, {"W#", "##"}, 0, 0, kRed},
        {"neither white nor black", {"r.", ".."}, {"?#", "##"}, 0, 0, kCurrent},
        {"a gap above a swatch", {".r.", ".g.", "..."}, {"###", "#W#", "###"}, 1, 0, kGreen},
        {"a gap left of a swatch", {"..b", "...", "..."}, {"##W", "###", "###"}, 0, 0, kBlue},
        {"a gap up-left of a swatch", {"...", "...", "..r"}, {"###", "#?#", "##W"}, 0, 0, kRed},
        {"below comes before right", {"..b", "g..", "..."}, {"##W", "W##", "###"}, 0, 0, kGreen},
        {"a gap with nothing to find", {"...", "..."}, {"###", "###"}, 1, 0, kCurrent},
        {"outside the picture", {"r"}, {"W"}, 5, 5, kCurrent},
    };
    for (const Case& c : cases) {
        HGLOBAL picture = dibOf(c.picture, false), mask = dibOf(c.mask, true);
        EXPECT_EQ(create::PickPaletteColor(picture, mask, c.x, c.y, kCurrent), c.expected) << c.what;
        GlobalFree(picture);
        GlobalFree(mask);
    }
}

TEST(ColorPalette, ReadsStayWithinPicturesFromAReplacedSkin) {
    // A mask shorter than its picture: the swatch below its edge is not read.
    HGLOBAL picture = dibOf({"...", "...", "g.."}, false);
    HGLOBAL shortMask = dibOf({"###", "###"}, true);
    EXPECT_EQ(create::PickPaletteColor(picture, shortMask, 0, 0, kCurrent), kCurrent);
    // A block shorter than its header says is not read at all.
    HGLOBAL truncated = dibOf({"WWWW", "WWWW", "WWWW", "WWWW"}, true, 8);
    EXPECT_EQ(create::PickPaletteColor(picture, truncated, 0, 0, kCurrent), kCurrent);
    // The answer for an unreadable pixel is 0, which is also black, so the value alone cannot tell
    // the two apart.
    EXPECT_EQ(create::GetDibPixelColor(truncated, 0, 0), 0u);
    // Stored rows: row 0 of a bottom-up picture is its last line.
    EXPECT_EQ(create::GetDibPixelColor(picture, 0, 0), kGreen);
    EXPECT_EQ(create::GetDibPixelColor(picture, 0, 2), RGB(128, 128, 128));
    EXPECT_EQ(create::GetDibPixelColor(picture, 3, 0), 0u) << "outside";
    GlobalFree(picture);
    GlobalFree(shortMask);
    GlobalFree(truncated);
}

namespace {

// Carries data between a test and its timer callback, which runs while ShowColorPicker has not yet
// returned. The tests that read it reset it before starting their timer.
struct PopupProbe {
    RECT rect = {};
    COLORREF nested = 0;
    POINT click = {};
    bool clicked = false;
};
PopupProbe g_probe;

// Ticks before the popup exists return early and leave the timer running, so the next one tries
// again.
void CALLBACK probeTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND popup = create::ColorPickerWindow();
    if (!popup)
        return;
    // A timer without a window gets its id from the system, so the id passed in is the one to
    // kill. Stopping it first keeps a later tick from clicking twice.
    KillTimer(nullptr, id);
    GetWindowRect(popup, &g_probe.rect);
    g_probe.nested = create::ShowColorPicker(RGB(9, 9, 9));
    // Posted, not sent, so this callback finishes before the popup handles the click and closes.
    // The point is in the popup's client coordinates.
    PostMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(g_probe.click.x, g_probe.click.y));
    g_probe.clicked = true;
}

class ColorPickerPopup : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        // The create screens are installed before the host starts and activates the module.
        create::InstallCreateFrame();
        StartHost(create::kValues);
        ASSERT_EQ(Activate(), 1);
    }
    void TearDown() override {
        ShellHost::TearDown();
    }
};

void CALLBACK shotTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND popup = create::ColorPickerWindow();
    if (!popup)
        return;
    KillTimer(nullptr, id);
    std::filesystem::create_directories(LH_SCREENSHOT_DIR);
    // Here the flag holds whether the screenshot was written, not that a click was made.
    g_probe.clicked = lh::win32::headless::writeScreenPng(LH_SCREENSHOT_DIR "/create_colour_picker_host.png");
    // A click outside the palette picks nothing.
    PostMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, -5));
}

}  // namespace

TEST_F(ColorPickerPopup, AClickOutsideGivesTheColourBackOverTheCanvas) {
    auto* screen = create::ActiveCreateScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->Canvas(), nullptr);
    RECT canvas = {};
    GetWindowRect(screen->Canvas()->GetHwnd(), &canvas);
    // The cursor is placed first because the popup opens at its position.
    headless::mouseMove((canvas.left + canvas.right) / 2 - 80, (canvas.top + canvas.bottom) / 2 - 60);
    g_probe = {};
    // With no window the timer message goes to the thread's queue, so the callback runs once the
    // popup's message loop dispatches it.
    SetTimer(nullptr, 0, 10, &shotTimer);
    EXPECT_EQ(create::ShowColorPicker(kCurrent), kCurrent);
    EXPECT_TRUE(g_probe.clicked) << "create_colour_picker_host.png written";
}

TEST_F(ColorPickerPopup, PicksASwatchAnswersASecondCallAndOpensUpLeftAtTheCorner) {
    ImagePair* palette = TheSkinImageTable().Find(88, 0);
    ASSERT_NE(palette, nullptr);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    headless::mouseMove(sw - 1, sh - 1);
    g_probe = {};
    g_probe.click = {1, 1};  // a gap: leads down and right into the first swatch
    SetTimer(nullptr, 0, 10, &probeTimer);
    COLORREF picked = create::ShowColorPicker(kCurrent);
    EXPECT_TRUE(g_probe.clicked);
    EXPECT_EQ(g_probe.nested, RGB(9, 9, 9)) << "a second call while open";
    EXPECT_EQ(create::ColorPickerWindow(), nullptr);
    EXPECT_LT(g_probe.rect.right, sw) << "opens to the left of the cursor";
    EXPECT_LT(g_probe.rect.bottom, sh) << "and above it";
    EXPECT_EQ(g_probe.rect.right, sw - 1);
    EXPECT_EQ(g_probe.rect.bottom, sh - 1);
    // Both searches fall back to kCurrent, so without this check the comparison below would also
    // pass when neither found a swatch.
    EXPECT_NE(picked, kCurrent);
    // The click at (1, 1) and this direct search from (2, 2) must end on the same swatch.
    EXPECT_EQ(picked, create::PickPaletteColor(palette->image, palette->mask, 2, 2, kCurrent));
}

namespace {

void CALLBACK quitTimer(HWND, UINT, UINT_PTR id, DWORD) {
    if (!create::ColorPickerWindow())
        return;
    KillTimer(nullptr, id);
    PostQuitMessage(3);
}

}  // namespace

// The program ending while the palette is up: the popup closes with the
// colour passed, and the quit request still reaches the program's own loop.
TEST_F(ColorPickerPopup, AQuitWhileOpenClosesThePopupAndIsKeptForTheProgram) {
    SetTimer(nullptr, 0, 10, &quitTimer);
    EXPECT_EQ(create::ShowColorPicker(kCurrent), kCurrent);
    EXPECT_EQ(create::ColorPickerWindow(), nullptr);
    MSG msg = {};
    // Removing the message also keeps the quit request from reaching later message loops on this
    // thread.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace shell_test
