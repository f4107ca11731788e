// The tree after photos were copied into a folder from the photo list: the
// pictures' source node is opened, so that the folder of the copies shows.
#include "TreeFixture.h"

#include "model/PhotoList.h"
#include "model/SourcePluginHost.h"
#include "support/ModuleShell.h"

#include <cstdlib>
#include <fstream>

namespace tree_test {

namespace {

// The list's host: its folder tree is the fixture's control.
class TreeHost : public browser::PhotoListHost {
public:
    explicit TreeHost(HWND tree) : tree_(tree) {}
    HWND ModuleWindow() override { return nullptr; }
    HWND ActiveScreen() override { return nullptr; }
    HWND FolderTreeWindow() override { return tree_; }
    void ShowStatus(const char*) override {}
    void Busy(int) override {}

private:
    HWND tree_;
};

}  // namespace

using TreeAfterCopyTest = TreeFixture;

TEST_F(TreeAfterCopyTest, CopyingPhotosToAFolderOpensThePicturesSourceNode) {
    char name[MAX_PATH] = "";
    ASSERT_GT(ResLibrary::LoadString(91, name, MAX_PATH), 0);
    // String 91 is kStrMyPictures. Giving the album source this name makes it the pictures'
    // source, and it must be set before the plug-in is loaded.
    setenv("TESTSOURCE_ALBUM_NAME", name, 1);
    UsePlugins({"TestAlbumSource"});
    MakePanel();
    browser::SourcePluginHost& plugins = browser::SourcePlugins();
    SourcePlugin* source = plugins.At(plugins.FindByName(name));
    ASSERT_TRUE(source && source->rootItem);
    // Collapsed beforehand, since an item already open would let the final check pass without the
    // copy doing anything.
    SendMessageA(Control(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(source->rootItem));
    auto expanded = [&] {
        return (SendMessageA(Control(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(source->rootItem),
                             TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    };
    ASSERT_FALSE(expanded());

    fs::path photos = DriveC() / "Shots";
    MakeFolder(photos);
    fs::path ppm = Sandbox() / "shot.ppm";
    // A binary PPM of 8 by 6 pixels with three bytes each, 144 bytes in all, which cjpeg turns
    // into the photo to be listed.
    std::ofstream(ppm, std::ios::binary) << "P6\n8 6\n255\n" << std::string(8 * 6 * 3, '\x50');
    ASSERT_EQ(std::system(("cjpeg -outfile '" + (photos / "a.jpg").string() + "' '" + ppm.string() + "'").c_str()), 0);
    TreeHost host(Control());
    browser::PhotoList list;
    list.SetHost(&host);
    list.viewMode = 3;
    list.SetFolder("C:\\Shots");
    list.StartScan(1);
    // The scan needs messages pumped to finish. The bound of 2000 rounds of 5 ms gives it at least
    // ten seconds before the count below fails.
    for (int i = 0; i < 2000 && list.IsScanning(); ++i) {
        Pump();
        Sleep(5);
    }
    ASSERT_EQ(list.GetCount(), 1);
    // Stands in for the real copy and reports success without touching the disk, so C:\Copies need
    // not exist.
    browser::SetCopyPhotosToFolder([](const std::vector<std::string>&, const char*, int) { return 1; });
    EXPECT_EQ(list.CopyToFolder("C:\\Copies"), 1);
    // The replacement and the environment variable outlast this test, so both are taken back.
    browser::SetCopyPhotosToFolder(nullptr);
    EXPECT_TRUE(expanded());
    unsetenv("TESTSOURCE_ALBUM_NAME");
}

}  // namespace tree_test
