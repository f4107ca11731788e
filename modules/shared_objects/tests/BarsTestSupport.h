// A test main window for the bars: borderless, with the host program's
// objects 8, 9 and 10, a director whose host folder is a sandbox folder (with
// the default skin linked in), and the shared-objects module loaded.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonsTestSupport.h"
#include "director/IDirector.h"
#include "host/HostObjects.h"
#include "win32/headless.h"
#include "win32/headless_input.h"
#include "win32/memory.h"
#include "win32/module.h"
#include "win32/sync.h"
#include "win32/user.h"

namespace bars_test {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;

inline std::string WindowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

// A 24-bit or 8-bit packed bitmap in movable global memory, filled per top-down pixel.
inline HGLOBAL MakeDib(int width, int height, int bits, const std::function<uint32_t(int x, int y)>& pixel) {
    int stride = ((width * bits + 31) / 32) * 4;
    int colours = bits == 8 ? 256 : 0;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + colours * 4 + size_t(stride) * height);
    auto* base = static_cast<uint8_t*>(GlobalLock(dib));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(base);
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = WORD(bits);
    header->biClrUsed = DWORD(colours);
    header->biSizeImage = DWORD(stride * height);
    for (int i = 0; i < colours; ++i)
        base[40 + i * 4] = base[41 + i * 4] = base[42 + i * 4] = uint8_t(i);
    uint8_t* rows = base + 40 + colours * 4;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows + size_t(stride) * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t v = pixel(x, y);
            if (bits == 8) {
                row[x] = uint8_t(v);
            } else {
                row[x * 3] = uint8_t(v >> 16);      // blue
                row[x * 3 + 1] = uint8_t(v >> 8);   // green
                row[x * 3 + 2] = uint8_t(v);        // red
            }
        }
    }
    GlobalUnlock(dib);
    return dib;
}

inline COLORREF Rgb(int r, int g, int b) { return COLORREF(r | (g << 8) | (b << 16)); }

// The colour the main window's background shows.
inline constexpr COLORREF kBackground = 0x00302820;  // RGB(0x20, 0x28, 0x30)

inline HostWndMsgObj* g_wndMsg = nullptr;
inline int g_closeRequests = 0;
inline std::vector<UINT> g_mainMessages;

inline LRESULT HostHandling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        ++g_closeRequests;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

inline LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_mainMessages.push_back(message);
    if (g_wndMsg)
        return g_wndMsg->Dispatch(hwnd, message, wParam, lParam, HostHandling);
    return HostHandling(hwnd, message, wParam, lParam);
}

// Lets every window of the thread take its posted messages, input and paints.
inline void Pump() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

inline void Advance(uint32_t ms) {
    lh::win32::advanceVirtualClock(ms);
    Pump();
}

class BarsFixture : public testing::Test {
protected:
    static constexpr int kMainX = 40, kMainY = 30, kMainW = 800, kMainH = 600;

    void SetUp() override {
        lh::win32::useVirtualClock(true);
        headless::resetInputState();
        headless::setScreenSize(1024, 768);
        // The pointer rests outside the main window: where an earlier case left
        // it, a bar's button would start out under the pointer.
        headless::mouseMove(1000, 750);
        hostFolder_ = fs::path(std::getenv("LH_SANDBOX")) / "app";
        // Each case starts from an empty host folder, also when an earlier case
        // of the same process left its files there.
        fs::remove_all(hostFolder_);
        fs::create_directories(hostFolder_);
        fs::copy_file(LH_HOSTPROBE, hostFolder_ / "Lumenharbor.exe", fs::copy_options::overwrite_existing);
        fs::create_directory_symlink(fs::path(LH_DIST_DIR) / "UI_Framework", hostFolder_ / "UI_Framework");
        PrepareHostFolder();
        instance_ = LoadLibraryA(WindowsPath(hostFolder_ / "Lumenharbor.exe").c_str());
        ASSERT_NE(instance_, nullptr);

        WNDCLASSA wc = {};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = instance_;
        wc.lpszClassName = "LHTestMainWindow";
        wc.hbrBackground = CreateSolidBrush(kBackground);
        RegisterClassA(&wc);
        main_ = CreateWindowExA(0, "LHTestMainWindow", "Lumenharbor", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                kMainX, kMainY, kMainW, kMainH, nullptr, nullptr, instance_, nullptr);
        ASSERT_NE(main_, nullptr);
        director_ = std::make_unique<IDirector>(main_, instance_);
        host_ = RegisterHostObjects();
        g_wndMsg = host_.wndMsg;
        host_.skin->SetBackground(MakeDib(8, 8, 24, [](int, int) { return uint32_t(kBackground); }));
        BeforeCommons();
        ASSERT_EQ(director_->LoadModule(commons_test::DistLibrary("Commons.mll").c_str()), 1);
        director_->FinishLoad();
        Pump();
    }

    // The bars' windows go with the main window, before the director unloads
    // the library whose procedures they run.
    void TearDown() override {
        if (main_)
            DestroyWindow(main_);
        Pump();
        director_.reset();
        g_wndMsg = nullptr;
    }

    // What a test puts into the host folder before the module loads.
    virtual void PrepareHostFolder() {}
    // What a test registers before the module loads (modules, host objects).
    virtual void BeforeCommons() {}

    void WriteHostFile(const char* name, const std::string& text) { std::ofstream(hostFolder_ / name) << text; }

    // A pixel of the screen, in the main window's client coordinates.
    COLORREF Pixel(int x, int y) { return headless::screenPixel(kMainX + x, kMainY + y); }

    // The child of the main window whose window long at the offset is the object.
    HWND BarWindow(long id, int offset = sizeof(LONG_PTR)) {
        SharedObj* object = director_->GetSharedObj(id);
        for (HWND child = GetWindow(main_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (GetWindowLongPtrA(child, offset) == reinterpret_cast<LONG_PTR>(object))
                return child;
        }
        return nullptr;
    }

    RECT ClientRectIn(HWND wnd, HWND in) {
        RECT rect;
        GetClientRect(wnd, &rect);
        MapWindowPoints(wnd, in, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    // Screen position of a point of a window's client area.
    POINT ScreenPoint(HWND wnd, int x, int y) {
        POINT point = {x, y};
        ClientToScreen(wnd, &point);
        return point;
    }

    fs::path hostFolder_;
    HMODULE instance_ = nullptr;
    HWND main_ = nullptr;
    std::unique_ptr<IDirector> director_;
    HostObjects host_;
};

}  // namespace bars_test
