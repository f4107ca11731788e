// The printer panels' rules: brand order, the hide options' moves, and the
// borderless and print matching boxes.
#include <gtest/gtest.h>

#include "PrinterPanelRules.h"

namespace print {
namespace {

using Brands = std::vector<std::string>;

// The generic brand is matched without regard to case and comes out in the spelling of the second
// argument. When the list lacks it, it is not added.
TEST(PrinterPanel, TheGenericBrandComesFirstAndTheOthersKeepTheirOrder) {
    EXPECT_EQ(OrderBrands({"Harbor", "printer papers", "Acme"}, "Printer Papers"),
              (Brands{"Printer Papers", "Harbor", "Acme"}));
    EXPECT_EQ(OrderBrands({"Zeta", "Acme"}, "Printer Papers"), (Brands{"Zeta", "Acme"}));
    EXPECT_EQ(OrderBrands({}, "Printer Papers"), Brands{});
}

// Labels 20 pixels apart, each with its box below; the borderless box under the brand box.
PrinterPanelPlaces Places() {
    // Rectangles are left, top, right, bottom. The label tops at 10, 60 and 130 give the distances
    // the hide options move things by: 50 for the printer pair and 70 for the brand group.
    PrinterPanelPlaces p;
    p.rect[kPrinterLabel] = {4, 10, 200, 24};
    p.rect[kPrinterCombo] = {4, 26, 200, 46};
    p.rect[kBrandLabel] = {4, 60, 200, 74};
    p.rect[kBrandCombo] = {4, 76, 200, 96};
    p.rect[kBorderlessBox] = {4, 100, 200, 116};
    p.rect[kNameLabel] = {4, 130, 200, 144};
    p.rect[kNameCombo] = {4, 146, 200, 166};
    return p;
}

// Hiding the printer moves everything below up by 60 - 10 = 50, so the name label goes from 130 to
// 80. Hiding the brand moves only the name pair, by 130 - 60 = 70, since the borderless box is
// hidden along with the brand. Both together give 130 - 50 - 70 = 10. Nothing lies below the name
// pair, so hiding it moves nothing.
TEST(PrinterPanel, HideOptionsHideTheirControlsAndMoveTheOnesBelowUp) {
    struct Case {
        int printer, brand, name;
        int brandLabelTop, borderlessTop, nameLabelTop, nameComboTop;
        bool printerShown, brandShown, nameShown;
    } cases[] = {
        {0, 0, 0, 60, 100, 130, 146, true, true, true},
        {1, 0, 0, 10, 50, 80, 96, false, true, true},
        {0, 1, 0, 60, 100, 60, 76, true, false, true},
        {1, 1, 0, 10, 50, 10, 26, false, false, true},
        {0, 0, 1, 60, 100, 130, 146, true, true, false},
    };
    for (const Case& c : cases) {
        PrinterPanelPlaces p = Places();
        ApplyHideOptions(&p, c.printer, c.brand, c.name);
        SCOPED_TRACE(testing::Message() << c.printer << c.brand << c.name);
        EXPECT_EQ(p.rect[kBrandLabel].top, c.brandLabelTop);
        EXPECT_EQ(p.rect[kBorderlessBox].top, c.borderlessTop);
        EXPECT_EQ(p.rect[kNameLabel].top, c.nameLabelTop);
        EXPECT_EQ(p.rect[kNameCombo].top, c.nameComboTop);
        // A move must shift top and bottom alike: the box was 166 - 146 = 20 high and stays so.
        EXPECT_EQ(p.rect[kNameCombo].bottom - p.rect[kNameCombo].top, 20);
        EXPECT_EQ(p.shown[kPrinterLabel], c.printerShown);
        EXPECT_EQ(p.shown[kPrinterCombo], c.printerShown);
        EXPECT_EQ(p.shown[kBrandCombo], c.brandShown);
        EXPECT_EQ(p.shown[kBorderlessBox], c.brandShown);
        EXPECT_EQ(p.shown[kNameCombo], c.nameShown);
    }
}

// The extension and a visible brand box decide whether the box is shown; a brand index other than
// 0 leaves it visible but disabled. A hidden box is never reported as ticked, even with borderless
// on.
TEST(PrinterPanel, TheBorderlessBoxNeedsTheExtensionAndTheBrandBox) {
    struct Case {
        int extension, hideBrand, brandIndex, borderless;
        bool shown, enabled, ticked;
    } cases[] = {
        {1, 0, 0, 1, true, true, true}, {1, 0, 2, 0, true, false, false}, {0, 0, 0, 1, false, false, false},
        {1, 1, 0, 1, false, false, false},
    };
    for (const Case& c : cases) {
        BoxState b = BorderlessBox(c.extension, c.hideBrand, c.brandIndex, c.borderless);
        EXPECT_EQ(b.shown, c.shown);
        EXPECT_EQ(b.enabled, c.enabled);
        EXPECT_EQ(b.ticked, c.ticked);
    }
}

// Update takes the hide option, the printer's capability and whether suitable photos are present.
// It returns true only at the moment a usable box is lost, so one PimBox must live through the
// whole sequence: each answer depends on the calls before it.
TEST(PrinterPanel, LosingPrintMatchingIsToldOnceAndTheBoxStaysHidden) {
    PimBox box;
    EXPECT_FALSE(box.Update(1, 1, 1)) << "hidden at set-up without a word";
    EXPECT_EQ(box.Shown(), 0);
    EXPECT_FALSE(box.Update(0, 1, 1));
    EXPECT_TRUE(box.State().shown);
    EXPECT_TRUE(box.State().enabled);
    EXPECT_TRUE(box.State().ticked);
    EXPECT_EQ(box.Use(0, 1), 1);
    box.SetTicked(false);
    EXPECT_FALSE(box.Update(0, 1, 1));
    EXPECT_FALSE(box.State().ticked) << "the user's choice stands while it stays usable";
    // Another printer without print matching.
    EXPECT_TRUE(box.Update(0, 0, 1));
    EXPECT_FALSE(box.State().shown);
    EXPECT_FALSE(box.Update(0, 0, 1)) << "told only once";
    EXPECT_EQ(box.Use(0, 0), 0);
    // Back on a capable printer the box is ticked again; without such photos it is disabled.
    EXPECT_FALSE(box.Update(0, 1, 1));
    EXPECT_TRUE(box.State().ticked);
    EXPECT_FALSE(box.Update(0, 1, 0));
    EXPECT_FALSE(box.State().enabled);
    EXPECT_EQ(box.Use(1, 1), 0) << "the option wins";
}

}  // namespace
}  // namespace print
