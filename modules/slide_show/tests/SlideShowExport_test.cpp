// The folder export: the folder names, the copies and their names, the
// player's configuration file, AutoRun.inf and the log, the space test,
// Escape and the failures.
#include "SlideShowTesting.h"

#include "PlayerConfig.h"
#include "slide_show/SlideShowExport.h"

#include "win32/headless_input.h"

#include <cstring>
#include <fstream>
#include <sstream>

using namespace slideshow_test;
using namespace slide_show;
namespace hl = lh::win32::headless;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeBytes(const fs::path& file, size_t size, char fill = 'x') {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(size, fill);
}

uint32_t u32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// The NUL-ended text of a fixed field, and whether the rest of it is zero.
std::string field(const std::string& bytes, size_t at, size_t size) {
    std::string text = bytes.substr(at, size);
    std::string name = text.c_str();
    EXPECT_EQ(text.find_first_not_of('\0', name.size()), std::string::npos) << name;
    return name;
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = sandbox() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        target = root / "target";
        host = root / "host";
        fs::create_directories(target);
        // The player and its first library are found under modules\browser\ too. The
        // codec's second spelling is left out: where names ignore case it is the first.
        for (int i = 0; i < kPlayerFileCount; ++i) {
            if (i == 4)
                continue;
            fs::path folder = i <= 1 ? host / "modules" / "browser" : host;
            writeBytes(folder / kPlayerFiles[i], 10 + i, static_cast<char>('A' + i));
        }
        SetExportEnvironmentForTesting({[this](const char*) { return freeBytes; },
                                        [this] { return windowsPath(host) + "\\"; }, {}});
        session = SlideShowSession::Instance();
        session->ClearPhotoList();
        session->SetPhotoFilter([](const char* path) {
            const char* dot = std::strrchr(path, '.');
            return dot && lstrcmpiA(dot, ".txt") != 0 ? 1 : 0;
        });
        options = SlideShowOptions{};
    }
    void TearDown() override {
        SetExportEnvironmentForTesting({});
        SlideShowSession::Destroy();
    }
    std::string photo(const std::string& relative, size_t size = 100) {
        writeBytes(root / "photos" / relative, size);
        return windowsPath(root / "photos" / relative);
    }
    int exportNow() {
        session->SetOptions(options, nullptr);
        return ExportSlideShow(windowsPath(target).c_str());
    }
    fs::path root, target, host;
    uint64_t freeBytes = uint64_t(1) << 40;
    SlideShowSession* session = nullptr;
    SlideShowOptions options{};
};

