/*
 * Checks the path helpers and the settings object against real files, folders and profile keys in
 * the user's application data folder and the sandbox. The helpers keep cached results, so the
 * caches are cleared around the path tests and at the start of the settings tests; a path asked
 * for after that is worked out afresh. The switch that hides the shell folder functions is shared
 * state as well, and the fixture turns it back on after a test. The settings tests go through the
 * same ini path: they set up the file's contents, let settings objects read it and write to it,
 * then read the keys back with the profile functions.
 */
#include "support/Paths.h"
#include "support/UiSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string appData() {
    char out[MAX_PATH];
    SHGetSpecialFolderPathA(nullptr, out, CSIDL_APPDATA, TRUE);
    return out;
}

// Works on a copy, because CutVersionText edits its argument in place and the callers pass string
// literals. The part count is set before the cut, which takes no count of its own.
std::string cut(const char* version, int parts) {
    support_testing::ResetPathCaches();
    SetVersionPartCount(parts);
    char text[MAX_PATH];
    lstrcpynA(text, version, MAX_PATH);
    CutVersionText(text);
    return text;
}

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override { support_testing::ResetPathCaches(); }
    // One test leaves the shell functions off, so they come back on here. The caches are cleared
    // after that, so an ini path worked out without them can't reach the next test.
    void TearDown() override {
        support_testing::SetShellFolderFunctionsAvailable(true);
        support_testing::ResetPathCaches();
    }
};

}  // namespace

