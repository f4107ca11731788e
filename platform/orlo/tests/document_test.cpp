// Layered documents: compositing, merging, hit testing, deletion and the
// layered file format through the library's calls.
#include "orlo/OrloDLL.h"

#include "Codecs.h"
#include "Image.h"
#include "TestImages.h"

#include "win32/gdi.h"
#include "win32/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

namespace fs = std::filesystem;
using orlo::Image;
using orlo::Rgb;

using orlo::test::winPath;

// A block that does not unpack gives an empty Image here, without a test failure of its own.
Image pictureOf(HGLOBAL dib) {
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    auto im = orlo::unpackDib(std::span<const uint8_t>(p, GlobalSize(dib)));
    GlobalUnlock(dib);
    return im ? *im : Image{};
}

// The caller owns the block until its handle is stored in a layer slot; from then on
// OrloImageDelete frees it with the document.
HGLOBAL blockOf(const Image& im) {
    orlo::Bytes b = orlo::packDib(im);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.size());
    std::memcpy(GlobalLock(h), b.data(), b.size());
    GlobalUnlock(h);
    return h;
}

// Layers store handles as 32-bit fields, so the field is converted back first. GlobalSize gives 0
// once the block is freed.
bool live(uint32_t field) { return GlobalSize(OrloHandleFromField(field)) != 0; }

// A document of 10 x 8: a red background and, above it, a 4 x 4 blue layer
// at x 2, y 1 (from the bottom) at 50 % opacity whose right half is masked out.
struct TwoLayers {
    HGLOBAL doc;
    TwoLayers() {
        // The conversion takes the 24-bit DIB over as the layer's image, so the inner handle is
        // not freed here.
        doc = OrloDibConvertToImage(OrloDibNew(10, 8, 24, 0, RGB(255, 0, 0)));
        auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
        // Slot 0 is the topmost layer. The converted picture moves to slot 1 as the background,
        // and slot 0 then gets an image and mask of its own, so that no block belongs to two
        // slots.
        li->layers[1] = li->layers[0];
        tagLAYER& top = li->layers[0];
        top.image = OrloFieldFromHandle(OrloDibNew(4, 4, 24, 0, RGB(0, 0, 255)));
        Image mask = *orlo::makeImage(4, 4, 8);
        // Mask columns 0 and 1 are opaque and 2 and 3 stay 0. With the layer at x 2, blue shows in
        // document columns 2 and 3 and is masked out in 4 and 5.
        for (int y = 0; y < 4; ++y) mask.row(y)[0] = mask.row(y)[1] = 255;
        top.mask = OrloFieldFromHandle(blockOf(mask));
        top.x = 2;
        top.y = 1;
        top.opacity = 50;
        std::strcpy(top.name, "blue");
        // Slot 1 only counts as a layer once the count says so; a converted DIB starts with one.
        li->layerCount = 2;
        GlobalUnlock(doc);
    }
    // Deletes the layers' images and masks along with the document, so a test frees only the
    // blocks it got from calls.
    ~TwoLayers() { OrloImageDelete(doc); }
    tagLAYER& slot(int i) {
        auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
        GlobalUnlock(doc);  // the block does not move while it exists
        return li->layers[i];
    }
};

// Channels are in blue, green, red order. Half of 255 is 127.5, which rounds up to 128 for both
// the blue and the red share.
constexpr Rgb kRed{0, 0, 255, 0}, kMix{128, 0, 128, 0};  // blue at half over red

TEST(OrloDocuments, CropToDibCompositesBottomUpWithMasksAndOpacity) {
    TwoLayers t;
    // Layer -1 asks for the composite of all visible layers; an index from 0 picks a single layer.
    HGLOBAL all = OrloImageCropToDib(t.doc, -1, nullptr, nullptr);
    Image im = pictureOf(all);
    EXPECT_EQ(im.width, 10);
    EXPECT_EQ(im.at(0, 0), kRed);
    EXPECT_EQ(im.at(2, 1), kMix);
    // The layer covers rows 1 to 4, so (3, 4) is its top row and its last unmasked column, while
    // row 5 is already background.
    EXPECT_EQ(im.at(3, 4), kMix);
    EXPECT_EQ(im.at(4, 1), kRed);  // masked out
    EXPECT_EQ(im.at(2, 5), kRed);  // above the layer
    // Rows counted from the bottom.
    RECT r{2, 1, 4, 3};
    HGLOBAL part = OrloImageCropToDib(t.doc, -1, &r, nullptr);
    Image p = pictureOf(part);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.at(0, 0), kMix);
    // The rectangle gives the same cut whether it is passed as the third or as the fourth
    // argument.
    HGLOBAL fourth = OrloImageCropToDib(t.doc, -1, nullptr, &r);
    EXPECT_EQ(pictureOf(fourth).pixels, p.pixels);
    GlobalFree(fourth);
    // One layer alone, over white; hidden layers stay out of the composite.
    HGLOBAL only = OrloImageCropToDib(t.doc, 1, nullptr, nullptr);
    EXPECT_EQ(pictureOf(only).at(2, 1), kRed);
    // With the blue layer hidden, (2, 1) falls back from the mix to plain red.
    t.slot(0).visible = 0;
    HGLOBAL hidden = OrloImageCropToDib(t.doc, -1, nullptr, nullptr);
    EXPECT_EQ(pictureOf(hidden).at(2, 1), kRed);
    // The document has two layers, so index 5 is refused with a null handle.
    EXPECT_FALSE(OrloImageCropToDib(t.doc, 5, nullptr, nullptr));
    for (HGLOBAL h : {all, part, only, hidden}) GlobalFree(h);
}

