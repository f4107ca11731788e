// Clip-art shapes: loading emf and wmf files, the two-pass rendering into
// image and mask, and the anti-aliased redrawing of shape records.
#include "editing/MetafileShape.h"

#include "emf_writer.h"
#include "gdiplus/Gdiplus.h"
#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace lh::emftest;

namespace {

namespace fs = std::filesystem;

// The tests write small EMF and WMF files byte by byte into a temporary directory, load them into
// a MetafileShape and check pixels of the 24-bit image and 8-bit mask it returns. GetImage takes
// the size and renders, and GetMask is called after it to fetch the mask of that rendering. Both
// return global memory handles that the caller frees, usually through Pixels. A second group of
// tests skips files and feeds hand-made DIBs straight to CombinePasses, checking its alpha and
// colour arithmetic against fixed numbers and a plain reference version.
constexpr uint32_t kRed = 0x000000FF, kBlue = 0x00FF0000;

// GDI+ runs for the whole test body. Shapes are locals of that body, so they are destroyed before
// TearDown shuts GDI+ down.
class MetafileShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput in;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &in, nullptr), Gdiplus::Ok);
        // The seed and the test name go into the directory name, so tests of this fixture do not
        // find each other's files.
        dir_ = fs::temp_directory_path() /
               ("lh_mfshape_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        Gdiplus::GdiplusShutdown(token_);
        std::error_code ec;
        // The error code overload keeps a file that cannot be deleted from throwing out of
        // TearDown.
        fs::remove_all(dir_, ec);
    }
    // Returns the path even if the file could not be opened. EXPECT is used because an ASSERT
    // cannot return from a function that has a result.
    std::string write(const char* name, const std::vector<uint8_t>& bytes) {
        std::string p = (dir_ / name).string();
        // Binary mode matters: text mode on Windows would turn each byte 10 into two bytes and
        // shift the records behind it.
        FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return p;
    }
    ULONG_PTR token_ = 0;
    fs::path dir_;
};

