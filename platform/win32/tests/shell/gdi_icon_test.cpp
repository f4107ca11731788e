#include "gdi_test_util.h"

namespace lh::gditest {
namespace {

TEST(GdiIcon, DocumentIconDrawsOverTheBackground) {
    char path[] = "Z:\\home\\ann\\notes.txt";
    WORD index = 7;
    HICON icon = ExtractAssociatedIconA(nullptr, path, &index);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(index, 0);
    Canvas cv(40, 40, 0x00FF00);
    EXPECT_TRUE(DrawIconEx(cv.dc, 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(cv.at(4, 4), 0x00FF00u);      // transparent corner
    EXPECT_EQ(cv.at(4 + 8, 4 + 25), 0xFFFFFFu);  // the page
    EXPECT_EQ(cv.at(4 + 6, 4 + 15), 0x505050u);  // its left edge
    // Drawn at twice the size, the page's left edge moves accordingly.
    Canvas big(70, 70, 0x00FF00);
    EXPECT_TRUE(DrawIconEx(big.dc, 0, 0, icon, 64, 64, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(big.at(12, 30), 0x505050u);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIconEx(cv.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(ExtractAssociatedIconA(nullptr, nullptr, &index), nullptr);
}

TEST(GdiIcon, MaskAndColourIcons) {
    // AND mask 1 keeps the screen (the colour bitmap is black there and XORs nothing),
    // 0 shows the colour bitmap.
    const BYTE maskBits[2][2] = {{0x80, 0}, {0x40, 0}};  // row 0: 1 0, row 1: 0 1
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
    Canvas colours(2, 2, 0x0000FF);
    colours.set(0, 0, 0);
    colours.set(1, 1, 0);
    HBITMAP colour = CreateCompatibleBitmap(colours.dc, 2, 2);
    HDC mem = CreateCompatibleDC(colours.dc);
    HGDIOBJ old = SelectObject(mem, colour);
    BitBlt(mem, 0, 0, 2, 2, colours.dc, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ICONINFO ii{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    Canvas cv(2, 2, 0xFF0000);
    EXPECT_TRUE(DrawIconEx(cv.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(cv.picture({{0xFF0000, 's'}, {0x0000FF, 'i'}}), (std::vector<std::string>{"si", "is"}));
    ICONINFO back{};
    ASSERT_TRUE(GetIconInfo(icon, &back));
    EXPECT_TRUE(back.fIcon);
    BITMAP bm{};
    GetObjectA(back.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    DeleteObject(back.hbmMask);
    DeleteObject(back.hbmColor);
    DestroyIcon(icon);
    DeleteObject(mask);
    DeleteObject(colour);
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
}

TEST(GdiIcon, BuiltInIcons) {
    HICON err = LoadIconA(nullptr, IDI_ERROR);
    ASSERT_NE(err, nullptr);
    Canvas cv(32, 32);
    DrawIconEx(cv.dc, 0, 0, err, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(cv.at(16, 4), 0xD03030u);
    EXPECT_EQ(cv.at(0, 0), 0xFFFFFFu);
    // Loaded icons are shared: the same handle each time, and DestroyIcon leaves them.
    EXPECT_EQ(LoadIconA(nullptr, IDI_ERROR), err);
    EXPECT_TRUE(DestroyIcon(err));
    EXPECT_TRUE(DrawIconEx(cv.dc, 0, 0, err, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_NE(LoadIconA(nullptr, IDI_WARNING), err);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(5)), nullptr);
}

// With one handle left, GetIconInfo makes its mask and cannot make the colour bitmap: it fails
// and gives the mask's handle back, so the last handle can still be used.
TEST(GdiIcon, GetIconInfoThatFailsHalfwayKeepsNoBitmap) {
    HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_NE(icon, nullptr);
    std::vector<HBRUSH> filler;
    while (HBRUSH b = CreateSolidBrush(0))
        filler.push_back(b);
    ASSERT_FALSE(filler.empty());
    ASSERT_TRUE(DeleteObject(filler.back()));
    filler.pop_back();
    ICONINFO info{};
    EXPECT_FALSE(GetIconInfo(icon, &info));
    EXPECT_EQ(info.hbmMask, nullptr);
    EXPECT_EQ(info.hbmColor, nullptr);
    HBRUSH last = CreateSolidBrush(0);
    EXPECT_NE(last, nullptr);
    // Empty the table again, so cases after this one in the same process have their handles.
    DeleteObject(last);
    for (HBRUSH b : filler)
        DeleteObject(b);
}

}  // namespace
}  // namespace lh::gditest
