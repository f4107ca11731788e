// "CreateRes.dll" holds what the create module's code asks of it.
#include "CreateIds.h"
#include "ResourceCheck.h"

namespace shell_test {

TEST(CreateResources, StringsMenusDialogsAndCursorsTheModuleUses) {
    HINSTANCE library = LoadBeside("CreateRes.dll");
    ASSERT_NE(library, nullptr);
    for (int id : {create::kStrTitle, create::kStrHideMiniBrowser, create::kStrShowMiniBrowser, create::kStrEditMenu,
                   create::kStrViewMenu, create::kStrOpenFilter, create::kStrOpenFilterGif, create::kStrSaveFilter,
                   create::kStrSaveFilterGif, 598 /* the empty canvas's text */})
        EXPECT_FALSE(StringOf(library, id).empty()) << id;
    for (int id : create::kItemCaptions)
        EXPECT_FALSE(StringOf(library, id).empty()) << id;
    for (int id : create::kViewItemCaptions)
        EXPECT_FALSE(StringOf(library, id).empty()) << id;
    // The save filters put the layered format at entry 6 (7 with GIF): 2 texts an entry.
    auto entry = [&](int id, int n) {
        std::string s = StringOf(library, id);
        for (int i = 0; i < 2 * (n - 1); ++i)
            s = s.substr(s.find('|') + 1);
        return s.substr(0, s.find('|'));
    };
    EXPECT_EQ(entry(create::kStrSaveFilter, 6), "Layered image (*.vlf)");
    EXPECT_EQ(entry(create::kStrSaveFilterGif, 7), "Layered image (*.vlf)");

    // The toolbar's drop-downs: entry ids are the command + 291 (rotate left and
    // right 310/311, bring forward and send back 312/313); 5920 has a separator at 4.
    EXPECT_EQ(MenuEntries(library, create::kMenuRotate), (std::vector<UINT>{601, 602}));
    EXPECT_EQ(MenuEntries(library, create::kMenuOrder), (std::vector<UINT>{603, 604}));
    for (int id : {280, 281, 282, 283, 285, 286, 287, 288, 289, 309, 310, 311})
        EXPECT_FALSE(StringOf(library, id).empty()) << id;
    EXPECT_FALSE(MenuEntries(library, create::kMenuText).empty());
    EXPECT_EQ(MenuEntries(library, create::kMenuClipArt),
              (std::vector<UINT>{40028, 40029, 40030, 40031, 0, 40032, 40033}));
    EXPECT_TRUE(DialogHasControl(library, create::kDialogPimNotice, create::kDialogPimCheck));
    for (int id : create::kCursors)
        EXPECT_NE(LoadCursorA(library, MAKEINTRESOURCEA(id)), nullptr) << id;
    FreeLibrary(library);
}

}  // namespace shell_test
