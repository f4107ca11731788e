// Image lists: adding with masks, drawing at exact pixels, blending, bad handles,
// and the drag image window.
#include "gdi_test_util.h"
#include "user_testing.h"
#include "win32/headless.h"

#include <gtest/gtest.h>

#include <cstring>

using lh::gditest::Canvas;

namespace {

// A 32-bit bitmap of w x h pixels, each pixel given by fn(x, y) as 0x00RRGGBB.
template <class Fn>
HBITMAP makeBitmap(int w, int h, Fn fn) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.bits[y * w + x] = fn(x, y);
    HBITMAP copy = CreateBitmap(w, h, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, copy);
    BitBlt(dc, 0, 0, w, h, c.dc, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    return copy;
}

constexpr uint32_t kRed = 0x00FF0000, kBlue = 0x000000FF, kMagenta = 0x00FF00FF;

}  // namespace

TEST(ImageList, MaskedImagesDrawAtExactPixels) {
    HIMAGELIST l = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2);
    ASSERT_TRUE(l);
    // Two 4x4 images side by side: red with a magenta (transparent) left column, then blue.
    HBITMAP bm = makeBitmap(8, 4, [](int x, int) { return x == 0 ? kMagenta : x < 4 ? kRed : kBlue; });
    EXPECT_EQ(ImageList_AddMasked(l, bm, RGB(255, 0, 255)), 0);
    EXPECT_EQ(ImageList_GetImageCount(l), 2);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(l, &cx, &cy));
    EXPECT_EQ(cx, 4);

    Canvas c(10, 6, 0x00FFFFFF);
    EXPECT_TRUE(ImageList_Draw(l, 0, c.dc, 1, 1, ILD_TRANSPARENT));
    EXPECT_EQ(c.at(1, 1), 0x00FFFFFFu) << "the masked column shows what was there";
    EXPECT_EQ(c.at(2, 1), kRed);
    EXPECT_EQ(c.at(4, 4), kRed);
    EXPECT_EQ(c.at(5, 1), 0x00FFFFFFu) << "nothing past the image";
    // A background colour fills the transparent part unless ILD_TRANSPARENT.
    ImageList_SetBkColor(l, RGB(0, 255, 0));
    ImageList_Draw(l, 0, c.dc, 1, 1, ILD_NORMAL);
    EXPECT_EQ(c.at(1, 1), 0x0000FF00u);
    // Blending half way to a colour: red with black gives 0x7F0000.
    ImageList_DrawEx(l, 1, c.dc, 5, 1, 0, 0, CLR_NONE, RGB(0, 0, 0), ILD_BLEND50);
    EXPECT_EQ(c.at(6, 2), 0x0000007Fu);
    // The mask: black where the image is, white where it is transparent.
    ImageList_Draw(l, 0, c.dc, 1, 1, ILD_MASK);
    EXPECT_EQ(c.at(1, 1), 0x00FFFFFFu);
    EXPECT_EQ(c.at(2, 1), 0x00000000u);
    // Stretched by DrawEx to 8x8 at (0,0) on a fresh canvas: the transparent column doubles.
    Canvas big(8, 8, 0x00101010);
    ImageList_DrawEx(l, 0, big.dc, 0, 0, 8, 8, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
    EXPECT_EQ(big.at(1, 7), 0x00101010u);
    EXPECT_EQ(big.at(2, 0), kRed);

    // Icons go in scaled, come out again; removal shifts the rest down.
    HICON icon = ImageList_GetIcon(l, 1, ILD_NORMAL);
    ASSERT_TRUE(icon);
    EXPECT_EQ(ImageList_ReplaceIcon(l, 0, icon), 0);
    EXPECT_EQ(ImageList_AddIcon(l, icon), 2);
    DestroyIcon(icon);
    EXPECT_TRUE(ImageList_Remove(l, 1));
    EXPECT_EQ(ImageList_GetImageCount(l), 2);
    EXPECT_FALSE(ImageList_Remove(l, 5));
    EXPECT_FALSE(ImageList_Draw(l, 7, c.dc, 0, 0, ILD_NORMAL));
    DeleteObject(bm);
    EXPECT_TRUE(ImageList_Destroy(l));

    // A destroyed list is a bad handle everywhere.
    EXPECT_FALSE(ImageList_Destroy(l));
    EXPECT_EQ(ImageList_GetImageCount(l), 0);
    EXPECT_EQ(ImageList_Add(l, nullptr, nullptr), -1);
    EXPECT_FALSE(ImageList_Draw(l, 0, c.dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
}

TEST(ImageList, MaskBitmapAndAlphaPixels) {
    HIMAGELIST l = ImageList_Create(2, 1, ILC_COLOR32 | ILC_MASK, 1, 1);
    HBITMAP bm = makeBitmap(2, 1, [](int x, int) { return x == 0 ? kRed : kBlue; });
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    SetPixel(dc, 1, 0, RGB(255, 255, 255));  // 1 bits are transparent
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(ImageList_Add(l, bm, mask), 0);
    Canvas c(2, 1, 0x00333333);
    ImageList_Draw(l, 0, c.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(c.at(0, 0), kRed);
    EXPECT_EQ(c.at(1, 0), 0x00333333u);
    DeleteObject(bm);
    DeleteObject(mask);
    ImageList_Destroy(l);
}

TEST(ImageList, DragImageIsATopmostWindowThatTakesNoInput) {
    usertest::registerRecorder();
    HWND w = CreateWindowExA(0, usertest::kRecClass, "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                             nullptr, nullptr);
    HIMAGELIST l = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
    HBITMAP bm = makeBitmap(8, 8, [](int, int) { return kRed; });
    ImageList_Add(l, bm, nullptr);
    EXPECT_FALSE(ImageList_DragMove(1, 1)) << "no drag yet";
    ASSERT_TRUE(ImageList_BeginDrag(l, 0, 2, 2));
    EXPECT_TRUE(ImageList_DragEnter(w, 50, 60));
    usertest::pump();
    // The image's top-left sits at the window's corner + (50, 60) - hotspot, above the window.
    EXPECT_EQ(lh::win32::headless::screenPixel(148, 158), RGB(255, 0, 0));
    EXPECT_EQ(WindowFromPoint(POINT{150, 160}), w) << "the drag image lets the pointer through";
    EXPECT_TRUE(ImageList_DragMove(10, 10));
    usertest::pump();
    EXPECT_EQ(lh::win32::headless::screenPixel(108, 108), RGB(255, 0, 0));
    EXPECT_TRUE(ImageList_DragShowNolock(FALSE));
    usertest::pump();
    EXPECT_NE(lh::win32::headless::screenPixel(108, 108), RGB(255, 0, 0));
    ImageList_EndDrag();
    EXPECT_FALSE(ImageList_DragMove(1, 1));
    EXPECT_EQ(GetActiveWindow(), w);
    ImageList_Destroy(l);
    DeleteObject(bm);
    DestroyWindow(w);
}

// 32-bit images keep their per-pixel alpha and draw blended with what lies
// beneath; a 32-bit DIB section made straight from ARGB values is the source.
TEST(ImageList, Color32ListsDrawWithPerPixelAlpha) {
    constexpr uint32_t kSoft = 0x89ABCDEF, kOpaque = 0xFF102030, kClear = 0x00123456;
    struct Case {
        const char* name;
        UINT flags;
        bool addMasked;  // ImageList_AddMasked with a colour no pixel has
        UINT style;
    } cases[] = {
        {"ILC_COLOR32", ILC_COLOR32, false, ILD_NORMAL},
        {"ILC_COLOR32 | ILC_MASK, no mask bitmap", ILC_COLOR32 | ILC_MASK, false, ILD_NORMAL},
        {"ILC_COLOR32 | ILC_MASK, AddMasked", ILC_COLOR32 | ILC_MASK, true, ILD_NORMAL},
        {"ILC_COLOR32 | ILC_MASK, transparent drawing", ILC_COLOR32 | ILC_MASK, false, ILD_TRANSPARENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 3;
        bi.bmiHeader.biHeight = 1;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP image = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_TRUE(image && bits);
        const uint32_t pixels[3] = {kSoft, kOpaque, kClear};
        std::memcpy(bits, pixels, sizeof pixels);
        HIMAGELIST l = ImageList_Create(3, 1, c.flags, 1, 1);
        EXPECT_EQ(c.addMasked ? ImageList_AddMasked(l, image, RGB(1, 2, 3)) : ImageList_Add(l, image, nullptr), 0);
        Canvas white(3, 1);
        EXPECT_TRUE(ImageList_Draw(l, 0, white.dc, 0, 0, c.style));
        EXPECT_EQ(white.at(0, 0), 0x00D3E5F7u) << "a soft pixel blends over white";
        EXPECT_EQ(white.at(1, 0), 0x00102030u) << "an opaque pixel keeps its colour";
        EXPECT_EQ(white.at(2, 0), 0x00FFFFFFu) << "a clear pixel leaves white";
        ImageList_Destroy(l);
        DeleteObject(image);
    }
}
