// The wizard's thumbnail cells: clicks reach the parent, items bind only to
// places that exist, and a cell paints its photo inside a white outline on
// its colour, or the colour alone.
#include "AcquireTestUtil.h"
#include "acquire/ImportCell.h"
#include "orlo/OrloDLL.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using namespace browser;
using acquire_test::makeDib;
using acquire_test::sandbox;
using acquire_test::windowsPath;

std::vector<UINT> g_messages;

LRESULT CALLBACK parentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == kMsgImportCellClick || m == kMsgImportCellDoubleClick)
        g_messages.push_back(m);
    return DefWindowProcA(w, m, wp, lp);
}

void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

TEST(ImportCell, ClicksBindingAndPainting) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = parentProc;
    wc.lpszClassName = "ImportCellParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    // A red 60 x 30 photo.
    HGLOBAL red = makeDib(60, 30, 24);
    auto* bits = static_cast<uint8_t*>(GlobalLock(red)) + sizeof(BITMAPINFOHEADER);
    for (int i = 0; i < 60 * 30; ++i) {
        bits[i * 3] = 0;
        bits[i * 3 + 1] = 0;
        bits[i * 3 + 2] = 255;
    }
    GlobalUnlock(red);
    fs::path photo = sandbox() / "cellphoto.bmp";
    ASSERT_TRUE(OrloSaveFile(red, windowsPath(photo).c_str(), ORLO_FMT_BMP, nullptr));
    GlobalFree(red);

    ImportJob job;
    job.Add(windowsPath(photo).c_str(), 1);
    job.Add(windowsPath(sandbox() / "missing.jpg").c_str(), 1);
    ImportCellList cells;
    cells.Resize(2);
    for (int i = 0; i < 2; ++i) {
        RECT r{10 + i * 100, 10, 90 + i * 100, 90};
        ASSERT_TRUE(cells.GetAt(i)->Create(parent, &r, i));
        ShowWindow(cells.GetAt(i)->GetHwnd(), SW_SHOW);
    }
    EXPECT_EQ(cells.BindItem(2, job.GetAt(0)), 0);
    EXPECT_EQ(cells.BindItem(-1, job.GetAt(0)), 0);
    ASSERT_EQ(cells.BindItem(0, job.GetAt(0)), 1);
    ASSERT_EQ(cells.BindItem(1, job.GetAt(1)), 1);
    UpdateWindow(parent);
    pump();
    UpdateWindow(cells.GetAt(0)->GetHwnd());
    UpdateWindow(cells.GetAt(1)->GetHwnd());
    // The cell shows the photo in its middle, outlined in white, on the list's colour.
    EXPECT_EQ(headless::screenPixel(50, 50), RGB(255, 0, 0));
    int top = 11;
    while (top < 50 && headless::screenPixel(50, top) != RGB(255, 0, 0))
        ++top;
    EXPECT_EQ(headless::screenPixel(50, top - 1), RGB(255, 255, 255)) << top;
    EXPECT_EQ(headless::screenPixel(50, 11), COLORREF(0x00E6E1E0));
    // A photo that cannot be read leaves the colour alone.
    EXPECT_EQ(headless::screenPixel(150, 50), COLORREF(0x00E6E1E0));

    g_messages.clear();
    headless::click(50, 50);
    headless::click(50, 50);
    pump();
    ASSERT_GE(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0], kMsgImportCellClick);
    EXPECT_EQ(g_messages[1], kMsgImportCellDoubleClick);
    cells.Resize(0);
    DestroyWindow(parent);
}

}  // namespace
