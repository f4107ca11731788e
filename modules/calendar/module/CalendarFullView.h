// The calendar's full view: its pages shown one at a time over the whole
// screen with the skin screen "proj_fullview" floating over them. A
// twelve-month calendar pages through its months (from their preview
// pictures); a one-page calendar shows its page alone.
#pragma once

#include "FullViewWnd.h"

#include "win32.h"

namespace calendar {

class CalendarWorkspace;

// What the full view shows of a workspace's calendar: twelve months (from
// their preview pictures, written the first time a month is shown) when it
// steps, else the one page flattened as it stands.
class CalendarFullViewHost : public FullViewHost {
public:
    void Attach(CalendarWorkspace* ws, int steps);
    int PageCount() override;
    HGLOBAL LoadPagePicture(int index) override;
    bool NumberPages() override { return false; }
    void Exit() override;
    HWND ControlScreen() override;
    // The workspace goes on at month `shown` (twelve months only).
    void Leave(int shown);

private:
    CalendarWorkspace* ws_ = nullptr;
    int steps_ = 0;
};

// Opens the full view owned by `owner` on month `month`, stepping through
// the twelve months when `steps` is set (any earlier view is closed first).
// 0 without a workspace page or when the window cannot be made.
int OpenCalendarFullView(HWND owner, int month, int steps);
// Closes the view and its screen; a twelve-month calendar goes on at the
// month the view showed last.
void ExitCalendarFullView();
// The open full view, null when none.
FullViewWnd* CalendarFullView();
// Closes it without touching the workspace (the frame goes away).
void DropCalendarFullView();
// "proj_fullview"'s rows.
int OnCalFullViewCreated(WPARAM, LPARAM);
int OnCalFullViewZoomOut(WPARAM, LPARAM);
int OnCalFullViewZoomIn(WPARAM, LPARAM);
int OnCalFullViewBestFit(WPARAM, LPARAM);
int OnCalFullViewPrevious(WPARAM, LPARAM);
int OnCalFullViewNext(WPARAM, LPARAM);
int OnCalFullViewZoom(WPARAM, LPARAM);
int OnCalFullViewExit(WPARAM, LPARAM);

}  // namespace calendar
