// The disc layout of a slide show: the staging files and every file handed
// to the disc library, with its folder and name on the disc.
#include "SlideShowTesting.h"

#include "slide_show/DiscRecorder.h"
#include "slide_show/SlideShowExport.h"
#include "util/BrowserFolders.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

using namespace slideshow_test;
using namespace slide_show;

namespace {

// One call to the library's AddFile, without its last argument.
struct Added {
    std::string source, folder, name;
    bool operator==(const Added&) const = default;
};
// The scripted AddFile cannot capture the fixture, so it reaches the list through this pointer,
// set in SetUp and cleared in TearDown.
std::vector<Added>* g_added = nullptr;
int g_refuseAt = -1;  // the call the library refuses, -1 none

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DiscLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = sandbox() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root / "user");
        fs::create_directories(root / "photos");
        // Only AddFile is filled in, as building the layout is expected to call nothing else in
        // the library.
        library = DiscLibrary{};
        library.AddFile = [](const char* source, const char* folder, const char* name, int) {
            // The call is recorded before it is judged, so a refused file is also in the list. The
            // number compared on the next line therefore counts from 0: refusing at 6 leaves seven
            // entries.
            g_added->push_back({source, folder, name});
            return static_cast<int>(g_added->size()) - 1 == g_refuseAt ? 0 : 1;
        };
        g_added = &added;
        g_refuseAt = -1;
        SetDiscLibraryForTesting(&library);
        // The host folder ends in a backslash because the file names are joined to it directly;
        // the user folder is given without one.
        host = windowsPath(root / "host") + "\\";
        SetExportEnvironmentForTesting({{}, [this] { return host; }, [this] { return windowsPath(root / "user"); }});
        session = SlideShowSession::Instance();
        session->ClearPhotoList();
        // Files with ".txt" in their path are turned down by the filter. They can still be put on
        // the session's list, which is how a listed but unplaced photo is tested.
        session->SetPhotoFilter([](const char* path) { return std::strstr(path, ".txt") ? 0 : 1; });
    }
    void TearDown() override {
        SetExportEnvironmentForTesting({});
        SetDiscLibraryForTesting(nullptr);
        SlideShowSession::Destroy();
        g_added = nullptr;
    }
    // Creates a small file in the photos folder and returns its path in the form the session
    // takes.
    std::string photo(const std::string& name) {
        std::ofstream(root / "photos" / name) << "photo";
        return windowsPath(root / "photos" / name);
    }
    fs::path root;
    std::string host;
    DiscLibrary library{};
    std::vector<Added> added;
    SlideShowSession* session = nullptr;
};