// Reads pixels of 24- and 8-bit packed DIBs (rows bottom-up) at top-down y.
struct Pixels {
    // Takes over the handle: it stays locked while the object lives and is freed by the
    // destructor, so a test must not free it again. A null handle leaves p null, and then the
    // reading methods must not be called.
    explicit Pixels(HGLOBAL h) : dib(h), p(h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr) {}
    ~Pixels() {
        if (p) {
            GlobalUnlock(dib);
            GlobalFree(dib);
        }
    }
    const BITMAPINFOHEADER& head() const { return *reinterpret_cast<const BITMAPINFOHEADER*>(p); }
    const BYTE* at(int x, int y) const {
        const auto& h = head();
        // Rows are padded to whole 32-bit words. For 5 pixels of 24 bits, (120 + 31) / 32 = 4
        // words, so a row takes 16 bytes though its pixels fill 15.
        std::size_t row = ((std::size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
        const BYTE* bits = p + h.biSize + DibNumColors(&h) * 4;
        // The bottom row is stored first, so y = 0 addresses the last row in memory.
        return bits + row * std::size_t(h.biHeight - 1 - y) + std::size_t(x) * (h.biBitCount / 8);
    }
    COLORREF rgb(int x, int y) const {
        // Pixel bytes are stored blue, green, red, while RGB takes red first.
        const BYTE* q = at(x, y);
        return RGB(q[2], q[1], q[0]);
    }
    // Meant for the 8-bit mask, where the stored byte itself is the coverage from 0 to 255.
    int alpha(int x, int y) const { return *at(x, y); }
    HGLOBAL dib;
    BYTE* p;
};

// A 64 x 64 picture whose frame plays 1:1 onto a 64 x 64 rendering.
EmfWriter picture(uint32_t penColour = kRed, uint32_t brushColour = kRed) {
    EmfWriter w(64, 64);
    // The first number is the handle the record creates, and SELECTOBJECT refers to it. Handles 1
    // and 2 are used up here, so tests that add pens or brushes start at 3.
    w.rec(CREATEPEN, {1, PS_SOLID, 1, 0, penColour}).rec(SELECTOBJECT, {1});
    w.rec(CREATEBRUSHINDIRECT, {2, BS_SOLID, brushColour, 0}).rec(SELECTOBJECT, {2});
    return w;
}

// A triangle with slanted edges, so anti-aliasing leaves partial coverage.
const std::vector<POINT> kTriangle{{4, 4}, {60, 10}, {20, 58}};

TEST_F(MetafileShapeTest, LoadKeepsTheCacheForTheSamePathAndMarksAnyOtherDirty) {
    EmfWriter w = picture();
    w.poly(POLYGON, kTriangle);
    std::string path = write("tri.emf", w.finish());
    MetafileShape shape;
    EXPECT_TRUE(shape.dirty());
    shape.Load(path.c_str());
    ASSERT_TRUE(shape.hasMetafile());
    EXPECT_STREQ(shape.path(), path.c_str());
    // The first rendering clears the dirty flag, which a successful Load alone leaves set on a new
    // shape.
    Pixels first(shape.GetImage(64, 64));
    ASSERT_NE(first.p, nullptr);
    EXPECT_FALSE(shape.dirty());

    // Loading the same path again must not throw the finished rendering away.
    shape.Load(path.c_str());
    EXPECT_FALSE(shape.dirty());

    std::string missing = (dir_ / "missing.emf").string();
    // A failed load drops the old metafile too: the shape ends up empty with an empty path, and
    // does not go on showing the previous picture.
    shape.Load(missing.c_str());
    EXPECT_TRUE(shape.dirty());
    EXPECT_FALSE(shape.hasMetafile());
    EXPECT_STREQ(shape.path(), "");
    EXPECT_EQ(shape.GetImage(64, 64), nullptr);
    EXPECT_EQ(shape.GetMask(), nullptr);

    // A path that does not fit the stored name is refused, not cut.
    shape.Load(path.c_str());
    ASSERT_TRUE(shape.hasMetafile());
    // Appending kMaxPath characters makes the path too long however short the temporary
    // directory's own name is.
    std::string longPath = path + std::string(MetafileShape::kMaxPath, 'x');
    shape.Load(longPath.c_str());
    EXPECT_FALSE(shape.hasMetafile());
    EXPECT_TRUE(shape.dirty());
}

TEST_F(MetafileShapeTest, OpaqueShapeAndEmptyAreaGiveMaskAndColour) {
    EmfWriter w = picture();
    w.poly(POLYGON, kTriangle);
    MetafileShape shape;
    shape.Load(write("tri.emf", w.finish()).c_str());
    SIZE native{};
    ASSERT_EQ(shape.GetNativeSize(&native), 1);
    EXPECT_EQ(native.cx, 64);
    EXPECT_EQ(native.cy, 64);

    Pixels image(shape.GetImage(64, 64));
    Pixels mask(shape.GetMask());
    ASSERT_NE(image.p, nullptr);
    ASSERT_NE(mask.p, nullptr);
    EXPECT_EQ(image.head().biBitCount, 24);
    EXPECT_EQ(mask.head().biBitCount, 8);
    // At y = 20 the triangle reaches from about x = 9 to x = 52, so x = 25 lies well clear of its
    // smoothed edges.
    EXPECT_EQ(image.rgb(25, 20), RGB(255, 0, 0));
    EXPECT_EQ(mask.alpha(25, 20), 255);
    // Where nothing is drawn the image is white, not black, and the mask is 0.
    EXPECT_EQ(image.rgb(60, 60), RGB(255, 255, 255));
    EXPECT_EQ(mask.alpha(60, 60), 0);
    // The slanted edge from (60, 10) to (20, 58) is smoothed: some pixel along
    // it is partly covered, and its colour is still pure red.
    int partial = 0;
    for (int x = 30; x < 50; ++x)
        for (int y = 0; y < 64; ++y) {
            int a = mask.alpha(x, y);
            if (a > 0 && a < 255) {
                ++partial;
                // The image holds the shape's own colour, not a blend with a background, so red
                // stays high at low coverage too. The limit of 250 leaves room for the rounding in
                // the division by alpha.
                EXPECT_GE(GetRValue(image.rgb(x, y)), 250) << x << "," << y;
            }
        }
    EXPECT_GT(partial, 0);
}

// Renders as the two passes would through GDI alone: a rectangle painting
// each background, the packed DIBs read back with GetDIBits, then combined.
class PlainShape : public MetafileShape {
public:
    // Takes no size but uses renderWidth() and renderHeight(), so GetImage has to be called first.
    // On success the caller owns both results.
    bool renderPlain(HGLOBAL* image, HGLOBAL* mask) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), renderWidth(), renderHeight(), 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        HDC screen = GetDC(nullptr);
        void* bits = nullptr;
        // With no file mapping given, the system allocates the pixel memory, and DeleteObject
        // releases it with the bitmap.
        HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        HGLOBAL passes[2] = {};
        // White comes first and black second, the order in which CombinePasses expects the two
        // passes.
        const int stock[2][2] = {{WHITE_PEN, WHITE_BRUSH}, {BLACK_PEN, BLACK_BRUSH}};
        for (int i = 0; i < 2; ++i) {
            HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(stock[i][0]));
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(stock[i][1]));
            // The pen must match the brush. With the default black pen the white pass would get a
            // black border, which would then count as part of the picture.
            Rectangle(dc, 0, 0, renderWidth(), renderHeight());
            playInto(dc);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            // The bitmap has to leave the device context before BitmapToDib, because GetDIBits
            // requires a bitmap that is not selected into one.
            SelectObject(dc, oldBitmap);
            passes[i] = BitmapToDib(dc, bitmap, nullptr);
        }
        DeleteDC(dc);
        DeleteObject(bitmap);
        // CombinePasses reads the two passes without taking them over, so both are freed below
        // whether it succeeds or not.
        bool ok = passes[0] && passes[1] && CombinePasses(passes[0], passes[1], image, mask);
        for (HGLOBAL p : passes)
            if (p)
                GlobalFree(p);
        return ok;
    }
};

// Header, table and rows of two packed DIBs agree byte for byte.
void expectSameDib(HGLOBAL got, HGLOBAL want) {
    ASSERT_NE(got, nullptr);
    ASSERT_NE(want, nullptr);
    const auto* g = static_cast<const BYTE*>(GlobalLock(got));
    const auto* e = static_cast<const BYTE*>(GlobalLock(want));
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(e);
    // The length to compare comes from the expected DIB's header, including its biSizeImage field.
    // The check below makes sure the other block is at least that long before it is read.
    std::size_t n = h->biSize + DibNumColors(h) * 4 + std::size_t(h->biSizeImage);
    ASSERT_LE(n, GlobalSize(got));
    std::size_t first = 0;
    // Stops at the first mismatch, so a failure reports one byte offset, which tells whether the
    // header, the table or a row differs.
    while (first < n && g[first] == e[first])
        ++first;
    EXPECT_EQ(first, n) << "first differing byte of " << n;
    GlobalUnlock(got);
    GlobalUnlock(want);
}