// The composite by the plain sums, pixel by pixel, of layers without clipping layers.
Image plainComposite(HGLOBAL doc, COLORREF bg) {
    // Serves as the reference for OrloImageFlatten: it starts from a canvas of the background
    // colour and blends one layer at a time, with no shortcuts for opaque or unmasked layers. It
    // only reads the document and returns a picture of its own.
    auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
    Image out = *orlo::makeImage(li->width, li->height, 24);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            uint8_t* q = out.row(y) + 3 * x;
            q[0] = GetBValue(bg), q[1] = GetGValue(bg), q[2] = GetRValue(bg);
        }
    // The highest slot is the bottom layer, so the loop runs down to slot 0 and each layer is
    // blended over the result of those below it.
    for (int i = li->layerCount - 1; i >= 0; --i) {
        const tagLAYER& s = li->layers[i];
        if (!s.visible) continue;
        Image im = pictureOf(OrloHandleFromField(s.image));
        Image mask = s.mask ? pictureOf(OrloHandleFromField(s.mask)) : Image{};
        // A mask counts only if it is 8-bit and exactly as large as the image. Otherwise it is
        // ignored and the layer is treated as unmasked, not as invisible.
        const bool useMask = s.mask && mask.bits == 8 && mask.width == im.width && mask.height == im.height;
        for (int r = 0; r < im.height; ++r)
            for (int c = 0; c < im.width; ++c) {
                const int x = s.x + c, y = s.y + r;
                // Layers may reach past the canvas on any side; this keeps the row pointer
                // arithmetic inside the picture.
                if (x < 0 || y < 0 || x >= out.width || y >= out.height) continue;
                // Mask and opacity are multiplied without dividing, giving a weight from 0 to 255
                // * 100 = 25500. An opacity of 37 without a mask weighs 9435.
                const int a = (useMask ? mask.row(r)[c] : 255) * std::clamp(s.opacity, 0, 100);
                if (!a) continue;
                const Rgb p = im.at(c, r);
                uint8_t* q = out.row(y) + 3 * x;
                // Adding 12750, half the divisor, rounds to nearest. For 200 over 100 at weight
                // 9435: (1887000 + 1606500 + 12750) / 25500 = 137. Rounding once per channel
                // matters, because the test compares bytes exactly.
                q[0] = uint8_t((p.b * a + q[0] * (25500 - a) + 12750) / 25500);
                q[1] = uint8_t((p.g * a + q[1] * (25500 - a) + 12750) / 25500);
                q[2] = uint8_t((p.r * a + q[2] * (25500 - a) + 12750) / 25500);
            }
    }
    GlobalUnlock(doc);
    return out;
}

// Builds the same picture as blockOf, but with its rows stored from the top. Whatever precedes the
// pixels, header and any palette, keeps its place; only the row order and the height's sign
// change.
HGLOBAL topDownBlockOf(const Image& im) {
    orlo::Bytes b = orlo::packDib(im);
    // The pixels end the packed block, so subtracting their size from the total finds where they
    // begin, with or without a palette.
    const size_t head = b.size() - im.pixels.size(), stride = size_t(im.stride());
    for (int y = 0; y < im.height; ++y) std::memcpy(b.data() + head + size_t(y) * stride, im.topRow(y), stride);
    const int32_t negative = -im.height;
    // Byte 8 of a BITMAPINFOHEADER is the height, after the size and width fields. A negative
    // height marks the rows as top-down.
    std::memcpy(b.data() + 8, &negative, 4);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.size());
    std::memcpy(GlobalLock(h), b.data(), b.size());
    GlobalUnlock(h);
    return h;
}

