// Processes: command lines against the argv and GetCommandLineA a child built
// on the layer sees, program lookup, exit codes and waits, the child's folder,
// inherited descriptors and reaping.
#include "win32/file.h"
#include "win32/process.h"
#include "win32/sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lh::win32;
namespace fs = std::filesystem;

namespace {

// What report() reads back from the child's file. fds starts at -1, so a report without that line
// cannot pass for a child with 0 descriptors.
struct ChildReport {
    std::string cmd, cwd;
    std::vector<std::string> args;
    int fds = -1;
};

// The child is steered through environment variables, and the tests count on it receiving them
// because CreateProcessA gets a null environment block. The folder carries the test's name, so
// tests do not share reports.
struct ProcessTest : ::testing::Test {
    std::string root, out;
    void SetUp() override {
        root = std::string(std::getenv("LH_SANDBOX")) + "/proc-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root);
        out = root + "/report.txt";
        setenv("LH_CHILD_OUT", out.c_str(), 1);
        // A value left in the environment would change the exit code 0 or the timing that tests
        // expect.
        unsetenv("LH_CHILD_EXIT");
        unsetenv("LH_CHILD_SLEEP");
    }
    void TearDown() override {
        unsetenv("LH_CHILD_OUT");
        unsetenv("LH_CHILD_EXIT");
        unsetenv("LH_CHILD_SLEEP");
    }
    static std::string childPath() { return (fs::current_path() / "lh_test_child").string(); }

