// Special folders over the XDG folders, creation on request, folders without a
// path, the Windows folders and the shell's path tests.
#include "paths_p.h"
#include "win32/file.h"
#include "win32/shell.h"
#include "win32/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace lh::win32;
namespace fs = std::filesystem;

namespace {

// The variable must be set, since a null from getenv cannot become a std::string.
std::string env(const char* name) { return std::getenv(name); }

// Puts environment variables back as they were when the case ends.
struct EnvGuard {
    // An empty optional marks a variable that was not set, which differs from one set to an empty
    // value: the first is unset again, the second restored.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    explicit EnvGuard(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    // Runs on an early return from a failed assertion as well. It restores just the names given to
    // the constructor, so a test must list a variable there before changing it.
    ~EnvGuard() {
        for (auto& [n, v] : saved)
            v ? setenv(n.c_str(), v->c_str(), 1) : unsetenv(n.c_str());
    }
};

std::string special(int csidl, BOOL create) {
    // The buffer starts with text in it, so that the check for an empty string shows the failing
    // call cleared it.
    char buf[MAX_PATH] = "junk";
    if (!SHGetSpecialFolderPathA(nullptr, buf, csidl, create)) {
        EXPECT_STREQ(buf, "");  // a failure leaves the buffer empty
        return "<none>";
    }
    return buf;
}

}  // namespace

TEST(Shell, SpecialFoldersMapToXdgFolders) {
    const std::string data = env("XDG_DATA_HOME");
    struct Case {
        int csidl;
        std::string host;
    };
    const Case cases[] = {
        {CSIDL_APPDATA, env("XDG_CONFIG_HOME")},
        {CSIDL_LOCAL_APPDATA, data},
        {CSIDL_PERSONAL, env("XDG_DOCUMENTS_DIR")},
        {CSIDL_MYPICTURES, env("XDG_PICTURES_DIR")},
        {CSIDL_DESKTOPDIRECTORY, env("XDG_DESKTOP_DIR")},
        {CSIDL_DESKTOP, env("XDG_DESKTOP_DIR")},
        {CSIDL_INTERNET_CACHE, env("XDG_CACHE_HOME")},
        {CSIDL_COMMON_APPDATA, data + "/lumenharbor/common-appdata"},
        {CSIDL_PROGRAM_FILES, data + "/lumenharbor/Program Files"},
        {CSIDL_WINDOWS, data + "/lumenharbor/windows"},
        {CSIDL_FAVORITES, data + "/lumenharbor/Favorites"},
        {CSIDL_NETHOOD, data + "/lumenharbor/NetHood"},
        {CSIDL_MYMUSIC, env("HOME") + "/Music"},
    };
    for (const auto& c : cases) {
        // Asks for creation, so this call must come before the checks below: they expect the
        // folder to be on disk.
        std::string path = special(c.csidl, TRUE);
        EXPECT_EQ(path, toWindowsPath(c.host)) << c.csidl;
        EXPECT_TRUE(fs::is_directory(c.host)) << c.csidl;
        char buf[MAX_PATH];
        // No create flag is passed here; S_OK depends on the folder made just above, as a missing
        // one would give S_FALSE.
        EXPECT_EQ(SHGetFolderPathA(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK) << c.csidl;
        EXPECT_EQ(buf, path) << c.csidl;
    }
    // Folders of the namespace that are no file-system folders, and unknown numbers.
    for (int csidl : {CSIDL_DRIVES, CSIDL_NETWORK, CSIDL_BITBUCKET, CSIDL_INTERNET, 0x7F}) {
        EXPECT_EQ(special(csidl, TRUE), "<none>") << csidl;
        char buf[MAX_PATH];
        // The create flag does not help: there is no folder on disk that could be made for these
        // numbers.
        EXPECT_EQ(SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, buf), E_INVALIDARG) << csidl;
    }
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
}

TEST(Shell, CreatedOnlyWhenAsked) {
    EnvGuard guard{"XDG_PICTURES_DIR"};
    std::string pictures = env("LH_SANDBOX") + "/shell-create/My Pictures";
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    // An earlier run may have left the folder behind, and the first checks need it missing.
    fs::remove_all(pictures);

    EXPECT_EQ(special(CSIDL_MYPICTURES, FALSE), "<none>");
    char buf[MAX_PATH];
    // S_FALSE passes the SUCCEEDED macro although no path was delivered, so callers have to
    // compare with S_OK.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, 0, buf), S_FALSE);
    EXPECT_STREQ(buf, "");
    // With this flag the path is given without a look at the disk, so a missing folder is no
    // failure; the check below shows that nothing was created either.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, buf), S_OK);
    EXPECT_EQ(buf, toWindowsPath(pictures));
    EXPECT_FALSE(fs::exists(pictures));

    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES | CSIDL_FLAG_CREATE, nullptr, 0, buf), S_OK);
    EXPECT_TRUE(fs::is_directory(pictures));
    fs::remove_all(pictures);
    // The flag inside the folder number is enough, even with the create argument FALSE. The folder
    // was removed just before, so it is this call that makes it.
    EXPECT_EQ(special(CSIDL_MYPICTURES | CSIDL_FLAG_CREATE, FALSE), toWindowsPath(pictures));
    EXPECT_TRUE(fs::is_directory(pictures));

    // A folder whose path would not fit is refused, never cut short.
    std::string deep = env("LH_SANDBOX") + "/" + std::string(250, 'd');
    setenv("XDG_PICTURES_DIR", deep.c_str(), 1);
    // Not verifying rules out the missing folder as the reason, so E_FAIL can only be about the
    // length.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, buf), E_FAIL);
    EXPECT_STREQ(buf, "");
    // Where a folder cannot be made (its parent is a file) the answer is a failure.
    std::string blocker = env("LH_SANDBOX") + "/shell-blocker";
    std::ofstream(blocker) << "x";
    setenv("XDG_PICTURES_DIR", (blocker + "/Pictures").c_str(), 1);
    EXPECT_EQ(special(CSIDL_MYPICTURES, TRUE), "<none>");
}

