/*
 * Shows the calendar full screen, either as the single current page or as twelve months to step
 * through, with a skin screen of zoom and step buttons over it. Opening attaches one lasting host
 * object to the workspace and creates a view that asks this host for its page count and pictures.
 * The button handlers act on the live view and do nothing without one. On exit the month looked at
 * last is handed back to the workspace before the view closes. Only one view exists at a time, and
 * opening drops the one before it.
 */
#include "CalendarFullView.h"

#include "CalendarIds.h"
#include "CalendarModule.h"
#include "CalendarWorkspace.h"

#include "calendar/CalendarDocument.h"
#include "calendar/CalendarPage.h"
#include "orlo/OrloDLL.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/WorkspacePanels.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"

#include <memory>

namespace calendar {

namespace {

bool exists(const char* path) { return path[0] && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Declared before g_view because the view keeps a pointer to it, so it has to be destroyed after
// the view.
CalendarFullViewHost g_host;
std::unique_ptr<FullViewWnd> g_view;

void layoutPath(char* out) {
    GetModuleFolder(out);
    lstrcatA(out, kLayoutFile);
}

}  // namespace

void CalendarFullViewHost::Attach(CalendarWorkspace* ws, int steps) {
    ws_ = ws;
    steps_ = steps ? 1 : 0;
}

int CalendarFullViewHost::PageCount() { return ws_ ? (steps_ ? kMonthPages : 1) : 0; }

HGLOBAL CalendarFullViewHost::LoadPagePicture(int index) {
    if (!ws_ || !ws_->View())
        return nullptr;
    // In single-page mode the index is ignored and the picture is rendered from the page being
    // edited, so it shows the current state and not a stored preview.
    if (!steps_)
        return ws_->View()->Page() ? RenderCalendarPage(*ws_->View()) : nullptr;
    if (index < 0 || index >= kMonthPages)
        return nullptr;
    // A month never shown gets its preview written once; later visits reuse it.
    if (!ws_->EnsureMonthPreview(index))
        return nullptr;
    char preview[MAX_PATH];
    WorkPreviewPath(preview, index);
    return exists(preview) ? OrloOpenFile(preview, 0, 0) : nullptr;
}

void CalendarFullViewHost::Exit() { ExitCalendarFullView(); }

HWND CalendarFullViewHost::ControlScreen() { return TrlFindScreen(kFullViewScreen); }

void CalendarFullViewHost::Leave(int shown) {
    // Nothing to hand back for a single page, for a calendar that is not of twelve months, or when
    // the month did not change.
    if (!ws_ || !steps_ || ws_->Type() != kTwelveMonth || shown == ws_->ShownMonth())
        return;
    // The workspace goes on at the month looked at last, its strip cell with it.
    if (ws_->ShowMonth(shown) && ws_->FilmStrip())
        ws_->FilmStrip()->ShowPage(shown);
}

// A closed view's object stays until the next open or drop: Esc closes it
// from inside its own key handler.
FullViewWnd* CalendarFullView() { return g_view && g_view->IsAlive() ? g_view.get() : nullptr; }

// Also works with nothing open, which OpenCalendarFullView and CloseScreens rely on. Unlike
// ExitCalendarFullView it does not move the workspace to the month last shown.
void DropCalendarFullView() {
    TrlCloseScreen(kFullViewScreen);
    g_view.reset();
}

int OpenCalendarFullView(HWND owner, int month, int steps) {
    CalendarWorkspace* ws = Workspace();
    if (!ws || !ws->View() || !ws->View()->Page())
        return 0;
    DropCalendarFullView();
    g_host.Attach(ws, steps);
    // An out-of-range month falls back to the first page: with steps on, 7 stays 7, while -1 or 12
    // gives 0.
    const int first = steps && month >= 0 && month < kMonthPages ? month : 0;
    g_view = std::make_unique<FullViewWnd>(&g_host);
    g_view->SetInitialPage(first);
    g_view->SetCurrentPage(first);
    if (!g_view->Create(owner)) {
        g_view.reset();
        return 0;
    }
    char layout[MAX_PATH];
    layoutPath(layout);
    SelectModuleSkin();
    // The view stays open when the button screen cannot be made; only the syncing of its controls
    // is skipped.
    if (TrlCreateScreen(layout, g_view->GetHwnd(), WS_POPUP | WS_VISIBLE, kFullViewScreen, 0, 0, 0))
        g_view->SyncControls();
    // The keys go to the page, not to the bar shown over it.
    g_view->SetFocus();
    return 1;
}

void ExitCalendarFullView() {
    if (!CalendarFullView())
        return;
    // The page number is read before Close, and g_view is not reset here, as the call may come
    // from the view's own key handler.
    g_host.Leave(g_view->CurrentPage());
    CalendarWorkspace* ws = Workspace();
    TrlCloseScreen(kFullViewScreen);
    g_view->Close();
    if (ws && ws->View() && ws->View()->GetHwnd())
        InvalidateRect(ws->View()->GetHwnd(), nullptr, TRUE);
}

// ---- the screen's handlers ----

int OnCalFullViewCreated(WPARAM, LPARAM screen) {
    HWND window = reinterpret_cast<HWND>(screen);
    if (!window)
        window = TrlFindScreen(kFullViewScreen);
    const struct {
        const char* control;
        int string;
    } captions[] = {{"ZoomOut", 1578}, {"ZoomIn", 1579}, {"BestFit", 1580}, {"Previous", 1583}, {"Next", 1584}};
    char text[MAX_PATH];
    for (const auto& c : captions)
        if (ResLibrary::LoadString(c.string, text, MAX_PATH) > 0)
            TrlSetControlText(window, c.control, text);
    return 1;
}

int OnCalFullViewZoomOut(WPARAM, LPARAM) {
    // Sent as the numeric keypad's minus key, so the button and the keyboard share one zoom path
    // in the view.
    if (FullViewWnd* view = CalendarFullView())
        SendMessageA(view->GetHwnd(), WM_KEYDOWN, VK_SUBTRACT, 0);
    return 1;
}

int OnCalFullViewZoomIn(WPARAM, LPARAM) {
    if (FullViewWnd* view = CalendarFullView())
        SendMessageA(view->GetHwnd(), WM_KEYDOWN, VK_ADD, 0);
    return 1;
}

int OnCalFullViewBestFit(WPARAM, LPARAM) {
    if (FullViewWnd* view = CalendarFullView())
        view->BestFit();
    return 1;
}

int OnCalFullViewPrevious(WPARAM, LPARAM) {
    if (FullViewWnd* view = CalendarFullView())
        view->ShowPrevious();
    return 1;
}

int OnCalFullViewNext(WPARAM, LPARAM) {
    if (FullViewWnd* view = CalendarFullView())
        view->ShowNext();
    return 1;
}

int OnCalFullViewZoom(WPARAM, LPARAM position) {
    if (FullViewWnd* view = CalendarFullView())
        view->OnZoomBar(int(position));
    return 1;
}

int OnCalFullViewExit(WPARAM, LPARAM) {
    ExitCalendarFullView();
    return 1;
}

}  // namespace calendar
