/*
 * Binds the photo book to the engine's text panel: its event handlers take the window or value out
 * of the message parameters, pass it to an engine function and return 1. InstallTextPanel gives
 * the engine this module's screens, dialog runner and page view, and the set-up handler calls it
 * before anything is laid out. The panel's state stays in the engine, reached through TextEditor
 * and the TextPanel functions, so nothing is kept here between events. StartTextPanelScript drives
 * the same path for tests, opening the panel once a page shows and optionally typing into it.
 */
#include "FolivraText.h"

#include "FolivraModule.h"

#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectScreen.h"
#include "project_engine/TextLayer.h"
#include "project_engine/TextPanel.h"
#include "project_engine/TextPanelScreens.h"
#include "support/ModuleShell.h"
#include "support/ScriptRun.h"
#include "trellui/Trellui.h"
#include "win32/headless.h"

#include <algorithm>
#include <memory>
#include <string>

namespace folivra {

namespace {

constexpr char kPanel[] = "folivra_text";

}  // namespace

// The engine gets function addresses, not results: PageView is passed uncalled, so the page editor
// can be looked up when it is needed.
void InstallTextPanel() {
    TextPanelNames names;
    names.showShadowSubScreen = &ShowTextShadowSubScreen;
    names.runDialog = &RunSkinScreen;
    names.editWindow = &PageView;
    SetTextPanelNames(names);
}

int ShowShadowSubScreen(HWND panel, int shadowOn) { return ShowTextShadowSubScreen(panel, shadowOn); }

int ScrollTextToEnd() {
    ScrollTextWnd* editor = TextEditor();
    return editor ? editor->ScrollToEnd() : 0;
}

// The new window comes in lParam here but in wParam in OnTextPanelSetUp. A null or dead handle
// falls back to a search by screen name.
int OnTextPanelCreated(WPARAM, LPARAM lParam) {
    HWND h = reinterpret_cast<HWND>(lParam);
    TextPanelScreenCreated(h && IsWindow(h) ? h : TrlFindScreen(kPanel));
    return 1;
}

// The hooks are installed first, so the engine already has them when the panel is set up. Each
// text pairs a string id with an English wording.
int OnTextPanelSetUp(WPARAM wParam, LPARAM) {
    InstallTextPanel();
    HWND h = reinterpret_cast<HWND>(wParam);
    TextPanelScreenTexts texts;
    texts.ok = {1599, "OK"};
    texts.cancel = {1578, "Cancel"};
    texts.blur = {1601, "Blur"};
    texts.intensity = {1616, "Opacity"};
    texts.title = {1609, "Text"};
    texts.shadow = {1600, "Shadow"};
    texts.close = {1506, "Close"};
    TextPanelScreenSetUp(h && IsWindow(h) ? h : TrlFindScreen(kPanel), texts);
    return 1;
}

int OnTextPanelDestroyed(WPARAM, LPARAM) {
    TextPanelScreenDestroyed();
    return 1;
}

int OnTextScroll(WPARAM, LPARAM lParam) {
    TextPanelScrolled(int(lParam));
    return 1;
}

int OnTextFontName(WPARAM, LPARAM) {
    TextPanelFontChosen();
    return 1;
}

int OnTextFontSize(WPARAM, LPARAM) {
    TextPanelSizeChosen();
    return 1;
}

int OnTextBold(WPARAM, LPARAM lParam) {
    SetBold(int(lParam));
    return 1;
}

int OnTextItalic(WPARAM, LPARAM lParam) {
    SetItalic(int(lParam));
    return 1;
}

int OnTextAlign(WPARAM, LPARAM) {
    ApplyTextPanelToLayer(nullptr);
    return 1;
}

int OnTextShadow(WPARAM, LPARAM lParam) {
    TextPanelShadowSwitched(int(lParam));
    return 1;
}

int OnTextBlur(WPARAM, LPARAM lParam) {
    TextPanelBlurMoved(int(lParam));
    return 1;
}

int OnTextIntensity(WPARAM, LPARAM lParam) {
    TextPanelIntensityMoved(int(lParam));
    return 1;
}

// Closing, OK and Cancel differ just in the two flags of EndTextPanel: the first is true for OK,
// the second for Close, and Cancel passes false for both.
int OnTextClose(WPARAM, LPARAM) {
    EndTextPanel(false, true);
    return 1;
}

int OnTextOk(WPARAM, LPARAM) {
    EndTextPanel(true, false);
    return 1;
}

int OnTextCancel(WPARAM, LPARAM) {
    EndTextPanel(false, false);
    return 1;
}

// The shadow sub-screens' buttons refresh the page's frame options too.
int OnTextShadowOk(WPARAM, LPARAM) {
    // EndTextPanel may return null, and then there is no page to refresh.
    if (ProjectEditWnd* view = EndTextPanel(true, false))
        view->UpdateFrameOptions();
    return 1;
}

int OnTextShadowCancel(WPARAM, LPARAM) {
    if (ProjectEditWnd* view = EndTextPanel(false, false))
        view->UpdateFrameOptions();
    return 1;
}

// An open workspace gets command 305; without one, the panel runs directly over the page editor if
// that holds a page. With neither, nothing opens.
int OnToolbarText(WPARAM, LPARAM) {
    if (ProjectScreen* book = BookScreen())
        book->OnCommand(305, 0, 0);
    else if (ProjectEditWnd* view = PageView(); view && view->Page())
        RunTextPanel(view->GetHwnd(), 1);
    return 1;
}

void StartTextPanelScript() {
    const char* words = ScriptVariable("LH_TEST_TEXT_PANEL");
    // The words win over the open-only variable, which is looked up just when no words are set.
    // Words set to an empty string also open the panel and leave its text alone.
    const bool openOnly = !words && ScriptVariable("LH_TEST_TEXT_PANEL_OPEN");
    if (!words && !openOnly)
        return;
    // Copied into a string so that the callbacks, which run later, own their text.
    const std::string text = words ? words : "";
    // The screenshot waits while the script runs.
    lh::win32::headless::beginScreenWork();
    RunWhenReady([] { return PageView() && PageView()->Page() && IsWindowVisible(PageView()->GetHwnd()); },
                 [text] {
                     // This wait is queued before the panel is opened below, so it is already
                     // pending if the opening call does not return until the panel closes.
                     RunWhenReady(
                         [] {
                             HWND panel = TrlFindScreen(kPanel);
                             return panel && IsWindowVisible(panel) && TextEditor() && TextEditor()->Edit();
                         },
                         [text] {
                             if (!text.empty()) {
                                 TextEditor()->SetText(text.c_str());
                                 ApplyTextPanelToLayer(nullptr);
                                 TextEditor()->SetChanged(false);
                             }
                             // Balances beginScreenWork. The two fallback callbacks do the same,
                             // so whichever way the script ends, the screenshot is released once.
                             lh::win32::headless::endScreenWork();
                         },
                         [] { lh::win32::headless::endScreenWork(); });
                     if (ProjectScreen* book = BookScreen())
                         book->OnCommand(305, 0, 0);
                     else
                         RunTextPanel(PageView()->GetHwnd(), 1);
                 },
                 [] { lh::win32::headless::endScreenWork(); });
}

}  // namespace folivra
