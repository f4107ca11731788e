#include "GlanceFixture.h"

#include "GlancePanel.h"
#include "commons/SharedObjectIds.h"
#include "win32/headless.h"

#include <algorithm>
#include <map>

namespace glance_test {

namespace {

HostWndMsgObj* g_wndMsg = nullptr;

struct Recorder {
    WNDPROC previous = nullptr;
    std::vector<UINT> textMessages;
    std::vector<Seen> seen;
};

std::map<HWND, Recorder>& recorders() {
    static std::map<HWND, Recorder> all;
    return all;
}

LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = recorders().find(hwnd);
    if (it == recorders().end())
        return DefWindowProcA(hwnd, message, wParam, lParam);
    Recorder& recorder = it->second;
    if (message >= 2024 && message < 3024) {
        bool text = std::find(recorder.textMessages.begin(), recorder.textMessages.end(), message) !=
                    recorder.textMessages.end();
        recorder.seen.push_back({message, wParam, lParam, text && lParam ? reinterpret_cast<const char*>(lParam) : ""});
    }
    WNDPROC previous = recorder.previous;
    if (message == WM_NCDESTROY)
        recorders().erase(it);
    return previous ? CallWindowProcA(previous, hwnd, message, wParam, lParam)
                    : DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK mainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto host = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); };
    if (g_wndMsg)
        return g_wndMsg->Dispatch(hwnd, message, wParam, lParam, host);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

long FakeList::InterfaceSelf(unsigned int message, unsigned int, long w, long l) {
    switch (message) {
    case FLM_COUNT:
        return static_cast<long>(entries.size());
    case FLM_INSERT:
        if (w >= 0 && w <= static_cast<long>(entries.size()))
            entries.insert(entries.begin() + w, std::string());
        return 0;
    case FLM_REMOVEALL:
        entries.clear();
        return 0;
    case FLM_SETPATH:
        if (w >= 0 && w < static_cast<long>(entries.size()))
            entries[static_cast<size_t>(w)] = reinterpret_cast<const char*>(static_cast<intptr_t>(l));
        return 0;
    case FLM_GETPATH:
        if (w >= 0 && w < static_cast<long>(entries.size()))
            lstrcpynA(reinterpret_cast<char*>(static_cast<intptr_t>(l)), entries[static_cast<size_t>(w)].c_str(),
                      MAX_PATH);
        return 0;
    default:
        return 0;
    }
}

std::vector<Seen>& Record(HWND window, std::vector<UINT> textMessages) {
    Recorder& recorder = recorders()[window];
    recorder.textMessages = std::move(textMessages);
    if (!recorder.previous)
        recorder.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recordingProc)));
    return recorder.seen;
}

std::vector<Seen> Only(const std::vector<Seen>& seen, UINT message) {
    std::vector<Seen> out;
    for (const Seen& s : seen)
        if (s.message == message)
            out.push_back(s);
    return out;
}

HWND RecordingWindow(HWND parent, int x, int y, int width, int height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "GlanceTestWindow";
        RegisterClassA(&wc);
        registered = true;
    }
    HWND window = CreateWindowExA(0, "GlanceTestWindow", "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    Record(window);
    return window;
}

void Pump() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void GlanceFixture::SetUp() {
    lh::win32::headless::setScreenSize(1024, 768);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = mainProc;
    wc.hInstance = instance;
    wc.lpszClassName = "GlanceTestMain";
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, "GlanceTestMain", "Lumenharbor", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000,
                            700, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(main_, nullptr);
    director_ = std::make_unique<IDirector>(main_, instance);
    host_ = RegisterHostObjects();
    g_wndMsg = host_.wndMsg;
    fileList_ = new FakeList(SOBJID_FILELIST);
    selected_ = new FakeList(SOBJID_SELECTEDFILE);
    ASSERT_EQ(fileList_->Register(), 1);
    ASSERT_EQ(selected_->Register(), 1);
    module_ = new FakeModule(5);
    browser_ = new FakeModule(1);
    ASSERT_EQ(module_->Register(), 1);
    ASSERT_EQ(browser_->Register(), 1);
    glance::GlanceAttach(instance);
    ASSERT_NE(Object(), nullptr);
    if (loadSkin_) {
        Object()->FinishLoad();
        ASSERT_EQ(Object()->Loaded(), 1);
    } else {
        ASSERT_EQ(glance::RegisterPanelClass(instance), 1);
    }
}

void GlanceFixture::TearDown() {
    if (HWND panel = glance::PanelWindow())
        DestroyWindow(panel);
    if (main_)
        DestroyWindow(main_);
    main_ = nullptr;
    g_wndMsg = nullptr;
    director_.reset();
    glance::GlanceDetach();
    glance::LoaderBusy() = 0;
    Pump();
}

long GlanceFixture::Send(unsigned message, unsigned subCode, long w, long l) {
    return InterfaceOBJ(20, message, subCode, w, l);
}

}  // namespace glance_test
