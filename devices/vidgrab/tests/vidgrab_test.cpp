// The capture library over the capture classes' synthetic devices: no device,
// an unbindable first device, the graph's frames as bitmaps, the capture
// dialog's preview placement, capture and close, the device that only beeps,
// and the frame bitmap's layout.
#include "Vidgrab_p.h"

#include "dshow/CaptureDevices.h"
#include "dshow/DeviceStream.h"
#include "win32/combobox.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;
using lh::dshow::SyntheticDevice;

namespace {

// Runs the capture exports and the modal capture dialog against synthetic devices and checks what
// reaches the owner window. WDMShowDialog does not return until the dialog closes, so a test first
// fills g_steps; ownerProc then runs one step at each idle report, and the last step cancels the
// dialog. Messages to the owner gather in g_received, while the hook installed by the fixture
// answers the prompts. These lists are shared by the whole process, so SetUp clears them, and a
// test that opens the dialog twice resets g_next itself.
struct Received {
    UINT msg;
    WPARAM wParam;
};
std::vector<Received> g_received;
std::vector<std::function<void(HWND)>> g_steps;  // run one per idle turn of the modal dialog
size_t g_next = 0;

// Records the library's two messages and uses WM_ENTERIDLE, which a modal dialog sends its owner
// when its queue runs empty, as the moment to act. The message's lParam is the dialog's handle,
// which the step receives.
LRESULT CALLBACK ownerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == VGM_FRAME || msg == VGM_CLOSED) {
        g_received.push_back({msg, wParam});
        return 0;
    }
    if (msg == WM_ENTERIDLE && g_next < g_steps.size()) {
        // The index moves on before the step's body runs, so an idle report arriving while the
        // step pumps messages would get the next step, not the same one again.
        g_steps[g_next++](reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Pumps the thread's messages until `done` holds; false after 30 s (a
// failure, not a pacing wait).
bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is tested before the clock, so one that already holds succeeds without pumping
    // anything.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
    return true;
}

// GetRenderDib hands over a block that the caller must free, so this probe releases it and keeps
// only the answer. A test that needs the picture asks for another one afterwards.
bool frameReady() {
    HGLOBAL dib = GetRenderDib();
    if (dib)
        GlobalFree(dib);
    return dib != nullptr;
}

// Makes a step that imitates a control's notification. The message is posted, not sent, so the
// step returns to the dialog's loop before the command is handled; a command that opens a further
// modal dialog therefore does not run inside the step.
auto command(int id, int code = 0) {
    return [id, code](HWND dialog) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    };
}