TEST(Shell, UserDirsFileAndHomeFallback) {
    EnvGuard guard{"XDG_PICTURES_DIR", "XDG_DOCUMENTS_DIR"};
    std::string home = env("HOME");
    // The variables win over the file and the defaults, so both must be out of the way for those
    // to be seen.
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("XDG_DOCUMENTS_DIR");
    // The stream below would fail silently if this folder did not exist.
    fs::create_directories(env("XDG_CONFIG_HOME"));
    std::ofstream(env("XDG_CONFIG_HOME") + "/user-dirs.dirs")
        << "# written by the desktop\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_MUSIC_DIR=\"/srv/music\"\n";
    // "Bilder" can only come from the file, and $HOME in it has been expanded. The file has no
    // entry for documents, so the next check gets the default folder under HOME.
    EXPECT_EQ(special(CSIDL_MYPICTURES, TRUE), toWindowsPath(home + "/Bilder"));
    EXPECT_EQ(special(CSIDL_PERSONAL, TRUE), toWindowsPath(home + "/Documents"));
    EXPECT_TRUE(fs::is_directory(home + "/Bilder"));
    // The guard restores variables but not files, and a file left here would steer later tests.
    fs::remove(env("XDG_CONFIG_HOME") + "/user-dirs.dirs");
}

TEST(Shell, WindowsFoldersAndPathTests) {
    char windows[MAX_PATH], system[MAX_PATH];
    // On success n is the length without the terminator, so it must be smaller than the buffer.
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, sizeof windows);
    EXPECT_EQ(*toHostPath(windows), env("XDG_DATA_HOME") + "/lumenharbor/windows");
    // Here the answer counts the terminator too, hence n + 1. The call comes after the path check
    // above because windows may no longer hold the path.
    EXPECT_EQ(GetWindowsDirectoryA(windows, 3), n + 1);  // too small: the size needed
    ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
    // Nothing is created on this request, so the system folder has to exist by now.
    EXPECT_EQ(special(CSIDL_SYSTEM, FALSE), system);
    EXPECT_TRUE(PathIsDirectoryA(system));
    EXPECT_TRUE(PathFileExistsA(system));

    std::string file = env("LH_SANDBOX") + "/shell-file.txt";
    std::ofstream(file) << "x";
    std::string winFile = toWindowsPath(file);
    EXPECT_TRUE(PathFileExistsA(winFile.c_str()));
    EXPECT_FALSE(PathIsDirectoryA(winFile.c_str()));
    EXPECT_FALSE(PathFileExistsA((winFile + ".missing").c_str()));
    EXPECT_FALSE(PathFileExistsA(nullptr));
}

TEST(Shell, PathAppend) {
    struct Case {
        const char* path;
        const char* more;
        const char* expect;
    };
    // In the fourth case ".." removes "sub" before "Albums" is added. In the sixth it cannot climb
    // above the root, so two of them still leave C:\. A leading backslash in the second part does
    // not restart at the root.
    const Case cases[] = {
        {"C:\\Temp", "Albums", "C:\\Temp\\Albums"},
        {"C:\\Temp\\", "Albums", "C:\\Temp\\Albums"},
        {"C:\\Temp", "\\Albums", "C:\\Temp\\Albums"},
        {"C:\\Temp\\sub", "..\\Albums", "C:\\Temp\\Albums"},
        {"C:\\Temp", ".\\a\\.\\b", "C:\\Temp\\a\\b"},
        {"C:\\", "..\\..\\x", "C:\\x"},
        {"C:\\Temp", "", "C:\\Temp"},
    };
    for (const auto& c : cases) {
        char buf[MAX_PATH];
        // The path is edited in place, so it needs a writable copy in a buffer of MAX_PATH bytes,
        // the size the function counts on.
        std::strcpy(buf, c.path);
        ASSERT_TRUE(PathAppendA(buf, c.more)) << c.path << " + " << c.more;
        EXPECT_STREQ(buf, c.expect) << c.path << " + " << c.more;
    }
    char buf[MAX_PATH] = "C:\\Temp";
    // The added text alone fills all 260 bytes and leaves no room for the terminator.
    EXPECT_FALSE(PathAppendA(buf, std::string(260, 'x').c_str()));
    EXPECT_STREQ(buf, "C:\\Temp");  // unchanged when it would not fit
}
