// On a private X server: a camera photo turned and saved on leaving keeps its
// camera data, with the orientation, the pixel size and the thumbnail of the
// saved picture (read back with exiftool).
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"
#include "exif/ExifFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

// From the main window's corner: the toolbar's "Rotate Left" button.
constexpr POINT kRotateLeft = {315, 97};

// A 400 x 300 packed DIB, 24 bits: a warm gradient.
HGLOBAL gradient() {
    // A DIB row must fill a multiple of four bytes. At 400 pixels the row is 1200 bytes, so no
    // padding is needed; another width may need some.
    const int w = 400, h = 300, stride = w * 3;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + stride * h);
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    BITMAPINFOHEADER head{};
    head.biSize = sizeof head;
    head.biWidth = w;
    head.biHeight = h;
    head.biPlanes = 1;
    head.biBitCount = 24;
    std::memcpy(p, &head, sizeof head);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p + sizeof head + y * stride + x * 3;
            // Bytes go blue, green, red. At the far corner (399, 299) they reach 139, 159 and 219,
            // so no channel wraps.
            px[0] = uint8_t(40 + y / 3), px[1] = uint8_t(60 + x / 4), px[2] = uint8_t(120 + x / 4);
        }
    GlobalUnlock(dib);
    return dib;
}

// The gradient's colour at (x, y) from the top, as 0xRRGGBB.
uint32_t photoAt(int x, int y) {
    // A positive biHeight stores the bottom row first, so y = 0 at the top is row 299, where blue
    // is 40 + 99 = 139.
    const int row = 299 - y;
    return uint32_t(120 + x / 4) << 16 | uint32_t(60 + x / 4) << 8 | uint32_t(40 + row / 3);
}

// Allows 12 steps per channel, since JPEG compression shifts colours a little. The casts to int
// let a difference go negative before abs.
bool near(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 12)
            return false;
    return true;
}

// Collects only the command's standard output. The exit status is dropped, and a failed popen
// gives an empty string, so callers must check for what they expect.
std::string output(const std::string& command) {
    std::string text;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, f))
            text += buffer;
        pclose(f);
    }
    return text;
}

// The tags exiftool reads from the photo, by name ("-s" names, "-n" numbers).
std::map<std::string, std::string> tagsOf(const fs::path& photo) {
    std::map<std::string, std::string> tags;
    std::istringstream in(output("exiftool -s -n -Make -Model -DateTimeOriginal -Orientation -ExifImageWidth "
                                 "-ExifImageHeight -ImageWidth -ImageHeight -ThumbnailImage '" +
                                 photo.string() + "'"));
    std::string line;
    while (std::getline(in, line)) {
        // Only the first colon splits the line, because a value such as 2026:05:01 10:20:30 has
        // colons of its own.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon), value = line.substr(colon + 1);
        // exiftool pads names with blanks to line up the colons; left in, they would make lookups
        // by plain tag name fail.
        name.erase(name.find_last_not_of(' ') + 1);
        value.erase(0, value.find_first_not_of(' '));
        tags[name] = value;
    }
    return tags;
}

}  // namespace

