/*
 * Puts a row of menu titles inside the title bar's window and connects their entries to the
 * modules that own them. InterfaceSelf registers items as sorted records in m_Items; SwitchModule
 * then places the new module's records in drop-downs, creating title windows as they are needed. A
 * click on a title opens its drop-down through Trellui, whose messages come back to
 * WndMenuBarProc, and a chosen entry goes through DoMenuClick to its owner. The open drop-down is
 * tracked in module-wide variables, so one bar at a time is served. FinishLoad must create the bar
 * window before titles can be added.
 */
#include "MenuBar.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "GView.h"
#include "HostAccess.h"
#include "OrloExtention.h"
#include "TitleBar.h"
#include "trellui/Trellui.h"
#include "win32/dialog.h"
#include "win32/resources.h"

using namespace commons;

namespace {

// The same host font measures and draws the titles and is handed to Trellui in FinishLoad, so
// titles and drop-downs match.
constexpr long kMenuFont = 4;
constexpr const char* kTitleClass = "LH5_MIBUTTON";
constexpr const char* kHelpFile = "LUMENHARBOR.HLP";
constexpr const char* kProductHelpFile = "LHMP.HLP";
// Sent to a title window, with the action in wParam: 0 stores the title object, 3 opens the
// drop-down, 4 and 6 set the normal and hot looks, 7 takes over from another title, and 9 tests an
// accelerator letter.
constexpr UINT kTitleCommand = WM_USER + 1;
constexpr UINT kOpenAt = 2225;
constexpr UINT kOpenFirst = 2226;
constexpr UINT kClearLooks = 2224;
// How close to the main window's left and top edges a point belongs to the frame.
constexpr int kLeftReach = 18;
// Both limits are inclusive and measured in main-window coordinates: a point at x = 18 goes to the
// main window, while one at x = 19 and y = 10 stays with the bar.
constexpr int kTopReach = 9;
// Title looks.
constexpr LONG_PTR kLookNormal = 0, kLookPressed = 1, kLookHot = 2;

// Module-wide state of the open drop-down.
HMENU g_menu = nullptr;
// Trellui's own drop-down built from g_menu. Records keep the handle of the original menu, so
// state changes for a drop-down on screen have to be written here. It is destroyed when
// TRLM_MENUCLOSED arrives.
HMENU g_popMenu = nullptr;
HWND g_hMenuHwnd = nullptr;
HWND g_hSubWnd = nullptr;
HWND hCurrentMenuButton = nullptr;
HWND hPreMenuButton = nullptr;
RECT rCurrentMenuRect = {};
// False for just one step: after the current title's drop-down closed with the pointer still over
// that title. The next openDropDown on it then resets the flag instead of opening the drop-down
// again.
bool b_MenuNeedRefresh = true;
HWND g_hFirstMenuWnd = nullptr;
// Non-null while the bar is in keyboard menu mode; it holds the window that gets the focus back on
// Escape.
HWND s_hSavedFocus = nullptr;
HHOOK mouseHook = nullptr;
// Lets the mouse hook remove itself once no drop-down is open. A drop-down opened from the
// keyboard with the pointer elsewhere clears it.
bool b_TrelluiLButtonDown = false;
POINT g_PrePoint = {-1, -1};
// Title pictures shared by the title windows, loaded by the first lookPicture call and freed in
// the bar's destructor.
HGLOBAL hMenuNormal = nullptr, hMenuOn = nullptr, hMenuDown = nullptr;
const RECT ResampleRect = {5, 2, 5, 2};
// Set by the constructor. The hook and the title windows reach the bar through it, so they must
// cope with null.
SOBJMenuBar* g_bar = nullptr;

// Sort order of m_Items. The module comes first and bInSubMenu second, so a module's direct
// entries stand before its submenu entries, and SwitchModule has placed a parent before
// AddToSubMenu looks for it. The result is 0 just for records equal in their whole memory, which
// is what AddItem treats as a duplicate.
long compareItems(const Menu_Data& a, const Menu_Data& b) {
    if (std::memcmp(&a, &b, sizeof a) == 0)
        return 0;
    auto cmp = [](auto x, auto y) -> long { return x < y ? -1 : x > y ? 1 : 0; };
    // The list runs from the most to the least significant field, and the first difference
    // decides: equal modules with bInSubMenu 0 and 1 give -1, whatever the menu ids are.
    for (long c : {cmp(a.nModuleID, b.nModuleID), cmp(a.bInSubMenu, b.bInSubMenu), cmp(a.nMenuID, b.nMenuID),
                   cmp(a.nGroup, b.nGroup), cmp(a.nOrder, b.nOrder), cmp(a.nOwnerID, b.nOwnerID),
                   cmp(a.nParentModuleID, b.nParentModuleID), cmp(a.nParentCmdID, b.nParentCmdID),
                   cmp(a.nParentOwnerID, b.nParentOwnerID), cmp(a.nCmdID, b.nCmdID)}) {
        if (c)
            return c;
    }
    // Records that differ only in the remaining words still get a fixed order.
    return std::memcmp(&a, &b, sizeof a) < 0 ? -1 : 1;
}

// Sort order of m_Menus. It leaves out the command and parent fields, which a title merely copies
// from the first item that needed it or has overwritten.
long compareTitles(const Menu_Data& a, const Menu_Data& b) {
    auto cmp = [](auto x, auto y) -> long { return x < y ? -1 : x > y ? 1 : 0; };
    for (long c : {cmp(a.nModuleID, b.nModuleID), cmp(a.nMenuID, b.nMenuID), cmp(a.nGroup, b.nGroup),
                   cmp(a.nOrder, b.nOrder), cmp(a.nOwnerID, b.nOwnerID)}) {
        if (c)
            return c;
    }
    return 0;
}

// Gives 0 when there is no director or no current module, so callers then match titles whose
// module id is 0.
long currentModule() {
    Module* module = g_IDirector ? g_IDirector->GetCurModule() : nullptr;
    return module ? module->GetRegID() : 0;
}

// The cast yields null for an object of another class as well as for a missing one, so callers
// need a single null test.
SOBJTitleBar* titleBar() {
    return g_IDirector ? dynamic_cast<SOBJTitleBar*>(g_IDirector->GetSharedObj(SOBJID_TITLEBAR)) : nullptr;
}

void helpOn(const char* file, long topic) {
    std::string path = HostFolder() + file;
    WinHelpA(MainWnd(), path.c_str(), HELP_CONTEXT, ULONG_PTR(topic));
}

// Returns the window's rectangle in its parent's client coordinates. The 2 maps both corners of
// the RECT as two points; for a title window the result is relative to the bar.
RECT inParent(HWND wnd) {
    RECT rect;
    GetWindowRect(wnd, &rect);
    MapWindowPoints(nullptr, GetParent(wnd), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool pointerOver(HWND wnd) {
    POINT cursor;
    GetCursorPos(&cursor);
    RECT rect;
    GetWindowRect(wnd, &rect);
    return PtInRect(&rect, cursor) != 0;
}

// UpdateWindow paints at once instead of leaving the change to a later WM_PAINT, so the new look
// shows even if the caller goes on to open a drop-down.
void setLook(HWND title, LONG_PTR look) {
    SetWindowLongPtrA(title, SOBJMenuBar::kTitleLook, look);
    InvalidateRect(title, nullptr, TRUE);
    UpdateWindow(title);
}

void removeMouseHook() {
    if (mouseHook)
        UnhookWindowsHookEx(mouseHook);
    mouseHook = nullptr;
}

// While a drop-down is open, a pointer moving over another title opens that
// title's drop-down (hot tracking across the titles).
LRESULT CALLBACK TrelluiMouseProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && g_bar && g_bar->m_hWnd) {
        bool open = g_hMenuHwnd && IsWindow(g_hMenuHwnd);
        auto* info = reinterpret_cast<MOUSEHOOKSTRUCT*>(lParam);
        // The flag was set on opening, so finding no live drop-down window here means the hook has
        // done its work and can go.
        if (b_TrelluiLButtonDown && !open) {
            b_TrelluiLButtonDown = false;
            removeMouseHook();
        } else if (open && info && wParam == WM_MOUSEMOVE &&
                   (info->pt.x != g_PrePoint.x || info->pt.y != g_PrePoint.y)) {
            // Windows may repeat WM_MOUSEMOVE without real movement. Remembering the last point
            // keeps a resting pointer from switching drop-downs.
            g_PrePoint = info->pt;
            POINT point = info->pt;
            ScreenToClient(g_bar->m_hWnd, &point);
            SendMessageA(g_bar->m_hWnd, WM_USER, 0, MAKELPARAM(point.x, point.y));
        }
    }
    // CallNextHookEx ignores its handle argument, so null also works after removeMouseHook has
    // cleared mouseHook above.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Opens the title's drop-down below it.
void openDropDown(HWND title) {
    if (!g_bar || !IsWindowVisible(title))
        return;
    auto menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(title, SOBJMenuBar::kTitleMenu));
    RECT rect;
    GetWindowRect(title, &rect);
    SetWindowLongPtrA(title, SOBJMenuBar::kTitleLook, kLookPressed);
    std::string folder = HostFolder() + "UI_Framework\\";
    TrlSelectSkin(nullptr, 0, (folder + "udf_UI.ui").c_str(), (folder + "img_UI.ui").c_str(), nullptr);
    // Must be set before the drop-down is created, because the TRLM_MENUOPENED handler copies
    // g_menu into m_hOpenMenu.
    g_menu = menu;
    if (title != hCurrentMenuButton || b_MenuNeedRefresh) {
        // The former title is remembered so that it can be painted normal once the new drop-down
        // exists; the null, IsWindow and same-title tests below cover a first opening, a destroyed
        // title and a reopened one.
        hPreMenuButton = hCurrentMenuButton;
        hCurrentMenuButton = title;
        rCurrentMenuRect = rect;
        b_MenuNeedRefresh = true;
        if (g_hMenuHwnd && IsWindow(g_hMenuHwnd))
            SetCapture(g_hMenuHwnd);
        // The library's messages come to the menu bar window.
        g_popMenu = TrlCreatePopupMenu(g_bar->m_hWnd, menu, rect.left, rect.bottom + 3);
        // Unhooking first keeps mouseHook the handle of the one installed hook; overwriting it
        // would leave the earlier hook with no way to remove it.
        removeMouseHook();
        mouseHook = SetWindowsHookExA(WH_MOUSE, TrelluiMouseProc, nullptr, 0);
        b_TrelluiLButtonDown = true;
        if (hPreMenuButton && IsWindow(hPreMenuButton) && hPreMenuButton != title)
            setLook(hPreMenuButton, kLookNormal);
        InvalidateRect(title, nullptr, TRUE);
        UpdateWindow(title);
    } else {
        // Reached when the click that closed this title's drop-down also lands on the title. The
        // title turns hot, stays closed, and the flag is restored so that the next click opens it.
        b_MenuNeedRefresh = true;
        setLook(title, kLookHot);
    }
}

// Picks the background for a look. Pressed counts only while a drop-down is open, so a title left
// in the pressed look falls back to the normal picture after closing. The handles stay shared, and
// callers must not free them.
HGLOBAL lookPicture(LONG_PTR look, bool dropDownOpen) {
    if (!hMenuNormal) {
        hMenuNormal = OpenDIB("menuNormal.bmp");
        hMenuOn = OpenDIB("menuOn.bmp");
        hMenuDown = OpenDIB("menuDown.bmp");
    }
    if (look == kLookPressed && dropDownOpen)
        return hMenuDown;
    if (look == kLookHot)
        return hMenuOn;
    return hMenuNormal;
}

// Paints into a memory bitmap and copies it over in one BitBlt, so the layers do not flicker. The
// order matters: the title bar's picture, then the look picture stretched to the title's size,
// then the caption.
void paintTitle(HWND hwnd) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    HDC memory = CreateCompatibleDC(dc);
    // A width or height of 0 would not give a usable colour bitmap, so both sizes are raised to at
    // least 1.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    SOBJTitleBar* title = titleBar();
    if (title && title->GetWnd()) {
        if (HGLOBAL picture = title->PrepareDib2(1)) {
            RECT place = client;
            // Maps the title's area into title-bar coordinates; the corner becomes the offset
            // given to DrawDib, so the title shows the piece of the picture that lies behind it.
            MapWindowPoints(hwnd, title->GetWnd(), reinterpret_cast<POINT*>(&place), 2);
            COrloExtention::DrawDib(memory, 0, 0, client.right, client.bottom, picture, place.left, place.top);
        }
    }
    LONG_PTR look = IsWindowVisible(hwnd) ? GetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleLook) : kLookNormal;
    bool open = g_hMenuHwnd && IsWindow(g_hMenuHwnd);
    int size[2] = {client.right, client.bottom};
    if (HGLOBAL resized = COrloExtention::BorderResample(lookPicture(look, open), size, &ResampleRect)) {
        COrloExtention::DrawDib(memory, 0, 0, client.right, client.bottom, resized, 0, 0);
        // BorderResample's result belongs to this function, unlike the shared picture it was made
        // from.
        FreeDib(resized);
    }
    if (auto* text = reinterpret_cast<const char*>(GetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleText))) {
        HFONT font = CreateHostFont(kMenuFont);
        HGDIOBJ oldFont = font ? SelectObject(memory, font) : nullptr;
        SetBkMode(memory, TRANSPARENT);
        SetTextColor(memory, RGB(255, 255, 255));
        RECT place = {client.left, client.top + 2, client.right, client.bottom - 2};
        // One pixel right and down makes the caption look pushed in while its drop-down is open.
        if (look == kLookPressed && open)
            OffsetRect(&place, 1, 1);
        DrawTextA(memory, text, -1, &place, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
        if (oldFont)
            SelectObject(memory, oldFont);
        if (font)
            DeleteObject(font);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // The bitmap has to be selected out of the device context before it can be deleted.
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(hwnd, &paint);
}

}  // namespace

