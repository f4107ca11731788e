// Files over the drive table: creation modes, I/O and positions, share modes,
// handle misuse, attributes, move/copy/delete, folders, directory search,
// wildcard rules, the temp folder, file times, disks and file mappings.
#include "paths_p.h"
#include "win32/file.h"
#include "win32/sync.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lh::win32;
namespace fs = std::filesystem;

namespace {

// Each case gets its own folder, mapped as drive C:.
struct FileTest : ::testing::Test {
    // Host folder behind C: for the running test. It carries the test's name, so tests do not see
    // each other's files.
    std::string root;
    void SetUp() override {
        root = std::string(std::getenv("LH_SANDBOX")) + "/files-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left, since TearDown removes only the drive mapping and keeps
        // the folder.
        fs::remove_all(root);
        fs::create_directories(root);
        setenv("LH_DRIVES", ("C=" + root).c_str(), 1);
    }
    void TearDown() override { unsetenv("LH_DRIVES"); }

    // win() and host() name the same file from the two sides: "a.txt" is C:\a.txt for the calls
    // under test and root/a.txt for the host. `rel` uses backslashes here and slashes there.
    static std::string win(const std::string& rel) { return "C:\\" + rel; }
    std::string host(const std::string& rel) const { return root + "/" + rel; }
    // Writes past the layer under test, replacing the old content. The stream is a temporary, so
    // the file is closed when the statement ends and no host handle lingers.
    void put(const std::string& rel, const std::string& text) const { std::ofstream(host(rel), std::ios::binary) << text; }
    // Reads straight from the host, so results do not depend on ReadFile. A missing file gives an
    // empty string, the same as an empty file.
    std::string get(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The share mode has no default, so each open has to state it; a failed open returns
    // INVALID_HANDLE_VALUE, not null.
    static HANDLE open(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING,
                       DWORD flags = FILE_ATTRIBUTE_NORMAL) {
        return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    }
};

constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

TEST_F(FileTest, CreationDispositions) {
    struct Case {
        const char* name;
        DWORD disposition;
        bool exists;
        bool ok;
        DWORD error;
        long sizeAfter;  // -1: no file afterwards
    };
    // The row's name is also its file name, so rows do not disturb each other. Existing files
    // start as "hello": a size of 5 afterwards means untouched, 0 means emptied or newly made.
    const Case cases[] = {
        {"new-exists", CREATE_NEW, true, false, ERROR_FILE_EXISTS, 5},
        {"new-missing", CREATE_NEW, false, true, ERROR_SUCCESS, 0},
        {"always-exists", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
        {"always-missing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {"open-exists", OPEN_EXISTING, true, true, ERROR_SUCCESS, 5},
        {"open-missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
        {"openalways-exists", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 5},
        {"openalways-missing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {"trunc-exists", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
        {"trunc-missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
        {"bad-disposition", 0, true, false, ERROR_INVALID_PARAMETER, 5},
    };
    for (const auto& c : cases) {
        if (c.exists)
            put(c.name, "hello");
        // An odd value beforehand shows that a successful open sets the error itself:
        // ERROR_SUCCESS for a plain success, ERROR_ALREADY_EXISTS when an "always" mode met an
        // existing file.
        SetLastError(12345);
        HANDLE h = open(win(c.name), kRW, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << c.name;
        // Read before CloseHandle and the file system calls, which could change the last error.
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        std::error_code ec;
        // Asks for existence first, to keep a missing file (-1) apart from an empty one (0).
        long size = fs::exists(host(c.name)) ? static_cast<long>(fs::file_size(host(c.name), ec)) : -1;
        EXPECT_EQ(size, c.sizeAfter) << c.name;
    }
    // A missing folder is a missing path, not a missing file.
    for (DWORD d : {CREATE_NEW, OPEN_EXISTING, OPEN_ALWAYS}) {
        EXPECT_EQ(open(win("nofolder\\x"), kRW, 0, d), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
    // Folders open only with backup semantics.
    fs::create_directories(host("dir"));
    // The refusal is about access, not a missing file, although the folder exists and sharing is
    // wide open.
    EXPECT_EQ(open(win("dir"), GENERIC_READ, kShareRW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE d = open(win("dir"), GENERIC_READ, kShareRW, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(d, INVALID_HANDLE_VALUE);
    CloseHandle(d);
}

TEST_F(FileTest, ReadWriteAndPositions) {
    HANDLE h = open(win("data.bin"), kRW, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    // Four of the ten bytes are skipped, which leaves the six that the next read returns.
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    char buf[100] = {};
    // The buffer is zeroed and larger than the file, so the text that was read ends in a null for
    // the string comparison.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 6u);  // short read at the end of the file
    EXPECT_STREQ(buf, "456789");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);  // at the end: success, nothing read

    // Each move starts from the last good position: 10 - 3 = 7, then 7 - 1 = 6, then 6 - 7 = -1,
    // which is refused.
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), 6u);
    EXPECT_EQ(SetFilePointer(h, -7, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 6u);  // unchanged by the failure
    // 7 is none of the three starting points, so even a move by 0 fails.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // The high part: 5 GiB + 16 and the position whose low part is all ones.
    LONG high = 1;
    // With a high part the two halves form one 64-bit distance: 1 * 4 GiB + 0x40000010 (1 GiB +
    // 16).
    EXPECT_EQ(SetFilePointer(h, 0x40000010, &high, FILE_BEGIN), 0x40000010u);
    EXPECT_EQ(high, 1);
    // Sets the size to the current position, so this grows the file; further down the same call
    // cuts it to 3 bytes.
    ASSERT_TRUE(SetEndOfFile(h));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 0x40000010u);
    EXPECT_EQ(sizeHigh, 1u);
    high = 0;
    // A leftover error that the successful call must clear.
    SetLastError(99);
    // The position is 4 GiB - 1, and its low half equals INVALID_SET_FILE_POINTER. Because the
    // high part is given, the low half counts as unsigned bits rather than as a move by -1.
    EXPECT_EQ(SetFilePointer(h, static_cast<LONG>(0xFFFFFFFF), &high, FILE_BEGIN), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));  // so a caller can tell it from a failure
    // Without the high part a position past 4 GiB cannot be answered.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Leaves "012" of the ten digits, which the host and the OVERLAPPED read then see.
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 3);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    EXPECT_EQ(get("data.bin"), "012");

    // An OVERLAPPED supplies the offset of a synchronous read.
    h = open(win("data.bin"), GENERIC_READ, FILE_SHARE_READ);
    OVERLAPPED ov = {};
    ov.Offset = 1;
    ASSERT_TRUE(ReadFile(h, buf, 5, &n, &ov));
    // Only `n` bytes count: offset 1 of "012" leaves 2 of the 5 asked for. The buffer still holds
    // the earlier "456789" behind them, so it now reads "126789".
    EXPECT_EQ(std::string(buf, n), "12");
    CloseHandle(h);
}

// Two opens get along when each one's access is covered by the other's share mode. The check runs
// both ways, so the later open can fail for what it refuses to share as well as for what it asks.
TEST_F(FileTest, ShareModesBetweenOwnHandles) {
    struct Open {
        DWORD access, share;
    };
    struct Case {
        Open first, second;
        bool secondOk;
    };
    // Row 2 trace: the first reads and shares only reading, the second wants to write, so it is
    // refused although its own share mode would allow the first. Row 5 is the other way round:
    // both only read, but the second shares nothing.
    const Case cases[] = {
        {{GENERIC_READ, FILE_SHARE_READ}, {GENERIC_READ, FILE_SHARE_READ}, true},
        {{GENERIC_READ, FILE_SHARE_READ}, {GENERIC_WRITE, kShareRW}, false},  // the first does not share writing
        {{GENERIC_READ, kShareRW}, {GENERIC_WRITE, kShareRW}, true},
        {{GENERIC_WRITE, 0}, {GENERIC_READ, kShareRW}, false},
        {{GENERIC_READ, FILE_SHARE_READ}, {GENERIC_READ, 0}, false},  // the second would deny the first's reading
        {{kRW, kShareRW}, {GENERIC_READ, FILE_SHARE_READ}, false},    // the first writes; the second forbids that
        {{0, 0}, {kRW, 0}, true},                                     // an open without data access takes no part
        {{kRW, 0}, {0, 0}, true},
        {{GENERIC_READ, kShareRW}, {DELETE, kShareRW}, false},  // the first does not share deleting
        {{GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE}, {DELETE, FILE_SHARE_READ}, true},
    };
    put("shared.txt", "content");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        HANDLE a = open(win("shared.txt"), c.first.access, c.first.share);
        ASSERT_NE(a, INVALID_HANDLE_VALUE) << i;
        // Opened while `a` is still held; the order of the two opens is what the row describes.
        HANDLE b = open(win("shared.txt"), c.second.access, c.second.share);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.secondOk) << i;
        if (b == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << i;
        } else {
            CloseHandle(b);
        }
        // With the first handle gone the same open must work, which pins the refusal on the
        // sharing and not on the file or the arguments.
        CloseHandle(a);
        // Once the first is closed the second always opens.
        b = open(win("shared.txt"), c.second.access, c.second.share);
        EXPECT_NE(b, INVALID_HANDLE_VALUE) << i;
        CloseHandle(b);
    }

    // A refused CREATE_ALWAYS truncates nothing; delete and rename need FILE_SHARE_DELETE.
    HANDLE held = open(win("shared.txt"), GENERIC_READ, FILE_SHARE_READ);
    // The sharing check has to come before the truncation, or the content would be lost although
    // the call fails.
    EXPECT_EQ(open(win("shared.txt"), GENERIC_WRITE, kShareRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(get("shared.txt"), "content");
    EXPECT_FALSE(DeleteFileA(win("shared.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA(win("shared.txt").c_str(), win("moved.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(held);
    // The same rename and delete now succeed with the handle still open, and the delete finds the
    // file under its new name.
    held = open(win("shared.txt"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
    EXPECT_TRUE(MoveFileA(win("shared.txt").c_str(), win("moved.txt").c_str()));
    EXPECT_TRUE(DeleteFileA(win("moved.txt").c_str()));
    CloseHandle(held);
}

TEST_F(FileTest, HandleMisuseIsRefused) {
    put("a.txt", "abc");
    HANDLE a = open(win("a.txt"), GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(a));
    HANDLE b = open(win("a.txt"), GENERIC_READ, FILE_SHARE_READ);  // may reuse a's slot
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    // Even if the slot is reused the value must differ, so that a stale `a` cannot reach the file
    // behind `b`.
    EXPECT_NE(a, b);

    WIN32_FIND_DATAA fd;
    // A live handle of another kind, for the checks that a search does not pass as a file.
    HANDLE find = FindFirstFileA(win("*").c_str(), &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);

    char buf[8];
    DWORD n;
    // A closed handle, one of the wrong kind, the two usual "no handle" values and a made-up
    // number.
    const HANDLE bad[] = {a, find, nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x12345678)};
    for (HANDLE h : bad) {
        // Cleared so that the error checked below must come from this ReadFile.
        SetLastError(0);
        EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &n, nullptr)) << h;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << h;
        EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr)) << h;
        EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE) << h;
        EXPECT_FALSE(SetEndOfFile(h)) << h;
        // INVALID_HANDLE_VALUE normally asks for memory without a file, but that needs a size;
        // with 0 it is refused like the others.
        EXPECT_EQ(CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr) << h;
    }
    EXPECT_FALSE(CloseHandle(a));     // already closed
    EXPECT_FALSE(FindClose(b));       // a file is no search
    // The file handle must be turned down here too, and `find` has to stay usable after these
    // calls for the FindClose below.
    EXPECT_FALSE(FindNextFileA(b, &fd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(FindClose(find));
    EXPECT_FALSE(FindClose(find));

    // Access the handle was not opened for.
    EXPECT_FALSE(WriteFile(b, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(b));
    FILETIME ft = {1, 1};
    // Changing the write time counts as writing and needs write access, even though no bytes
    // change.
    EXPECT_FALSE(SetFileTime(b, nullptr, nullptr, &ft));
    CloseHandle(b);
    // Opens without sharing, which works only because `b` was closed just before.
    HANDLE w = open(win("a.txt"), GENERIC_WRITE, 0);
    EXPECT_FALSE(ReadFile(w, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(w);
}

TEST_F(FileTest, AttributesAndReadOnly) {
    put("plain.txt", "x");
    put(".hidden", "x");
    fs::create_directories(host("folder"));
    struct Case {
        std::string path;
        DWORD attributes;
        DWORD error;
    };
    // Names are matched without regard to case, a leading dot makes a file hidden, and an unmapped
    // drive reports a missing path. NORMAL stands alone, when no other attribute applies.
    const Case cases[] = {
        {win("plain.txt"), FILE_ATTRIBUTE_NORMAL, 0},
        {win("PLAIN.TXT"), FILE_ATTRIBUTE_NORMAL, 0},
        {win(".hidden"), FILE_ATTRIBUTE_HIDDEN, 0},
        {win("folder"), FILE_ATTRIBUTE_DIRECTORY, 0},
        {"C:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {win("missing.txt"), INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {win("missing\\x.txt"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {"Q:\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Successful rows expect 0, so success must leave the cleared error as it is.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesA(c.path.c_str()), c.attributes) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }

    // Read-only is the absence of write bits, and is enforced even for root.
    ASSERT_TRUE(SetFileAttributesA(win("plain.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(win("plain.txt").c_str()), FILE_ATTRIBUTE_READONLY);
    // All three write bits must be gone on the host side, for owner, group and others.
    EXPECT_EQ(fs::status(host("plain.txt")).permissions() & fs::perms::all & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write), fs::perms::none);
    // Nobody holds the file, so this must be access denied from the attribute and not a sharing
    // violation.
    EXPECT_EQ(open(win("plain.txt"), GENERIC_WRITE, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE r = open(win("plain.txt"), GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(r, INVALID_HANDLE_VALUE);
    CloseHandle(r);
    EXPECT_FALSE(DeleteFileA(win("plain.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    put("other.txt", "y");
    // Replacing would destroy the read-only target, so MOVEFILE_REPLACE_EXISTING does not get
    // round the attribute.
    EXPECT_FALSE(MoveFileExA(win("other.txt").c_str(), win("plain.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // NORMAL takes the read-only attribute away again, and the same delete then succeeds.
    ASSERT_TRUE(SetFileAttributesA(win("plain.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(win("plain.txt").c_str()));

    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(win("other.txt").c_str(), GetFileExInfoStandard, &data));
    // "y" is one byte. The refused move must also have left other.txt in place for this query.
    EXPECT_EQ(data.nFileSizeLow, 1u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileTest, MoveCopyDelete) {
    put("a.txt", "AAA");
    put("b.txt", "BBB");
    // Without the replace flag an existing target stops the move and keeps its bytes.
    EXPECT_FALSE(MoveFileA(win("a.txt").c_str(), win("b.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(get("b.txt"), "BBB");
    ASSERT_TRUE(MoveFileExA(win("a.txt").c_str(), win("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(get("b.txt"), "AAA");
    EXPECT_FALSE(fs::exists(host("a.txt")));

    // A rename that only changes case renames the file itself.
    ASSERT_TRUE(MoveFileA(win("b.txt").c_str(), win("B.TXT").c_str()));
    EXPECT_TRUE(fs::exists(host("B.TXT")));
    EXPECT_FALSE(fs::exists(host("b.txt")));

    fs::create_directories(host("dir/inner"));
    // A folder moves together with what is inside it.
    ASSERT_TRUE(MoveFileA(win("dir").c_str(), win("dir2").c_str()));
    EXPECT_TRUE(fs::is_directory(host("dir2/inner")));
    EXPECT_FALSE(MoveFileA(win("missing").c_str(), win("x").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Copies keep the bytes and the write time; bFailIfExists protects the target.
    put("src.txt", "source");
    // Two days back, so a copy stamped with the current time would show up in the comparison
    // below.
    fs::last_write_time(host("src.txt"), fs::file_time_type::clock::now() - std::chrono::hours(48));
    put("dst.txt", "old");
    EXPECT_FALSE(CopyFileA(win("src.txt").c_str(), win("dst.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(get("dst.txt"), "old");
    ASSERT_TRUE(CopyFileA(win("src.txt").c_str(), win("dst.txt").c_str(), FALSE));
    EXPECT_EQ(get("dst.txt"), "source");
    EXPECT_EQ(fs::last_write_time(host("dst.txt")), fs::last_write_time(host("src.txt")));
    EXPECT_FALSE(CopyFileA(win("nothing").c_str(), win("x").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A folder is no source for a file copy: access denied, although the name exists.
    EXPECT_FALSE(CopyFileA(win("dir2").c_str(), win("x").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A copy into a missing folder fails and leaves no stray file.
    EXPECT_FALSE(CopyFileA(win("src.txt").c_str(), win("nofolder\\x").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_FALSE(DeleteFileA(win("dir2").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileA(win("nothing").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Found in spite of the upper-case spelling; the host file is src.txt.
    EXPECT_TRUE(DeleteFileA(win("SRC.TXT").c_str()));
    EXPECT_FALSE(fs::exists(host("src.txt")));

    // Delete-on-close: a shared file goes when closed; an unshared one loses its name at
    // once (nothing is left after a crash) while its handle keeps working.
    HANDLE h = open(win("tmp.bin"), kRW, FILE_SHARE_READ, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs::exists(host("tmp.bin")));
    CloseHandle(h);
    EXPECT_FALSE(fs::exists(host("tmp.bin")));
    // A share mode of 0 is what differs from tmp.bin above: no second open could be allowed, so
    // the name is not needed any more.
    h = open(win("blocks.tmp"), kRW, 0, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs::exists(host("blocks.tmp")));
    DWORD n = 0;
    char back[4] = {};
    EXPECT_TRUE(WriteFile(h, "blk", 3, &n, nullptr));
    // The write left the position at 3; without going back the read would return nothing.
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    EXPECT_TRUE(ReadFile(h, back, 3, &n, nullptr));
    EXPECT_STREQ(back, "blk");
    CloseHandle(h);
}

TEST_F(FileTest, OpenFileAndPathNames) {
    put("texture.bmp", "BM");
    struct Case {
        std::string path;
        UINT style;
        bool ok;
        DWORD error;
    };
    // The long row comes to 133 characters with "C:\", more than the 128 bytes of szPathName in
    // OFSTRUCT, so it fails for its length before existence matters.
    const Case cases[] = {
        {win("TEXTURE.BMP"), OF_EXIST, true, 0},
        {win("missing.bmp"), OF_EXIST, false, ERROR_FILE_NOT_FOUND},
        {win("nofolder\\x.bmp"), OF_EXIST, false, ERROR_PATH_NOT_FOUND},
        {win(std::string(130, 'a')), OF_EXIST, false, ERROR_FILENAME_EXCED_RANGE},
        {win("made.txt"), OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE, true, 0},
    };
    for (const auto& c : cases) {
        OFSTRUCT of;
        HFILE f = OpenFile(c.path.c_str(), &of, c.style);
        EXPECT_EQ(f != HFILE_ERROR, c.ok) << c.path;
        // The size field is filled in on failure too, beside the error in nErrCode.
        EXPECT_EQ(of.cBytes, sizeof of);
        if (f == HFILE_ERROR) {
            EXPECT_EQ(of.nErrCode, c.error) << c.path;
        } else if (!(c.style & OF_EXIST)) {
            // OF_EXIST only tests for the file and leaves no handle to close, so just the row that
            // creates made.txt gets here.
            EXPECT_STREQ(of.szPathName, c.path.c_str());
            EXPECT_EQ(_lclose(f), 0);
        }
    }
    EXPECT_TRUE(fs::exists(host("made.txt")));
    EXPECT_EQ(_lclose(12345), HFILE_ERROR);

    char buf[MAX_PATH];
    // "C:\" is 3 characters and "texture.bmp" 11: 14 without the terminator. The long name comes
    // back unshortened.
    EXPECT_EQ(GetShortPathNameA(win("texture.bmp").c_str(), buf, sizeof buf), 14u);
    EXPECT_STREQ(buf, "C:\\texture.bmp");
    // With too small a buffer the result is the size needed, terminator included: 14 + 1.
    EXPECT_EQ(GetShortPathNameA(win("texture.bmp").c_str(), buf, 4), 15u);
    EXPECT_EQ(GetShortPathNameA(win("missing").c_str(), buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileTest, Folders) {
    struct Case {
        const char* what;
        // One signature for both calls, so creating and removing can share a table.
        BOOL (*call)(const char*);
        std::string path;
        bool ok;
        DWORD error;
    };
    // Fixes the security argument at null. It captures nothing, so it converts to the plain
    // function pointer in Case.
    auto create = [](const char* p) { return CreateDirectoryA(p, nullptr); };
    put("file.txt", "x");
    // The rows build on each other and must stay in this order: "new" is made, gets "inner" and so
    // cannot be removed, then loses "inner" and can.
    const Case cases[] = {
        {"create", create, win("new"), true, 0},
        {"create again", create, win("new"), false, ERROR_ALREADY_EXISTS},
        {"create deep", create, win("a\\b"), false, ERROR_PATH_NOT_FOUND},
        {"create inner", create, win("new\\inner"), true, 0},
        {"remove non-empty", RemoveDirectoryA, win("new"), false, ERROR_DIR_NOT_EMPTY},
        {"remove a file", RemoveDirectoryA, win("file.txt"), false, ERROR_DIRECTORY},
        {"remove missing", RemoveDirectoryA, win("none"), false, ERROR_FILE_NOT_FOUND},
        {"remove inner", RemoveDirectoryA, win("NEW\\Inner"), true, 0},
        {"remove", RemoveDirectoryA, win("new"), true, 0},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.call(c.path.c_str()) != FALSE, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), c.error) << c.what;
        }
    }
    EXPECT_FALSE(fs::exists(host("new")));
}

// Needs no folder or drive, since matchesWildcard works on the two strings alone.
TEST(File, WildcardRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*", "anything.txt", true},
        {"*", ".hidden", true},
        {"*.*", "noext", true},  // "*.*" also matches names without a dot
        {"*.*", "a.b.c", true},
        {"*.txt", "a.TXT", true},  // case-insensitive
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "atxt", false},
        {"*.jpg", "photo.jpeg", false},
        {"a*", "ABC", true},
        {"a*c", "abxc", true},
        {"a*c", "abxd", false},
        {"?", "a", true},
        {"?", "ab", false},
        {"a?", "a", true},  // '?' may match nothing at the end of the name
        {"a??.txt", "a.txt", true},  // ... or before a dot
        {"a?c", "a.c", false},  // but never a dot itself
        {"???", "abc", true},
        {"???", "abcd", false},
        {"*.", "noext", true},  // a trailing dot matches names without one
        {"*.", "has.ext", false},
        {"abc.", "abc", true},
        {"abc.*", "abc", true},
        {"abc.*", "abc.def", true},
        {"abc.*", "abcd", false},
        {"*.b*", "a.b.c", true},
        {"IMG_????.JPG", "img_0001.jpg", true},
        {"IMG_????.JPG", "img_01.jpg", true},
        {"IMG_????.JPG", "img_00001.jpg", false},
        {"name", "NAME", true},
        {"name", "name2", false},
        {"*.fll", "dib.fll", true},
        {"*.fll", "dib.fll.old", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST_F(FileTest, FindOrderAndEntries) {
    // Created out of order, so the order of the results must come from the search.
    for (const char* n : {"b.txt", "A.txt", "_x", "Z", "c.JPG", "noext", ".hidden"})
        put(n, "12345");
    fs::create_directories(host("sub/deeper"));
    put("sub/deeper/file.txt", "x");

    // Collects the names in the order they are found. A search that does not start gives an empty
    // list, so an expected list with names also checks that it did.
    auto list = [](const std::string& pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(fd.cFileName);
        while (FindNextFileA(h, &fd));
        // Tells a normal end from a failed step, and is read before FindClose can change the
        // error.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        FindClose(h);
        return names;
    };
    using V = std::vector<std::string>;
    // The drive root has no "." and ".."; names sort by their upper-case form ('_' after 'Z').
    EXPECT_EQ(list("C:\\*"), (V{".hidden", "A.txt", "b.txt", "c.JPG", "noext", "sub", "Z", "_x"}));
    // Forward slashes work as separators, and A.txt matches a lower-case pattern.
    EXPECT_EQ(list("C:/*.txt"), (V{"A.txt", "b.txt"}));
    EXPECT_EQ(list("c:\\*.jpg"), (V{"c.JPG"}));
    // The four entries without a dot, files and the folder alike.
    EXPECT_EQ(list("C:\\*."), (V{"noext", "sub", "Z", "_x"}));
    // Below the root the two dot entries come first, and "deeper" matches "*.*" without having a
    // dot.
    EXPECT_EQ(list("C:\\sub\\*.*"), (V{".", "..", "deeper"}));
    EXPECT_EQ(list("C:\\SUB\\Deeper\\FILE.TXT"), (V{"file.txt"}));  // a plain name finds the entry as stored
    // Without a wildcard a folder is reported as an entry itself; its contents are not listed.
    EXPECT_EQ(list("C:\\sub\\deeper"), (V{"deeper"}));
    // The ".." in the middle is resolved before the search starts.
    EXPECT_EQ(list("C:\\sub\\deeper\\..\\deeper\\*"), (V{".", "..", "file.txt"}));

    WIN32_FIND_DATAA fd;
    // Only "sub" begins with s, so the first hit is certain to be the folder.
    HANDLE h = FindFirstFileA("C:\\s*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
    h = FindFirstFileA("C:\\b.txt", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.nFileSizeLow, 5u);
    EXPECT_EQ(fd.nFileSizeHigh, 0u);
    EXPECT_EQ(fd.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    FindClose(h);

    struct Bad {
        const char* pattern;
        DWORD error;
    };
    // A pattern without a match is a missing file, while a missing folder in front of it is a
    // missing path. A trailing backslash leaves no name to look for, and that counts as a missing
    // file too, even at the root.
    const Bad bad[] = {
        {"C:\\*.none", ERROR_FILE_NOT_FOUND},
        {"C:\\missing\\*", ERROR_PATH_NOT_FOUND},
        {"C:\\s*\\*", ERROR_INVALID_NAME},  // wildcards only in the last component
        {"C:\\sub\\", ERROR_FILE_NOT_FOUND},
        {"C:\\", ERROR_FILE_NOT_FOUND},
        {"C:\\a|b*", ERROR_INVALID_NAME},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(FindFirstFileA(b.pattern, &fd), INVALID_HANDLE_VALUE) << b.pattern;
        EXPECT_EQ(GetLastError(), b.error) << b.pattern;
    }
    // 3 + 300 + 2 = 305 characters, over the MAX_PATH of 260. The length is reported rather than
    // the missing folder.
    std::string tooLong = "C:\\" + std::string(300, 'x') + "\\*";
    EXPECT_EQ(FindFirstFileA(tooLong.c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(FileTest, TempFolderIsPrivate) {
    char buf[MAX_PATH];
    // On success the count leaves out the terminator, so buf[n - 1] is the last character, the
    // backslash that lets callers append a name.
    DWORD n = GetTempPathA(sizeof buf, buf);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, sizeof buf);
    EXPECT_EQ(buf[n - 1], '\\');
    EXPECT_EQ(GetTempPathA(2, buf), n + 1);  // too small: the size needed

    struct stat st;
    // The run has to provide LH_TEMP_DIR. The copy is kept because the variable is unset and
    // changed below and put back at the end.
    std::string temp = std::getenv("LH_TEMP_DIR");
    // lstat does not follow links, so a link in place of the folder would show as one.
    ASSERT_EQ(lstat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    // Without LH_TEMP_DIR: a folder of this user under XDG_RUNTIME_DIR, made 0700 even when
    // it was there with a wider mode; someone else's link in its place is never used.
    std::string run = root + "/run";
    fs::create_directories(run);
    // The pointer may go stale once the environment changes, so its text is copied. Afterwards it
    // only tells whether the variable was set.
    const char* oldRun = std::getenv("XDG_RUNTIME_DIR");
    std::string savedRun = oldRun ? oldRun : "";
    unsetenv("LH_TEMP_DIR");
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    // The effective user ID is part of the name, which keeps users apart under a shared parent.
    std::string mine = run + "/lumenharbor-" + std::to_string(geteuid());
    fs::create_directories(mine);
    // Widens the mode on purpose; the next call has to narrow it to 0700 again.
    chmod(mine.c_str(), 0755);
    n = GetTempPathA(sizeof buf, buf);
    ASSERT_GT(n, 0u);
    // Compared as a host path, since the call answers with a drive path.
    EXPECT_EQ(*toHostPath(buf), mine);
    ASSERT_EQ(lstat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // LH_TEMP_DIR naming the shared folder itself is not followed.
    for (const char* shared : {"/tmp", "/tmp/", "/tmp/../tmp", "/"}) {
        // Different spellings of the shared folder and the root itself, so comparing the text with
        // "/tmp" would not be enough. Each must fall back to the user's own folder.
        setenv("LH_TEMP_DIR", shared, 1);
        n = GetTempPathA(sizeof buf, buf);
        ASSERT_GT(n, 0u) << shared;
        EXPECT_EQ(*toHostPath(buf), mine) << shared;
    }
    unsetenv("LH_TEMP_DIR");

    fs::remove_all(mine);
    fs::create_directories(root + "/elsewhere");
    // The expected name now exists but is a link, so it must be passed over although it leads to a
    // real folder.
    fs::create_directory_symlink(root + "/elsewhere", mine);
    n = GetTempPathA(sizeof buf, buf);
    ASSERT_GT(n, 0u);
    std::string got = *toHostPath(buf);
    EXPECT_NE(got, mine);
    EXPECT_NE(got, "/tmp");
    // rfind with position 0 only looks at the start, so this checks the prefix: another name, but
    // still in the runtime folder.
    EXPECT_EQ(got.rfind(run + "/lumenharbor-", 0), 0u) << got;
    ASSERT_EQ(lstat(got.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The environment belongs to the whole process, so both variables go back before anything else
    // uses the temp folder.
    setenv("LH_TEMP_DIR", temp.c_str(), 1);
    oldRun ? setenv("XDG_RUNTIME_DIR", savedRun.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");

    // Temporary names: a given number names without creating; 0 creates a fresh file each time.
    char name[MAX_PATH];
    // The full number is returned, but the name takes its low 16 bits: 0x1234A & 0xFFFF = 0x234A.
    // The prefix is cut to three characters, "LHT".
    EXPECT_EQ(GetTempFileNameA("C:\\", "LHTemp", 0x1234A, name), 0x1234Au);
    EXPECT_STREQ(name, "C:\\LHT234A.TMP");
    EXPECT_FALSE(fs::exists(host("LHT234A.TMP")));
    char first[MAX_PATH], second[MAX_PATH];
    // With 0 the file is created at once, which reserves the name: the second call cannot give the
    // same one.
    ASSERT_NE(GetTempFileNameA("C:", "lh", 0, first), 0u);
    ASSERT_NE(GetTempFileNameA("C:", "lh", 0, second), 0u);
    EXPECT_STRNE(first, second);
    EXPECT_TRUE(fs::exists(*toHostPath(first)));
    EXPECT_TRUE(fs::exists(*toHostPath(second)));
    // A folder that is not there (or is a file) gives no name, with or without a number.
    put("plain.txt", "x");
    for (const char* folder : {"C:\\missing", "C:\\plain.txt"})
        for (UINT unique : {0u, 0x42u}) {
            SCOPED_TRACE(std::string(folder) + " " + std::to_string(unique));
            SetLastError(0);
            // With a given number nothing would be created, yet the folder is still checked.
            EXPECT_EQ(GetTempFileNameA(folder, "lh", unique, name), 0u);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
        }
}

TEST_F(FileTest, FileTimes) {
    put("t.txt", "x");
    HANDLE h = open(win("t.txt"), kRW, FILE_SHARE_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 2001-02-03 04:05:06 UTC in 100 ns units since 1601.
    ULARGE_INTEGER t;
    t.QuadPart = 126256467060000000ULL;
    // A FILETIME is the 64-bit count split into two 32-bit halves.
    FILETIME write = {t.u.LowPart, t.u.HighPart};
    // A null pointer leaves that time alone, so only the write time changes.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &write));
    FILETIME got = {};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
    EXPECT_EQ(got.dwLowDateTime, write.dwLowDateTime);
    EXPECT_EQ(got.dwHighDateTime, write.dwHighDateTime);
    CloseHandle(h);
    struct stat st;
    ASSERT_EQ(stat(host("t.txt").c_str(), &st), 0);
    // 981173106 s since 1970 plus the 11644473600 s between 1601 and 1970 is 12625646706 s, or
    // 126256467060000000 steps of 100 ns.
    EXPECT_EQ(st.st_mtime, 981173106);  // the same instant in host time

    WIN32_FIND_DATAA fd;
    // A search must report the same time as the handle did, to the last unit.
    h = FindFirstFileA(win("t.txt").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.ftLastWriteTime.dwLowDateTime, write.dwLowDateTime);
    EXPECT_EQ(fd.ftLastWriteTime.dwHighDateTime, write.dwHighDateTime);
    FindClose(h);
}

TEST_F(FileTest, DisksAndDrives) {
    ULARGE_INTEGER avail, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &avail, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // The host may hold blocks back from ordinary users, so the space available to the caller can
    // be less than the free space.
    EXPECT_LE(avail.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    // A null path asks about the current drive, and outputs the caller does not want may be null.
    EXPECT_TRUE(GetDiskFreeSpaceExA(nullptr, &avail, nullptr, nullptr));
    EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &avail, &total, &free));
    DWORD spc, bps, freeC, totalC;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &freeC, &totalC));
    EXPECT_EQ(bps, 512u);
    EXPECT_GE(spc, 1u);
}

TEST_F(FileTest, Mappings) {
    // Longer than 65536 bytes, so that a second view can start at the next allowed offset further
    // down.
    put("map.bin", std::string(70000, 'a'));
    HANDLE f = open(win("map.bin"), kRW, 0);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // Sizes of 0 take the length of the file, 70000 bytes; a view length of 0 then runs to the end
    // of the mapping.
    HANDLE m = CreateFileMappingA(f, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[69999], 'a');
    view[0] = 'Z';
    CloseHandle(m);
    view[1] = 'Y';  // the view outlives the mapping handle
    // An address inside the view is enough; it need not be the start of a page.
    EXPECT_TRUE(FlushViewOfFile(view + 1, 1));
    ASSERT_TRUE(UnmapViewOfFile(view));
    // The address no longer belongs to a view, so the second call must fail and not unmap
    // something else.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    CloseHandle(f);
    // The two bytes written through the view reached the file, and the third is still the
    // original.
    EXPECT_EQ(get("map.bin").substr(0, 3), "ZYa");

    f = open(win("map.bin"), GENERIC_READ, FILE_SHARE_READ);
    // A mapping cannot allow more than its file handle does, and this one only reads.
    EXPECT_EQ(CreateFileMappingA(f, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    m = CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    // In the same way a view cannot allow more than its mapping.
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Offsets must be multiples of 64 KiB; 4096, a page multiple, is not enough.
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
    // One byte more than the 70000 mapped.
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 70001), nullptr);  // past the mapping
    // 65536 is the first allowed offset after 0, leaving a tail of 70000 - 65536 = 4464 bytes.
    auto* tail = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 0));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail[0], 'a');
    UnmapViewOfFile(tail);
    CloseHandle(m);
    CloseHandle(f);

    put("empty.bin", "");
    f = open(win("empty.bin"), GENERIC_READ, FILE_SHARE_READ);
    // The size would be taken from the file, and with 0 bytes there is nothing to map.
    EXPECT_EQ(CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    CloseHandle(f);

    // Memory of its own: two views see the same bytes.
    m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    ASSERT_NE(m, nullptr);
    auto* v1 = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* v2 = static_cast<char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    ASSERT_TRUE(v1 && v2);
    // Fresh memory reads as zero, so the 42 seen next can only come from the write through `v1`.
    EXPECT_EQ(v2[100], 0);
    v1[100] = 42;
    EXPECT_EQ(v2[100], 42);
    UnmapViewOfFile(v1);
    UnmapViewOfFile(v2);
    CloseHandle(m);
}

// A copy does not replace a destination in use underneath its users.
TEST_F(FileTest, CopyRefusesADestinationInUse) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    struct Row {
        const char* name;
        DWORD access, share;
        bool mapped;
        DWORD error;  // 0: the copy goes through
    };
    // Copying over a file is treated as writing to it: the holder must share writing and must not
    // itself ask for DELETE. A mapping blocks the copy even if everything is shared, and has an
    // error of its own.
    const Row rows[] = {
        {"open for reading, sharing everything", GENERIC_READ, kShareAll, false, 0},
        {"open with DELETE access", DELETE, kShareAll, false, ERROR_SHARING_VIOLATION},
        {"open without sharing writes", GENERIC_READ, FILE_SHARE_READ, false, ERROR_SHARING_VIOLATION},
        {"mapped", GENERIC_READ, kShareAll, true, ERROR_USER_MAPPED_FILE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both files are rewritten for each row, because a copy that went through has changed
        // dst.txt.
        put("src.txt", "new bytes");
        put("dst.txt", "in use");
        HANDLE h = open(win("dst.txt"), row.access, row.share);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // Made from the open handle and closed before it, at the end of the row.
        HANDLE mapping = row.mapped ? CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
        if (row.mapped) {
            ASSERT_TRUE(mapping);
        }
        SetLastError(0);
        BOOL copied = CopyFileA(win("src.txt").c_str(), win("dst.txt").c_str(), FALSE);
        EXPECT_EQ(copied != FALSE, row.error == 0);
        if (row.error) {
            EXPECT_EQ(GetLastError(), row.error);
            // A refused copy must not have emptied or partly overwritten the destination.
            EXPECT_EQ(get("dst.txt"), "in use");
        }
        if (mapping)
            CloseHandle(mapping);
        CloseHandle(h);
    }
    // Once the mapping is gone the copy goes through.
    ASSERT_TRUE(CopyFileA(win("src.txt").c_str(), win("dst.txt").c_str(), FALSE));
    // The last row was refused and left "in use", so these bytes come from the copy just made.
    EXPECT_EQ(get("dst.txt"), "new bytes");
}