// The photos are chosen so that disc names collide in two ways, by being cut to the same 50
// letters and by differing only in case. The full list of library calls is then compared in order.
TEST_F(DiscLayoutTest, EveryFileGoesToItsPlaceWithLongAndRepeatedNamesNumbered) {
    const std::string stem60(60, 'p');
    const std::string longA = photo(stem60 + ".jpg");
    fs::create_directories(root / "photos" / "b");
    // This stem is one letter longer than the first, yet both are cut to the same 50 letters. They
    // become _0 and _1 in list order.
    std::ofstream(root / "photos" / "b" / (stem60 + "q.jpg")) << "photo";
    const std::string longB = windowsPath(root / "photos" / "b" / (stem60 + "q.jpg"));
    const std::string a = photo("a.jpg"), text = photo("notes.txt");
    fs::create_directories(root / "photos" / "c");
    // "A.JPG" clashes with "a.jpg" because case does not count on the disc. The later one is
    // numbered, keeps its own case, and starts again at 0: "A_0.JPG".
    std::ofstream(root / "photos" / "c" / "A.JPG") << "photo";
    const std::string again = windowsPath(root / "photos" / "c" / "A.JPG");
    // The text file stands between the two long names to show that a file left out uses up no
    // number.
    for (const std::string& p : {longA, text, longB, a, again})
        session->AddPhoto(p.c_str());
    SlideShowOptions options{};
    // The music has a name but playAudio stays 0. It must then be written in the cfg and yet not
    // be added to the disc.
    const std::string music = photo("song.wav");
    lstrcpynA(options.audioFile, music.c_str(), MAX_PATH);
    session->SetOptions(options, nullptr);  // music off

    DiscStaging staging;
    ASSERT_EQ(BuildSlideShowDiscLayout(&staging), 1);
    const fs::path stage = root / "user" / "Browser" / "Brelvix Slide Show";
    EXPECT_EQ(staging.dat, windowsPath(stage / "Dat") + "\\");
    // Only the user folder exists at this point, so this first build has to create the staging
    // root.
    EXPECT_TRUE(staging.madeRoot);

    const std::string p50(50, 'p'), ui = browser::GetUiFolder();
    const std::string dat = staging.dat;
    // The order is fixed: six player files, the photos, the two page backgrounds, the log, the cfg
    // and AutoRun.inf last. The first photo is therefore entry 6, which the next test relies on.
    const std::vector<Added> expected = {
        {host + "modules\\browser\\Slideshow.sse", "\\", "Slideshow.exe"},
        {host + "modules\\browser\\SlideshowRes.dll", "\\", "SlideshowRes.dll"},
        {host + "OrloDll.dll", "\\", "OrloDll.dll"},
        {host + "FpxCodec.dll", "\\", "FpxCodec.dll"},
        {host + "FPXCODEC.DLL", "\\", "FPXCODEC.DLL"},
        {host + "JPEGCODEC.DLL", "\\", "JPEGCODEC.DLL"},
        {longA, "\\Dat", p50 + "_0.jpg"},
        {longB, "\\Dat", p50 + "_1.jpg"},
        {a, "\\Dat", "a.jpg"},
        {again, "\\Dat", "A_0.JPG"},
        {ui + "page1.800", "\\Dat", "page1.800"},
        {ui + "page2.800", "\\Dat", "page2.800"},
        {dat + "SlideShow.log", "\\Dat", "SlideShow.log"},
        {dat + "slideshow.cfg", "\\Dat", "SlideShow.cfg"},
        {windowsPath(stage) + "\\AutoRun.inf", "\\", "AutoRun.inf"},
    };
    // Stops on a different length, because the loop below indexes both lists.
    ASSERT_EQ(added.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(added[i].source, expected[i].source) << i;
        EXPECT_EQ(added[i].folder, expected[i].folder) << i;
        EXPECT_EQ(added[i].name, expected[i].name) << i;
    }

    // The cfg names every photo, the unplaced one under its own name, and the music.
    const std::string cfg = readAll(stage / "Dat" / "slideshow.cfg");
    // Five records, although only four photos were placed: 294 + 3940 = 4234 bytes.
    ASSERT_EQ(cfg.size(), 294u + 788u * 5);
    // The music name starts at byte 34, and photo i at 294 + 788 * i, so the fifth is at 3446. The
    // names end in a zero within their fields, so each can be read as a string in place.
    EXPECT_STREQ(cfg.c_str() + 34, "dat\\song.wav");
    const std::string names[] = {"dat\\" + p50 + "_0.jpg", "dat\\notes.txt", "dat\\" + p50 + "_1.jpg", "dat\\a.jpg",
                                 "dat\\A_0.JPG"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(cfg.c_str() + 294 + 788 * i, names[i].c_str()) << i;
    EXPECT_EQ(readAll(stage / "AutoRun.inf"), "[AutoRun]\r\nopen=SlideShow.EXE\r\nicon=SlideShow.EXE\r\n");

    // A second disc rebuilds the staging files and the whole layout; the root was there already.
    added.clear();
    DiscStaging second;
    ASSERT_EQ(BuildSlideShowDiscLayout(&second), 1);
    EXPECT_EQ(added.size(), expected.size());
    EXPECT_FALSE(second.madeRoot);
}

TEST_F(DiscLayoutTest, PlayingMusicIsAddedAndARefusedFileFailsTheLayout) {
    session->AddPhoto(photo("a.jpg").c_str());
    SlideShowOptions options{};
    options.playAudio = 1;
    const std::string music = photo("song.mp3");
    lstrcpynA(options.audioFile, music.c_str(), MAX_PATH);
    session->SetOptions(options, nullptr);
    ASSERT_EQ(BuildSlideShowDiscLayout(nullptr), 1);
    ASSERT_GE(added.size(), 8u);
    // Entries 0 to 5 are the player files and 6 is the only photo, so playing music comes next,
    // ahead of the backgrounds.
    EXPECT_EQ(added[7].source, music);
    EXPECT_EQ(added[7].name, "song.mp3");

    added.clear();
    g_refuseAt = 6;  // the photo
    // The caller may pass null when it does not need the staging paths.
    EXPECT_EQ(BuildSlideShowDiscLayout(nullptr), 0);
    EXPECT_EQ(added.size(), 7u);  // nothing is added after the refusal

    // No photo at all: no layout.
    session->ClearPhotoList();
    // The refusal is switched off again so that the failure below can only come from the empty
    // list.
    g_refuseAt = -1;
    EXPECT_EQ(BuildSlideShowDiscLayout(nullptr), 0);
}

}  // namespace
