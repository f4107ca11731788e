// On a private X server: a photo carrying print-matching data shows the
// indicator at the canvas's bottom-right corner, the pointer resting on it
// opens the notice that explains it beside the indicator, and a click or the
// pointer leaving closes the notice again.
#include "../../../../platform/exif/tests/ExifTestFiles.h"
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"
#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kPhoto = 0x3C965A;

// An 800 x 600 JPEG of one colour whose Exif block holds a print-matching
// block (tag 0xC4A5, "PrintIM" and its version).
fs::path pimPhoto(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path photo = folder / "pim.jpg";
    HGLOBAL dib = OrloDibNew(800, 600, 24, 2835, RGB(kPhoto >> 16, kPhoto >> 8 & 0xFF, kPhoto & 0xFF));
    EXPECT_NE(OrloDumpJpgFile(windowsPath(photo).c_str(), dib, 95, 0), 0);
    GlobalFree(dib);
    std::ifstream in(photo, std::ios::binary);
    const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::vector<uint8_t> block(32, 0);
    std::memcpy(block.data(), "PrintIM\0" "0300", 12);
    const auto out = exiftest::withSegment(jpeg, exiftest::exifSegment({{0xC4A5, 7, 32, block}}, {}));
    std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return photo;
}

// The product's settings turn print matching off. The run uses a program
// folder of its own: the program linked in, every other installed file
// reached through a link, and product settings with print matching on.
fs::path programWithPrintMatching(const fs::path& folder) {
    const fs::path exe = LH_LUMENHARBOR, dist = exe.parent_path();
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(dist)) {
        const fs::path name = entry.path().filename();
        if (name != exe.filename() && name != "Lumenharbor.set")
            fs::create_symlink(entry.path(), folder / name);
    }
    std::error_code linked;
    fs::create_hard_link(exe, folder / exe.filename(), linked);
    if (linked)
        fs::copy_file(exe, folder / exe.filename());
    std::ifstream in(dist / "Lumenharbor.set");
    std::string settings((std::istreambuf_iterator<char>(in)), {});
    const size_t at = settings.find("NoPIM=1");
    EXPECT_NE(at, std::string::npos) << "the product's setting";
    if (at != std::string::npos)
        settings.replace(at, 7, "NoPIM=0");
    std::ofstream(folder / "Lumenharbor.set") << settings;
    return folder / exe.filename();
}

bool near(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 10)
            return false;
    return true;
}

}  // namespace

