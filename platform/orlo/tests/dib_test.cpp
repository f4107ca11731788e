// DIB calls over global memory blocks.
#include "orlo/OrloDLL.h"

#include "Image.h"
#include "TestImages.h"

#include "win32/gdi.h"
#include "win32/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using orlo::Image;

// The block's picture, read with the library's own unpacking.
Image pictureOf(HGLOBAL dib) {
    // The span runs to GlobalSize, the block's real length, so the unpacking is bounded by the
    // allocation and not by what the header announces. A block that does not unpack fails the
    // calling test and yields an empty Image.
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    auto im = orlo::unpackDib(std::span<const uint8_t>(p, GlobalSize(dib)));
    GlobalUnlock(dib);
    EXPECT_TRUE(im);
    return im ? *im : Image{};
}

// The caller owns the returned block and frees it with GlobalFree.
HGLOBAL blockOf(const Image& im) {
    orlo::Bytes b = orlo::packDib(im);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.size());
    std::memcpy(GlobalLock(h), b.data(), b.size());
    GlobalUnlock(h);
    return h;
}

// A width of 13 fills no row exactly: 24-bit rows hold 39 bytes padded to 40, and 1-bit rows end
// inside their second byte. Reading pixel (12, 2), the far corner, therefore checks both stride
// and fill. Rgb lists blue first, so RGB(10, 20, 30) is expected as {30, 20, 10, 0}. At 16 bits a
// channel of 248 becomes 31 in five bits and reads back as 255.
TEST(OrloDib, NewFillsTheColourAtEveryDepth) {
    struct Case {
        int bits;
        COLORREF fill;
        orlo::Rgb expect;
        int type;
    } cases[] = {
        {24, RGB(10, 20, 30), {30, 20, 10, 0}, ORLO_DIB_TRUECOLOR24},
        {8, RGB(255, 255, 255), {255, 255, 255, 0}, ORLO_DIB_GREY8},
        {8, RGB(0, 0, 0), {0, 0, 0, 0}, ORLO_DIB_GREY8},
        {1, RGB(255, 255, 255), {255, 255, 255, 0}, ORLO_DIB_MONO1},
        {4, RGB(0, 0, 0), {0, 0, 0, 0}, ORLO_DIB_PALETTE4},
        {16, RGB(248, 0, 248), {255, 0, 255, 0}, ORLO_DIB_HIGHCOLOR16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        HGLOBAL dib = OrloDibNew(13, 3, c.bits, 72, c.fill);
        ASSERT_TRUE(dib);
        EXPECT_EQ(OrloDibGetType(dib), c.type);
        Image im = pictureOf(dib);
        EXPECT_EQ(im.at(12, 2), c.expect);
        // 72 dots per inch is 72 / 0.0254 = 2834.6 pixels per metre, rounded to 2835.
        EXPECT_EQ(im.resX, 2835);
        int w = 0, h = 0;
        // The call returns the height as well as storing it; for a handle it refuses it returns 0.
        EXPECT_EQ(OrloDibGetSize(dib, &w, &h), 3);
        EXPECT_EQ(w, 13);
        OrloDibInfo info{};
        ASSERT_TRUE(OrloDibGetInfo(dib, &info));
        EXPECT_EQ(info.bitCount, c.bits);
        EXPECT_EQ(info.rowBytes, orlo::rowBytesFor(13, c.bits));
        EXPECT_EQ(info.bytes, GlobalSize(dib));
        GlobalFree(dib);
    }
    // Refused in turn: a zero width, a negative height, a depth of 7 bits and a width of 40000.
    // Each gives a null handle, so there is nothing to free.
    EXPECT_FALSE(OrloDibNew(0, 5, 24, 0, 0));
    EXPECT_FALSE(OrloDibNew(5, -1, 24, 0, 0));
    EXPECT_FALSE(OrloDibNew(5, 5, 7, 0, 0));
    EXPECT_FALSE(OrloDibNew(40000, 5, 24, 0, 0));
}

TEST(OrloDib, TypesAndTrueColourConversions) {
    struct Case {
        int bits;
        int type;
        HGLOBAL (*convert)(HGLOBAL);
    } cases[] = {
        {1, ORLO_DIB_MONO1, OrloDibConvert1BitToTrueColor},
        {4, ORLO_DIB_PALETTE4, OrloDibConvert4BitToTrueColor},
        {8, ORLO_DIB_PALETTE8, OrloDibConvert8BitToTrueColor},
        {16, ORLO_DIB_HIGHCOLOR16, OrloDibConvert16BitToTrueColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Image src = orlo::test::pattern(11, 6, c.bits);
        HGLOBAL dib = blockOf(src);
        EXPECT_EQ(OrloDibGetType(dib), c.type);
        // The converter returns a new block and leaves its source alone, which is why dib is still
        // usable in the loop below and both are freed.
        HGLOBAL tc = c.convert(dib);
        ASSERT_TRUE(tc);
        EXPECT_EQ(OrloDibGetType(tc), ORLO_DIB_TRUECOLOR24);
        std::string why;
        EXPECT_TRUE(orlo::test::sameColours(src, pictureOf(tc), &why)) << why;
        // Each converter takes only its own depth.
        for (const Case& other : cases) {
            if (other.bits != c.bits) {
                EXPECT_FALSE(other.convert(dib));
            }
        }
        GlobalFree(tc);
        GlobalFree(dib);
    }
}

TEST(OrloDib, GreyAndOneBitConversions) {
    HGLOBAL red = OrloDibNew(4, 2, 24, 0, RGB(255, 0, 0));
    HGLOBAL grey = OrloDibConvertTrueColorToGrayScale(red);
    EXPECT_EQ(OrloDibGetType(grey), ORLO_DIB_GREY8);
    // Pure red weighs 0.299 in the grey sum: 255 * 0.299 = 76.2, stored as 76.
    EXPECT_EQ(pictureOf(grey).row(0)[0], 76);
    HGLOBAL mono = OrloDibConvertGrayScaleTo1Bit(grey, 0);
    EXPECT_EQ(OrloDibGetType(mono), ORLO_DIB_MONO1);
    EXPECT_EQ(pictureOf(mono).index(3, 1), 1);
    // The source must already be 8-bit grey; the 24-bit block is refused.
    EXPECT_FALSE(OrloDibConvertGrayScaleTo1Bit(red, 0));
    for (HGLOBAL h : {red, grey, mono}) GlobalFree(h);
}

TEST(OrloDib, DuplicateCropAndResample) {
    Image src = orlo::test::pattern(20, 10, 24);
    HGLOBAL dib = blockOf(src);
    HGLOBAL copy = OrloDibDuplicate(dib);
    ASSERT_NE(copy, dib);
    EXPECT_EQ(GlobalSize(copy), GlobalSize(dib));
    // The comparison spans header and pixels, so a copy that changed a resolution or size field
    // would fail too.
    EXPECT_EQ(std::memcmp(GlobalLock(copy), GlobalLock(dib), GlobalSize(dib)), 0);
    GlobalUnlock(copy);
    GlobalUnlock(dib);

    HGLOBAL part = OrloDibCrop(dib, 3, 2, 4, 5);  // rows from the bottom
    Image p = pictureOf(part);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.height, 5);
    // The crop takes columns 3 to 6 and rows 2 to 6, so its first pixel is source (3, 2) and its
    // last, (3, 4), is source (6, 6).
    EXPECT_EQ(p.at(0, 0), src.at(3, 2));
    EXPECT_EQ(p.at(3, 4), src.at(6, 6));
    // Column 20 is one past the last of a 20-wide picture, so nothing is left to crop.
    EXPECT_FALSE(OrloDibCrop(dib, 20, 0, 2, 2));

    // The unary plus turns the lambda into a plain function pointer, giving both list entries the
    // same type. Going from 20 x 10 to 7 x 31 shrinks one axis while enlarging the other.
    for (auto resample : {+[](HGLOBAL d, int w, int h) { return OrloDibResample(d, w, h); }, OrloDibResampleHQ}) {
        HGLOBAL r = resample(dib, 7, 31);
        int w = 0, h = 0;
        OrloDibGetSize(r, &w, &h);
        EXPECT_EQ(w, 7);
        EXPECT_EQ(h, 31);
        EXPECT_FALSE(resample(dib, 0, 3));
        GlobalFree(r);
    }
    for (HGLOBAL h : {dib, copy, part}) GlobalFree(h);
}

TEST(OrloDib, NullAndStaleHandlesAreRefused) {
    HGLOBAL dib = OrloDibNew(3, 3, 24, 0, 0);
    // The variable keeps its value after the free, so the loop passes a non-null handle with no
    // block behind it.
    GlobalFree(dib);
    for (HGLOBAL h : {HGLOBAL(nullptr), dib}) {
        EXPECT_EQ(OrloDibGetType(h), ORLO_DIB_INVALID);
        EXPECT_EQ(OrloDibGetSize(h, nullptr, nullptr), 0);
        EXPECT_FALSE(OrloDibDuplicate(h));
        EXPECT_FALSE(OrloDibCrop(h, 0, 0, 1, 1));
        EXPECT_FALSE(OrloDibResampleHQ(h, 2, 2));
        EXPECT_FALSE(OrloDibConvertToImage(h));
    }
    // A block too short for the header it announces.
    HGLOBAL shortBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 20);
    // The three fields are header size, width and height. The block's 20 bytes cannot hold even
    // the 40-byte header.
    auto* p = static_cast<uint32_t*>(GlobalLock(shortBlock));
    p[0] = 40;
    p[1] = 1000;
    p[2] = 1000;
    GlobalUnlock(shortBlock);
    EXPECT_EQ(OrloDibGetType(shortBlock), ORLO_DIB_INVALID);
    // A refused crop reaches the duplicate call as null, which that call refuses as well.
    EXPECT_FALSE(OrloDibDuplicate(OrloDibCrop(shortBlock, 0, 0, 5, 5)));
    GlobalFree(shortBlock);
}

