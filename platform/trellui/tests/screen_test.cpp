// Screens of the test skin: creation, painting from the skin's images at exact
// pixels, states, and what bad input answers.
#include "TrlTesting.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace trltest;

using TrlScreen = Fixture;

namespace {

// Loads a skin, creates its screens as real windows, drives them through the library's calls and
// simulated mouse input, and reads pixels back to see what was painted. A skin has to be loaded
// before a screen can be made from it. After input or a change, pump lets pending messages run, so
// that a pixel read afterwards shows the new state. Notices reach either a handler row given at
// load time or the host window's log.
struct Probe {
    const char* what;
    int x, y;  // screen client coordinates
    COLORREF want;
};

// Uses EXPECT, so one wrong pixel does not hide the rest of the list, and each failure names its
// probe.
void expectPixels(HWND s, const std::vector<Probe>& probes) {
    for (auto& p : probes) EXPECT_EQ(pixelOf(s, p.x, p.y), p.want) << p.what << " at " << p.x << "," << p.y;
}

// These two are what a pixel shows where only the screen itself has painted, so kBack also stands
// for "nothing drawn here".
const COLORREF kFrame = rgb(0x5E, 0x61, 0x6B), kBack = rgb(0xF2, 0xF1, 0xF0);

// Writes text under LH_TEMP_DIR, or /tmp when that is unset or empty, and replaces a file of the
// same name. The stream is a temporary that closes at the end of its statement, so the text is
// written out before the path is returned. Binary mode keeps line ends as given.
std::string tempFile(const char* name, const std::string& text) {
    const char* dir = std::getenv("LH_TEMP_DIR");
    std::filesystem::path p = std::filesystem::path(dir && *dir ? dir : "/tmp") / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

}  // namespace

TEST_F(TrlScreen, EveryControlKindIsCreatedAndPaintedFromTheSkinImages) {
    ASSERT_TRUE(load());
    HWND s = show();
    ASSERT_NE(s, nullptr);
    // Names with a suffix, such as cmb_edt or scr_dec, are parts of a combo, scroll bar or slider,
    // and are found by name just as whole controls are.
    for (const char* name : {"ok", "cancel", "chk", "r1", "r2", "label", "pic", "name", "cmb", "cmb_edt", "cmb_tgl",
                             "cmb_list", "scr", "scr_dec", "scr_inc", "scr_slider", "zoom", "zoom_slider", "area"})
        EXPECT_NE(TrlFindControl(s, name), nullptr) << name;
    RECT r{};
    ASSERT_TRUE(TrlGetControlRect(s, "cmb", &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 174);
    // Several probes sit next to a boundary on purpose. The radio's image is transparent at column
    // 10 and has its border at column 11, so an image that is shifted or drawn opaque fails one of
    // the two.
    expectPixels(s, {
                        {"screen frame (nine-slice corner)", 0, 0, kFrame},
                        {"screen frame (right edge)", 359, 130, kFrame},
                        {"screen centre", 180, 240, kBack},
                        {"button border", 10, 10, rgb(80, 80, 80)},
                        {"button border, stretched edge", 50, 33, rgb(80, 80, 80)},
                        {"button face", 15, 22, rgb(220, 220, 220)},
                        {"check box border (own size, centred)", 10, 46, rgb(64, 64, 64)},
                        {"check box inside", 16, 52, rgb(255, 255, 255)},
                        {"radio's transparent corner", 10, 72, kBack},
                        {"radio border", 11, 72, rgb(64, 64, 64)},
                        {"picture, stretched 10x", 195, 15, rgb(255, 0, 0)},
                        {"picture, second block", 215, 15, rgb(0, 0, 255)},
                        {"picture, second row", 195, 35, rgb(0, 0, 255)},
                        {"edit frame", 10, 122, rgb(120, 120, 120)},
                        {"edit inside", 150, 133, rgb(255, 255, 255)},
                        {"combo frame", 10, 152, rgb(120, 120, 120)},
                        {"combo drop button", 154, 155, rgb(180, 180, 190)},
                        {"combo drop button glyph", 161, 163, rgb(70, 70, 80)},
                        {"scroll bar decrement button", 332, 12, rgb(160, 160, 170)},
                        {"scroll bar decrement glyph", 338, 18, rgb(70, 70, 80)},
                        {"scroll thumb at position 0", 338, 36, rgb(90, 110, 160)},
                        {"scroll track", 338, 140, rgb(210, 210, 215)},
                        {"slider thumb", 194, 207, rgb(90, 110, 160)},
                        {"custom area shows the background", 250, 120, kBack},
                    });
}

TEST_F(TrlScreen, StatesShowTheirImages) {
    ASSERT_TRUE(load());
    HWND s = show();
    HWND ok = TrlFindControl(s, "ok");
    // at turns a point in the control into a desktop point for the mouse. The button starts at
    // 10,10, so its 5,12 is the screen's 15,22, the pixel read below.
    POINT p = at(ok, 5, 12);
    hl::mouseMove(p.x, p.y);
    pump();
    EXPECT_EQ(pixelOf(s, 15, 22), rgb(200, 220, 255)) << "hover";
    hl::mouseDown();
    pump();
    EXPECT_EQ(pixelOf(s, 15, 22), rgb(120, 140, 200)) << "pressed";
    hl::mouseUp();
    pump();
    // The pointer has to leave the button before the normal image can return, since releasing the
    // mouse over it leaves it hovered.
    POINT away = at(s, 200, 240);
    hl::mouseMove(away.x, away.y);
    pump();
    EXPECT_EQ(pixelOf(s, 15, 22), rgb(220, 220, 220)) << "normal again";
    EnableWindow(ok, FALSE);
    pump();
    EXPECT_EQ(pixelOf(s, 15, 22), rgb(235, 235, 235)) << "disabled";

    TrlSetCheck(s, "chk", 1);
    TrlCheckRadio(s, "r2");
    pump();
    EXPECT_EQ(pixelOf(s, 16, 52), rgb(60, 120, 200)) << "checked";
    EXPECT_EQ(pixelOf(s, 96, 78), rgb(40, 160, 80)) << "radio selected";
    EXPECT_EQ(pixelOf(s, 16, 78), rgb(255, 255, 255)) << "other radio";
    // No pump is needed here, because the checked state is asked for directly and not read from
    // pixels.
    TrlCheckRadio(s, "r1");
    EXPECT_EQ(TrlIsRadioChecked(s, "r1"), 1);
    EXPECT_EQ(TrlIsRadioChecked(s, "r2"), 0) << "one radio of a group at a time";

    // A state forced by the caller, and a caller's own image (copied).
    TrlSetButtonState(s, "cancel", 2);
    pump();
    EXPECT_EQ(pixelOf(s, 105, 22), rgb(120, 140, 200));
    TrlSetButtonState(s, "cancel", 0);
    HGLOBAL mine = TrlLoadDibFile(nullptr, 0);
    EXPECT_EQ(mine, nullptr);
}

TEST_F(TrlScreen, CallerImagesAndBackgroundsAreUsed) {
    ASSERT_TRUE(load());
    HWND s = show();
    // A 24-bit 80x24 image in yellow, handed over and freed at once: the library keeps a copy.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 80 * 3 * 24);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    h->biSize = 40;
    h->biWidth = 80;
    h->biHeight = 24;
    h->biPlanes = 1;
    h->biBitCount = 24;
    auto* px = reinterpret_cast<uint8_t*>(h + 1);
    // DIB pixels are stored blue, green, red, so 0, 255, 255 is yellow.
    for (int i = 0; i < 80 * 24; ++i) px[3 * i] = 0, px[3 * i + 1] = 255, px[3 * i + 2] = 255;
    GlobalUnlock(dib);
    ASSERT_TRUE(TrlSetButtonImage(s, "cancel", 0, dib));
    // Freed before the pump, so the yellow pixel read next can only come from the library's own
    // copy.
    GlobalFree(dib);
    pump();
    EXPECT_EQ(pixelOf(s, 101, 11), rgb(255, 255, 0));
    HGLOBAL kept = TrlGetButtonImage(s, "cancel", 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(TrlGetButtonImage(s, "cancel", 6), nullptr);
    EXPECT_EQ(TrlGetButtonImage(s, "cancel", 5), nullptr) << "no image for that state";

    // A background the caller keeps: the screen and the transparent radio corner show it.
    HGLOBAL bg = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 360 * 4 * 260);
    auto* bh = static_cast<BITMAPINFOHEADER*>(GlobalLock(bg));
    *bh = BITMAPINFOHEADER{40, 360, 260, 1, 32, 0, 0, 0, 0, 0, 0};
    auto* bp = reinterpret_cast<uint32_t*>(bh + 1);
    // On a little-endian machine this value lies in memory as 60 40 20 FF, which is blue, green,
    // red and alpha, hence rgb(0x20, 0x40, 0x60) below.
    for (int i = 0; i < 360 * 260; ++i) bp[i] = 0xFF204060u;
    GlobalUnlock(bg);
    ASSERT_TRUE(TrlSetScreenBackground("trl_all", bg));
    pump();
    EXPECT_EQ(pixelOf(s, 180, 240), rgb(0x20, 0x40, 0x60));
    EXPECT_EQ(pixelOf(s, 10, 72), rgb(0x20, 0x40, 0x60));
    // The background is taken away before its memory is freed. This image stays the caller's, so
    // it must outlive its use by the screen, unlike the button image above.
    TrlSetScreenBackground("trl_all", nullptr);
    GlobalFree(bg);
    pump();
    EXPECT_EQ(pixelOf(s, 180, 240), kBack);
}

TEST_F(TrlScreen, CallersDrawIntoTheLibrarysImagesBetweenBeginAndEndOfAnEdit) {
    ASSERT_TRUE(load());
    HWND s = show();
    ASSERT_TRUE(TrlBeginControlEdit("trl_all"));
    // The radio's image comes back at the control's size, opaque, with the screen's colour in its corner.
    HGLOBAL img = TrlGetButtonImage(s, "r1", 0);
    ASSERT_NE(img, nullptr);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(img));
    ASSERT_EQ(h->biBitCount, 24);
    ASSERT_EQ(h->biWidth, 70);
    ASSERT_EQ(h->biHeight, 18);
    // Each row is 70 * 3 = 210 bytes, rounded up to 212.
    int stride = (70 * 3 + 3) & ~3;
    auto* rows = reinterpret_cast<uint8_t*>(h + 1);
    // DIB rows are stored from the bottom up, so row 2 from the top is stored row 18 - 1 - 2 = 15.
    uint8_t* corner = rows + stride * (18 - 1 - 2);  // row 2 from the top, column 0
    // The bytes are kBack in blue, green, red order: the transparent corner has been filled with
    // the screen's colour.
    EXPECT_EQ(corner[0], 0xF0);
    EXPECT_EQ(corner[1], 0xF1);
    EXPECT_EQ(corner[2], 0xF2);
    // Paint a magenta square where the caption goes.
    for (int y = 4; y < 14; ++y)
        for (int x = 30; x < 40; ++x) {
            // The same bottom-up flip as for the corner, then 3 bytes for each pixel across.
            uint8_t* p = rows + stride * (18 - 1 - y) + 3 * x;
            p[0] = 255, p[1] = 0, p[2] = 255;
        }
    GlobalUnlock(img);
    ASSERT_TRUE(TrlEndControlEdit());
    pump();
    // The radio starts at 10,70, so this is its own point 35,9, inside the square painted over
    // columns 30-39 and rows 4-13.
    EXPECT_EQ(pixelOf(s, 10 + 35, 70 + 9), rgb(255, 0, 255));
    EXPECT_EQ(TrlGetButtonImage(s, "r1", 0), img) << "the same image from now on";
    EXPECT_FALSE(TrlEndControlEdit()) << "no edit is open";
}

TEST_F(TrlScreen, CaptionsTextsAndLayoutEntries) {
    ASSERT_TRUE(load());
    HWND s = show();
    TrlControlLayout entry{};
    ASSERT_TRUE(TrlGetControlLayout(s, "chk", &entry));
    EXPECT_STREQ(entry.name, "chk");
    EXPECT_EQ(entry.kind, TRL_CHECKBOX);
    EXPECT_EQ(entry.rect.right, 120);
    EXPECT_STREQ(entry.caption, "Check me");
    // A caption set at run time shows in the window text; the layout entry keeps the laid-out one.
    ASSERT_TRUE(TrlSetControlText(s, "chk", "Shadow"));
    ASSERT_TRUE(TrlSetCaptionFormat(s, "chk", DT_RIGHT | DT_VCENTER));
    ASSERT_TRUE(TrlSetCaptionStyle(s, "chk", 1));
    // Asked for again after the three changes: the format follows the run-time call while the
    // caption does not.
    TrlGetControlLayout(s, "chk", &entry);
    EXPECT_STREQ(entry.caption, "Check me");
    EXPECT_EQ(entry.format, DT_RIGHT | DT_VCENTER);
    pump();
    // Right-aligned: the left part of the caption area is empty now.
    EXPECT_EQ(pixelOf(s, 30, 53), kBack);
    // Setting an edit's text through the control call reaches its inner window.
    ASSERT_TRUE(TrlSetControlText(s, "name", "typed"));
    char buf[16];
    GetWindowTextA(TrlGetEditWindow(s, "name"), buf, sizeof buf);
    EXPECT_STREQ(buf, "typed");
}

TEST_F(TrlScreen, PaintNoticeGetsTheScreensDeviceContext) {
    // The handler draws on the device context it is given: the mark shows on the screen.
    static HWND painted = nullptr;
    TrlEventRow rows[2] = {};
    std::strcpy(rows[0].screen, "trl_all");
    rows[0].code = TRLN_PAINT;
    // For this notice the first parameter carries the screen's name and the second its device
    // context.
    rows[0].handler = [](WPARAM w, LPARAM l) {
        HDC dc = reinterpret_cast<HDC>(l);
        painted = WindowFromDC(dc);
        EXPECT_STREQ(reinterpret_cast<const char*>(w), "trl_all");
        RECT r{40, 230, 60, 250};
        HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &r, b);
        DeleteObject(b);
        return 1;
    };
    // Loads the skin directly instead of through load(), so that the rows above are the ones in
    // use.
    ASSERT_TRUE(TrlLoadSkin(rows, 2, kLayout.c_str(), kImages.c_str(), ""));
    HWND s = show();
    EXPECT_EQ(painted, s);
    // The handler fills columns 40-59 and rows 230-249. This point is inside, and the next one, 20
    // pixels to the right, still shows the background.
    EXPECT_EQ(pixelOf(s, 50, 240), rgb(255, 0, 0));
    EXPECT_EQ(pixelOf(s, 70, 240), kBack);
}

