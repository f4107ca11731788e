/*
 * Checks how AddShortcut names the shortcuts in an album folder and when it prompts, then which
 * paths IsInAlbumsFolder accepts. The first test runs a table of cases against one growing folder,
 * so each row builds on the files and prompts left by the rows before it. A hook answers the
 * prompts, and they are counted and read back afterwards. The second test only compares path
 * strings under the temp folder.
 */
#include "model/PathList.h"

#include "support/ModuleShell.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace browser;
namespace headless = lh::win32::headless;

// Drive Z: stands for the host's root, so "/tmp/a.jpg" becomes "Z:\tmp\a.jpg"; the input has to be
// absolute.
std::string windowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// LH_SANDBOX must be set, since a path cannot be built from the null that getenv would return.
fs::path sandbox() { return std::getenv("LH_SANDBOX"); }

// Directory order is unspecified, so the names are sorted by byte value; '.' comes before '_',
// which puts "Shortcut to a.lnk" ahead of "Shortcut to a_0.lnk".
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(AlbumFolder, ShortcutNamesAreUniqueAndOnePerPhoto) {
    ASSERT_EQ(ResLibrary::Load(windowsPath(fs::path(LHRES_DIST_DIR) / "LhRes.dll").c_str()), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    for (const char* f : {"p/a.jpg", "q/a.jpg", "p/a.png", "p/x.lnk"}) {
        fs::create_directories((sandbox() / f).parent_path());
        std::ofstream(sandbox() / f) << "x";
    }
    fs::path album = sandbox() / "album";
    fs::remove_all(album);  // the shortcuts of this case run before in the process
    const std::string folder = windowsPath(album) + "\\";  // made by the first call
    auto target = [](const char* f) { return windowsPath(sandbox() / f); };
    headless::clearPromptCalls();
    headless::setAnswerHook([](const headless::PromptCall&) { return IDOK; });
    PathList& list = ThePathList();
    struct Case {
        const char* what;
        const char* file;
        int warn;
        std::vector<std::string> expected;
        // Total since clearPromptCalls, not per row, so it stays at 1 after the third row.
        size_t prompts;
    };
    // Row order matters. q/a.jpg shares its stem with p/a.jpg and gets _0, and p/a.png, differing
    // only in extension, gets _1. Repeating a photo adds no file, and prompts only when warn is 1.
    const Case cases[] = {
        {"first", "p/a.jpg", 1, {"Shortcut to a.lnk"}, 0},
        {"same name, other photo", "q/a.jpg", 1, {"Shortcut to a.lnk", "Shortcut to a_0.lnk"}, 0},
        {"the same photo again, warned", "p/a.jpg", 1, {"Shortcut to a.lnk", "Shortcut to a_0.lnk"}, 1},
        {"the same photo again, quiet", "q/a.jpg", 0, {"Shortcut to a.lnk", "Shortcut to a_0.lnk"}, 1},
        {"other extension", "p/a.png", 1, {"Shortcut to a.lnk", "Shortcut to a_0.lnk", "Shortcut to a_1.lnk"}, 1},
        {"a shortcut keeps its name",
         "p/x.lnk",
         1,
         {"Shortcut to a.lnk", "Shortcut to a_0.lnk", "Shortcut to a_1.lnk", "x.lnk"},
         1},
    };
    for (const Case& c : cases) {
        // The answer is 1 for a repeated photo too, so only the file list and prompt count tell
        // the cases apart.
        EXPECT_EQ(list.AddShortcut(target(c.file).c_str(), folder.c_str(), c.warn), 1) << c.what;
        EXPECT_EQ(filesIn(album), c.expected) << c.what;
        EXPECT_EQ(headless::promptCalls().size(), c.prompts) << c.what;
    }
    auto prompts = headless::promptCalls();
    // Stops the test here if the count is wrong, as prompts[0] is read next.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, "\"" + target("p/a.jpg") + "\" is already in this album.");
    EXPECT_EQ(prompts[0].caption, "Lumenharbor Browser");
    // The low four bits of message box flags hold the button set, so an icon flag would not affect
    // this check.
    EXPECT_EQ(prompts[0].flags & 0xF, static_cast<UINT>(MB_OK));
    // The hook outlives the test body unless it is cleared.
    headless::setAnswerHook({});
    CoUninitialize();
    ResLibrary::Unload();
}

TEST(AlbumFolder, IsInAlbumsFolder) {
    char temp[MAX_PATH] = "";
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    const std::string root = std::string(temp) + "Albums";
    std::string lower = root;
    // "Albums" has six letters, so only the last path component changes; the expected 0 shows that
    // case counts.
    lower.replace(lower.size() - 6, 6, "albums");
    struct Case {
        std::string path;
        int expected;
    };
    // The folder itself, with or without a backslash, and anything below it match, but "AlbumsX"
    // does not: the name must end there or be followed by a backslash.
    const Case cases[] = {
        {root, 1},
        {root + "\\", 1},
        {root + "\\Trip\\Shortcut to a.lnk", 1},
        {lower, 0},
        {std::string(temp) + "AlbumsX", 0},
        {"Z:\\elsewhere", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInAlbumsFolder(c.path.c_str()), c.expected) << c.path;
    EXPECT_EQ(IsInAlbumsFolder(nullptr), 0);
}

}  // namespace
