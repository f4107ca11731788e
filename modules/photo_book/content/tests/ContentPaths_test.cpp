/*
 * Checks how content paths are turned into one another, how a binder picture is copied down a
 * page's left edge, and what the option panels report while closed. Most path cases are plain text
 * work on files that need not exist; the sibling and album cases first create real files in a
 * fresh folder. The content kind and the program folder are module-wide state, so a test that sets
 * one puts it back at its end.
 */
#include "Catalogs.h"
#include "ContentFixture.h"
#include "ContentPaths.h"
#include "ContentState.h"

#include "dib/PackedDib.h"

#include <gtest/gtest.h>

using namespace content_fixture;

namespace {

TEST(ContentPaths, ThemeItemsLayoutsAndThumbs) {
    char out[MAX_PATH];
    // The file name splits at the dash into theme and page, and the two folders above it (X and Y)
    // give way to Theme\Spring.
    ASSERT_EQ(folivra::ThemeItemToPagePath("C:\\P\\Contents\\Fv\\Land\\X\\Y\\Spring-Page1.jpg", out), 1);
    EXPECT_STREQ(out, "C:\\P\\Contents\\Fv\\Land\\Theme\\Spring\\Page1.vlf");
    EXPECT_EQ(folivra::ThemeItemToPagePath("", out), 0);

    ASSERT_EQ(folivra::ThemeNameOf("C:\\P\\Land\\Theme\\Spring\\Page1.vlf", out), 1);
    EXPECT_STREQ(out, "Spring");
    EXPECT_EQ(folivra::ThemeNameOf("C:\\P\\Land\\Layout\\2\\Spring-Page1.jpg", out), 0);
    EXPECT_EQ(folivra::RememberTheme("C:\\P\\Land\\Layout\\2\\Spring-Page1.jpg"), 0);
    EXPECT_EQ(folivra::ReadDefaultSetting("Theme"), "") << "a path without a theme writes nothing";

    // The content kind alone picks the subfolder: the same sea.jpg maps to Layout\sea.jpg for
    // layouts and Thumb\sea.jpg for backgrounds.
    folivra::SetContentKind(folivra::kKindLayouts);
    ASSERT_EQ(folivra::ThumbPathOf("C:\\P\\Bk\\sea.jpg", out), 1);
    EXPECT_STREQ(out, "C:\\P\\Bk\\Layout\\sea.jpg");
    folivra::SetContentKind(folivra::kKindBackgrounds);
    ASSERT_EQ(folivra::ThumbPathOf("C:\\P\\Bk\\sea.jpg", out), 1);
    EXPECT_STREQ(out, "C:\\P\\Bk\\Thumb\\sea.jpg");
    folivra::SetContentKind(folivra::kKindThemes);

    // Without a page to open there is no layout thumbnail.
    EXPECT_EQ(folivra::LayoutThumbPath("Z:\\none\\Theme\\Spring\\Page1.vlf", out), 0);
    // A page that cannot be opened gives -1, which keeps it apart from a count of zero.
    EXPECT_EQ(folivra::CountMaskLayers("Z:\\none\\Page1.vlf"), -1);
}

TEST(ContentPaths, CutPathLevelsNeverWritesBeforeTheString) {
    struct Case {
        const char* path;
        int n;
        const char* cut;
    } cases[] = {
        {"C:\\P\\Project\\Fv", 2, "C:\\P"},
        {"C:\\P\\Project\\Fv\\", 2, "C:\\P"},  // a trailing backslash is not a level
        {"C:\\P\\Project\\Fv", 1, "C:\\P\\Project"},
        {"C:\\P", 3, "C:\\P"},                 // fewer levels: left whole
        {"\\", 1, "\\"},
        {"", 2, ""},
        {"a", 1, "a"},
    };
    for (const Case& c : cases) {
        // Guard bytes on both sides show a write outside the string.
        char buffer[MAX_PATH + 2];
        // The string starts at buffer + 1, so buffer[0] is the byte a backward search for a
        // backslash would hit if it ran past the start, as it might for "" or "a".
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer + 1, c.path);
        folivra::CutPathLevels(buffer + 1, c.n);
        EXPECT_STREQ(buffer + 1, c.cut) << c.path << " " << c.n;
        EXPECT_EQ(buffer[0], '#') << c.path;
    }
}

