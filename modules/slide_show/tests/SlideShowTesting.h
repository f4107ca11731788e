// Helpers of the slide-show tests: the sandbox, photos written as BMP files,
// a memory canvas whose pixels can be read, and the resource library bound.
#pragma once

#include "slide_show/SlideShowSession.h"

#include "orlo/OrloDLL.h"
#include "support/ModuleShell.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace slideshow_test {

namespace fs = std::filesystem;

inline fs::path sandbox() {
    const char* dir = std::getenv("LH_SANDBOX");
    fs::path p = fs::path(dir ? dir : "/tmp") / "slideshow";
    fs::create_directories(p);
    return p;
}

inline std::string windowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// A distinct colour for every pixel of a photo, never the canvas's old colour.
inline COLORREF photoColour(int x, int y) {
    return RGB((x * 37 + y * 11) & 0xFF, (x * 5 + y * 29) & 0xFF, (x + 3 * y) % 128);
}
constexpr COLORREF kOldColour = RGB(10, 20, 200);

// A 24-bit DIB filled by `colour` (rows counted from the top).
inline HGLOBAL makeDib(int w, int h, const std::function<COLORREF(int, int)>& colour) {
    HGLOBAL dib = OrloDibNew(w, h, 24, 0, 0);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    auto* bits = reinterpret_cast<uint8_t*>(header) + header->biSize;
    const int stride = ((w * 24 + 31) / 32) * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = colour(x, y);
            uint8_t* p = bits + static_cast<size_t>(h - 1 - y) * stride + x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    GlobalUnlock(dib);
    return dib;
}

// Writes a BMP photo into the sandbox; its Windows path.
inline std::string writePhoto(const std::string& name, int w, int h,
                              const std::function<COLORREF(int, int)>& colour = photoColour) {
    HGLOBAL dib = makeDib(w, h, colour);
    fs::path file = sandbox() / name;
    std::string path = windowsPath(file);
    EXPECT_NE(OrloDumpBmpFile(path.c_str(), dib, 0), 0) << path;
    GlobalFree(dib);
    return path;
}

// A 32-bit memory DC whose pixels the test reads directly.
class Canvas {
public:
    Canvas(int w, int h, const std::function<COLORREF(int, int)>& colour) : w_(w), h_(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        Fill(colour);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Fill(const std::function<COLORREF(int, int)>& colour) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                COLORREF c = colour(x, y);
                bits_[y * w_ + x] = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
            }
    }
    COLORREF At(int x, int y) const {
        uint32_t v = bits_[y * w_ + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    HDC Dc() const { return dc_; }
    int Width() const { return w_; }
    int Height() const { return h_; }

private:
    int w_, h_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

inline void pumpOnce() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Runs the queue until `done` holds; `step` runs between rounds (advancing the
// test clock). The limit only stops a broken test.
inline bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& step = {}) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        pumpOnce();
        if (done())
            break;
        if (step)
            step();
        else
            Sleep(1);
    }
    return true;
}

// Binds the browser's resource library for the session's names.
inline void bindResources() {
    fs::path lhres = fs::path(LHRES_DIST_DIR) / "LhRes.dll";
    ASSERT_EQ(ResLibrary::Load(windowsPath(lhres).c_str()), 1);
}

}  // namespace slideshow_test