TEST_F(ExportTest, WritesTheFolderThePlayerReads) {
    const std::string first = photo("one/a.jpg", 100), second = photo("two/a.jpg", 200);
    const std::string music = photo("song.wav", 50);
    for (const std::string& p :
         {first, photo("notes.txt"), second, windowsPath(root / "photos" / "gone.jpg")})
        session->AddPhoto(p.c_str());
    options.playAudio = 1;
    lstrcpynA(options.audioFile, music.c_str(), MAX_PATH);

    ASSERT_EQ(exportNow(), kExportDone);
    const fs::path out = target / "Brelvix Slide Show";
    const fs::path dat = out / "dat";
    EXPECT_EQ(readAll(dat / "a.jpg").size(), 100u);
    EXPECT_EQ(readAll(dat / "a_0.jpg").size(), 200u);
    EXPECT_FALSE(fs::exists(dat / "notes.txt"));
    EXPECT_EQ(readAll(dat / "song.wav").size(), 50u);
    EXPECT_EQ(readAll(out / "Slideshow.exe"), std::string(10, 'A'));
    // The two spellings of the codec name one file where names ignore case.
    for (int i : {1, 2, 3, 5})
        EXPECT_EQ(readAll(out / kPlayerFiles[i]), std::string(10 + i, static_cast<char>('A' + i))) << i;
    EXPECT_EQ(readAll(out / "AutoRun.inf"), "[AutoRun]\r\nopen=SlideShow.EXE\r\nicon=SlideShow.EXE\r\n");

    // Every photo keeps a record, in list order; the ones not copied under their own name.
    const std::string cfg = readAll(dat / "slideshow.cfg");
    ASSERT_EQ(cfg.size(), 294u + 788u * 4);
    EXPECT_EQ(cfg.substr(0, 30), std::string("Brelvix SlideShow Config File") + '\0');
    EXPECT_EQ(u32(cfg, 30), 1u);
    EXPECT_EQ(field(cfg, 34, 260), "dat\\song.wav");
    const char* names[] = {"dat\\a.jpg", "dat\\notes.txt", "dat\\a_0.jpg", "dat\\gone.jpg"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(field(cfg, 294 + 788 * i, 780), names[i]);
        EXPECT_EQ(u32(cfg, 1074 + 788 * i), i < 3 ? 1u : 0u);
        EXPECT_EQ(u32(cfg, 1078 + 788 * i), 0u);
    }
    // The player reads back what the export wrote.
    PlayerConfig read;
    ASSERT_TRUE(ReadPlayerConfig((windowsPath(dat) + "\\").c_str(), &read));
    EXPECT_TRUE(read.playAudio);
    EXPECT_EQ(read.music, "dat\\song.wav");
    EXPECT_EQ(read.photos, std::vector<std::string>(std::begin(names), std::end(names)));
    EXPECT_EQ(read.skipped, 0);

    // The log: AutoRun.inf and the player first, then every file in the order written.
    const std::string o = windowsPath(out) + "\\", d = o + "dat\\";
    std::string expected = o + "AutoRun.inf\r\n" + o + "SlideShow.exe\r\n" + d + "a.jpg\r\n" + d + "a_0.jpg\r\n" +
                           d + "slideshow.cfg\r\n";
    for (int i = 1; i < kPlayerFileCount; ++i)
        expected += o + kPlayerFiles[i] + "\r\n";
    expected += d + "song.wav\r\n";
    const std::string log = readAll(dat / "SlideShow.log");
    EXPECT_EQ(log.substr(0, expected.size()), expected);
    // Whatever follows is the page images, under dat.
    std::istringstream rest(log.substr(expected.size()));
    for (std::string line; std::getline(rest, line);)
        EXPECT_TRUE(line == d + "page1.800\r" || line == d + "page2.800\r") << line;
}

TEST_F(ExportTest, EachExportGetsTheNextFreeFolder) {
    session->AddPhoto(photo("a.jpg").c_str());
    for (const char* name : {"Brelvix Slide Show", "Brelvix Slide Show1", "Brelvix Slide Show2"}) {
        ASSERT_EQ(exportNow(), kExportDone) << name;
        EXPECT_TRUE(fs::exists(target / name / "dat" / "a.jpg")) << name;
    }
    // A file of the name is taken too; a target with a trailing backslash joins the same way.
    std::ofstream(target / "Brelvix Slide Show3") << "x";
    char path[MAX_PATH];
    lstrcpynA(path, (windowsPath(target) + "\\").c_str(), MAX_PATH);
    ASSERT_EQ(CreateExportFolder(path, kExportFolderName), 1);
    EXPECT_EQ(std::string(path), windowsPath(target / "Brelvix Slide Show4") + "\\");
    EXPECT_TRUE(fs::is_directory(target / "Brelvix Slide Show4" / "dat"));

    char empty[MAX_PATH] = "";
    EXPECT_EQ(CreateExportFolder(empty, kExportFolderName), 0);
    EXPECT_EQ(CreateExportFolder(path, ""), 0);
}

