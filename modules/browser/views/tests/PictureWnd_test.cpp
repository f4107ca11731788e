// The browser's picture windows: the background request up the parents, the
// dirty flag, and the messages a child hands to its parent.
#include <gtest/gtest.h>

#include "dib/PackedDib.h"
#include "shell/BrowserIds.h"
#include "support/DibUtils.h"
#include "views/PictureWnd.h"
#include "win32.h"

#include <memory>
#include <vector>

namespace {

using browser::BackgroundRequest;
using browser::PictureWnd;

// A top-level window that records what reaches it and answers 2107 as told.
struct HostRecord {
    std::vector<MSG> messages;
    LRESULT backgroundAnswer = 0;
};
HostRecord g_host;

// Records three messages and hands the rest to DefWindowProcA. A background request gets the
// preset answer while the structure behind lParam is left alone, so the host can answer 1 without
// supplying a picture.
LRESULT CALLBACK hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == browser::kMsgBackgroundRequest || message == WM_LBUTTONDOWN || message == 2050) {
        g_host.messages.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
        return message == browser::kMsgBackgroundRequest ? g_host.backgroundAnswer : 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Every pixel of the picture tells where it is: red x, green y.
HGLOBAL coordinatePicture(int width, int height) {
    HGLOBAL dib = CreateFilledDib(width, height, 0, 0);
    DibView v(dib);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Three bytes a pixel, stored blue, green, red; the constant 0x40 is therefore the
            // blue part of the colours expected below.
            BYTE* p = v.rowFromTop(y) + 3 * x;
            p[0] = 0x40;
            // A coordinate has to fit in a byte to stay unique, which the 200 x 150 picture of
            // BuildChain does.
            p[1] = BYTE(y);
            p[2] = BYTE(x);
        }
    return dib;
}

// Undoes the byte order used by coordinatePicture. x and y count from the top left and are not
// checked against the picture's size.
COLORREF dibPixel(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    const BYTE* p = v.rowFromTop(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

class PictureWndTest : public testing::Test {
protected:
    void SetUp() override {
        // The record is global and outlives a fixture; without this, the messages and the answer
        // of one test would leak into the next.
        g_host = {};
        WNDCLASSA wc = {};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PictureWndTestHost";
        // The class stays registered after a test, so in the same process later calls fail and
        // CreateWindowExA finds the class from the first one.
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "PictureWndTestHost", "host", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr,
                                nullptr, wc.hInstance, nullptr);
        ASSERT_NE(host_, nullptr);
    }
    void TearDown() override {
        // Innermost first, so no parent object goes before its child. The host comes last because
        // destroying it also destroys any window still below it.
        grandchild_.reset();
        child_.reset();
        owner_.reset();
        DestroyWindow(host_);
    }
    // owner (with a picture, at 20,10 of the host) > child (at 10,20) > grandchild (at 5,7, 8 x 6).
    void BuildChain(bool ownerHasPicture) {
        // A failed ASSERT_NE leaves only this helper, not the calling test.
        owner_ = std::make_unique<PictureWnd>();
        // 200 x 150, the picture's own size, so a point in the owner and the picture pixel under
        // it have the same coordinates.
        RECT a = {20, 10, 220, 160};
        ASSERT_NE(owner_->Create(host_, &a, nullptr, WS_VISIBLE), nullptr);
        if (ownerHasPicture)
            owner_->SetBackground(coordinatePicture(200, 150));
        child_ = std::make_unique<PictureWnd>();
        RECT b = {10, 20, 110, 120};
        ASSERT_NE(child_->Create(owner_->GetHwnd(), &b, nullptr, WS_VISIBLE), nullptr);
        grandchild_ = std::make_unique<PictureWnd>();
        RECT c = {5, 7, 13, 13};
        ASSERT_NE(grandchild_->Create(child_->GetHwnd(), &c, nullptr, WS_VISIBLE), nullptr);
    }

    HWND host_ = nullptr;
    std::unique_ptr<PictureWnd> owner_, child_, grandchild_;
};

TEST_F(PictureWndTest, AChildTwoLevelsDownGetsThePictureUnderItself) {
    BuildChain(true);
    RECT part = {0, 0, 8, 6};
    HGLOBAL got = grandchild_->GetBackgroundPart(&part);
    ASSERT_NE(got, nullptr);
    DibView v(got);
    EXPECT_EQ(v.width, 8);
    EXPECT_EQ(v.height, 6);
    // The grandchild's origin lies at (10 + 5, 20 + 7) of the owner.
    EXPECT_EQ(dibPixel(got, 0, 0), RGB(15, 27, 0x40));
    // The opposite corner, 15 + 7 = 22 and 27 + 5 = 32, shows that the piece is neither scaled nor
    // flipped.
    EXPECT_EQ(dibPixel(got, 7, 5), RGB(22, 32, 0x40));
    // The piece is a block of its own that the caller frees; the owner's picture is still needed
    // for the painting below.
    GlobalFree(got);

    // Painting stretches the same piece of the owner's picture onto the window.
    UpdateWindow(host_);
    InvalidateRect(grandchild_->GetHwnd(), nullptr, FALSE);
    UpdateWindow(grandchild_->GetHwnd());
    HDC dc = GetDC(grandchild_->GetHwnd());
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(15, 27, 0x40));
    // Piece and window are both 8 x 6, so the stretch is one to one and exact colours can be
    // expected: 15 + 3 = 18, 27 + 2 = 29.
    EXPECT_EQ(GetPixel(dc, 3, 2), RGB(18, 29, 0x40));
    ReleaseDC(grandchild_->GetHwnd(), dc);
}