// Shapes crossing every edge, smoothed and not, rendered at awkward sizes:
// single pixels, rows with padding, strips far longer than wide, and scales
// that leave partial coverage everywhere.
TEST_F(MetafileShapeTest, RenderMatchesThePassesDrawnThroughGdi) {
    EmfWriter w = picture(kBlue, kRed);
    w.poly(POLYGON, {{-20, -10}, {70, 20}, {10, 80}});
    w.rec(CREATEPEN, {3, PS_DASH, 1, 0, 0x0000FF00}).rec(SELECTOBJECT, {3});
    w.rec(CREATEBRUSHINDIRECT, {4, BS_HATCHED, kBlue, HS_DIAGCROSS}).rec(SELECTOBJECT, {4});
    w.rec(ELLIPSE, {40, 40, 90, 90});
    // A grey box without outline, hanging over the left edge.
    w.rec(CREATEPEN, {5, PS_NULL, 0, 0, 0}).rec(SELECTOBJECT, {5});
    w.rec(CREATEBRUSHINDIRECT, {6, BS_SOLID, 0x00808080, 0}).rec(SELECTOBJECT, {6});
    // Record fields are unsigned 32-bit words, so -5 is stored as its two's complement bit
    // pattern.
    w.rec(RECTANGLE, {uint32_t(-5), 50, 30, 70});
    PlainShape shape;
    shape.Load(write("edges.emf", w.finish()).c_str());
    // Except for 64, these widths leave padding in the 24-bit rows: 3 pixels take 9 bytes in a row
    // of 12, and 97 take 291 in a row of 292.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {5, 3}, {64, 64}, {97, 61}, {2, 4099}, {4099, 2}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        // GetImage sets the size that GetMask and renderPlain then work with, so the order of
        // these calls matters.
        HGLOBAL image = shape.GetImage(width, height), mask = shape.GetMask();
        HGLOBAL plainImage = nullptr, plainMask = nullptr;
        ASSERT_TRUE(shape.renderPlain(&plainImage, &plainMask));
        expectSameDib(image, plainImage);
        expectSameDib(mask, plainMask);
        // These are bare handles, not Pixels objects, so they are freed by hand.
        for (HGLOBAL h : {image, mask, plainImage, plainMask})
            if (h)
                GlobalFree(h);
    }
}

TEST_F(MetafileShapeTest, SizeChangesRenderAgain) {
    EmfWriter w = picture();
    w.rec(RECTANGLE, {0, 0, 32, 64});  // left half
    MetafileShape shape;
    shape.Load(write("half.emf", w.finish()).c_str());
    // The first result is still held when the second size is rendered, and both get freed, so
    // every GetImage here must return a block of its own.
    Pixels small(shape.GetImage(20, 10));
    ASSERT_NE(small.p, nullptr);
    EXPECT_EQ(small.head().biWidth, 20);
    Pixels big(shape.GetImage(100, 50));
    Pixels mask(shape.GetMask());
    ASSERT_NE(big.p, nullptr);
    EXPECT_EQ(big.head().biWidth, 100);
    EXPECT_EQ(big.head().biHeight, 50);
    EXPECT_EQ(mask.head().biWidth, 100);
    // The rectangle's edge at 32 of 64 units lands at 50 of 100 pixels, which puts x = 10 inside
    // and x = 90 outside.
    EXPECT_EQ(mask.alpha(10, 25), 255);
    EXPECT_EQ(mask.alpha(90, 25), 0);
    // A width of zero gives no picture, even though a metafile is loaded.
    EXPECT_EQ(shape.GetImage(0, 10), nullptr);
}

HGLOBAL onePixel(BYTE b, BYTE g, BYTE r) {
    HGLOBAL dib = OrloDibNew(1, 1, 24, 0, 0);
    auto* p = static_cast<BYTE*>(GlobalLock(dib));
    // A 24-bit DIB has no colour table here, so the pixel follows the header directly.
    BYTE* bits = p + reinterpret_cast<BITMAPINFOHEADER*>(p)->biSize;
    bits[0] = b;
    bits[1] = g;
    bits[2] = r;
    GlobalUnlock(dib);
    return dib;
}