// The video window the graph placed in the dialog, in the dialog's client coordinates.
RECT videoWindowIn(HWND dialog) {
    struct Found {
        HWND window = nullptr;
    } found;
    // The callback captures nothing, as a plain Windows callback requires, so the result travels
    // through lParam. Returning TRUE continues the search, and if several windows match, the last
    // one stands.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM lParam) -> BOOL {
            char cls[64] = "";
            GetClassNameA(child, cls, sizeof cls);
            if (std::strcmp(cls, "LHVideoRenderer") == 0 && IsWindowVisible(child))
                reinterpret_cast<Found*>(lParam)->window = child;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    // With no visible video window the rectangle stays all zero, which callers can recognise by
    // right == 0.
    RECT r = {};
    if (found.window) {
        GetWindowRect(found.window, &r);
        // The RECT is passed as two points, its corners, and the null source window means screen
        // coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

RECT controlIn(HWND dialog, int id) {
    RECT r = {};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Finds a pixel in a packed bottom-up bitmap by its position from the top. In a 5 x 4 bitmap the
// stride is 16, so the top row is stored row 3 and starts 48 bytes after the header.
const uint8_t* pixelAt(const BITMAPINFOHEADER* h, int x, int yFromTop) {
    const size_t stride = (size_t(h->biWidth) * 3 + 3) & ~size_t(3);
    return reinterpret_cast<const uint8_t*>(h + 1) + size_t(h->biHeight - 1 - yFromTop) * stride + size_t(x) * 3;
}

// Gives each case an owner window, COM, an empty V4L2 folder and a prompt hook, and takes them
// down again. A case calls useDevices before the first export that lists devices, since the
// library keeps its list once it has one.
class Vidgrab : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // No V4L2 device of the machine takes part.
        const char* sandbox = std::getenv("LH_SANDBOX");
        ASSERT_NE(sandbox, nullptr);
        const fs::path none = fs::path(sandbox) / "no-video-devices";
        fs::create_directories(none);
        lh::dshow::setV4l2DeviceFolder(none.string());
        WNDCLASSA wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "VidgrabTestOwner";
        RegisterClassA(&wc);
        owner_ = CreateWindowExA(0, "VidgrabTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
        g_received.clear();
        g_steps.clear();
        g_next = 0;
        hl::clearPromptCalls();
        // The capture dialog is shown and driven; any other dialog (a device's
        // property frame) is answered Cancel without being shown.
        hl::setAnswerHook([](const hl::PromptCall& c) {
            // Message boxes and beeps are answered OK at once, so no case waits for a user; they
            // are still recorded for prompts().
            if (c.kind != hl::PromptKind::Dialog)
                return IDOK;
            return c.text == "#3010" ? hl::kShowPrompt : IDCANCEL;
        });
    }
    void TearDown() override {
        // The library lists the devices once and keeps the list until a
        // capture dialog closes; the next case starts from a fresh state.
        vidgrab::ResetStateForTests();
        // A VGM_FRAME message passes ownership of its bitmap to the receiver, so the blocks still
        // in the list are freed here.
        for (const Received& r : g_received)
            if (r.msg == VGM_FRAME)
                GlobalFree(reinterpret_cast<HGLOBAL>(r.wParam));
        hl::setAnswerHook({});
        // The capture layer was given a pointer to devices_, so it has to be withdrawn before the
        // fixture is destroyed.
        lh::dshow::setSyntheticDevices(nullptr);
        lh::dshow::setV4l2DeviceFolder("");
        DestroyWindow(owner_);
        CoUninitialize();
    }
    void useDevices(std::vector<SyntheticDevice> devices) {
        devices_ = std::move(devices);
        // The list is moved into the member first because only its address is handed on; a pointer
        // to the parameter would dangle after the return.
        lh::dshow::setSyntheticDevices(&devices_);
    }
    // The message boxes and beeps so far.
    static std::vector<hl::PromptCall> prompts(hl::PromptKind kind) {
        std::vector<hl::PromptCall> out;
        for (const hl::PromptCall& c : hl::promptCalls())
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }

    HWND owner_ = nullptr;
    std::vector<SyntheticDevice> devices_;
};

}  // namespace

// Both device sources are empty here. Exactly one message box is expected over all three calls, so
// asking for the count or a name must stay silent and only WDMShowDialog may tell the user.
TEST_F(Vidgrab, WithoutADeviceOnlyTellsTheUserAndAnswersZero) {
    useDevices({});
    EXPECT_EQ(WDMHaveDevice(), 0);
    EXPECT_EQ(GetNthCapDeviceName(0), nullptr);
    EXPECT_EQ(WDMShowDialog(owner_), 0) << "no dialog ran";
    const auto boxes = prompts(hl::PromptKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Video Capture");
    EXPECT_EQ(boxes[0].text, "No video capture device is available, or the device cannot be used.");
    EXPECT_TRUE(boxes[0].flags & MB_ICONINFORMATION);
    EXPECT_TRUE(prompts(hl::PromptKind::Dialog).empty());
    EXPECT_TRUE(g_received.empty()) << "no VGM_CLOSED without a dialog";
}

// The first device is listed but cannot be bound. The count is therefore 2, and BuildRenderGraph
// passes over the first and answers 2, the 1-based number of the second device, while the names
// are indexed from 0.
TEST_F(Vidgrab, TheFirstDeviceThatBindsGivesTheGraphAndItsFramesAreBitmaps) {
    // A frame 5 pixels wide: 15 bytes of pixels and one of padding per row.
    useDevices({{"Gone Camera", false, 320, 240, {}, false}, {"Narrow Camera", true, 5, 4, {}, false}});
    EXPECT_EQ(WDMHaveDevice(), 2);
    EXPECT_EQ(GetCapDeviceCount(), 2);
    EXPECT_STREQ(GetNthCapDeviceName(0), "Gone Camera");
    EXPECT_STREQ(GetNthCapDeviceName(1), "Narrow Camera");
    EXPECT_EQ(GetNthCapDeviceName(2), nullptr);
    EXPECT_EQ(GetNthCapDeviceName(-1), nullptr);

    EXPECT_EQ(GetRenderDib(), nullptr) << "no graph";
    ASSERT_EQ(BuildRenderGraph(), 2);
    EXPECT_EQ(BuildRenderGraph(), 2) << "a graph that exists is kept";
    EXPECT_EQ(GetRenderDib(), nullptr) << "not running";
    ASSERT_EQ(StartRender(), 1);
    EXPECT_EQ(StartRender(), 1);
    ASSERT_TRUE(pumpUntil(frameReady));
    HGLOBAL dib = GetRenderDib();
    ASSERT_NE(dib, nullptr);
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 5);
    EXPECT_EQ(h->biHeight, 4);
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_EQ(h->biSizeImage, 16u * 4);
    EXPECT_EQ(h->biXPelsPerMeter, 7874);
    EXPECT_EQ(h->biClrUsed, 0u);
    // The block holds exactly the header and the padded rows: 40 + 64 = 104 bytes.
    EXPECT_EQ(GlobalSize(dib), 40u + 16 * 4);
    // The pattern, row by row (bottom first), each padded with a zero.
    const std::vector<uint8_t> topDown = lh::dshow::syntheticPicture(5, 4, 0, 0);
    const auto* bits = reinterpret_cast<const uint8_t*>(h + 1);
    for (int y = 0; y < 4; ++y) {
        // The reference picture is top down and unpadded, so bitmap row 0 is compared with picture
        // row 3, at byte 45.
        EXPECT_EQ(std::memcmp(bits + size_t(y) * 16, topDown.data() + size_t(3 - y) * 15, 15), 0) << "row " << y;
        EXPECT_EQ(bits[size_t(y) * 16 + 15], 0) << "row " << y;
    }
    GlobalUnlock(dib);
    GlobalFree(dib);

    ASSERT_EQ(StopRender(), 1);
    EXPECT_EQ(GetRenderDib(), nullptr);
    EXPECT_EQ(DestroyGraph(), 1);
    // Destroying a graph that is already gone still counts as success.
    EXPECT_EQ(DestroyGraph(), 1);
}

// Runs the whole dialog twice, with a picture smaller than the preview area and with one larger,
// through the same six steps. The geometry is read inside the dialog but checked after it has
// closed.
TEST_F(Vidgrab, ThePreviewIsCentredOrFillsTheAreaAndEachCaptureReachesTheOwner) {
    struct Case {
        int width, height;
        bool centred;
    };
    for (const Case c : {Case{320, 240, true}, Case{900, 700, false}}) {
        SCOPED_TRACE(c.width);
        useDevices({{"Desk Camera", true, c.width, c.height, {}, false}});
        g_received.clear();
        // The second round must start from its own first step; otherwise nothing would drive or
        // close the dialog.
        g_next = 0;
        // Declared outside the steps because the dialog's windows no longer exist when the checks
        // run. The steps hold references to them, which is valid since WDMShowDialog returns
        // within this scope.
        RECT area = {}, video = {};
        g_steps = {
            command(kVidgrabCapture),  // before the preview: nothing
            [&](HWND dialog) {
                area = controlIn(dialog, kVidgrabPreviewArea);
                video = videoWindowIn(dialog);
                char name[kVidgrabNameSize] = "";
                SendDlgItemMessageA(dialog, kVidgrabDeviceList, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(name));
                EXPECT_STREQ(name, "Desk Camera");
                EXPECT_EQ(SendDlgItemMessageA(dialog, kVidgrabDeviceList, CB_GETCURSEL, 0, 0), 0);
                // This step causes no message of its own, so an empty one is posted to make the
                // dialog's loop turn and report idle again for the next step.
                PostMessageA(dialog, WM_NULL, 0, 0);
            },
            command(kVidgrabPreview),
            [&](HWND dialog) {
                EXPECT_TRUE(pumpUntil(frameReady));
                // The video window shows the picture: the middle of the area is not black.
                RECT shown = controlIn(dialog, kVidgrabPreviewArea);
                // screenPixel is given screen coordinates, so the area's client rectangle is
                // mapped first.
                MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&shown), 2);
                const int x = (shown.left + shown.right) / 2, y = shown.top + (shown.bottom - shown.top) / 4;
                // Painting lags behind the arrival of a frame, so the pixel is polled while
                // messages are pumped, not read once.
                EXPECT_TRUE(pumpUntil([&] { return hl::screenPixel(x, y) != RGB(0, 0, 0); }));
                if (c.centred) {
                    UpdateWindow(dialog);
                    fs::create_directories(LH_SCREENSHOT_DIR);
                    EXPECT_TRUE(hl::writeWindowPng(dialog, LH_SCREENSHOT_DIR "/vidgrab_capture_dialog.png"));
                }
                PostMessageA(dialog, WM_NULL, 0, 0);
            },
            command(kVidgrabCapture),
            command(IDCANCEL),
        };
        EXPECT_EQ(WDMShowDialog(owner_), 1);
        // Shows that the dialog did not close early, which would leave the expectations inside
        // later steps unchecked.
        EXPECT_EQ(g_next, g_steps.size());
        const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
        ASSERT_GT(areaWidth, 320);
        ASSERT_GT(areaHeight, 240);
        if (c.centred) {
            EXPECT_EQ(video.right - video.left, 320);
            EXPECT_EQ(video.bottom - video.top, 240);
            // The spare width is halved on both sides: an area 400 wide would leave 80, so a left
            // margin of 40.
            EXPECT_EQ(video.left, area.left + (areaWidth - 320) / 2);
            EXPECT_EQ(video.top, area.top + (areaHeight - 240) / 2);
        } else {
            EXPECT_TRUE(EqualRect(&video, &area)) << "a larger picture takes the area";
        }
        // Capture was pressed twice but only one frame arrives, because the first press came
        // before the preview ran. The closing message must come last.
        ASSERT_EQ(g_received.size(), 2u);
        EXPECT_EQ(g_received[0].msg, VGM_FRAME);
        EXPECT_EQ(g_received[1].msg, VGM_CLOSED);
        EXPECT_EQ(g_received[1].wParam, 0u);
        auto dib = reinterpret_cast<HGLOBAL>(g_received[0].wParam);
        const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        EXPECT_EQ(h->biWidth, c.width);
        EXPECT_EQ(h->biHeight, c.height);
        // Top left white, the yellow bar next (blue 0).
        EXPECT_EQ(std::vector<int>(pixelAt(h, 0, 0), pixelAt(h, 0, 0) + 3), (std::vector<int>{255, 255, 255}));
        // Two pixels past the first of eight bars: x = 42 for a width of 320 and x = 114 for 900,
        // both inside the second bar.
        const uint8_t* yellow = pixelAt(h, c.width / 8 + 2, 10);
        EXPECT_EQ(std::vector<int>(yellow, yellow + 3), (std::vector<int>{0, 255, 255}));
        GlobalUnlock(dib);
        EXPECT_EQ(GetCapDeviceCount(), 0) << "the devices are listed afresh next time";
    }
}

