// The format chooser on a real X server, over a window of the caller's: a
// person picks 8000 Hz, 8 bits, mono with the keyboard (xdotool) and the
// caller gets that format.
#include "SoundTesting.h"
#include "XvfbRun.h"
#include "presenter.h"
#include "win32/combobox.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

using namespace soundtest;

namespace {

// The dialog gets this text as its title, and both xdotool and FindWindowA look it up by the same
// text, so the three uses must stay equal.
constexpr char kTitle[] = "Recording format";

// The root window's pixels in a rectangle, to see when the server shows a change.
std::vector<unsigned long> pixels(Display* dpy, const RECT& r) {
    std::vector<unsigned long> out;
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), r.left, r.top, static_cast<unsigned>(r.right - r.left),
                            static_cast<unsigned>(r.bottom - r.top), AllPlanes, ZPixmap);
    if (!img)
        return out;
    // Row by row from the top, so two results for the same rectangle are equal only if no pixel
    // changed.
    for (int y = 0; y < r.bottom - r.top; ++y)
        for (int x = 0; x < r.right - r.left; ++x)
            out.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    return out;
}

TEST(FormatChooser, OnX11TheKeyboardPicksAFormatForTheCaller) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool") || !lh::testing::haveProgram("import"))
        GTEST_SKIP() << "xdotool or ImageMagick's import is missing";
    ASSERT_STREQ(lh::win32::chooseDisplay("x11"), "x11");
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    HWND owner = makeWindow();
    ASSERT_NE(owner, nullptr);
    SetWindowPos(owner, nullptr, 100, 100, 640, 400, SWP_NOZORDER);
    ShowWindow(owner, SW_SHOW);
    UpdateWindow(owner);

    std::string screenshot = std::string(LH_SCREENSHOT_DIR) + "/platform_audio_format.png";
    std::filesystem::create_directories(LH_SCREENSHOT_DIR);
    // An old picture is removed first, so the exists check at the end proves that this run made
    // one.
    std::filesystem::remove(screenshot);
    bool picked = false, shown = false;
    // acmFormatChooseA keeps the test's thread until the dialog ends, so the keys must come from a
    // second thread. It writes picked and shown by reference and is the only user of dpy until the
    // join.
    std::thread person([&] {
        std::string search = std::string("xdotool search --sync --onlyvisible --name '") + kTitle + "'";
        if (lh::testing::runCommand(search + " >/dev/null") != 0)
            return;
        HWND dialog = FindWindowA(nullptr, kTitle);
        HWND list = GetDlgItem(dialog, IDD_ACMFORMATCHOOSE_CMB_FORMAT);
        RECT r;
        GetWindowRect(list, &r);
        // Taken before Home is pressed, as the picture that the loop below compares against.
        std::vector<unsigned long> before = pixels(dpy, r);
        // The pointer rests on the dialog, whose window then has the keyboard.
        lh::testing::runCommand("xdotool mousemove " + std::to_string(r.left + 4) + " " + std::to_string(r.top - 20) +
                                " && " + search + " windowfocus --sync >/dev/null 2>&1; xdotool key Home");
        // Looks every 20 ms for at most 30 seconds. The selection can change before the server has
        // drawn it, so both the index and the pixels must agree before the screenshot is taken.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             std::chrono::steady_clock::now() < end;) {
            // The first format is chosen and the server shows it in the closed list.
            if (SendMessageA(list, CB_GETCURSEL, 0, 0) == 0 && pixels(dpy, r) != before) {
                picked = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        shown = lh::testing::runCommand("import -window root '" + screenshot + "'") == 0;
        // Sent even when the loop ran out of time, since the dialog has to close before
        // acmFormatChooseA can return and the thread be joined.
        lh::testing::runCommand("xdotool key Return");
    });
    std::vector<uint8_t> format(18);
    WAVEFORMATEX start = pcm(11025, 1, 8);
    std::memcpy(format.data(), &start, sizeof start);
    ACMFORMATCHOOSEA c{};
    c.cbStruct = sizeof c;
    // The chooser starts from the format in pwfx, here 11025 Hz, so the 8000 Hz expected below can
    // only come from the key.
    c.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
    c.hwndOwner = owner;
    c.pwfx = reinterpret_cast<LPWAVEFORMATEX>(format.data());
    c.cbwfx = 18;
    c.pszTitle = kTitle;
    c.fdwEnum = ACM_FORMATENUMF_INPUT;
    MMRESULT result = acmFormatChooseA(&c);
    // The join comes before the flags are read and before dpy is closed.
    person.join();
    EXPECT_TRUE(picked) << "Home reached the formats list";
    EXPECT_TRUE(shown);
    EXPECT_TRUE(std::filesystem::exists(screenshot));
    ASSERT_EQ(result, 0u);
    WAVEFORMATEX got{};
    std::memcpy(&got, format.data(), sizeof got);
    EXPECT_EQ(got.nSamplesPerSec, 8000u);
    EXPECT_EQ(got.wBitsPerSample, 8);
    EXPECT_EQ(got.nChannels, 1);
    // One channel of 8 bits is a block of 1 byte, and 8000 blocks a second make 8000 bytes.
    EXPECT_EQ(got.nAvgBytesPerSec, 8000u);
    EXPECT_EQ(got.nBlockAlign, 1);
    EXPECT_STREQ(c.szFormat, "8.000 kHz, 8 Bit, Mono");
    DestroyWindow(owner);
    XCloseDisplay(dpy);
}

}  // namespace
