/*
 * Runs the catalog functions against small XML files written into scratch folders and compares the
 * strings they hand back. The lookup and item cases pass a file's path directly. The path and
 * choice cases point the program folder at a chosen root, so the functions work out the catalog's
 * place themselves. That root, the page orientation and the module's settings file are shared by
 * the whole process, so a case that changes them has to put them back before the next one runs.
 */
#include "Catalogs.h"
#include "ContentFixture.h"
#include "ContentState.h"

#include "project_engine/ProjectDialogs.h"
#include "support/Catalog.h"

#include <gtest/gtest.h>

using namespace content_fixture;

namespace {

// Any file already at `p` is overwritten. The stream is a temporary that closes at the end of its
// statement, so the whole catalog is on disk before the path is returned to a reader.
std::string writeCatalog(const fs::path& p, const std::string& entries) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "<?xml version=\"1.0\"?>\n<Themes>" << entries << "</Themes>\n";
    return winPath(p);
}

// Five entries but only four Names: "quiet" has none, so it adds no combo item. The items
// therefore number Spring Flowers 0, Named First 1, Travel 2 and the second Travel 3, which the
// preselection case below relies on.
const char kMixed[] =
    "<Theme><Path>spring</Path><Name>Spring Flowers</Name></Theme>"
    "<Theme><Name>Named First</Name><Path>first</Path></Theme>"
    "<Theme><Path>quiet</Path></Theme>"
    "<Theme><Path>travel</Path><Name>Travel</Name></Theme>"
    "<Theme><Path>again</Path><Name>Travel</Name></Theme>";

