// Rendering of text objects into masks.
#include "orlo/OrloDLL.h"

#include "Image.h"

#include "win32/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// fontconfig keeps its parsed configuration until FcFini, which nothing calls
// at exit; that is not a leak of ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using orlo::Image;

Image pictureOf(HGLOBAL dib) {
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    auto im = orlo::unpackDib(std::span<const uint8_t>(p, GlobalSize(dib)));
    GlobalUnlock(dib);
    return im ? *im : Image{};
}

// Ink bounds of a mask, top-down: {left, top, right, bottom}, or all -1.
RECT inkOf(const Image& m) {
    RECT r{-1, -1, -1, -1};
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.topRow(y)[x] > 128) {
                if (r.left < 0 || x < r.left) r.left = x;
                if (r.top < 0) r.top = y;
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = y + 1;
            }
    return r;
}

struct Mask {
    Image image;
    RECT rect;
};

Mask render(HGLOBAL text) {
    RECT rect{};
    HGLOBAL m = OrloTextToMask(text, 0, &rect);
    EXPECT_TRUE(m);
    Mask out{m ? pictureOf(m) : Image{}, rect};
    if (m) GlobalFree(m);
    return out;
}

HGLOBAL newText(const char* s, int height = -24) {
    LOGFONTA f{};
    f.lfHeight = height;
    f.lfWeight = 400;
    std::strcpy(f.lfFaceName, "Arial");
    return OrloTextNew(7, 9, s, 24, &f, RGB(255, 0, 0));
}

TEST(OrloText, MaskHoldsTheInkAtTheObjectsPlace) {
    HGLOBAL t = newText("Hello");
    Mask m = render(t);
    EXPECT_EQ(m.image.bits, 8);
    EXPECT_EQ(m.rect.left, 7);
    EXPECT_EQ(m.rect.top, 9);
    EXPECT_EQ(m.rect.right - m.rect.left, m.image.width);
    EXPECT_EQ(m.rect.bottom - m.rect.top, m.image.height);
    EXPECT_GT(m.image.width, 30);
    EXPECT_GE(m.image.height, 20);
    RECT ink = inkOf(m.image);
    EXPECT_GE(ink.left, 0) << "no ink at all";
    // A longer string is wider; a taller font is taller.
    HGLOBAL longer = newText("Hello, wide world");
    HGLOBAL taller = newText("Hello", -48);
    EXPECT_GT(render(longer).image.width, m.image.width);
    EXPECT_GT(render(taller).image.height, m.image.height);
    // An empty string gives an empty mask.
    HGLOBAL empty = newText("");
    Mask e = render(empty);
    EXPECT_EQ(inkOf(e.image).left, -1);
    for (HGLOBAL h : {t, longer, taller, empty}) OrloTextDelete(h);
    EXPECT_FALSE(OrloTextToMask(nullptr, 0, nullptr));
}

TEST(OrloText, WrappingAndAlignment) {
    HGLOBAL t = newText("one two three four five six");
    Mask line = render(t);
    ASSERT_TRUE(OrloTextSetWrapping(t, 1));
    ASSERT_TRUE(OrloTextSetWrappingWidth(t, 80));
    Mask wrapped = render(t);
    EXPECT_EQ(wrapped.image.width, 80);
    EXPECT_GE(wrapped.image.height, 2 * line.image.height);
    // Alignment bits in the flags move the short last line.
    auto lastLineInk = [&](uint32_t align) {
        auto* o = static_cast<OrloTextObject*>(GlobalLock(t));
        o->flags = (o->flags & ~kOrloTextAlignMask) | align;
        GlobalUnlock(t);
        Mask m = render(t);
        Image last = *orlo::crop(m.image, 0, 0, m.image.width, line.image.height);
        return inkOf(last);
    };
    RECT left = lastLineInk(0), centre = lastLineInk(1), right = lastLineInk(2);
    EXPECT_LT(left.left, centre.left);
    EXPECT_LT(centre.left, right.left);
    EXPECT_GE(right.right, 78);
    OrloTextDelete(t);
}

TEST(OrloText, ScaleRotateAndFlip) {
    HGLOBAL t = newText("Wide");
    Mask plain = render(t);
    ASSERT_TRUE(OrloTextScale(t, 2.0, 1.0));
    Mask wide = render(t);
    EXPECT_NEAR(wide.image.width, 2 * plain.image.width, 2);
    EXPECT_EQ(wide.image.height, plain.image.height);
    OrloTextScale(t, 0.5, 1.0);
    ASSERT_TRUE(OrloTextRotate(t, 0, 0, M_PI / 2));
    Mask turned = render(t);
    EXPECT_NEAR(turned.image.width, plain.image.height, 1);
    EXPECT_NEAR(turned.image.height, plain.image.width, 1);
    OrloTextRotate(t, 0, 0, -M_PI / 2);
    ASSERT_TRUE(OrloTextFlipVertically(t, 0));
    Mask flipped = render(t);
    RECT a = inkOf(plain.image), b = inkOf(flipped.image);
    EXPECT_EQ(a.top, plain.image.height - b.bottom);
    OrloTextDelete(t);
}

}  // namespace
