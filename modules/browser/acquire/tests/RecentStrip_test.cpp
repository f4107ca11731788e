// The strip of recent photos: the newest stays in view, a click on the
// rightmost cell brings the next one in, paging stops at the ends.
#include "acquire/FileListPanel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace browser;

std::vector<std::pair<UINT, LPARAM>> g_notices;

LRESULT CALLBACK hostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == 2101 || m == kMsgListApplied)
        g_notices.push_back({m, lp});
    return DefWindowProcA(w, m, wp, lp);
}

HGLOBAL picture() {
    HGLOBAL block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + 8 * 8 * 3);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    h->biSize = sizeof *h;
    h->biWidth = h->biHeight = 8;
    h->biPlanes = 1;
    h->biBitCount = 24;
    GlobalUnlock(block);
    return block;
}

void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

TEST(RecentStrip, NewestStaysInViewAndTheRightmostClickMovesOn) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = hostProc;
    wc.lpszClassName = "RecentStripHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                                nullptr, nullptr, nullptr);
    RecentStrip strip;
    strip.SetCellSize(20, 20, -1);
    RECT area{10, 10, 70, 30};  // three cells
    ASSERT_TRUE(strip.Create(host, &area, nullptr, WS_VISIBLE));
    strip.MoveTo(&area, 1, 1);
    for (int i = 0; i < 5; ++i) {
        ThumbItemDesc desc{};
        desc.source = picture();
        ASSERT_EQ(strip.AddItem(&desc, 1), 1);
        strip.Scroll(kListScrollToEnd, 1);
    }
    pump();
    ASSERT_EQ(strip.GetShown(), 3);
    EXPECT_EQ(strip.GetFirstVisible(), 2);  // items 2, 3, 4: the newest at the right end
    EXPECT_EQ(strip.Step(1, 1), 0);         // nothing further on

    strip.SetFirstVisible(0, 1);
    g_notices.clear();
    HWND rightmost = strip.GetCells()->GetAt(2)->GetHwnd();
    SendMessageA(strip.GetHwnd(), kMsgCellClick, 0, reinterpret_cast<LPARAM>(rightmost));
    EXPECT_EQ(strip.GetFirstVisible(), 1);
    EXPECT_EQ(strip.GetCurrentIndex(), 2);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0], (std::pair<UINT, LPARAM>{2101, 2}));
    // A click elsewhere selects without moving.
    HWND first = strip.GetCells()->GetAt(0)->GetHwnd();
    SendMessageA(strip.GetHwnd(), kMsgCellDoubleClick, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(strip.GetFirstVisible(), 1);
    ASSERT_EQ(g_notices.size(), 2u);
    EXPECT_EQ(g_notices[1], (std::pair<UINT, LPARAM>{kMsgListApplied, 1}));
    // Paging back stops at the first page.
    EXPECT_EQ(strip.Step(0, 1), 1);
    EXPECT_EQ(strip.Step(0, 1), 0);
    DestroyWindow(host);
}

}  // namespace