// Each case puts one layer over a half-transparent background and compares OrloImageFlatten with
// plainComposite, byte for byte. The cases vary what could lead to different blending: row order,
// depth, mask, opacity and position.
TEST(OrloDocuments, CompositesOfEveryLayerKindMatchThePlainSums) {
    Image ramp = *orlo::makeImage(7, 5, 8);
    // The sum wraps past 255: at (6, 4) it is 240 + 36 = 276, stored as 20. The mask thus has a
    // zero, many middle values and a sudden drop.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ramp.row(y)[x] = uint8_t(x * 40 + y * 9);
    // The last two are masks to be ignored: one has the wrong size, the other the right size but
    // 24 bits.
    const Image colour = orlo::test::pattern(7, 5, 24), odd = orlo::test::pattern(1, 1, 24),
                palette = orlo::test::pattern(7, 5, 8), wide = orlo::test::pattern(7, 5, 32),
                wrongSize = *orlo::makeImage(3, 3, 8), deepMask = orlo::test::pattern(7, 5, 24);
    enum class Rows { BottomUp, TopDown };
    struct Case {
        const char* name;
        const Image* image;
        Rows rows;
        const Image* mask;
        int x, y, opacity;
    } cases[] = {
        {"opaque inside", &colour, Rows::BottomUp, nullptr, 2, 1, 100},
        {"opaque past every edge", &colour, Rows::BottomUp, nullptr, -3, -2, 100},
        {"past the right and top", &colour, Rows::TopDown, nullptr, 9, 6, 100},
        {"half opacity", &colour, Rows::BottomUp, nullptr, 1, 1, 37},
        {"masked", &colour, Rows::BottomUp, &ramp, 3, 2, 100},
        {"masked, top-down, faint", &colour, Rows::TopDown, &ramp, -1, 3, 61},
        {"a mask of another size", &colour, Rows::BottomUp, &wrongSize, 0, 0, 100},
        {"a 24-bit mask", &colour, Rows::BottomUp, &deepMask, 0, 0, 100},
        {"no opacity", &colour, Rows::BottomUp, nullptr, 0, 0, 0},
        {"one pixel", &odd, Rows::BottomUp, nullptr, 12, 8, 100},
        {"palette", &palette, Rows::BottomUp, &ramp, 2, 2, 80},
        {"32 bits", &wide, Rows::TopDown, nullptr, 4, -1, 100},
        {"wholly outside", &colour, Rows::BottomUp, nullptr, 20, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 13 x 9 canvas under 7 x 5 layers lets offsets cut them: at (9, 6) only 4 columns and 3
        // rows remain inside, and the single pixel at (12, 8) lands on the last corner.
        HGLOBAL doc = OrloDibConvertToImage(blockOf(orlo::test::pattern(13, 9, 24)));
        auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
        li->layers[1] = li->layers[0];
        li->layers[1].opacity = 50;  // the background shows through
        tagLAYER& top = li->layers[0];
        top.image = OrloFieldFromHandle(c.rows == Rows::TopDown ? topDownBlockOf(*c.image) : blockOf(*c.image));
        // A zero field means no mask, which leaves the layer fully opaque before its opacity is
        // applied.
        top.mask = c.mask ? OrloFieldFromHandle(blockOf(*c.mask)) : 0;
        top.x = c.x;
        top.y = c.y;
        top.opacity = c.opacity;
        top.visible = 1;
        li->layerCount = 2;
        GlobalUnlock(doc);
        const COLORREF bg = RGB(1, 2, 3);
        // Flattening returns a new block and leaves the document intact, so plainComposite can
        // still read the layers afterwards.
        HGLOBAL flat = OrloImageFlatten(doc, bg);
        ASSERT_TRUE(flat);
        EXPECT_EQ(pictureOf(flat).pixels, plainComposite(doc, bg).pixels);
        GlobalFree(flat);
        OrloImageDelete(doc);
    }
}

// Resampling a document must give the same block as flattening it and filtering the result. The
// first four cases are one plain opaque layer; the others each add something that makes the
// composite differ from that layer's own pixels or position.
TEST(OrloDocuments, ResampledDocumentsMatchTheirResampledComposite) {
    struct Case {
        const char* name;
        int width, height, toWidth, toHeight;
        bool topDown;
        int opacity, x;
        bool hidden, masked, second;
    } cases[] = {
        {"one layer", 37, 23, 11, 7, false, 100, 0, false, false, false},
        {"top-down rows", 37, 23, 11, 7, true, 100, 0, false, false, false},
        {"enlarged", 5, 3, 17, 9, false, 100, 0, false, false, false},
        {"one pixel", 1, 1, 3, 2, false, 100, 0, false, false, false},
        {"faint", 20, 10, 7, 5, false, 60, 0, false, false, false},
        {"moved", 20, 10, 7, 5, false, 100, 3, false, false, false},
        {"hidden", 20, 10, 7, 5, false, 100, 0, true, false, false},
        {"masked", 20, 10, 7, 5, false, 100, 0, false, true, false},
        {"two layers", 20, 10, 7, 5, false, 100, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image picture = orlo::test::pattern(c.width, c.height, 24);
        // The two resolutions differ, so a swap of the axes or a loss of either shows up in the
        // comparison, which includes the header.
        picture.resX = 3780;
        picture.resY = 2835;
        HGLOBAL doc = OrloDibConvertToImage(c.topDown ? topDownBlockOf(picture) : blockOf(picture));
        ASSERT_TRUE(doc);
        auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
        li->layers[0].opacity = c.opacity;
        li->layers[0].x = c.x;
        li->layers[0].visible = !c.hidden;
        if (c.masked) {
            // All opaque but one pixel.
            Image mask = *orlo::makeImage(c.width, c.height, 8);
            std::fill(mask.pixels.begin(), mask.pixels.end(), uint8_t(255));
            // A single clear pixel in the middle, at (10, 5) for the 20 x 10 case, is enough to
            // make the mask matter; a check of only the corners or first row would miss it.
            mask.row(c.height / 2)[c.width / 2] = 0;
            // The conversion already gave the layer a mask. It is freed before its field is
            // overwritten, as nothing would refer to it afterwards.
            GlobalFree(OrloHandleFromField(li->layers[0].mask));
            li->layers[0].mask = OrloFieldFromHandle(blockOf(mask));
        }
        if (c.second) {
            li->layers[1] = li->layers[0];
            li->layers[0].image = OrloFieldFromHandle(OrloDibNew(3, 2, 24, 0, RGB(9, 99, 199)));
            li->layerCount = 2;
        }
        GlobalUnlock(doc);
        // White is what the resample call has to put behind faint, moved or hidden layers, since
        // the expected bytes are built from this flattened picture.
        HGLOBAL flat = OrloImageFlatten(doc, RGB(255, 255, 255));
        const orlo::Bytes expected = orlo::packDib(orlo::resampleFiltered(pictureOf(flat), c.toWidth, c.toHeight));
        for (int layer : {-1, 0}) {
            if (layer == 0 && (c.hidden || c.second)) continue;  // the one layer alone is another picture
            HGLOBAL small = OrloImageResampleToDib(doc, layer, c.toWidth, c.toHeight, nullptr, 0);
            ASSERT_TRUE(small);
            auto* p = static_cast<uint8_t*>(GlobalLock(small));
            // The whole block is compared, header and row padding included, not just the visible
            // colours.
            EXPECT_EQ(orlo::Bytes(p, p + GlobalSize(small)), expected) << "layer " << layer;
            GlobalUnlock(small);
            GlobalFree(small);
        }
        GlobalFree(flat);
        OrloImageDelete(doc);
    }
}

TEST(OrloDocuments, FlattenResampleAndDisplay) {
    TwoLayers t;
    // With the red background hidden, whatever the blue layer leaves open shows the colour passed
    // to the flatten call.
    t.slot(1).visible = 0;
    HGLOBAL flat = OrloImageFlatten(t.doc, RGB(0, 255, 0));
    EXPECT_EQ(pictureOf(flat).at(0, 0), (Rgb{0, 255, 0, 0}));
    HGLOBAL small = OrloImageResampleToDib(t.doc, -1, 5, 4, nullptr, 0);
    int w = 0, h = 0;
    OrloDibGetSize(small, &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);

    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -40, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    // A 40-pixel row at 24 bits takes 120 bytes, already a multiple of four, so rows have no
    // padding.
    std::memset(bits, 0, 120 * 40);
    RECT r{0, 0, 40, 40};
    int display[3] = {1, int(RGB(0, 255, 0)), int(RGB(0, 255, 0))};
    ASSERT_TRUE(OrloImageDisplay(dc, &r, t.doc, -1, 0, 0, display, 1, 0, 0));  // 2:1
    GdiFlush();
    auto px = [&](int x, int y) {
        const uint8_t* p = static_cast<uint8_t*>(bits) + size_t(y) * 120 + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    };
    EXPECT_EQ(px(19, 0), RGB(0, 255, 0));  // the document is 20 wide at 2:1
    EXPECT_EQ(px(20, 0), RGB(0, 0, 0));
    // The document's 8 rows take 16 at 2:1, so row 16 is the first one left black.
    EXPECT_EQ(px(5, 16), RGB(0, 0, 0));  // and 16 high
    // Screen (4, 6) is document column 2 and row 3 from the top, which is row 4 from the bottom:
    // the blue layer's top row, unmasked. Half blue over green gives 128 in both channels.
    EXPECT_EQ(px(4, 6), RGB(0, 128, 128));  // the blue layer over the green background
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    GlobalFree(flat);
    GlobalFree(small);
}

// The display draws what the flattened document, cut to the visible part and
// stretched by nearest pixel, would show: at every zoom step, offset and
// rectangle, with masks, opacity, a grey layer, a hidden layer and a layer
// reaching past the document's edges.
struct DisplayCase {
    // A positive zoom z enlarges z + 1 to 1, a negative one reduces 1 to 1 - z, and 0 is actual
    // size. x and y are the document pixel shown at the rectangle's corner, with y counted from
    // the top.
    int zoom, x, y;
    RECT rect;
};

// A W x H document of four layers: a varied background, a masked colour
// layer partly outside at 70 %, a grey layer without a mask and a hidden one.
HGLOBAL displayDocument(int W, int H) {
    // Each channel varies differently with x and y, so a picture shifted, flipped or sampled from
    // the wrong row does not match by chance.
    Image base = *orlo::makeImage(W, H, 24);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = base.row(y) + 3 * x;
            p[0] = uint8_t(x * 7), p[1] = uint8_t(y * 11), p[2] = uint8_t((x * y) & 0xFF);
        }
    HGLOBAL doc = OrloDibConvertToImage(blockOf(base));
    auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
    // Slot 3 is the bottom of the four, so the converted picture becomes the background and the
    // slots above it are filled in below.
    li->layers[3] = li->layers[0];
    // A masked colour layer partly outside the document, at 70 %.
    const int mw = W * 20 / 37, mh = H * 9 / 23;
    Image mask = *orlo::makeImage(mw, mh, 8);
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x) mask.row(y)[x] = uint8_t((x * 13 + y * 29) & 0xFF);
    li->layers[2].image = OrloFieldFromHandle(OrloDibNew(mw, mh, 24, 0, RGB(10, 200, 90)));
    li->layers[2].mask = OrloFieldFromHandle(blockOf(mask));
    li->layers[2].x = -W / 6;
    li->layers[2].y = H * 3 / 4;
    li->layers[2].opacity = 70;
    li->layers[2].visible = 1;
    // A grey layer without a mask, and a hidden one over everything.
    li->layers[1].image = OrloFieldFromHandle(OrloDibNew(W / 7, H + 7, 8, 0, RGB(90, 90, 90)));
    li->layers[1].x = W * 4 / 5;
    li->layers[1].y = -4;
    li->layers[1].opacity = 100;
    li->layers[1].visible = 1;
    // The hidden layer is opaque yellow over the full document, so drawing it by mistake would
    // change every covered pixel.
    li->layers[0].image = OrloFieldFromHandle(OrloDibNew(W, H, 24, 0, RGB(255, 255, 0)));
    li->layers[0].x = li->layers[0].y = 0;
    li->layers[0].opacity = 100;
    li->layers[0].visible = 0;
    li->layerCount = 4;
    GlobalUnlock(doc);
    return doc;
}

