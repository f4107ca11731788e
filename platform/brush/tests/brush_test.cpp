/*
 * Drives the brush library through its public calls on small in-memory bitmaps, then checks the
 * pixels of image and mask. A test fills a stroke record, binds it to a tool and sends a press,
 * moves and a release as points. The fixture starts the library before a test and stops it
 * afterwards, so the next test begins without a binding. The lifetime test stands outside the
 * fixture because the balance of starts and stops is what it checks.
 */
#include "brush/Brush.h"

#include "TestDibs.h"
#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace pixtest;

extern "C" void PeerStart();
extern "C" void PeerStop();

namespace {

// Shared by the tests through the callback, so SetUp clears it.
int g_repaints = 0;
int CountRepaint(HWND) {
    ++g_repaints;
    return 1;
}

// CountRepaint ignores its window, so an invented handle is enough here.
tagStrokeInfo Record(HGLOBAL image, HGLOBAL mask, uint32_t colour, int imageOnly = 0) {
    tagStrokeInfo info{};
    info.window = reinterpret_cast<HWND>(uintptr_t(0x1234));
    info.repaint = CountRepaint;
    info.image = image;
    info.mask = mask;
    info.toolValue = colour;
    info.imageOnly = imageOnly;
    return info;
}

// The second argument is 1 for the press, 0 for a move and -1 for the release. Going from (10,10)
// to (90,10) sends one move at (50,10), which makes the three calls that the repaint count
// expects.
void Stroke(POINT a, POINT b) {
    ProcessBrushTool(a, 1);
    ProcessBrushTool(POINT{(a.x + b.x) / 2, (a.y + b.y) / 2}, 0);
    ProcessBrushTool(b, -1);
}

// An 8-bit grey BMP file of the tip (levels bottom row first).
std::string WriteTip(const char* name, int w, int h, const std::vector<uint8_t>& levels, int bits = 8) {
    // With bits at 24 the levels become whole pixel values, which yields a file that LoadBrush has
    // to refuse.
    Owned dib = Make(w, h, bits, [&](int x, int y) { return uint32_t(levels[size_t(y * w + x)]); });
    std::vector<uint8_t> body = Bytes(dib);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfSize = DWORD(sizeof fh + body.size());
    const auto* hdr = reinterpret_cast<const BITMAPINFOHEADER*>(body.data());
    // The pixels start after both headers and the 4-byte colour entries. The sum needs biClrUsed
    // to hold the real count: with 256 it is 14 + 40 + 1024 = 1078.
    fh.bfOffBits = DWORD(sizeof fh + hdr->biSize + hdr->biClrUsed * 4);
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
    return path;
}

class BrushTest : public testing::Test {
protected:
    void SetUp() override {
        InitializeBrushModule();
        g_repaints = 0;
    }
    void TearDown() override { DeInitializeBrushModule(); }
};

}  // namespace

// The default tip is a disc of radius 4: a stroke along y = 10 covers rows
// 8..12 whole and nothing beyond rows 6..14.
TEST_F(BrushTest, StrokePaintsOneBandRaisesTheMaskAndRepaints) {
    // With imageOnly set, the same stroke must colour the image and leave the mask at 0.
    for (int imageOnly : {0, 1}) {
        SCOPED_TRACE(imageOnly);
        Owned img = Solid(100, 20, 0xFFFFFF);
        Owned mask = Grey(100, 20, 0);
        const tagStrokeInfo info = Record(img, mask, RGB(255, 0, 0), imageOnly);
        ASSERT_EQ(BindBrush(kBrushPaint, &info), 1);
        // Cleared after binding, so that the count covers the stroke's calls alone.
        g_repaints = 0;
        Stroke(POINT{10, 10}, POINT{90, 10});
        EXPECT_EQ(g_repaints, 3);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool band = x >= 10 && x <= 90 && y >= 8 && y <= 12;
                // Pixels that are neither band nor clear, such as those in rows 6 and 7, go
                // unchecked: at the disc's curved rim the result can depend on how closely the
                // stamps follow one another.
                const bool clear = x < 6 || x > 94 || y < 6 || y > 14;
                if (band) {
                    // RGB() keeps red in the low byte, while Pixel returns it in bits 16 to 23, so
                    // RGB(255, 0, 0) is read back as 0xFF0000.
                    EXPECT_EQ(Pixel(img, x, y), 0xFF0000u) << x << "," << y;
                    EXPECT_EQ(Pixel(mask, x, y), imageOnly ? 0u : 255u) << x << "," << y;
                } else if (clear) {
                    EXPECT_EQ(Pixel(img, x, y), 0xFFFFFFu) << x << "," << y;
                    EXPECT_EQ(Pixel(mask, x, y), 0u) << x << "," << y;
                }
            }
    }
}