// Source is pressed once at the start and once when the graph already delivers the second device's
// frames. Both presses must beep, so the answer does not follow the later choice in the list.
TEST_F(Vidgrab, TheSourceButtonOnlyBeepsForTheBoundStreamDriverEvenAfterAnotherDeviceWasChosen) {
    useDevices({{"Sound Vision Stream Driver", true, 320, 240, {}, false}, {"Desk Camera", true, 160, 120, {}, false}});
    g_steps = {
        command(kVidgrabSource),
        [](HWND dialog) {
            SendDlgItemMessageA(dialog, kVidgrabDeviceList, CB_SETCURSEL, 1, 0);
            // CB_SETCURSEL changes the selection without notifying the parent, so the notification
            // a user's click would cause is posted by hand.
            command(kVidgrabDeviceList, CBN_SELCHANGE)(dialog);
        },
        command(kVidgrabPreview),
        [](HWND dialog) {
            // The graph runs on the chosen device now.
            EXPECT_TRUE(pumpUntil([] {
                HGLOBAL dib = GetRenderDib();
                if (!dib)
                    return false;
                const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
                // The devices differ in width, 320 against 160, so the width tells which one the
                // graph is running on.
                const bool chosen = h->biWidth == 160;
                GlobalUnlock(dib);
                GlobalFree(dib);
                return chosen;
            }));
            command(kVidgrabSource)(dialog);
        },
        command(IDCANCEL),
    };
    EXPECT_EQ(WDMShowDialog(owner_), 1);
    EXPECT_EQ(g_next, g_steps.size());
    EXPECT_EQ(prompts(hl::PromptKind::Beep).size(), 2u);
    EXPECT_TRUE(prompts(hl::PromptKind::Dialog).size() == 1u) << "only the capture dialog, no property frame";
}