TEST(CatalogLookups, PathsAndNamesWhateverTheOrder) {
    const fs::path dir = freshFolder("catalog_lookups");
    const std::string xml = writeCatalog(dir / "Theme.xml", kMixed);
    struct Case {
        const char* name;
        int found;
        const char* path;
    } byName[] = {
        {"spring flowers", 1, "spring"},  // letter case aside
        {"Named First", 1, "first"},      // Name before Path
        {"Travel", 1, "travel"},          // two equal Names: the first one's Path
        {"Quiet", 0, ""},                 // an entry without a Name
        {"Unknown", 0, ""},
    };
    for (const Case& c : byName) {
        // The buffer starts as "x" so that a failed lookup has to empty it, not just return 0.
        char path[MAX_PATH] = "x";
        EXPECT_EQ(folivra::FindCatalogPath(xml.c_str(), path, c.name), c.found) << c.name;
        EXPECT_STREQ(path, c.path) << c.name;
    }
    // The other way round, a Name before its Path answers only for that Path.
    struct Back {
        const char* path;
        int found;
        const char* name;
    } byPath[] = {{"first", 1, "Named First"}, {"spring", 1, "Spring Flowers"}, {"travel", 1, "Travel"},
                  {"nothing", 0, ""}, {"quiet", 0, ""}};
    // "quiet" stands directly before an entry that has a Name. It must answer 0 and not run on
    // into "Travel".
    for (const Back& c : byPath) {
        char name[MAX_PATH] = "x";
        EXPECT_EQ(FindCatalogName(xml.c_str(), c.path, name), c.found) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
    char out[MAX_PATH] = "x";
    EXPECT_EQ(folivra::FindCatalogPath(winPath(dir / "none.xml").c_str(), out, "Travel"), 0);
    EXPECT_STREQ(out, "");
    const std::string broken = writeCatalog(dir / "broken.xml", "<Theme><Path>a</Path>");
    // The helper's closed file is replaced by one whose Theme and Themes tags stay open, so the
    // read fails on the XML itself.
    std::ofstream(dir / "broken.xml") << "<Themes><Theme><Path>a</Path>";
    EXPECT_EQ(folivra::FindCatalogPath(broken.c_str(), out, "a"), 0);
    folivra::CatalogItems items;
    EXPECT_FALSE(folivra::ReadCatalogItems(broken.c_str(), "", &items));
    EXPECT_TRUE(items.names.empty());
}

// The combo lists every entry's Name; the remembered Path preselects the item
// its entry added, and only when the Path stands before the Name.
TEST(CatalogItems, PreselectTheItemOfTheRememberedEntry) {
    const fs::path dir = freshFolder("catalog_items");
    const std::string xml = writeCatalog(dir / "Theme.xml", kMixed);
    const std::vector<std::string> names{"Spring Flowers", "Named First", "Travel", "Travel"};
    struct Case {
        const char* remembered;
        int selected;
    } cases[] = {
        {"", 0}, {"SPRING", 0}, {"travel", 2}, {"again", 3},
        {"first", 0},    // Name before Path: never preselected
        {"missing", 0},  // gone from the catalog
    };
    // The index counts listed Names, not entries: "again" is the fifth entry but selects item 3.
    // Item 0 is also the answer when nothing matches.
    for (const Case& c : cases) {
        folivra::CatalogItems items;
        ASSERT_TRUE(folivra::ReadCatalogItems(xml.c_str(), c.remembered, &items));
        EXPECT_EQ(items.names, names);
        EXPECT_EQ(items.selected, c.selected) << c.remembered;
    }
    // An entry without a Name before the remembered one moves no selection onto a neighbour.
    const std::string gap = writeCatalog(dir / "Gap.xml",
                                         "<Theme><Path>none</Path></Theme>"
                                         "<Theme><Path>a</Path><Name>A</Name></Theme>"
                                         "<Theme><Path>b</Path><Name>B</Name></Theme>");
    folivra::CatalogItems items;
    ASSERT_TRUE(folivra::ReadCatalogItems(gap.c_str(), "b", &items));
    EXPECT_EQ(items.names, (std::vector<std::string>{"A", "B"}));
    // "b" is the third entry but the second with a Name, so its item is 1.
    EXPECT_EQ(items.selected, 1);
}

// Orientation 0 leads to the Land folder and 1 to Port, while ClipArts stays under Common for
// both. The root is given with its trailing backslash, as the expected paths show none being
// added.
TEST(CatalogFiles, OrientationSwitchesThemeAndLayoutButNotClipArt) {
    folivra_testing::SetProgramFolder("C:\\P\\");
    char out[MAX_PATH];
    folivra::SetPageOrientation(0);
    folivra::CatalogFileOfKind("Theme", out);
    EXPECT_STREQ(out, "C:\\P\\Contents\\Fv\\Land\\Theme\\Theme.xml");
    folivra::CatalogFileOfKind("ClipArts", out);
    EXPECT_STREQ(out, "C:\\P\\Contents\\Common\\ClipArts\\ClipArts.xml");
    folivra::SetPageOrientation(1);
    folivra::CatalogFileOfKind("Theme", out);
    EXPECT_STREQ(out, "C:\\P\\Contents\\Fv\\Port\\Theme\\Theme.xml");
    folivra::CatalogFileOfKind("Layout", out);
    EXPECT_STREQ(out, "C:\\P\\Contents\\Fv\\Port\\Layout\\Layout.xml");
    folivra::CatalogFileOfKind("ClipArts", out);
    EXPECT_STREQ(out, "C:\\P\\Contents\\Common\\ClipArts\\ClipArts.xml");
    // The choice case below writes its catalog under Land without setting an orientation, so 0
    // must be in force when this one ends.
    folivra::SetPageOrientation(0);
    folivra_testing::SetProgramFolder(nullptr);

    EXPECT_STREQ(folivra::CatalogKindOfScreen("folivra_wizardb"), "Theme");
    EXPECT_STREQ(folivra::CatalogKindOfScreen("folivra_selectthemes"), "Theme");
    EXPECT_STREQ(folivra::CatalogKindOfScreen("folivra_selectclipart"), "ClipArts");
    EXPECT_STREQ(folivra::CatalogKindOfScreen("folivra_popup_custom"), "Layout");
}

TEST(CatalogChoice, StoredAsItsPathOrAsTheTextItself) {
    const fs::path dir = freshFolder("catalog_choice");
    folivra_testing::SetProgramFolder((winPath(dir) + "\\").c_str());
    writeCatalog(dir / "Contents/Fv/Land/Theme/Theme.xml", kMixed);
    // A text found as a Name is stored as that entry's Path; "My Own" is in no entry and is stored
    // unchanged.
    folivra::StoreCatalogChoice("Theme", "Named First");
    EXPECT_EQ(folivra::ReadDefaultSetting("Theme"), "first");
    folivra::StoreCatalogChoice("Theme", "My Own");
    EXPECT_EQ(folivra::ReadDefaultSetting("Theme"), "My Own");
    folivra_testing::SetProgramFolder(nullptr);
    // The choice sits in the module's settings file, which outlives the case:
    // it is taken out again for the cases that expect none.
    char ini[MAX_PATH] = "";
    GetModuleIniPath(ini);
    // A null value makes the Windows call delete the key, where an empty string would leave it
    // present.
    WritePrivateProfileStringA("DEFAULT", "Theme", nullptr, ini);
}

}  // namespace