TEST(OrloDib, MemoryCalls) {
    HGLOBAL h = BrxMemAlloc(66, 100);
    ASSERT_TRUE(h);
    auto* p = static_cast<uint8_t*>(BrxMemLock(h));
    ASSERT_TRUE(p);
    EXPECT_EQ(p[99], 0);
    // As with GlobalUnlock, zero together with NO_ERROR means the last lock was released, so both
    // outcomes count as success.
    EXPECT_TRUE(BrxMemUnlock(h) || GetLastError() == NO_ERROR);
    EXPECT_EQ(BrxMemFree(h), nullptr);
    EXPECT_EQ(BrxMemLock(h), nullptr);
}

TEST(OrloDib, DisplayDrawsIntoTheRectangle) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    // The negative height makes the section top-down, so row 0 in memory is the top row and px can
    // index it directly.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 20, -10, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(target && bits);
    HGDIOBJ old = SelectObject(dc, target);
    std::memset(bits, 0, size_t(orlo::rowBytesFor(20, 24)) * 10);
    HGLOBAL dib = OrloDibNew(2, 2, 24, 0, RGB(200, 100, 50));
    RECT r{4, 3, 12, 7};  // stretched 4x by 2x
    EXPECT_TRUE(OrloDibDisplay(dc, &r, dib, 0, 0, 0));
    // GDI may batch its drawing; the flush completes it before the bits are read through the
    // pointer.
    GdiFlush();
    auto px = [&](int x, int y) {
        const uint8_t* p = static_cast<uint8_t*>(bits) + size_t(y) * size_t(orlo::rowBytesFor(20, 24)) + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    };
    // The right and bottom edges are exclusive: (4, 3) and (11, 6) are the first and last painted
    // pixels, while columns 3 and 12 keep the black the section was cleared to.
    EXPECT_EQ(px(4, 3), RGB(200, 100, 50));
    EXPECT_EQ(px(11, 6), RGB(200, 100, 50));
    EXPECT_EQ(px(12, 6), RGB(0, 0, 0));
    EXPECT_EQ(px(3, 3), RGB(0, 0, 0));
    EXPECT_FALSE(OrloDibDisplay(dc, nullptr, dib, 0, 0, 0));
    // A bitmap has to be out of the device context before DeleteObject can delete it.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    GlobalFree(dib);
}

}  // namespace