TEST(PimNoticeProgram, ThePointerOnThePrintMatchingIndicatorOpensItsNoticeOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path photo = pimPhoto(sandbox() / "pim_notice");
    const fs::path program = programWithPrintMatching(sandbox() / "pim_program");
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const int ox = (w - std::min(host::kDefaultWidth, w)) / 2, oy = (h - std::min(host::kDefaultHeight, h)) / 2;
    // The photo shows at half size from (133, 123) of the main window; the
    // indicator stands in its bottom-right corner, 2 pixels in.
    const POINT indicator{ox + 133 + 400 - 10, oy + 123 + 300 - 10};
    Program p = startProgram(program.string(), {"--module", "10", photo.string()}, {{"LH_DISPLAY", ""}},
                             (sandbox() / "pim_notice.log").string());
    auto photoShows = [&] { return near(screen.pixel(w / 2, h / 2), kPhoto); };
    ASSERT_TRUE(waitFor([&] { return near(screen.pixel(ox + 180, oy + 390), kPhoto); })) << readFile(p.outputFile);
    // Opening the photo warns once, in a box over the screen's middle.
    ASSERT_TRUE(waitFor([&] { return !photoShows(); })) << "the warning on opening";
    ASSERT_EQ(xdo("key Return"), 0);
    ASSERT_TRUE(waitFor(photoShows)) << "the warning is answered";
    // The pointer over the photo, away from the indicator; then the screen
    // as it stands once it stops changing.
    ASSERT_EQ(xdo("mousemove " + std::to_string(ox + 300) + " " + std::to_string(oy + 300)), 0);
    auto settledPicture = [&] {
        Picture last = screen.grab();
        for (int i = 0; i < 60; ++i) {
            xdo("sleep 0.25");
            Picture now = screen.grab();
            if (now.pixels == last.pixels)
                return now;
            last = std::move(now);
        }
        return last;
    };
    const Picture before = settledPicture();
    ASSERT_FALSE(before.pixels.empty());

    // What differs from `before` around the indicator: how many pixels, and their bounds.
    struct Change {
        int count = 0;
        RECT bounds{1 << 20, 1 << 20, -1, -1};
    };
    auto change = [&] {
        Change c;
        const Picture now = screen.grab();
        if (now.width != before.width || now.height != before.height)
            return c;
        for (int y = std::max(0, int(indicator.y) - 250); y < std::min(now.height, int(indicator.y) + 100); ++y)
            for (int x = std::max(0, int(indicator.x) - 350); x < std::min(now.width, int(indicator.x) + 350); ++x)
                if (now.at(x, y) != before.at(x, y)) {
                    ++c.count;
                    c.bounds = {std::min<LONG>(c.bounds.left, x), std::min<LONG>(c.bounds.top, y),
                                std::max<LONG>(c.bounds.right, x + 1), std::max<LONG>(c.bounds.bottom, y + 1)};
                }
        return c;
    };
    ASSERT_EQ(xdo("mousemove " + std::to_string(indicator.x - 2) + " " + std::to_string(indicator.y - 2) +
                  " sleep 0.2 mousemove " + std::to_string(indicator.x) + " " + std::to_string(indicator.y)),
              0);
    Change notice;
    ASSERT_TRUE(waitFor([&] { return (notice = change()).count > 8000; })) << "the notice opens\n"
                                                                         << readFile(p.outputFile);
    // A box of its own size, beside the indicator.
    const RECT& b = notice.bounds;
    EXPECT_GE(b.right - b.left, 200);
    EXPECT_GE(b.bottom - b.top, 40);
    EXPECT_LT(std::abs(int(b.right) - int(indicator.x)), 250);
    EXPECT_LT(std::abs(int(b.bottom) - int(indicator.y)), 120) << b.left << "," << b.top << " " << b.right << ","
                                                              << b.bottom;
    screen.screenshot("create_pim_notice_x11.png");

    // A click on the notice (its OK) closes it, and the canvas shows again as before.
    auto moveTo = [&](int x, int y) { return xdo("mousemove " + std::to_string(x) + " " + std::to_string(y)); };
    // How much of the notice's box differs from what it covered (by more than
    // a few levels: the canvas repaints itself once the notice is gone).
    auto differingInTheBox = [&] {
        const Picture now = screen.grab();
        if (now.width != before.width || now.height != before.height)
            return -1;
        int differing = 0;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                differing += !near(now.at(x, y), before.at(x, y));
        return differing;
    };
    auto closed = [&] {
        const int differing = differingInTheBox();
        return differing >= 0 && differing < 20;
    };
    auto shows = [&] { return differingInTheBox() > 5000; };
    ASSERT_EQ(moveTo(b.right - 30, b.bottom - 18), 0);
    ASSERT_EQ(xdo("click 1"), 0);
    ASSERT_TRUE(waitFor(closed)) << "OK closes the notice\n" << readFile(p.outputFile);

    // The program goes on: resting on the indicator again opens the notice
    // again, and the pointer leaving it for the photo closes it.
    ASSERT_EQ(moveTo(indicator.x - 2, indicator.y - 2), 0);
    ASSERT_EQ(moveTo(indicator.x, indicator.y), 0);
    ASSERT_TRUE(waitFor(shows)) << "the notice opens again";
    ASSERT_EQ(moveTo(ox + 300, oy + 300), 0);
    ASSERT_TRUE(waitFor(closed)) << "the pointer leaving closes the notice\n" << readFile(p.outputFile);
    EXPECT_TRUE(near(screen.pixel(ox + 180, oy + 390), kPhoto));
    stop(p);
}