// A document whose selection covers the left 50 columns of a 100 x 20 layer.
TEST_F(BrushTest, PaintStaysInsideTheDocumentsSelection) {
    Owned img = Solid(100, 20, 0xFFFFFF);
    Owned mask = Grey(100, 20, 0);
    Owned sel = Make(50, 20, 1, [](int, int) { return 1u; });
    // Zeroed memory leaves the fields that are not set below at 0.
    Owned doc = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    {
        auto* d = static_cast<LayeredImage*>(GlobalLock(doc));
        d->headerSize = 40;
        d->width = 100;
        d->height = 20;
        d->depth = 24;
        d->layerCount = 1;
        // The document names the same bitmaps as the stroke record, and its selection is likewise
        // passed in both.
        d->layers[0].image = OrloFieldFromHandle(img);
        d->layers[0].mask = OrloFieldFromHandle(mask);
        d->selectionRect = RECT{0, 0, 50, 20};
        d->selectionMask = OrloFieldFromHandle(sel);
        GlobalUnlock(doc);
    }
    tagStrokeInfo info = Record(img, mask, RGB(0, 0, 255));
    info.document = doc;
    info.selection = sel;
    ASSERT_EQ(BindBrush(kBrushPaint, &info), 1);
    Stroke(POINT{10, 10}, POINT{90, 10});
    EXPECT_EQ(Pixel(img, 49, 10), 0x0000FFu);
    // Equal counts show that the selection clipped image and mask alike; a stroke cut in one of
    // them alone would fail here.
    EXPECT_EQ(Count(img, [](uint32_t v) { return v == 0x0000FFu; }),
              Count(mask, [](uint32_t v) { return v == 255u; }));
    for (int y = 0; y < 20; ++y)
        for (int x = 50; x < 100; ++x) {
            EXPECT_EQ(Pixel(img, x, y), 0xFFFFFFu) << x << "," << y;
            EXPECT_EQ(Pixel(mask, x, y), 0u);
        }
}

TEST_F(BrushTest, EraserLowersOnlyTheMask) {
    Owned img = Random(40, 20, 24, 4);
    const std::vector<uint8_t> before = Bytes(img);
    Owned mask = Grey(40, 20, 255);
    const tagStrokeInfo info = Record(img, mask, 0);
    ASSERT_EQ(BindBrush(kBrushEraser, &info), 1);
    Stroke(POINT{5, 10}, POINT{35, 10});
    EXPECT_EQ(Bytes(img), before);
    EXPECT_EQ(Pixel(mask, 20, 10), 0u);
    // Nine rows from the stroke, well past the disc's reach of 4.
    EXPECT_EQ(Pixel(mask, 20, 1), 255u);
}

TEST_F(BrushTest, CloneCopiesFromTheSourceAtTheOffset) {
    // The value encodes the position, so a copied pixel tells where it came from: (30,8) holds
    // 30008.
    Owned src = Make(60, 20, 24, [](int x, int y) { return uint32_t(x * 1000 + y); });
    Owned img = Solid(60, 20, 0);
    const tagStrokeInfo info = Record(img, nullptr, 0);
    // Binding the clone tool works without a source; it is the press that fails.
    EXPECT_EQ(BindBrush(kBrushClone, &info), 1);
    EXPECT_EQ(ProcessBrushTool(POINT{10, 5}, 1), 0);  // no source yet
    ASSERT_EQ(SetClonePos(src, nullptr, 30, 8), 1);
    ASSERT_EQ(BindBrush(kBrushClone, &info), 1);
    Stroke(POINT{10, 5}, POINT{20, 5});
    EXPECT_EQ(Pixel(img, 10, 5), Pixel(src, 30, 8));
    // The press at (10,5) pairs with source (30,8), an offset of (20,3), so (18,7) must come from
    // (38,10).
    EXPECT_EQ(Pixel(img, 18, 7), Pixel(src, 38, 10));
    EXPECT_EQ(Pixel(img, 40, 5), 0u);
}