    // Runs a line to its end; answers the exit code (-1 when it did not start).
    long run(const std::string& line, const char* app = nullptr, const char* folder = nullptr) {
        // Without this, a child that wrote nothing would leave the previous case's report to be
        // read as its own.
        fs::remove(out);
        // CreateProcessA takes a writable command line, so it gets a copy.
        std::string copy = line;
        PROCESS_INFORMATION pi{};
        STARTUPINFOA si{};
        si.cb = sizeof si;
        // Callers read GetLastError after a -1, so this path must not do anything that could
        // overwrite it.
        if (!CreateProcessA(app, copy.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, folder, &si,
                            &pi))
            return -1;
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return static_cast<long>(code);
    }
    ChildReport report() const {
        ChildReport r;
        std::ifstream in(out);
        std::string l;
        while (std::getline(in, l)) {
            // Each prefix is four characters long, hence substr(4). A bare "arg=" still adds an
            // entry, which is how an empty argument is seen.
            if (l.rfind("cmd=", 0) == 0)
                r.cmd = l.substr(4);
            else if (l.rfind("arg=", 0) == 0)
                r.args.push_back(l.substr(4));
            else if (l.rfind("cwd=", 0) == 0)
                r.cwd = l.substr(4);
            else if (l.rfind("fds=", 0) == 0)
                r.fds = std::stoi(l.substr(4));
        }
        return r;
    }
};

// Host path -> Windows path on Z:.
std::string onZ(std::string host) {
    // The host path must be absolute: "/tmp/a" becomes "Z:\tmp\a", while "a" would give the
    // drive-relative "Z:a".
    for (auto& c : host)
        if (c == '/')
            c = '\\';
    return "Z:" + host;
}

TEST_F(ProcessTest, CommandLinesReachTheChildAsWindowsSplitsThem) {
    // Backslashes are literal unless they run up to a quote. There each pair yields one, and an
    // odd one left over makes the quote literal: a\\"b c" gives a\b c, while a\\\"b gives a\"b. A
    // doubled quote inside quotes yields one quote. Shell characters such as |, $( and * have no
    // meaning.
    struct Case {
        std::string tail;
        std::vector<std::string> args;
    } cases[] = {
        {"a b", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {R"(a\b c\\)", {R"(a\b)", R"(c\\)"}},
        {R"("a\"b")", {"a\"b"}},
        {R"(a\\"b c")", {R"(a\b c)"}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {"\"a|b\" | \"&>x\"", {"a|b", "|", "&>x"}},
        {"\"\" x", {"", "x"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"  spaced\ttab  ", {"spaced", "tab"}},
        {"$(echo no) `no` *", {"$(echo", "no)", "`no`", "*"}},
    };
    for (auto& c : cases) {
        std::string line = "lh_test_child " + c.tail;
        ASSERT_EQ(run(line), 0) << line;
        ChildReport r = report();
        // The raw line must arrive with its blanks and quotes untouched; only argv is split.
        EXPECT_EQ(r.cmd, line);
        std::vector<std::string> expected{"lh_test_child"};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(r.args, expected) << line;
        // The same expectation is put to the splitter in this process, so it and the child's argv
        // cannot drift apart.
        EXPECT_EQ(splitCommandLine(line), expected) << line;
    }
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
    std::vector<std::string> args{"plain", "", "a b", "tab\there", R"(a\b)", R"(end\)", R"(end\\)", "q\"uote",
                                  R"(\"both\")", "|&<>", "\"\""};
    std::string line = "prog";
    for (auto& a : args)
        line += " " + quoteArgument(a);
    auto back = splitCommandLine(line);
    // Fatal on purpose: begin() + 1 below is only valid once "prog" is known to be there.
    ASSERT_EQ(back.size(), args.size() + 1);
    EXPECT_EQ(std::vector<std::string>(back.begin() + 1, back.end()), args);
}

TEST_F(ProcessTest, ExitCodeAndWaitFollowTheChild) {
    setenv("LH_CHILD_EXIT", "7", 1);
    // The sleep keeps the child alive while the STILL_ACTIVE and zero-timeout checks run, so these
    // must come straight after the start.
    setenv("LH_CHILD_SLEEP", "300", 1);
    std::string line = "lh_test_child";
    PROCESS_INFORMATION pi{};
    STARTUPINFOA si{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
    // TRUE waits for both handles, so the thread handle has to become signalled at the child's
    // exit too.
    HANDLE both[2] = {pi.hProcess, pi.hThread};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ProcessTest, ChildStartsInTheFolderGivenAndInheritsNoDescriptor) {
    fs::create_directories(root + "/work dir");
    // run() deletes this file before the start, so the descriptor refers to the unlinked file and
    // the child writes its report to a new one.
    int loose = open(out.c_str(), O_WRONLY | O_CREAT, 0600);  // deliberately without close-on-exec
    ASSERT_GE(loose, 0);
    ASSERT_EQ(run("lh_test_child", nullptr, onZ(root + "/work dir").c_str()), 0);
    close(loose);
    ChildReport r = report();
    EXPECT_EQ(r.cwd, root + "/work dir");
    EXPECT_EQ(r.fds, 0);
    EXPECT_EQ(run("lh_test_child", nullptr, onZ(root + "/missing").c_str()), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(ProcessTest, ProgramFoundByPrefixOnlyWhenExecutable) {
    // "a" is a plain file and "a b" a folder: the line "<root>\a b\c d x" must pass over
    // the file and run "<root>\a b\c d".
    std::ofstream(root + "/a") << "not a program";
    // The unquoted line is tried at its blanks: "a" is not executable, "a b\c" does not exist, "a
    // b\c d" runs and "x" is left over.
    fs::create_directories(root + "/a b");
    fs::copy_file(childPath(), root + "/a b/c d");
    fs::permissions(root + "/a b/c d", fs::perms::owner_all);
    std::string line = onZ(root) + "\\a b\\c d x";
    ASSERT_EQ(run(line), 0);
    ChildReport r = report();
    EXPECT_EQ(r.cmd, line);
    ASSERT_FALSE(r.args.empty());
    // Only the last argument is compared, because the unquoted program path itself contains
    // blanks.
    EXPECT_EQ(r.args.back(), "x");

    // lpApplicationName names the program; the line is only the argv.
    std::string app = onZ(root) + "\\a b\\c d";
    ASSERT_EQ(run("whatever \"one two\"", app.c_str()), 0);
    EXPECT_EQ(report().args, (std::vector<std::string>{"whatever", "one two"}));

    // A plain file, a folder, a missing name and an empty quoted name all end in the same error.
    // Folders normally carry execute permission, so that bit alone cannot decide.
    struct Bad {
        std::string line;
    } bad[] = {{onZ(root) + "\\a"}, {onZ(root) + "\\a b"}, {onZ(root) + "\\nothing here"}, {"\"\""}};
    for (auto& b : bad) {
        EXPECT_EQ(run(b.line), -1) << b.line;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << b.line;
    }
}

// Both handles are closed without a wait, so the child must be reaped with no handle left to
// trigger it.
TEST_F(ProcessTest, ClosedAtOnceLeavesNoZombie) {
    std::string line = "lh_test_child";
    PROCESS_INFORMATION pi{};
    STARTUPINFOA si{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string proc = "/proc/" + std::to_string(pi.dwProcessId);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A zombie keeps its /proc entry until it is reaped. That happens at no fixed moment, hence
    // polling with a deadline.
    while (fs::exists(proc) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(fs::exists(proc)) << "the child stayed behind (a zombie)";
}

}  // namespace
