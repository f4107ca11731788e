/*
 * Runs one tip window as a small state machine. Show and hide requests from InterfaceSelf and
 * timer ticks from WndTipProc all meet in ProcessCmd, which keeps the text, the single timer and
 * m_nState in step. Show sizes the window with Measure and places it by the cursor, and Paint
 * draws the lines with the same font and line heights, so the two must change together. FinishLoad
 * has to create the window first, since without it no ticks arrive.
 */
#include "ScreenTips.h"

#include <cstring>
#include <string>
#include <vector>

#include "HostAccess.h"
#include "win32/text.h"

using namespace commons;

namespace {

constexpr long kTipFont = 5;
constexpr COLORREF kTipColour = RGB(255, 255, 225);

// The lines of a text: each ends at a line feed or at the end; a carriage
// return right before the line feed is not part of it.
std::vector<std::string> linesOf(const char* text) {
    // "a\r\n\nb" gives "a", "" and "b". Empty text gives one empty line, so the result is never
    // empty.
    std::vector<std::string> lines;
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            const char* end = p;
            if (end > start && end[-1] == '\r')
                --end;
            lines.emplace_back(start, end);
            if (*p == '\0')
                break;
            start = p + 1;
        }
    }
    return lines;
}

}  // namespace

LRESULT CALLBACK WndTipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* tips = reinterpret_cast<SOBJScreenTips*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!tips)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        tips->Paint(hwnd);
        return 0;
    // Show and Hide set m_bOwnChange around their calls; a change that comes from elsewhere, such
    // as the owner window being restored, is swallowed here.
    case WM_SHOWWINDOW:
        // The tip does not come back when the main window is restored.
        if (!tips->m_bOwnChange)
            return 0;
        break;
    case WM_TIMER:
        if (wParam == SOBJScreenTips::kTimerId) {
            tips->ProcessCmd(SOBJScreenTips::Tick, nullptr);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

long SOBJScreenTips::GetRegID() { return SOBJID_SCREENTIPS; }

void SOBJScreenTips::FinishLoad() {
    if (m_hWnd)
        return;
    HINSTANCE instance = g_IDirector ? g_IDirector->GetInstance() : nullptr;
    m_hWnd = CreateWindowExA(0, "Static", nullptr, WS_POPUP | WS_CLIPSIBLINGS, 0, 0, 200, 30, MainWnd(), nullptr,
                             instance, nullptr);
    if (!m_hWnd)
        return;
    // The object is stored before the procedure is swapped, so WndTipProc finds it from its first
    // message on.
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndTipProc));
}

// The message numbers double as the machine's commands. Tick is not accepted here; it comes from
// the timer.
long SOBJScreenTips::InterfaceSelf(unsigned int message, unsigned int, long param1, long) {
    if (message == ShowRequest) {
        ProcessCmd(ShowRequest, FromLong<const char>(param1));
        return 0;
    }
    if (message == HideRequest) {
        ProcessCmd(HideRequest, nullptr);
        return 0;
    }
    return IFR_NOTHANDLED;
}

void SOBJScreenTips::StoreText(const char* text) {
    if (!text) {
        m_szText[0] = '\0';
        return;
    }
    // Cut at a whole character.
    const char* end = text;
    // CharNextA steps over a double-byte character as a whole. With 258 bytes taken, a two-byte
    // character would end at 260, past the limit of 259, and is left out; the last byte stays free
    // for the terminator.
    while (*end) {
        const char* next = CharNextA(end);
        if (next - text > kTextSize - 1)
            break;
        end = next;
    }
    size_t length = size_t(end - text);
    std::memcpy(m_szText, text, length);
    m_szText[length] = '\0';
}

// Setting a timer with the same window and id replaces the running one, so there is a single
// countdown, and m_nState tells what its end means.
void SOBJScreenTips::StartTimer(UINT ms) {
    if (m_hWnd)
        SetTimer(m_hWnd, kTimerId, ms, nullptr);
}

void SOBJScreenTips::StopTimer() {
    if (m_hWnd)
        KillTimer(m_hWnd, kTimerId);
}

void SOBJScreenTips::Hide() {
    if (!m_hWnd)
        return;
    // WM_SHOWWINDOW is sent while ShowWindow runs, so the flag must be up before the call and may
    // drop right after it.
    m_bOwnChange = true;
    ShowWindow(m_hWnd, SW_HIDE);
    m_bOwnChange = false;
}

