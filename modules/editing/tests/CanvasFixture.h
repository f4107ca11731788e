// A canvas inside a fake screen for the canvas tests: the screen's window
// records the notifications, the host records toolbar, zoom-bar and panel
// calls, shared-object messages are recorded, and message boxes take their
// answers from a script.
#pragma once

#include "TestDocument.h"
#include "editing/PhotoEditWnd.h"
#include "win32.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace canvastest {

struct Notice {
    UINT message;
    WPARAM w;
    LPARAM l;
};

struct SharedCall {
    long object;
    unsigned long message;
    unsigned long subCode;
    std::string text;  // the status bar's text
};

class FakeHost : public CanvasHost {
public:
    HWND window = nullptr;
    RECT view{0, 0, 623, 523};
    std::map<int, int> items;
    int zoomPos = -99;
    int panels = 0;
    HWND HostWindow() const override { return window; }
    RECT ViewRect() const override { return view; }
    void RefreshPanels() override { ++panels; }
    void EnableToolbarItem(int item, int enable) override { items[item] = enable; }
    void SetZoomPos(int level) override { zoomPos = level; }
};

std::vector<Notice>& Notices();
std::vector<SharedCall>& SharedCalls();
// Answers of the next message boxes (IDYES, IDNO, ...); the default button when empty.
std::deque<int>& BoxAnswers();
// Message boxes asked so far, their texts.
std::vector<std::string>& BoxTexts();
int DialogsShown(const char* templateName);

// A Windows path for a file in the test's temporary folder.
std::string TempPath(const char* name);
// Writes a one-layer document of w x h filled with `fill` to `path`.
void WritePhoto(const std::string& path, int w, int h, COLORREF fill = RGB(200, 100, 50));
// Handles the thread's queued messages.
void Pump();

struct CanvasTest : testing::Test {
    FakeHost host;
    PhotoEditWnd* canvas = nullptr;

    void SetUp() override;
    void TearDown() override;
    // Opens a photo of w x h and makes it current.
    void Open(const std::string& path, int w, int h);
    int Active() const;
    void SetActive(int index);
};

}  // namespace canvastest
