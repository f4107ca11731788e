// The skinned combo on the browser's generated skin: nothing happens until
// it is bound, and a move takes the drop button along.
#include <gtest/gtest.h>

#include "print/SkinCombo.h"
#include "trellui/TrelluiDriver.h"

#include <string>

namespace {

RECT placeOf(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class SkinComboTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string ui = std::string(LH_DIST) + "/UI/";
        const std::string layout = ui + "udf_Lumenharbor5.ui", images = ui + "img_Lumenharbor5.ui";
        ASSERT_EQ(TrlLoadSkin(nullptr, 0, layout.c_str(), images.c_str(), ""), 1);
        screen_ = TrlCreateScreen(layout.c_str(), nullptr, WS_POPUP | WS_VISIBLE, "bs_treeview", 0, 0, 0);
        ASSERT_NE(screen_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(screen_);
        lh::trellui::resetForTests();
    }
    HWND screen_ = nullptr;
};

TEST_F(SkinComboTest, UnboundItDoesNothing) {
    SkinCombo combo;
    char text[16] = "x";
    EXPECT_EQ(combo.AddItem("a"), 0);
    EXPECT_EQ(combo.AddStyle(5), 0);
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_EQ(combo.GetText(text, 16), 0);
    EXPECT_EQ(combo.MoveTo(1, 1), -1);
    combo.Attach(screen_, "");
    EXPECT_EQ(combo.AddItem("a"), 0);
}

TEST_F(SkinComboTest, BoundItFillsReadsAndMovesWithItsDropButton) {
    SkinCombo combo;
    ASSERT_EQ(combo.Attach(screen_, "cmb_treegetfrom"), 1);
    combo.AddItem("Albums");
    combo.AddItem("My Pictures");
    EXPECT_EQ(combo.GetCurSel(), 2);
    TrlSetComboText(screen_, "cmb_treegetfrom", "Albums");
    char text[32] = "";
    EXPECT_GT(combo.GetText(text, 32), 0);
    EXPECT_STREQ(text, "Albums");
    EXPECT_EQ(combo.SetItemHeight(combo.GetItemHeight()), 1);

    HWND frame = TrlFindControl(screen_, "cmb_treegetfrom");
    HWND toggle = TrlFindControl(screen_, "cmb_treegetfrom_tgl");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(toggle, nullptr);
    RECT a = placeOf(frame), t = placeOf(toggle);
    EXPECT_EQ(combo.MoveTo(a.left + 20, a.top + 7), 1);
    RECT a2 = placeOf(frame), t2 = placeOf(toggle);
    EXPECT_EQ(a2.left, a.left + 20);
    EXPECT_EQ(a2.top, a.top + 7);
    EXPECT_EQ(t2.left - t.left, 20);
    EXPECT_EQ(t2.top - t.top, 7);
}

}  // namespace
