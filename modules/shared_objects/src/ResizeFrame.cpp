/*
 * Resizes the main window by dragging an XOR-drawn frame over the screen. A press on the grip's
 * button, or a request through InterfaceSelf, goes to BeginResize, which notes the edge and starts
 * a short timer. BeginTrack then takes the mouse capture and draws the first frame, Track moves
 * the edges of m_rTrack and redraws, and EndTrack erases the frame and, when asked to apply, sizes
 * the window. A nonzero m_nEdge means that a drag runs. Since drawing the same ring twice removes
 * it, draws and erasures must stay paired.
 */
#include "ResizeFrame.h"

#include <algorithm>

#include "HostAccess.h"
#include "MinSize.h"
#include "OrloExtention.h"
#include "StatusBar.h"
#include "orlo/OrloDLL.h"
#include "win32/resources.h"

using namespace commons;

namespace {

SOBJResizeFM* frameOf(HWND hwnd) { return reinterpret_cast<SOBJResizeFM*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

// A corner answers true on both axes: HTBOTTOMRIGHT moves the right and the bottom edge, HTRIGHT
// the right edge alone.
bool movesLeft(long edge) { return edge == HTLEFT || edge == HTTOPLEFT || edge == HTBOTTOMLEFT; }
bool movesRight(long edge) { return edge == HTRIGHT || edge == HTTOPRIGHT || edge == HTBOTTOMRIGHT; }
bool movesTop(long edge) { return edge == HTTOP || edge == HTTOPLEFT || edge == HTTOPRIGHT; }
bool movesBottom(long edge) { return edge == HTBOTTOM || edge == HTBOTTOMLEFT || edge == HTBOTTOMRIGHT; }

// Moves one edge by the cursor's movement, kept so that the extent from the
// opposite edge stays within [least, most]; the last point follows the
// cursor, or stays where the edge stopped.
void moveEdge(LONG* edge, LONG opposite, bool growsPositive, LONG cursor, LONG* last, LONG least, LONG most) {
    // With edge and last at 500, opposite 100, least 200 and most 1000, a cursor at 250 gives
    // candidate 250, below low = 300. The edge stops at 300 and last becomes 250 + (300 - 250) =
    // 300, so the edge stays put until the cursor is back past 300.
    LONG candidate = *edge + (cursor - *last);
    LONG low = growsPositive ? opposite + least : opposite - most;
    LONG high = growsPositive ? opposite + most : opposite - least;
    if (candidate >= low && candidate <= high) {
        *edge = candidate;
        *last = cursor;
    } else {
        LONG bound = candidate < low ? low : high;
        *edge = bound;
        *last = cursor + (bound - candidate);
    }
}

}  // namespace

// Paints the grip with the part of the status bar's picture that lies beneath it, so that the two
// look like one surface. Without a status bar window the message goes on to WndGVProc, before
// BeginPaint has consumed the update region.
LRESULT CALLBACK WndGripPaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        auto* status = g_IDirector ? dynamic_cast<SOBJStatusBar*>(g_IDirector->GetSharedObj(SOBJID_STATUSBAR)) : nullptr;
        if (status && status->GetWnd()) {
            PAINTSTRUCT paint;
            BeginPaint(hwnd, &paint);
            // Even when there is no picture, BeginPaint and EndPaint must run: they validate the
            // region, and without that WM_PAINT would keep coming.
            if (HGLOBAL picture = status->PrepareDib2(0)) {
                RECT grip;
                GetClientRect(hwnd, &grip);
                // The mapped corner is the grip's place on the status bar and serves as the offset
                // into the picture.
                MapWindowPoints(hwnd, status->GetWnd(), reinterpret_cast<POINT*>(&grip), 2);
                COrloExtention::DrawDib(paint.hdc, 0, 0, grip.right - grip.left, grip.bottom - grip.top, picture,
                                        grip.left, grip.top);
            }
            EndPaint(hwnd, &paint);
            return 0;
        }
    }
    return WndGVProc(hwnd, message, wParam, lParam);
}

