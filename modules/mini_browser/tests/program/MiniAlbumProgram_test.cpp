// The mini browser's album in the running program on a private X server,
// docked beside the create module started with a folder of photos: every
// photo's thumbnail shows in the strip, and a click on one draws the
// selection's frame around that thumbnail only. Then its "Auto hide" box
// floats it: the create module takes the whole work area, the panel hides
// once the pointer leaves it, and the handle that brings it back shows at the
// left edge.
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "StripPhotos.h"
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
using namespace glance_walk;

// The frame the album draws around a selected thumbnail; the album's
// background; the create module's left handle.
constexpr uint32_t kSelectionFrame = 0x5860FF, kAlbumBackground = 0xF4F6F8, kLeftHandle = 0xE5B68B;
// From the main window's corner: the "Auto hide" box below the album, a point
// on the create module's canvas, and where the left handle stands.
constexpr POINT kAutoHideBox = {29, 661}, kOnCanvas = {590, 370};
constexpr RECT kHandleArea = {0, 300, 30, 450};
constexpr int kPhotos = 4;
// How long a click on a thumbnail may go unframed before it is sent again:
// past the double-click time, so that the second click is a click of its own.
constexpr auto kClickWait = std::chrono::seconds(5);

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// A click with the pointer resting on the place first, as a person's.
int restingClick(int x, int y) {
    return xdo("mousemove " + at(x, y) + " sleep 0.3 mousemove_relative 1 0 sleep 0.3 click 1");
}

}  // namespace

TEST(MiniAlbumProgram, AClickFramesAThumbnailAndAutoHideFloatsTheAlbumOverTheModuleOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path folder = photoFolder("album", kPhotos);
    const RemovedFolder removed{folder};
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
    auto allThumbnails = [&] { return stripThumbnails(pic = xs.grab(), kPhotos, left, top, right, bottom, thumbs); };
    ASSERT_TRUE(waitFor(allThumbnails)) << readFile(p.outputFile);
    EXPECT_TRUE(boxOf(pic, kSelectionFrame, left, top, right, bottom).empty()) << "nothing is selected at first";

    // A click on the second thumbnail: the frame stands around it, and no
    // other thumbnail has one. A click the album did not take is sent again.
    const Box chosen = thumbs[1];
    Box frame;
    auto framed = [&] {
        pic = xs.grab();
        frame = boxOf(pic, kSelectionFrame, left, top, right, bottom);
        return !frame.empty() && frame.left < chosen.left && frame.right > chosen.right && frame.top < chosen.top &&
               frame.bottom > chosen.bottom;
    };
    if (!sendUntil([&] { return restingClick(chosen.centre().x, chosen.centre().y); }, framed, kClickWait)) {
        xs.screenshot("glance_mini_album_failed_x11.png");
        ADD_FAILURE() << "the chosen thumbnail is not framed\n" << readFile(p.outputFile);
    }
    EXPECT_LT(frame.bottom, thumbs[2].top) << "only the chosen one";
    EXPECT_GT(frame.top, thumbs[0].bottom);
    xs.screenshot("glance_mini_album.png");

    // Auto hide: the panel floats over the module, which takes the strip's
    // place; away from it, the panel hides and the left handle shows. The
    // box switches, so its click is sent once and its state waited for.
    ASSERT_EQ(restingClick(o.x + kAutoHideBox.x, o.y + kAutoHideBox.y), 0);
    ASSERT_EQ(xdo("mousemove " + at(o.x + kOnCanvas.x, o.y + kOnCanvas.y)), 0);
    Box handle;
    auto floating = [&] {
        pic = xs.grab();
        handle = nearBoxOf(pic, kLeftHandle, o.x + kHandleArea.left, o.y + kHandleArea.top, o.x + kHandleArea.right,
                           o.y + kHandleArea.bottom, 8);
        return boxOf(pic, kAlbumBackground, left, top, right, bottom).empty() && !handle.empty() &&
               handle.width() >= 6 && handle.height() >= 20;
    };
    EXPECT_TRUE(waitFor(floating)) << "the panel floats and hides, the left handle shows\n" << readFile(p.outputFile);
    for (int i = 1; i <= kPhotos; ++i)
        EXPECT_TRUE(nearBoxOf(pic, photoColour(i), left, top, right, bottom, 6).empty()) << "thumbnail " << i;
    xs.screenshot("create_frame_floating.png");

    // Leaving asks nothing: no photo was changed.
    EXPECT_EQ(closeAnswering(p, "n"), 0) << readFile(p.outputFile);
}