TEST(MetafileShapeCombine, WhiteAndBlackPassesGiveAlphaAndColour) {
    struct Case {
        const char* name;
        BYTE w[3], b[3];  // blue, green, red
        int alpha;
        BYTE colour[3];
    };
    // Alpha is 255 minus the white-black difference, but computed in floating point and cut off. A
    // difference of 43 therefore gives 211, not 212, and 59 and 75 also come out one lower. Colour
    // is black's value times 255 over alpha: 100 * 255 / 211 = 120.
    const Case cases[] = {
        {"same on both", {10, 20, 30}, {10, 20, 30}, 255, {10, 20, 30}},
        {"50 % grey", {191, 191, 191}, {64, 64, 64}, 128, {127, 127, 127}},
        {"difference 43", {143, 143, 143}, {100, 100, 100}, 211, {120, 120, 120}},
        {"difference 59", {159, 159, 159}, {100, 100, 100}, 195, {130, 130, 130}},
        {"difference 75", {175, 175, 175}, {100, 100, 100}, 179, {142, 142, 142}},
        // Blue is 0 or 255 on white: green decides.
        {"first mid channel decides", {255, 150, 0}, {200, 100, 0}, 205, {248, 124, 0}},
        // Black's green and red lie above alpha: clamped, not wrapped.
        {"clamped colour", {100, 255, 255}, {50, 250, 250}, 205, {62, 255, 255}},
        {"white and black only", {255, 255, 255}, {0, 0, 0}, 0, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL w = onePixel(c.w[0], c.w[1], c.w[2]);
        HGLOBAL b = onePixel(c.b[0], c.b[1], c.b[2]);
        HGLOBAL image = nullptr, mask = nullptr;
        ASSERT_EQ(MetafileShape::CombinePasses(w, b, &image, &mask), 1);
        // Pixels frees the two results, while the input passes remain the test's own and are freed
        // below.
        Pixels im(image), mk(mask);
        EXPECT_EQ(mk.alpha(0, 0), c.alpha);
        const BYTE* q = im.at(0, 0);
        EXPECT_EQ(q[0], c.colour[0]);
        EXPECT_EQ(q[1], c.colour[1]);
        EXPECT_EQ(q[2], c.colour[2]);
        GlobalFree(w);
        GlobalFree(b);
    }
}

// The combination rule written out pixel by pixel, as it is stated.
void combinePlain(const BYTE* W, const BYTE* B, BYTE* I, BYTE* M) {
    // A pixel that looks the same on both backgrounds lets nothing through, so it is opaque and
    // its colour needs no division.
    if (W[0] == B[0] && W[1] == B[1] && W[2] == B[2]) {
        std::memcpy(I, B, 3);
        *M = 255;
        return;
    }
    int c = 0;
    // Picks the first channel, in the order blue, green, red, whose value on white is neither 0
    // nor 255. That one channel sets alpha for the whole pixel.
    while (c < 3 && (W[c] == 0 || W[c] == 255))
        ++c;
    // Nothing is written here, so the caller must hand in an image already filled with white and a
    // mask filled with 0.
    if (c == 3)
        return;  // stays white and transparent
    // Keep this form of the expression. Plain 255 - (W - B) would give 212 for a difference of 43,
    // where this gives 211, and the comparison is exact.
    int alpha = static_cast<int>((1.0 - (W[c] - B[c]) * (1.0 / 255.0)) * 255.0);
    // If black's value is above white's, the difference is negative and alpha passes 255: 10 on
    // white and 20 on black would give 265.
    alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    *M = static_cast<BYTE>(alpha);
    // Without this case the division below would divide by zero.
    if (alpha == 0) {
        std::memcpy(I, B, 3);
        return;
    }
    // The limit is applied before the cast. With B = 250 and alpha = 205 the quotient is 310,
    // which as a byte would wrap to 54.
    for (int k = 0; k < 3; ++k)
        I[k] = static_cast<BYTE>(std::min(255, B[k] * 255 / alpha));
}

// Every pair of deciding-channel values, on rows whose width leaves padding:
// image, mask, headers, colour table and padding match the plain rule applied
// to blank pictures made by OrloDibNew.
TEST(MetafileShapeCombine, EveryPairMatchesThePlainRule) {
    // The 256 columns and 256 rows supply the white and black values of the first channel. A width
    // of 259 leaves 3 bytes of padding in an image row and 1 in a mask row.
    const int width = 259, height = 256;  // x = 256..258: equal pixels, both stock colours
    HGLOBAL white = OrloDibNew(width, height, 24, 0, 0), black = OrloDibNew(width, height, 24, 0, 0);
    // White and 0 are the values that pixels skipped by combinePlain must keep. The 1000 has to
    // agree with what CombinePasses uses, since headers are compared as well.
    HGLOBAL expectImage = OrloDibNew(width, height, 24, 1000, 0xFFFFFF);
    HGLOBAL expectMask = OrloDibNew(width, height, 8, 1000, 0);
    // Pixel (x, y) of a locked packed DIB, rows bottom-up.
    auto at = [](BYTE* p, int x, int y) {
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(p);
        std::size_t row = ((std::size_t(h->biWidth) * h->biBitCount + 31) / 32) * 4;
        return p + h->biSize + DibNumColors(h) * 4 + row * std::size_t(h->biHeight - 1 - y) +
               std::size_t(x) * (h->biBitCount / 8);
    };
    auto* wp = static_cast<BYTE*>(GlobalLock(white));
    auto* bp = static_cast<BYTE*>(GlobalLock(black));
    auto* ip = static_cast<BYTE*>(GlobalLock(expectImage));
    auto* mp = static_cast<BYTE*>(GlobalLock(expectMask));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* W = at(wp, x, y);
            BYTE* B = at(bp, x, y);
            if (x < 256) {
                // The first channel runs through every pair; when it is 0 or
                // 255 on white the others decide, with values of their own.
                W[0] = BYTE(x), B[0] = BYTE(y);
                W[1] = BYTE(x * 7 + y), B[1] = BYTE(y * 13 + x);
                W[2] = BYTE(x ^ y), B[2] = BYTE(x + y);
            } else if (x == 256) {
                // Equal on both passes, so the pixel must come out opaque with its colour
                // unchanged.
                W[0] = B[0] = BYTE(y), W[1] = B[1] = BYTE(255 - y), W[2] = B[2] = 7;
            } else {
                // Column 257 is white over black and must be transparent. Column 258 is black on
                // both passes and must be opaque black.
                std::memset(W, x == 257 ? 255 : 0, 3);
                std::memset(B, 0, 3);
            }
            combinePlain(W, B, at(ip, x, y), at(mp, x, y));
        }
    for (HGLOBAL h : {white, black, expectImage, expectMask})
        GlobalUnlock(h);
    HGLOBAL image = nullptr, mask = nullptr;
    ASSERT_EQ(MetafileShape::CombinePasses(white, black, &image, &mask), 1);
    for (auto [got, want] : {std::pair{image, expectImage}, std::pair{mask, expectMask}}) {
        // Equal block sizes come first, because the loop below runs over the whole allocation and
        // not just over the rows.
        ASSERT_EQ(GlobalSize(got), GlobalSize(want));
        const auto* g = static_cast<const BYTE*>(GlobalLock(got));
        const auto* e = static_cast<const BYTE*>(GlobalLock(want));
        std::size_t first = 0, n = GlobalSize(got);
        while (first < n && g[first] == e[first])
            ++first;
        EXPECT_EQ(first, n) << "first differing byte";
        GlobalUnlock(got), GlobalUnlock(want);
    }
    for (HGLOBAL h : {white, black, expectImage, expectMask, image, mask})
        GlobalFree(h);
}

