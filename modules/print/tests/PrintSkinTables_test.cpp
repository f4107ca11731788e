// The print window's skin tables: composed buttons measured over elements
// drawn by the test, caption colours per state, the table rows the panels
// rely on, the layout picker's scroll rule and the shift of a recorded
// layout rectangle.
#include <gtest/gtest.h>

#include "PrintSkinTables.h"

#include "support/ImagePair.h"
#include "support/ModuleShell.h"

#include <vector>

namespace print {
namespace {

TEST(PrintSkinTables, ComposedButtonsAreAtLeastTheirStateZeroElement) {
    HMODULE res = LoadLibraryA("Z:" PRINTRES_PATH);
    ASSERT_NE(res, nullptr);
    ResLibrary::SetInstance(res);
    SetSkinModuleTables(&PrintModuleSkinTables());
    SkinImageTable& images = TheSkinImageTable();
    // The print button's picture (image 8) and the properties buttons' (10),
    // far larger than their captions need.
    for (int state = 0; state < 4; ++state) {
        ImagePair pair;
        ASSERT_TRUE(NewImagePair(&pair, 240, 60));
        images.Adopt(8, state, pair);
        ImagePair other;
        ASSERT_TRUE(NewImagePair(&other, 150, 90));
        images.Adopt(10, state, other);
    }
    for (int id : {35, 36, 37}) {
        SIZE size = images.MeasureButton(id, 0, 0);
        const SIZE element = id == 35 ? SIZE{240, 60} : SIZE{150, 90};
        EXPECT_GE(size.cx, element.cx) << id;
        EXPECT_GE(size.cy, element.cy) << id;
    }
    // Without a background a button is as large as its icon and caption.
    ImagePair icon;
    ASSERT_TRUE(NewImagePair(&icon, 13, 13));
    images.Adopt(19, 0, icon);
    const SIZE plain = images.MeasureButton(39, 0, 0);
    EXPECT_GT(plain.cx, 13);
    EXPECT_GE(plain.cy, 13);
    images.FreeAll();
    SetSkinModuleTables(nullptr);
    ResLibrary::SetInstance(nullptr);
    FreeLibrary(res);
}

TEST(PrintSkinTables, CaptionColoursFollowTheirSetPerState) {
    struct Case {
        int set;
        std::vector<COLORREF> colours;
    } cases[] = {
        {0, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xA19C9C, 0xA19C9C}},
        {1, {0x6B615E, 0x993300, 0xAD3838, 0x99A8AC, 0x99A8AC}},
        {2, {0x6B615E, 0x6B615E, 0x6B615E, 0x99A8AC, 0x99A8AC}},
    };
    const SkinModuleTables& tables = PrintModuleSkinTables();
    ASSERT_EQ(tables.captionColourRows, 3);
    for (const Case& c : cases)
        for (int state = 0; state < 5; ++state) {
            EXPECT_EQ(PrintCaptionColour(c.set, state), c.colours[state]) << c.set << " " << state;
            if (state < 4) {
                EXPECT_EQ(tables.captionColours[c.set][state], c.colours[state]) << c.set << " " << state;
            }
        }
    EXPECT_EQ(PrintCaptionColour(3, 0), 0u);
    // Each composed button's set as its row gives it: the print button white
    // on its picture, the tab buttons' set 1, the check boxes' set 2.
    EXPECT_EQ(PrintComposedButton(35)->colourRow, 0);
    EXPECT_EQ(PrintComposedButton(33)->colourRow, 1);
    EXPECT_EQ(PrintComposedButton(46)->colourRow, 2);
    EXPECT_EQ(PrintComposedButton(32), nullptr);
    EXPECT_EQ(PrintComposedButton(49), nullptr);
}

TEST(PrintSkinTables, ElementsKeepTheirBordersAndInsets) {
    const SkinModuleTables& t = PrintModuleSkinTables();
    ASSERT_EQ(t.imageCount, 33);
    ASSERT_EQ(t.buttonPartCount, 31);
    EXPECT_STREQ(t.images[19].name, "Checkbox");
    EXPECT_EQ(t.images[19].stateCount, 5);
    EXPECT_STREQ(t.images[32].name, "Mssg");
    // Element 3 (the Printer tab): borders 30, 9, 9, 5 given left, top,
    // right, bottom are kept left, bottom, right, top.
    const SkinPartRow& tab = t.buttonParts[3];
    EXPECT_EQ(tab.image, 6);
    EXPECT_EQ((std::vector<int>{tab.stretch[0], tab.stretch[1], tab.stretch[2], tab.stretch[3]}),
              (std::vector<int>{30, 5, 9, 9}));
    EXPECT_EQ((std::vector<int>{tab.content[0], tab.content[1], tab.content[2], tab.content[3]}),
              (std::vector<int>{30, 2, 2, 2}));
    EXPECT_EQ(t.buttonParts[13].content[0], 35) << "the pressed print button";
    EXPECT_EQ(t.buttonParts[26].image, 11);
    EXPECT_EQ(t.buttonParts[30].image, 0);
    // The dialog set: "resizedlgmask" with borders 28, 17, 6, 17.
    ASSERT_EQ(t.regionPartCount, 7);
    EXPECT_EQ(t.regionParts[6].image, 4);
    EXPECT_EQ(t.regionParts[6].stretch[0], 28);
    EXPECT_EQ(t.regionParts[6].stretch[3], 17);
    EXPECT_STREQ(t.states[5].name, "printtemlate.jpg");
    EXPECT_EQ(t.stateItems[0].stringId, 275);
    EXPECT_EQ(t.stateItems[1].stringId, 276);
    // Alignment: the rows' own, and the default by icon.
    EXPECT_EQ(CaptionAlignment(*PrintComposedButton(38)), 5);
    SkinCompositeRecord row = *PrintComposedButton(38);
    row.format = 0;
    EXPECT_EQ(CaptionAlignment(row), 13);
    row.icon = -1;
    EXPECT_EQ(CaptionAlignment(row), 15);
}

TEST(PrintSkinTables, ThePickerKeepsItsFirstVisibleItemEven) {
    struct Case {
        int selected, first, visible, expected;
    } cases[] = {
        {2, 0, 6, 0},    // within the view, above its last row
        {4, 0, 6, 2},    // in the last row: one row pair further
        {5, 0, 6, 2},
        {9, 0, 6, 6},    // past the view: its row pair is shown, then the next
        {1, 4, 6, 0},    // before the view: its row comes first
        {6, 4, 6, 4},
        {3, 3, 6, 2},    // an odd first item is taken as its row
        {-1, 4, 6, 4},   // nothing selected
        {7, 4, 2, 6},    // one row on screen: the item's row
        {4, 4, 2, 4},
    };
    for (const Case& c : cases) {
        const int first = PickerFirstVisible(c.selected, c.first, c.visible);
        EXPECT_EQ(first, c.expected) << c.selected << " " << c.first << " " << c.visible;
        EXPECT_EQ(first % 2, 0);
    }
}

TEST(PrintSkinTables, AMovedControlShiftsItsRecordedRectangle) {
    struct Case {
        unsigned anchor;
        RECT rect;
        LayoutOffsets offsets;
    } cases[] = {
        {kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom, {15, 27, 65, 47}, {15, 27, -35, -53}},
        {kAnchorLeft | kAnchorTop, {10, 20, 65, 47}, {10, 20, -35, -53}},
        {kAnchorRight | kAnchorBottom, {15, 27, 60, 40}, {5, 13, -40, -60}},
        {0, {10, 20, 60, 40}, {10, 20, -40, -60}},
    };
    for (const Case& c : cases) {
        RECT rect = {10, 20, 60, 40};
        LayoutOffsets offsets = {10, 20, -40, -60};
        ShiftAnchoredRect(&rect, &offsets, 5, 7, c.anchor);
        EXPECT_TRUE(EqualRect(&rect, &c.rect)) << c.anchor << ": " << rect.left << "," << rect.top << ","
                                               << rect.right << "," << rect.bottom;
        EXPECT_EQ((std::vector<int>{offsets.left, offsets.top, offsets.right, offsets.bottom}),
                  (std::vector<int>{c.offsets.left, c.offsets.top, c.offsets.right, c.offsets.bottom}))
            << c.anchor;
    }
}

}  // namespace
}  // namespace print
