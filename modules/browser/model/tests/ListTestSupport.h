// Fixtures of the photo list's file and voice-note tests: photo folders in
// the sandbox, a host that records what the list tells it, and scanning.
#pragma once

#include "model/PhotoList.h"
#include "state_patience.h"

#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace list_test {

namespace fs = std::filesystem;

inline std::string windowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

inline fs::path sandbox() { return std::getenv("LH_SANDBOX"); }

// One small JFIF photo made once per process.
inline const fs::path& sampleJpeg() {
    static fs::path jpeg = [] {
        fs::path ppm = sandbox() / "sample.ppm", out = sandbox() / "sample.jpg";
        std::ofstream(ppm, std::ios::binary) << "P6\n8 6\n255\n" << std::string(8 * 6 * 3, '\x7f');
        EXPECT_EQ(std::system(("cjpeg -outfile '" + out.string() + "' '" + ppm.string() + "'").c_str()), 0);
        return out;
    }();
    return jpeg;
}

// A 1 x 1 PNG.
inline constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
    0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18,
    0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A sandbox folder of the files, each a copy of the sample photo, or the
// small PNG for a name ending in ".png"; a name may lie in a subfolder. The
// folder holds nothing else: what a case left there before is removed.
inline fs::path makeFolder(const std::string& name, const std::vector<std::string>& files) {
    fs::path folder = sandbox() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string& f : files) {
        fs::create_directories((folder / f).parent_path());
        if (f.size() > 4 && (f.substr(f.size() - 4) == ".png" || f.substr(f.size() - 4) == ".PNG"))
            std::ofstream(folder / f, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
        else
            fs::copy_file(sampleJpeg(), folder / f, fs::copy_options::overwrite_existing);
    }
    return folder;
}

inline std::vector<std::string> numbered(int count, const std::string& prefix = "p") {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%04d.jpg", prefix.c_str(), i);
        names.push_back(name);
    }
    return names;
}

inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Serves the worker's messages until the scan has ended. The scan runs at idle
// priority, so on a busy machine it gets little of the processor: the wait
// lasts while it moves on and gives up once it has stood still for the patience.
inline void waitForScan(browser::PhotoList& list) {
    long long used = lh::testing::idleThreadsTime();
    for (auto still = std::chrono::steady_clock::now(); list.IsScanning();) {
        pump();
        Sleep(5);
        if (const long long now = lh::testing::idleThreadsTime(); now != used) {
            used = now;
            still = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - still > lh::testing::kStatePatience) {
            break;
        }
    }
    ASSERT_EQ(list.IsScanning(), 0) << "scan stood still";
    pump();
}

struct Message {
    UINT message;
    WPARAM w;
    LPARAM l;
    std::string text;  // the scanned folder's message's folder
};

// Records the list's status texts and the browser messages its windows get.
class RecordingHost : public browser::PhotoListHost {
public:
    RecordingHost() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &RecordingHost::Proc;
        wc.lpszClassName = "ListTestHost";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~RecordingHost() override { DestroyWindow(window); }
    HWND ModuleWindow() override { return window; }
    HWND ActiveScreen() override { return window; }
    void ShowStatus(const char* text) override {
        std::lock_guard lock(mutex);
        statuses.emplace_back(text);
    }
    void Busy(int on) override { busy.push_back(on); }

    std::vector<Message> messages(UINT which) {
        std::lock_guard lock(mutex);
        std::vector<Message> out;
        for (const Message& m : all)
            if (m.message == which)
                out.push_back(m);
        return out;
    }
    std::vector<std::string> statusTexts() {
        std::lock_guard lock(mutex);
        return statuses;
    }
    std::string lastStatus() {
        std::lock_guard lock(mutex);
        return statuses.empty() ? "" : statuses.back();
    }
    void forget() {
        std::lock_guard lock(mutex);
        all.clear();
        statuses.clear();
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<RecordingHost*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self && (message == WM_KEYDOWN || message == WM_LBUTTONDOWN)) {
            std::lock_guard lock(self->mutex);
            self->input.push_back(message == WM_KEYDOWN ? w : 0);
            return 0;
        }
        if (self && message >= 2024 && message <= 2523) {
            std::lock_guard lock(self->mutex);
            Message m{message, w, l, ""};
            if (message == browser::PhotoList::kMsgFolderScanned && l)
                m.text = reinterpret_cast<const char*>(l);
            self->all.push_back(m);
            return 0;
        }
        return DefWindowProcA(hwnd, message, w, l);
    }

    HWND window = nullptr;
    std::mutex mutex;
    std::vector<Message> all;
    std::vector<std::string> statuses;
    std::vector<int> busy;
    // The keys (their virtual keys) and left clicks (0) the window received, in order.
    std::vector<WPARAM> input;
};

inline int countPrompts(lh::win32::headless::PromptKind kind) {
    int n = 0;
    for (const auto& call : lh::win32::headless::promptCalls())
        n += call.kind == kind ? 1 : 0;
    return n;
}

}  // namespace list_test
