// SHFileOperationA on sandbox trees: copy, move, rename and delete, collisions
// and their prompts, links never followed, a move into its own subfolder, a
// failing copy, over-long paths, and the progress window.
#include "paths_p.h"
#include "win32/dialog.h"
#include "win32/headless_input.h"
#include "win32/shell.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;

namespace {

std::string win(const std::string& host) { return lh::win32::toWindowsPath(host); }

void put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A double-zero list of host paths as Windows paths.
std::string listOf(const std::vector<std::string>& hosts) {
    std::string out;
    for (const auto& h : hosts)
        out += win(h) + '\0';
    return out + '\0';
}

struct Result {
    int rc;
    BOOL aborted;
};

Result op(UINT func, const std::vector<std::string>& from, const std::string& to, FILEOP_FLAGS flags) {
    const std::string f = listOf(from);
    const std::string t = to.empty() ? std::string(2, '\0') : to + std::string(2, '\0');
    SHFILEOPSTRUCTA s{};
    s.wFunc = func;
    s.pFrom = f.c_str();
    s.pTo = to.empty() ? nullptr : t.c_str();
    s.fFlags = flags;
    s.fAnyOperationsAborted = TRUE;  // the call sets it either way
    const int rc = SHFileOperationA(&s);
    return {rc, s.fAnyOperationsAborted};
}

std::vector<std::string> tree(const std::string& root) {
    std::vector<std::string> out;
    if (!fs::exists(fs::symlink_status(root)))
        return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = it->path().lexically_relative(root).string();
        if (it->is_symlink())
            rel += " -> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            rel += "/";
        else
            rel += " = " + get(it->path().string());
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class FileOpTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::string(std::getenv("LH_SANDBOX")) + "/fileop";
        fs::remove_all(dir);
        put(dir + "/src/a.jpg", "aaa");
        put(dir + "/src/sub/b.jpg", "bbb");
        put(dir + "/outside/secret.txt", "keep me");
        hl::clearPromptCalls();
        hl::setAnswerHook({});
    }
    void TearDown() override {
        hl::setAnswerHook({});
        fs::remove_all(dir);
    }
    // Answers every message box with `answer` and remembers the captions.
    void answerAll(int answer) {
        hl::setAnswerHook([answer](const hl::PromptCall&) { return answer; });
    }
    std::vector<std::string> captions() {
        std::vector<std::string> out;
        for (const auto& c : hl::promptCalls())
            out.push_back(c.caption);
        return out;
    }
    std::string dir;
};