// Draws every case twice, once with OrloImageDisplay and once by cropping and stretching the
// flattened document, and compares the two bitmaps whole. The document is flattened once and
// reused, as the display calls do not change it.
void expectDisplayMatchesComposite(int W, int H, int BW, int BH, std::initializer_list<DisplayCase> cases) {
    HGLOBAL doc = displayDocument(W, H);
    const COLORREF bg = RGB(1, 2, 3);
    HGLOBAL flat = OrloImageFlatten(doc, bg);
    ASSERT_NE(flat, nullptr);

    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), BW, -BH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const size_t bytes = size_t(orlo::rowBytesFor(BW, 24)) * size_t(BH);
    void* shown = nullptr;
    void* expected = nullptr;
    HBITMAP a = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &shown, nullptr, 0);
    HBITMAP b = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &expected, nullptr, 0);
    const int display[3] = {1, int(bg), int(bg)};
    for (const DisplayCase& c : cases) {
        // Both bitmaps start from the same filler, so a pixel painted outside the expected area
        // also counts as a difference.
        std::memset(shown, 0x55, bytes);
        std::memset(expected, 0x55, bytes);
        HGDIOBJ old = SelectObject(dc, a);
        EXPECT_TRUE(OrloImageDisplay(dc, &c.rect, doc, -1, c.x, c.y, display, c.zoom, 0, 0)) << c.zoom;
        // The same through the whole composite.
        SelectObject(dc, b);
        // The scale as a fraction: zoom 3 gives 4/1, zoom -2 gives 1/3 and zoom 0 gives 1/1.
        const int num = c.zoom > 0 ? c.zoom + 1 : 1, den = c.zoom < 0 ? 1 - c.zoom : 1;
        const int rw = c.rect.right - c.rect.left, rh = c.rect.bottom - c.rect.top;
        // The number of document pixels needed to fill the rectangle, rounded up and limited to
        // what lies beyond the offset. At zoom 3 a width of 47 needs (47 + 3) / 4 = 12 pixels,
        // which are then drawn 48 wide.
        const int sw = std::min(W - c.x, (rw * den + num - 1) / num), sh = std::min(H - c.y, (rh * den + num - 1) / num);
        // The crop counts rows from the bottom but the offset counts from the top. With H 23, y 7
        // and 9 rows shown, the crop starts at row 23 - 7 - 9 = 7.
        HGLOBAL part = OrloDibCrop(flat, c.x, H - c.y - sh, sw, sh);
        if (!part) { ADD_FAILURE() << "no part"; continue; }
        auto* info = static_cast<BITMAPINFO*>(GlobalLock(part));
        // COLORONCOLOR drops or repeats pixels instead of averaging them, which is the
        // nearest-pixel result the display must equal.
        SetStretchBltMode(dc, COLORONCOLOR);
        // The crop of a 24-bit picture has no palette, so its pixels start right after the 40-byte
        // header.
        StretchDIBits(dc, c.rect.left, c.rect.top, sw * num / den, sh * num / den, 0, 0, sw, sh,
                      reinterpret_cast<uint8_t*>(info) + 40, info, DIB_RGB_COLORS, SRCCOPY);
        GlobalUnlock(part);
        GlobalFree(part);
        GdiFlush();
        SelectObject(dc, old);
        EXPECT_EQ(std::memcmp(shown, expected, bytes), 0)
            << W << "x" << H << " zoom " << c.zoom << " offset " << c.x << "," << c.y;
    }
    DeleteObject(a);
    DeleteObject(b);
    DeleteDC(dc);
    GlobalFree(flat);
    OrloImageDelete(doc);
}

