// The mini browser's album in the running program on a private X server,
// docked beside the create module started with a folder of photos: every
// photo's thumbnail shows in the strip, and a click on one draws the
// selection's frame around that thumbnail only.
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

// From the main window's corner: the work area; the docked strip lies 11 to
// 116 pixels into it.
constexpr int kWorkLeft = 6, kWorkTop = 70, kStripLeft = 11, kStripRight = 116;
// The frame the album draws around a selected thumbnail.
constexpr uint32_t kSelectionFrame = 0x5860FF;
constexpr int kPhotos = 4;

uint32_t photoColour(int i) { return static_cast<uint32_t>((50 * i) << 16 | 90 << 8 | (230 - 45 * i)); }

}  // namespace

TEST(MiniAlbumProgram, AClickOnAThumbnailFramesItInTheDockedAlbumOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    // The photos lie outside the shared temporary folder, where other tests
    // make folders all the time: the docked tree follows the folder's ancestors.
    const fs::path folder =
        fs::path(LH_SCREENSHOT_DIR).parent_path() / "program_photos" / ("album_" + sandbox().filename().string());
    fs::create_directories(folder);
    struct Removed {
        fs::path path;
        ~Removed() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } removed{folder};
    for (int i = 1; i <= kPhotos; ++i) {
        Picture pic;
        pic.width = 320;
        pic.height = 240;
        pic.pixels.assign(320 * 240, photoColour(i));
        ASSERT_TRUE(writePng((folder / ("photo" + std::to_string(i) + ".png")).string(), pic));
    }
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    const int left = o.x + kWorkLeft + kStripLeft, right = o.x + kWorkLeft + kStripRight;
    const int top = o.y + kWorkTop, bottom = o.y + 640;

    Program p = start({"--module", "10", folder.string()},
                      {{"LH_DISPLAY", ""}, {"XDG_CONFIG_HOME", (sandbox() / "profile").string()}},
                      (sandbox() / "mini_album.log").string());
    Picture pic;
    std::vector<Box> thumbs;
    auto allThumbnails = [&] {
        pic = xs.grab();
        thumbs.clear();
        for (int i = 1; i <= kPhotos; ++i) {
            const Box b = nearBoxOf(pic, photoColour(i), left, top, right, bottom, 6);
            if (b.empty() || b.width() < 48 || b.height() < 36)
                return false;
            thumbs.push_back(b);
        }
        return true;
    };
    ASSERT_TRUE(waitFor(allThumbnails)) << readFile(p.outputFile);
    EXPECT_TRUE(boxOf(pic, kSelectionFrame, left, top, right, bottom).empty()) << "nothing is selected at first";

    // A click on the second thumbnail: the frame stands around it, and no
    // other thumbnail has one.
    const Box chosen = thumbs[1];
    ASSERT_EQ(xdo("mousemove " + std::to_string(chosen.centre().x) + " " + std::to_string(chosen.centre().y) +
                  " click 1"),
              0);
    Box frame;
    auto framed = [&] {
        pic = xs.grab();
        frame = boxOf(pic, kSelectionFrame, left, top, right, bottom);
        return !frame.empty() && frame.left < chosen.left && frame.right > chosen.right && frame.top < chosen.top &&
               frame.bottom > chosen.bottom;
    };
    EXPECT_TRUE(waitFor(framed)) << "the chosen thumbnail is framed\n" << readFile(p.outputFile);
    EXPECT_LT(frame.bottom, thumbs[2].top) << "only the chosen one";
    EXPECT_GT(frame.top, thumbs[0].bottom);
    xs.screenshot("glance_mini_album.png");

    ASSERT_EQ(xdo("key alt+F4"), 0);
    // Leaving asks nothing: no photo was changed.
    EXPECT_TRUE(waitForExit(p, std::chrono::seconds(30)).has_value()) << "the program ends";
    stop(p);
}