TEST_F(BrushTest, LoadedTipPaintsItsShapeAndBadFilesKeepTheOldOne) {
    // A 3 x 1 tip: black in the middle, white at the ends.
    const std::string good = WriteTip("line_tip.bmp", 3, 1, {255, 0, 255});
    // Levels 255, 0, 255 become strengths 0, 255, 0, so the tip paints a single pixel at its
    // centre.
    ASSERT_EQ(LoadBrush(kBrushPen, good.c_str()), 1);
    const std::string colour = WriteTip("colour_tip.bmp", 3, 1, {1, 2, 3}, 24);
    const std::string text = (std::filesystem::temp_directory_path() / "not_a_tip.bmp").string();
    // The text starts with the bitmap signature, so a check of the first two bytes alone would let
    // it through.
    std::ofstream(text) << "BM but not really";
    EXPECT_EQ(LoadBrush(kBrushPen, colour.c_str()), 0);
    EXPECT_EQ(LoadBrush(kBrushPen, text.c_str()), 0);
    EXPECT_EQ(LoadBrush(kBrushPen, "/no/such/tip.bmp"), 0);

    Owned img = Solid(20, 5, 0xFFFFFF);
    const tagStrokeInfo info = Record(img, nullptr, RGB(0, 0, 0));
    ASSERT_EQ(BindBrush(kBrushPen, &info), 1);
    Stroke(POINT{5, 2}, POINT{15, 2});
    EXPECT_EQ(Pixel(img, 5, 2), 0u);
    EXPECT_EQ(Pixel(img, 15, 2), 0u);
    EXPECT_EQ(Pixel(img, 4, 2), 0xFFFFFFu);  // the tip's white ends paint nothing
    // One row off the stroke: the default disc would cover this pixel, so it also shows that the
    // loaded tip survived the three refusals.
    EXPECT_EQ(Pixel(img, 10, 3), 0xFFFFFFu);
}

// A bare bitmap, as the print module binds one, with the red-eye tool.
TEST_F(BrushTest, BareBitmapAndRedEyeDesaturation) {
    Owned img = Make(20, 20, 24, [](int x, int) { return x < 10 ? 0xF02020u : 0x2020F0u; });
    // Window, callback and mask stay null, and the stroke has to work without them.
    tagStrokeInfo info{};
    info.image = img;
    ASSERT_EQ(BindBrush(kBrushRedEye, &info), 1);
    ASSERT_EQ(SetOpacity(kBrushRedEye, 255), 1);
    ProcessBrushTool(POINT{5, 10}, 1);
    ProcessBrushTool(POINT{5, 10}, -1);
    EXPECT_LT(Pixel(img, 5, 10) >> 16, 0xF0u);
    // Green and blue keep their values; the tool lowers red alone.
    EXPECT_EQ(Pixel(img, 5, 10) & 0xFFFF, 0x2020u);
    EXPECT_EQ(Pixel(img, 15, 10), 0x2020F0u);
}

TEST_F(BrushTest, StrokesNeedABindingAStartAndAMatchingMask) {
    EXPECT_EQ(ProcessBrushTool(POINT{1, 1}, 0), 0);
    Owned img = Solid(10, 10, 0);
    Owned small = Grey(5, 5, 0);
    const tagStrokeInfo bad = Record(img, small, 0);
    // A 5 x 5 mask cannot serve a 10 x 10 image, so the binding is refused.
    EXPECT_EQ(BindBrush(kBrushPaint, &bad), 0);
    const tagStrokeInfo good = Record(img, nullptr, 0xFFFFFF);
    ASSERT_EQ(BindBrush(kBrushPaint, &good), 1);
    EXPECT_EQ(ProcessBrushTool(POINT{5, 5}, 0), 0);  // a move before the press
    EXPECT_EQ(ProcessBrushTool(POINT{5, 5}, 1), 1);
}

// Two modules share one started library: it stops with the last of them.
TEST(BrushLifetime, StartsAreCountedAcrossModules) {
    Owned img = Solid(10, 10, 0);
    const tagStrokeInfo info = Record(img, nullptr, 0xFFFFFF);
    EXPECT_EQ(BindBrush(kBrushPaint, &info), 0);  // not started
    PeerStart();
    InitializeBrushModule();
    PeerStop();
    // Two starts and one stop leave the library running.
    ASSERT_EQ(BindBrush(kBrushPaint, &info), 1);
    EXPECT_EQ(ProcessBrushTool(POINT{5, 5}, 1), 1);
    DeInitializeBrushModule();
    // The last stop also ends the binding, so the stroke begun above cannot go on.
    EXPECT_EQ(ProcessBrushTool(POINT{5, 5}, 0), 0);
    EXPECT_EQ(BindBrush(kBrushPaint, &info), 0);
    EXPECT_EQ(SetOpacity(kBrushPaint, 10), 0);
    DeInitializeBrushModule();  // one stop too many does no harm
    EXPECT_EQ(BindBrush(kBrushPaint, &info), 0);
}
