// Fixtures of the photo list's file and voice-note tests: photo folders in
// the sandbox, a host that records what the list tells it, and scanning.
#pragma once

#include "model/PhotoList.h"

#include "win32/headless_input.h"

#include <gtest/gtest.h>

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

inline fs::path makeFolder(const std::string& name, const std::vector<std::string>& files) {
    fs::path folder = sandbox() / name;
    fs::create_directories(folder);
    for (const std::string& f : files)
        fs::copy_file(sampleJpeg(), folder / f, fs::copy_options::overwrite_existing);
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

inline void waitForScan(browser::PhotoList& list) {
    for (int i = 0; i < 6000 && list.IsScanning(); ++i) {
        pump();
        Sleep(5);
    }
    ASSERT_EQ(list.IsScanning(), 0) << "scan did not end";
    pump();
}

struct Message {
    UINT message;
    WPARAM w;
    LPARAM l;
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
        if (self && message >= 2024 && message <= 2523) {
            std::lock_guard lock(self->mutex);
            self->all.push_back(Message{message, w, l});
            return 0;
        }
        return DefWindowProcA(hwnd, message, w, l);
    }

    HWND window = nullptr;
    std::mutex mutex;
    std::vector<Message> all;
    std::vector<std::string> statuses;
    std::vector<int> busy;
};

inline int countPrompts(lh::win32::headless::PromptKind kind) {
    int n = 0;
    for (const auto& call : lh::win32::headless::promptCalls())
        n += call.kind == kind ? 1 : 0;
    return n;
}

}  // namespace list_test
