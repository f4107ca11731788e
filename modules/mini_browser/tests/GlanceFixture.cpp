/*
 * Builds the host that the mini browser tests run in, and records the window messages they check.
 * SetUp starts the main window and director, registers the fake lists and modules, and then
 * attaches the mini browser; TearDown takes this apart again. Recording works by replacing a
 * window's procedure with one that notes messages and passes them on, with a per-window record
 * kept in one shared map.
 */
#include "GlanceFixture.h"

#include "FakeFileList.h"
#include "HostMainWindow.h"
#include "GlanceIds.h"
#include "GlancePanel.h"
#include "commons/SharedObjectIds.h"
#include "win32/headless.h"

#include <algorithm>
#include <map>

namespace glance_test {

namespace {


struct Recorder {
    WNDPROC previous = nullptr;
    std::vector<UINT> textMessages;
    std::vector<Seen> seen;
};

// A std::map keeps its elements in place when others are added, which the reference returned by
// Record relies on.
std::map<HWND, Recorder>& recorders() {
    static std::map<HWND, Recorder> all;
    return all;
}

LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = recorders().find(hwnd);
    if (it == recorders().end())
        return DefWindowProcA(hwnd, message, wParam, lParam);
    Recorder& recorder = it->second;
    // Records 2024 to 3023 only, so ordinary window messages do not clutter the list; they are
    // still passed on.
    if (message >= 2024 && message < 3024) {
        bool text = std::find(recorder.textMessages.begin(), recorder.textMessages.end(), message) !=
                    recorder.textMessages.end();
        // The text is copied now because the sender's buffer may be gone by the time a test looks.
        recorder.seen.push_back({message, wParam, lParam, text && lParam ? reinterpret_cast<const char*>(lParam) : ""});
    }
    // Copied out first, as erasing the entry on WM_NCDESTROY destroys the recorder. A later window
    // with the same handle value then starts with an empty record.
    WNDPROC previous = recorder.previous;
    if (message == WM_NCDESTROY)
        recorders().erase(it);
    return previous ? CallWindowProcA(previous, hwnd, message, wParam, lParam)
                    : DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

long FakeList::InterfaceSelf(unsigned int message, unsigned int, long w, long l) {
    return host_test::AnswerFileList(entries, message, w, l);
}

// Calling this again for a window replaces its text messages and keeps what was seen. The
// procedure is wrapped only once; a second wrap would store recordingProc as its own predecessor
// and recurse without end. The returned reference is good until the window is destroyed.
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

void Pump() { host_test::PumpMessages(); }

void GlanceFixture::SetUp() {
    // A fatal failure inside the helper leaves only the helper, so this wrapper is needed to stop
    // SetUp as well.
    ASSERT_NO_FATAL_FAILURE(host_test::StartHostMain("GlanceTestMain", main_, director_, host_));
    HINSTANCE instance = GetModuleHandleA(nullptr);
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
        // FinishLoad is not run on this path, so the panel's window class is registered directly.
        ASSERT_EQ(glance::RegisterPanelClass(instance), 1);
    }
}

// The panel goes first, while the main window and director it works with still exist. LoaderBusy
// is global and is cleared so that it does not carry over into the next test.
void GlanceFixture::TearDown() {
    if (HWND panel = glance::PanelWindow())
        DestroyWindow(panel);
    host_test::StopHostMain(main_);
    director_.reset();
    glance::GlanceDetach();
    glance::LoaderBusy() = 0;
    Pump();
}

// The steps depend on each other: a module must be current to attach to, and the panel must be
// shown before it can take the tree command. The result stays null if the object writes no window.
HWND GlanceFixture::ShowTreePane() {
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    Send(glance::kShow);
    SendMessageA(glance::PanelWindow(), WM_COMMAND, glance::kCmdTreeView, 0);
    HWND tree = nullptr;
    SendPtr(glance::kGetTreeWindow, &tree);
    return tree;
}

long GlanceFixture::Send(unsigned message, unsigned subCode, long w, long l) {
    return InterfaceOBJ(20, message, subCode, w, l);
}

}  // namespace glance_test
