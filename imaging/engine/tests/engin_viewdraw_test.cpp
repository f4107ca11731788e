// Views drawn into device contexts and their windows.
#include "engine_test_util.h"
#include "win32.h"

#include <cstring>

using namespace qimtest;

namespace {

struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    uint32_t* bits = nullptr;
    HBITMAP bmp;
    HGDIOBJ old;
    int w, h;
    Canvas(int width, int height, uint32_t fill) : w(width), h(height) {
        BITMAPINFO bi;
        std::memset(&bi, 0, sizeof bi);
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bmp);
        for (int i = 0; i < w * h; ++i)
            bits[i] = fill;
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    uint32_t at(int x, int y) const { return bits[y * w + x] & 0xFFFFFF; }
};

// A picture of w x h whose only layer is one colour (0x00RRGGBB).
struct OneColour {
    QimPicture* pic = qimCreatePicture();
    QimView* view;
    OneColour(int w, int h, uint32_t rgb, HWND window = nullptr) : view(qimCreateView(window, nullptr)) {
        qimSetPictureProperty(pic, QPP_WIDTH, &w, 4);
        qimSetPictureProperty(pic, QPP_HEIGHT, &h, 4);
        QimLayer* l = makeLayer(w, h, 24);
        for (int i = 0;; ++i) {
            QimBlockInfo* b = qimLockBlockByIndex(l, i);
            if (!b)
                break;
            const int n = (b->rect.right - b->rect.left) * (b->rect.bottom - b->rect.top);
            for (int k = 0; k < n; ++k) {
                qimBlockPixels(b)[k * 3] = uint8_t(rgb);
                qimBlockPixels(b)[k * 3 + 1] = uint8_t(rgb >> 8);
                qimBlockPixels(b)[k * 3 + 2] = uint8_t(rgb >> 16);
            }
            qimUnlockBlock(b);
        }
        qimInsertLayer(pic, l, 0);
        qimSetViewPicture(view, pic);
    }
    ~OneColour() {
        qimDestroyView(view);
        qimDeletePicture(pic);
    }
};

}  // namespace

TEST(QimViewDraw, DrawsOnlyItsPartInsideTheView) {
    OneColour s(30, 30, 0x123456);
    qimSetViewSize(s.view, 20, 10);
    Canvas c(40, 40, 0xABCDEF);
    RECT r{25, -5, 3, 8};  // right < left: swapped, and clipped to the view
    qimDrawView(c.dc, s.view, &r);
    EXPECT_EQ(c.at(3, 0), 0x123456u);
    EXPECT_EQ(c.at(19, 7), 0x123456u);
    EXPECT_EQ(c.at(20, 7), 0xABCDEFu);  // beyond the view's width
    EXPECT_EQ(c.at(5, 8), 0xABCDEFu);   // beyond the rectangle
    EXPECT_EQ(c.at(2, 0), 0xABCDEFu);
    qimDrawView(c.dc, nullptr, &r);  // a null view draws nothing
    Canvas whole(40, 40, 0);
    qimSetViewOrg(s.view, -5, 0);
    qimDrawView(whole.dc, s.view, nullptr);
    EXPECT_EQ(whole.at(2, 2), 0xFFFFFFu);  // outside the picture: white
    EXPECT_EQ(whole.at(6, 2), 0x123456u);
}

TEST(QimViewDraw, WindowCalls) {
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QimViewTest";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "QimViewTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    {
        OneColour s(30, 30, 0x102030, w);
        RECT before;
        GetUpdateRect(w, &before, FALSE);
        RECT r{1, 2, 5, 6};
        qimViewInval(s.view, &r);
        RECT upd{};
        EXPECT_TRUE(GetUpdateRect(w, &upd, FALSE));
        HDC dc = qimBeginDraw(s.view);
        EXPECT_NE(dc, nullptr);
        EXPECT_EQ(s.view->dc, dc);
        qimEndDraw(s.view);
        EXPECT_EQ(s.view->dc, nullptr);
        EXPECT_EQ(qimBeginDraw(nullptr), nullptr);
    }
    DestroyWindow(w);
}

