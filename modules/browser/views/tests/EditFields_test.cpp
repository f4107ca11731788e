// The browser's text fields on the generated skin: an edit whose text fits
// takes the whole inset width without a bar, one that overflows shows the
// bar and gives up its width, and the edit never has a border.
#include <gtest/gtest.h>

#include "trellui/Trellui.h"
#include "trellui/TrelluiDriver.h"
#include "views/EditFields.h"
#include "win32.h"

#include <string>

namespace {

using browser::EditBox;
using browser::ScrollEdit;

// Each test gets a freshly loaded skin and its own popup screen, which the fields use as parent.
// TearDown destroys that window first and resets the skin state after it.
class EditFieldsTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string ui = std::string(LH_DIST) + "/UI/";
        const std::string layout = ui + "udf_Lumenharbor5.ui", images = ui + "img_Lumenharbor5.ui";
        ASSERT_EQ(TrlLoadSkin(nullptr, 0, layout.c_str(), images.c_str(), ""), 1);
        screen_ = TrlCreateScreen(layout.c_str(), nullptr, WS_POPUP | WS_VISIBLE, "bs_screenbrowser", 0, 0, 0);
        ASSERT_NE(screen_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(screen_);
        lh::trellui::resetForTests();
    }
    static RECT clientOf(HWND window) {
        RECT r = {};
        GetClientRect(window, &r);
        return r;
    }
    // Starts null because gtest runs TearDown even when an assertion stops SetUp before the screen
    // exists.
    HWND screen_ = nullptr;
};

TEST_F(EditFieldsTest, TheBarShowsOnlyForTextThatOverflowsAndNarrowsTheEdit) {
    ScrollEdit field;
    RECT place = {100, 100, 300, 160};
    HWND edit = field.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, &place, 0, screen_, 7, "thumbscrollv");
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "one line");
    field.MoveTo(&place, 1);
    EXPECT_EQ(field.BarShown(), 0);
    RECT fits = clientOf(edit);
    // The whole inset width, 300 - 100 = 200, so neither a bar nor a border has taken a pixel.
    EXPECT_EQ(fits.right, 200);

    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    SetWindowTextA(edit, lines.c_str());
    // The rectangle is unchanged; the second call lays the field out again for the thirty lines
    // now in the edit.
    field.MoveTo(&place, 1);
    EXPECT_EQ(field.BarShown(), 1);
    RECT narrowed = clientOf(edit);
    EXPECT_EQ(narrowed.right, 200 - field.Bar()->GetThickness());
    EXPECT_GT(field.Bar()->GetThickness(), 0);

    // Scrolled down: the bar follows the first visible line.
    SendMessageA(edit, EM_LINESCROLL, 0, 5);
    EXPECT_EQ(field.SyncScroll(), 1);
    int lo = 0, hi = 0, position = -1;
    TrlGetScrollInfo(screen_, "thumbscrollv", &lo, &hi, &position);
    // Compared with the edit's own first visible line rather than with 5, since the edit decides
    // how far a scroll request really goes.
    EXPECT_EQ(position, static_cast<int>(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0)));
}

TEST_F(EditFieldsTest, TheEditHasNoBorderAndRefusesAFontTallerThanItself) {
    ScrollEdit field;
    RECT place = {10, 10, 210, 40};
    // WS_BORDER is requested on purpose: a border would make the client area smaller than the
    // window rectangle compared below.
    HWND edit = field.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, &place, 0, screen_, 8, "");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(field.Bar(), nullptr);
    RECT window = {}, client = clientOf(edit);
    GetWindowRect(edit, &window);
    EXPECT_EQ(window.right - window.left, client.right);
    EXPECT_EQ(window.bottom - window.top, client.bottom);

    EditBox* box = field.Host()->Edit();
    LOGFONTA font = {};
    font.lfHeight = -12;
    lstrcpyA(font.lfFaceName, "Arial");
    EXPECT_EQ(box->SetLogFont(font), 1);
    HFONT kept = box->Font();
    // A negative height asks for that many pixels of character height. 200 cannot fit an edit 30
    // pixels high, while the 12 above does.
    font.lfHeight = -200;
    EXPECT_EQ(box->SetLogFont(font), 0);
    // A refused font must leave the earlier handle in use.
    EXPECT_EQ(box->Font(), kept);
}

TEST_F(EditFieldsTest, ASecondHostReplacesTheFirstOnlyWhenAsked) {
    ScrollEdit field;
    auto* first = new browser::EditHostWnd();
    EXPECT_EQ(field.SetHost(first, 0), 1);
    // The second argument decides: 1 replaces the host already set, 0 is refused once there is
    // one.
    EXPECT_EQ(field.SetHost(new browser::DetailEditHost(), 1), 1);
    auto* refused = new browser::EditHostWnd();
    EXPECT_EQ(field.SetHost(refused, 0), 0);
    // A refused host still belongs to the caller, so it is deleted here.
    delete refused;
}

}  // namespace
