// Loading the browse-source plug-ins: which libraries are kept, the names
// they are loaded by, and the entry points' defaults.
#include "TreeFixture.h"

#include "model/SourcePluginHost.h"
#include "tree/TreeIds.h"

namespace tree_test {

namespace {

using namespace browser;

std::string dataFile(const char* name) { return Host().dataFolder + name; }

}  // namespace

using SourcePluginTest = TreeFixture;

TEST_F(SourcePluginTest, OnlyConfirmedLibrariesStayAndShownRootsFollowHaveChild) {
    UsePlugins({"TestAlbumSource", "TestRefusedSource", "TestEmptySource", "TestRemovableSource"});
    SourcePluginHost host;
    EXPECT_EQ(host.Load(nullptr, nullptr), 1);
    // The refused one (ConfirmPhotoSourceID 2) leaves no record.
    EXPECT_EQ(host.FindByName("Refused Source"), -1);
    ASSERT_EQ(host.Count(), 3);
    struct Case {
        const char* name;
        int haveChild;
    } cases[] = {{"My Albums", 1}, {"Empty Source", 0}, {"Removable Disk", 1}};
    for (const Case& c : cases) {
        SourcePlugin* plugin = host.At(host.FindByName(c.name));
        ASSERT_NE(plugin, nullptr) << c.name;
        EXPECT_EQ(plugin->haveChild, c.haveChild) << c.name;
    }
    // Loading again adds nothing: one record per library.
    host.Load(nullptr, nullptr);
    EXPECT_EQ(host.Count(), 3);

    // Defaults of missing entry points: the album source has no bHaveChild, the card no bHaveSubFolder.
    HMODULE album = host.At(host.FindByName("My Albums"))->module;
    HMODULE card = host.At(host.FindByName("Removable Disk"))->module;
    EXPECT_EQ(SourcePluginHost::HaveChild(album), 1);
    EXPECT_EQ(SourcePluginHost::HaveSubFolder(card), 1);
    EXPECT_EQ(SourcePluginHost::NeverHaveChild(card), 0);
    EXPECT_EQ(SourcePluginHost::SaveAlbum(card, "x.fls"), 0);
    char icon[MAX_PATH] = "junk";
    EXPECT_EQ(SourcePluginHost::GetIconFileName(host.At(host.FindByName("Empty Source"))->module, icon, 0), 0);
    EXPECT_STREQ(icon, "");
}

TEST_F(SourcePluginTest, ThePllExtensionIsAddedOnlyWhenMissing) {
    UsePlugins({"TestAlbumSource", "TestEmptySource"});
    SourcePluginHost host;
    EXPECT_EQ(host.Load(nullptr, dataFile("TestAlbumSource").c_str()), 1);
    EXPECT_EQ(host.Load(nullptr, dataFile("TestEmptySource.pll").c_str()), 1);
    EXPECT_EQ(host.Count(), 2);
    // A bare name could be found anywhere on the search path: refused.
    EXPECT_EQ(host.Load(nullptr, "TestAlbumSource"), 0);
    EXPECT_EQ(host.Load(nullptr, dataFile("Missing").c_str()), 0);
}

TEST_F(SourcePluginTest, ItemSelected2IsCalledOnlyForANonzeroExtra) {
    UsePlugins({"TestSelected2Source"});
    SourcePluginHost host;
    host.Load(nullptr, nullptr);
    HMODULE module = host.At(host.FindByName("Second Source"))->module;
    ASSERT_NE(module, nullptr);
    char path[MAX_PATH] = "";
    ClearLog();
    EXPECT_EQ(SourcePluginHost::ItemSelected(module, "Second Source", nullptr, path, 0), 0);
    EXPECT_EQ(Log(), "");
    SourcePluginHost::ItemSelected(module, "Second Source", nullptr, path, 7);
    EXPECT_EQ(Log(), "SELECTED2 ItemSelected2 Second Source 7\n");
}

TEST_F(SourcePluginTest, ADataFolderOthersCanWriteLoadsNothing) {
    UsePlugins({"TestAlbumSource"});
    fs::permissions(Sandbox() / "data", fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
    SourcePluginHost host;
    EXPECT_EQ(host.Load(nullptr, nullptr), 1);
    EXPECT_EQ(host.Count(), 0);
    // Nor a file others can write, in a private folder.
    fs::permissions(Sandbox() / "data", fs::perms::owner_all);
    fs::permissions(Sandbox() / "data" / "TestAlbumSource.pll", fs::perms::owner_all | fs::perms::group_write);
    EXPECT_EQ(host.Load(nullptr, nullptr), 1);
    EXPECT_EQ(host.Count(), 0);
}

}  // namespace tree_test