namespace {

// A selection mask of w x h in one block, with the given pixels selected.
QimLayer* selectionOf(int w, int h, std::vector<std::pair<int, int>> on) {
    QimLayer* l = qimCreateLayer();
    setInt(l, QLP_WIDTH, w);
    setInt(l, QLP_HEIGHT, h);
    setInt(l, QLP_DEPTH, 8);
    setInt(l, QLP_TILE_W, w);
    setInt(l, QLP_TILE_H, h);
    qimCreateTiledBlocks(l, 8);
    QimBlockInfo* b = qimLockBlockByIndex(l, 0);
    for (auto [x, y] : on)
        qimBlockPixels(b)[y * w + x] = 255;
    qimUnlockBlock(b);
    return l;
}

std::vector<std::pair<int, int>> changed(const Canvas& c, uint32_t background) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (c.at(x, y) != background)
                out.push_back({x, y});
    return out;
}

}  // namespace

TEST(QimSelection, OnePixelAtZoomFourIsAFourByFourSquare) {
    OneColour s(8, 8, 0);
    qimSetViewSize(s.view, 40, 40);
    qimSetZoomFact(s.view, 4, 1, nullptr);
    QimLayer* sel = selectionOf(8, 8, {{2, 3}});
    qimSetSelection(s.view, sel);
    Canvas c(40, 40, 0x808080);
    qimDrawSelection(s.view, c.dc, 1);
    auto px = changed(c, 0x808080);
    ASSERT_EQ(px.size(), 12u);  // the border of the 4 x 4 square at (8, 12)
    for (auto [x, y] : px) {
        EXPECT_TRUE(x >= 8 && x < 12 && y >= 12 && y < 16) << x << "," << y;
        EXPECT_TRUE(x == 8 || x == 11 || y == 12 || y == 15) << x << "," << y;
        const uint32_t v = c.at(x, y);
        EXPECT_TRUE(v == 0 || v == 0xFFFFFF);
        // Dashes: black where (x + y) mod 8 < 4, counted from the outline's corner
        // (the selection's box grown by 2: (-2, -2)).
        const int rx = x + 2, ry = y + 2;
        EXPECT_EQ(v, ((rx + ry) & 7) < 4 ? 0u : 0xFFFFFFu) << x << "," << y;
    }
    // Each drawing moves the engine's dash phase on by one: seven more leave it
    // where the case found it, for a repeated run and the cases after it.
    for (int i = 0; i < 7; ++i)
        qimDrawSelection(s.view, c.dc, 1);
    qimSetSelection(s.view, nullptr);
    qimDeleteLayer(sel);
}

TEST(QimSelection, DashesMoveOnePixelPerDrawingAndComeBackAfterEight) {
    OneColour s(20, 20, 0);
    qimSetViewSize(s.view, 30, 30);
    std::vector<std::pair<int, int>> on;
    for (int y = 4; y < 14; ++y)
        for (int x = 3; x < 15; ++x)
            on.push_back({x, y});
    QimLayer* sel = selectionOf(20, 20, on);
    qimSetSelection(s.view, sel);
    std::vector<std::vector<uint32_t>> frames;
    for (int i = 0; i < 9; ++i) {
        Canvas c(30, 30, 0x808080);
        qimDrawSelection(s.view, c.dc, i == 0);
        frames.emplace_back(c.bits, c.bits + 30 * 30);
    }
    EXPECT_NE(frames[0], frames[1]);
    EXPECT_EQ(frames[0], frames[8]);
    // A selection wholly outside the view draws nothing and keeps the outline.
    qimSetViewOrg(s.view, 500, 500);
    Canvas none(30, 30, 0x808080);
    qimDrawSelection(s.view, none.dc, 1);
    EXPECT_TRUE(changed(none, 0x808080).empty());
    qimSetViewOrg(s.view, 0, 0);
    Canvas again(30, 30, 0x808080);
    qimDrawSelection(s.view, again.dc, 0);
    EXPECT_FALSE(changed(again, 0x808080).empty());
    qimDrawSelection(nullptr, again.dc, 1);
    // The phase is the engine's, for every view: sixteen drawings in all leave
    // it where the case found it, for the cases after it in the process.
    for (int i = 0; i < 6; ++i)
        qimDrawSelection(s.view, again.dc, 0);
    qimSetSelection(s.view, nullptr);
    qimDeleteLayer(sel);
}
