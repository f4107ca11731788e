// Opening addresses and files, starting programs by command line, and the
// texts of system error codes.
#include "ProgramRecorder.h"
#include "win32.h"
#include "paths_p.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lh::testing::PathFront;
using lh::testing::Recorder;

std::string windowsPath(const fs::path& host) { return lh::win32::toWindowsPath(host.string()); }

TEST(ShellExecute, AddressReachesTheOpenerAsOneArgument) {
    Recorder opener("xdg-open");
    PathFront path(opener.folder());
    // The blank, the ampersand and the quotes would be split or interpreted on a shell's command
    // line. The opener must receive them unchanged, as a single argument.
    const char* address = "https://example.invalid/a b?x=1&y=2\"q\"";
    HINSTANCE r = ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
    // The HINSTANCE is really a number here: above 32 means success, and smaller values are error
    // codes.
    EXPECT_GT(reinterpret_cast<uintptr_t>(r), 32u);
    EXPECT_EQ(opener.waitForArguments(), std::vector<std::string>{address});
}

TEST(ShellExecute, FileIsOpenedByItsHostPathAndMissingOneFails) {
    Recorder opener("xdg-open");
    PathFront path(opener.folder());
    fs::path doc = opener.folder() / "a & b.txt";
    std::ofstream(doc) << "x";
    // A null verb asks for the default action, which for this file is the same as opening it.
    EXPECT_GT(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, nullptr, windowsPath(doc).c_str(), nullptr, nullptr,
                                                        SW_SHOW)),
              32u);
    // The opener is a host program, so it must get the host's path and not the Windows path that
    // was passed in.
    EXPECT_EQ(opener.waitForArguments(), std::vector<std::string>{doc.string()});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(
                  ShellExecuteA(nullptr, "open", windowsPath(opener.folder() / "gone.txt").c_str(), nullptr, nullptr, 1)),
              static_cast<uintptr_t>(SE_ERR_FNF));
    // The document exists, so this refusal is due to the verb "print" and not to the file.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "print", windowsPath(doc).c_str(), nullptr, nullptr, 1)),
              static_cast<uintptr_t>(SE_ERR_NOASSOC));
}

// Kept outside the tests because the hook's signature has no context argument through which a test
// could pass its own vector.
std::vector<std::string> hookCalls;

HINSTANCE CALLBACK recordCall(LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
    // A null verb is recorded as an empty string; file is used unchecked and must not be null.
    hookCalls.push_back(std::string(verb ? verb : "") + "|" + file);
    // The lowest value that counts as success. The test looks for exactly 33 to see that the
    // hook's answer is handed through to the caller.
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(33));
}

TEST(ShellExecute, HookAnswersInsteadOfStartingAnything) {
    hookCalls.clear();
    LhSetShellExecuteHook(&recordCall);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "open", "https://x.invalid/", nullptr, nullptr, 1)), 33u);
    // The hook is global, so it is taken out before the test ends; otherwise later calls would be
    // recorded here instead of starting programs.
    LhSetShellExecuteHook(nullptr);
    EXPECT_EQ(hookCalls, std::vector<std::string>{"open|https://x.invalid/"});
}

TEST(WinExec, QuotedProgramPathWithBlankStartsWithItsArguments) {
    // Both folder names contain blanks, so the command line works only if the quotes decide where
    // the program's path ends.
    Recorder program("creator", fs::path(std::getenv("TEST_TMPDIR")) / "Program Files" / "Card Maker");
    std::string line = "\"" + windowsPath(program.program()) + "\" Z:\\photos\\a.jpg \"two words\"";
    EXPECT_GT(WinExecA(line.c_str(), SW_SHOW), 31u);
    // The quotes are gone and "two words" is still one argument. The photo's Windows path arrives
    // as written, not turned into a host path.
    EXPECT_EQ(program.waitForArguments(), (std::vector<std::string>{"Z:\\photos\\a.jpg", "two words"}));
    EXPECT_EQ(WinExecA("\"Z:\\no\\such program\" x", SW_SHOW), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
}

TEST(FormatMessage, SystemTextsAndBuffers) {
    char buf[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buf, sizeof buf, nullptr);
    // Building the string from n checks the returned count too, which leaves out the terminator.
    EXPECT_EQ(std::string(buf, n), "The file could not be found.\r\n");
    // Too small a buffer, an unknown code.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buf, 5, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD, 0, buf, sizeof buf, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    // An allocated buffer, without the line break.
    LPSTR text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer to be
    // filled in, hence the cast, and the size of 0 is just a minimum. The caller has to free the
    // block.
    n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                       nullptr, ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, n), "Access was refused.");
    EXPECT_EQ(LocalFree(GlobalHandle(text)), nullptr);
}

TEST(FormatMessage, Inserts) {
    char buf[128];
    // Inserts count from 1, so %1 takes args[0] and %2 takes args[1].
    // FORMAT_MESSAGE_ARGUMENT_ARRAY makes the last parameter be read as this array and not as a
    // real va_list.
    const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>("one"), reinterpret_cast<DWORD_PTR>("two")};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%2 and %1!s!%n100%%", 0, 0,
                             buf, sizeof buf, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args)));
    // Traced: %2 gives "two", %1!s! gives "one" with its format spelled out, %n gives the line
    // break and %% a single percent sign.
    EXPECT_EQ(std::string(buf, n), "two and one\r\n100%");
    n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "keep %1 here%0 not this", 0, 0,
                       buf, sizeof buf, nullptr);
    // Ignoring inserts leaves %1 as text, but %0 still ends the message there, without a line
    // break.
    EXPECT_EQ(std::string(buf, n), "keep %1 here");
    // An insert without any arguments to take it from makes the call fail.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "needs %1", 0, 0, buf, sizeof buf, nullptr), 0u);
}

}  // namespace
