// Deleting with FOF_ALLOWUNDO: items go to the freedesktop trash of their file
// system, another desktop's trash tool lists and restores them, and what no
// trash can take is deleted only after the user agreed.
#include "paths_p.h"
#include "trash_p.h"
#include "win32/dialog.h"
#include "win32/headless_input.h"
#include "win32/shell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;

namespace {

std::string win(const std::string& host) { return lh::win32::toWindowsPath(host); }
// Creates the parent folders as needed and replaces an existing file.
void put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
// A missing file reads as empty, so comparing with non-empty text also proves that the file
// exists.
std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Builds the list form that SHFileOperation expects: each path ends in a null character and one
// more ends the list, so A and B become "A\0B\0\0". The result is 0 on success and otherwise an
// error code.
int trash(const std::vector<std::string>& hosts, FILEOP_FLAGS flags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION) {
    std::string list;
    for (const auto& h : hosts)
        list += win(h) + '\0';
    list += '\0';
    SHFILEOPSTRUCTA s{};
    s.wFunc = FO_DELETE;
    s.pFrom = list.c_str();
    s.fFlags = flags;
    return SHFileOperationA(&s);
}

// Returns what the shell command prints to standard output. The exit status is dropped, and a
// command that cannot be started gives an empty string, so callers judge by the text alone.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Each test starts without a home trash, so the first deletion has to create it. The answer hook
// and the list of prompts outlive a test and are therefore reset here.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox = std::getenv("LH_SANDBOX");
        dir = sandbox + "/trash-src";
        // XDG_DATA_HOME is read anew for every test, so a test that changes it has to put it back.
        home = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
        fs::remove_all(dir);
        fs::remove_all(home);
        // An empty hook leaves prompts to their default answer.
        hl::setAnswerHook({});
        hl::clearPromptCalls();
    }
    void TearDown() override { hl::setAnswerHook({}); }
    std::string sandbox, dir, home;
};