// Turns the button's mouse, timer and capture messages into calls on the frame object. The object
// is found through the window's user data; where that is null, as after the destructor, everything
// goes to WndGVProc.
LRESULT CALLBACK WndGripMouseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SOBJResizeFM* frame = frameOf(hwnd);
    if (frame) {
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        switch (message) {
        case WM_LBUTTONDOWN:
            ClientToScreen(hwnd, &point);
            frame->BeginResize(point, HTBOTTOMRIGHT);
            // The drag is the grip's from the press on. The begin waits for a
            // timer, and a timer comes only when nothing else is waiting (the
            // repaint after the last resize can hold it back for long): the
            // moves and the release in between must not go to the windows
            // under the pointer.
            if (frame->BeginDue())
                SetCapture(hwnd);
            return 0;
        case WM_MOUSEMOVE:
            // A move with the button down starts the drag without waiting for the timer, and this
            // same message is then tracked. Measured from the press point, a press at x 800 and a
            // first move at 830 shift the edge by the full 30 pixels.
            if (frame->BeginDue() && (wParam & MK_LBUTTON))
                frame->BeginTrack(true);
            if (frame->Tracking()) {
                ClientToScreen(hwnd, &point);
                frame->Track(point.x, point.y);
                return 0;
            }
            break;
        case WM_TIMER:
            if (wParam == SOBJResizeFM::kBeginTimer) {
                frame->BeginTrack();
                return 0;
            }
            break;
        case WM_LBUTTONUP:
            // A release before tracking began just calls off the waiting timer and gives up the
            // capture; the window keeps its size.
            frame->EndTrack(true);
            return 0;
        // Losing the focus or the capture drops the drag without resizing. EndTrack causes both
        // messages itself and ignores them through m_nEnding.
        case WM_KILLFOCUS:
        case WM_CAPTURECHANGED:
            frame->EndTrack(false);
            return 0;
        default:
            break;
        }
    }
    return WndGVProc(hwnd, message, wParam, lParam);
}

SOBJResizeFM::SOBJResizeFM() { m_pSkinRelay = new SkinMessageObj(this); }

SOBJResizeFM::~SOBJResizeFM() {
    // A drag still running has this object subscribed to window messages, and the subscription
    // must not outlive it.
    if (m_nEdge)
        UnsubscribeWndMsg(this);
    if (m_hBrush)
        DeleteObject(m_hBrush);
    if (m_hPattern)
        DeleteObject(m_hPattern);
    delete m_pSkinRelay;
    // With the user data cleared, messages that still reach the button find no frame object.
    if (m_ButtonView.m_hWnd && IsWindow(m_ButtonView.m_hWnd))
        SetWindowLongPtrA(m_ButtonView.m_hWnd, GWLP_USERDATA, 0);
}

long SOBJResizeFM::GetRegID() { return SOBJID_RESIZEFM; }

// Creates the grip and its button on the first successful call; later calls find m_hGripWnd set
// and just restore the stacking and the position.
void SOBJResizeFM::FinishLoad() {
    HWND main = MainWnd();
    if (!m_hGripWnd) {
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        m_hGripWnd = m_GripView.CreateWndIfNo(style, main, 100, 100, kGripWidth, kGripHeight);
        if (m_hGripWnd) {
            SetWindowLongPtrA(m_hGripWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndGripPaintProc));
            // The button starts at 1 by 1 and gets its size from AdjustWndSize, once its pictures
            // are set.
            if (HWND button = m_ButtonView.CreateWndIfNo(style, m_hGripWnd, 0, 0, 1, 1)) {
                SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndGripMouseProc));
                SetWindowLongPtrA(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
                SetGViewDibs(&m_ButtonView, "Resize", 1);
                SetGViewParentDibs(&m_ButtonView, "resize_back");
                m_ButtonView.AdjustWndSize();
            }
        }
    }
    if (g_IDirector) {
        if (SharedObj* commandBar = g_IDirector->GetSharedObj(SOBJID_COMMANDBAR)) {
            // The command bar is loaded first because its window is asked for right after.
            commandBar->FinishLoad();
            auto* bar = dynamic_cast<AutoHideObj*>(commandBar);
            HWND barWnd = bar ? bar->GetWnd() : nullptr;
            // The grip stays above its siblings: it sits on the status bar,
            // which would otherwise cover it.
            if (barWnd && m_hGripWnd)
                SetWindowPos(m_hGripWnd, HWND_TOP, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
        }
    }
    // A null size record makes ReLayout measure the main window itself.
    Interface(IFM_RELAYOUT, 0, 0, 0);
}

