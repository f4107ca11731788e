// A layout page written as a layered file and loaded back becomes slots.
#include "LayoutFixture.h"
#include "PageFixture.h"
#include "ProjectFixture.h"
#include "project_engine/PageModel.h"

#include <gtest/gtest.h>

using namespace page_fixture;
using namespace project_fixture;

TEST(LayoutPage, LoadsAndNormalisesIntoSlots) {
    const fs::path dir = freshFolder("layout");
    const std::string path = winPath(dir / "Two.vlf");
    ASSERT_TRUE(layout_fixture::WriteLayoutPage(path.c_str(), layout_fixture::TwoSlotLayout(400, 300)));
    HGLOBAL page = OrloOpenFileAsImage(path.c_str(), 0, nullptr);
    ASSERT_TRUE(page);
    ASSERT_EQ(NormalizeLayerNames(page), 1);
    // Each slot takes three layers, caption, mask and photo from the top, so the second slot's
    // photo is at 3 + 2 = 5.
    EXPECT_EQ(FindPhotoSlot(page, 2), 5);
    EXPECT_EQ(FindMask(page, 2), 4);
    EXPECT_EQ(FindCaption(page, 1), 0);
    Locked l(page);
    EXPECT_EQ(l->layerCount, 7);
    EXPECT_EQ(l->activeLayer, 2);
    // The last field is x, y from the bottom, width and height. On the page 300 high, the slot's
    // top edge is 300 - 95 - 180 = 25 rows down.
    EXPECT_STREQ(l->layers[2].name, "My Photo-1//////Type_NoDel//25,95,165,180");
    EXPECT_STREQ(l->layers[1].name, "Mask-1//////Type_Cont//");
    EXPECT_EQ(l->layers[1].type, ORLO_LAYER_MASKSHAPE);
    EXPECT_STREQ(l->layers[6].name, "background//////Type_Cont//");
}