TEST(ContentPaths, SiblingsAlbumsAndCovers) {
    const fs::path dir = freshFolder("content_paths");
    writePicture(dir / "Theme" / "Page1.bmp", 4, 4, 0);
    std::ofstream(dir / "a.FLS") << "x";
    char out[MAX_PATH];
    // The folder directly above the file is dropped: Theme\Cover\Page1.bmp is looked for as
    // Theme\Page1.bmp, and that path is what comes back.
    EXPECT_EQ(folivra::SiblingFileExists(winPath(dir / "Theme" / "Cover" / "Page1.bmp").c_str(), out), 1);
    EXPECT_EQ(std::string(out), winPath(dir / "Theme" / "Page1.bmp"));
    EXPECT_EQ(folivra::SiblingFileExists(winPath(dir / "Theme" / "Cover" / "Page2.bmp").c_str(), out), 0);
    // An album file has to exist and carry the extension in either letter case; its content is not
    // looked at, since this one holds just "x".
    EXPECT_EQ(folivra::IsAlbumFile(winPath(dir / "a.FLS").c_str()), 1);
    EXPECT_EQ(folivra::IsAlbumFile(winPath(dir / "b.fls").c_str()), 0);
    EXPECT_EQ(folivra::IsAlbumFile(winPath(dir / "Theme" / "Page1.bmp").c_str()), 0);
}

// The binder is repeated down the left edge, centred, one copy less when
// the rest is under half a binder.
TEST(BinderStrip, CopiesCentredDownTheLeftEdge) {
    HGLOBAL binder = OrloDibNew(10, 100, 24, 0, RGB(255, 0, 0));
    // With a binder 100 high, 1060 leaves a rest of 60, so all 10 copies stay and start at (1060 -
    // 1000) / 2 = 30. 1040 leaves 40, under half, so 9 copies start at (1040 - 900) / 2 = 70. A
    // page of 40 must end at 0 copies, not -1.
    struct Case {
        int height, copies, top;
    } cases[] = {{1000, 9, 50}, {1060, 10, 30}, {1040, 9, 70}, {40, 0, 20}};
    for (const Case& c : cases) {
        HGLOBAL page = OrloDibNew(30, c.height, 24, 0, RGB(0, 0, 255));
        HGLOBAL out = folivra::AttachBinderStripFrom(page, binder);
        // The page is freed before the result is read, so the result has to be a block of its own.
        GlobalFree(page);
        ASSERT_TRUE(out) << c.height;
        DibView v(out);
        EXPECT_EQ(v.width, 40);
        EXPECT_EQ(v.height, c.height);
        // Red rows of the binder column, from the top.
        int first = -1, red = 0;
        for (int y = 0; y < v.height; ++y) {
            const BYTE* p = v.rowFromTop(y);
            // Pixels are stored blue, green, red, so p[2] is red and p[0] is blue.
            if (p[2] == 255 && p[0] == 0) {
                ++red;
                if (first < 0)
                    first = y;
            }
        }
        EXPECT_EQ(red, c.copies * 100) << c.height;
        // Without copies no red row is found and first stays -1, so there is no top to compare.
        if (c.copies) {
            EXPECT_EQ(first, c.top) << c.height;
        }
        EXPECT_EQ(v.rowFromTop(0)[10 * 3], 255) << "the page starts right of the binder";
        EXPECT_EQ(v.rowFromTop(0)[10 * 3 + 2], 0);
        GlobalFree(out);
    }
    GlobalFree(binder);
    EXPECT_EQ(folivra::AttachBinderStripFrom(nullptr, nullptr), nullptr);
}

TEST(OptionPanels, ClosedPanelsAnswerAsNone) {
    EXPECT_EQ(folivra::IsEdgesChosen(), -1);
    EXPECT_EQ(folivra::GetCustomizeChoice(), 0);
    EXPECT_EQ(folivra::EnableFrameControls(1), 0);
    // The folder is given with its closing backslash, because the paths below are joined straight
    // onto it.
    folivra_testing::SetProgramFolder("C:\\P\\");
    char out[MAX_PATH];
    folivra::GetNoOptionPath(out);
    EXPECT_STREQ(out, "C:\\P\\Contents\\Project\\Edges\\NoOption.jpg");
    folivra::GetBinderPath(out);
    EXPECT_STREQ(out, "C:\\P\\Contents\\Fv\\Binder\\Binder-1.vlf");
    folivra_testing::SetProgramFolder(nullptr);
}

}  // namespace