// Window procedure of one title. Its caption copy, accelerator, look, drop-down and title object
// live in the window's extra bytes, at the kTitle offsets of SOBJMenuBar.
LRESULT CALLBACK WndMIBProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_USER: {
        auto* text = reinterpret_cast<const char*>(lParam);
        if (!text)
            return 0;
        // The window owns its caption copy, so the old one is freed before being replaced;
        // deleting null on the first call does nothing.
        delete[] reinterpret_cast<char*>(GetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleText));
        size_t length = std::strlen(text);
        char* copy = new char[length + 1];
        std::memcpy(copy, text, length + 1);
        SetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleText, reinterpret_cast<LONG_PTR>(copy));
        // The character after the first ampersand becomes the accelerator in upper case: "&File"
        // stores F and "E&xit" stores X. A trailing ampersand is passed over.
        if (const char* amp = std::strchr(text, '&'); amp && amp[1])
            SetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleAccel, std::toupper(static_cast<unsigned char>(amp[1])));
        HDC dc = GetDC(hwnd);
        HFONT font = CreateHostFont(kMenuFont);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        RECT measure = {0, 0, 0, 0};
        DrawTextA(dc, text, -1, &measure, DT_CALCRECT | DT_SINGLELINE);
        if (old)
            SelectObject(dc, old);
        if (font)
            DeleteObject(font);
        ReleaseDC(hwnd, dc);
        RECT rect = inParent(hwnd);
        // Resizes the title to its text while its bottom edge stays put. Text of 30 by 13 in a
        // title whose bottom is at 21 gives a window of 38 by 18 with its top at 3.
        int width = measure.right - measure.left + 8, height = measure.bottom - measure.top + 5;
        SetWindowPos(hwnd, nullptr, rect.left, rect.bottom - height, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_PAINT:
        paintTitle(hwnd);
        return 0;
    case WM_MOUSEMOVE: {
        RECT client;
        GetClientRect(hwnd, &client);
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (PtInRect(&client, point)) {
            if (GetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleLook) != kLookHot) {
                // With the capture the title also gets the moves outside its area, and the first
                // of those returns it to the normal look and releases the capture.
                SetCapture(hwnd);
                setLook(hwnd, kLookHot);
            }
        } else {
            setLook(hwnd, kLookNormal);
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (!IsWindowVisible(hwnd))
            return 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        RECT client;
        GetClientRect(hwnd, &client);
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (PtInRect(&client, point)) {
            if (GetCapture() == hwnd)
                ReleaseCapture();
            openDropDown(hwnd);
        }
        return 0;
    }
    case kTitleCommand:
        switch (wParam) {
        case 0:
            SetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleObject, lParam);
            return 0;
        case 3:
            openDropDown(hwnd);
            return 0;
        case 4:
            setLook(hwnd, kLookNormal);
            return 0;
        case 6:
            setLook(hwnd, kLookHot);
            return 0;
        case 7: {
            SetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleLook, kLookPressed);
            auto menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleMenu));
            // A title whose drop-down is already the open one is left alone; otherwise moving the
            // pointer within it would keep reopening it.
            if (menu && g_bar && menu != g_bar->OpenMenu()) {
                SetCapture(hwnd);
                POINT cursor;
                GetCursorPos(&cursor);
                ScreenToClient(hwnd, &cursor);
                // Posted, not sent: this code runs inside the mouse hook's call chain, so the
                // opening waits until the hook has returned. The cursor position is used because
                // the WM_LBUTTONDOWN handler opens nothing for a point outside the title.
                PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cursor.x, cursor.y));
            }
            return 0;
        }
        case 9: {
            LONG_PTR accel = GetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleAccel);
            // The mask turns a char that may be negative into 0 to 255, the range toupper accepts.
            // A title without an accelerator holds 0 and is ruled out first.
            if (accel && accel == std::toupper(int(lParam & 0xFF))) {
                if (pointerOver(hwnd)) {
                    openDropDown(hwnd);
                    return 0;
                }
                SendMessageA(hwnd, kOpenAt, 0, MAKELPARAM(1, 1));
            }
            return 1;
        }
        default:
            return 0;
        }
    case kOpenAt: {
        RECT client;
        GetClientRect(hwnd, &client);
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (IsWindowVisible(hwnd) && PtInRect(&client, point)) {
            openDropDown(hwnd);
            // Replaces the true that openDropDown has just set. With the pointer elsewhere it
            // becomes false, so the hook does not remove itself at a mouse message that comes
            // before the drop-down window is known.
            b_TrelluiLButtonDown = pointerOver(hwnd);
            // Starts the hook from the present pointer position, so a keyboard-opened drop-down is
            // not replaced by a title that the pointer merely happens to rest on.
            GetCursorPos(&g_PrePoint);
        }
        return 0;
    }
    case kOpenFirst:
        if (g_hFirstMenuWnd)
            SendMessageA(g_hFirstMenuWnd, kOpenAt, 0, MAKELPARAM(0, 0));
        return 0;
    case WM_DESTROY:
        // The title window owns its drop-down and caption. Both slots are set to 0 after freeing,
        // so a late read finds null instead of a dead handle or pointer.
        if (auto menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleMenu)))
            DestroyMenu(menu);
        SetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleMenu, 0);
        delete[] reinterpret_cast<char*>(GetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleText));
        SetWindowLongPtrA(hwnd, SOBJMenuBar::kTitleText, 0);
        removeMouseHook();
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// Window procedure of the bar. It serves painting, keyboard menu mode, the hook's WM_USER and the
// messages Trellui sends while a drop-down opens and closes.
LRESULT CALLBACK WndMenuBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = reinterpret_cast<SOBJMenuBar*>(GetWindowLongPtrA(hwnd, kGViewOwnerLong));
    // Null until FinishLoad has stored the owner and again after the destructor clears it, so
    // messages at either end get default handling.
    if (!bar)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        if (SOBJTitleBar* title = titleBar())
            title->DrawOnWnd(&paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        HWND main = MainWnd();
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        POINT inMain = point;
        MapWindowPoints(hwnd, main, &inMain, 1);
        if (inMain.x <= kLeftReach || inMain.y <= kTopReach) {
            SendMessageA(main, message, wParam, MAKELPARAM(inMain.x, inMain.y));
            return 0;
        }
        RECT client;
        GetClientRect(hwnd, &client);
        if (PtInRect(&client, point)) {
            HWND title = ChildWindowFromPoint(hwnd, point);
            // ChildWindowFromPoint returns the bar itself where no title lies, so that answer must
            // not count as a title. A title given the capture receives the following moves and
            // sets its own look.
            if (title && title != hwnd)
                SetCapture(title);
        } else if (GetCapture() == hwnd) {
            ReleaseCapture();
        }
        return 0;
    }
    case WM_SYSCOMMAND:
    case WM_SYSKEYDOWN:
        // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off
        // before comparing.
        if ((message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) ||
            (message == WM_SYSKEYDOWN && wParam == VK_MENU)) {
            // A saved focus means menu mode is already on, so a second press of the menu key
            // leaves it.
            if (s_hSavedFocus) {
                SetFocus(MainWnd());
                s_hSavedFocus = nullptr;
                if (HWND title = bar->TitleUnderPointer())
                    setLook(title, kLookHot);
                return 0;
            }
            if (message == WM_SYSCOMMAND && g_hMenuHwnd)
                SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            HWND focus = GetFocus();
            SetFocus(hwnd);
            // Has to follow SetFocus: that call sends WM_SETFOCUS to the bar, whose handler puts
            // the parent window here, and this line replaces it with the window that really had
            // the focus.
            s_hSavedFocus = focus ? focus : MainWnd();
            int key = int(lParam & 0xFF);
            // For SC_KEYMENU lParam carries the character typed with Alt, so Alt+F goes on to the
            // title with accelerator F; Alt alone carries no letter and just enters menu mode.
            if (message == WM_SYSCOMMAND && std::isalnum(key))
                return bar->AccelerateKeyDown(char(std::toupper(key)));
            if (HWND title = bar->TitleUnderPointer())
                setLook(title, kLookHot);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            if (s_hSavedFocus)
                SetFocus(s_hSavedFocus);
            SetCapture(hwnd);
            return 0;
        }
        if (std::isalnum(int(wParam)))
            return bar->AccelerateKeyDown(char(std::toupper(int(wParam))));
        return 1;
    case WM_SETFOCUS:
        s_hSavedFocus = GetParent(hwnd);
        return 0;
    case WM_KILLFOCUS:
        s_hSavedFocus = nullptr;
        return 0;
    case WM_ACTIVATE:
        // Only a deactivation in favour of no window of ours leaves menu mode:
        // the drop-downs are windows of ours. The bar lets go of the focus
        // without giving it to the main window, which would activate the
        // window again while it is being deactivated (minimised, say).
        if (LOWORD(wParam) == WA_INACTIVE && !(lParam && IsWindow(reinterpret_cast<HWND>(lParam))) &&
            !(g_hMenuHwnd && IsWindow(g_hMenuHwnd)) && GetFocus() == hwnd) {
            SetFocus(nullptr);
            if (HWND title = bar->TitleUnderPointer())
                setLook(title, kLookHot);
        }
        return 0;
    case WM_USER: {
        // The hook's pointer: the visible title under it takes over.
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (HWND title : bar->TitleWindows()) {
            RECT rect = inParent(title);
            // The rectangle and the point are both in bar coordinates, as TrelluiMouseProc
            // converts the pointer before sending. GET_X_LPARAM and GET_Y_LPARAM keep the sign, so
            // a pointer left of or above the bar matches nothing here.
            if (IsWindowVisible(title) && PtInRect(&rect, point)) {
                SendMessageA(title, kTitleCommand, 7, 0);
                break;
            }
        }
        return 0;
    }
    case WM_COMMAND:
        return bar->DoMenuClick(LOWORD(wParam));
    case kClearLooks:
        bar->ClearMenuState();
        return 0;
    case TRLM_MENUOPENED:
        // Both handles are needed: m_hOpenMenu tells which records belong to the drop-down, and
        // g_popMenu is where RefreshOpenMenu writes their states.
        bar->m_hOpenMenu = g_menu;
        g_popMenu = reinterpret_cast<HMENU>(wParam);
        g_hMenuHwnd = reinterpret_cast<HWND>(lParam);
        bar->RefreshOpenMenu();
        return 0;
    case TRLM_SUBMENUOPENED:
        g_hSubWnd = reinterpret_cast<HWND>(wParam);
        bar->RefreshSubMenu(g_hSubWnd);
        return 0;
    case TRLM_MENUCLOSED:
        if (hCurrentMenuButton && IsWindow(hCurrentMenuButton)) {
            bool over = pointerOver(hCurrentMenuButton);
            // The pointer is still on the title, so the click that closed the drop-down may reach
            // the title too; clearing the flag makes openDropDown pass over that one click.
            if (over && b_MenuNeedRefresh)
                b_MenuNeedRefresh = false;
            setLook(hCurrentMenuButton, over ? kLookHot : kLookNormal);
        }
        g_hMenuHwnd = nullptr;
        g_hSubWnd = nullptr;
        bar->m_hOpenMenu = nullptr;
        // The library's copy of the drop-down is ours to free once it has closed.
        if (g_popMenu)
            DestroyMenu(g_popMenu);
        g_popMenu = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Asks the owner for the first state of the entry. Without an owner the member keeps its initial
