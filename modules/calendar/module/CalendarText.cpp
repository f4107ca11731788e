/*
 * Fits the page engine's text panel to the calendar. InstallCalendarTextPanel gives the engine the
 * calendar's screen names, strings and callbacks, and the OnCalText functions answer the screens'
 * events. Each handler takes a window or a value out of its message parameters where it needs one,
 * calls the matching engine function and returns 1. No panel state is kept here.
 */
#include "CalendarText.h"

#include "CalendarModule.h"
#include "CalendarOptionCaption.h"
#include "CalendarWorkspace.h"

#include "project_engine/ProjectEditWnd.h"
#include "project_engine/TextPanel.h"
#include "project_engine/TextPanelScreens.h"
#include "trellui/Trellui.h"


namespace calendar {

namespace {

constexpr COLORREF kLabelColour = 0x6B615E;
// The gap between the widened "Shadow" check box and the divider line.
constexpr int kDividerGap = 4;

// Given to the engine as a callback, so the view is looked up at each use and follows the current
// workspace; null when there is none.
ProjectEditWnd* pageView() {
    CalendarWorkspace* ws = Workspace();
    return ws ? ws->View() : nullptr;
}

// "Shadow" sized to its caption, and the divider line right of it moved along.
void drawShadowCaption(HWND panel) {
    const POINT offset{16, 0};
    DrawOptionCaption(panel, "Shadow", 1564, 0, &offset, kLabelColour);
    // Measured after the caption is drawn, because drawing it is what changes the check box's
    // width.
    HWND check = TrlFindControl(panel, "Shadow"), divider = TrlFindControl(panel, "CompartWnd");
    RECT c{}, d{};
    if (!check || !divider || !GetWindowRect(check, &c) || !GetWindowRect(divider, &d))
        return;
    // GetWindowRect gives screen coordinates, while MoveWindow places a child in its parent's
    // client area. Each rectangle is converted as two points.
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&c), 2);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&d), 2);
    // The divider's right edge stays fixed and only its left edge moves. With the check box ending
    // at 120 and the divider from 100 to 300, it moves to 124 and becomes 176 wide. It is left
    // alone when already in place or when no width would remain.
    const int left = int(c.right) + kDividerGap;
    if (left != d.left && left < d.right)
        MoveWindow(divider, left, d.top, d.right - left, d.bottom - d.top, TRUE);
}

// Falls back to the screen's name when the handle is null or its window is gone; the result can
// still be null.
HWND panelOf(WPARAM handle) {
    HWND h = reinterpret_cast<HWND>(handle);
    return h && IsWindow(h) ? h : TrlFindScreen(kTextScreen);
}

}  // namespace

void InstallCalendarTextPanel() {
    TextPanelNames names;
    names.panel = kTextScreen;
    names.shadowOn = "proj_textshadow";
    names.shadowOff = "proj_textshadowoff";
    names.workspace = kWorkspaceScreen;
    names.showShadowSubScreen = &ShowTextShadowSubScreen;
    names.runDialog = &RunSkinScreen;
    names.editWindow = &pageView;
    names.tooLargeString = kStrTextTooLarge;
    names.centreCaptions = false;
    names.keepCharset = true;
    SetTextPanelNames(names);
}

int OnCalTextCreated(WPARAM, LPARAM lParam) {
    // This event carries the panel's handle in lParam, whereas the set-up event below carries it
    // in wParam.
    TextPanelScreenCreated(panelOf(WPARAM(lParam)));
    return 1;
}

int OnCalTextSetUp(WPARAM wParam, LPARAM) {
    // Done before the set-up call, so that the engine already works with the calendar's names when
    // it prepares the panel.
    InstallCalendarTextPanel();
    TextPanelScreenTexts texts;
    texts.ok = {1563};
    texts.cancel = {1558};
    texts.blur = {1565};
    texts.intensity = {1581};
    texts.title = {1570};
    texts.drawShadowCaption = &drawShadowCaption;
    // "close" keeps the skin's caption.
    TextPanelScreenSetUp(panelOf(wParam), texts);
    return 1;
}

int OnCalTextShown(WPARAM, LPARAM lParam) {
    // Hidden: the panel is ending, and its sub-screens go with it.
    if (!lParam)
        CloseTextShadowSubScreens();
    return 1;
}

int OnCalTextDestroyed(WPARAM, LPARAM) {
    // A panel destroyed while shown takes its sub-screens along here.
    TextPanelScreenDestroyed();
    return 1;
}

int OnCalTextScroll(WPARAM, LPARAM lParam) {
    TextPanelScrolled(int(lParam));
    return 1;
}

int OnCalTextFontName(WPARAM, LPARAM) {
    TextPanelFontChosen();
    return 1;
}

int OnCalTextFontSize(WPARAM, LPARAM) {
    TextPanelSizeChosen();
    return 1;
}

int OnCalTextBold(WPARAM, LPARAM lParam) {
    SetBold(int(lParam));
    return 1;
}

int OnCalTextItalic(WPARAM, LPARAM lParam) {
    SetItalic(int(lParam));
    return 1;
}

int OnCalTextAlign(WPARAM, LPARAM) {
    ApplyTextPanelToLayer(nullptr);
    return 1;
}

int OnCalTextShadow(WPARAM, LPARAM lParam) {
    TextPanelShadowSwitched(int(lParam));
    return 1;
}

int OnCalTextBlur(WPARAM, LPARAM lParam) {
    TextPanelBlurMoved(int(lParam));
    return 1;
}

int OnCalTextIntensity(WPARAM, LPARAM lParam) {
    TextPanelIntensityMoved(int(lParam));
    return 1;
}

int OnCalTextClose(WPARAM, LPARAM) {
    // Close, OK and Cancel end in the same function and differ only in its two flags: OK alone
    // sets the first, Close alone the second, and Cancel neither.
    EndTextPanel(false, true);
    return 1;
}

int OnCalTextOk(WPARAM, LPARAM) {
    EndTextPanel(true, false);
    return 1;
}

int OnCalTextCancel(WPARAM, LPARAM) {
    EndTextPanel(false, false);
    return 1;
}

}  // namespace calendar