TEST_F(PictureWndTest, RequestsOfAnotherSizeAreRefusedUntouched) {
    BuildChain(true);
    // Only a recognisable value to compare with; it is no real memory handle and must not be
    // locked or freed.
    const HGLOBAL untouched = reinterpret_cast<HGLOBAL>(0x1234);
    for (DWORD size : {DWORD(sizeof(BackgroundRequest) - 1), DWORD(28), DWORD(0)}) {
        // With 4-byte handles 28 can be the structure's true size; there it would be a valid
        // request, so it is skipped.
        if (size == sizeof(BackgroundRequest))
            continue;
        BackgroundRequest request = {size, 0, untouched, {0, 0, 4, 4}};
        EXPECT_EQ(SendMessageA(owner_->GetHwnd(), browser::kMsgBackgroundRequest,
                               reinterpret_cast<WPARAM>(child_->GetHwnd()), reinterpret_cast<LPARAM>(&request)),
                  0)
            << size;
        EXPECT_EQ(request.result, untouched);
        EXPECT_EQ(request.rect.right, 4);
    }
    // The whole picture, not a copy: the owner keeps it.
    BackgroundRequest whole = {sizeof(BackgroundRequest), 0, nullptr, {0, 0, 4, 4}};
    EXPECT_EQ(SendMessageA(owner_->GetHwnd(), browser::kMsgBackgroundRequest,
                           reinterpret_cast<WPARAM>(child_->GetHwnd()), reinterpret_cast<LPARAM>(&whole)),
              1);
    EXPECT_EQ(whole.result, owner_->Background());
    // The rectangle goes in with the child's coordinates and comes back in the owner's: the child
    // sits at (10, 20), so 0, 0 becomes 10, 20.
    EXPECT_EQ(whole.rect.left, 10);
    EXPECT_EQ(whole.rect.top, 20);
}