TEST_F(TrlScreen, MissingOrMalformedSkinsAndUnknownNamesAnswerNothing) {
    std::string broken = tempFile("broken.ui", "<skin><screen name='x' width='10'");
    std::string badImages = tempFile("bad_img.ui", "not an archive");
    // These failing loads must come before the good one: the "no skin yet" check below relies on
    // none of them leaving a skin behind.
    EXPECT_EQ(TrlLoadSkin(nullptr, 0, "/no/such/udf.ui", kImages.c_str(), ""), 0);
    EXPECT_EQ(TrlLoadSkin(nullptr, 0, broken.c_str(), kImages.c_str(), ""), 0);
    EXPECT_EQ(TrlLoadSkin(nullptr, 0, kLayout.c_str(), badImages.c_str(), ""), 0);
    EXPECT_EQ(TrlLoadSkin(nullptr, 0, kLayout.c_str(), "/no/such/img.ui", ""), 0);
    EXPECT_EQ(TrlSelectSkin(nullptr, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(TrlCreateScreen(broken.c_str(), nullptr, WS_POPUP, "x", 0, 0, 1), nullptr);
    EXPECT_EQ(TrlCreateScreenAt(nullptr, WS_POPUP, "trl_all", 0, 0, 10, 10, 1, 1), nullptr) << "no skin yet";
    EXPECT_EQ(TrlRunDialog(nullptr, "trl_dialog"), 0);

    // With a skin in place, the same calls now have to fail for their own reasons: an unknown or
    // null name, or an empty size.
    ASSERT_TRUE(load());
    EXPECT_EQ(TrlCreateScreen(kLayout.c_str(), nullptr, WS_POPUP, "no_such_screen", 0, 0, 1), nullptr);
    EXPECT_EQ(TrlCreateScreen(kLayout.c_str(), nullptr, WS_POPUP, nullptr, 0, 0, 1), nullptr);
    EXPECT_EQ(TrlCreateScreenAt(nullptr, WS_POPUP, "trl_all", 0, 0, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(TrlRunDialog(nullptr, "no_such_screen"), 0);
    HWND s = show();
    ASSERT_NE(s, nullptr);
    // A control's window is no screen, so a lookup that starts from it finds nothing, not even the
    // control's own name.
    HWND notScreen = TrlFindControl(s, "ok");
    EXPECT_EQ(TrlFindControl(s, "nothing"), nullptr);
    EXPECT_EQ(TrlFindControl(s, ""), nullptr);
    EXPECT_EQ(TrlFindControl(s, nullptr), nullptr);
    EXPECT_EQ(TrlFindControl(notScreen, "ok"), nullptr);
    EXPECT_EQ(TrlFindControl(nullptr, "ok"), nullptr);
    RECT r;
    EXPECT_EQ(TrlGetControlRect(s, "nothing", &r), 0);
    EXPECT_EQ(TrlGetControlRect(s, "ok", nullptr), 0);
    EXPECT_EQ(TrlSetCheck(s, "nothing", 1), 0);
    EXPECT_EQ(TrlGetCheck(s, "nothing"), 0);
    // Combo calls answer -1 for failure, since 0 is a valid index there; the setters and the other
    // queries here answer 0 or null.
    EXPECT_EQ(TrlComboAddString(s, "ok", "x"), -1) << "not a combo";
    EXPECT_EQ(TrlComboGetSelection(s, "cmb", nullptr, 0), -1);
    EXPECT_EQ(TrlComboFindString(s, "cmb", "absent"), -1);
    EXPECT_EQ(TrlComboGetItemText(s, "cmb", 3, nullptr, 0), -1);
    EXPECT_EQ(TrlSetScrollPos(s, "ok", 3), 0) << "not a scroll bar";
    EXPECT_EQ(TrlGetScrollInfo(s, "scr", nullptr, nullptr, nullptr), 1) << "null outputs are allowed";
    EXPECT_EQ(TrlGetEditText(s, "ok", nullptr, 0), 0);
    EXPECT_EQ(TrlGetEditWindow(s, "ok"), nullptr);
    EXPECT_EQ(TrlSetScreenBackground("nothing", nullptr), 0);
    EXPECT_EQ(TrlSetScreenHook(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(TrlEndDialogWith("trl_all", 1), 0) << "not a running dialog";
    EXPECT_EQ(TrlCloseScreen("nothing"), 0);
    EXPECT_EQ(TrlCreateControl(3, "pic2", s, WS_CHILD, 0, 0, 10, 10), nullptr) << "only kinds 1, 6 and 7";
    // Kind 1 is allowed, so this one is refused for its zero width and height.
    EXPECT_EQ(TrlCreateControl(1, "b", s, WS_CHILD, 10, 10, 0, 0), nullptr);
    EXPECT_EQ(TrlCreatePopupMenu(nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(TrlEnableMenuItem(nullptr, 1, 1), 0);
    EXPECT_EQ(TrlLoadDibFile("Z:\\no\\such.bmp", 0), nullptr);
}

TEST_F(TrlScreen, ScreensAreFoundClosedAndTrackedAsActive) {
    ASSERT_TRUE(load());
    HWND host = makeHost();
    HWND panel = TrlCreateScreenAt(host, WS_CHILD | WS_VISIBLE, "trl_inner", 5, 5, 300, 200, 1, 0);
    ASSERT_NE(panel, nullptr);
    RECT rc;
    GetClientRect(panel, &rc);
    EXPECT_EQ(rc.right, 300) << "the given size is kept";
    // The last two arguments are swapped from the call above: 1, 0 kept the given 300 pixels, and
    // 0, 1 drops the given 800 for the layout's 200.
    HWND dlgSized = TrlCreateScreenAt(host, WS_CHILD, "trl_dialog", 0, 0, 800, 600, 0, 1);
    GetClientRect(dlgSized, &rc);
    EXPECT_EQ(rc.right, 200) << "the layout's size wins";
    EXPECT_EQ(TrlFindScreen("TRL_INNER"), panel);
    HWND main = show();
    SetActiveWindow(main);
    pump();
    EXPECT_STREQ(TrlGetActiveScreenName(), "trl_all");
    // Closing by name destroys the window, and the active screen's name then becomes an empty
    // string, not null.
    EXPECT_TRUE(TrlCloseScreen("trl_all"));
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(TrlFindScreen("trl_all"), nullptr);
    EXPECT_STREQ(TrlGetActiveScreenName(), "");
    // Unhandled screen notices reach the host window.
    auto codes = hostCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), UINT(TRLN_CREATED)), codes.end());
    hostLog().clear();
    // Windows destroys child windows with their parent, so the panel needs no call of its own.
    DestroyWindow(host);
    EXPECT_FALSE(IsWindow(panel));
}

// A later control of a layout lies over an earlier one, and a screen made in a
// window stands over what that window already shows: both where they paint and
// where the mouse finds them.
TEST_F(TrlScreen, LaterControlsAndInnerScreensStandOverWhatIsAlreadyThere) {
    // The two rects overlap in columns 20-49 and rows 20-43, and the button is declared last. The
    // point 15,15 is in the picture alone, while 20,20 and 30,30 are in both.
    const std::string layout = tempFile("stack.ui", R"(<skin>
  <screen name="stack" width="200" height="120">
    <picture name="under" rect="10,10,50,50"><image file="pic.bmp"/></picture>
    <button name="over" rect="20,20,60,44"><image file="btn_n.bmp" slice="3,3,3,3"/></button>
  </screen>
  <screen name="pane" width="60" height="40">
    <button name="b" rect="0,0,60,24"><image file="btn_n.bmp" slice="3,3,3,3"/></button>
  </screen>
</skin>)");
    ASSERT_EQ(TrlLoadSkin(table.data(), table.size(), layout.c_str(), kImages.c_str(), ""), 1);
    HWND s = TrlCreateScreen(layout.c_str(), nullptr, WS_POPUP | WS_VISIBLE, "stack", 100, 100, 1);
    ASSERT_NE(s, nullptr);
    pump();
    const COLORREF border = rgb(80, 80, 80), red = rgb(255, 0, 0);
    EXPECT_EQ(pixelOf(s, 15, 15), red) << "the picture where nothing covers it";
    EXPECT_EQ(pixelOf(s, 20, 20), border) << "the button's corner over the picture";
    EXPECT_EQ(WindowFromPoint(at(s, 30, 30)), TrlFindControl(s, "over"));

    // Placed at 5,5, the 60x40 pane covers columns 5-64 and rows 5-44 of the host, and its button
    // fills the top 24 rows of that.
    HWND pane = TrlCreateScreen(layout.c_str(), s, WS_CHILD | WS_VISIBLE, "pane", 5, 5, 0);
    ASSERT_NE(pane, nullptr);
    UpdateWindow(s);
    pump();
    EXPECT_EQ(pixelOf(s, 5, 5), border) << "the pane's button over the host's picture";
    EXPECT_EQ(WindowFromPoint(at(s, 30, 12)), TrlFindControl(pane, "b"));
    // In the pane this is 35,30, below its button, so the pane itself must be found even though
    // the host's button also covers the point.
    EXPECT_EQ(WindowFromPoint(at(s, 40, 35)), pane) << "the pane over the host's button";
    DestroyWindow(s);
}