TEST_F(TrashTest, DeletedItemsGoToTheHomeTrashWithTheirInfoFile) {
    // The space and the percent sign must stay as they are in the trashed file's name but be
    // escaped in the Path line.
    put(dir + "/Sommer 100%.jpg", "photo one");
    put(dir + "/album/inner.jpg", "inner");
    ASSERT_EQ(trash({dir + "/Sommer 100%.jpg", dir + "/album"}), 0);
    EXPECT_FALSE(fs::exists(dir + "/Sommer 100%.jpg"));
    EXPECT_EQ(get(home + "/files/Sommer 100%.jpg"), "photo one");
    EXPECT_EQ(get(home + "/files/album/inner.jpg"), "inner");
    const std::string info = get(home + "/info/Sommer 100%.jpg.trashinfo");
    // regex_match has to cover the whole text, so any additional line or a time zone after the
    // seconds would fail.
    const std::regex form("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m, form)) << info;
    // The home trash records the absolute path. The slashes stay, the space becomes %20 and the
    // percent sign %25.
    EXPECT_EQ(m[1].str(), lh::win32::trashEscape(dir) + "/Sommer%20100%25.jpg");
    EXPECT_TRUE(fs::exists(home + "/info/album.trashinfo"));
    // Only the owner may enter the trash: mode 0700, with no bits for group or others.
    EXPECT_EQ(fs::status(home).permissions() & fs::perms::all, fs::perms::owner_all);

    // The same name again gets a name of its own; nothing in the trash is replaced.
    put(dir + "/Sommer 100%.jpg", "photo two");
    ASSERT_EQ(trash({dir + "/Sommer 100%.jpg"}), 0);
    EXPECT_EQ(get(home + "/files/Sommer 100%.jpg"), "photo one");
    // The number goes after the whole name, extension included, and the info file carries the same
    // name plus ".trashinfo", which keeps the two paired.
    EXPECT_EQ(get(home + "/files/Sommer 100%.jpg.2"), "photo two");
    EXPECT_TRUE(fs::exists(home + "/info/Sommer 100%.jpg.2.trashinfo"));
    // A link goes to the trash itself; its target stays.
    put(dir + "/target.jpg", "target");
    fs::create_symlink(dir + "/target.jpg", dir + "/link.jpg");
    ASSERT_EQ(trash({dir + "/link.jpg"}), 0);
    // is_symlink looks at the entry itself, so this fails if the target's content was copied in
    // place of the link.
    EXPECT_TRUE(fs::is_symlink(home + "/files/link.jpg"));
    EXPECT_EQ(get(dir + "/target.jpg"), "target");
}

TEST_F(TrashTest, TrashedFilesAreListedAndRestoredByTheDesktopTool) {
    // "command -v" prints nothing for a tool that is missing, so the search below tells which of
    // the two exist.
    const std::string tools = run("command -v gio; command -v dbus-run-session");
    if (tools.find("/gio") == std::string::npos || tools.find("dbus-run-session") == std::string::npos)
        GTEST_SKIP() << "gio or dbus-run-session is missing";
    std::string bytes;
    // As 7 is odd, i * 7 runs through all 256 byte values every 256 steps, so the content includes
    // null bytes and line ends.
    for (int i = 0; i < 3000; ++i)
        bytes += char(i * 7);
    put(dir + "/restore me.jpg", bytes);
    ASSERT_EQ(trash({dir + "/restore me.jpg"}), 0);
    ASSERT_FALSE(fs::exists(dir + "/restore me.jpg"));
    // The tool gets a session bus of its own. Error output is merged in, because the text decides
    // below whether the test is skipped.
    const std::string listed = run("dbus-run-session -- gio trash --list 2>&1");
    if (listed.find("not supported") != std::string::npos)
        GTEST_SKIP() << "gio cannot list the trash here: " << listed;
    EXPECT_NE(listed.find(dir + "/restore me.jpg"), std::string::npos) << listed;
    // The trash URI needs the space escaped, and the single quotes keep the shell from touching
    // it.
    run("dbus-run-session -- gio trash --restore 'trash:///restore%20me.jpg' 2>&1");
    EXPECT_EQ(get(dir + "/restore me.jpg"), bytes);
    // A restore has to take away both halves, the file and its info file.
    EXPECT_FALSE(fs::exists(home + "/files/restore me.jpg"));
    EXPECT_FALSE(fs::exists(home + "/info/restore me.jpg.trashinfo"));
}

TEST_F(TrashTest, AnotherFileSystemUsesItsOwnTopFolderTrash) {
    struct stat shm, here;
    // Different device numbers prove that the item lies on another file system than the sandbox;
    // with equal ones this test would only exercise the home trash.
    if (stat("/dev/shm", &shm) != 0 || stat(sandbox.c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "/dev/shm is not a writable file system of its own here";
    // The process ID keeps runs at the same time apart, since /dev/shm is shared by the whole
    // machine.
    const std::string folder = "lh-trash-" + std::to_string(getpid());
    const std::string item = "/dev/shm/" + folder + "/card photo.jpg";
    put(item, "on another file system");
    // The shared "/dev/shm/.Trash" (if any) lacks the sticky bit's trust unless set; the own folder is used.
    ASSERT_EQ(trash({item}), 0);
    struct stat sharedTrash;
    // lstat does not follow links, so a symbolic link named ".Trash" does not count as the shared
    // folder, and neither does a folder without the sticky bit.
    const bool shared = lstat("/dev/shm/.Trash", &sharedTrash) == 0 && S_ISDIR(sharedTrash.st_mode) &&
                        (sharedTrash.st_mode & S_ISVTX);
    // With user ID 1000 this is "/dev/shm/.Trash/1000" for the shared folder and
    // "/dev/shm/.Trash-1000" otherwise.
    const std::string root = shared ? "/dev/shm/.Trash/" + std::to_string(geteuid())
                                    : "/dev/shm/.Trash-" + std::to_string(geteuid());
    // Other runs may have left the same name: find ours by its Path= line.
    std::string infoName;
    // A trash at the top of a file system records paths relative to that top, so Path= is followed
    // by the folder name without a slash. The line end in the search text keeps longer names from
    // matching.
    for (auto& e : fs::directory_iterator(root + "/info"))
        if (get(e.path()).find("Path=" + folder + "/card%20photo.jpg\n") != std::string::npos)
            infoName = e.path().filename().string();
    ASSERT_FALSE(infoName.empty());
    // Taking off ".trashinfo" gives the name under "files", which may carry a number if the plain
    // name was taken.
    const std::string name = infoName.substr(0, infoName.size() - std::string(".trashinfo").size());
    EXPECT_EQ(get(root + "/files/" + name), "on another file system");
    EXPECT_FALSE(fs::exists(item));
    EXPECT_FALSE(fs::exists(home + "/files/card photo.jpg"));
    // These entries lie outside the sandbox, so the test removes exactly its own and leaves the
    // rest of the trash alone.
    fs::remove(root + "/files/" + name);
    fs::remove(root + "/info/" + infoName);
    fs::remove_all("/dev/shm/" + folder);
}

TEST_F(TrashTest, WhatNoTrashTakesIsDeletedOnlyWhenTheUserAgrees) {
    // The home trash cannot be made: its name is taken by a file.
    const std::string data = sandbox + "/broken-data";
    put(data + "/Trash", "not a folder");
    // Copied into a string, because the pointer from getenv may not survive the setenv below.
    const std::string saved = std::getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    put(dir + "/a.jpg", "a");
    put(dir + "/b.jpg", "b");
    // However quiet the flags, the user is asked, and "No" (also the default) keeps the file.
    const FILEOP_FLAGS quiet = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    // Both files are refused in one call, and the single prompt counted below shows that the
    // question is asked once for the whole list.
    EXPECT_EQ(trash({dir + "/a.jpg", dir + "/b.jpg"}, quiet), ERROR_CANCELLED);
    EXPECT_EQ(get(dir + "/a.jpg"), "a");
    EXPECT_EQ(get(dir + "/b.jpg"), "b");
    ASSERT_EQ(hl::promptCalls().size(), 1u);
    EXPECT_NE(hl::promptCalls()[0].text.find("cannot be moved to the Recycle Bin"), std::string::npos);
    // The mask strips the icon and default-button bits, leaving only the set of buttons.
    EXPECT_EQ(hl::promptCalls()[0].flags & MB_TYPEMASK, UINT(MB_YESNO));
    // The same quiet flags now lead to deletion, so the answer alone makes the difference.
    hl::setAnswerHook([](const hl::PromptCall&) { return IDYES; });
    EXPECT_EQ(trash({dir + "/a.jpg"}, quiet), 0);
    EXPECT_FALSE(fs::exists(dir + "/a.jpg"));
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST(TrashEscape, KeepsUnreservedAndEscapesTheRest) {
    // Escaping works on UTF-8 bytes with capital hex digits, so "ä" becomes %C3%A4. Slashes and
    // dots stay, which keeps the result a path.
    EXPECT_EQ(lh::win32::trashEscape("/a b/ä%#?.jpg"), "/a%20b/%C3%A4%25%23%3F.jpg");
}

}  // namespace