TEST_F(FileOpTest, CopyMoveRenameAndDeleteTrees) {
    const auto before = tree(dir + "/src");
    // Copy into a folder that does not exist yet (a trailing backslash names a folder).
    Result r = op(FO_COPY, {dir + "/src"}, win(dir + "/copy") + "\\", FOF_NOCONFIRMMKDIR);
    EXPECT_EQ(r.rc, 0);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(tree(dir + "/copy/src"), before);
    EXPECT_EQ(tree(dir + "/src"), before);
    EXPECT_TRUE(hl::promptCalls().empty());

    // Without FOF_NOCONFIRMMKDIR the new folder is asked for; "No" changes nothing.
    answerAll(IDNO);
    r = op(FO_COPY, {dir + "/src/a.jpg", dir + "/src/sub"}, win(dir + "/asked"), 0);
    EXPECT_EQ(r.rc, ERROR_CANCELLED);
    EXPECT_TRUE(r.aborted);
    EXPECT_FALSE(fs::exists(dir + "/asked"));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Confirm Folder Create"}));

    // A single file to a name that does not exist is copied under that name.
    r = op(FO_COPY, {dir + "/src/a.jpg"}, win(dir + "/copy/renamed.jpg"), 0);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(get(dir + "/copy/renamed.jpg"), "aaa");

    // Move a file and a folder; the sources are gone.
    r = op(FO_MOVE, {dir + "/copy/src/a.jpg", dir + "/copy/src/sub"}, win(dir + "/moved"), FOF_NOCONFIRMMKDIR);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(tree(dir + "/moved"), before);
    EXPECT_TRUE(fs::is_empty(dir + "/copy/src"));

    // Rename in place, only the name, or a full path in the same folder.
    EXPECT_EQ(op(FO_RENAME, {dir + "/moved/a.jpg"}, "x.jpg", FOF_FILESONLY).rc, 0);
    EXPECT_EQ(get(dir + "/moved/x.jpg"), "aaa");
    EXPECT_EQ(op(FO_RENAME, {dir + "/moved/x.jpg"}, win(dir + "/moved/X.jpg"), 0).rc, 0);  // case only
    EXPECT_TRUE(fs::exists(dir + "/moved/X.jpg"));
    EXPECT_EQ(op(FO_RENAME, {dir + "/moved/X.jpg"}, win(dir + "/elsewhere.jpg"), FOF_NOERRORUI).rc, DE_DIFFDIR);
    put(dir + "/moved/taken.jpg", "t");
    EXPECT_EQ(op(FO_RENAME, {dir + "/moved/X.jpg"}, "taken.jpg", FOF_NOERRORUI).rc, ERROR_ALREADY_EXISTS);
    EXPECT_EQ(get(dir + "/moved/taken.jpg"), "t");
    EXPECT_EQ(op(FO_RENAME, {dir + "/moved/missing.jpg"}, "y.jpg", FOF_NOERRORUI).rc, ERROR_FILE_NOT_FOUND);

    // Delete asks once; "No" keeps everything, "Yes" deletes for good.
    hl::clearPromptCalls();
    r = op(FO_DELETE, {dir + "/moved/X.jpg", dir + "/moved/sub"}, "", 0);
    EXPECT_EQ(r.rc, ERROR_CANCELLED);
    EXPECT_TRUE(fs::exists(dir + "/moved/sub/b.jpg"));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Confirm Multiple File Delete"}));
    answerAll(IDYES);
    r = op(FO_DELETE, {dir + "/moved/X.jpg", dir + "/moved/sub"}, "", 0);
    EXPECT_EQ(r.rc, 0);
    EXPECT_FALSE(fs::exists(dir + "/moved/X.jpg"));
    EXPECT_FALSE(fs::exists(dir + "/moved/sub"));

    // Wildcards, and FOF_FILESONLY leaves folders out of them.
    put(dir + "/w/1.jpg", "1");
    put(dir + "/w/2.jpg", "2");
    put(dir + "/w/f.jpg/inner", "i");
    const std::string pattern = win(dir + "/w") + "\\*.jpg";
    SHFILEOPSTRUCTA s{};
    const std::string from = pattern + std::string(2, '\0');
    s.wFunc = FO_DELETE;
    s.pFrom = from.c_str();
    s.fFlags = FOF_NOCONFIRMATION | FOF_FILESONLY;
    EXPECT_EQ(SHFileOperationA(&s), 0);
    EXPECT_EQ(tree(dir + "/w"), (std::vector<std::string>{"f.jpg/", "f.jpg/inner = i"}));
    // Roots of drives are never deleted.
    EXPECT_EQ(op(FO_DELETE, {"/"}, "", FOF_NOCONFIRMATION | FOF_NOERRORUI).rc, DE_INVALIDFILES);
}