TEST(MetafileShapeCombine, PassesOfDifferentSizeAreRefused) {
    // Both rows are 8 bytes long and the heights alone differ, so comparing widths or row lengths
    // would not be enough to refuse the pair.
    HGLOBAL w = OrloDibNew(2, 2, 24, 0, 0xFFFFFF), b = OrloDibNew(2, 3, 24, 0, 0);
    HGLOBAL image = nullptr, mask = nullptr;
    EXPECT_EQ(MetafileShape::CombinePasses(w, b, &image, &mask), 0);
    EXPECT_EQ(image, nullptr);
    GlobalFree(w);
    GlobalFree(b);
}

TEST_F(MetafileShapeTest, PathBracketShapesAreDrawnOnlyWhenThePathIs) {
    struct Case {
        const char* name;
        uint32_t ending;  // 0: no fill or stroke record
        int inside;       // mask inside the triangle
    };
    const Case cases[] = {{"bracket only", 0, 0}, {"filled", FILLPATH, 255}, {"stroked and filled", STROKEANDFILLPATH, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The blue pen differs from the red brush, so red at the inner point shows that the fill
        // was drawn.
        EmfWriter w = picture(kBlue, kRed);
        w.rec(BEGINPATH, {});
        w.poly(POLYGON16, kTriangle, true);
        w.rec(ENDPATH, {});
        if (c.ending)
            w.rec(c.ending, {0, 0, 64, 64});
        // The cases share one file name. A shape kept from the case before would treat it as the
        // same path and could return its old rendering.
        MetafileShape shape;
        shape.Load(write("path.emf", w.finish()).c_str());
        Pixels image(shape.GetImage(64, 64));
        Pixels mask(shape.GetMask());
        ASSERT_NE(mask.p, nullptr);
        EXPECT_EQ(mask.alpha(25, 20), c.inside);
        if (c.inside) {
            EXPECT_EQ(image.rgb(25, 20), RGB(255, 0, 0));
        }
        int partial = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                partial += mask.alpha(x, y) > 0 && mask.alpha(x, y) < 255;
        // With the bracket alone the mask must hold no partly covered pixel either: smoothed edges
        // drawn while the path is still being recorded would show up here.
        EXPECT_EQ(partial > 0, c.inside != 0);
        std::remove((dir_ / "path.emf").string().c_str());
    }
}

TEST_F(MetafileShapeTest, BezierEllipseDashedPenAndHatchedBrush) {
    EmfWriter w(64, 64);
    // A thick Bézier arch across the top.
    w.rec(CREATEPEN, {1, PS_SOLID, 4, 0, kBlue}).rec(SELECTOBJECT, {1});
    w.poly(POLYBEZIER16, {{4, 20}, {20, 0}, {44, 0}, {60, 20}}, true);
    // A dashed flat-capped geometric pen along y = 40.
    w.rec(EXTCREATEPEN, {3, 0, 0, 0, 0, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_DASH, 4, BS_SOLID, kRed, 0, 0});
    // The pen is 4 wide, so round or square caps would add 2 pixels to both ends of a dash and
    // close the gaps of 4. Flat caps keep them open.
    w.rec(SELECTOBJECT, {3});
    w.poly(POLYLINE, {{2, 40}, {62, 40}});
    // A cross-hatched ellipse without outline at the bottom.
    w.rec(CREATEPEN, {4, PS_NULL, 0, 0, 0}).rec(SELECTOBJECT, {4});
    w.rec(CREATEBRUSHINDIRECT, {5, BS_HATCHED, kBlue, HS_CROSS}).rec(SELECTOBJECT, {5});
    w.rec(ELLIPSE, {8, 46, 56, 64});
    MetafileShape shape;
    shape.Load(write("mix.emf", w.finish()).c_str());
    Pixels image(shape.GetImage(64, 64));
    Pixels mask(shape.GetMask());
    ASSERT_NE(mask.p, nullptr);

    // The curve's middle lies at y = 5 (0.75 of the control height).
    EXPECT_EQ(mask.alpha(32, 5), 255);
    EXPECT_EQ(image.rgb(32, 5), RGB(0, 0, 255));
    // The arch is 4 thick around y = 5, so y = 12 lies clearly below it.
    EXPECT_EQ(mask.alpha(32, 12), 0);

    // Dashes of 12 and gaps of 4 pixels: both seen along the line.
    int on = 0, off = 0;
    // From x = 2 the pattern repeats every 16 pixels, which gives about 44 dash and 12 gap pixels
    // in this range. The limits of 30 and 6 leave room for smoothed dash ends.
    for (int x = 4; x < 60; ++x) {
        int a = mask.alpha(x, 40);
        on += a == 255 && image.rgb(x, 40) == RGB(255, 0, 0);
        off += a == 0;
    }
    EXPECT_GT(on, 30);
    EXPECT_GT(off, 6);

    // The hatch: blue lines over an opaque white background inside the ellipse.
    int blue = 0, white = 0;
    // The ellipse is centred on (32, 55), so this row runs through its middle and these columns
    // stay inside it.
    for (int x = 20; x < 44; ++x) {
        EXPECT_EQ(mask.alpha(x, 55), 255) << x;
        blue += image.rgb(x, 55) == RGB(0, 0, 255);
        white += image.rgb(x, 55) == RGB(255, 255, 255);
    }
    EXPECT_GT(blue, 0);
    EXPECT_GT(white, 0);
    EXPECT_EQ(mask.alpha(2, 62), 0);
}

// Each shape record is redrawn smoothed from its own fields: a point inside
// the shape is covered, one outside is not, and some edge pixel is partial.
TEST_F(MetafileShapeTest, ShapeRecordsAreRedrawnFromTheirFields) {
    // The drawing is kept as a function, so a case can set up its own pen or assemble a raw record
    // before the shared checks run.
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> draw;
        POINT in, out;
    };
    auto pts32 = [](std::vector<uint8_t>& d, const std::vector<POINT>& pts) {
        for (const POINT& p : pts) {
            put32(d, u(p.x));
            put32(d, u(p.y));
        }
    };
    // The test points tell similar shapes apart. The pie and the chord both run counterclockwise
    // from the right to the top: (44, 20) lies in the pie but on the centre side of the chord's
    // straight edge, while (48, 16) lies beyond that edge.
    const Case cases[] = {
        {"round rectangle", [](EmfWriter& w) { w.rec(ROUNDRECT, {4, 4, 60, 60, 30, 30}); }, {32, 32}, {6, 6}},
        {"pie", [](EmfWriter& w) { w.rec(PIE, {4, 4, 60, 60, 60, 32, 32, 4}); }, {44, 20}, {20, 44}},
        {"chord", [](EmfWriter& w) { w.rec(CHORD, {4, 4, 60, 60, 60, 32, 32, 4}); }, {48, 16}, {30, 34}},
        {"ellipse", [](EmfWriter& w) { w.rec(ELLIPSE, {4, 4, 60, 60}); }, {32, 32}, {6, 6}},
        {"poly-polygon",
         [&](EmfWriter& w) {
             // Sixteen zero bytes stand for the bounding rectangle. Then come the number of
             // polygons, the total number of points, the point count of each polygon, and the
             // points.
             std::vector<uint8_t> d(16, 0);
             put32(d, 2);
             put32(d, 6);
             put32(d, 3);
             put32(d, 3);
             pts32(d, {{2, 2}, {30, 4}, {4, 30}, {62, 62}, {34, 60}, {60, 34}});
             w.raw(8, d);
         },
         {8, 8},
         {32, 32}},
        {"thick line-to",
         [](EmfWriter& w) {
             w.rec(CREATEPEN, {3, PS_SOLID, 6, 0, kRed}).rec(SELECTOBJECT, {3});
             // The line's midpoint is (32, 30). With a pen 6 wide that pixel is fully covered,
             // where a thin smoothed line could leave it partial.
             w.rec(MOVETOEX, {4, 10}).rec(LINETO, {60, 50});
         },
         {32, 30},
         {50, 10}},
        {"thick poly-draw",
         [&](EmfWriter& w) {
             w.rec(CREATEPEN, {3, PS_SOLID, 6, 0, kRed}).rec(SELECTOBJECT, {3});
             std::vector<uint8_t> d(16, 0);
             // One type byte per point follows the points, so this count has to match both lists.
             put32(d, 3);
             pts32(d, {{4, 10}, {60, 50}, {4, 60}});
             for (uint8_t t : {PT_MOVETO, PT_LINETO, PT_LINETO})
                 d.push_back(t);
             w.raw(56, d);
         },
         {32, 30},
         {50, 10}},
        {"thick angle arc",
         [](EmfWriter& w) {
             w.rec(CREATEPEN, {3, PS_SOLID, 6, 0, kRed}).rec(SELECTOBJECT, {3});
             // The arc starts at the centre plus the radius, (32 + 24, 32) = (56, 32). Moving
             // there first gives the joining line that AngleArc draws no length. The sweep of 180
             // degrees runs over the top, so (32, 56) stays empty.
             w.rec(MOVETOEX, {56, 32}).rec(41, {32, 32, 24, fbits(0.0f), fbits(180.0f)});
         },
         {32, 8},
         {32, 56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pen and brush are both red, so a covered pixel has the same colour whether outline
        // or fill painted it.
        EmfWriter w = picture();
        c.draw(w);
        MetafileShape shape;
        shape.Load(write("shape.emf", w.finish()).c_str());
        Pixels image(shape.GetImage(64, 64));
        Pixels mask(shape.GetMask());
        ASSERT_NE(mask.p, nullptr);
        EXPECT_EQ(mask.alpha(c.in.x, c.in.y), 255);
        EXPECT_EQ(image.rgb(c.in.x, c.in.y), RGB(255, 0, 0));
        EXPECT_EQ(mask.alpha(c.out.x, c.out.y), 0);
        int partial = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                partial += mask.alpha(x, y) > 0 && mask.alpha(x, y) < 255;
        EXPECT_GT(partial, 0);
        std::remove((dir_ / "shape.emf").string().c_str());
    }
}

// A negative window origin makes the path be read back through device
// units; the shape must still land where the metafile put it, at any scale.
TEST_F(MetafileShapeTest, PathsUnderANegativeWindowOriginLandInPlace) {
    EmfWriter w = picture();
    // With the origin at -10, logical 0 falls on frame unit 10.
    w.rec(SETWINDOWORGEX, {u(-10), u(-10)});
    w.poly(POLYGON, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});  // frame pixels 10..30
    MetafileShape shape;
    shape.Load(write("origin.emf", w.finish()).c_str());
    Pixels image(shape.GetImage(128, 128));
    Pixels mask128(shape.GetMask());
    ASSERT_NE(mask128.p, nullptr);
    // At twice the size, frame units 10 to 30 become pixels 20 to 60. The points at 18 and 58 lie
    // 2 pixels from an edge, so a shape that lost its offset and covered 0 to 40 would fail at
    // (18, 30) and (58, 58).
    for (auto [x, y, a] : {std::tuple{30, 30, 255}, {18, 30, 0}, {30, 18, 0}, {64, 64, 0}, {58, 58, 255}}) {
        EXPECT_EQ(mask128.alpha(x, y), a) << x << "," << y;
    }
}

// Windows metafiles written word by word: header, records, end record.
struct WmfBytes {
    std::vector<uint8_t> b;
    WmfBytes() {
        // The nine header words: type 1, header length 9, version 0x300, file size in two words,
        // object count 4, largest record in two words, and a zero. The file size is filled in by
        // plain().
        for (uint16_t v : {1, 9, 0x300, 0, 0, 4, 0, 0, 0})
            put16(b, v);
    }
    WmfBytes& rec(uint16_t fn, const std::vector<int>& params) {
        // A record's length is counted in words and includes itself: two for the length, one for
        // the function and one per parameter. A record with one parameter has length 4.
        put32(b, static_cast<uint32_t>(3 + params.size()));
        put16(b, fn);
        for (int v : params)
            put16(b, static_cast<uint16_t>(v));
        return *this;
    }
    std::vector<uint8_t> plain() {
        // Works on a copy, so the end record does not get into b and more records can still be
        // added afterwards.
        std::vector<uint8_t> out = b;
        put32(out, 3);
        put16(out, 0);
        uint32_t words = static_cast<uint32_t>(out.size() / 2);
        // The file size field starts at byte 6, after three header words, and counts words
        // including the end record.
        std::memcpy(out.data() + 6, &words, 4);
        return out;
    }
    std::vector<uint8_t> placeable() {
        std::vector<uint8_t> head;
        // The 22 bytes put in front are the key, a handle, the bounds, the units per inch, a
        // reserved field and the checksum word. The checksum stays 0, and the test expects such a
        // file to load.
        put32(head, 0x9AC6CDD7u);
        put16(head, 0);
        for (int v : {0, 0, 100, 100})
            put16(head, static_cast<uint16_t>(v));
        put16(head, 1440);
        put32(head, 0);
        put16(head, 0);
        std::vector<uint8_t> body = plain();
        head.insert(head.end(), body.begin(), body.end());
        return head;
    }
};

// A 100 x 100 unit picture: a red triangle on the left half.
WmfBytes wmfPicture() {
    WmfBytes w;
    w.rec(0x0103, {MM_ANISOTROPIC}).rec(0x020B, {0, 0}).rec(0x020C, {100, 100});
    // Windows metafiles number objects in the order they are created, so the brush is 0 and the
    // pen is 1. The colour takes two words, low word first: 0x00FF, 0 is red.
    w.rec(0x02FC, {BS_SOLID, 0x00FF, 0x0000, 0}).rec(0x012D, {0});
    w.rec(0x02FA, {PS_NULL, 0, 0, 0, 0}).rec(0x012D, {1});
    // The point count comes first, followed by the x, y pairs (5, 5), (45, 50) and (5, 95).
    w.rec(0x0324, {3, 5, 5, 45, 50, 5, 95});  // polygon
    return w;
}

TEST_F(MetafileShapeTest, PlaceableAndPlainWindowsMetafilesRenderAlike) {
    MetafileShape plain, placeable;
    plain.Load(write("plain.wmf", wmfPicture().plain()).c_str());
    placeable.Load(write("placeable.wmf", wmfPicture().placeable()).c_str());
    ASSERT_TRUE(plain.hasMetafile());
    ASSERT_TRUE(placeable.hasMetafile());
    Pixels a(plain.GetImage(50, 50)), am(plain.GetMask());
    Pixels b(placeable.GetImage(50, 50)), bm(placeable.GetMask());
    ASSERT_NE(a.p, nullptr);
    ASSERT_NE(b.p, nullptr);
    // At half scale pixel (8, 25) is unit (16, 50), inside the triangle, and (40, 25) is unit (80,
    // 50), to the right of it.
    EXPECT_EQ(am.alpha(8, 25), 255);
    EXPECT_EQ(a.rgb(8, 25), RGB(255, 0, 0));
    EXPECT_EQ(am.alpha(40, 25), 0);
    // A row of 50 pixels takes 150 bytes and is padded to 152. In the mask 50 bytes become 52.
    std::size_t bytes = 50 * ((50 * 3 + 3) / 4 * 4);
    // Row 49 is the bottom one and so comes first in memory, which lets one comparison from there
    // cover all rows.
    EXPECT_EQ(std::memcmp(a.at(0, 49), b.at(0, 49), bytes), 0);
    EXPECT_EQ(std::memcmp(am.at(0, 49), bm.at(0, 49), 50 * 52), 0);
}

TEST_F(MetafileShapeTest, DamagedWindowsMetafilesAreRefused) {
    std::vector<uint8_t> good = wmfPicture().plain();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"too short for the header", {good.begin(), good.begin() + 10}});
    auto withType = good;
    // Changes the low byte of the type word and leaves the rest of the file valid, so the type
    // alone must cause the refusal.
    withType[0] = 3;
    cases.push_back({"type 3", withType});
    auto longer = good;
    uint32_t words = static_cast<uint32_t>(good.size() / 2 + 1);
    std::memcpy(longer.data() + 6, &words, 4);
    cases.push_back({"one word beyond the file", longer});
    auto huge = good;
    uint32_t all = 0xFFFFFFFFu;  // twice this wraps in 32 bits
    std::memcpy(huge.data() + 6, &all, 4);
    cases.push_back({"word count that wraps", huge});
    std::vector<uint8_t> placeableCut = wmfPicture().placeable();
    // Leaves the 22-byte placeable header whole and 8 of the 18 bytes of the header behind it.
    placeableCut.resize(30);
    cases.push_back({"placeable header and a cut header", placeableCut});
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetafileShape shape;
        shape.Load(write(("bad" + std::to_string(i++) + ".wmf").c_str(), c.bytes).c_str());
        EXPECT_FALSE(shape.hasMetafile());
        EXPECT_STREQ(shape.path(), "");
        EXPECT_EQ(shape.GetImage(16, 16), nullptr);
    }
}