// value.
MenuItemObj::MenuItemObj(const Menu_Data& data) : m_Data(data) {
    if (Module* owner = Owner())
        owner->Interface(IFM_MENU, 12, m_Data.nCmdID, AsLong(&m_nState));
}

// Looks the module up by id at each use instead of keeping a pointer, so callers must expect null
// when the director does not know it.
Module* MenuItemObj::Owner() { return g_IDirector ? g_IDirector->GetModule(m_Data.nOwnerID) : nullptr; }

// Answers for one entry. Clicks (9) and captions (10) go to the owner under the entry's command
// id, while 11, 12 and 13 work on the state and record held here.
long MenuItemObj::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long) {
    if (message == IFM_HELP && subCode == 0) {
        helpOn(kHelpFile, param1);
        return 0;
    }
    if (message != IFM_MENU)
        return IFR_NOTHANDLED;
    switch (subCode) {
    case 9: {
        Module* owner = Owner();
        return owner ? owner->Interface(IFM_MENU, 9, m_Data.nCmdID, 0) : IFR_NOTHANDLED;
    }
    case 10: {
        if (!param1)
            return 1;
        Module* owner = Owner();
        if (owner)
            owner->Interface(IFM_MENU, 10, m_Data.nCmdID, param1);
        // Callers must supply 260 bytes. The last one is forced to zero even when no owner filled
        // the buffer, so callers should clear it beforehand.
        FromLong<char>(param1)[259] = '\0';
        return 0;
    }
    case 11:
        // Exchanges the states, so the caller's variable holds the previous one afterwards. Code
        // that still needs the new value must keep its own copy.
        if (auto* state = FromLong<long>(param1))
            std::swap(*state, m_nState);
        return 0;
    case 12:
        if (auto* state = FromLong<long>(param1))
            *state = m_nState;
        return 0;
    case 13:
        if (auto* out = FromLong<Menu_Data>(param1))
            *out = m_Data;
        return 0;
    default:
        return IFR_NOTHANDLED;
    }
}

