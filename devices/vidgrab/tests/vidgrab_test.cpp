// The capture library: no device, the synthetic device's frames through the
// capture dialog, and the frame bitmap's layout.
#include "Vidgrab_p.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hl = lh::win32::headless;

namespace {

struct Received {
    UINT msg;
    WPARAM wParam;
};
std::vector<Received> g_received;
std::vector<std::function<void(HWND)>> g_steps;  // run one per idle turn of the modal dialog
size_t g_next = 0;

LRESULT CALLBACK ownerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == VGM_FRAME || msg == VGM_CLOSED) {
        g_received.push_back({msg, wParam});
        return 0;
    }
    if (msg == WM_ENTERIDLE && g_next < g_steps.size()) {
        g_steps[g_next++](reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Vidgrab : public ::testing::Test {
protected:
    void SetUp() override {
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
    }
    void TearDown() override {
        hl::setAnswerHook({});
        unsetenv("LH_VIDGRAB_SOURCE");
        DestroyWindow(owner_);
    }
    HWND owner_ = nullptr;
};

const uint8_t* pixelAt(const BITMAPINFOHEADER* h, int x, int yFromTop) {
    const size_t stride = (size_t(h->biWidth) * 3 + 3) & ~size_t(3);
    return reinterpret_cast<const uint8_t*>(h + 1) + size_t(h->biHeight - 1 - yFromTop) * stride + size_t(x) * 3;
}

}  // namespace

TEST_F(Vidgrab, WithoutADeviceOnlyTellsTheUser) {
    unsetenv("LH_VIDGRAB_SOURCE");
    EXPECT_EQ(WDMHaveDevice(), 0);
    hl::setAnswerHook([](const hl::PromptCall&) { return IDOK; });
    EXPECT_EQ(WDMShowDialog(owner_), 0);
    const auto calls = hl::promptCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, hl::PromptKind::MessageBox);
    EXPECT_EQ(calls[0].caption, "Video Capture");
    EXPECT_EQ(calls[0].text, "No video capture device is available, or the device cannot be used.");
    EXPECT_TRUE(calls[0].flags & MB_ICONINFORMATION);
    EXPECT_TRUE(g_received.empty());
}

TEST_F(Vidgrab, SyntheticFramesArriveAsBitmapsAndTheCloseFollows) {
    setenv("LH_VIDGRAB_SOURCE", "synthetic", 1);
    EXPECT_EQ(WDMHaveDevice(), 1);
    hl::setAnswerHook([](const hl::PromptCall& c) { return c.kind == hl::PromptKind::Dialog ? hl::kShowPrompt : IDOK; });
    // Posted, so that the loop runs dry again after each and the next step follows.
    auto command = [](int id) { return [id](HWND dialog) { PostMessageA(dialog, WM_COMMAND, WPARAM(id), 0); }; };
    g_steps = {
        command(kVidgrabCapture),  // before the preview runs: nothing
        command(kVidgrabPreview),
        command(kVidgrabCapture),
        [](HWND dialog) {
            char name[80];
            GetDlgItemTextA(dialog, kVidgrabDeviceName, name, sizeof name);
            EXPECT_STREQ(name, "Synthetic test pattern");
            UpdateWindow(dialog);
            std::filesystem::create_directories(LH_SCREENSHOT_DIR);
            EXPECT_TRUE(hl::writeWindowPng(dialog, LH_SCREENSHOT_DIR "/vidgrab_capture_dialog.png"));
            PostMessageA(dialog, WM_NULL, 0, 0);
        },
        command(kVidgrabCapture),
        command(IDCANCEL),
    };
    EXPECT_EQ(WDMShowDialog(owner_), 1);
    EXPECT_EQ(g_next, g_steps.size());

    ASSERT_EQ(g_received.size(), 3u);
    EXPECT_EQ(g_received[0].msg, VGM_FRAME);
    EXPECT_EQ(g_received[1].msg, VGM_FRAME);
    EXPECT_EQ(g_received[2].msg, VGM_CLOSED);
    EXPECT_EQ(g_received[2].wParam, 0u);
    for (int i = 0; i < 2; ++i) {
        HGLOBAL dib = reinterpret_cast<HGLOBAL>(g_received[i].wParam);
        ASSERT_TRUE(dib);
        const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, 320);
        EXPECT_EQ(h->biHeight, 240);
        EXPECT_EQ(h->biBitCount, 24);
        EXPECT_EQ(h->biSizeImage, 320u * 3 * 240);
        EXPECT_EQ(h->biXPelsPerMeter, 7874);
        EXPECT_EQ(GlobalSize(dib), 40u + 320 * 3 * 240);
        // Top left white, the yellow bar next (blue 0), the ramp's ends at the bottom.
        struct Px {
            int x, y;
            uint8_t b, g, r;
        } expect[] = {{0, 0, 255, 255, 255}, {40, 10, 0, 255, 255}, {319, 100, 0, 0, 0},
                      {0, 239, 0, 0, 0},     {319, 239, 255, 255, 255}};
        for (const Px& p : expect) {
            const uint8_t* px = pixelAt(h, p.x, p.y);
            EXPECT_EQ(px[0], p.b) << p.x << "," << p.y;
            EXPECT_EQ(px[1], p.g) << p.x << "," << p.y;
            EXPECT_EQ(px[2], p.r) << p.x << "," << p.y;
        }
        GlobalUnlock(dib);
        GlobalFree(dib);
    }
}

TEST(VidgrabFrame, RowsArePaddedAndBadFramesRefused) {
    vidgrab::Frame frame;
    frame.width = 5;
    frame.height = 2;
    for (int i = 0; i < 30; ++i)
        frame.rows.push_back(uint8_t(i + 1));
    HGLOBAL dib = vidgrab::frameToDib(frame);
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

    vidgrab::Frame bad[3];
    bad[0] = frame;
    bad[0].rows.pop_back();
    bad[1].width = vidgrab::kMaxFrameSide + 1;
    bad[1].height = 1;
    bad[1].rows.resize(size_t(bad[1].width) * 3);
    for (const auto& b : bad)
        EXPECT_EQ(vidgrab::frameToDib(b), nullptr);
}
