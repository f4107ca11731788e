// Windows paths over the drive table: mapping both ways, case-insensitive
// lookup, resolution of "." and "..", length limits, the current directory.
#include "crt/direct.h"
#include "paths_p.h"
#include "win32/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace lh::win32;
namespace fs = std::filesystem;

namespace {

std::string sandbox() { return std::getenv("LH_SANDBOX"); }

// A fresh folder under the sandbox with a few entries of mixed case.
struct PathMapping : ::testing::Test {
    std::string root;
    char savedCwd[MAX_PATH] = {};
    void SetUp() override {
        GetCurrentDirectoryA(sizeof savedCwd, savedCwd);
        root = sandbox() + "/paths";
        fs::create_directories(root + "/Photos/Holiday");
        std::ofstream(root + "/Photos/Holiday/IMG_01.JPG") << "x";
        fs::create_directories(root + "/card/DCIM");
        fs::create_directories(root + "/cdisc");
        std::string drives = "C=" + root + ";E=" + root + "/card:removable;F=" + root + "/cdisc:cdrom";
        setenv("LH_DRIVES", drives.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("LH_DRIVES");
        SetCurrentDirectoryA(savedCwd);
    }
};

}  // namespace

TEST_F(PathMapping, MapsWindowsToHost) {
    struct Case {
        std::string windows;
        std::string host;  // relative to root unless it starts with '/'
    };
    const Case cases[] = {
        {"C:\\Photos\\Holiday\\IMG_01.JPG", "Photos/Holiday/IMG_01.JPG"},
        {"c:\\photos\\HOLIDAY\\img_01.jpg", "Photos/Holiday/IMG_01.JPG"},  // found regardless of case
        {"C:/Photos/Holiday", "Photos/Holiday"},                           // forward slashes
        {"C:\\Photos\\.\\Holiday\\..\\Holiday\\", "Photos/Holiday"},
        {"C:\\..\\..\\Photos", "Photos"},                      // ".." stops at the drive root
        {"C:\\photos\\NewFile.txt", "Photos/NewFile.txt"},     // a new name keeps its case
        {"C:\\nothere\\Deeper\\x", "nothere/Deeper/x"},        // missing folders keep theirs
        {"E:\\dcim", "card/DCIM"},
        {"C:\\", ""},
        {"Z:\\", "/"},
        {"Z:\\usr\\BIN", "/usr/bin"},
    };
    for (const auto& c : cases) {
        auto host = toHostPath(c.windows.c_str());
        ASSERT_TRUE(host) << c.windows;
        std::string expect = c.host.starts_with("/") ? c.host : (c.host.empty() ? root : root + "/" + c.host);
        EXPECT_EQ(*host, expect) << c.windows;
    }
}

TEST_F(PathMapping, MapsHostToWindows) {
    struct Case {
        std::string host;
        std::string windows;
    };
    const Case cases[] = {
        {root + "/Photos/Holiday", "C:\\Photos\\Holiday"},
        {root + "/card", "E:\\"},
        {root + "/card/DCIM/x.jpg", "E:\\DCIM\\x.jpg"},  // the longest drive root wins
        {root + "/cardboard", "C:\\cardboard"},          // a prefix of a name is no prefix of the path
        {root + "/./Photos/../Photos", "C:\\Photos"},
        {"/usr/lib", "Z:\\usr\\lib"},
        {"/", "Z:\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toWindowsPath(c.host), c.windows) << c.host;
}

TEST_F(PathMapping, RefusesBadPaths) {
    struct Case {
        std::string path;
        DWORD error;
    };
    const Case cases[] = {
        {"C:\\" + std::string(256, 'a'), ERROR_FILENAME_EXCED_RANGE},  // 259 bytes: fine as syntax, see below
        {"C:\\" + std::string(257, 'a'), ERROR_FILENAME_EXCED_RANGE},
        {"C:\\a\\" + std::string(300, 'b') + "\\..\\..\\x", ERROR_FILENAME_EXCED_RANGE},  // refused even though it resolves short
        {"Q:\\nothing", ERROR_PATH_NOT_FOUND},
        {"C:\\a*b", ERROR_INVALID_NAME},
        {"C:\\a?b", ERROR_INVALID_NAME},
        {"C:\\a|b", ERROR_INVALID_NAME},
        {"C:\\a:b", ERROR_INVALID_NAME},
        {"\\\\server\\share\\x", ERROR_BAD_PATHNAME},
        {"", ERROR_PATH_NOT_FOUND},
    };
    // 259 bytes is the longest path allowed; 260 is refused.
    std::string longest = "C:\\" + std::string(256, 'a');
    ASSERT_EQ(longest.size(), 259u);
    EXPECT_TRUE(toHostPath(longest.c_str()));
    for (std::size_t i = 1; i < std::size(cases); ++i) {
        SetLastError(0);
        EXPECT_FALSE(toHostPath(cases[i].path.c_str())) << cases[i].path;
        EXPECT_EQ(GetLastError(), cases[i].error) << cases[i].path;
    }
    SetLastError(0);
    EXPECT_FALSE(toHostPath(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PathMapping, RelativeResolvesAgainstCurrentDirectory) {
    ASSERT_TRUE(SetCurrentDirectoryA("c:/photos"));
    char buf[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 9u);
    EXPECT_STREQ(buf, "C:\\photos");
    EXPECT_EQ(GetCurrentDirectoryA(4, buf), 10u);  // too small: the size needed, with the zero

    struct Case {
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {"Holiday", "C:\\photos\\Holiday"},
        {".\\Holiday\\..", "C:\\photos"},
        {"..", "C:\\"},
        {"\\card", "C:\\card"},
        {"C:Holiday", "C:\\photos\\Holiday"},  // drive-relative on the current drive
        {"E:DCIM", "E:\\DCIM"},                // another drive: its root
        // Wildcards are characters like any other: the string is completed, nothing is looked up.
        {"*.jpg", "C:\\photos\\*.jpg"},
        {"Holiday\\IMG_??.JPG", "C:\\photos\\Holiday\\IMG_??.JPG"},
        {"..\\*", "C:\\*"},
        {"nothere\\*\\..\\a?", "C:\\photos\\nothere\\a?"},
    };
    for (const auto& c : cases) {
        char* filePart = nullptr;
        DWORD n = GetFullPathNameA(c.path, sizeof buf, buf, &filePart);
        EXPECT_EQ(n, std::strlen(c.full)) << c.path;
        EXPECT_STREQ(buf, c.full) << c.path;
    }
    EXPECT_EQ(*toHostPath("Holiday\\img_01.jpg"), root + "/Photos/Holiday/IMG_01.JPG");

    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\nothere"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\Photos\\Holiday\\IMG_01.JPG"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    GetCurrentDirectoryA(sizeof buf, buf);
    EXPECT_STREQ(buf, "C:\\photos");  // unchanged by the failures
}

TEST_F(PathMapping, FullPathNameFilePartAndTrailingSeparator) {
    char buf[MAX_PATH];
    char* filePart = nullptr;
    ASSERT_EQ(GetFullPathNameA("z:\\a\\b.txt", sizeof buf, buf, &filePart), 10u);
    EXPECT_STREQ(filePart, "b.txt");
    ASSERT_EQ(GetFullPathNameA("z:\\a\\", sizeof buf, buf, &filePart), 5u);
    EXPECT_STREQ(buf, "Z:\\a\\");
    EXPECT_EQ(filePart, nullptr);
    EXPECT_EQ(GetFullPathNameA("z:\\abc", 3, buf, nullptr), 7u);
}

TEST_F(PathMapping, DriveTableAndTypes) {
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 4) | (1u << 5) | (1u << 25));
    char buf[64];
    DWORD n = GetLogicalDriveStringsA(sizeof buf, buf);
    ASSERT_EQ(n, 16u);
    EXPECT_EQ(std::string(buf, n + 1), std::string("C:\\\0E:\\\0F:\\\0Z:\\\0\0", 17));
    EXPECT_EQ(GetLogicalDriveStringsA(5, buf), 17u);

    struct Case {
        const char* root;
        UINT type;
    };
    const Case cases[] = {
        {"C:\\", DRIVE_FIXED},       {"c:", DRIVE_FIXED},      {"E:\\", DRIVE_REMOVABLE},
        {"F:/", DRIVE_CDROM},        {"Z:\\", DRIVE_FIXED},    {"Q:\\", DRIVE_NO_ROOT_DIR},
        {"C:\\Photos", DRIVE_NO_ROOT_DIR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDriveTypeA(c.root), c.type) << c.root;
}

TEST(Path, DriveTableSyntax) {
    struct Case {
        const char* spec;
        std::string expect;  // letters with kinds: F fixed, R removable, C cdrom
    };
    const Case cases[] = {
        {"", "Z=F"},
        {"C=/srv/c", "C=F Z=F"},
        {"c=/srv/c/;e=/media/card:removable", "C=F E=R Z=F"},
        {"D=/mnt/disc:cdrom;D=/other", "D=C Z=F"},  // the first entry of a letter wins
        {"C=relative;E=/x:floppy;Z=/elsewhere;1=/x;;", "Z=F"},
        {"G=/weird:name/inside", "G=F Z=F"},  // a ':' inside the path is part of it
    };
    for (const auto& c : cases) {
        setenv("LH_DRIVES", c.spec, 1);
        std::string got;
        for (auto& d : driveTable()) {
            if (!got.empty())
                got += ' ';
            got += d.letter;
            got += '=';
            got += d.kind == DriveKind::Fixed ? 'F' : d.kind == DriveKind::Removable ? 'R' : 'C';
        }
        EXPECT_EQ(got, c.expect) << c.spec;
    }
    setenv("LH_DRIVES", "G=/weird:name/inside;C=/srv/c/", 1);
    EXPECT_EQ(findDrive('g')->root, "/weird:name/inside");
    EXPECT_EQ(findDrive('C')->root, "/srv/c");
    unsetenv("LH_DRIVES");
}

TEST_F(PathMapping, ChangingTheCurrentDriveNeedsADriveWithItsMedium) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Photos"));
    EXPECT_EQ(_getdrive(), 3);
    // The current drive keeps its folder.
    EXPECT_EQ(_chdrive(3), 0);
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, folder);
    EXPECT_STREQ(folder, "C:\\Photos");
    // Another drive is entered at its root.
    EXPECT_EQ(_chdrive(5), 0);
    EXPECT_EQ(_getdrive(), 5);
    GetCurrentDirectoryA(MAX_PATH, folder);
    EXPECT_STREQ(folder, "E:\\");
    // No drive, a number out of range, and a removable drive whose medium is gone.
    fs::remove_all(root + "/cdisc");
    for (int drive : {0, 2, 6, 27}) {
        errno = 0;
        EXPECT_EQ(_chdrive(drive), -1) << drive;
        EXPECT_EQ(errno, EACCES) << drive;
    }
    EXPECT_EQ(_getdrive(), 5);
}
