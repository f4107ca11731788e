#include "XvfbRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace lh::testing {

namespace {

constexpr char kChildMark[] = "LH_XVFB_CHILD";

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool haveProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0)
            return true;
    return false;
}

int runCommand(const std::string& commandLine) {
    int status = std::system(commandLine.c_str());
    return (status >= 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
}

XvfbRun runUnderXvfb() {
    if (std::getenv(kChildMark))
        return XvfbRun::InChild;
    if (!haveProgram("xvfb-run"))
        return XvfbRun::Missing;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Server numbers from a per-process start, so parallel tests rarely race for one.
    int first = 100 + static_cast<int>(getpid() % 20000);
    std::ostringstream cmd;
    cmd << kChildMark << "=1 xvfb-run -a -n " << first << " -s " << quoted("-screen 0 " + std::to_string(kXvfbWidth) +
                                                                         "x" + std::to_string(kXvfbHeight) +
                                                                         "x24 -br -nolisten tcp")
        << " " << quoted(self) << " --gtest_filter=" << quoted(filter) << " 2>&1";
    int rc = runCommand(cmd.str());
    EXPECT_EQ(rc, 0) << "the test failed under xvfb-run (its output is above)";
    return XvfbRun::Done;
}

}  // namespace lh::testing
