// The stand-alone player's own rules (where a photo goes, which files it
// shows) and the export that carries the built player: the folder it writes
// holds the player, which needs none of the suite's libraries.
#include "SlideShowTesting.h"

#include "SlideShowPlayer.h"
#include "slide_show/SlideShowExport.h"

#include "win32/headless_input.h"

#include <array>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace slideshow_test;
using namespace slide_show;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shared libraries a program asks the loader for.
std::vector<std::string> neededLibraries(const fs::path& program) {
    std::vector<std::string> names;
    FILE* pipe = popen(("readelf -d '" + program.string() + "'").c_str(), "r");
    if (!pipe)
        return names;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), line.size(), pipe)) {
        const std::string text = line.data();
        const size_t open = text.find("Shared library: ["), close = text.rfind(']');
        if (open != std::string::npos && close != std::string::npos)
            names.push_back(text.substr(open + 17, close - open - 17));
    }
    pclose(pipe);
    return names;
}

}  // namespace

TEST(StandalonePlayer, PhotosAreCentredAndShrunkToTheScreenNeverEnlarged) {
    struct Case {
        int w, h, W, H;
        RECT want;
    } cases[] = {
        {320, 240, 1024, 768, {352, 264, 672, 504}},    // smaller: its own size, centred
        {1024, 768, 1024, 768, {0, 0, 1024, 768}},      // the screen's size exactly
        {4000, 1000, 1024, 768, {0, 256, 1024, 512}},   // wide: the width meets the screen first
        {1000, 4000, 1024, 768, {416, 0, 608, 768}},    // tall: the height does
        {2000, 100, 1024, 768, {0, 358, 1024, 409}},    // 51.2 rows round to 51
        {100000, 1, 1024, 768, {0, 383, 1024, 384}},    // never thinner than one pixel
    };
    for (const Case& c : cases) {
        const RECT r = PlayerPhotoRect(c.w, c.h, c.W, c.H);
        EXPECT_EQ(r.left, c.want.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.want.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.want.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.w << "x" << c.h;
    }
}

TEST(StandalonePlayer, ItsFolderIsThatOfItsProgram) {
    EXPECT_EQ(PlayerFolderOf("Z:\\media\\Show\\Slideshow.exe"), "Z:\\media\\Show\\");
    EXPECT_EQ(PlayerFolderOf("E:\\Slideshow.exe"), "E:\\");
    EXPECT_EQ(PlayerFolderOf("Slideshow.exe"), "");
    EXPECT_EQ(PlayerFolderOf(nullptr), "");
}

TEST(StandalonePlayer, PhotosDecodeToTrueColourAndDamagedOnesAreRefused) {
    const std::string good = writePhoto("player_good.bmp", 30, 20);
    PlayerPhoto photo;
    ASSERT_TRUE(LoadPlayerPhoto(good, &photo));
    EXPECT_EQ(photo.header.biWidth, 30);
    EXPECT_EQ(photo.header.biHeight, 20);
    EXPECT_EQ(photo.header.biBitCount, 24);
    // Bottom-up rows: the first bytes are the photo's last row, blue first.
    const COLORREF corner = photoColour(0, 19);
    EXPECT_EQ(static_cast<uint8_t>(photo.bits[0]), GetBValue(corner));
    EXPECT_EQ(static_cast<uint8_t>(photo.bits[2]), GetRValue(corner));

    ShrinkPlayerPhoto(&photo, 15, 10);
    EXPECT_EQ(photo.header.biWidth, 15);
    EXPECT_EQ(photo.header.biHeight, 10);
    EXPECT_EQ(photo.bits.size(), size_t{48} * 10);  // rows padded to 4 bytes

    // Cut short, not a picture, empty, missing.
    const std::string bytes = readAll(sandbox() / "player_good.bmp");
    std::ofstream(sandbox() / "player_cut.bmp", std::ios::binary) << bytes.substr(0, 70);
    std::ofstream(sandbox() / "player_text.jpg", std::ios::binary) << "not a photo";
    std::ofstream(sandbox() / "player_empty.png", std::ios::binary);
    for (const char* name : {"player_cut.bmp", "player_text.jpg", "player_empty.png", "player_missing.bmp"})
        EXPECT_FALSE(LoadPlayerPhoto(windowsPath(sandbox() / name), &photo)) << name;
}

// A real export from the installation's folder: the built player is what the
// folder carries, and it asks for none of the suite's shared libraries, so
// the folder plays where the suite is not installed.
TEST(StandalonePlayer, TheExportCarriesThePlayerThatNeedsNoneOfTheSuitesLibraries) {
    const fs::path root = sandbox() / "player_export";
    fs::remove_all(root);
    fs::create_directories(root / "target");
    SetExportEnvironmentForTesting({{}, [] { return windowsPath(LHRES_DIST_DIR) + "\\"; }, {}});
    SlideShowSession* session = SlideShowSession::Instance();
    session->ClearPhotoList();
    session->AddPhoto(writePhoto("player_export_a.bmp", 40, 30).c_str());
    SlideShowOptions options{};
    session->SetOptions(options, nullptr);
    const int result = ExportSlideShow(windowsPath(root / "target").c_str());
    SetExportEnvironmentForTesting({});
    SlideShowSession::Destroy();
    ASSERT_EQ(result, kExportDone);

    const fs::path out = root / "target" / kExportFolderName;
    const fs::path player = out / "Slideshow.exe";
    ASSERT_TRUE(fs::exists(player));
    EXPECT_EQ(readAll(player), readAll(fs::path(LHRES_DIST_DIR) / "Slideshow.sse"));
    EXPECT_NE(fs::status(player).permissions() & fs::perms::owner_exec, fs::perms::none);
    const std::vector<std::string> needed = neededLibraries(player);
    ASSERT_FALSE(needed.empty());
    for (const std::string& library : needed)
        EXPECT_FALSE(fs::exists(fs::path(LHRES_DIST_DIR) / library)) << library << " is one of the suite's";
    for (const char* library : {"SlideshowRes.dll", "OrloDll.dll", "FpxCodec.dll", "JPEGCODEC.DLL"})
        EXPECT_TRUE(fs::exists(out / library)) << library;
}

// A folder the player cannot play says so: without its configuration, with
// a damaged one, or with no photo it can show (missing, not a picture, or a
// name that would leave the folder).
TEST(StandalonePlayer, AFolderItCannotPlayEndsWithAMessage) {
    namespace hl = lh::win32::headless;
    const fs::path root = sandbox() / "player_cannot";
    fs::remove_all(root);
    fs::create_directories(root / "dat");
    auto cfg = [&](const std::vector<std::string>& names) {
        std::string bytes(kCfgFixedSize, '\0');
        std::memcpy(bytes.data(), kCfgHeader, sizeof kCfgHeader);
        std::memcpy(bytes.data() + kCfgHeaderSize + 4, "dat\\", 4);
        for (size_t i = 0; i < names.size(); ++i) {
            std::string record(kCfgPhotoRecordSize, '\0');
            std::memcpy(record.data(), names[i].data(), names[i].size());
            record[kCfgPhotoNameSize] = i + 1 < names.size() ? 1 : 0;
            bytes += record;
        }
        std::ofstream(root / "dat" / "slideshow.cfg", std::ios::binary) << bytes;
    };
    std::ofstream(root / "dat" / "text.jpg", std::ios::binary) << "not a photo";
    writePhoto("player_cannot_outside.bmp", 8, 8);
    struct Case {
        const char* what;
        std::function<void()> make;
        int result;
        const char* says;
    } cases[] = {
        {"no configuration", [&] { fs::remove(root / "dat" / "slideshow.cfg"); }, 1, "slideshow.cfg"},
        {"a damaged one", [&] { std::ofstream(root / "dat" / "slideshow.cfg") << "Brelvix"; }, 1, "slideshow.cfg"},
        {"no photo to show",
         [&] { cfg({"dat\\gone.jpg", "dat\\text.jpg", "..\\player_cannot_outside.bmp"}); }, 2, "None of the photos"},
    };
    for (const Case& c : cases) {
        c.make();
        hl::clearPromptCalls();
        EXPECT_EQ(RunPlayer(windowsPath(root) + "\\", GetModuleHandleA(nullptr)), c.result) << c.what;
        const std::vector<hl::PromptCall> calls = hl::promptCalls();
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_NE(calls[0].text.find(c.says), std::string::npos) << c.what << ": " << calls[0].text;
    }
}
