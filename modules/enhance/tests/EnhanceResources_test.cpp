// "EnhanceRes.dll": its seven answers and what the enhance module's code
// asks of it.
#include "EnhanceIds.h"
#include "ResourceCheck.h"

#include <cstring>

namespace shell_test {

// Walks the font and constant entries by name through GetProcAddress, so an export that is renamed
// or dropped shows up here at run time, not when the test is linked.
TEST(EnhanceResources, FontAndConstantEntries) {
    HINSTANCE library = LoadBeside("EnhanceRes.dll");
    ASSERT_NE(library, nullptr);
    auto name = reinterpret_cast<const char* (*)()>(GetProcAddress(library, "ResFontName"));
    // A missing export yields -1 instead of a call through a null pointer. None of the values
    // expected below is -1, so a lost entry fails its own comparison and the rest still run.
    auto number = [&](const char* entry) {
        auto f = reinterpret_cast<int (*)()>(GetProcAddress(library, entry));
        return f ? f() : -1;
    };
    auto constant = reinterpret_cast<int (*)(int)>(GetProcAddress(library, "ResGetConst"));
    auto logFont = reinterpret_cast<LOGFONTA* (*)(LOGFONTA*, int)>(GetProcAddress(library, "ResLogFont"));
    ASSERT_TRUE(name && constant && logFont);
    EXPECT_STREQ(name(), "MS Sans Serif");
    EXPECT_EQ(number("ResFontSize"), 13);
    EXPECT_EQ(number("ResFontHeigh"), 14);
    EXPECT_EQ(number("ResFontOffsetV"), 0);
    EXPECT_EQ(number("ResFontSet"), 0);
    // The indices sit on both sides of 1 and 7, the two that give 13. Their neighbours 0, 2, 6 and
    // 8 must give 0, and so must the negative index.
    for (int i : {-1, 0, 1, 2, 6, 7, 8})
        EXPECT_EQ(constant(i), i == 1 || i == 7 ? 13 : 0) << i;
    struct Font {
        int index;
        LONG height, weight;
    };
    // Indices 9 and -1 lie outside the rows 0 to 3 and are expected to give the same height and
    // weight as row 0, 8 and 400.
    for (Font f : {Font{0, 8, 400}, Font{1, 8, 700}, Font{2, 18, 700}, Font{3, 6, 400}, Font{9, 8, 400},
                   Font{-1, 8, 400}}) {
        LOGFONTA font;
        // Filling the record with a non-zero byte exposes fields the entry leaves unwritten. On
        // zeroed memory the checks for a zero width, escapement, italic flag and character set
        // would pass even if nothing had been stored.
        std::memset(&font, 0x5A, sizeof font);
        ASSERT_EQ(logFont(&font, f.index), &font);
        EXPECT_EQ(font.lfHeight, f.height) << f.index;
        EXPECT_EQ(font.lfWeight, f.weight) << f.index;
        EXPECT_EQ(font.lfWidth, 0);
        EXPECT_EQ(font.lfEscapement, 0);
        EXPECT_EQ(font.lfItalic, 0);
        EXPECT_EQ(font.lfCharSet, 0);
        EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
    }
    FreeLibrary(library);
}

TEST(EnhanceResources, StringsMenusDialogsAndCursorsTheModuleUses) {
    HINSTANCE library = LoadBeside("EnhanceRes.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(StringOf(library, enhance::kStrTitle), "Lumenharbor");
    EXPECT_EQ(StringOf(library, enhance::kStrEditMenu), "&Edit");
    EXPECT_EQ(StringOf(library, enhance::kStrViewMenu), "&View");
    // The order of the placeholders is part of the contract: whoever formats this text has to pass
    // the number first and the string second.
    EXPECT_EQ(StringOf(library, 253), "%d Image File(s) Loaded - Active Image: %s");
    for (int id : enhance::kItemCaptions)
        EXPECT_FALSE(StringOf(library, id).empty()) << id;
    // The open filters: "All Image Files" first; GIF only in 362.
    for (int id : {enhance::kStrOpenFilter, enhance::kStrOpenFilterGif})
        EXPECT_EQ(StringOf(library, id).rfind("All Image Files|", 0), 0u) << id;
    EXPECT_EQ(StringOf(library, enhance::kStrOpenFilter).find("GIF"), std::string::npos);
    EXPECT_NE(StringOf(library, enhance::kStrOpenFilterGif).find("*.GIF"), std::string::npos);
    for (int id : {enhance::kStrSaveFilter, enhance::kStrSaveFilterGif, enhance::kStrPimHint})
        EXPECT_FALSE(StringOf(library, id).empty()) << id;

    // These comparisons cover order as well as content: moving an entry within a menu fails them,
    // and so does losing the 0 between 609 and 610.
    EXPECT_EQ(MenuEntries(library, enhance::kMenuRotate), (std::vector<UINT>{601, 602}));
    EXPECT_EQ(MenuEntries(library, enhance::kMenuOrder), (std::vector<UINT>{603, 604}));
    EXPECT_EQ(MenuEntries(library, enhance::kMenuCanvas), (std::vector<UINT>{605, 606, 607, 608, 609, 0, 610, 611}));
    EXPECT_EQ(StringOf(library, 356), "Please drag & drop or double click an image for editing");
    EXPECT_EQ(MenuEntries(library, enhance::kMenuSelectionTools),
              (std::vector<UINT>{40028, 40029, 40030, 40031, 0, 40032, 40033}));
    EXPECT_TRUE(DialogHasControl(library, enhance::kDialogPimNotice, 1));
    EXPECT_TRUE(DialogHasControl(library, enhance::kDialogPimWarning, enhance::kDialogPimCheck));
    // The cursors are looked up by integer id, so a cursor stored under another number comes back
    // null and the message names the id.
    for (int id : enhance::kCursors)
        EXPECT_NE(LoadCursorA(library, MAKEINTRESOURCEA(id)), nullptr) << id;
    FreeLibrary(library);
}

}  // namespace shell_test
