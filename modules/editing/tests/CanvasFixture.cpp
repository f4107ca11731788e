/*
 * Gives each canvas test a real canvas inside a popup window and records what the canvas sends
 * out. The window procedure, the shared-object sender and the prompt hook write to lists that live
 * as long as the process, so SetUp empties them before it builds anything. Tests script message
 * box answers beforehand, act on the canvas, then read the lists.
 */
#include "CanvasFixture.h"

#include "support/ModuleShell.h"
#include "win32/headless.h"

#include <cstdlib>
#include <filesystem>

namespace canvastest {

namespace {

using namespace lh::win32::headless;

LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // Both ends are included, so 2103 is recorded; recorded messages still go on to the default
    // procedure.
    if (msg >= 2050 && msg <= 2150)
        Notices().push_back({msg, w, l});
    return DefWindowProcA(hwnd, msg, w, l);
}

long recordShared(long object, unsigned long message, unsigned long subCode, long w, long) {
    SharedCall c{object, message, subCode, {}};
    // Only this pair of object and message carries a string pointer in w; the text is copied so
    // the record does not depend on the caller's buffer.
    if (object == 3 && message == 1 && w)
        c.text = reinterpret_cast<const char*>(w);
    SharedCalls().push_back(c);
    return 0;
}

std::vector<std::string> g_boxTexts;
std::map<std::string, int> g_dialogs;

}  // namespace

std::vector<Notice>& Notices() {
    static std::vector<Notice> v;
    return v;
}
std::vector<SharedCall>& SharedCalls() {
    static std::vector<SharedCall> v;
    return v;
}
std::deque<int>& BoxAnswers() {
    static std::deque<int> v;
    return v;
}
std::vector<std::string>& BoxTexts() { return g_boxTexts; }
// A name never shown is inserted with a count of 0.
int DialogsShown(const char* name) { return g_dialogs[name]; }

// The process id keeps parallel runs apart, but tests in one process share the folder, so a reused
// name means the same file. For example, /tmp/canvas_42/fx.vlf comes back as
// Z:\tmp\canvas_42\fx.vlf.
std::string TempPath(const char* name) {
    static std::string folder;
    if (folder.empty()) {
        folder = testing::TempDir() + "canvas_" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
    }
    std::string host = folder + "/" + name;
    std::string windows = "Z:" + host;
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}

void WritePhoto(const std::string& path, int w, int h, COLORREF fill) {
    HGLOBAL doc = testdoc::NewDocument(w, h);
    testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, fill);
    ASSERT_NE(OrloSaveFileAsImage(doc, path.c_str(), 0, nullptr), 0) << path;
    OrloImageDelete(doc);
}

void Pump() {
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

void CanvasTest::SetUp() {
    resetInputState();
    Notices().clear();
    SharedCalls().clear();
    BoxAnswers().clear();
    g_boxTexts.clear();
    g_dialogs.clear();
    clearPromptCalls();
    ResLibrary::SetInstance(GetModuleHandleA(nullptr));
    SetSharedObjectSender(recordShared);
    // Each message box uses up one answer from the front: with IDYES, IDNO queued, the third box
    // gets 0.
    setAnswerHook([](const PromptCall& call) {
        if (call.kind == PromptKind::MessageBox) {
            g_boxTexts.push_back(call.text);
            if (BoxAnswers().empty())
                return 0;
            int a = BoxAnswers().front();
            BoxAnswers().pop_front();
            return a;
        }
        if (call.kind == PromptKind::Dialog) {
            ++g_dialogs[call.text];
            return IDOK;
        }
        return 0;
    });
    WNDCLASSA wc{};
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CanvasTestScreen";
    // The result goes unchecked, since a class left registered by an earlier test serves as well.
    RegisterClassA(&wc);
    host.window = CreateWindowExA(0, "CanvasTestScreen", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 700, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(host.window);
    canvas = new PhotoEditWnd();
    ASSERT_EQ(canvas->Create(&host, 1), 1);
    Pump();
    // Drops the notices from creation, so a test starts with an empty list.
    Notices().clear();
}

void CanvasTest::TearDown() {
    // The flags are cleared while the documents still exist, and the hook stays until the canvas
    // and window are gone, so prompts during teardown are still answered.
    for (int i = 0; canvas && i < canvas->DocumentCount(); ++i)
        canvas->Document(i)->modified = 0;
    delete canvas;
    DestroyWindow(host.window);
    Pump();
    setAnswerHook({});
    SetSharedObjectSender(nullptr);
    resetInputState();
}

void CanvasTest::Open(const std::string& path, int w, int h) {
    WritePhoto(path, w, h);
    canvas->OpenDocument(path.c_str(), 1);
}

int CanvasTest::Active() const {
    testdoc::Doc d(canvas->CurrentImage());
    return d->activeLayer;
}

void CanvasTest::SetActive(int index) {
    testdoc::Doc d(canvas->CurrentImage());
    d->activeLayer = index;
}

}  // namespace canvastest
