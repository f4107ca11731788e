// The browser's settings: what is read at start, the recent-photo list and
// what is written back.
#include "ShellFixture.h"

#include "BrowserSettings.h"
#include "support/Paths.h"

#include <cstring>
#include <string>

namespace shell_test {

namespace {

using namespace browser;

// Builds the fallback folder the tests expect. GetMyPicturesFolder fills the buffer without a
// closing backslash, and the settings keep lastFolder with one, so it is added here.
std::string myPictures() {
    char path[MAX_PATH] = "";
    GetMyPicturesFolder(path, 1);
    return std::string(path) + "\\";
}

// Copies the list out by index, in its own order, so that a test can compare contents and order in
// one check. The order matters: new photos go to the end and the oldest stands at index 0.
std::vector<std::string> recentPhotos(const BrowserSettings& settings) {
    std::vector<std::string> out;
    for (int i = 0; i < settings.RecentPhotoCount(); ++i) {
        char path[MAX_PATH];
        settings.GetRecentPhoto(i, path);
        out.push_back(path);
    }
    return out;
}

void writeRecent(int count) {
    for (int i = 1; i <= count; ++i)
        WriteIni("BS_RecentPhotos", ("RECENT_BS_FILE" + std::to_string(i)).c_str(),
                 ("C:\\R\\" + std::to_string(i) + ".jpg").c_str());
}

}  // namespace

// Derives from the plain gtest class, so no browser is started. What the tests share is the ini
// file at IniPath(): the BrowserSettings constructor reads it and the destructor writes it back,
// which is why several tests close a scope before they look at the file.
class SettingsTest : public testing::Test {
protected:
    // With section, key and value all null, Windows drops its cached copy of the ini file, so
    // values from an earlier test are not read again.
    void SetUp() override { WritePrivateProfileStringA(nullptr, nullptr, nullptr, IniPath().c_str()); }
    // The tests of default values rely on starting without the file.
    void TearDown() override { DeleteFileA(IniPath().c_str()); }
};

TEST_F(SettingsTest, StoredValuesAreReadWithTheirCorrections) {
    fs::path existing = Sandbox() / "existing";
    // The stored folder is accepted only if it exists, so the last case needs a real directory.
    fs::create_directories(existing);
    struct Case {
        const char* viewMode;
        std::string lastFolder;
        int expectedViewMode;
        std::string expectedLastFolder;
    } cases[] = {
        {"5", "C", 1, myPictures()},  // full screen starts as the photo view; one character is no folder
        {"3", "", 3, myPictures()},
        {"4", "Z:\\no\\such\\folder", 4, myPictures()},
        {"2", WindowsPath(existing), 2, WindowsPath(existing) + "\\"},
    };
    // Both keys are written anew on each pass, because the settings object of the pass before has
    // written its own values back when it was destroyed.
    for (const Case& c : cases) {
        WriteIni("BrwoserInit", "VIEWMODE", c.viewMode);
        WriteIni("BrwoserInit", "LASTFOLDER", c.lastFolder.c_str());
        BrowserSettings settings;
        EXPECT_EQ(settings.viewMode, c.expectedViewMode) << c.viewMode;
        // A folder that is accepted gains a closing backslash; the other three cases fall back to
        // the pictures folder.
        EXPECT_EQ(std::string(settings.lastFolder), c.expectedLastFolder) << c.lastFolder;
    }
}

// The open-last-folder flag is the opposite of the wizard flag and can be taken once. With
// CHECKWIZARD1 at 0 the first take gives 1 and the second 0; with 1 both takes give 0.
TEST_F(SettingsTest, TheWizardFlagChoosesTheFirstPaintsWork) {
    for (int wizard : {0, 1}) {
        WriteIni("BrwoseWizard", "CHECKWIZARD1", std::to_string(wizard).c_str());
        BrowserSettings settings;
        EXPECT_EQ(settings.wizardAtFirstPaint, wizard);
        EXPECT_EQ(settings.TakeOpenLastFolderFlag(), 1 - wizard);
        EXPECT_EQ(settings.TakeOpenLastFolderFlag(), 0);
    }
}

TEST_F(SettingsTest, OnlyAsManyRecentPhotosAsTheLimitAreRead) {
    // Two more than the limit of 4, which applies here without being stored in the ini file;
    // photos 5 and 6 are left out.
    writeRecent(6);
    BrowserSettings settings;
    EXPECT_EQ(settings.maxRecentPhoto, 4);
    EXPECT_EQ(recentPhotos(settings),
              std::vector<std::string>({"C:\\R\\1.jpg", "C:\\R\\2.jpg", "C:\\R\\3.jpg", "C:\\R\\4.jpg"}));
}

TEST_F(SettingsTest, AddingMovesAKnownPhotoAndEvictsTheOldest) {
    writeRecent(4);
    BrowserSettings settings;
    // The match ignores case. The entry moves to the end and keeps its stored spelling, so
    // C:\R\2.jpg is expected below and not the text passed in.
    settings.AddRecentPhoto("c:\\r\\2.JPG");  // the same photo in other letters
    EXPECT_EQ(recentPhotos(settings),
              std::vector<std::string>({"C:\\R\\1.jpg", "C:\\R\\3.jpg", "C:\\R\\4.jpg", "C:\\R\\2.jpg"}));
    // The list is full with four entries, so the one at the front, 1.jpg, makes room.
    settings.AddRecentPhoto("C:\\R\\5.jpg");
    EXPECT_EQ(recentPhotos(settings),
              std::vector<std::string>({"C:\\R\\3.jpg", "C:\\R\\4.jpg", "C:\\R\\2.jpg", "C:\\R\\5.jpg"}));
    // Neither an empty nor a null path is added, and neither pushes out an entry.
    settings.AddRecentPhoto("");
    settings.AddRecentPhoto(nullptr);
    EXPECT_EQ(settings.RecentPhotoCount(), 4);
}

TEST_F(SettingsTest, SavingFewerPhotosLeavesTheLaterKeys) {
    writeRecent(4);
    {
        BrowserSettings settings;
        // Marks are indexes from 0, so 1 and 3 mean 2.jpg and 4.jpg. Marking alone removes
        // nothing; the entries go in RemoveMarkedRecentPhotos.
        settings.MarkRecentPhoto(1);
        settings.MarkRecentPhoto(3);
        settings.MarkRecentPhoto(9);  // outside the list: ignored
        settings.RemoveMarkedRecentPhotos();
        EXPECT_EQ(recentPhotos(settings), std::vector<std::string>({"C:\\R\\1.jpg", "C:\\R\\3.jpg"}));
    }
    // The destructor has run by now. It wrote the two remaining photos to keys 1 and 2 and did not
    // touch keys 3 and 4, which still hold what writeRecent stored.
    EXPECT_EQ(ReadIni("BS_RecentPhotos", "RECENT_BS_FILE1"), "C:\\R\\1.jpg");
    EXPECT_EQ(ReadIni("BS_RecentPhotos", "RECENT_BS_FILE2"), "C:\\R\\3.jpg");
    EXPECT_EQ(ReadIni("BS_RecentPhotos", "RECENT_BS_FILE3"), "C:\\R\\3.jpg");
    EXPECT_EQ(ReadIni("BS_RecentPhotos", "RECENT_BS_FILE4"), "C:\\R\\4.jpg");
    // The keys now read 1, 3, 3, 4, which gives three different photos.
    BrowserSettings again;
    EXPECT_EQ(again.RecentPhotoCount(), 3);  // 3.jpg stands twice in the file and is read once
}

TEST_F(SettingsTest, SourceFlagsOutsideTheFiveAreRefused) {
    BrowserSettings settings;
    // An index outside 0 to 4 answers 1, whereas a valid flag starts at 0.
    EXPECT_EQ(settings.GetSourceFlag(7), 1);
    EXPECT_EQ(settings.GetSourceFlag(-1), 1);
    // These indexes lie just outside either end. The loop then shows that neither call changed a
    // valid flag.
    settings.SetSourceFlag(-1, 5);
    settings.SetSourceFlag(5, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(settings.GetSourceFlag(i), 0);
    settings.SetSourceFlag(4, 1);
    EXPECT_EQ(settings.GetSourceFlag(4), 1);
}

TEST_F(SettingsTest, TheWriteBackKeepsWhatTheUserChanged) {
    {
        // The inner scope makes the destructor run before the file is read below.
        BrowserSettings settings;
        settings.SetViewMode(3);
        settings.SetLastFolder("C:\\Photos");
        // A plain field with no setter, so its value can reach the file only through the
        // write-back.
        settings.showNavigation = 1;
        settings.SetRemoveCopyFolder("C:\\Copies");
        settings.SetRemoveCopyFolder("c:\\copies");  // the same folder: nothing written
        // Read while the settings object is still alive: this setter writes at once and does not
        // wait for the destructor. The first spelling is still there, since the second call
        // differs only in case.
        EXPECT_EQ(ReadIni("USER", "RemoveCopyFolder"), "C:\\Copies");
    }
    EXPECT_EQ(ReadIni("BrwoserInit", "VIEWMODE"), "3");
    EXPECT_EQ(ReadIni("BrwoserInit", "LASTFOLDER"), "C:\\Photos\\");
    EXPECT_EQ(ReadIni("CUSTOMUI", "ShowNavigation"), "1");
    // The test never sets this value; the write-back stores the default too.
    EXPECT_EQ(ReadIni("CUSTOMUI", "ViewCtrlItems"), "0123456789abcdefg");
}

TEST_F(SettingsTest, SlideShowOptionsDefaultsAndALongEffectName) {
    // No section: the defaults; the never-stored field is left as it was.
    SlideShowOptions read = {};
    // Filling the struct with a non-zero byte proves that the empty strings and defaults checked
    // below were written by the read and were not there before.
    std::memset(&read, 'x', sizeof read);
    read.loopAudio = 7;
    ASSERT_EQ(ReadSlideShowOptions(&read), 1);
    EXPECT_EQ(read.loopShow, 1);
    EXPECT_EQ(read.playAudio, 0);
    EXPECT_EQ(read.delaySeconds, 5);
    EXPECT_STREQ(read.audioFile, "");
    EXPECT_STREQ(read.effectName, "");
    EXPECT_EQ(read.loopAudio, 7);

    // Seventy characters are cut to 63 and do not reach the music path.
    WriteIni("SLIDESHOW", "EffectName", std::string(70, 'E').c_str());
    WriteIni("SLIDESHOW", "AudioFile", "C:\\m.mp3");
    ASSERT_EQ(ReadSlideShowOptions(&read), 1);
    EXPECT_EQ(std::string(read.effectName), std::string(63, 'E'));
    EXPECT_STREQ(read.audioFile, "C:\\m.mp3");
}

TEST_F(SettingsTest, SlideShowOptionsRoundTrip) {
    SlideShowOptions read = {};
    EXPECT_EQ(ReadSlideShowOptions(nullptr), 0);
    ASSERT_EQ(ReadSlideShowOptions(&read), 1);
    EXPECT_EQ(read.loopShow, 1);
    EXPECT_EQ(read.delaySeconds, 5);
    // The delay, playAudio and loopShow differ from their defaults of 5, 0 and 1, and both strings
    // are non-empty, so a read that fell back to the defaults would fail these checks.
    SlideShowOptions written = {9, "Fade", "C:\\a.wav", 1, 0, 0};
    WriteSlideShowOptions(written);
    ASSERT_EQ(ReadSlideShowOptions(&read), 1);
    EXPECT_EQ(read.delaySeconds, 9);
    EXPECT_STREQ(read.effectName, "Fade");
    EXPECT_STREQ(read.audioFile, "C:\\a.wav");
    EXPECT_EQ(read.playAudio, 1);
    EXPECT_EQ(read.loopShow, 0);
}

}  // namespace shell_test