TEST_F(PictureWndTest, WithoutAPictureAboveNothingIsTakenOrPainted) {
    // The host answers 1 without filling the result: the requester has zeroed it and gets nothing.
    for (LRESULT answer : {LRESULT(0), LRESULT(1)}) {
        SCOPED_TRACE(answer);
        g_host.backgroundAnswer = answer;
        BuildChain(false);
        RECT part = {0, 0, 8, 6};
        EXPECT_EQ(grandchild_->GetBackgroundPart(&part), nullptr);
        ASSERT_FALSE(g_host.messages.empty());
        EXPECT_EQ(g_host.messages.back().message, browser::kMsgBackgroundRequest);

        HDC dc = GetDC(grandchild_->GetHwnd());
        RECT all = {0, 0, 8, 6};
        // A probe painted straight onto the window: its colour survives the repaint only if the
        // window draws nothing over it.
        HBRUSH marker = CreateSolidBrush(RGB(1, 2, 3));
        FillRect(dc, &all, marker);
        DeleteObject(marker);
        ReleaseDC(grandchild_->GetHwnd(), dc);
        InvalidateRect(grandchild_->GetHwnd(), nullptr, FALSE);
        UpdateWindow(grandchild_->GetHwnd());
        dc = GetDC(grandchild_->GetHwnd());
        EXPECT_EQ(GetPixel(dc, 4, 3), RGB(1, 2, 3));
        ReleaseDC(grandchild_->GetHwnd(), dc);
        grandchild_.reset();
        child_.reset();
        owner_.reset();
        // Without this the second round would find the first round's request and pass its check
        // for a message too early.
        g_host.messages.clear();
    }
}

TEST_F(PictureWndTest, TheDirtyFlagStaysSetWhileHidden) {
    PictureWnd window;
    RECT r = {0, 0, 50, 50};
    ASSERT_NE(window.Create(host_, &r, nullptr, 0), nullptr);  // hidden
    EXPECT_EQ(window.IsDirty(0), 0);  // not asked while hidden
    // An argument of 1 reads the flag even while the window is hidden, which is how the next check
    // can show that SetDirty(0) had no effect.
    EXPECT_EQ(window.IsDirty(1), 1);
    window.SetDirty(0);
    EXPECT_EQ(window.IsDirty(1), 1);
    window.Show(SW_SHOW);
    window.SetDirty(0);
    EXPECT_EQ(window.IsDirty(0), 0);
    // A new picture clears the flag; marking dirty again drops the picture.
    window.SetBackground(CreateFilledDib(4, 4, RGB(9, 9, 9), 0));
    window.SetDirty(1);
    EXPECT_EQ(window.Background(), nullptr);
    EXPECT_EQ(window.IsDirty(0), 1);
    // Moving marks it dirty; staying put does not.
    window.SetDirty(0);
    // The same rectangle as given to Create, so the answer is 0 and the flag stays clear.
    EXPECT_EQ(window.MoveTo(&r, 1), 0);
    EXPECT_EQ(window.IsDirty(0), 0);
    RECT moved = {5, 5, 55, 55};
    // Still 50 x 50 but shifted by 5: a new position alone counts as a move.
    EXPECT_EQ(window.MoveTo(&moved, 1), 1);
    EXPECT_EQ(window.IsDirty(0), 1);
}

TEST_F(PictureWndTest, MouseAndPrivateMessagesReachTheParent) {
    PictureWnd child, grandchild;
    RECT b = {10, 20, 110, 120}, c = {5, 7, 13, 13};
    ASSERT_NE(child.Create(host_, &b, nullptr, WS_VISIBLE), nullptr);
    ASSERT_NE(grandchild.Create(child.GetHwnd(), &c, nullptr, WS_VISIBLE), nullptr);
    SendMessageA(grandchild.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    SendMessageA(grandchild.GetHwnd(), 2050, 7, 8);
    ASSERT_EQ(g_host.messages.size(), 2u);
    EXPECT_EQ(g_host.messages[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    // Both levels add their offset to the point: x is 3 + 5 = 8 in the child and 8 + 10 = 18 in
    // the host.
    EXPECT_EQ(GET_X_LPARAM(g_host.messages[0].lParam), 3 + 5 + 10);
    EXPECT_EQ(GET_Y_LPARAM(g_host.messages[0].lParam), 4 + 7 + 20);
    EXPECT_EQ(g_host.messages[0].wParam, WPARAM(MK_LBUTTON));
    // Unlike the mouse point, the two parameters of 2050 arrive unchanged through both levels.
    EXPECT_EQ(g_host.messages[1].message, 2050u);
    EXPECT_EQ(g_host.messages[1].wParam, 7u);
    EXPECT_EQ(g_host.messages[1].lParam, 8);
}

}  // namespace