TEST(OrloDocuments, DisplayShowsTheVisiblePartOfTheCompositeAtEveryZoom) {
    // The last case starts at the document's final pixel, (36, 22), so just one pixel is drawn in
    // a 5 x 5 rectangle. The one before it runs out of document after 7 columns and 3 rows.
    expectDisplayMatchesComposite(37, 23, 64, 48,
                                  {{0, 0, 0, {0, 0, 64, 48}}, {0, 5, 3, {2, 1, 30, 20}}, {1, 0, 0, {0, 0, 64, 48}},
                                   {3, 11, 7, {3, 4, 50, 40}}, {-1, 0, 0, {0, 0, 64, 48}}, {-2, 3, 1, {0, 0, 13, 9}},
                                   {-3, 0, 0, {1, 1, 60, 40}}, {2, 30, 20, {0, 0, 64, 48}}, {0, 36, 22, {0, 0, 5, 5}}});
    // Views large enough to be blended in bands of rows.
    expectDisplayMatchesComposite(1100, 900, 1000, 800,
                                  {{0, 0, 0, {0, 0, 1000, 800}}, {0, 150, 130, {3, 2, 997, 791}},
                                   {-1, 0, 0, {0, 0, 1000, 800}}, {1, 40, 30, {0, 0, 1000, 800}}});
}

// A display clipped to a rectangle gives, inside it, the pixels of the whole
// display, and writes nothing outside it: zoomed out where the visible part
// is no whole number of steps (uneven sampling), zoomed in from offsets and
// clip edges inside one enlarged pixel, clips across the view's edges.
TEST(OrloDocuments, ClippedDisplayMatchesTheWholeDisplayInsideTheClip) {
    const int W = 37, H = 23, BW = 64, BH = 48;
    HGLOBAL doc = displayDocument(W, H);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), BW, -BH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const size_t stride = size_t(orlo::rowBytesFor(BW, 24)), bytes = stride * size_t(BH);
    void* wholeBits = nullptr;
    void* clippedBits = nullptr;
    HBITMAP whole = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &wholeBits, nullptr, 0);
    HBITMAP clipped = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &clippedBits, nullptr, 0);
    const int display[3] = {1, int(RGB(1, 2, 3)), int(RGB(1, 2, 3))};
    const DisplayCase views[] = {{0, 3, 2, {1, 2, 60, 45}}, {-2, 0, 0, {0, 0, 64, 48}}, {-3, 1, 2, {2, 3, 63, 40}},
                                 {-4, 0, 0, {0, 0, 64, 48}}, {1, 5, 3, {0, 0, 64, 48}}, {3, 11, 7, {3, 4, 50, 40}}};
    // Includes single pixels at two corners, strips one pixel wide, and rectangles that begin
    // before or end beyond the bitmap.
    const RECT clips[] = {{0, 0, 1, 1},    {63, 47, 64, 48}, {5, 7, 6, 30},    {9, 0, 10, 48},  {-5, -5, 13, 11},
                          {20, 17, 33, 29}, {40, 30, 90, 90}, {0, 44, 64, 47}, {30, 5, 31, 6},  {2, 3, 3, 4}};
    for (const DisplayCase& v : views) {
        std::memset(wholeBits, 0x55, bytes);
        // The whole view is drawn once per entry and serves as the reference for all its clips.
        HGDIOBJ old = SelectObject(dc, whole);
        ASSERT_TRUE(OrloImageDisplay(dc, &v.rect, doc, -1, v.x, v.y, display, v.zoom, 0, 0));
        for (const RECT& c : clips) {
            SelectObject(dc, clipped);
            std::memset(clippedBits, 0x55, bytes);
            HRGN region = CreateRectRgnIndirect(&c);
            // SelectClipRgn works on a copy of the region, so the original can be deleted
            // afterwards. Passing null lifts the clip again before the next round.
            SelectClipRgn(dc, region);
            EXPECT_TRUE(OrloImageDisplay(dc, &v.rect, doc, -1, v.x, v.y, display, v.zoom, 0, 0));
            SelectClipRgn(dc, nullptr);
            DeleteObject(region);
            GdiFlush();
            int wrong = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < BH; ++y)
                for (int x = 0; x < BW; ++x) {
                    // Inside the clip the pixel must equal the whole display, outside it the 0x55
                    // filler. The half-open bounds match those of the GDI region.
                    const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                    const uint8_t* got = static_cast<const uint8_t*>(clippedBits) + size_t(y) * stride + 3 * size_t(x);
                    const uint8_t* want = static_cast<const uint8_t*>(wholeBits) + size_t(y) * stride + 3 * size_t(x);
                    const uint8_t untouched[3] = {0x55, 0x55, 0x55};
                    // The count rises only on a mismatch, and the position is stored only while
                    // the count was still 0, so the message names the first wrong pixel.
                    if (std::memcmp(got, inside ? want : untouched, 3) != 0 && wrong++ == 0)
                        firstX = x, firstY = y;
                }
            EXPECT_EQ(wrong, 0) << "zoom " << v.zoom << " clip " << c.left << "," << c.top << "-" << c.right << ","
                                << c.bottom << ": first at " << firstX << "," << firstY;
        }
        // Takes the clipped bitmap out of the device context, so that both bitmaps can be deleted
        // after the loop.
        SelectObject(dc, old);
    }
    DeleteObject(whole);
    DeleteObject(clipped);
    DeleteDC(dc);
    OrloImageDelete(doc);
}

// Points count rows from the top, unlike layer positions: (2, 6) is row 8 - 1 - 6 = 1 from the
// bottom, the blue layer's lowest. At (4, 6) that layer is masked out, so the hit passes through
// to layer 1. Outside the document the answer is -1.
TEST(OrloDocuments, LayerFromPointFindsTheTopmostCoveringLayer) {
    TwoLayers t;
    struct Case {
        POINT p;
        int layer;
    } cases[] = {{{2, 6}, 0}, {{3, 3}, 0}, {{4, 6}, 1}, {{0, 0}, 1}, {{10, 0}, -1}, {{-1, 3}, -1}};
    for (const Case& c : cases) EXPECT_EQ(OrloLayerFromPoint(t.doc, &c.p, 0), c.layer) << c.p.x << "," << c.p.y;
    // Hidden layers are not hit, so the corner that gave layer 1 now gives -1.
    t.slot(1).visible = 0;
    POINT p{0, 0};
    EXPECT_EQ(OrloLayerFromPoint(t.doc, &p, 0), -1);
}

