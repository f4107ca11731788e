// The project path handed over on the clipboard under a real X server: what
// another program put on the desktop clipboard stays there.
#include "X11Presenter.h"
#include "XvfbRun.h"
#include "project_engine/ProjectFolders.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool waitFor(const std::function<bool()>& done) {
    for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
        if (done())
            return true;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string clipboardText(UINT format) {
    std::string out;
    if (!OpenClipboard(nullptr))
        return out;
    if (HANDLE h = GetClipboardData(format)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        out.assign(p, strnlen(p, GlobalSize(h)));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

}  // namespace

TEST(ClipboardPathX11, DesktopTextSurvivesTheHandOver) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xclip"))
        GTEST_SKIP() << "xclip is missing";
    std::string why;
    auto presenter = lh::display::x11::X11Presenter::open(&why);
    ASSERT_TRUE(presenter) << why;

    const std::string theirs = "copied in another program";
    const std::string file = std::string(std::getenv("LH_SANDBOX")) + "/theirs.txt";
    std::ofstream(file) << theirs;
    ASSERT_EQ(lh::testing::runCommand("xclip -selection clipboard -i " + file), 0);
    ASSERT_TRUE(waitFor([&] { return clipboardText(CF_TEXT) == theirs; }));

    ASSERT_TRUE(SetClipboardPath("Z:\\books\\Trip.prj"));
    // The next open asks the display who owns the clipboard, after anything
    // the hand-over may have announced: the answer is still the other program.
    EXPECT_EQ(clipboardText(kProjectPathClipboardFormat), "Z:\\books\\Trip.prj");
    EXPECT_EQ(clipboardText(CF_TEXT), theirs);
    EXPECT_EQ(output("xclip -selection clipboard -o"), theirs);
    presenter->close();
}