TEST_F(ExportTest, NothingUsableLeavesTheFolderAndSaysSo) {
    session->AddPhoto(windowsPath(root / "photos" / "gone.jpg").c_str());
    session->AddPhoto(photo("notes.txt").c_str());
    EXPECT_EQ(exportNow(), kExportNothing);
    const fs::path out = target / "Brelvix Slide Show";
    for (const fs::path& kept : {out / "AutoRun.inf", out / "dat" / "SlideShow.log", out / "dat" / "slideshow.cfg",
                                 out / "Slideshow.exe", out / "JPEGCODEC.DLL"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_EQ(readAll(out / "dat" / "slideshow.cfg").size(), 294u + 788u * 2);

    // A player file missing from the installation fails an export whose photos copied.
    fs::remove(host / "OrloDll.dll");
    session->ClearPhotoList();
    session->AddPhoto(photo("a.jpg").c_str());
    EXPECT_EQ(exportNow(), kExportNothing);
    EXPECT_TRUE(fs::exists(target / "Brelvix Slide Show1" / "dat" / "a.jpg"));
}

TEST_F(ExportTest, TheSpaceTestCountsPhotosAndPlayingMusicInThousands) {
    session->AddPhoto(photo("a.jpg", 600).c_str());
    session->AddPhoto(photo("b.jpg", 300).c_str());
    const std::string music = photo("song.mp3", 100);
    lstrcpynA(options.audioFile, music.c_str(), MAX_PATH);
    options.playAudio = 1;
    session->SetOptions(options, nullptr);
    EXPECT_EQ(GetSlideShowDataSize(), 1000u);
    // Needed (1000 + 4000) / 1000 = 5: free 5999 bytes is 5 thousand, not enough.
    freeBytes = 5999;
    EXPECT_EQ(exportNow(), kExportNoSpace);
    EXPECT_FALSE(fs::exists(target / "Brelvix Slide Show"));
    freeBytes = 6000;
    EXPECT_EQ(exportNow(), kExportDone);

    // Music that does not play is neither counted nor copied, yet named in the cfg.
    options.playAudio = 0;
    session->SetOptions(options, nullptr);
    EXPECT_EQ(GetSlideShowDataSize(), 900u);
    freeBytes = 4900;  // (900 + 4000) / 1000 = 4 against 4: not enough
    ASSERT_EQ(exportNow(), kExportNoSpace);
    freeBytes = 5000;
    ASSERT_EQ(exportNow(), kExportDone);
    const fs::path dat = target / "Brelvix Slide Show1" / "dat";
    EXPECT_FALSE(fs::exists(dat / "song.mp3"));
    const std::string cfg = readAll(dat / "slideshow.cfg");
    EXPECT_EQ(u32(cfg, 30), 0u);
    EXPECT_EQ(field(cfg, 34, 260), "dat\\song.mp3");
}

TEST_F(ExportTest, EscapeCancelsAndRemovesTheFolder) {
    session->AddPhoto(photo("a.jpg").c_str());
    hl::keyDown(VK_ESCAPE);
    EXPECT_EQ(exportNow(), kExportCancelled);
    hl::keyUp(VK_ESCAPE);
    EXPECT_FALSE(fs::exists(target / "Brelvix Slide Show"));
    GetAsyncKeyState(VK_ESCAPE);  // forget the press
    EXPECT_EQ(exportNow(), kExportDone);
}

TEST_F(ExportTest, FailuresToMakeTheFolder) {
    session->AddPhoto(photo("a.jpg").c_str());
    session->SetOptions(options, nullptr);
    EXPECT_EQ(ExportSlideShow(windowsPath(root / "no" / "such").c_str()), kExportNoFolder);
    EXPECT_EQ(ExportSlideShow(nullptr), kExportNoFolder);
    // No photo at all: nothing to export, the empty folder stays.
    session->ClearPhotoList();
    EXPECT_EQ(exportNow(), kExportNothing);
}

TEST(SlideShowExportLog, DllsAreLoggedUnderTheRootOthersUnderDat) {
    fs::path dat = sandbox() / "log" / "show" / "dat";
    fs::remove_all(sandbox() / "log");
    fs::create_directories(dat);
    const std::string d = windowsPath(dat) + "\\", r = windowsPath(dat.parent_path()) + "\\";
    EXPECT_EQ(ExportRootOf(d.c_str()), r);
    ASSERT_EQ(WriteExportLog("SlideShow", d.c_str()), 1);
    for (const char* name : {"x.DLL", "page1.800", "noextension", "lib.dll.bak"})
        EXPECT_EQ(AppendExportLog(name, "SlideShow", d.c_str()), 1) << name;
    EXPECT_EQ(readAll(dat / "SlideShow.log"), r + "AutoRun.inf\r\n" + r + "SlideShow.exe\r\n" + r + "x.DLL\r\n" + d +
                                                  "page1.800\r\n" + d + "noextension\r\n" + d + "lib.dll.bak\r\n");
    EXPECT_EQ(AppendExportLog(nullptr, "SlideShow", d.c_str()), 0);
    EXPECT_EQ(AppendExportLog("a", "", d.c_str()), 0);
    EXPECT_EQ(AppendExportLog("a", "SlideShow", nullptr), 0);
    // A second start replaces the old log.
    ASSERT_EQ(WriteExportLog("SlideShow", d.c_str()), 1);
    EXPECT_EQ(readAll(dat / "SlideShow.log"), r + "AutoRun.inf\r\n" + r + "SlideShow.exe\r\n");
}

}  // namespace