TEST(OrloDocuments, MergeDownCoversBothLayersAndBakesOpacity) {
    TwoLayers t;
    tagLAYER out{};
    // This is a copy, so the move does not touch the document, but its image and mask still belong
    // to the document and are not freed here.
    tagLAYER upper = t.slot(0);
    upper.x = -2;  // sticks out on the left
    ASSERT_EQ(OrloLayerMergeDown(&out, &upper, &t.slot(1), 0), 0);
    // The result spans both layers: columns -2 to 9 and rows 0 to 7, hence 12 x 8 at x -2. Merged
    // column 2 is document column 0.
    EXPECT_EQ(out.x, -2);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.opacity, 100);
    Image im = pictureOf(OrloHandleFromField(out.image)), mask = pictureOf(OrloHandleFromField(out.mask));
    EXPECT_EQ(im.width, 12);
    EXPECT_EQ(im.height, 8);
    EXPECT_EQ(im.at(2, 0), kRed);
    EXPECT_EQ(mask.row(0)[2], 255);
    // Where only the blue layer lies, its colour stays pure and the opacity goes into the mask:
    // 255 * 50 / 100 = 127.5, rounded to 128. The merged layer can then carry an opacity of 100
    // without applying it twice.
    EXPECT_EQ(im.at(0, 1), (Rgb{255, 0, 0, 0}));  // blue alone at half opacity
    EXPECT_EQ(mask.row(1)[0], 128);
    // Neither layer covers this corner, so the mask is 0 there.
    EXPECT_EQ(mask.row(0)[0], 0);
    EXPECT_EQ(im.at(2, 1), kRed);  // under the masked-out half
    // A missing output layer is refused with -1, where success is 0.
    EXPECT_EQ(OrloLayerMergeDown(nullptr, &upper, &t.slot(1), 0), -1);
    GlobalFree(OrloHandleFromField(out.image));
    GlobalFree(OrloHandleFromField(out.mask));

    tagLAYER merged{};
    // Here the result has the document's size, and its colours equal the composite.
    ASSERT_EQ(OrloLayerMerge(t.doc, &merged, 1), 0);
    Image m = pictureOf(OrloHandleFromField(merged.image));
    EXPECT_EQ(m.width, 10);
    EXPECT_EQ(m.at(2, 1), kMix);
    EXPECT_EQ(pictureOf(OrloHandleFromField(merged.mask)).row(7)[9], 255);
    GlobalFree(OrloHandleFromField(merged.image));
    GlobalFree(OrloHandleFromField(merged.mask));
}

TEST(OrloDocuments, DeleteFreesEverySlotAndClampsTheCount) {
    for (int32_t count : {2, 5000, -7}) {
        SCOPED_TRACE(count);
        TwoLayers* t = new TwoLayers;
        tagLAYER& top = t->slot(0);
        top.text = OrloFieldFromHandle(OrloTextNew(0, 0, "x", 24, nullptr, 0));
        // The fields are noted down now because the document that holds them is gone after the
        // delete.
        uint32_t handles[] = {top.image, top.mask, top.text, t->slot(1).image, t->slot(1).mask};
        auto* li = static_cast<LayeredImage*>(GlobalLock(t->doc));
        li->selectionMask = OrloFieldFromHandle(OrloDibNew(2, 2, 1, 0, 0));
        uint32_t selection = li->selectionMask;
        li->layerCount = count;
        GlobalUnlock(t->doc);
        delete t;
        // A count of 5000 is cut to the slots that exist, and both layers are freed. A negative
        // count means no layers, so their blocks survive and the test frees them at the end.
        bool freed = count > 0;
        for (uint32_t h : handles) EXPECT_EQ(live(h), !freed);
        // The selection mask belongs to the document, not to a layer, so it is freed whatever the
        // count says.
        EXPECT_FALSE(live(selection));
        for (uint32_t h : handles)
            if (!freed) GlobalFree(OrloHandleFromField(h));
    }
}

// The document every layered-format test keeps: three layers, one with a
// graded mask, a text layer whose object has a shadow.
HGLOBAL threeLayerDocument() {
    // The caller deletes the document, which frees the blocks stored in its layers. Fields are
    // given distinct values, such as flag288 = 9, so that one lost in saving shows up in the
    // comparison.
    HGLOBAL doc = OrloDibConvertToImage(blockOf(orlo::test::pattern(30, 20, 24)));
    auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
    li->resX = li->resY = 3780;
    li->layers[2] = li->layers[0];
    std::strcpy(li->layers[2].name, "background");
    tagLAYER& photo = li->layers[1];
    photo = tagLAYER{};
    photo.image = OrloFieldFromHandle(blockOf(orlo::test::pattern(12, 9, 24)));
    Image mask = *orlo::makeImage(12, 9, 8);
    // The values climb by 3 and wrap: byte 85 holds 255 and byte 86 holds 2, so the mask covers
    // partial as well as full opacity.
    for (size_t i = 0; i < mask.pixels.size(); ++i) mask.pixels[i] = uint8_t(i * 3);
    photo.mask = OrloFieldFromHandle(blockOf(mask));
    photo.x = 5;
    photo.y = 4;
    photo.visible = 1;
    photo.opacity = 80;
    photo.imageOnly = 1;
    photo.flag288 = 9;
    std::strcpy(photo.name, "photo");
    tagLAYER& text = li->layers[0];
    // Slot 0 still holds the handles copied to slot 2. Clearing it drops them, so the background's
    // blocks have one owner.
    text = tagLAYER{};
    LOGFONTA font{};
    font.lfHeight = -18;
    font.lfWeight = 700;
    std::strcpy(font.lfFaceName, "Sans");
    HGLOBAL obj = OrloTextNew(3, 2, "Shadowed words", 24, &font, RGB(250, 240, 10));
    OrloTextSetShadow(obj, RGB(20, 20, 20), 5, 100, 3, -2, 60, 1);
    OrloTextSetWrapping(obj, 1);
    OrloTextSetWrappingWidth(obj, 25);
    // Replaces the string and keeps undo data, so the saved object has both its string and
    // undoString fields set.
    OrloTextSetStringWithUndo(obj, "Shadowed words!", 1);
    text.text = OrloFieldFromHandle(obj);
    text.image = OrloFieldFromHandle(OrloDibNew(20, 6, 24, 0, RGB(250, 240, 10)));
    Image tm = *orlo::makeImage(20, 6, 8);
    for (int x = 0; x < 20; x += 2) tm.row(3)[x] = 255;
    text.mask = OrloFieldFromHandle(blockOf(tm));
    text.x = 3;
    text.y = 12;
    text.visible = 1;
    text.opacity = 100;
    text.type = ORLO_LAYER_TEXT;
    std::strcpy(text.name, "title");
    li->layerCount = 3;
    li->activeLayer = 1;
    GlobalUnlock(doc);
    return doc;
}

