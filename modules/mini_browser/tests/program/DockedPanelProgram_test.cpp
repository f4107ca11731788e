// The mini browser docked beside the create and the enhance module in the
// running program on a private X server, started with a folder of photos:
// the album pane shows the folder's thumbnails whole inside the docked strip,
// and the tree pane shows the chosen folder's label, not only its lines.
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "StripPhotos.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using namespace glance_walk;

// The folder tab, in the strip.
constexpr POINT kFolderTab = {26, 14};

Box nearBox(const Picture& pic, uint32_t colour, int x0, int y0, int x1, int y1, int tolerance) {
    return nearBoxOf(pic, colour, x0, y0, x1, y1, tolerance);
}

struct Module {
    const char* number;
    const char* name;
};

}  // namespace

TEST(DockedMiniBrowser, ThumbnailsAndTheChosenFolderShowWholeInTheStripOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    constexpr int kPhotos = 6;
    const fs::path folder = photoFolder("docked", kPhotos);
    const RemovedFolder removed{folder};
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    const int left = o.x + kWorkLeft + kStripLeft, right = o.x + kWorkLeft + kStripRight;
    const int top = o.y + kWorkTop, bottom = o.y + 700;
    fs::create_directories(LH_SCREENSHOT_DIR);

    for (const Module& m : {Module{"10", "create"}, Module{"2", "enhance"}}) {
        SCOPED_TRACE(m.name);
        const fs::path profile = sandbox() / (std::string("profile_") + m.name);
        Program p = start({"--module", m.number, folder.string()},
                          {{"LH_DISPLAY", ""},
                           {"XDG_CONFIG_HOME", profile.string()}},
                          (sandbox() / (std::string(m.name) + "_docked.log")).string());
        // Every photo's thumbnail, whole and of a size one can tell apart, inside the strip.
        Picture pic;
        std::vector<Box> thumbs;
        auto allThumbnails = [&] { return stripThumbnails(pic = xs.grab(), kPhotos, left, top, right, bottom, thumbs); };
        if (!waitFor(allThumbnails)) {
            xs.screenshot(std::string(m.name) + "_mini_browser_failed_x11.png");
            ADD_FAILURE() << readFile(p.outputFile);
        }
        for (const Box& b : thumbs) {
            EXPECT_GT(b.left, left + 2);
            EXPECT_LT(b.right, right - 4) << "a thumbnail runs out of the strip";
        }
        xs.screenshot(std::string(m.name) + "_mini_browser_x11.png");
        // The album as its cells drew the thumbnails when they arrived: nothing here repaints it.
        if (std::string(m.name) == "create")
            xs.screenshot("glance_mini_album_late_x11.png");

        // The folder tab: the tree, scrolled so that the chosen folder's
        // highlighted label stands inside the strip.
        ASSERT_EQ(xdo("mousemove " + std::to_string(left + kFolderTab.x) + " " + std::to_string(top + kFolderTab.y) +
                      " click 1"), 0);
        Box label;
        auto labelShown = [&] {
            pic = xs.grab();
            // The selection's face, unfocused (button face) or focused (highlight).
            for (uint32_t face : {0xD4D0C8u, 0x0A246Au}) {
                label = nearBox(pic, face, left, top + 30, right - 16, bottom - 40, 0);
                if (!label.empty() && label.width() >= 30 && label.height() >= 10)
                    return true;
            }
            return false;
        };
        if (!waitFor(labelShown)) {
            xs.screenshot(std::string(m.name) + "_mini_browser_tree_failed_x11.png");
            ADD_FAILURE() << "no folder label in the tree\n" << readFile(p.outputFile);
        }
        EXPECT_LT(label.right, right - 16);
        for (int i = 1; i <= kPhotos; ++i)
            EXPECT_TRUE(nearBox(pic, photoColour(i), left, top, right, bottom, 6).empty()) << "the album stays shown";
        xs.screenshot(std::string(m.name) + "_mini_browser_tree_x11.png");

        ASSERT_EQ(xdo("key alt+F4"), 0);
        // Leaving asks nothing: no photo was changed.
        if (!waitForExit(p, std::chrono::seconds(30)))
            ADD_FAILURE() << "the program did not end";
        stop(p);
    }
}