TEST_F(FileOpTest, CollisionsAskReplaceSkipOrRename) {
    put(dir + "/dest/a.jpg", "old");
    put(dir + "/dest/sub/b.jpg", "old b");
    struct Case {
        const char* what;
        FILEOP_FLAGS flags;
        int answer;
        int rc;
        BOOL aborted;
        std::vector<std::string> expected;
        size_t prompts;
    };
    const std::vector<Case> cases{
        {"yes replaces each", 0, IDYES, 0, FALSE, {"a.jpg = aaa", "sub/", "sub/b.jpg = bbb"}, 2},
        {"no skips each", 0, IDNO, 0, TRUE, {"a.jpg = old", "sub/", "sub/b.jpg = old b"}, 2},
        {"cancel stops at once", 0, IDCANCEL, ERROR_CANCELLED, TRUE, {"a.jpg = old", "sub/", "sub/b.jpg = old b"}, 1},
        {"no confirmation replaces silently", FOF_NOCONFIRMATION, IDNO, 0, FALSE,
         {"a.jpg = aaa", "sub/", "sub/b.jpg = bbb"}, 0},
        {"rename on collision keeps both", FOF_RENAMEONCOLLISION, IDNO, 0, FALSE,
         {"Copy of a.jpg = aaa", "Copy of sub/", "Copy of sub/b.jpg = bbb", "a.jpg = old", "sub/", "sub/b.jpg = old b"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir + "/d");
        fs::copy(dir + "/dest", dir + "/d", fs::copy_options::recursive);
        hl::clearPromptCalls();
        answerAll(c.answer);
        const Result r = op(FO_COPY, {dir + "/src/a.jpg", dir + "/src/sub"}, win(dir + "/d"), c.flags);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.aborted, c.aborted);
        EXPECT_EQ(tree(dir + "/d"), c.expected);
        EXPECT_EQ(hl::promptCalls().size(), c.prompts);
    }
    // A copy onto itself becomes "Copy of ..."; a move onto itself fails and changes nothing.
    EXPECT_EQ(op(FO_COPY, {dir + "/src/a.jpg"}, win(dir + "/src"), 0).rc, 0);
    EXPECT_EQ(get(dir + "/src/Copy of a.jpg"), "aaa");
    EXPECT_EQ(op(FO_COPY, {dir + "/src/a.jpg"}, win(dir + "/src"), 0).rc, 0);
    EXPECT_EQ(get(dir + "/src/Copy (2) of a.jpg"), "aaa");
    EXPECT_EQ(op(FO_MOVE, {dir + "/src/a.jpg"}, win(dir + "/src"), FOF_NOERRORUI).rc, DE_SAMEFILE);
    EXPECT_EQ(get(dir + "/src/a.jpg"), "aaa");
    // A file never replaces a folder, nor a folder a file.
    put(dir + "/e/sub", "a file named like the folder");
    EXPECT_EQ(op(FO_COPY, {dir + "/src/sub"}, win(dir + "/e"), FOF_NOCONFIRMATION | FOF_NOERRORUI).rc, DE_FLDDESTISFILE);
    EXPECT_EQ(get(dir + "/e/sub"), "a file named like the folder");
}

TEST_F(FileOpTest, LinksAreHandledAsLinksAndNeverFollowed) {
    fs::create_directory_symlink(dir + "/outside", dir + "/src/to-folder");
    fs::create_symlink(dir + "/outside/secret.txt", dir + "/src/to-file");
    const auto outside = tree(dir + "/outside");

    ASSERT_EQ(op(FO_COPY, {dir + "/src"}, win(dir + "/copy") + "\\", FOF_NOCONFIRMMKDIR).rc, 0);
    EXPECT_TRUE(fs::is_symlink(dir + "/copy/src/to-folder"));
    EXPECT_EQ(fs::read_symlink(dir + "/copy/src/to-folder"), dir + "/outside");
    EXPECT_TRUE(fs::is_symlink(dir + "/copy/src/to-file"));

    // Moving across folders and deleting for good take the links, not what they point at.
    ASSERT_EQ(op(FO_MOVE, {dir + "/copy/src"}, win(dir + "/moved") + "\\", FOF_NOCONFIRMMKDIR).rc, 0);
    EXPECT_TRUE(fs::is_symlink(dir + "/moved/src/to-folder"));
    ASSERT_EQ(op(FO_DELETE, {dir + "/moved", dir + "/src/to-file"}, "", FOF_NOCONFIRMATION).rc, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/moved")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/src/to-file")));
    EXPECT_EQ(tree(dir + "/outside"), outside);

    // Copying a folder into a link that leads back inside it is a copy into its own subfolder.
    fs::create_directory_symlink(dir + "/src/sub", dir + "/into-sub");
    EXPECT_EQ(op(FO_COPY, {dir + "/src"}, win(dir + "/into-sub"), FOF_NOERRORUI).rc, DE_DESTSUBTREE);
}

