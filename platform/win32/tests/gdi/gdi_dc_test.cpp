/*
 * Checks the state around drawing: object selection and lifetime, stock objects, invalid handles,
 * device capabilities, palettes, origins and mapping modes, plus how top-level windows are put
 * together into the screen. Handles carry most of the state, so many tests depend on order:
 * select, use, deselect, then delete. Screen size, shown windows and the installed presenter are
 * shared by the whole process, so tests that change them put them back or clear them at the end.
 * Screen contents are read with headless::screenPixel or from PNG files, whose sizes pngSize takes
 * from the header.
 */
#include "gdi_p.h"
#include "../../../display/presenter.h"
#include "win32/user.h"
#include "gdi_test_util.h"
#include "surface_p.h"
#include "win32/headless.h"
#include "win32/metafile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace lh::gditest {
namespace {

namespace headless = lh::win32::headless;

TEST(GdiDC, SelectObjectAnswersThePreviousObject) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    // SelectObject answers what it replaces, so the first selection of each kind reveals the
    // defaults of a new DC: black pen, white brush and system font.
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);

    // Selected objects are not deleted; once deselected they are.
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
    // Putting the stock pen back is what frees the pen for deletion; without it the next
    // DeleteObject would fail as the first one did.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(SelectObject(dc, pen), nullptr);  // stale
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));

    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_TRUE(DeleteDC(dc));
    // The handle went stale with the first call, so deleting twice is reported and not ignored.
    EXPECT_FALSE(DeleteDC(dc));
}

TEST(GdiDC, BitmapSelectedIntoOnlyOneDC) {
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    Canvas ref(1, 1);
    HBITMAP bm = CreateCompatibleBitmap(ref.dc, 4, 4);
    // Keeps the DC's default bitmap; selecting it again later is how this test takes bm out of the
    // DC.
    HGDIOBJ oldA = SelectObject(a, bm);
    EXPECT_NE(oldA, nullptr);
    // A null answer means the selection was refused, and DC b keeps the bitmap it had.
    EXPECT_EQ(SelectObject(b, bm), nullptr);
    EXPECT_FALSE(DeleteObject(bm));
    SelectObject(a, oldA);
    EXPECT_NE(SelectObject(b, bm), nullptr);
    // Deleting the DC releases the bitmap.
    DeleteDC(b);
    // DC b was deleted with the bitmap still selected, so success here shows that the deletion let
    // go of it.
    EXPECT_NE(SelectObject(a, bm), nullptr);
    SelectObject(a, oldA);
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(a);
}

