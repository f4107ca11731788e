/*
 * Shows or hides the mini browser by messages to its shell object, then moves the frame window
 * into the part of the director's work area that remains. DockedPanelWidth asks the same object
 * for its rectangle and gives 0 when that is empty or inverted.
 */
#include "project_engine/DockedPanel.h"

#include "director/IDirector.h"
#include "director/SharedObj.h"
#include "support/AppShell.h"
#include "support/ModuleShell.h"

namespace {

constexpr unsigned kMiniShow = 2, kMiniHide = 3, kMiniWindowRect = 17;
constexpr int kPanelLeft = 11;
constexpr unsigned kFrameRefresh = 2054;

}  // namespace

void ShowDockedPanel(HWND frame, int show, int detached, int width, int* shown, void (*menuText)()) {
    // Stays 0 for a hidden or detached panel, so the frame then begins at the work area's left
    // edge; a shown panel 200 wide gives 211.
    int left = 0;
    if (show) {
        InterfaceOBJ(kMiniBrowserObject, kMiniShow, 0, 0, 0);
        if (shown)
            *shown = 1;
        left = width + kPanelLeft;
    } else if (!detached) {
        InterfaceOBJ(kMiniBrowserObject, kMiniHide, 0, 0, 0);
        if (shown)
            *shown = 0;
    }
    if (menuText)
        menuText();
    HWND work = g_IDirector ? g_IDirector->GetWorkWnd() : nullptr;
    if (frame && work) {
        RECT area{};
        GetClientRect(work, &area);
        MoveWindow(frame, left, 0, area.right - left, area.bottom, TRUE);
        SendMessageA(frame, kFrameRefresh, 1, 0);
    }
}

int DockedPanelWidth() {
    RECT panel{};
    InterfaceOBJ(kMiniBrowserObject, kMiniWindowRect, 0, reinterpret_cast<long>(&panel), 0);
    return panel.right > panel.left ? int(panel.right - panel.left) : 0;
}