TEST_F(Vidgrab, TheSourceButtonOfAnotherDeviceShowsItsPropertyPages) {
    useDevices({{"Desk Camera", true, 320, 240, {}, false}});
    // Two steps suffice because the hook cancels the property frame without showing it, leaving
    // the capture dialog to carry on to the next step.
    g_steps = {command(kVidgrabSource), command(IDCANCEL)};
    EXPECT_EQ(WDMShowDialog(owner_), 1);
    EXPECT_EQ(g_next, g_steps.size());
    EXPECT_TRUE(prompts(hl::PromptKind::Beep).empty());
    const auto dialogs = prompts(hl::PromptKind::Dialog);
    ASSERT_EQ(dialogs.size(), 2u) << "the capture dialog and the device's pages";
    // Each is recorded as it returns: the pages' frame (an in-memory template) first.
    EXPECT_EQ(dialogs[0].text, "");
    EXPECT_EQ(dialogs[1].text, "#3010");
}

// Preview is pressed only once. Frames arriving after the format pages have closed therefore show
// that the rebuilt graph was started again by the library itself.
TEST_F(Vidgrab, TheFormatButtonRebuildsThePartAfterTheDeviceAndThePreviewRunsOn) {
    useDevices({{"Desk Camera", true, 320, 240, {{160, 120}}, false}});
    g_steps = {
        command(kVidgrabPreview),
        [](HWND dialog) {
            EXPECT_TRUE(pumpUntil(frameReady));
            command(kVidgrabFormat)(dialog);
        },
        [](HWND dialog) {
            // The pages' frame has closed: the graph was rebuilt and runs again.
            EXPECT_TRUE(pumpUntil(frameReady));
            EXPECT_FALSE(videoWindowIn(dialog).right == 0) << "the video window is placed again";
            command(kVidgrabCapture)(dialog);
        },
        command(IDCANCEL),
    };
    EXPECT_EQ(WDMShowDialog(owner_), 1);
    EXPECT_EQ(g_next, g_steps.size());
    EXPECT_EQ(prompts(hl::PromptKind::Dialog).size(), 2u) << "the capture dialog and the pin's pages";
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[0].msg, VGM_FRAME);
    EXPECT_EQ(g_received[1].msg, VGM_CLOSED);
}

TEST(VidgrabFrame, RowsArePaddedAndBadFramesRefused) {
    std::vector<uint8_t> rows;
    // The bytes count from 1 to 30, so each value tells its source position: the second row starts
    // with 16, found at offset 16 after one byte of padding.
    for (int i = 0; i < 30; ++i)
        rows.push_back(uint8_t(i + 1));
    HGLOBAL dib = vidgrab::frameToDib(rows.data(), 5, 2);
    ASSERT_TRUE(dib);
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(h->biSizeImage, 32u);
    const auto* bits = reinterpret_cast<const uint8_t*>(h + 1);
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[14], 15);
    EXPECT_EQ(bits[15], 0);  // padding
    EXPECT_EQ(bits[16], 16);
    GlobalUnlock(dib);
    GlobalFree(dib);

    EXPECT_EQ(vidgrab::frameToDib(nullptr, 5, 2), nullptr);
    EXPECT_EQ(vidgrab::frameToDib(rows.data(), 0, 2), nullptr);
    // The size is refused before the rows are read, so the 30-byte buffer is enough even though
    // the width claims 8193 pixels.
    EXPECT_EQ(vidgrab::frameToDib(rows.data(), vidgrab::kMaxFrameSide + 1, 1), nullptr);
}