// Goes through the stock table, then through what GetObjectA reports for each kind of object and
// buffer size.
TEST(GdiDC, StockObjectsAndGetObject) {
    struct Case {
        int index;
        DWORD type;
    } cases[] = {
        {WHITE_BRUSH, OBJ_BRUSH}, {LTGRAY_BRUSH, OBJ_BRUSH}, {GRAY_BRUSH, OBJ_BRUSH},     {DKGRAY_BRUSH, OBJ_BRUSH},
        {BLACK_BRUSH, OBJ_BRUSH}, {NULL_BRUSH, OBJ_BRUSH},   {WHITE_PEN, OBJ_PEN},        {BLACK_PEN, OBJ_PEN},
        {NULL_PEN, OBJ_PEN},      {OEM_FIXED_FONT, OBJ_FONT}, {ANSI_FIXED_FONT, OBJ_FONT}, {ANSI_VAR_FONT, OBJ_FONT},
        {SYSTEM_FONT, OBJ_FONT},  {DEVICE_DEFAULT_FONT, OBJ_FONT}, {DEFAULT_PALETTE, OBJ_PAL}, {SYSTEM_FIXED_FONT, OBJ_FONT},
        {DEFAULT_GUI_FONT, OBJ_FONT}, {DC_BRUSH, OBJ_BRUSH}, {DC_PEN, OBJ_PEN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetObjectType(GetStockObject(c.index)), c.type) << c.index;
    // Index 9 is a gap in the stock numbering, between NULL_PEN (8) and OEM_FIXED_FONT (10); the
    // other two lie outside the table.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(100), nullptr);

    LOGBRUSH lb{};
    // GetObjectA answers the number of bytes it wrote, so comparing with the structure size checks
    // that it was filled completely.
    EXPECT_EQ(GetObjectA(GetStockObject(GRAY_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(lb.lbColor, RGB(128, 128, 128));
    EXPECT_EQ(GetObjectA(GetStockObject(NULL_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_NULL));
    LOGPEN lp{};
    HPEN pen = CreatePen(PS_DOT, 1, RGB(9, 8, 7));
    EXPECT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(lp.lopnColor, RGB(9, 8, 7));
    DeleteObject(pen);
    LOGFONTA lf{};
    EXPECT_EQ(GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
    // A negative height gives the character height, without internal leading; a positive one would
    // be the cell height.
    EXPECT_LT(lf.lfHeight, 0);
    // With a null buffer the answer is the size a caller has to provide.
    EXPECT_EQ(GetObjectA(GetStockObject(DEFAULT_GUI_FONT), 0, nullptr), static_cast<int>(sizeof lf));

    // DIB sections answer DIBSECTION when asked for it, BITMAP otherwise.
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    DIBSECTION ds{};
    EXPECT_EQ(GetObjectA(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
    // The pointer in the description is the one handed out at creation, so either can be used to
    // reach the pixels.
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);  // 9 bytes DWORD-aligned
    EXPECT_EQ(ds.dsBmih.biHeight, 2);
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(dib, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 24);
    DeleteObject(dib);
}

TEST(GdiDC, DCBrushAndPenColours) {
    Canvas cv(2, 1);
    SelectObject(cv.dc, GetStockObject(DC_BRUSH));
    // A new DC has white as its DC brush colour, and the setter answers that old value.
    EXPECT_EQ(SetDCBrushColor(cv.dc, RGB(10, 20, 30)), RGB(255, 255, 255));
    RECT r{0, 0, 1, 1};
    // The stock handle carries no colour of its own; the fill takes it from the DC. Right and
    // bottom edges are exclusive, so this rectangle is the single pixel (0, 0), and RGB(10, 20,
    // 30) reads 0x0A141E on the canvas.
    FillRect(cv.dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    EXPECT_EQ(cv.at(0, 0), 0x0A141Eu);
    SelectObject(cv.dc, GetStockObject(DC_PEN));
    SetDCPenColor(cv.dc, RGB(1, 1, 1));
    MoveToEx(cv.dc, 1, 0, nullptr);
    // LineTo leaves out its end point, so a line from x = 1 to x = 2 draws only pixel 1.
    LineTo(cv.dc, 2, 0);
    EXPECT_EQ(cv.at(1, 0), 0x010101u);
}

// Feeds three bad handles, one made up, one deleted and one null, to calls with different failure
// values: null, FALSE, 0, CLR_INVALID or ERROR.
TEST(GdiDC, InvalidHandlesFailAsWindowsFails) {
    HDC bad = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x7FFFFC));
    HDC dc = CreateCompatibleDC(nullptr);
    DeleteDC(dc);  // now stale
    for (HDC h : {bad, dc, static_cast<HDC>(nullptr)}) {
        // Clears the error first, so the code read below must come from this SelectObject and not
        // from an earlier call.
        SetLastError(0);
        EXPECT_EQ(SelectObject(h, GetStockObject(BLACK_PEN)), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        // BLACKNESS needs no source, so the null source DC is no reason to fail; the destination
        // handle has to be.
        EXPECT_FALSE(BitBlt(h, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
        EXPECT_FALSE(PatBlt(h, 0, 0, 1, 1, BLACKNESS));
        EXPECT_EQ(GetPixel(h, 0, 0), CLR_INVALID);
        EXPECT_EQ(SetBkColor(h, 0), CLR_INVALID);
        EXPECT_EQ(SetBkMode(h, OPAQUE), 0);
        EXPECT_EQ(GetDeviceCaps(h, HORZRES), 0);
        EXPECT_EQ(SaveDC(h), 0);
        EXPECT_FALSE(Rectangle(h, 0, 0, 1, 1));
        EXPECT_FALSE(LineTo(h, 1, 1));
        EXPECT_FALSE(TextOutA(h, 0, 0, "x", 1));
        EXPECT_EQ(SelectClipRgn(h, nullptr), ERROR);
        EXPECT_EQ(CreateCompatibleBitmap(h, 2, 2), nullptr);
    }
    // A null handle is accepted here and means the screen, which this test relies on above, but a
    // made-up one is refused.
    EXPECT_EQ(CreateCompatibleDC(bad), nullptr);
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_FALSE(DeleteObject(bad));
    EXPECT_EQ(GetObjectA(bad, 4, nullptr), 0);
    EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
    // 99 is not a hatch style, nor is 77 a pen style on the next line; both must fail rather than
    // fall back to a default.
    EXPECT_EQ(CreateHatchBrush(99, 0), nullptr);
    EXPECT_EQ(CreatePen(77, 1, 0), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
    // A source DC that is gone fails the blit; the destination is untouched.
    Canvas cv(1, 1);
    EXPECT_FALSE(BitBlt(cv.dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(cv.at(0, 0), 0xFFFFFFu);
}

TEST(GdiDC, DeviceCapsOfTheScreen) {
    // Sets a known size, because the capabilities of a memory DC are those of the screen it is
    // compatible with.
    headless::setScreenSize(1024, 768);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 0);  // a printer capability
    // 1024 pixels at 96 per inch are 10.67 inches; times 25.4 that is 270.9 mm, rounded to 271.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 271);
    DeleteDC(dc);
    // The size is shared with later tests, so it goes back to 1280 x 1024.
    headless::setScreenSize(1280, 1024);
}

TEST(GdiDC, PalettesForEightBitWork) {
    // A grey palette selected into a memory DC turns GetDIBits' palette indexes into grey levels.
    std::vector<unsigned char> buf(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        lp->palPalEntry[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY e{};
    EXPECT_EQ(GetPaletteEntries(pal, 200, 1, &e), 1u);
    EXPECT_EQ(e.peRed, 200);
    // Grey 100 is off by 0, 1 and 1, closer than 99 or 101, which are each off by 2 in one channel
    // and by 1 in another.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(100, 101, 99)), 100u);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectPalette(dc, pal, FALSE), GetStockObject(DEFAULT_PALETTE));
    // No entries have to be remapped on a 32-bit screen, hence 0.
    EXPECT_EQ(RealizePalette(dc), 0u);
    // The DC still holds its default 1-bit bitmap, so this one is monochrome as well.
    HBITMAP mono = CreateCompatibleBitmap(dc, 4, 1);
    HGDIOBJ old = SelectObject(dc, mono);
    SetPixel(dc, 1, 0, RGB(255, 255, 255));
    SelectObject(dc, old);
    // DIB_PAL_COLORS expects 16-bit indexes after the header and not RGBQUADs, so the struct makes
    // room for 256 of them.
    struct {
        BITMAPINFOHEADER h;
        WORD idx[256];
    } info{};
    info.h = {sizeof(BITMAPINFOHEADER), 4, -1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    // The 9s would remain where GetDIBits writes nothing, and 9 is none of the expected indexes.
    uint8_t px[4] = {9, 9, 9, 9};
    EXPECT_EQ(GetDIBits(dc, mono, 0, 1, px, reinterpret_cast<BITMAPINFO*>(&info), DIB_PAL_COLORS), 1);
    // Black is nearest to grey 0 and white to grey 255, and since entry i is grey level i the
    // index equals the level.
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 0);
    DeleteObject(mono);
    // The palette has to leave the DC before the DeleteObject below can succeed.
    SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(pal));
}

TEST(GdiDC, OriginOffsetsWrapAround) {
    // Viewport and window origins follow the same rule, so the test is written once and takes its
    // three functions from the table.
    struct Case {
        const char* name;
        BOOL(WINAPI* set)(HDC, int, int, LPPOINT);
        BOOL(WINAPI* offset)(HDC, int, int, LPPOINT);
        BOOL(WINAPI* get)(HDC, LPPOINT);
    } cases[] = {
        {"viewport", SetViewportOrgEx, OffsetViewportOrgEx, GetViewportOrgEx},
        {"window", SetWindowOrgEx, OffsetWindowOrgEx, GetWindowOrgEx},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Case& c : cases) {
        ASSERT_TRUE(c.set(dc, INT_MAX, INT_MIN, nullptr)) << c.name;
        POINT old{}, now{};
        // INT_MAX + 1 has to become INT_MIN and INT_MIN - 1 INT_MAX. Signed overflow is undefined
        // in C++, so the layer needs unsigned or wider arithmetic to get this result.
        ASSERT_TRUE(c.offset(dc, 1, -1, &old)) << c.name;
        EXPECT_EQ(old.x, INT_MAX) << c.name;
        EXPECT_EQ(old.y, INT_MIN) << c.name;
        ASSERT_TRUE(c.get(dc, &now)) << c.name;
        EXPECT_EQ(now.x, INT_MIN) << c.name;
        EXPECT_EQ(now.y, INT_MAX) << c.name;
    }
    DeleteDC(dc);
}

TEST(GdiDC, GetDIBitsDescribesTheLargestBitmap) {
    // 32768 x 16384 at 32 bits is exactly the largest bitmap: 2 GiB, one past INT_MAX bytes.
    // The pixels are never touched, so the allocation stays virtual.
    HBITMAP bm = CreateBitmap(32768, 16384, 1, 32, nullptr);
    ASSERT_NE(bm, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A biBitCount of 0 and no buffer ask only for a description, so the height is answered even
    // though 0 lines were requested.
    EXPECT_EQ(GetDIBits(dc, bm, 0, 0, nullptr, &info, DIB_RGB_COLORS), 16384);
    EXPECT_EQ(info.bmiHeader.biWidth, 32768);
    // 2^15 * 2^14 pixels of 4 bytes are 2^31 bytes. That fits the unsigned field but would turn
    // negative in an int on the way.
    EXPECT_EQ(info.bmiHeader.biSizeImage, 0x80000000u);
    DeleteDC(dc);
    DeleteObject(bm);
}

// Reads the width and height from a PNG file's header.
bool pngSize(const std::string& path, uint32_t& w, uint32_t& h) {
    std::ifstream f(path, std::ios::binary);
    // 8 bytes of signature, 8 for the length and type of the first chunk, then 4 each for width
    // and height.
    unsigned char head[24];
    // A missing or shorter file ends here, with w and h left as they were.
    if (!f.read(reinterpret_cast<char*>(head), 24))
        return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(head, sig, 8) != 0)
        return false;
    // PNG numbers have the high byte first: 0, 0, 0, 64 is 64. The casts keep the shift by 24 in
    // unsigned arithmetic.
    w = (uint32_t(head[16]) << 24) | (uint32_t(head[17]) << 16) | (uint32_t(head[18]) << 8) | head[19];
    h = (uint32_t(head[20]) << 24) | (uint32_t(head[21]) << 16) | (uint32_t(head[22]) << 8) | head[23];
    return true;
}

TEST(GdiDC, ScreenComposesWindowsInZOrderWithXorOverlay) {
    using namespace lh::win32;
    headless::setScreenSize(64, 48);
    auto back = std::make_shared<Surface>(30, 20, 0x00FF0000);
    auto front = std::make_shared<Surface>(10, 10, 0x000000FF);
    // Made-up handles are enough, because these hooks are called directly and no window is
    // created.
    HWND hb = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000)), hf = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x2000));
    topLevelShown(hb, back, {5, 5});
    // A window shown later lies on top: (12, 12) is inside both and shows the blue of the second.
    topLevelShown(hf, front, {10, 10});
    EXPECT_EQ(headless::screenPixel(6, 6), RGB(255, 0, 0));
    EXPECT_EQ(headless::screenPixel(12, 12), RGB(0, 0, 255));
    EXPECT_EQ(headless::screenPixel(64, 0), CLR_INVALID);
    // The list runs from top to bottom, so the red window now covers the blue one at (12, 12).
    topLevelZOrder({hb, hf});
    EXPECT_EQ(headless::screenPixel(12, 12), RGB(255, 0, 0));
    // The blue window moves to x = 40 to 49 and y = 30 to 39, clear of the red one, which ends at
    // x = 34 and y = 24.
    topLevelMoved(hf, {40, 30});
    topLevelZOrder({hf, hb});
    EXPECT_EQ(headless::screenPixel(41, 31), RGB(0, 0, 255));

    // The screen DC draws XOR outlines over everything; twice erases them.
    HDC screen = createScreenDC();
    // R2_NOT inverts what is already there and ignores the pen colour, so drawing a shape twice
    // restores the picture.
    SetROP2(screen, R2_NOT);
    SelectObject(screen, GetStockObject(NULL_BRUSH));
    Rectangle(screen, 4, 4, 20, 20);
    // The right edge is exclusive, so the outline runs through x = 19, where red is inverted to
    // cyan. The null brush leaves the inside, such as (8, 8), alone.
    EXPECT_EQ(headless::screenPixel(19, 8), RGB(0, 255, 255));
    EXPECT_EQ(headless::screenPixel(8, 8), RGB(255, 0, 0));
    Rectangle(screen, 4, 4, 20, 20);
    EXPECT_EQ(headless::screenPixel(19, 8), RGB(255, 0, 0));
    // The second release fails because the first has already ended the DC.
    EXPECT_TRUE(releaseWindowDC(screen));
    EXPECT_FALSE(releaseWindowDC(screen));

    // The pictures go to the directory named by LH_SANDBOX, or to /tmp where that is not set.
    std::string dir = std::getenv("LH_SANDBOX") ? std::getenv("LH_SANDBOX") : "/tmp";
    std::string shot = dir + "/screen.png", win = dir + "/window.png";
    EXPECT_TRUE(headless::writeScreenPng(shot.c_str()));
    // Only the window's own 30x20 surface is written, without its place on the screen or what
    // covers it.
    EXPECT_TRUE(headless::writeWindowPng(hb, win.c_str()));
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(pngSize(shot, w, h));
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    EXPECT_TRUE(pngSize(win, w, h));
    EXPECT_EQ(w, 30u);
    EXPECT_EQ(h, 20u);
    // Neither a handle that was not shown nor a folder that does not exist may report success.
    EXPECT_FALSE(headless::writeWindowPng(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x3000)), win.c_str()));
    EXPECT_FALSE(headless::writeScreenPng((dir + "/no/such/folder/x.png").c_str()));
    topLevelHidden(hb);
    // With the red window hidden, the desktop colour shows at its old place.
    EXPECT_EQ(headless::screenPixel(6, 6), RGB(0x3A, 0x6E, 0xA5));
    // Removes both windows from the shared list, so later tests start with an empty screen.
    topLevelDestroyed(hb);
    topLevelDestroyed(hf);
    headless::setScreenSize(1280, 1024);
}

// Records what an on-screen presenter is told.
class RecordingPresenter : public lh::win32::Presenter {
public:
    explicit RecordingPresenter(std::vector<std::string>& log) : log_(log) {}
    void shown(HWND, const std::shared_ptr<lh::win32::Surface>&, POINT p) override {
        log_.push_back("shown " + std::to_string(p.x));
    }
    void hidden(HWND) override { log_.push_back("hidden"); }
    void moved(HWND, POINT p) override { log_.push_back("moved " + std::to_string(p.x)); }
    void resized(HWND, const std::shared_ptr<lh::win32::Surface>&, POINT) override { log_.push_back("resized"); }
    void destroyed(HWND) override { log_.push_back("destroyed"); }
    void zOrder(const std::vector<HWND>& top) override { log_.push_back("z " + std::to_string(top.size())); }
    void dirty(HWND, const RECT& r) override { log_.push_back("dirty " + std::to_string(r.right)); }
    void close() override { log_.push_back("close"); }

private:
    // Only a reference, so the list has to outlive the presenter. The test declares it first and
    // uninstalls the presenter before the list goes out of scope.
    std::vector<std::string>& log_;
};

TEST(GdiDC, InstalledPresenterHearsEveryHook) {
    using namespace lh::win32;
    EXPECT_STREQ(chooseDisplay(nullptr), "headless");  // the tests' LH_DISPLAY
    std::vector<std::string> log;
    // The layer takes ownership here, so the test can look at the calls only through the log.
    installPresenter(std::make_unique<RecordingPresenter>(log));
    HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4000));
    auto surface = std::make_shared<Surface>(4, 4);
    topLevelShown(h, surface, {3, 0});
    topLevelMoved(h, {5, 0});
    topLevelResized(h, surface, {5, 0});
    topLevelZOrder({h});
    surfaceDirty(h, {0, 0, 4, 4});
    topLevelHidden(h);
    topLevelDestroyed(h);
    // Replacing the presenter with null closes the old one, which is where the final "close" comes
    // from.
    installPresenter(nullptr);
    topLevelShown(h, surface, {1, 1});  // nobody listens any more
    topLevelDestroyed(h);
    // The numbers are the x of each position, the length of the z-order list and the right edge of
    // the dirty rectangle. No second "shown" may follow "close".
    EXPECT_EQ(log, (std::vector<std::string>{"shown 3", "moved 5", "resized", "z 1", "dirty 4", "hidden", "destroyed",
                                             "close"}));
}

// Takes a real window from its rectangle to an ellipse, then takes a picture of a child inside it.
TEST(GdiDC, ShapedWindowsShowOnlyInsideTheirRegion) {
    headless::setScreenSize(200, 200);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    wc.lpszClassName = "GdiShapedTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND w = CreateWindowExA(0, "GdiShapedTest", "", WS_POPUP | WS_VISIBLE, 20, 20, 60, 60, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // Makes the window paint its background now; otherwise the pixel could be read before the red
    // is there.
    UpdateWindow(w);
    EXPECT_EQ(headless::screenPixel(21, 21), RGB(255, 0, 0));
    // The region is in window coordinates, and the system owns it after this call, so the test
    // must not delete it.
    SetWindowRgn(w, CreateEllipticRgn(0, 0, 60, 60), TRUE);
    UpdateWindow(w);
    // Screen (21, 21) is (1, 1) in the window. That is about 41 pixels from the centre (30, 30),
    // beyond the radius of 30, while (50, 50) is the centre itself.
    EXPECT_EQ(headless::screenPixel(21, 21), RGB(0x3A, 0x6E, 0xA5));  // outside the ellipse: the desktop
    EXPECT_EQ(headless::screenPixel(50, 50), RGB(255, 0, 0));
    std::string dir = std::getenv("LH_SANDBOX") ? std::getenv("LH_SANDBOX") : "/tmp";
    EXPECT_TRUE(headless::writeScreenPng((dir + "/shaped.png").c_str()));
    // A child window's screenshot is its part of the top-level surface.
    HWND child = CreateWindowExA(0, "GdiShapedTest", "", WS_CHILD | WS_VISIBLE, 5, 6, 17, 13, w, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(child, nullptr);
    uint32_t cw = 0, ch = 0;
    EXPECT_TRUE(headless::writeWindowPng(child, (dir + "/child.png").c_str()));
    EXPECT_TRUE(pngSize(dir + "/child.png", cw, ch));
    // Width and height are the child's own, not the 60x60 of its parent.
    EXPECT_EQ(cw, 17u);
    EXPECT_EQ(ch, 13u);
    // Destroying the parent destroys the child with it.
    DestroyWindow(w);
    headless::setScreenSize(1280, 1024);
}

TEST(GdiDC, RectangleHelpers) {
    RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, out;
    // The overlap takes the larger left and top and the smaller right and bottom: 5, 5, 10, 10.
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    RECT expected{5, 5, 10, 10};
    EXPECT_TRUE(EqualRect(&out, &expected));
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_EQ(out.right, 15);
    RECT far{20, 20, 30, 30};
    // Without an overlap the call fails and also empties the output, so the old union must be gone
    // from it.
    EXPECT_FALSE(IntersectRect(&out, &a, &far));
    EXPECT_TRUE(IsRectEmpty(&out));
    RECT cut{0, 0, 4, 10};
    // The cut spans the full height, so what is left is still a rectangle, from x = 4 to 10.
    EXPECT_TRUE(SubtractRect(&out, &a, &cut));
    EXPECT_EQ(out.left, 4);
    RECT corner{0, 0, 4, 4};
    EXPECT_TRUE(SubtractRect(&out, &a, &corner));
    EXPECT_EQ(out.left, 0);  // a corner does not shrink it
    // Left and top edges belong to the rectangle; right and bottom, such as x = 10, do not.
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    // Grows both sides of each axis, giving -2, -1, 12, 11; the offset below then moves the left
    // edge back to 0.
    InflateRect(&a, 2, 1);
    EXPECT_EQ(a.left, -2);
    EXPECT_EQ(a.bottom, 11);
    OffsetRect(&a, 2, -1);
    EXPECT_EQ(a.left, 0);
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    // A null pointer counts as an empty rectangle and not as an error.
    EXPECT_TRUE(IsRectEmpty(nullptr));
}

}  // namespace
}  // namespace lh::gditest

// The fixed mapping modes report the device's size in their units against its
// pixels (y up), and MM_TEXT goes back to 1 x 1.
TEST(GdiDC, FixedMappingModesReportTheDeviceInTheirUnits) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(dc);
    const int mmX = GetDeviceCaps(dc, HORZSIZE), mmY = GetDeviceCaps(dc, VERTSIZE);
    const int pxX = GetDeviceCaps(dc, HORZRES), pxY = GetDeviceCaps(dc, VERTRES);
    struct Row {
        int mode;
        // Kept as a fraction, because the inch-based modes have no whole number: 0.01 inch is 100
        // / 25.4 units per millimetre, written as 1000 / 254, and a twip is 1440 / 25.4.
        long long num, den;  // units per millimetre
    };
    const Row rows[] = {
        {MM_LOMETRIC, 10, 1}, {MM_HIMETRIC, 100, 1}, {MM_LOENGLISH, 1000, 254}, {MM_HIENGLISH, 10000, 254},
        {MM_TWIPS, 14400, 254},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        SetMapMode(dc, row.mode);
        SIZE w{}, v{};
        ASSERT_TRUE(GetWindowExtEx(dc, &w));
        ASSERT_TRUE(GetViewportExtEx(dc, &v));
        // The product comes before the division, which cuts off the rest: a screen 339 mm wide has
        // 339 * 1000 / 254 = 1334 units in MM_LOENGLISH.
        EXPECT_EQ(w.cx, static_cast<LONG>(mmX * row.num / row.den));
        EXPECT_EQ(w.cy, static_cast<LONG>(mmY * row.num / row.den));
        EXPECT_EQ(v.cx, pxX);
        // The minus sign turns the y axis upwards, against the pixel rows.
        EXPECT_EQ(v.cy, -pxY);
        // The extents cannot be set in these modes.
        EXPECT_TRUE(SetWindowExtEx(dc, 5, 5, nullptr));
        ASSERT_TRUE(GetWindowExtEx(dc, &w));
        EXPECT_EQ(w.cx, static_cast<LONG>(mmX * row.num / row.den));
    }
    // The mapping itself: a tenth of a millimetre up from the origin is above it.
    SetMapMode(dc, MM_LOMETRIC);
    // 254 units are 25.4 mm, one inch, hence 96 pixels at 96 per inch. The negative y lies below
    // the origin, so both device values come out positive.
    POINT p{254, -254};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 96);
    EXPECT_EQ(p.y, 96);
    SetMapMode(dc, MM_TEXT);
    SIZE w{}, v{};
    GetWindowExtEx(dc, &w);
    GetViewportExtEx(dc, &v);
    EXPECT_EQ(w.cx, 1);
    EXPECT_EQ(v.cy, 1);
    DeleteDC(dc);
}

// MM_ISOTROPIC keeps a logical unit as long on both axes: the viewport extent
// of the axis that would scale more shrinks, and that is what is answered.
TEST(GdiDC, IsotropicMappingKeepsTheAspectRatio) {
    struct Row {
        const char* name;
        SIZE window, viewport;
        SIZE expected;
    };
    const Row rows[] = {
        {"wider viewport", {100, 100}, {400, 200}, {200, 200}},
        {"taller viewport", {100, 100}, {200, 400}, {200, 200}},
        {"y up", {1000, 500}, {300, -300}, {300, -150}},
        {"already alike", {10, 20}, {50, 100}, {50, 100}},
        {"x mirrored", {100, 50}, {-400, 400}, {-400, 200}},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Leaves MM_ISOTROPIC between rows, so each row enters the mode anew.
        SetMapMode(dc, MM_TEXT);
        SetMapMode(dc, MM_ISOTROPIC);
        // The window extent comes first, because the viewport extent is fitted to it; in the other
        // order the fit would use old values.
        SetWindowExtEx(dc, row.window.cx, row.window.cy, nullptr);
        SetViewportExtEx(dc, row.viewport.cx, row.viewport.cy, nullptr);
        SIZE v{};
        ASSERT_TRUE(GetViewportExtEx(dc, &v));
        EXPECT_EQ(v.cx, row.expected.cx);
        EXPECT_EQ(v.cy, row.expected.cy);
        // The mapping follows the adjusted extent.
        POINT p{row.window.cx, row.window.cy};
        LPtoDP(dc, &p, 1);
        EXPECT_EQ(p.x, row.expected.cx);
        EXPECT_EQ(p.y, row.expected.cy);
    }
    // In MM_ANISOTROPIC the axes stay apart.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    // The scales are 4 across and 2 down, and here both stay as they were set.
    SetViewportExtEx(dc, 400, 200, nullptr);
    SIZE v{};
    GetViewportExtEx(dc, &v);
    EXPECT_EQ(v.cx, 400);
    EXPECT_EQ(v.cy, 200);
    DeleteDC(dc);
}