// Passes chosen main-window messages on to the bar. The param1 filter and the window test come
// first, so nothing is forwarded until FinishLoad has set m_hWnd.
long MessageSharedObj::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    auto* record = FromLong<MSG>(param2);
    if (message != IFM_WNDMSG || subCode != WNDMSG_DELIVER || param1 != 1 || !record || !m_hWnd)
        return 0;
    switch (record->message) {
    case WM_ACTIVATE:
        SendMessageA(m_hWnd, WM_ACTIVATE, record->wParam, record->lParam);
        return 0;
    case WM_SYSCOMMAND:
        if ((record->wParam & 0xFFF0) == SC_KEYMENU && IsWindowVisible(m_hWnd)) {
            LRESULT answer = SendMessageA(m_hWnd, WM_SYSCOMMAND, record->wParam, record->lParam);
            // The caller's record is rewritten to carry the bar's answer in lParam, and
            // WNDMSG_CONSUMED reports the message as taken. A hidden bar does not come here and
            // leaves the message as it was.
            record->message = WM_USER + 1;
            record->wParam = 2;
            record->lParam = answer;
            return WNDMSG_CONSUMED;
        }
        return 0;
    case WM_EXITMENULOOP:
        removeMouseHook();
        return 0;
    case WM_NEXTMENU:
        SendMessageA(m_hWnd, WM_KEYDOWN, record->wParam, 0);
        return 0;
    default:
        return 0;
    }
}