TEST(OrloDocuments, LayeredFileKeepsEveryLayerMaskAndTextObject) {
    fs::path dir = orlo::test::scratch();
    std::string path = winPath(dir / "doc.vlf");
    HGLOBAL doc = threeLayerDocument();
    ASSERT_NE(OrloSaveFileAsImage(doc, path.c_str(), 0, nullptr), 0);
    // The general open call and the one for this format must both rebuild the same document from
    // the one file.
    for (HGLOBAL back : {OrloOpenFileAsImage(path.c_str(), 0, nullptr), OrloLoadVlfFileAsImage(path.c_str())}) {
        ASSERT_TRUE(back);
        auto* a = static_cast<LayeredImage*>(GlobalLock(doc));
        auto* b = static_cast<LayeredImage*>(GlobalLock(back));
        EXPECT_EQ(b->width, 30);
        EXPECT_EQ(b->height, 20);
        EXPECT_EQ(b->depth, 24);
        EXPECT_EQ(b->resX, 3780);
        EXPECT_EQ(b->layerCount, 3);
        EXPECT_EQ(b->activeLayer, 1);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // These are copies of the layers, so the handle fields can be zeroed below without
            // detaching any block from either document.
            tagLAYER sa = a->layers[i], sb = b->layers[i];
            for (HGLOBAL (*get)(uint32_t) : {+[](uint32_t f) { return OrloHandleFromField(f); }}) {
                Image ia = pictureOf(get(sa.image)), ib = pictureOf(get(sb.image));
                EXPECT_EQ(ia.pixels, ib.pixels);
                EXPECT_EQ(pictureOf(get(sa.mask)).pixels, pictureOf(get(sb.mask)).pixels);
            }
            EXPECT_EQ(sa.text != 0, sb.text != 0);
            // Handles differ between two documents even when their contents match. The contents
            // are compared above, and with the handles cleared the remaining bytes must be
            // identical.
            sa.image = sa.mask = sa.text = sb.image = sb.mask = sb.text = 0;
            EXPECT_EQ(std::memcmp(&sa, &sb, sizeof sa), 0);
        }
        HGLOBAL ta = OrloHandleFromField(a->layers[0].text), tb = OrloHandleFromField(b->layers[0].text);
        char sa[64], sb[64];
        OrloTextGetString(ta, sa, sizeof sa);
        OrloTextGetString(tb, sb, sizeof sb);
        EXPECT_STREQ(sb, "Shadowed words!");
        EXPECT_STREQ(sa, sb);
        COLORREF colour = 0;
        int soft = 0, dark = 0, dx = 0, dy = 0, opacity = 0, on = 0;
        ASSERT_TRUE(OrloTextGetShadow(tb, &colour, &soft, &dark, &dx, &dy, &opacity, &on));
        EXPECT_EQ(colour, RGB(20, 20, 20));
        EXPECT_EQ(soft, 5);
        EXPECT_EQ(dx, 3);
        EXPECT_EQ(dy, -2);
        EXPECT_EQ(opacity, 60);
        EXPECT_EQ(on, 1);
        auto* oa = static_cast<OrloTextObject*>(GlobalLock(ta));
        auto* ob = static_cast<OrloTextObject*>(GlobalLock(tb));
        OrloTextObject ca = *oa, cb = *ob;
        // Both fields are left out of the byte comparison: the text was compared through
        // OrloTextGetString, and undoString is only required to be non-zero.
        ca.string = ca.undoString = cb.string = cb.undoString = 0;
        EXPECT_EQ(std::memcmp(&ca, &cb, sizeof ca), 0);
        EXPECT_NE(ob->undoString, 0u);
        GlobalUnlock(ta);
        GlobalUnlock(tb);
        GlobalUnlock(back);
        GlobalUnlock(doc);
        OrloImageDelete(back);
    }
    // A flat format gets the composite.
    std::string png = winPath(dir / "doc.png");
    ASSERT_NE(OrloSaveFileAsImage(doc, png.c_str(), 0, nullptr), 0);
    HGLOBAL flat = OrloOpenFile(png.c_str(), 0, 0), crop = OrloImageCropToDib(doc, -1, nullptr, nullptr);
    EXPECT_EQ(pictureOf(flat).pixels, pictureOf(crop).pixels);
    // Opening the layered file with the flat call gives its composite too, the same pixels as the
    // PNG.
    HGLOBAL flatVlf = OrloOpenFile(path.c_str(), 0, 0);
    EXPECT_EQ(pictureOf(flatVlf).pixels, pictureOf(crop).pixels);
    for (HGLOBAL h : {flat, crop, flatVlf}) GlobalFree(h);
    OrloImageDelete(doc);
}

TEST(OrloDocuments, ConvertToImageTakesTheDibOver) {
    // A 24-bit DIB becomes the layer's image itself; others are converted
    // to 24 bits and freed.
    HGLOBAL tc = OrloDibNew(6, 3, 24, 0, RGB(9, 8, 7));
    HGLOBAL grey = OrloDibNew(6, 3, 8, 0, RGB(255, 255, 255));
    for (HGLOBAL dib : {tc, grey}) {
        HGLOBAL doc = OrloDibConvertToImage(dib);
        ASSERT_TRUE(doc);
        auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
        EXPECT_EQ(li->depth, 24);
        HGLOBAL image = OrloHandleFromField(li->layers[0].image);
        // Only the 24-bit block keeps its handle. The grey one is replaced by a converted image,
        // and its size of 0 on the next line shows that it was freed.
        EXPECT_EQ(image == dib, dib == tc);
        EXPECT_EQ(GlobalSize(dib) != 0, dib == tc);
        EXPECT_EQ(OrloDibGetType(image), ORLO_DIB_TRUECOLOR24);
        // The layer gets a mask that is opaque up to the far corner, (5, 2) of a 6 x 3 picture.
        EXPECT_EQ(pictureOf(OrloHandleFromField(li->layers[0].mask)).row(2)[5], 255);
        GlobalUnlock(doc);
        OrloImageDelete(doc);
    }
}

