// The photo area as the main screen holds it: the browser's skin screen
// "bs_screenbrowser" (its hook answers the background request and records
// the browser messages the views send), a view manager over it, and small
// folders of generated photos of known colours.
#pragma once

#include <gtest/gtest.h>

#include "model/PhotoList.h"
#include "views/AlbumView.h"
#include "views/ViewManager.h"
#include "win32.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace views_test {

namespace fs = std::filesystem;

std::string WindowsPath(const fs::path& host);
// A folder of `count` JPEG photos "p000.jpg".. of width x height, photo i
// of colour PhotoColour(i); made once per name.
fs::path PhotoFolder(const std::string& name, int count, int width, int height);
COLORREF PhotoColour(int i);
// Serves this thread's messages for a while or until the list's scan ends.
void Pump(int milliseconds = 0);
// How far a solid colour may move through JPEG's colour conversion and the
// thumbnail's resampling (the photos are written at quality 100 without subsampling).
inline constexpr int kJpegTolerance = 6;
// Whether two colours lie within `tolerance` in each channel.
bool Near(COLORREF a, COLORREF b, int tolerance = kJpegTolerance);

// The screen's end of the photo list: its messages go to the screen window.
class ScreenHost : public browser::PhotoListHost {
public:
    HWND ModuleWindow() override { return window; }
    HWND ActiveScreen() override { return window; }
    void ShowStatus(const char*) override {}
    void Busy(int) override {}
    HWND window = nullptr;
};

class PhotoAreaFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Mode, cell size, the view made and shown at `area` (screen coordinates).
    void MakeView(int mode, int cellWidth, int cellHeight, const RECT& area);
    // Hands the folder over and waits for its scan; then lays out and binds as the screen does.
    void Open(const fs::path& folder);
    void Relayout();
    browser::CAlbumView* Album() { return views->AlbumView(); }
    browser::PhotoList* List() { return views->List(); }
    // Centre of item i's cell in the view's client coordinates (it must be on the page).
    POINT CellCentre(int item);
    // Mouse messages to the view (client coordinates) and keys.
    void Press(UINT message, WPARAM keys, POINT at);
    void Key(UINT key, WPARAM held = 0);
    std::vector<int> Selected();
    void SelectOnly(std::initializer_list<int> items);
    // Messages the screen received.
    int Count(UINT message) const;

    HWND screen = nullptr;
    RECT area = {0, 0, 0, 0};
    HGLOBAL background = nullptr;
    std::unique_ptr<browser::ViewManager> views;
    ScreenHost host;
    std::vector<UINT> received;
    int relayoutOn2040 = 1;

public:
    static int Hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context);
};

}  // namespace views_test