TEST(ExifKeptProgram, ATurnedCameraPhotoSavedOnLeavingKeepsItsCameraDataOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool") || !lh::testing::haveProgram("exiftool"))
        GTEST_SKIP() << "xdotool or exiftool is missing";
    const fs::path folder = sandbox() / "exif_kept_x11";
    fs::create_directories(folder);
    const fs::path photo = folder / "IMG_0001.JPG";
    HGLOBAL dib = gradient();
    ASSERT_EQ(g_ExifFile.CreateNewExifJPEG(windowsPath(photo).c_str(), dib, 90), 1);
    GlobalFree(dib);
    // The camera's data, as a camera writes them: sideways, with its size.
    ASSERT_EQ(lh::testing::runCommand("exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS 350D DIGITAL' "
                                      "'-DateTimeOriginal=2026:05:01 10:20:30' -Orientation#=6 "
                                      "-ExifImageWidth=400 -ExifImageHeight=300 '" + photo.string() + "'"),
              0);
    // Read before the program starts, because the save goes to this same path and the old values
    // are needed for comparison.
    const auto source = tagsOf(photo);
    ASSERT_EQ(source.at("Make"), "Canon");
    ASSERT_EQ(source.at("Orientation"), "6");

    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    // The window is centred on the screen; on a screen smaller than the default size, min makes
    // the offset 0.
    const POINT o{(w - std::min(host::kDefaultWidth, w)) / 2, (h - std::min(host::kDefaultHeight, h)) / 2};
    // The canvas's top-left, where a landscape and a portrait photo both start.
    const POINT inLandscape{o.x + 133 + 350, o.y + 123 + 40}, belowIt{o.x + 133 + 100, o.y + 123 + 350};
    Program p = start({"--module", "2", photo.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "exif_kept_x11.log").string());
    Picture before;
    ASSERT_TRUE(waitFor([&] {
        before = screen.grab();
        // An empty grab is ruled out before at() reads it. Column 350 exists only while the photo
        // is 400 wide, so this expects it unturned, despite orientation 6.
        return !before.pixels.empty() && near(before.at(inLandscape.x, inLandscape.y), photoAt(350, 40));
    })) << "the photo shows\n" << readFile(p.outputFile);
    ASSERT_EQ(xdo("mousemove " + std::to_string(o.x + kRotateLeft.x) + " " + std::to_string(o.y + kRotateLeft.y) +
                  " click 1"),
              0);
    ASSERT_TRUE(waitFor([&] {
        const Picture s = screen.grab();
        // Photo point (100, 350) lies below a 300-high landscape but inside a 400-high portrait,
        // so its colour changes once the turn shows.
        return !s.pixels.empty() && s.at(belowIt.x, belowIt.y) != before.at(belowIt.x, belowIt.y);
    })) << "the photo turns upright";

    // The tags must be read after this, since the file is saved only on leaving.
    EXPECT_TRUE(closeAnswering(p, "y").has_value()) << readFile(p.outputFile);

    const auto saved = tagsOf(photo);
    for (const char* tag : {"Make", "Model", "DateTimeOriginal"}) {
        // at() throws on a missing key, so presence is asserted first.
        ASSERT_TRUE(saved.count(tag)) << tag << " is kept\n" << output("exiftool '" + photo.string() + "'");
        EXPECT_EQ(saved.at(tag), source.at(tag)) << tag;
    }
    EXPECT_EQ(saved.at("ImageWidth"), "300") << "the turned picture was saved";
    EXPECT_EQ(saved.at("ImageHeight"), "400");
    // A leftover 6 would make viewers turn the already turned pixels again.
    EXPECT_EQ(saved.at("Orientation"), "1") << "stored as it is shown";
    // This size is a tag of its own, set to 400 x 300 above, so it can go stale even when the
    // picture's real size is right.
    EXPECT_EQ(saved.at("ExifImageWidth"), "300");
    EXPECT_EQ(saved.at("ExifImageHeight"), "400");
    ASSERT_TRUE(saved.count("ThumbnailImage")) << "a thumbnail of the saved picture";
    const std::string thumb = (folder / "thumb.jpg").string();
    // Extracted to its own file so that tagsOf reports the thumbnail's size instead of the
    // photo's.
    ASSERT_EQ(lh::testing::runCommand("exiftool -b -ThumbnailImage '" + photo.string() + "' > '" + thumb + "'"), 0);
    const auto small = tagsOf(thumb);
    // 300 x 400 scaled by 0.3 is 90 x 120; a thumbnail of the unturned photo would be wider than
    // high.
    EXPECT_EQ(small.at("ImageWidth"), "90");
    EXPECT_EQ(small.at("ImageHeight"), "120");
}