TEST_F(PathsTest, IniFileLivesInTheVersionedUserFolder) {
    std::string ini = GetIniFilePath();
    // With a part count of 3 the version folder is 5.0.2, and the ini file lies directly inside
    // it.
    EXPECT_EQ(ini, appData() + "\\Brelvix\\Lumenharbor\\5.0.2\\Lumenharbor.ini");
    EXPECT_EQ(GetVersionPartCount(), 3);
    EXPECT_EQ(GetFileAttributesA((appData() + "\\Brelvix\\Lumenharbor\\5.0.2").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              DWORD(FILE_ATTRIBUTE_DIRECTORY));
    char exe[MAX_PATH];
    GetExeFolder(exe);
    // The .set file goes by the program's folder, unlike the ini file, which lies in the user's
    // folder.
    EXPECT_EQ(std::string(GetSetFilePath()), std::string(exe) + "\\Lumenharbor.set");
}

TEST_F(PathsTest, VersionCuts) {
    char version[MAX_PATH];
    SetVersionPartCount(3);
    GetProductVersion(version);
    EXPECT_STREQ(version, "5.0.2");
    // Each row gives a text, a part count and the expected cut. Separators such as a comma, a
    // hyphen or an underscore turn into dots while blanks stay, so "5, 0, 2" becomes "5. 0. 2".
    // Cutting "5.0.2" to 2 parts drops ".2", and "5.0" with 3 parts asked for stays as it is, with
    // no zero added.
    const struct {
        const char* text;
        int parts;
        const char* expected;
    } cases[] = {
        {"5.0.2", 3, "5.0.2"}, {"5.0", 3, "5.0"}, {"5, 0, 2", 3, "5. 0. 2"},
        {"5.0.2.118", 4, "5.0.2.118"}, {"5.0.2", 2, "5.0"}, {"5-0_2", 3, "5.0.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cut(c.text, c.parts), c.expected) << c.text << " " << c.parts;
}

TEST_F(PathsTest, WithoutShellFunctionsTheIniSitsBesideTheHost) {
    // Must come before the first GetIniFilePath call, since SetUp has just emptied the caches and
    // that call settles which folder is used.
    support_testing::SetShellFolderFunctionsAvailable(false);
    char exe[MAX_PATH];
    GetExeFolder(exe);
    EXPECT_EQ(std::string(GetIniFilePath()), std::string(exe) + "\\Lumenharbor.ini");

    char out[MAX_PATH];
    // A known folder id without the shell functions gives 2, while an id that isn't known gives
    // -1, so a caller can tell the two failures apart.
    EXPECT_EQ(GetSpecialFolder(out, CSIDL_APPDATA, 1), 2);
    EXPECT_EQ(GetSpecialFolder(out, 12345, 1), -1);
}

TEST_F(PathsTest, MyPicturesFallBack) {
    char out[MAX_PATH] = "junk";
    // The sandbox's shell answers My Pictures directly.
    EXPECT_EQ(GetSpecialFolder(out, CSIDL_MYPICTURES, 0), 0);
    EXPECT_NE(out[0], '\0');
    // A null output buffer is refused with -1, even for a folder the shell can answer.
    EXPECT_EQ(GetSpecialFolder(nullptr, CSIDL_MYPICTURES, 0), -1);
}

TEST_F(PathsTest, SplitPathAndFolders) {
    char drive[MAX_PATH], dir[MAX_PATH], name[MAX_PATH], ext[MAX_PATH];
    // A network path has no drive letter: the drive part takes the first backslash and the folder
    // part starts at the second. Joined again, "\", "\server\share\", "a" and ".txt" still give
    // the whole path.
    ASSERT_EQ(SplitPath("\\\\server\\share\\a.txt", drive, dir, name, ext), 1);
    EXPECT_STREQ(drive, "\\");
    EXPECT_STREQ(dir, "\\server\\share\\");
    EXPECT_STREQ(name, "a");
    EXPECT_STREQ(ext, ".txt");
    // The extension starts at the last dot, so "b.tar.gz" splits into "b.tar" and ".gz". The dot
    // belongs to the extension, and the folder part keeps both of its backslashes.
    ASSERT_EQ(SplitPath("C:\\photos\\b.tar.gz", drive, dir, name, ext), 1);
    EXPECT_STREQ(drive, "C:");
    EXPECT_STREQ(dir, "\\photos\\");
    EXPECT_STREQ(name, "b.tar");
    EXPECT_STREQ(ext, ".gz");
    EXPECT_EQ(SplitPath(nullptr, drive, dir, name, ext), 0);

    char folder[MAX_PATH];
    // The closing backslash stays, so a file name can be appended to the result directly.
    GetFolderOfPath("Z:\\home\\ann\\a.jpg", folder);
    EXPECT_STREQ(folder, "Z:\\home\\ann\\");
}

TEST_F(PathsTest, FolderChainAndExistence) {
    // LH_SANDBOX has to be set, because building a string from a null pointer is undefined. The
    // "Z:" in front turns the host path into one that the Windows calls accept.
    std::string root = "Z:" + std::string(std::getenv("LH_SANDBOX"));
    std::string deep = root + "\\chain\\a\\b";
    // A bare drive has no folder to create and gives -1, the same answer as a null path.
    EXPECT_EQ(CreateFolderChain("C:"), -1);
    EXPECT_EQ(CreateFolderChain(nullptr), -1);
    // One call makes the missing parents too: "chain" and "a" come into being on the way to "b",
    // which the next two checks confirm.
    EXPECT_EQ(CreateFolderChain(deep.c_str()), 0);
    EXPECT_EQ(PathExists(deep.c_str()), 1);
    EXPECT_EQ(PathExists((root + "\\chain\\a").c_str()), 1);

    // A name holding wildcard characters is tested as it stands, not as a pattern.
    EXPECT_EQ(PathExists((root + "\\chain\\*").c_str()), 0);
    EXPECT_EQ(PathExists((root + "\\chain\\?").c_str()), 0);
    // A folder exists for PathExists but isn't a file for FileExists.
    EXPECT_EQ(FileExists((root + "\\chain\\a").c_str()), 0);

    // A file where a folder should be stops the chain.
    std::string file = root + "\\chain\\file";
    // CREATE_NEW fails when the file is already there, so this needs a sandbox without leftovers.
    // The share mode is 0, so the handle is closed before the path is looked at again.
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(FileExists(file.c_str()), 1);
    // The file in the way gives -2, which differs from the -1 for an unusable argument.
    EXPECT_EQ(CreateFolderChain((file + "\\sub").c_str()), -2);
}

TEST_F(PathsTest, DiskFreeBytes) {
    EXPECT_EQ(GetDiskFreeBytes(""), 0u);
    EXPECT_EQ(GetDiskFreeBytes(nullptr), 0u);
    // The argument is a path to a file, not a drive root; the drive is found from it.
    EXPECT_GT(GetDiskFreeBytes("Z:\\tmp\\a.jpg"), 0u);
}

TEST(UiSettings, DefaultsAndWriteBackOfTheChangedKeysOnly) {
    // These tests don't use the fixture, so they clear the caches themselves before asking for the
    // ini path.
    support_testing::ResetPathCaches();
    DeleteFileA(GetIniFilePath());  // the defaults are what a missing file gives
    SupportModuleAttach();
    UiSettings* s = TheUiSettings();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->showNavigation, 2);
    EXPECT_EQ(s->iconMethod, 0);
    EXPECT_STREQ(s->viewCtrlItems, "0123456789abcdefg");
    EXPECT_EQ(s->navigatePos, 4);
    EXPECT_EQ(s->beShowCCTo, 1);
    EXPECT_EQ(s->noGif, 1);
    EXPECT_STREQ(s->viewTexture, "");
    s->SetNavigatePos(7);
    std::string ini = GetIniFilePath();
    // Read before the module detaches, so the setter itself must have put the value in the file.
    EXPECT_EQ(GetPrivateProfileIntA("CUSTOMUI", "NavigatePos", 0, ini.c_str()), 7u);
    SupportModuleDetach();

    const char* keys[][2] = {{"CUSTOMUI", "ShowNavigation"}, {"CUSTOMUI", "IconMethod"},
                             {"CUSTOMUI", "ViewCtrlItems"},  {"SYSTEMSET", "ViewFullScreen"},
                             {"CUSTOMUI", "NavigatePos"},    {"CUSTOMUI", "StartMethod"},
                             {"CUSTOMUI", "ViewTexture"},    {"SCREENEMAIL", "BackGroundFile"},
                             {"CUSTOMUI", "UiSubFolder"}};
    // Only the key this object changed is in the file; the others were never
    // written, so another module's values for them would have stayed.
    for (auto& k : keys) {
        char value[MAX_PATH];
        // The marker default tells a key that is absent from one that is present but empty, as a
        // written ViewTexture of "" would be.
        GetPrivateProfileStringA(k[0], k[1], "<missing>", value, MAX_PATH, ini.c_str());
        if (std::string(k[1]) == "NavigatePos")
            EXPECT_STREQ(value, "7");
        else
            EXPECT_STREQ(value, "<missing>") << k[1];
    }
    char never[MAX_PATH];
    GetPrivateProfileStringA("USER", "NoGif", "<missing>", never, MAX_PATH, ini.c_str());
    EXPECT_STREQ(never, "<missing>");

    SupportModuleAttach();
    // The second attach builds its settings from the file, so it shows 7 and not the default 4
    // seen at the first attach.
    EXPECT_EQ(TheUiSettings()->navigatePos, 7);
    SupportModuleDetach();
}

// Two modules' settings objects live at once; each writes back only what it
// changed, so the one unloaded last does not undo the other's change.
TEST(UiSettings, TheLastObjectWrittenBackKeepsAnotherObjectsChange) {
    support_testing::ResetPathCaches();
    std::string ini = GetIniFilePath();
    // Both objects must start from known values: each reads ShowNavigation 2 and IconMethod 0,
    // then changes a different one.
    WritePrivateProfileStringA("CUSTOMUI", "ShowNavigation", "2", ini.c_str());
    WritePrivateProfileStringA("CUSTOMUI", "IconMethod", "0", ini.c_str());
    auto* first = new UiSettings;
    auto* second = new UiSettings;
    first->SetShowNavigation(0);
    second->SetIconMethod(3);
    delete first;
    delete second;  // read ShowNavigation 2 before the first changed it
    // A missing key would give -1 as an unsigned number, 4294967295, so it can't be mistaken for
    // the 0 that was written.
    EXPECT_EQ(GetPrivateProfileIntA("CUSTOMUI", "ShowNavigation", -1, ini.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("CUSTOMUI", "IconMethod", -1, ini.c_str()), 3u);
    // Takes the changed values away again, so later tests don't read them in place of the
    // defaults.
    DeleteFileA(ini.c_str());
}