TEST_F(FileOpTest, MoveIntoItsOwnSubfolderChangesNothing) {
    const auto before = tree(dir + "/src");
    for (UINT func : {FO_MOVE, FO_COPY}) {
        SCOPED_TRACE(func);
        hl::clearPromptCalls();
        const Result r = op(func, {dir + "/src"}, win(dir + "/src/sub"), FOF_NOCONFIRMATION);
        EXPECT_EQ(r.rc, DE_DESTSUBTREE);
        EXPECT_EQ(tree(dir + "/src"), before);
        ASSERT_EQ(hl::promptCalls().size(), 1u);  // the error is shown
        EXPECT_EQ(hl::promptCalls()[0].flags & MB_ICONMASK, UINT(MB_ICONERROR));
    }
    EXPECT_EQ(op(FO_MOVE, {dir + "/src"}, win(dir), FOF_NOERRORUI).rc, DE_SAMEFILE);
    EXPECT_EQ(tree(dir + "/src"), before);
}

TEST_F(FileOpTest, FailingCopyLeavesNoHalfFile) {
    put(dir + "/big.jpg", std::string(256 * 1024, 'x'));
    fs::create_directories(dir + "/dest");
    put(dir + "/dest/big.jpg", "the old copy");
    const std::string from = listOf({dir + "/big.jpg"}), to = win(dir + "/dest") + std::string(2, '\0');
    // While the copy runs, no file may grow past 64 KiB: it fails half way. (In this
    // process, not a forked child: a child of a threaded process may inherit a held lock.)
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit{64 * 1024, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    SHFILEOPSTRUCTA s{};
    s.wFunc = FO_COPY;
    s.pFrom = from.c_str();
    s.pTo = to.c_str();
    s.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    const int rc = SHFileOperationA(&s);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(tree(dir + "/dest"), (std::vector<std::string>{"big.jpg = the old copy"}));
}

TEST_F(FileOpTest, PathsThatWouldReachMaxPathFailUncut) {
    std::string deep = dir + "/deep";
    while (win(deep).size() < 250)
        deep += "/0123456789";
    fs::create_directories(deep);
    put(dir + "/long-name.jpg", "l");
    const std::string name = "long-name.jpg";
    ASSERT_GE(win(deep).size() + 1 + name.size(), size_t(MAX_PATH));
    EXPECT_EQ(op(FO_COPY, {dir + "/long-name.jpg"}, win(deep), FOF_NOERRORUI).rc, DE_FILENAMETOOLONG);
    EXPECT_TRUE(fs::is_empty(deep));
    // Inside a copied folder too: the short folder name fits, its file would not.
    std::string target = dir + "/t";
    while (win(target).size() < 252)
        target += "x";
    fs::create_directories(target);
    put(dir + "/f/a-rather-long-file-name.jpg", "f");
    EXPECT_EQ(op(FO_COPY, {dir + "/f"}, win(target), FOF_NOERRORUI).rc, DE_FILENAMETOOLONG);
    EXPECT_FALSE(fs::exists(target + "/f/a-rather-long-file-name.jpg"));
    for (auto& e : fs::recursive_directory_iterator(target))
        EXPECT_TRUE(e.is_directory()) << e.path();
}

TEST_F(FileOpTest, LongRunsShowAProgressWindow) {
    setenv("LH_FILEOP_PROGRESS_MS", "0", 1);
    put(dir + "/dest/a.jpg", "old");
    std::string seen;
    hl::setAnswerHook([&](const hl::PromptCall&) {
        HWND w = FindWindowA("Static", nullptr);
        char text[256] = {};
        if (w)
            GetWindowTextA(w, text, sizeof text);
        seen = text;
        return IDYES;
    });
    EXPECT_EQ(op(FO_COPY, {dir + "/src/sub", dir + "/src/a.jpg"}, win(dir + "/dest"), 0).rc, 0);
    EXPECT_EQ(seen, "Copying " + win(dir + "/src/sub/b.jpg"));
    EXPECT_EQ(FindWindowA("Static", nullptr), nullptr);  // gone afterwards
    // FOF_SILENT shows none.
    seen = "none";
    EXPECT_EQ(op(FO_COPY, {dir + "/src/a.jpg"}, win(dir + "/dest"), FOF_SILENT).rc, 0);
    EXPECT_EQ(seen, "");
    unsetenv("LH_FILEOP_PROGRESS_MS");
}

}  // namespace
