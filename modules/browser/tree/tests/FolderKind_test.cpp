// Which special folder an item stands for, by its path.
#include "TreeFixture.h"

#include "tree/TreeIds.h"
#include "util/BrowserFolders.h"

#include <cstdlib>

namespace tree_test {

using FolderKindTest = TreeFixture;

TEST_F(FolderKindTest, KindsOfTheAlbumInternetAndPdaFoldersAndOfMyDocuments) {
    // The variable has to be set by now, since building a path from a null pointer is undefined.
    fs::path documents = fs::path(std::getenv("XDG_DOCUMENTS_DIR"));
    MakeFolder(documents / "Brelvix Internet Files" / "news");
    MakeFolder(documents / "Brelvix PDA Files");
    MakeFolder(documents / "Trips");
    char albums[MAX_PATH] = "";
    ASSERT_EQ(browser::GetAlbumsTempFolder(albums), 1);
    CreateDirectoryA(albums, nullptr);
    // The test source gets the same folder that GetAlbumsTempFolder gave, so its node and the
    // working folder agree.
    setenv("TESTSOURCE_ALBUM_ROOTPATH", albums, 1);
    UsePlugins({"TestAlbumSource"});
    MakePanel();
    // The album source stands for the album working folder.
    EXPECT_EQ(Tree()->GetFolderKind(Tree()->FindSourceNode(browser::kStrAlbumPlugin), 0), 3);
    // Folders below My Documents, reached through its node.
    auto below = [&](std::initializer_list<const char*> names) {
        HTREEITEM item = Tree()->FindMyDocumentsNode();
        for (const char* name : names) {
            SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
            item = Tree()->FindChildItem(Control(), item, name, 1);
        }
        return item;
    };
    // With contains 1 a folder takes the kind of one above it: "news" is 4 through its parent, and
    // Trips is 1 for lying below My Documents. With contains 0 the same Trips is an ordinary 0.
    struct Case {
        HTREEITEM item;
        int contains, kind;
    } cases[] = {
        {below({"Brelvix Internet Files"}), 0, 4},
        {below({"Brelvix Internet Files", "news"}), 1, 4},
        {below({"Brelvix PDA Files"}), 0, 5},
        {below({"Trips"}), 1, 1},
        {below({"Trips"}), 0, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        ASSERT_NE(c.item, nullptr) << row;
        EXPECT_EQ(Tree()->GetFolderKind(c.item, c.contains), c.kind) << row;
        ++row;
    }
}

}  // namespace tree_test
