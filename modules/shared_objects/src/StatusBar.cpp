/*
 * Draws a one-line text strip along the foot of the main window and passes mouse messages near
 * that window's edges on to it. FinishLoad creates the child window and stores the object's
 * pointer in the window's extra bytes; WndStatusBarProc reads it back and hands WM_PAINT to Paint.
 * New text comes in through InterfaceSelf, is cut to fit by CopyText and painted at once. ReLayout
 * fits the strip to the main window's client area.
 */
#include "StatusBar.h"

#include <cstring>

#include "GView.h"
#include "HostAccess.h"
#include "win32/resources.h"
#include "win32/text.h"

using namespace commons;

namespace {

constexpr long kDefaultText = 101;
constexpr long kStatusFont = 1;
bool g_classRegistered = false;

}  // namespace

// Walks the text with CharNextA so that a double-byte character is never split. With size 4 and
// two single bytes followed by a two-byte character, the next step would reach 4, past the limit
// of 3, so two bytes are copied. The size must be at least 1, as size - 1 is unsigned.
void CopyText(char* buffer, size_t size, const char* text) {
    const char* end = text;
    while (*end) {
        const char* next = CharNextA(end);
        if (size_t(next - text) > size - 1)
            break;
        end = next;
    }
    std::memcpy(buffer, text, size_t(end - text));
    buffer[end - text] = '\0';
}

bool HandToMainWindow(HWND from, UINT message, WPARAM wParam, LPARAM lParam, int edges, int reach) {
    HWND main = MainWnd();
    if (!main)
        return false;
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    MapWindowPoints(from, main, &point, 1);
    RECT client;
    GetClientRect(main, &client);
    // With reach 6 and a client width of 800, x from 0 to 6 counts as left and 794 to 800 as
    // right. The top band leaves out its last value, so y runs from 0 to 5.
    bool near = ((edges & EdgeLeft) && point.x >= client.left && point.x <= client.left + reach) ||
                ((edges & EdgeRight) && point.x >= client.right - reach && point.x <= client.right) ||
                ((edges & EdgeBottom) && point.y >= client.bottom - reach && point.y <= client.bottom) ||
                ((edges & EdgeTop) && point.y >= client.top && point.y < client.top + reach);
    if (near)
        SendMessageA(main, message, wParam, MAKELPARAM(point.x, point.y));
    return near;
}

LRESULT CALLBACK WndStatusBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = reinterpret_cast<SOBJStatusBar*>(GetWindowLongPtrA(hwnd, 0));
    switch (message) {
    case WM_PAINT:
        if (bar) {
            bar->Paint(hwnd);
        } else {
            // Before FinishLoad stores the pointer and after the destructor clears it there is no
            // object to paint. The area must still be validated, or Windows would keep sending
            // WM_PAINT.
            ValidateRect(hwnd, nullptr);
        }
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        HandToMainWindow(hwnd, message, wParam, lParam, EdgeLeft | EdgeRight | EdgeBottom,
                         SOBJStatusBar::kEdgeReach);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

SOBJStatusBar::SOBJStatusBar() {
    if (!g_classRegistered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = WndStatusBarProc;
        // Room for the object's pointer, which the window procedure reads at index 0.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = g_IDirector ? g_IDirector->GetInstance() : nullptr;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        // A failed registration leaves the flag false, so the next object tries again.
        g_classRegistered = RegisterLibraryClass(wc) != 0;
    }
    m_pSkinRelay = new SkinMessageObj(this);
}

SOBJStatusBar::~SOBJStatusBar() {
    delete m_pSkinRelay;
    // The window is not destroyed here; clearing the pointer keeps later messages from reaching a
    // dead object.
    if (m_hWnd && IsWindow(m_hWnd))
        SetWindowLongPtrA(m_hWnd, 0, 0);
    EndAutoHide();
}

long SOBJStatusBar::GetRegID() { return SOBJID_STATUSBAR; }

int SOBJStatusBar::GetHeight() { return HostMetric(kMetricStatusHeight, 25); }

void SOBJStatusBar::FinishLoad() {
    if (!m_hWnd) {
        HINSTANCE instance = g_IDirector ? g_IDirector->GetInstance() : nullptr;
        m_hWnd = CreateWindowExA(0, kClassName, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 1, 1,
                                 MainWnd(), nullptr, instance, nullptr);
        if (!m_hWnd)
            return;
        SetWindowLongPtrA(m_hWnd, 0, reinterpret_cast<LONG_PTR>(this));
        SetGViewDibs(this, "statusbar", 0);
        m_bResample = 1;
        AdjustWndSize();
    }
    if (GetAHState() == AH_HIDDEN)
        SetAHState(AH_PINNED);
}

void SOBJStatusBar::ReLayout() {
    HWND main = MainWnd();
    if (!m_hWnd || !main)
        return;
    RECT client;
    GetClientRect(main, &client);
    int height = GetHeight();
    // For a client area of 800 by 600 and a height of 25, y is 575 and both zones become 0, 575,
    // 800, 600.
    int y = client.bottom - height;
    SetWindowPos(m_hWnd, nullptr, 0, y, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT zone = {0, y, client.right, y + height};
    m_rShowZone = zone;
    m_rKeepZone = zone;
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
}

long SOBJStatusBar::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    switch (message) {
    case 1:
        // A null text leaves the old one standing and still answers 0.
        if (auto* text = FromLong<const char>(param1)) {
            CopyText(m_szText, kTextSize, text);
            if (m_hWnd) {
                InvalidateRect(m_hWnd, nullptr, TRUE);
                UpdateWindow(m_hWnd);
            }
        }
        return 0;
    case 2:
        m_szText[0] = '\0';
        if (m_hWnd) {
            InvalidateRect(m_hWnd, nullptr, TRUE);
            UpdateWindow(m_hWnd);
        }
        return 0;
    case IFM_RELAYOUT:
        ReLayout();
        return 0;
    case IFM_SKINCHANGE:
        return IFR_NOTHANDLED;
    default:
        return AutoHideObj::InterfaceSelf(message, subCode, param1, param2);
    }
}

void SOBJStatusBar::Paint(HWND hwnd) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    HDC memory = CreateCompatibleDC(dc);
    // At least 1 by 1, so that an empty client area still gets a bitmap in the screen's format.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);

    char text[kTextSize];
    if (m_szText[0])
        std::strcpy(text, m_szText);
    else
        HostString(kDefaultText, text);
    PAINTSTRUCT offscreen = paint;
    offscreen.hdc = memory;
    if (!DrawOnWnd(&offscreen))
        FillRect(memory, &client, GetSysColorBrush(COLOR_WINDOW));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(memory, pen);
    MoveToEx(memory, client.left, client.bottom - 1, nullptr);
    // LineTo leaves out its end point, so the line stops at the last visible column.
    LineTo(memory, client.right, client.bottom - 1);
    SelectObject(memory, oldPen);
    DeleteObject(pen);

    HFONT font = CreateHostFont(kStatusFont);
    HGDIOBJ oldFont = font ? SelectObject(memory, font) : nullptr;
    SetBkMode(memory, TRANSPARENT);
    TextOutA(memory, client.left + HostMetric(kMetricStatusTextLeft, 1), client.top + HostMetric(kMetricStatusTextTop, 1),
             text, int(std::strlen(text)));
    if (oldFont)
        SelectObject(memory, oldFont);
    if (font)
        DeleteObject(font);

    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory context before it can be deleted.
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(hwnd, &paint);
}
