/*
 * Runs the current test a second time inside a private X server. The parent process builds a shell
 * command that starts its own executable under xvfb-run, filtered to that one test, and turns the
 * exit status into an expectation. A variable set in that command tells the second process to run
 * the test body instead of starting yet another.
 */
#include "XvfbRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <X11/Xlib.h>

namespace lh::testing {

namespace {

constexpr char kChildMark[] = "LH_XVFB_CHILD";

// Single quotes keep everything literal for the shell except the quote itself, which has to close
// the string, add an escaped quote and reopen it: a'b becomes 'a'\''b'.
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
    // -1 means that the shell could not be started or was ended by a signal.
    return (status >= 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
}

bool startWindowManager() {
    if (!haveProgram("openbox"))
        return false;
    pid_t pid = fork();
    if (pid == 0) {
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    if (pid < 0)
        return false;
    // A window manager that runs names itself on the root window.
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // A missing property also reads as Success, with a count of 0, so the count decides.
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            count == 1)
            up = true;
        if (data)
            XFree(data);
        if (!up)
            usleep(25000);
    }
    XCloseDisplay(dpy);
    return up;
}

XvfbRun runUnderXvfb(const XvfbScreen& screen) {
    if (std::getenv(kChildMark))
        return XvfbRun::InChild;
    if (!haveProgram("xvfb-run"))
        return XvfbRun::Missing;
    // Null outside a running test, so call this from a test body.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    // Resolved here because /proc/self in the shell would name another process.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Server numbers from a per-process start, so parallel tests rarely race for one.
    int first = 100 + static_cast<int>(getpid() % 20000);
    // -noreset: the server would otherwise reset when its last client leaves,
    // and a test that closes every connection between two program runs would
    // have its next one refused during the reset.
    std::ostringstream cmd;
    // With -a, xvfb-run tries further numbers if the first is taken; process 45678 starts at 5778.
    cmd << kChildMark << "=1 xvfb-run -a -n " << first << " -s " << quoted("-screen 0 " + std::to_string(screen.width) + "x" +
                                                                         std::to_string(screen.height) + "x" +
                                                                         std::to_string(screen.depth) +
                                                                         " -br -noreset -nolisten tcp " + screen.extraOptions)
        << " " << quoted(self) << " --gtest_filter=" << quoted(filter) << " 2>&1";
    int rc = runCommand(cmd.str());
    EXPECT_EQ(rc, 0) << "the test failed under xvfb-run (its output is above)";
    return XvfbRun::Done;
}

}  // namespace lh::testing
