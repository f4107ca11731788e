// What the editing canvas needs of the screen that holds it: the screen's
// window (notifications go there), the rectangle of its "view" control, its
// background, its panels, its toolbar with the zoom bar, and its two skin
// scroll bars. The module's frame implements it; tests use a small fake.
#pragma once

#include "win32.h"

class PhotoEditWnd;

class CanvasHost {
public:
    virtual ~CanvasHost() = default;
    // The screen's window: the canvas's parent and the receiver of its notifications.
    virtual HWND HostWindow() const = 0;
    // The "view" control's rectangle in the screen's client coordinates.
    virtual RECT ViewRect() const = 0;
    // The screen's background DIB (the screen keeps it), or null.
    virtual HGLOBAL Background() const { return nullptr; }
    virtual void RefreshPanels() {}
    virtual void EnableToolbarItem(int /*item*/, int /*enable*/) {}
    virtual void SetZoomPos(int /*level*/) {}
    // The skin scroll bar along the canvas ("scr_v" or "scr_h"): shown or
    // hidden beside `canvas` (screen client coordinates), its range 0..range
    // and position.
    virtual void LayoutScrollBar(int /*vertical*/, int /*show*/, const RECT& /*canvas*/) {}
    virtual void SetScrollBar(int /*vertical*/, int /*range*/, int /*position*/) {}
    // Files dropped on the canvas; the default opens each of them.
    virtual void OnDropFiles(PhotoEditWnd* canvas, HDROP drop, LPARAM lParam);
};

// Opens every file of a drop in the canvas (the last one current) and frees the drop.
void OpenDroppedFiles(PhotoEditWnd* canvas, HDROP drop);