// Registers the title class here because AddToMenu creates windows of it later; kTitleExtra
// reserves the extra bytes that hold the per-title slots.
SOBJMenuBar::SOBJMenuBar() {
    g_bar = this;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndMIBProc;
    wc.cbWndExtra = kTitleExtra;
    wc.hInstance = g_IDirector ? g_IDirector->GetInstance() : nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kTitleClass;
    RegisterLibraryClass(wc);
    m_pSkinRelay = new SkinMessageObj(this);
}

SOBJMenuBar::~SOBJMenuBar() {
    // FinishLoad sets this handle just before subscribing, so it also tells whether there is a
    // subscription to end.
    if (m_MsgObj.m_hWnd)
        UnsubscribeWndMsg(&m_MsgObj);
    // Items go before titles: their entries are deleted from drop-downs that still exist, and
    // destroying the title windows then frees those drop-downs.
    RemoveAllItem();
    RemoveAllMenu();
    for (HGLOBAL* dib : {&hMenuNormal, &hMenuOn, &hMenuDown}) {
        FreeDib(*dib);
        *dib = nullptr;
    }
    delete m_pSkinRelay;
    removeMouseHook();
    if (m_hWnd && IsWindow(m_hWnd))
        SetWindowLongPtrA(m_hWnd, kGViewOwnerLong, 0);
    if (g_bar == this)
        g_bar = nullptr;
    EndAutoHide();
}

int SOBJMenuBar::GetHeight() { return HostMetric(kMetricMenuHeight, 25); }

int SOBJMenuBar::GetLength() {
    RECT client = {};
    if (m_hWnd)
        GetClientRect(m_hWnd, &client);
    return client.right;
}

// Creates the bar window inside the title bar's window, so the title bar must finish loading
// first. While there is no such window m_hWnd stays null and a later call tries again; once it
// exists, further calls return at once.
void SOBJMenuBar::FinishLoad() {
    if (m_hWnd)
        return;
    SOBJTitleBar* title = titleBar();
    if (title) {
        title->FinishLoad();
        if (title->GetWnd())
            m_hWnd = m_View.CreateWndIfNo(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, title->GetWnd(), 0, 0, 1, 1);
    }
    if (m_hWnd) {
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndMenuBarProc));
        // The owner must be stored before ReLayout, whose UpdateWindow can already send a paint
        // message that WndMenuBarProc answers by way of this pointer.
        SetWindowLongPtrA(m_hWnd, kGViewOwnerLong, reinterpret_cast<LONG_PTR>(this));
        ReLayout();
        m_View.m_bResample = 1;
        m_View.AdjustWndSize();
        SetAHState(AH_PINNED);
        m_MsgObj.m_hWnd = m_hWnd;
        SubscribeWndMsg(&m_MsgObj);
    }
    if (g_IDirector) {
        if (SharedObj* resources = g_IDirector->GetSharedObj(SOBJID_HOSTRESOURCE)) {
            resources->FinishLoad();
            if (const LOGFONTA* font = HostFont(kMenuFont))
                TrlSetMenuFont(*font);
        }
    }
}

// Fits the bar to the last title of the current module. If that title's right edge is at 150 the
// bar becomes 154 wide; a module without titles gets width 0. The show zone takes the main
// window's whole client width instead.
void SOBJMenuBar::ReLayout() {
    if (!m_hWnd)
        return;
    long module = currentModule();
    int width = 0;
    for (auto it = m_Menus.rbegin(); it != m_Menus.rend(); ++it) {
        if ((*it)->item->Data().nModuleID == module && (*it)->wnd && IsWindow((*it)->wnd)) {
            width = inParent((*it)->wnd).right + 4;
            break;
        }
    }
    SetWindowPos(m_hWnd, nullptr, 0, 0, width, GetHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client = {};
    if (HWND main = MainWnd())
        GetClientRect(main, &client);
    m_rShowZone = RECT{0, 0, client.right, GetHeight()};
    m_rKeepZone = RECT{};
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
}

std::vector<HWND> SOBJMenuBar::TitleWindows() {
    std::vector<HWND> windows;
    long module = currentModule();
    for (MenuItems* title : m_Menus) {
        if (title->item->Data().nModuleID == module && title->wnd)
            windows.push_back(title->wnd);
    }
    return windows;
}

HWND SOBJMenuBar::TitleUnderPointer() {
    for (HWND title : TitleWindows()) {
        if (IsWindowVisible(title) && pointerOver(title))
            return title;
    }
    return nullptr;
}

// Compares whole records in memory, so a key must agree in every byte, including fields that the
// caller does not care about. Returns -1 when nothing matches.
long SOBJMenuBar::FindItem(const Menu_Data& key) {
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (std::memcmp(&m_Items[i]->item->Data(), &key, sizeof key) == 0)
            return long(i);
    }
    return -1;
}

// Keeps m_Items sorted and free of duplicates. On 0 the bar owns the item and RemoveRecord deletes
// it later; on 1 it was not taken and the caller still has to free it.
long SOBJMenuBar::AddItem(MenuItemObj* item) {
    auto it = std::lower_bound(m_Items.begin(), m_Items.end(), item, [](MenuItems* a, MenuItemObj* b) {
        return compareItems(a->item->Data(), b->Data()) < 0;
    });
    if (it != m_Items.end() && compareItems((*it)->item->Data(), item->Data()) == 0)
        return 1;
    m_Items.insert(it, new MenuItems{item, nullptr, nullptr, 0});
    return 0;
}

