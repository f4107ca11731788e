// The photo strip's keys and the toolbar's usable controls.
#include <gtest/gtest.h>

#include "PhotoStripRules.h"

namespace print {
namespace {

// Feeds plain values to the two rule functions, so no window is needed. A key is looked at only
// when the strip has the focus; an arrow or Delete is then taken even where it can do nothing,
// such as Right on the last page, and the page is -1 unless a page is to be shown. The toolbar's
// state is worked out in the same way from three numbers.
TEST(PhotoStrip, KeysStepWithinThePagesOnlyWithTheFocus) {
    struct Case {
        UINT key;
        bool focused;
        int current, count;
        bool taken;
        StripAction action;
        int page;
    } cases[] = {
        {VK_RIGHT, true, 1, 3, true, StripAction::ShowPage, 2},
        {VK_RIGHT, true, 2, 3, true, StripAction::None, -1},  // the last page: nothing
        {VK_LEFT, true, 2, 3, true, StripAction::ShowPage, 1},
        {VK_LEFT, true, 0, 3, true, StripAction::None, -1},
        {VK_DELETE, true, 0, 1, true, StripAction::DeletePhoto, -1},
        {VK_DELETE, true, -1, 0, true, StripAction::None, -1},
        {VK_RIGHT, false, 0, 3, false, StripAction::None, -1},
        {'A', true, 0, 3, false, StripAction::None, -1},
        {VK_RIGHT, true, 0, 0, true, StripAction::None, -1},
    };
    for (const Case& c : cases) {
        StripKey k = PhotoStripKey(c.key, c.focused, c.current, c.count);
        SCOPED_TRACE(testing::Message() << "key " << c.key << " at " << c.current << " of " << c.count);
        EXPECT_EQ(k.taken, c.taken);
        EXPECT_EQ(k.action, c.action);
        EXPECT_EQ(k.page, c.page);
    }
}

TEST(PrintToolbar, NothingIsUsableWithoutPrintersAndPhotoButtonsFollowTheCell) {
    // The other two arguments are set, so it is the missing printer alone that turns the controls
    // off.
    ToolbarState none = PrintToolbarState(0, 1, 1);
    for (bool on : none.enabled)
        EXPECT_FALSE(on);
    ToolbarState idle = PrintToolbarState(1, 0, 0);
    EXPECT_TRUE(idle.enabled[kPortrait]);
    EXPECT_TRUE(idle.enabled[kLandscape]);
    EXPECT_FALSE(idle.enabled[kRotateLeft]);
    EXPECT_FALSE(idle.enabled[kDeletePhoto]);
    EXPECT_FALSE(idle.portrait);
    ToolbarState photo = PrintToolbarState(1, 1, 1);
    EXPECT_TRUE(photo.enabled[kRotateRight]);
    EXPECT_TRUE(photo.enabled[kDeletePhoto]);
    EXPECT_TRUE(photo.portrait);
}

}  // namespace
}  // namespace print