TEST(OrloDocuments, TextObjectCalls) {
    HGLOBAL t = OrloTextNew(1, 2, "one", 30, nullptr, RGB(1, 2, 3));
    ASSERT_TRUE(t);
    // The size includes the terminator: three letters and one zero byte.
    EXPECT_EQ(OrloTextGetSize(t), 4);
    EXPECT_EQ(OrloTextGetPointSize(t), 30);
    EXPECT_TRUE(OrloTextSetPointSize(t, 12));
    EXPECT_EQ(OrloTextGetPointSize(t), 12);
    EXPECT_EQ(OrloTextGetColor(t), RGB(1, 2, 3));
    EXPECT_TRUE(OrloTextSetColor(t, RGB(9, 9, 9)));
    EXPECT_EQ(OrloTextGetColor(t), RGB(9, 9, 9));
    EXPECT_TRUE(OrloTextSetStringWithUndo(t, "a much longer string", 0));
    char small[5];
    // The result is the full length, 20, although only four characters and the terminator fit in
    // the buffer. A caller can tell from it that the text was cut.
    EXPECT_EQ(OrloTextGetString(t, small, sizeof small), 20);
    EXPECT_STREQ(small, "a mu");
    LOGFONTA f{};
    std::strcpy(f.lfFaceName, "Mono");
    EXPECT_TRUE(OrloTextSetFont(t, &f));
    LOGFONTA g{};
    EXPECT_TRUE(OrloTextGetFont(t, &g));
    EXPECT_STREQ(g.lfFaceName, "Mono");
    EXPECT_TRUE(OrloTextSetSmoothEdge(t, 0));
    EXPECT_EQ(OrloTextGetSmoothEdge(t), 0);
    EXPECT_TRUE(OrloTextMove(t, 40, 50));
    EXPECT_TRUE(OrloTextScale(t, 2.0, 0.5));
    // A zero factor is refused and leaves the matrix as it was, as the values checked below show.
    EXPECT_FALSE(OrloTextScale(t, 0.0, 1.0));
    EXPECT_TRUE(OrloTextRotate(t, 0, 0, 1.0));
    EXPECT_TRUE(OrloTextFlipVertically(t, 0));
    auto* o = static_cast<OrloTextObject*>(GlobalLock(t));
    EXPECT_EQ(o->x, 40);
    EXPECT_EQ(o->y, 50);
    // Scaled, then turned, then flipped: one matrix.
    const double c = std::cos(1.0), s = std::sin(1.0);
    EXPECT_NEAR(o->transform[0], 2 * c, 1e-12);
    EXPECT_NEAR(o->transform[1], -0.5 * s, 1e-12);
    EXPECT_NEAR(o->transform[2], -2 * s, 1e-12);
    EXPECT_NEAR(o->transform[3], -0.5 * c, 1e-12);
    GlobalUnlock(t);
    OrloTextDelete(t);
    // A block that is not a text object is refused.
    HGLOBAL dib = OrloDibNew(2, 2, 24, 0, 0);
    EXPECT_EQ(OrloTextGetString(dib, small, sizeof small), 0);
    EXPECT_FALSE(OrloTextMove(dib, 1, 1));
    GlobalFree(dib);
}

}  // namespace

namespace {

TEST(OrloDocuments, OpenOptionsChooseTheMaskAndTheDepth) {
    fs::path dir = orlo::test::scratch();
    // A grey picture, and a colour one whose left half is transparent.
    Image grey = *orlo::makeImage(4, 2, 8);
    grey.palette = orlo::greyPalette();
    std::fill(grey.pixels.begin(), grey.pixels.end(), uint8_t(90));
    Image colour = orlo::test::pattern(4, 2, 24);
    // One byte per pixel, four to a row. Both rows are the same, so the corner is clear whichever
    // row comes first.
    orlo::Bytes alpha = {0, 0, 255, 255, 0, 0, 255, 255};
    orlo::test::writeBytes(dir / "grey.png", *orlo::writePng(grey, nullptr, 6));
    orlo::test::writeBytes(dir / "clear.png", *orlo::writePng(colour, &alpha, 6));

    // ASSERT_NE needs a function returning void, so the results leave through pointers. If the
    // open fails, the caller's 0 and -1 remain and fail its checks as well.
    auto open = [&](const char* name, const OrloOpenOptions* options, int* depth, int* maskCorner) {
        HGLOBAL doc = OrloOpenFileAsImage(winPath(dir / name).c_str(), 0, options);
        ASSERT_NE(doc, nullptr);
        auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
        *depth = li->depth;
        *maskCorner = pictureOf(OrloHandleFromField(li->layers[0].mask)).topRow(0)[0];
        GlobalUnlock(doc);
        OrloImageDelete(doc);
    };
    OrloOpenOptions editing{};  // what the editing canvas passes
    editing.words[kOrloOpenMaskWord] = 1;
    editing.words[kOrloOpenDepthWord] = 2;
    // The mask word stays 0, so the file's transparency is ignored and the corner of clear.png
    // reads 255. A depth word of 1 keeps a grey file at 8 bits but leaves a colour file at 24.
    // Passing no options gives the same results here as the editing ones.
    OrloOpenOptions opaqueGrey{};
    opaqueGrey.words[kOrloOpenDepthWord] = 1;
    struct Case {
        const char* file;
        const OrloOpenOptions* options;
        int depth, corner;
    } cases[] = {
        {"grey.png", nullptr, 24, 255}, {"grey.png", &editing, 24, 255}, {"grey.png", &opaqueGrey, 8, 255},
        {"clear.png", nullptr, 24, 0},  {"clear.png", &editing, 24, 0},  {"clear.png", &opaqueGrey, 24, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int depth = 0, corner = -1;
        open(c.file, c.options, &depth, &corner);
        EXPECT_EQ(depth, c.depth);
        EXPECT_EQ(corner, c.corner);
    }
}

}  // namespace
