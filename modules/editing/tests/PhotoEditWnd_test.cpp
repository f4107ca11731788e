#include "editing/PhotoEditWnd.h"
#include "editing/PtrVector.h"

#include <gtest/gtest.h>

TEST(PhotoEditWnd, CommitRecordsOnlyAPendingStep) {
    PhotoEditWnd canvas;
    canvas.CommitPendingEdit();
    EXPECT_EQ(canvas.GetUndoCount(), 0) << "nothing pending, nothing recorded";
    canvas.SetPendingEdit("Clip art");
    EXPECT_EQ(canvas.HasPendingEdit(), 1);
    canvas.CommitPendingEdit();
    canvas.CommitPendingEdit();
    ASSERT_EQ(canvas.GetUndoCount(), 1);
    EXPECT_STREQ(canvas.GetUndoName(0), "Clip art");
    EXPECT_EQ(canvas.GetUndoName(1), nullptr);
    EXPECT_EQ(canvas.HasPendingEdit(), 0);
}

TEST(PhotoEditWnd, CommitRedrawsTheCanvasWindow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CanvasTest";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "CanvasTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ValidateRect(w, nullptr);
    PhotoEditWnd canvas(w);
    canvas.CommitPendingEdit();
    EXPECT_TRUE(GetUpdateRect(w, nullptr, FALSE));
    DestroyWindow(w);
}

TEST(PtrVector, CountsElements) {
    int a = 0, b = 0;
    std::vector<int*> v{&a, &b, nullptr};
    EXPECT_EQ(PtrVectorCount(v), 3);
    EXPECT_EQ(PtrVectorCount(std::vector<int*>{}), 0);
}