// A title is identified by module and menu id alone, so items of different owners share one
// drop-down.
SOBJMenuBar::MenuItems* SOBJMenuBar::FindTitle(const Menu_Data& data) {
    for (MenuItems* title : m_Menus) {
        const Menu_Data& t = title->item->Data();
        if (t.nModuleID == data.nModuleID && t.nMenuID == data.nMenuID)
            return title;
    }
    return nullptr;
}

void SOBJMenuBar::ApplyState(MenuItems* record, long state) {
    if (!record->menu || !IsMenu(record->menu))
        return;
    // Both properties are written for each state, so the former one does not linger: going from
    // checked to grayed also takes the check mark away.
    EnableMenuItem(record->menu, record->entry, MF_BYCOMMAND | (state == MIS_GRAYED ? MF_GRAYED : MF_ENABLED));
    CheckMenuItem(record->menu, record->entry, MF_BYCOMMAND | (state == MIS_CHECKED ? MF_CHECKED : MF_UNCHECKED));
}

// Adds one record to a drop-down or submenu. Setting record->menu also marks the record as placed,
// which keeps a later SwitchModule from adding it twice.
long SOBJMenuBar::PlaceEntry(MenuItems* record, HMENU menu, bool menuExisted) {
    const Menu_Data& data = record->item->Data();
    char caption[260] = {};
    record->item->Interface(IFM_MENU, 10, AsLong(caption), 0);
    record->menu = menu;
    // Joins owner and command into one id: owner 12 with command 34 gives 12034. Command ids must
    // stay below 1000 to keep owners apart, and the sum must fit in 16 bits, because WM_COMMAND
    // delivers just the low word to DoMenuClick.
    record->entry = UINT(data.nOwnerID * 1000 + data.nCmdID);
    // Order 0 starts a new group, which gets a separator above it unless it would be the first
    // thing in the menu.
    if (data.nOrder == 0 && menuExisted && GetMenuItemCount(menu) > 0)
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    if (caption[0]) {
        AppendMenuA(menu, MF_STRING, record->entry, caption);
        // The submenu is attached after the append because MF_POPUP would use the id argument for
        // the submenu's handle, and the entry must stay findable by record->entry. It starts empty
        // and AddToSubMenu fills it.
        if (data.bSubMenu) {
            MENUITEMINFOA info = {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_SUBMENU;
            info.hSubMenu = CreatePopupMenu();
            SetMenuItemInfoA(menu, record->entry, FALSE, &info);
        }
    }
    long state = MIS_ENABLED;
    if (Module* owner = g_IDirector ? g_IDirector->GetModule(data.nOwnerID) : nullptr)
        owner->Interface(IFM_MENU, 12, data.nCmdID, AsLong(&state));
    ApplyState(record, state);
    return 0;
}

// Places a direct entry and creates its title on first use. A record that already has a menu gives
// 1, so repeated calls add nothing.
long SOBJMenuBar::AddToMenu(MenuItems* record) {
    const Menu_Data& data = record->item->Data();
    MenuItems* title = FindTitle(data);
    bool existed = title != nullptr;
    if (!title) {
        // The title's record starts as a copy of the item's, so it keeps the module, menu id,
        // group and order that FindTitle and compareTitles work with.
        Menu_Data titleData = data;
        titleData.nOwnerID = 7;
        titleData.nCmdID = -1;
        titleData.bSubMenu = 1;
        auto* titleObject = new MenuItemObj(titleData);
        int x = HostMetric(kMetricMenuFirstX, 3), bottom = HostMetric(kMetricMenuBottom, 21);
        for (auto it = m_Menus.rbegin(); it != m_Menus.rend(); ++it) {
            if ((*it)->item->Data().nModuleID == data.nModuleID && (*it)->wnd && IsWindow((*it)->wnd)) {
                RECT last = inParent((*it)->wnd);
                // Further titles go 4 pixels right of the module's last one and share its bottom
                // edge: after a title ending at 41 the next starts at 45. The host metrics serve
                // the first title.
                x = last.right + 4;
                bottom = last.bottom;
                break;
            }
        }
        int height = HostMetric(kMetricMenuTitleHeight, 20), width = HostMetric(kMetricMenuTitleWidth, 45);
        HINSTANCE instance = g_IDirector ? g_IDirector->GetInstance() : nullptr;
        HWND wnd = CreateWindowExA(0, kTitleClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x,
                                   bottom - height, width, height, m_hWnd, nullptr, instance, nullptr);
        if (!wnd) {
            delete titleObject;
            return 1;
        }
        // The caption is sought from the current module, then from module 7, then from the host's
        // strings; the first non-empty answer wins.
        char text[260] = {};
        if (Module* current = g_IDirector->GetCurModule())
            current->Interface(IFM_MENU, 14, data.nMenuID, AsLong(text));
        if (!text[0]) {
            if (Module* owner = g_IDirector->GetModule(7))
                owner->Interface(IFM_MENU, 14, data.nMenuID, AsLong(text));
        }
        if (!text[0]) {
            // Menus 5, 10 and 15 are every module's first three (File, Edit,
            // View): without a title of the module's own they take the host's,
            // so their items can still be reached.
            long id = data.nMenuID == 0 ? 115 : data.nMenuID == 1 ? 119 : data.nMenuID == 345 ? 120
                    : data.nMenuID == 32000 ? 116 : data.nMenuID == 5 ? 121 : data.nMenuID == 10 ? 122
                    : data.nMenuID == 15 ? 123 : 0;
            if (id)
                HostString(id, text);
        }
        text[259] = '\0';
        // Without a caption no title is made. The record stays unplaced, so the next switch to its
        // module tries again.
        if (!text[0]) {
            DestroyWindow(wnd);
            delete titleObject;
            return 0;
        }
        // The title window copies the text, so this local buffer may go out of scope, and it also
        // resizes itself to fit.
        SendMessageA(wnd, WM_USER, 0, reinterpret_cast<LPARAM>(text));
        SendMessageA(wnd, kTitleCommand, 0, reinterpret_cast<LPARAM>(titleObject));
        HMENU menu = CreatePopupMenu();
        if (!menu) {
            DestroyWindow(wnd);
            delete titleObject;
            return 1;
        }
        SetWindowLongPtrA(wnd, kTitleMenu, reinterpret_cast<LONG_PTR>(menu));
        // Ownership is split: the window destroys the drop-down stored in its extra bytes, while
        // RemoveAllMenu deletes this record and its title object.
        title = new MenuItems{titleObject, wnd, menu, 0};
        auto at = std::lower_bound(m_Menus.begin(), m_Menus.end(), title, [](MenuItems* a, MenuItems* b) {
            return compareTitles(a->item->Data(), b->item->Data()) < 0;
        });
        m_Menus.insert(at, title);
        ReLayout();
    }
    if (record->menu || !title->menu)
        return 1;
    return PlaceEntry(record, title->menu, existed);
}

// Finds the parent by owner, module and command id. The parent must already be placed and hold a
// submenu, otherwise the result is 1 and the record stays unplaced for a later attempt.
long SOBJMenuBar::AddToSubMenu(MenuItems* record) {
    const Menu_Data& data = record->item->Data();
    for (MenuItems* parent : m_Items) {
        const Menu_Data& p = parent->item->Data();
        if (p.nOwnerID != data.nParentOwnerID || p.nModuleID != data.nParentModuleID || p.nCmdID != data.nParentCmdID)
            continue;
        if (!parent->menu || record->menu)
            return 1;
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_SUBMENU;
        if (!GetMenuItemInfoA(parent->menu, parent->entry, FALSE, &info) || !info.hSubMenu)
            return 1;
        return PlaceEntry(record, info.hSubMenu, true);
    }
    return 1;
}

// Shows the titles of the new module, hides the others and places its items. The director must
// already name next as its current module, since ReLayout and the caption lookup ask the director
// and not this parameter.
void SOBJMenuBar::SwitchModule(Module* previous, Module* next) {
    if (!next)
        return;
    long module = next->GetRegID();
    if (previous) {
        for (MenuItems* title : m_Menus) {
            if (title->wnd && IsWindow(title->wnd))
                ShowWindow(title->wnd, title->item->Data().nModuleID == module ? SW_SHOW : SW_HIDE);
        }
    }
    ReLayout();
    // Collected before copying, because AddItem inserts into m_Items and would invalidate a loop
    // over it. The item objects themselves do not move when the vector grows.
    std::vector<MenuItemObj*> everyModule;
    for (MenuItems* record : m_Items) {
        const Menu_Data& data = record->item->Data();
        if (data.nModuleID == kEveryModule || data.nParentModuleID == kEveryModule)
            everyModule.push_back(record->item);
    }
    for (MenuItemObj* item : everyModule) {
        Menu_Data copy = item->Data();
        long state = MIS_ENABLED;
        if (Module* owner = g_IDirector->GetModule(copy.nOwnerID))
            owner->Interface(IFM_MENU, 12, copy.nCmdID, AsLong(&state));
        // An item for kEveryModule serves as a pattern: on a switch to module 12 its copy gets
        // module id 12. On a second visit the same copy is rejected by AddItem as a duplicate and
        // deleted below.
        if (copy.nModuleID == kEveryModule)
            copy.nModuleID = int32_t(module);
        if (copy.nParentModuleID == kEveryModule)
            copy.nParentModuleID = int32_t(module);
        auto* made = new MenuItemObj(copy);
        made->Interface(IFM_MENU, 11, AsLong(&state), 0);
        if (AddItem(made))
            delete made;
    }
    std::vector<MenuItems*> records = m_Items;
    for (MenuItems* record : records) {
        const Menu_Data& data = record->item->Data();
        // Patterns stay out of the menus; just their copies, which carry a real module id, are
        // placed.
        if (data.nModuleID != module || data.nParentModuleID == kEveryModule)
            continue;
        if (data.bInSubMenu)
            AddToSubMenu(record);
        else
            AddToMenu(record);
    }
    if (SOBJTitleBar* title = titleBar())
        title->SetTitleLength(GetLength());
    g_hFirstMenuWnd = GetFirstMenuWnd(module);
}

// Falls back to the first title of another module when this one has none, and to null when no
// titles exist.
HWND SOBJMenuBar::GetFirstMenuWnd(long module) {
    for (MenuItems* title : m_Menus) {
        if (title->item->Data().nModuleID == module)
            return title->wnd;
    }
    return m_Menus.empty() ? nullptr : m_Menus.front()->wnd;
}

// Frees the item and its record; the index must be valid. The menu entry goes first because its
// handle and id are read from the record. DeleteMenu also destroys an attached submenu, so records
// placed in it rely on the IsMenu test.
long SOBJMenuBar::RemoveRecord(size_t index) {
    MenuItems* record = m_Items[index];
    if (record->menu && IsMenu(record->menu))
        DeleteMenu(record->menu, record->entry, MF_BYCOMMAND);
    delete record->item;
    if (record->wnd && IsWindow(record->wnd))
        DestroyWindow(record->wnd);
    delete record;
    m_Items.erase(m_Items.begin() + long(index));
    return 0;
}

long SOBJMenuBar::RemoveItemByID(const Menu_Data& key) {
    long index = FindItem(key);
    return index < 0 ? 1 : RemoveRecord(size_t(index));
}

// Removing from the end spares moving the remaining records and takes a module's submenu entries
// before their parents.
void SOBJMenuBar::RemoveAllItem() {
    while (!m_Items.empty())
        RemoveRecord(m_Items.size() - 1);
}

void SOBJMenuBar::RemoveAllMenu() {
    for (MenuItems* title : m_Menus) {
        if (title->wnd && IsWindow(title->wnd))
            DestroyWindow(title->wnd);  // destroys its drop-down
        else if (title->menu)
            DestroyMenu(title->menu);
        delete title->item;
        delete title;
    }
    m_Menus.clear();
}

void SOBJMenuBar::SetMenuVisibility(const Menu_Data& key, bool show) {
    MenuItems* title = FindTitle(key);
    if (!title || !title->wnd || !IsWindow(title->wnd))
        return;
    ShowWindow(title->wnd, show ? SW_SHOW : SW_HIDE);
    RECT rect = inParent(title->wnd);
    // Later titles of the same module close or open the gap: hiding a title 40 wide moves them 44
    // to the left, and showing it moves them 44 to the right.
    int dx = (rect.right - rect.left + 4) * (show ? 1 : -1);
    bool after = false;
    for (MenuItems* other : m_Menus) {
        if (other == title) {
            after = true;
            continue;
        }
        if (!after || other->item->Data().nModuleID != key.nModuleID || !other->wnd)
            continue;
        RECT r = inParent(other->wnd);
        SetWindowPos(other->wnd, nullptr, r.left + dx, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ReLayout();
}

// Copies of one pattern item in several modules share an entry id, and the first match is enough
// because it leads to the same owner and command. Returns 0 when no placed record fits.
long SOBJMenuBar::DoMenuClick(UINT entry) {
    for (MenuItems* record : m_Items) {
        if (record->menu && record->entry == entry)
            return record->item->Interface(IFM_MENU, 9, 0, 0);
    }
    return 0;
}

// Offers the letter to the visible titles from first to last and stops at the first that answers
// 0. m_nAccelMenu is then an index into TitleWindows, which covers the current module, and not
// into m_Menus.
long SOBJMenuBar::AccelerateKeyDown(char letter) {
    std::vector<HWND> titles = TitleWindows();
    for (size_t i = 0; i < titles.size(); ++i) {
        if (!IsWindowVisible(titles[i]))
            continue;
        if (SendMessageA(titles[i], kTitleCommand, 9, letter) == 0) {
            m_nAccelMenu = long(i);
            return 0;
        }
    }
    return 1;
}

void SOBJMenuBar::RefreshOpenMenu() {
    for (MenuItems* record : m_Items) {
        if (record->menu != m_hOpenMenu || !record->menu)
            continue;
        long state = MIS_ENABLED;
        // The item's stored state serves as the default, and the owner, asked next, may replace it
        // with a fresher one.
        record->item->Interface(IFM_MENU, 12, AsLong(&state), 0);
        if (Module* owner = g_IDirector->GetModule(record->item->Data().nOwnerID))
            owner->Interface(IFM_MENU, 12, record->item->Data().nCmdID, AsLong(&state));
        if (state == MIS_ENABLED) {
            TrlEnableMenuItem(g_popMenu, record->entry, 1);
            TrlCheckMenuItem(g_popMenu, record->entry, 1, 0, 0);
        } else if (state == MIS_CHECKED) {
            TrlCheckMenuItem(g_popMenu, record->entry, 0, 0, 0);
        } else if (state == MIS_GRAYED) {
            TrlEnableMenuItem(g_popMenu, record->entry, 0);
        }
    }
}

// Updates submenu entries as they open, asking the owner of the parent entry for each position's
// state.
void SOBJMenuBar::RefreshSubMenu(HWND subWnd) {
    auto handle = reinterpret_cast<HMENU>(GetWindowLongPtrA(subWnd, GWLP_USERDATA));
    if (!handle)
        return;
    for (MenuItems* record : m_Items) {
        if (record->menu != m_hOpenMenu || !record->item->Data().bSubMenu)
            continue;
        Module* owner = g_IDirector->GetModule(record->item->Data().nOwnerID);
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_SUBMENU;
        if (!owner || !GetMenuItemInfoA(record->menu, record->entry, FALSE, &info) || !info.hSubMenu)
            continue;
        int count = GetMenuItemCount(info.hSubMenu);
        for (int p = 0; p < count; ++p) {
            long state = MIS_ENABLED;
            // Children are expected to be numbered straight after their parent, separators
            // included in the count. For owner 12 and parent command 30, the third position (p =
            // 2) means command 33 and entry 12033.
            owner->Interface(IFM_MENU, 12, record->item->Data().nCmdID + p + 1, AsLong(&state));
            UINT entry = record->entry + UINT(p) + 1;
            if (state == MIS_ENABLED) {
                TrlEnableMenuItem(handle, entry, 1);
                TrlCheckMenuItem(handle, entry, 1, 0, 0);
            } else if (state == MIS_CHECKED) {
                TrlCheckMenuItem(handle, entry, 0, 0, 0);
            } else if (state == MIS_GRAYED) {
                TrlEnableMenuItem(handle, entry, 0);
            }
        }
    }
}

void SOBJMenuBar::ClearMenuState() {
    for (MenuItems* title : m_Menus) {
        if (title->wnd && IsWindow(title->wnd))
            setLook(title->wnd, kLookNormal);
    }
}

// Entry point for other objects. Adding an item here merely registers it; it appears in a
// drop-down when SwitchModule next runs for its module.
long SOBJMenuBar::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    if (message == IFM_RELAYOUT) {
        ReLayout();
        return 0;
    }
    if (message == IFM_SKINCHANGE) {
        ReLayout();
        for (MenuItems* title : m_Menus) {
            if (title->wnd && IsWindow(title->wnd))
                InvalidateRect(title->wnd, nullptr, TRUE);
        }
        return IFR_NOTHANDLED;
    }
    if (message == IFM_HELP && subCode == 0) {
        helpOn(kHelpFile, param1);
        return 0;
    }
    if (message != IFM_MENU)
        return SharedObj::InterfaceSelf(message, subCode, param1, param2);
    // Valid as a record for some sub-codes only: for 1 and 2 param1 is an item object, and for 11
    // it is the state itself, so the pointer must not be read before the sub-code is known.
    auto* data = FromLong<const Menu_Data>(param1);
    switch (subCode) {
    case 0: {
        // The owner has to exist, and so does the module, unless the item is meant for
        // kEveryModule.
        if (!data || !g_IDirector || !g_IDirector->GetModule(data->nOwnerID) ||
            (data->nModuleID != kEveryModule && !g_IDirector->GetModule(data->nModuleID)))
            return IFR_NOTHANDLED;
        auto* item = new MenuItemObj(*data);
        if (AddItem(item)) {
            delete item;
            return 1;
        }
        return 0;
    }
    case 1: {
        auto* item = FromLong<MenuItemObj>(param1);
        if (!item)
            return 1;
        if (AddItem(item)) {
            // The bar takes over the object even when it refuses it, so the caller must not use
            // the pointer after an answer of 1.
            delete item;
            return 1;
        }
        return 0;
    }
    case 2: {
        auto* item = FromLong<MenuItemObj>(param1);
        if (!item)
            return 1;
        for (size_t i = 0; i < m_Items.size(); ++i) {
            if (m_Items[i]->item == item)
                return RemoveRecord(i);
        }
        return 1;
    }
    case 3:
        return data ? RemoveItemByID(*data) : 1;
    case 8:
        if (data)
            SetMenuVisibility(*data, param2 != 0);
        return IFR_NOTHANDLED;
    case 11: {
        auto* key = FromLong<const Menu_Data>(param2);
        if (!key)
            return 1;
        for (MenuItems* record : m_Items) {
            const Menu_Data& d = record->item->Data();
            // Matching by owner and command alone reaches the pattern item and its copies in all
            // modules, so the state stays the same after a switch.
            if (d.nOwnerID != key->nOwnerID || d.nCmdID != key->nCmdID)
                continue;
            // A local copy is passed because the item swaps its old state into it; ApplyState
            // therefore works from param1.
            long state = param1;
            record->item->Interface(IFM_MENU, 11, AsLong(&state), 0);
            ApplyState(record, param1);
        }
        return 1;
    }
    case 12: {
        auto* key = FromLong<const Menu_Data>(param2);
        long index = key ? FindItem(*key) : -1;
        if (index < 0 || !param1)
            return 1;
        m_Items[size_t(index)]->item->Interface(IFM_MENU, 12, param1, 0);
        return 0;
    }
    case 15: {
        long index = data ? FindItem(*data) : -1;
        auto* text = FromLong<char>(param2);
        if (index >= 0 && text && m_Items[size_t(index)]->menu) {
            MENUITEMINFOA info = {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_TYPE;
            info.fType = MFT_STRING;
            info.dwTypeData = text;
            SetMenuItemInfoA(m_Items[size_t(index)]->menu, m_Items[size_t(index)]->entry, FALSE, &info);
        }
        return IFR_NOTHANDLED;
    }
    case 17:
        helpOn(kProductHelpFile, param1);
        return 0;
    default:
        return IFR_NOTHANDLED;
    }
}
