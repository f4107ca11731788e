// The printer properties dialog on a real X server: DocumentPropertiesA with
// DM_IN_PROMPT shows it, a person picks Landscape and OK (xdotool), and the
// DEVMODE that comes back says landscape. Headless, the answer hook answers it.
#include "CupsFixture.h"
#include "XvfbRun.h"
#include "presenter.h"
#include "win32.h"
#include "win32/headless_input.h"
#include "win32/winspool.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace spoolertest;
namespace hl = lh::win32::headless;

namespace {

constexpr int kLandscapeRadio = 103;
// Both searches use this one string: xdotool looks for the X window's title and FindWindowA for
// the window's caption.
constexpr char kCaption[] = LH_PDF_PRINTER_NAME " Properties";

using Clock = std::chrono::steady_clock;

// The root window's pixels in a rectangle, to see when the server shows a change.
std::vector<unsigned long> pixels(Display* dpy, const RECT& r) {
    std::vector<unsigned long> out;
    // Reading the root window includes the windows shown on top of it. The rectangle is in screen
    // coordinates and has to lie within the screen. A failed read gives an empty vector.
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), r.left, r.top, static_cast<unsigned>(r.right - r.left),
                            static_cast<unsigned>(r.bottom - r.top), AllPlanes, ZPixmap);
    if (!img)
        return out;
    for (int y = 0; y < r.bottom - r.top; ++y)
        for (int x = 0; x < r.right - r.left; ++x)
            out.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    return out;
}

std::string centreOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    // Formats the midpoint as xdotool expects it: a window from (100, 40) to (180, 60) gives "140
    // 50".
    return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
}

std::vector<BYTE> askWithPrompt(HANDLE printer, DWORD extra = 0) {
    LONG size = DocumentPropertiesA(nullptr, printer, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> out(static_cast<std::size_t>(size), 0);
    // This call does not return until the prompt has been answered. Any answer but OK empties the
    // buffer, so callers test for emptiness instead of a code.
    LONG r = DocumentPropertiesA(nullptr, printer, nullptr, reinterpret_cast<DEVMODEA*>(out.data()), nullptr,
                                 DM_IN_PROMPT | DM_OUT_BUFFER | extra);
    if (r != IDOK)
        out.clear();
    return out;
}

}  // namespace

TEST(PropertiesDialog, HeadlessTheAnswerHookAnswersIt) {
    useNoCups();
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(LH_PDF_PRINTER_NAME, &printer, nullptr));
    std::vector<std::string> asked;
    hl::setAnswerHook([&](const hl::PromptCall& c) {
        asked.push_back(c.caption);
        return IDOK;
    });
    std::vector<BYTE> dm = askWithPrompt(printer);
    // The hook refers to the local vector above, so it is removed before that goes out of scope.
    hl::setAnswerHook({});
    ASSERT_FALSE(dm.empty());
    EXPECT_EQ(reinterpret_cast<DEVMODEA*>(dm.data())->dmOrientation, DMORIENT_PORTRAIT) << "OK alone changes nothing";
    EXPECT_EQ(asked.size(), 1u);
    ClosePrinter(printer);
}

TEST(PropertiesDialog, OnX11LandscapeAndOkComeBackInTheDevMode) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool") || !lh::testing::haveProgram("import"))
        GTEST_SKIP() << "xdotool or ImageMagick's import is missing";
    useNoCups();
    ASSERT_STREQ(lh::win32::chooseDisplay("x11"), "x11");
    // Only the thread below uses this connection until it is joined, so Xlib calls on it never
    // overlap.
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(LH_PDF_PRINTER_NAME, &printer, nullptr));

    std::string screenshot = std::string(LH_SCREENSHOT_DIR) + "/platform_print_properties.png";
    std::filesystem::create_directories(LH_SCREENSHOT_DIR);
    // A picture left by an earlier run would satisfy the existence check at the end.
    std::filesystem::remove(screenshot);
    bool clicked = false, shown = false;
    // The prompt blocks the test's own thread, so the clicks have to come from another. The two
    // flags are read after join(), which makes plain bools sufficient.
    std::thread person([&] {
        // The dialog's X window is mapped before anything is clicked.
        std::string search = std::string("xdotool search --sync --onlyvisible --name '") + kCaption + "' >/dev/null";
        if (lh::testing::runCommand(search) != 0)
            return;
        HWND dlg = FindWindowA(nullptr, kCaption);
        HWND radio = GetDlgItem(dlg, kLandscapeRadio);
        RECT area;
        GetWindowRect(radio, &area);
        // Taken before the click, as the reference that shows whether the button was redrawn.
        std::vector<unsigned long> before = pixels(dpy, area);
        lh::testing::runCommand("xdotool mousemove " + centreOf(radio) + " click 1");
        for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end;) {
            // The checked state can change before the server has drawn it. Waiting for the pixels
            // as well keeps the screenshot from showing the old button.
            if (IsDlgButtonChecked(dlg, kLandscapeRadio) == BST_CHECKED && pixels(dpy, area) != before) {
                clicked = true;
                break;
            }
        }
        shown = lh::testing::runCommand("import -window root '" + screenshot + "'") == 0;
        // OK is clicked even if the wait ran out, because otherwise the dialog would stay open and
        // askWithPrompt() would not return. The screenshot comes first, since OK closes the
        // dialog.
        lh::testing::runCommand("xdotool mousemove " + centreOf(GetDlgItem(dlg, IDOK)) + " click 1");
    });
    std::vector<BYTE> dm = askWithPrompt(printer);
    person.join();
    EXPECT_TRUE(clicked) << "the Landscape button took the click and showed it";
    EXPECT_TRUE(shown);
    EXPECT_TRUE(std::filesystem::exists(screenshot));
    ASSERT_FALSE(dm.empty()) << "the dialog ended with OK";
    auto* mode = reinterpret_cast<DEVMODEA*>(dm.data());
    EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
    // The orientation counts only with its bit in dmFields, so both are checked.
    EXPECT_TRUE(mode->dmFields & DM_ORIENTATION);
    ClosePrinter(printer);
    XCloseDisplay(dpy);
}
