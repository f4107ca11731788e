// The skinned combo on the browser's generated skin: nothing happens until
// it is bound, and a move takes the drop button along.
#include <gtest/gtest.h>

#include "print/SkinCombo.h"
#include "trellui/TrelluiDriver.h"

#include <string>

namespace {

// The cast treats the RECT as two points, (left, top) and (right, bottom), so one call turns both
// corners from screen coordinates into the parent's client coordinates, the ones MoveTo is checked
// against.
RECT placeOf(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Each test gets a fresh real screen built from the skin's layout. A fatal failure in SetUp skips
// the test body but still runs TearDown, which therefore has to cope with a screen that was never
// created.
class SkinComboTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string ui = std::string(LH_DIST) + "/UI/";
        const std::string layout = ui + "udf_Lumenharbor5.ui", images = ui + "img_Lumenharbor5.ui";
        // The skin is loaded before the screen is created, and both calls name the same layout
        // file.
        ASSERT_EQ(TrlLoadSkin(nullptr, 0, layout.c_str(), images.c_str(), ""), 1);
        screen_ = TrlCreateScreen(layout.c_str(), nullptr, WS_POPUP | WS_VISIBLE, "bs_treeview", 0, 0, 0);
        ASSERT_NE(screen_, nullptr);
    }
    void TearDown() override {
        if (screen_)
            DestroyWindow(screen_);
        lh::trellui::resetForTests();
    }
    // Null means TearDown has nothing to destroy; a test that destroys the screen itself must set
    // it back to null.
    HWND screen_ = nullptr;
};

TEST_F(SkinComboTest, UnboundItAnswersZeroOrMinusOneAndCallsNothing) {
    SkinCombo combo;
    // The buffer starts as "x" so that the check after GetSelection can tell an untouched buffer
    // from one that was emptied.
    char text[16] = "x";
    LOGFONTA font = {};
    EXPECT_EQ(combo.AddItem("a"), 0);
    EXPECT_EQ(combo.AddStyle(5), 0);
    EXPECT_EQ(combo.SetColor(0x123456), 0);
    EXPECT_EQ(combo.SetMargin(3), 0);
    EXPECT_EQ(combo.SetFont(font), 0);
    EXPECT_EQ(combo.ResetContent(), 0);
    EXPECT_EQ(combo.SelectItem(0, 1), 0);
    EXPECT_EQ(combo.GetSelection(text, 16), -1);
    EXPECT_STREQ(text, "x");
    EXPECT_EQ(combo.SetText("b"), 0);
    EXPECT_EQ(combo.FindString("a"), -1);
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetText(text, 16), 0);
    EXPECT_EQ(combo.GetListWindow(), nullptr);
    EXPECT_EQ(combo.SetItemHeight(20), 0);
    EXPECT_EQ(combo.GetItemHeight(), 0) << "nothing stored either";
    EXPECT_EQ(combo.MoveTo(1, 1), -1);
    combo.Enable(0);
    combo.Show(SW_HIDE);
    // A screen without a name is not bound either: the screen's combo is untouched.
    combo.Attach(screen_, "");
    EXPECT_EQ(combo.AddItem("a"), 0);
    // Asking the library directly, past the wrapper, shows that the item did not reach the real
    // control.
    EXPECT_EQ(TrlComboGetCount(screen_, "cmb_treegetfrom"), 0);
}

// The return value tells the two paths apart: 0 comes from the library, which does not know the
// name, and 1 from the wrapper's own shortcut. The height is remembered even though the library
// answered 0, so the second 20 gives 1, while 21 differs and gives 0 again.
TEST_F(SkinComboTest, TheSameItemHeightTwiceCallsTheLibraryOnce) {
    // A name the screen does not have: the library answers 0 each time it is called.
    SkinCombo combo;
    combo.Attach(screen_, "no_such_combo");
    EXPECT_EQ(combo.SetItemHeight(20), 0) << "the library was called";
    EXPECT_EQ(combo.SetItemHeight(20), 1) << "unchanged: not called again";
    EXPECT_EQ(combo.SetItemHeight(21), 0);
}

TEST_F(SkinComboTest, ItFillsSelectsFindsAndEmptiesTheList) {
    SkinCombo combo;
    ASSERT_EQ(combo.Attach(screen_, "cmb_treegetfrom"), 1);
    combo.AddItem("Albums");
    combo.AddItem("My Pictures");
    combo.AddItem("Desktop");
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.FindString("My Pictures"), 1);
    EXPECT_EQ(combo.FindString("Nowhere"), -1);
    char text[32] = "";
    // Adding items selects none of them, so the answer is still -1 with three in the list.
    EXPECT_EQ(combo.GetSelection(text, 32), -1);
    combo.SelectItem(2, 1);
    EXPECT_EQ(combo.GetSelection(text, 32), 2);
    EXPECT_STREQ(text, "Desktop");
    // A null buffer of size 0 asks for the index alone.
    EXPECT_EQ(combo.GetSelection(nullptr, 0), 2);
    combo.SetText("Typed");
    ASSERT_GT(combo.GetText(text, 32), 0);
    EXPECT_STREQ(text, "Typed");
    HWND control = TrlFindControl(screen_, "cmb_treegetfrom");
    ASSERT_NE(control, nullptr);
    combo.Enable(0);
    EXPECT_FALSE(IsWindowEnabled(control));
    combo.Enable(1);
    EXPECT_TRUE(IsWindowEnabled(control));
    combo.Show(SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(control));
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    // Once the screen is gone the count is 0.
    combo.AddItem("Albums");
    DestroyWindow(screen_);
    // Keeps TearDown from destroying the same window again.
    screen_ = nullptr;
    // An item was added after the reset, so this 0 comes from the lost screen and not from an
    // empty list.
    EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(SkinComboTest, BoundItFillsReadsAndMovesWithItsDropButton) {
    SkinCombo combo;
    ASSERT_EQ(combo.Attach(screen_, "cmb_treegetfrom"), 1);
    combo.AddItem("Albums");
    combo.AddItem("My Pictures");
    EXPECT_EQ(combo.GetCount(), 2);
    // Set through the library and read back through the wrapper, which shows that both reach the
    // same control.
    TrlSetComboText(screen_, "cmb_treegetfrom", "Albums");
    char text[32] = "";
    EXPECT_GT(combo.GetText(text, 32), 0);
    EXPECT_STREQ(text, "Albums");
    EXPECT_EQ(combo.SetItemHeight(combo.GetItemHeight()), 1);

    HWND frame = TrlFindControl(screen_, "cmb_treegetfrom");
    HWND toggle = TrlFindControl(screen_, "cmb_treegetfrom_tgl");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(toggle, nullptr);
    // The drop button as the screen shows it, wherever its window hangs.
    auto shown = [&](HWND w) {
        RECT r = {};
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, screen_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // Both places are taken before the move. The frame is measured in its parent's coordinates
    // because MoveTo takes those; for the button only the difference counts.
    RECT a = placeOf(frame), t = shown(toggle);
    // Unequal steps would expose swapped axes: a frame at (100, 50) must land on (120, 57), and a
    // button at (180, 50) on (200, 57).
    EXPECT_EQ(combo.MoveTo(a.left + 20, a.top + 7), 1);
    RECT a2 = placeOf(frame), t2 = shown(toggle);
    EXPECT_EQ(a2.left, a.left + 20);
    EXPECT_EQ(a2.top, a.top + 7);
    EXPECT_EQ(t2.left - t.left, 20);
    EXPECT_EQ(t2.top - t.top, 7);
}

}  // namespace
