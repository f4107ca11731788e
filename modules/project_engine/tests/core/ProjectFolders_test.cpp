/*
 * Checks the recent-project list, the helpers for file and folder names, and the path put on the
 * clipboard. The list is changed through AddRecentProject but read straight from the ini file, so
 * the stored keys themselves are tested. Within that test each step builds on the list left by the
 * one before, so their order matters.
 */
#include "ProjectFixture.h"
#include "project_engine/ProjectFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace project_fixture;

namespace {

// A missing key reads as an empty string, so the result has kRecentProjectCount elements even for
// a short list.
std::vector<std::string> recentList() {
    char ini[MAX_PATH];
    GetProjectsIniPath(ini);
    std::vector<std::string> out;
    for (int k = 0; k < kRecentProjectCount; ++k) {
        char key[16], value[MAX_PATH];
        std::snprintf(key, sizeof key, "File%d", k);
        GetPrivateProfileStringA("Recent Project", key, "", value, MAX_PATH, ini);
        out.push_back(value);
    }
    return out;
}

}  // namespace

TEST(RecentProjects, MostRecentFirstAndTwentyAtMost) {
    const fs::path dir = freshFolder("recent");
    char ini[MAX_PATH];
    GetProjectsIniPath(ini);
    // Entries from an earlier run would shift the expected positions, so the list starts without
    // an ini file.
    DeleteFileA(ini);
    std::vector<std::string> paths;
    for (int i = 0; i < 21; ++i) {
        // The files must really exist, since a path without a file is not taken into the list.
        writeBytes(dir / ("p" + std::to_string(i) + ".prj"), {0});
        paths.push_back(winPath(dir / ("p" + std::to_string(i) + ".prj")));
    }
    for (int i = 0; i < 20; ++i)
        AddRecentProject(paths[i].c_str());
    std::vector<std::string> list = recentList();
    // The last path added is at File0 and the first, p0, has moved down to File19.
    EXPECT_EQ(list[0], paths[19]);
    EXPECT_EQ(list[19], paths[0]);

    // File5 moves to File0; File0..File4 move down one; the rest stay.
    const std::vector<std::string> before = list;
    AddRecentProject(before[5].c_str());
    list = recentList();
    EXPECT_EQ(list[0], before[5]);
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(list[k], before[k - 1]) << k;
    for (int k = 6; k < 20; ++k)
        EXPECT_EQ(list[k], before[k]) << k;

    // The path at File0 again, in other case: nothing changes.
    std::string upper = list[0];
    for (char& c : upper)
        c = char(toupper(c));
    AddRecentProject(upper.c_str());
    EXPECT_EQ(recentList(), list);

    // A 21st path pushes File19 out; a path of no file never enters.
    AddRecentProject(paths[20].c_str());
    std::vector<std::string> after = recentList();
    EXPECT_EQ(after[0], paths[20]);
    EXPECT_EQ(after[19], list[18]);
    AddRecentProject(winPath(dir / "absent.prj").c_str());
    EXPECT_EQ(recentList(), after);
}

TEST(ModuleFiles, GifTestAndFolders) {
    EXPECT_EQ(IsGifFile("C:\\a\\b.GIF", 0), 1);
    // With 1 as the second argument a bare extension is passed; with 0 it is a whole path, where
    // only the ending counts.
    EXPECT_EQ(IsGifFile(".Gif", 1), 1);
    EXPECT_EQ(IsGifFile("C:\\a\\gif.jpg", 0), 0);
    EXPECT_EQ(IsGifFile(nullptr, 0), 0);
    const std::string ui = GetUiFolder();
    // Both endings, "UI_Project\" and "BookRes.dll", are 11 characters long.
    EXPECT_EQ(ui.substr(ui.size() - 11), "UI_Project\\");
    char res[MAX_PATH];
    ASSERT_EQ(GetResLibraryPath(res), 1);
    EXPECT_EQ(std::string(res).substr(std::strlen(res) - 11), "BookRes.dll");
}

TEST(ClipboardPath, HandsThePathOverUnderThePrivateFormat) {
    HGLOBAL block = SetClipboardPath("Z:\\books\\Trip.prj");
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block), std::strlen("Z:\\books\\Trip.prj") + 32);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(kProjectPathClipboardFormat);
    // The clipboard holds the very block that was returned. It belongs to the system from then on,
    // so the test does not free it.
    EXPECT_EQ(h, block);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "Z:\\books\\Trip.prj");
    GlobalUnlock(h);
    CloseClipboard();
}