// Puts the grip in the bottom-right corner, using the size packed in the record's lParam or,
// without a record, the main window's present client area.
void SOBJResizeFM::ReLayout(const MSG* sizeRecord) {
    if (!m_hGripWnd)
        return;
    int width = 0, height = 0;
    if (sizeRecord) {
        width = short(LOWORD(sizeRecord->lParam));
        height = short(HIWORD(sizeRecord->lParam));
    } else if (HWND main = MainWnd()) {
        RECT client;
        GetClientRect(main, &client);
        width = client.right;
        height = client.bottom;
    }
    RECT grip;
    GetWindowRect(m_hGripWnd, &grip);
    // A client area of 800 by 600 and a grip of 23 by 18 give x = 800 - 23 - 2 = 775 and y = 600 -
    // 18 - 1 = 581.
    SetWindowPos(m_hGripWnd, nullptr, width - (grip.right - grip.left) - 2, height - (grip.bottom - grip.top) - 1, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SOBJResizeFM::DoSkinChange() {
    SetGViewDibs(&m_ButtonView, "Resize", 1);
    SetGViewParentDibs(&m_ButtonView, "resize_back");
    m_ButtonView.AdjustWndSize();
    if (m_hGripWnd) {
        InvalidateRect(m_hGripWnd, nullptr, TRUE);
        UpdateWindow(m_hGripWnd);
    }
}

long SOBJResizeFM::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    // What param1 holds depends on the request: a POINT for begin and track, an int to fill for
    // RFS_TRACKING, a plain flag for RFS_SHOW. The pointer may be used only in the cases that
    // expect a point.
    auto* point = FromLong<POINT>(param1);
    switch (message) {
    case 1:
        if (subCode == 0 && point)
            BeginResize(*point, param2);
        return 0;
    case IFM_RELAYOUT:
        ReLayout(FromLong<MSG>(param2));
        return 0;
    case IFM_RESIZEFRAME:
        switch (subCode) {
        case RFS_BEGIN:
            if (point)
                BeginResize(*point, param2);
            return 0;
        case RFS_TRACK:
            if (point)
                Track(point->x, point->y);
            return 0;
        // Ends the drag without resizing; the size is applied by the button's WM_LBUTTONUP.
        case RFS_END:
            EndTrack(false);
            return 0;
        case RFS_TRACKING:
            if (auto* out = FromLong<int>(param1))
                *out = Tracking() ? 1 : 0;
            return 0;
        case RFS_SHOW:
            if (m_hGripWnd)
                ShowWindow(m_hGripWnd, param1 ? SW_SHOW : SW_HIDE);
            return 0;
        default:
            return IFR_NOTHANDLED;
        }
    // BeginTrack subscribes for these. WM_CANCELMODE means that the system wants modal states
    // ended, so the drag is dropped.
    case IFM_WNDMSG:
        if (subCode == WNDMSG_DELIVER && param1 == 1) {
            auto* record = FromLong<MSG>(param2);
            if (record && record->message == WM_CANCELMODE)
                EndTrack(false);
        }
        return IFR_NOTHANDLED;
    case IFM_SKINCHANGE:
        DoSkinChange();
        return IFR_NOTHANDLED;
    default:
        return IFR_NOTHANDLED;
    }
}

// Records the edge and the screen point and starts the timer; nothing is captured or drawn yet. A
// maximized window is not resized. Asking again restarts the same timer with the new edge and
// point.
void SOBJResizeFM::BeginResize(POINT point, long edge) {
    HWND main = MainWnd();
    if (!main || IsZoomed(main))
        return;
    m_nPendingEdge = edge;
    m_BeginPoint = point;
    if (m_ButtonView.m_hWnd)
        m_bBeginDue = SetTimer(m_ButtonView.m_hWnd, kBeginTimer, kBeginDelay, nullptr) != 0;
}

void SOBJResizeFM::BeginTrack(bool fromBegin) {
    HWND button = m_ButtonView.m_hWnd;
    HWND main = MainWnd();
    // The call may come from a mouse move with the timer still running, and a later tick must not
    // begin a second time.
    if (button)
        KillTimer(button, kBeginTimer);
    m_bBeginDue = false;
    if (!main || IsZoomed(main))
        return;
    // The capture brings moves and the release to the button wherever the pointer is, also when
    // the begin came from a press on another window.
    if (button)
        SetCapture(button);
    // A running drag keeps its edge; drawing the first frame again would erase it, and the
    // subscription would be made twice.
    if (m_nEdge)
        return;
    if (!m_hBrush) {
        // The alternating rows form a checkerboard. Each row is a 16-bit word because CreateBitmap
        // wants word-aligned scan lines. The brush is kept for later drags.
        static const WORD rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
        m_hPattern = CreateBitmap(8, 8, 1, 1, rows);
        m_hBrush = CreatePatternBrush(m_hPattern);
    }
    // The work area limits both the cursor during the drag and the frame's pixels in DrawRect.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &m_rClip, 0);
    ClipCursor(&m_rClip);
    LPCSTR cursor = IDC_SIZEWE;
    if (m_nPendingEdge == HTTOP || m_nPendingEdge == HTBOTTOM)
        cursor = IDC_SIZENS;
    else if (m_nPendingEdge == HTTOPLEFT || m_nPendingEdge == HTBOTTOMRIGHT)
        cursor = IDC_SIZENWSE;
    else if (m_nPendingEdge == HTTOPRIGHT || m_nPendingEdge == HTBOTTOMLEFT)
        cursor = IDC_SIZENESW;
    SetCursor(LoadCursorA(nullptr, cursor));
    m_MaxSize.cx = GetSystemMetrics(SM_CXMAXTRACK);
    m_MaxSize.cy = GetSystemMetrics(SM_CYMAXTRACK);
    m_nEdge = m_nPendingEdge;
    GetWindowRect(main, &m_rTrack);
    if (fromBegin)
        m_LastPoint = m_BeginPoint;
    else
        GetCursorPos(&m_LastPoint);
    DrawRect(false);
    SubscribeWndMsg(this);
}

// Moves the rectangle to a new cursor position in screen coordinates. The axes are handled apart,
// so a corner stopped at its least width can still change its height.
void SOBJResizeFM::Track(int x, int y) {
    if (!m_nEdge || (x == m_LastPoint.x && y == m_LastPoint.y))
        return;
    // The zeros stand as the minimum if object 17 writes nothing.
    int32_t least[2] = {0, 0};
    InterfaceOBJ(SOBJID_MINSIZE, MSM_GETWINDOW, 0, AsLong(least), 0);
    if (movesRight(m_nEdge))
        moveEdge(&m_rTrack.right, m_rTrack.left, true, x, &m_LastPoint.x, least[0], m_MaxSize.cx);
    else if (movesLeft(m_nEdge))
        moveEdge(&m_rTrack.left, m_rTrack.right, false, x, &m_LastPoint.x, least[0], m_MaxSize.cx);
    if (movesTop(m_nEdge))
        moveEdge(&m_rTrack.top, m_rTrack.bottom, false, y, &m_LastPoint.y, least[1], m_MaxSize.cy);
    else if (movesBottom(m_nEdge))
        moveEdge(&m_rTrack.bottom, m_rTrack.top, true, y, &m_LastPoint.y, least[1], m_MaxSize.cy);
    DrawRect(true);
}

// Builds the outline of a rectangle, kFrameWidth pixels thick; the caller must delete the region.
// A rectangle no more than 6 pixels wide or high has no inside left and comes back solid.
HRGN SOBJResizeFM::Ring(const RECT& rect) {
    HRGN ring = CreateRectRgnIndirect(&rect);
    RECT inner = rect;
    InflateRect(&inner, -kFrameWidth, -kFrameWidth);
    if (!IsRectEmpty(&inner)) {
        HRGN hole = CreateRectRgnIndirect(&inner);
        CombineRgn(ring, ring, hole, RGN_DIFF);
        DeleteObject(hole);
    }
    return ring;
}

// Draws the ring at m_rTrack; with move set, it also removes the one at m_rDrawn.
void SOBJResizeFM::DrawRect(bool move) {
    if (move && EqualRect(&m_rTrack, &m_rDrawn))
        return;
    HRGN region = Ring(m_rTrack);
    if (move) {
        HRGN old = Ring(m_rDrawn);
        // The XOR keeps just the pixels in which the two rings differ, so one fill erases the old
        // parts and draws the new ones. Pixels common to both are left alone and do not flicker.
        CombineRgn(region, region, old, RGN_XOR);
        DeleteObject(old);
    }
    HRGN clip = CreateRectRgnIndirect(&m_rClip);
    CombineRgn(region, region, clip, RGN_AND);
    DeleteObject(clip);
    HDC screen = GetDC(nullptr);
    int oldMode = SetROP2(screen, R2_XORPEN);
    // The brush is a one-bit pattern: white where a bit is set, so the XOR
    // inverts every other pixel and a second fill takes it away again.
    SetTextColor(screen, RGB(0, 0, 0));
    SetBkColor(screen, RGB(255, 255, 255));
    FillRgn(screen, region, m_hBrush);
    SetROP2(screen, oldMode);
    ReleaseDC(nullptr, screen);
    DeleteObject(region);
    m_rDrawn = m_rTrack;
}

// Ends a drag or a waiting begin, and sizes the main window if apply is set and a drag was
// running.
void SOBJResizeFM::EndTrack(bool apply) {
    // SetFocus and ReleaseCapture send WM_KILLFOCUS and WM_CAPTURECHANGED back here before they
    // return. Without this guard the inner call would clear m_nEdge, and the size would not be
    // applied.
    if (m_nEnding & 1)
        return;
    m_nEnding |= 1;
    HWND button = m_ButtonView.m_hWnd;
    // A begin still waiting is called off: it must not start tracking with
    // the button already up.
    if (button && m_bBeginDue)
        KillTimer(button, kBeginTimer);
    m_bBeginDue = false;
    ClipCursor(nullptr);
    UnsubscribeWndMsg(this);
    // The frame on the screen stands at m_rTrack, so filling that ring once more removes it. This
    // must come before the window moves, while the pixels underneath are still the ones that were
    // inverted.
    if (m_nEdge) {
        RECT keep = m_rDrawn;
        m_rDrawn = m_rTrack;
        DrawRect(false);
        m_rDrawn = keep;
    }
    if (button && GetFocus() == button)
        SetFocus(nullptr);
    if (button && GetCapture() == button)
        ReleaseCapture();
    if (apply && m_nEdge) {
        if (HWND main = MainWnd())
            SetWindowPos(main, nullptr, m_rTrack.left, m_rTrack.top, m_rTrack.right - m_rTrack.left,
                         m_rTrack.bottom - m_rTrack.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
    // Cleared last, because the erasing and the applying above both depend on it.
    m_nEdge = 0;
    m_nEnding &= ~1;
}