// A request at 0 ms waits, shows at about 1000 and goes away by itself at about 11000. If a hide
// comes at 3000 instead, JustHidden lasts until about 3500; a request at 3200 shows at once, while
// one at 4000 waits the full delay again.
void SOBJScreenTips::ProcessCmd(int command, const char* text) {
    switch (m_nState) {
    case Idle:
        if (command == ShowRequest) {
            StoreText(text);
            StartTimer(kShowDelay);
            m_nState = Waiting;
        } else if (command == Tick) {
            StopTimer();
        }
        break;
    case Waiting:
        // A further request replaces the text and starts the delay afresh, so the tip appears one
        // second after the last request.
        if (command == ShowRequest) {
            StoreText(text);
            StartTimer(kShowDelay);
        } else if (command == HideRequest) {
            StopTimer();
            m_nState = Idle;
        } else {
            StopTimer();
            Show();
            StartTimer(kVisibleTime);
            m_nState = Shown;
        }
        break;
    case Shown:
        if (command == ShowRequest) {
            StoreText(text);
            StartTimer(kVisibleTime);
            Show();
            // The window may already be visible with the same size, in which case moving it would
            // not repaint the new text.
            if (m_hWnd) {
                InvalidateRect(m_hWnd, nullptr, TRUE);
                UpdateWindow(m_hWnd);
            }
        } else if (command == HideRequest) {
            StartTimer(kReshowTime);
            Hide();
            m_nState = JustHidden;
        } else {
            StopTimer();
            Hide();
            m_nState = Idle;
        }
        break;
    // The timer now measures the reshow time. Another hide request changes nothing and does not
    // prolong it.
    case JustHidden:
        if (command == ShowRequest) {
            StoreText(text);
            StartTimer(kVisibleTime);
            Show();
            if (m_hWnd) {
                InvalidateRect(m_hWnd, nullptr, TRUE);
                UpdateWindow(m_hWnd);
            }
            m_nState = Shown;
        } else if (command == Tick) {
            StopTimer();
            Hide();
            m_nState = Idle;
        }
        break;
    default:
        break;
    }
}

// Adds up the line heights and takes the widest line. The tip font must already be selected into
// dc, or the size will not fit what Paint draws.
SIZE SOBJScreenTips::Measure(HDC dc) {
    SIZE total = {0, 0};
    SIZE whole = {0, 0};
    GetTextExtentPoint32A(dc, m_szText, int(std::strlen(m_szText)), &whole);
    // Empty text has no extent, so the font's height stands in and the tip still gets one line.
    if (whole.cy == 0) {
        TEXTMETRICA metrics = {};
        GetTextMetricsA(dc, &metrics);
        whole.cy = metrics.tmHeight;
    }
    for (const std::string& line : linesOf(m_szText)) {
        SIZE size = {0, 0};
        if (!line.empty())
            GetTextExtentPoint32A(dc, line.c_str(), int(line.size()), &size);
        // A blank line takes the height of the whole text's extent: "a\n\nb" in a font 13 high
        // measures 39.
        if (line.empty() || size.cy == 0)
            size.cy = whole.cy;
        total.cx = std::max(total.cx, size.cx);
        total.cy += size.cy;
    }
    return total;
}

void SOBJScreenTips::Show() {
    if (!m_hWnd)
        return;
    m_bOwnChange = true;
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    HDC dc = GetDC(m_hWnd);
    HFONT font = CreateHostFont(kTipFont);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size = Measure(dc);
    // A font must not be deleted while it is selected into a device context.
    if (old)
        SelectObject(dc, old);
    if (font)
        DeleteObject(font);
    ReleaseDC(m_hWnd, dc);
    // Leaves 2 pixels on each side; Paint starts its text at 2, 2 to match.
    int width = size.cx + 4, height = size.cy + 4;
    POINT cursor;
    GetCursorPos(&cursor);
    int x = cursor.x, y = cursor.y + HostMetric(kMetricTipOffset, 20);
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // On a 1920 by 1080 screen, with the cursor at 1900, 1070, a tip of 100 by 30 and an offset of
    // 20, x is pulled back to 1820. The tip would start at y 1090, below the screen, so it goes
    // above the cursor, to 1070 - 30 - 6 = 1034.
    if (x >= screenW - width)
        x = screenW - width;
    if (y >= screenH - height)
        y = cursor.y - height - 6;
    SetWindowPos(m_hWnd, nullptr, x, y, width, height, SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
    m_bOwnChange = false;
}

void SOBJScreenTips::Paint(HWND hwnd) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(kTipColour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // Fills the background with the selected brush and draws the border with the context's current
    // pen.
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    HFONT font = CreateHostFont(kTipFont);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SIZE whole = {0, 0};
    GetTextExtentPoint32A(dc, m_szText, int(std::strlen(m_szText)), &whole);
    int y = 2;
    for (const std::string& line : linesOf(m_szText)) {
        // A lone carriage return ends the line's visible text.
        std::string visible = line.substr(0, line.find('\r'));
        // The height comes from the whole line, not just its visible part, as in Measure.
        SIZE size = {0, 0};
        if (!line.empty())
            GetTextExtentPoint32A(dc, line.c_str(), int(line.size()), &size);
        if (!visible.empty())
            TextOutA(dc, 2, y, visible.c_str(), int(visible.size()));
        y += line.empty() || size.cy == 0 ? whole.cy : size.cy;
    }
    if (oldFont)
        SelectObject(dc, oldFont);
    if (font)
        DeleteObject(font);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    EndPaint(hwnd, &paint);
}