// The metafile seed corpus, whole and cut short at many places: every file
// loads or is refused, and whatever loads renders, without a fault.
TEST_F(MetafileShapeTest, CorpusFilesAndTheirTruncationsLoadAndRenderSafely) {
    int loaded = 0;
    for (const char* kind : {"emf", "wmf"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(LH_METAFILE_CORPUS) / kind)) {
            std::vector<uint8_t> bytes;
            if (FILE* f = std::fopen(entry.path().string().c_str(), "rb")) {
                // Kept as an int so that a byte of 0xFF can be told from EOF.
                int c;
                while ((c = std::fgetc(f)) != EOF)
                    bytes.push_back(static_cast<uint8_t>(c));
                std::fclose(f);
            }
            ASSERT_FALSE(bytes.empty()) << entry.path();
            // Gives at most 16 lengths per file. A file of 1000 bytes has a step of 63 and is cut
            // at 1000, 937 and so on down to 55.
            std::size_t step = bytes.size() / 16 + 1;
            // The comparison with step comes before the subtraction, since an unsigned value below
            // zero would wrap and keep the loop going.
            for (std::size_t cut = bytes.size(); cut > 0; cut = cut > step ? cut - step : 0) {
                SCOPED_TRACE(entry.path().filename().string() + " cut at " + std::to_string(cut));
                std::string name = "c" + std::to_string(cut) + "." + kind;
                MetafileShape shape;
                shape.Load(write(name.c_str(), {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)}).c_str());
                // A whole file has to load. For a shortened one either outcome is accepted, but if
                // it loads it must still yield both image and mask.
                if (cut == bytes.size()) {
                    EXPECT_TRUE(shape.hasMetafile());
                    loaded += shape.hasMetafile();
                }
                if (shape.hasMetafile()) {
                    Pixels image(shape.GetImage(24, 24));
                    Pixels mask(shape.GetMask());
                    EXPECT_NE(image.p, nullptr);
                    EXPECT_NE(mask.p, nullptr);
                }
            }
        }
    }
    // Without this check the test would pass on empty corpus directories.
    EXPECT_GT(loaded, 0);
}

TEST(MetafileShapeDib, DuplicateSizesTableAndRowsFromTheHeader) {
    // An 8-bit DIB whose used-colours and image-size fields are both 0.
    HGLOBAL dib = OrloDibNew(5, 3, 8, 0, RGB(200, 200, 200));
    ASSERT_NE(dib, nullptr);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // For an 8-bit DIB zero used colours means the full 256, and an uncompressed DIB may leave its
    // image size 0. DuplicateDib must work out both lengths itself.
    h->biClrUsed = 0;
    h->biSizeImage = 0;
    GlobalUnlock(dib);
    HGLOBAL copy = MetafileShape::DuplicateDib(dib);
    ASSERT_NE(copy, nullptr);
    // 40 bytes of header, 1024 of colour table and three rows of 5 pixels padded to 8 bytes: 1088
    // in all.
    std::size_t body = 40 + 256 * 4 + 8 * 3;
    // The copy must be exactly 10 bytes longer than its contents. The comparison below stops
    // before those bytes, so their values are not tested.
    EXPECT_EQ(GlobalSize(copy), body + 10);
    auto* a = static_cast<BYTE*>(GlobalLock(dib));
    auto* b = static_cast<BYTE*>(GlobalLock(copy));
    EXPECT_EQ(std::memcmp(a, b, body), 0);
    GlobalUnlock(copy);
    GlobalUnlock(dib);
    GlobalFree(copy);
    GlobalFree(dib);
    EXPECT_EQ(MetafileShape::DuplicateDib(nullptr), nullptr);
}

}  // namespace
