/*
 * Runs a strip of picture buttons under the main window's title area, showing those that belong to
 * the current module. A CommandBarObj holds one button's key, state and cached pictures, and
 * fetches what it lacks from its owner module; SOBJCommandBar owns the buttons, a window record
 * for each one that has been given a window, and a row listing the records in use for the current
 * module. Switching modules rebuilds that row in the order file's sequence, then centres and shows
 * it. The button window procedure turns mouse input into clicks sent back through the button to
 * its owner. Listeners see window messages before either window procedure acts on them.
 */
#include "CommandBar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "HostAccess.h"
#include "OrloExtention.h"
#include "msxml/DomDocument.h"
#include "orlo/OrloDLL.h"

using namespace commons;

CommandBarObj* CommandBarObj::activeObj = nullptr;

namespace {

constexpr long kCaptionFont = 2;
constexpr int kDefaultWidth = 89;
constexpr int kDefaultHeight = 55;
constexpr unsigned int kPrefButtonRect = 1;
constexpr unsigned int kPrefButtonGone = 2;
// Button window flags: pointer inside and captured, pressed here, released after a press.
constexpr LONG kInside = 1, kPressed = 2, kReleased = 8;

bool sameKey(const Cmd_Data& a, const Cmd_Data& b) {
    return a.nOwnerID == b.nOwnerID && a.nModuleID == b.nModuleID && a.nCmdID == b.nCmdID;
}

void freeImage(HGLOBAL& image) {
    if (image)
        OrloImageDelete(image);
    image = nullptr;
}

// The cast gives null when the number is not registered or belongs to an object of another type,
// so callers test the result.
SOBJCommandBar* commandBar() {
    return g_IDirector ? dynamic_cast<SOBJCommandBar*>(g_IDirector->GetSharedObj(SOBJID_COMMANDBAR)) : nullptr;
}

bool pictureSize(HGLOBAL picture, int* width, int* height) {
    return picture && COrloExtention::OrloVLFGetSize(picture, width, height) && *width > 0 && *height > 0;
}

}  // namespace

CommandBarObj::CommandBarObj(const Cmd_Data& key) : m_Key(key) {}

// The plate pictures are freed here and not in ForgetPictures, so they outlive a forget request.
// Clearing activeObj keeps the next CBS_PRESS from writing to a deleted button.
CommandBarObj::~CommandBarObj() {
    if (activeObj == this)
        activeObj = nullptr;
    ForgetPictures();
    for (auto& row : m_hBackMask)
        for (HGLOBAL& dib : row) {
            FreeDib(dib);
            dib = nullptr;
        }
    FreeDib(m_hBackFore);
}

Module* CommandBarObj::Owner() { return g_IDirector ? g_IDirector->GetModule(m_Key.nOwnerID) : nullptr; }

// The owner is looked up by number on each call, never kept as a pointer, so a module that has
// gone simply gives IFR_NOTHANDLED.
long CommandBarObj::AskOwner(unsigned int subCode, long value) {
    Module* owner = Owner();
    return owner ? owner->Interface(IFM_CMDBAR, subCode, m_Key.nCmdID, value) : IFR_NOTHANDLED;
}

// Empties the picture and caption caches, so the next request for either goes to the owner again.
// The handles are set to null because the same members are tested, refilled and freed later.
void CommandBarObj::ForgetPictures() {
    freeImage(m_hImage);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            FreeDib(m_hMask[r][c]);
            FreeDib(m_hFore[r][c]);
            m_hMask[r][c] = m_hFore[r][c] = nullptr;
        }
    m_szText[0] = '\0';
}

// keyPointer addresses two bytes, a row from 0 to 3 and a column from 0 to 2; anything larger gets
// null before the table is touched. The owner is asked once and its handle kept in the cell. A
// null or unhandled answer leaves the cell empty, so the next call asks again.
HGLOBAL CommandBarObj::Picture(HGLOBAL (&table)[4][3], unsigned int subCode, long keyPointer) {
    auto* key = FromLong<unsigned char>(keyPointer);
    if (!key || key[0] > 3 || key[1] > 2)
        return nullptr;
    HGLOBAL& entry = table[key[0]][key[1]];
    if (!entry && Owner()) {
        long answer = AskOwner(subCode, keyPointer);
        entry = answer == IFR_NOTHANDLED ? nullptr : reinterpret_cast<HGLOBAL>(answer);
    }
    return entry;
}

// Getters write through param1 and return 0, while the picture sub-codes return the handle itself
// as a long. That is why an IFR_NOTHANDLED from the owner has to be turned into null before it is
// stored: otherwise it would be cached, and later freed, as if it were a handle.
long CommandBarObj::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long) {
    if (message != IFM_CMDBAR)
        return IFR_NOTHANDLED;
    auto asked = [](long answer) { return answer == IFR_NOTHANDLED ? nullptr : reinterpret_cast<HGLOBAL>(answer); };
    switch (subCode) {
    case CBS_CLICK:
        return AskOwner(CBS_CLICK, 3);
    case CBS_PICTURE:
        if (!Owner())
            return reinterpret_cast<long>(m_hImage);
        // The state goes to the owner only on the first successful request; after that the same
        // picture is returned for every state until ForgetPictures runs.
        if (!m_hImage)
            m_hImage = asked(AskOwner(CBS_PICTURE, m_nState));
        return reinterpret_cast<long>(m_hImage);
    // Sets the state directly, without the activeObj handling that CBS_PRESS does.
    case 10:
        m_nState = static_cast<unsigned char>(param1);
        return 0;
    case 11:
        if (auto* out = FromLong<long>(param1))
            *out = m_nState;
        return 0;
    case 12:
        if (!HasSharedObj(SOBJID_PREFERENCE))
            return 1;
        return InterfaceOBJ(SOBJID_PREFERENCE, IFM_BUTTONLIST, kPrefButtonRect, param1, AsLong(&m_Key));
    case CBS_GETKEY:
        if (auto* out = FromLong<Cmd_Data>(param1))
            *out = m_Key;
        return 0;
    case CBS_CAPTION:
        if (!Owner())
            return 1;
        // An empty first character means not fetched yet, so a button whose owner gives no caption
        // asks again each time. The last byte is forced to zero to end the text even if the owner
        // filled the whole buffer.
        if (!m_szText[0]) {
            AskOwner(CBS_CAPTION, AsLong(m_szText));
            m_szText[259] = '\0';
        }
        if (m_szText[0] && param1)
            std::strcpy(FromLong<char>(param1), m_szText);
        return 0;
    case 16:
    case 17: {
        // These two sub-codes use the same cell that CBS_MASK and CBS_FORE use for key {0, 0}; the
        // state is only passed to the owner and does not choose the cell.
        HGLOBAL& entry = subCode == 16 ? m_hMask[0][0] : m_hFore[0][0];
        if (!entry && Owner())
            entry = asked(AskOwner(subCode, m_nState));
        return reinterpret_cast<long>(entry);
    }
    case CBS_SETTIP:
        if (auto* text = FromLong<const char>(param1)) {
            std::strncpy(m_szTip, text, sizeof m_szTip - 1);
            m_szTip[sizeof m_szTip - 1] = '\0';
        }
        return 0;
    case CBS_GETTIP:
        if (!m_szTip[0] || !param1)
            return IFR_NOTHANDLED;
        std::strcpy(FromLong<char>(param1), m_szTip);
        return 0;
    case 21:
        m_nGap = param1;
        return 0;
    case 22:
        if (auto* out = FromLong<long>(param1))
            *out = m_nGap;
        return 0;
    case 23:
        m_bShow = param1;
        return 0;
    case 24:
        if (auto* out = FromLong<long>(param1))
            *out = m_bShow;
        return 0;
    case 25:
        ForgetPictures();
        return IFR_NOTHANDLED;
    case 29:
    case 30: {
        HGLOBAL& entry = subCode == 29 ? m_hMask[0][0] : m_hFore[0][0];
        // The button takes over the handle it is given and frees the one it replaces. Setting the
        // same handle again must not free it, or the cell would be left pointing at a released
        // block.
        if (entry != reinterpret_cast<HGLOBAL>(param1))
            FreeDib(entry);
        entry = reinterpret_cast<HGLOBAL>(param1);
        return IFR_NOTHANDLED;
    }
    case CBS_MASK:
        return reinterpret_cast<long>(Picture(m_hMask, CBS_MASK, param1));
    case CBS_FORE:
        return reinterpret_cast<long>(Picture(m_hFore, CBS_FORE, param1));
    // State 2 belongs to one button at a time. If A holds it and B is set to 2, activeObj becomes
    // B, A drops to 0 and A's window is repainted. Giving the holder any other state clears
    // activeObj. A request for the state the button already has changes nothing.
    case CBS_PRESS:
        if (param1 != m_nState) {
            m_nState = static_cast<unsigned char>(param1);
            if (param1 == 2) {
                CommandBarObj* previous = activeObj;
                activeObj = this;
                if (previous && previous != this) {
                    previous->m_nState = 0;
                    if (SOBJCommandBar* bar = commandBar())
                        bar->Refreshutton(previous);
                }
            } else if (activeObj == this) {
                activeObj = nullptr;
            }
        }
        return 0;
    case 34:
        if (auto* out = FromLong<unsigned char>(param1))
            *out = m_nState;
        return 0;
    case CBS_PLATEMASK:
        return reinterpret_cast<long>(Picture(m_hBackMask, CBS_PLATEMASK, param1));
    case CBS_PLATEFORE: {
        auto* key = FromLong<unsigned char>(param1);
        if (!m_hBackFore && key && Owner()) {
            // One plate foreground serves every key, so the first key asked with decides it. The
            // owner is handed a copy, which keeps the caller's own key bytes out of its reach.
            unsigned char copy[2] = {key[0], key[1]};
            m_hBackFore = asked(AskOwner(CBS_PLATEFORE, AsLong(copy)));
        }
        return reinterpret_cast<long>(m_hBackFore);
    }
    default:
        return IFR_NOTHANDLED;
    }
}

// The owner pointer is null until FinishLoad stores it and again after the bar's destructor clears
// it, so messages at either end of the window's life skip the bar and go to the default handling.
LRESULT CALLBACK WndCmdBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = reinterpret_cast<SOBJCommandBar*>(GetWindowLongPtrA(hwnd, kGViewOwnerLong));
    if (bar) {
        MSG msg = {hwnd, message, wParam, lParam, 0, {0, 0}};
        CmdMsg cmd = {&msg, nullptr};
        if (bar->FilterMsg(&cmd, 0) == CBR_CONSUMED)
            return 0;
    }
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        if (bar)
            bar->m_View.DrawOnWnd(&paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (HWND main = MainWnd()) {
            POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            MapWindowPoints(hwnd, main, &point, 1);
            RECT client;
            GetClientRect(main, &client);
            // Near the main window's left and right edges the bar covers ground the main window
            // needs to see the mouse on, so the message is passed up with its point converted to
            // main client coordinates. It then still gets its default handling here.
            if ((point.x >= client.left && point.x <= client.left + SOBJCommandBar::kEdgeReach) ||
                (point.x >= client.right - SOBJCommandBar::kEdgeReach && point.x <= client.right))
                SendMessageA(main, message, wParam, MAKELPARAM(point.x, point.y));
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

namespace {

// The picture a button window shows: the whole-button picture, else the mask of state 0.
HGLOBAL buttonPicture(CommandBarObj* button, int* width, int* height) {
    *width = *height = 0;
    auto image = reinterpret_cast<HGLOBAL>(button->Interface(IFM_CMDBAR, CBS_PICTURE, 0, 0));
    if (image == reinterpret_cast<HGLOBAL>(IFR_NOTHANDLED))
        image = nullptr;
    if (image && pictureSize(image, width, height))
        return image;
    unsigned char key[2] = {0, 0};
    auto mask = reinterpret_cast<HGLOBAL>(button->Interface(IFM_CMDBAR, CBS_MASK, AsLong(key), 0));
    if (mask && OrloDibGetSize(mask, width, height))
        return mask;
    return nullptr;
}

// Fits the window to its picture, widened if the caption needs more room, and to nothing when
// there is no picture. The bottom edge stays put: with a bottom of 23 and a height of 40 the new
// top is -17. The rectangle is first mapped from screen to parent coordinates, which SetWindowPos
// expects for a child window.
void sizeButtonWindow(HWND hwnd, CommandBarObj* button) {
    int width = 0, height = 0;
    HGLOBAL picture = buttonPicture(button, &width, &height);
    char caption[260] = {};
    button->Interface(IFM_CMDBAR, CBS_CAPTION, AsLong(caption), 0);
    if (caption[0] && picture) {
        HDC dc = GetDC(hwnd);
        HFONT font = CreateHostFont(kCaptionFont);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        RECT measure;
        GetClientRect(hwnd, &measure);
        DrawTextA(dc, caption, -1, &measure, DT_CALCRECT | DT_CENTER);
        width = std::max<int>(width, measure.right - measure.left);
        // The font must be out of the device context before it is deleted.
        if (old)
            SelectObject(dc, old);
        if (font)
            DeleteObject(font);
        ReleaseDC(hwnd, dc);
    }
    if (!picture)
        width = height = 0;
    RECT rect;
    GetWindowRect(hwnd, &rect);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&rect), 2);
    SetWindowPos(hwnd, nullptr, rect.left, rect.bottom - height, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Draws the whole-button picture if the button has one, otherwise the mask and foreground for its
// state together with the plate behind them, and then the caption on top. Nothing is drawn for the
// picture when only one of mask and foreground is available.
void paintButton(HWND hwnd, CommandBarObj* button, LONG flags) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    char caption[260] = {};
    button->Interface(IFM_CMDBAR, CBS_CAPTION, AsLong(caption), 0);
    {
        GView view;
        view.m_hWnd = hwnd;
        auto image = reinterpret_cast<HGLOBAL>(button->Interface(IFM_CMDBAR, CBS_PICTURE, 0, 0));
        int pictureWidth = 0, pictureHeight = 0;
        if (image && image != reinterpret_cast<HGLOBAL>(IFR_NOTHANDLED)) {
            view.m_hPicture = image;
            COrloExtention::OrloVLFGetSize(image, &pictureWidth, &pictureHeight);
        } else {
            // The row is the button's state and the column comes from the window flags: 1 (pointer
            // inside) gives column 1, 3 (inside and pressed) gives column 2, anything else column
            // 0. A state above 3 gets null from Picture.
            unsigned char key[2] = {button->m_nState, static_cast<unsigned char>(flags == 1 ? 1 : flags == 3 ? 2 : 0)};
            auto mask = reinterpret_cast<HGLOBAL>(button->Interface(IFM_CMDBAR, CBS_MASK, AsLong(key), 0));
            auto fore = reinterpret_cast<HGLOBAL>(button->Interface(IFM_CMDBAR, CBS_FORE, AsLong(key), 0));
            if (mask && fore) {
                view.m_hMaskDib = mask;
                view.m_hForeDib = fore;
                OrloDibGetSize(fore, &pictureWidth, &pictureHeight);
                auto plateMask = reinterpret_cast<HGLOBAL>(button->Interface(IFM_CMDBAR, CBS_PLATEMASK, AsLong(key), 0));
                auto plateFore = reinterpret_cast<HGLOBAL>(button->Interface(IFM_CMDBAR, CBS_PLATEFORE, AsLong(key), 0));
                view.SetParentMaskDib(plateMask);
                view.SetParentForeDib(plateFore);
            }
        }
        RECT draw = client;
        // Centres the picture across the window: a client width of 100 and a picture width of 60
        // leave 20 on the left.
        int left = (client.right - client.left - pictureWidth) / 2;
        draw.left = client.left + left;
        draw.right = draw.left + pictureWidth;
        view.SetRect(&draw);
        if (view.m_hPicture || view.m_hMaskDib)
            view.DrawOnWnd(&paint);
        // The pictures are the button's: take them back before the view goes.
        view.m_hPicture = nullptr;
        view.m_hMaskDib = view.m_hForeDib = nullptr;
        view.SetParentMaskDib(nullptr);
        view.SetParentForeDib(nullptr);
    }
    if (caption[0]) {
        HFONT font = CreateHostFont(kCaptionFont);
        HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
        SetBkMode(dc, TRANSPARENT);
        COLORREF colour = RGB(255, 255, 255);
        if (button->m_nState == 0)
            colour = flags == 3 ? RGB(0x58, 0x60, 0xFF) : RGB(255, 255, 255);
        else if (button->m_nState == 1)
            colour = GetSysColor(COLOR_BTNHIGHLIGHT);
        else if (button->m_nState == 2)
            colour = RGB(0x39, 0x49, 0xA4);
        RECT measure = client;
        DrawTextA(dc, caption, -1, &measure, DT_CALCRECT | DT_CENTER);
        int height = measure.bottom - measure.top;
        int margin = HostMetric(kMetricCaptionMargin, 3);
        RECT place = {client.left, client.bottom - margin - height, client.right, client.bottom - margin};
        SetTextColor(dc, colour);
        DrawTextA(dc, caption, -1, &place, DT_CENTER);
        // State 1 gets an embossed look: the text just drawn in the highlight colour stays visible
        // as an edge under a grey copy shifted one pixel up and left.
        if (button->m_nState == 1) {
            OffsetRect(&place, -1, -1);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            DrawTextA(dc, caption, -1, &place, DT_CENTER);
        }
        SelectObject(dc, old);
        if (font)
            DeleteObject(font);
    }
    EndPaint(hwnd, &paint);
}

// UpdateWindow has WM_PAINT handled before it returns, and painting reads the flags stored in the
// window, so a flag change shows only if it was stored first.
void repaintNow(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

}  // namespace

// Follows the pointer through the flags kept in the window. A normal click goes from 1 (inside) to
// 3 (pressed) to 9 (released inside), and back to 1 once CBS_CLICK has been sent. A listener that
// consumes the message stops it before any of this, painting included.
LRESULT CALLBACK WndICONBProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    RECT client;
    GetClientRect(hwnd, &client);
    auto* button = reinterpret_cast<CommandBarObj*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    LONG flags = GetWindowLongA(hwnd, kIconButtonFlags);
    if (SOBJCommandBar* bar = commandBar()) {
        MSG msg = {hwnd, message, wParam, lParam, 0, {0, 0}};
        CmdMsg cmd = {&msg, button};
        if (bar->FilterMsg(&cmd, 1) == CBR_CONSUMED)
            return 0;
    }
    switch (message) {
    // ShowObject sends this right after creating the window to tie it to its button. Until then
    // the stored pointer is null, so painting, tips and clicks have to test it.
    case WM_USER:
        button = reinterpret_cast<CommandBarObj*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, lParam);
        if (button)
            sizeButtonWindow(hwnd, button);
        break;
    case WM_PAINT:
        if (button) {
            paintButton(hwnd, button, flags);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        InvalidateRect(hwnd, nullptr, FALSE);
        // Keeping only bits 1 and 4 drops a leftover kReleased, so an earlier release cannot count
        // as a click for this press.
        SetWindowLongA(hwnd, kIconButtonFlags, (flags & 5) | kPressed);
        break;
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
        if (message == WM_LBUTTONUP && (flags & kPressed)) {
            flags = (flags & ~kPressed) | kReleased;
            SetWindowLongA(hwnd, kIconButtonFlags, flags);
            repaintNow(hwnd);
        }
        // The capture lets points outside the window arrive. LOWORD and HIWORD read a negative
        // coordinate as a large positive one, -5 as 65531, which still falls outside the client
        // rectangle.
        POINT point = {LONG(LOWORD(lParam)), LONG(HIWORD(lParam))};
        bool inside = IsWindowVisible(hwnd) && PtInRect(&client, point);
        if (inside) {
            if (!(flags & kInside)) {
                flags |= kInside;
                SetWindowLongA(hwnd, kIconButtonFlags, flags);
                // The capture makes sure this window hears about the pointer leaving it, which is
                // what ends the highlight and the tip.
                SetCapture(hwnd);
                repaintNow(hwnd);
                char tip[260] = {};
                if (button && button->Interface(IFM_CMDBAR, CBS_GETTIP, AsLong(tip), 0) == 0 && tip[0])
                    InterfaceOBJ(SOBJID_SCREENTIPS, 1, 0, AsLong(tip), 0);
            }
            if (flags & kReleased) {
                if (button)
                    button->Interface(IFM_CMDBAR, CBS_CLICK, 0, 0);
                // The click handler may have destroyed this window, for instance by unregistering
                // the button, so the handle has to be checked before anything else touches it.
                if (!IsWindow(hwnd))
                    return 0;
                // If the capture went elsewhere during the click, for example to a window the
                // handler opened, the pointer is treated as having left, and the block below
                // clears the highlight.
                if (GetCapture() == hwnd) {
                    SetWindowLongA(hwnd, kIconButtonFlags, flags & 7);
                    repaintNow(hwnd);
                } else {
                    inside = false;
                }
            }
        }
        if (!inside) {
            if (flags & kInside) {
                flags &= ~kInside;
                // While the button is held down the capture is kept even outside the window, so
                // that the release is still seen here. That release then reaches the kReleased
                // test below and gives the capture up without a click.
                if (!(flags & kPressed)) {
                    ReleaseCapture();
                    InterfaceOBJ(SOBJID_SCREENTIPS, 2, 0, 0, 0);
                }
                repaintNow(hwnd);
            }
            if (flags & kReleased)
                ReleaseCapture();
        }
        // The release bit lives only for the length of this message. The flags are stored before
        // the invalidation so that the next paint uses their final value.
        SetWindowLongA(hwnd, kIconButtonFlags, flags & 7);
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    }
    // Also reached from inside ReleaseCapture above, while the outer call is still running. It
    // clears only kInside, so a press in progress is remembered.
    case WM_CAPTURECHANGED:
        if (flags & kInside) {
            if (!(flags & kPressed))
                InterfaceOBJ(SOBJID_SCREENTIPS, 2, 0, 0, 0);
            SetWindowLongA(hwnd, kIconButtonFlags, flags & 6);
        }
        break;
    case WM_DESTROY:
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

SOBJCommandBar::SOBJCommandBar() {
    InitSortInfo();
    m_pSkinRelay = new SkinMessageObj(this);
}

// Row entries point at records and records at buttons, so they go in that order. The button
// windows are closed by a posted message and outlive this call for a while; their button pointer
// is cleared first so that later messages do not reach a deleted button.
SOBJCommandBar::~SOBJCommandBar() {
    for (RowEntry* entry : m_Row)
        delete entry;
    m_Row.clear();
    for (WndRecord* record : m_WndList) {
        if (record->wnd && IsWindow(record->wnd)) {
            SetWindowLongPtrA(record->wnd, GWLP_USERDATA, 0);
            PostMessageA(record->wnd, WM_CLOSE, 0, 0);
        }
        delete record;
    }
    m_WndList.clear();
    for (CommandBarObj* button : m_Buttons)
        delete button;
    m_Buttons.clear();
    delete m_pSkinRelay;
    if (m_hWnd && IsWindow(m_hWnd))
        SetWindowLongPtrA(m_hWnd, kGViewOwnerLong, 0);
    EndAutoHide();
}

long SOBJCommandBar::GetRegID() { return SOBJID_COMMANDBAR; }

int SOBJCommandBar::GetHeight() { return HostMetric(kMetricCommandHeight, 45); }

// Reads the preferred button order into m_SortInfo, which SwitchModule walks from front to back.
// Without a readable file or a CommandBar element the list stays empty, and buttons then appear in
// the order they were registered.
void SOBJCommandBar::InitSortInfo() {
    m_SortInfo.clear();
    std::unique_ptr<msxml::DOMDocument> document = msxml::CreateDOMDocument("MSXML.DOMDocument");
    if (!document || !document->load((HostFolder() + kOrderFile).c_str()))
        return;
    msxml::DOMNodeList bars = document->getElementsByTagName("CommandBar");
    if (bars.length() < 1)
        return;
    msxml::DOMNodeList children = bars.item(0).childNodes();
    for (long i = 0; i < children.length(); ++i) {
        msxml::DOMNode child = children.item(i);
        if (child.nodeType() != msxml::NodeType::Element)
            continue;
        long id = std::atol(GetNodeAttribStr(child, "id").c_str());
        msxml::DOMNodeList items = child.childNodes();
        for (long j = 0; j < items.length(); ++j) {
            msxml::DOMNode item = items.item(j);
            if (item.nodeName() != "Button")
                continue;
            std::string text = item.text();
            if (text.empty())
                continue;
            // Only ASCII is meaningful in the numbers.
            for (char& c : text)
                c = static_cast<char>(c & 0x7F);
            // The enclosing element's id supplies the module number and the text supplies the
            // other two: "12,7" under id 3 becomes owner 12, module 3, command 7. A number that
            // cannot be read stays 0.
            long owner = 0, command = 0;
            std::sscanf(text.c_str(), "%ld,%ld", &owner, &command);
            m_SortInfo.push_back(Cmd_Data{int32_t(owner), int32_t(id), int32_t(command)});
        }
    }
}

std::string SOBJCommandBar::GetNodeAttribStr(const msxml::DOMNode& node, const char* name) {
    msxml::DOMNode attribute = node.attributes().getNamedItem(name);
    return attribute ? attribute.nodeValue() : std::string();
}

// Creates the bar's window once; later calls return at the first test. Buttons cannot get windows
// before this has run, because ShowObject and SetButtonWnd both give up while m_hWnd is null.
void SOBJCommandBar::FinishLoad() {
    if (m_hWnd)
        return;
    HWND main = MainWnd();
    m_hWnd = m_View.CreateWndIfNo(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, main, 0, 0, 1, 1);
    if (!m_hWnd)
        return;
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndCmdBarProc));
    SetWindowLongPtrA(m_hWnd, kGViewOwnerLong, reinterpret_cast<LONG_PTR>(this));
    if (g_IDirector && g_IDirector->GetWorkWnd()) {
        // Inserting the bar behind the window that precedes the work window puts it directly above
        // the work window. With nothing in front of the work window, the bar goes to the top.
        HWND before = GetWindow(g_IDirector->GetWorkWnd(), GW_HWNDPREV);
        SetWindowPos(m_hWnd, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    SetGViewDibs(&m_View, "cmd_bar_backcolor", 0);
    m_View.m_bResample = 1;
    m_View.AdjustWndSize();
    SetAHState(AH_PINNED);
    ReLayout();
}

void SOBJCommandBar::ReLayout() {
    HWND main = MainWnd();
    if (!m_hWnd || !main)
        return;
    RECT client;
    GetClientRect(main, &client);
    int title = HostMetric(kMetricTitleHeight, 25);
    if (HasSharedObj(SOBJID_TITLEBAR))
        SetWindowPos(m_hWnd, nullptr, client.left, title, client.right - client.left, GetHeight(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    RECT bar;
    GetClientRect(m_hWnd, &bar);
    // Both auto-hide zones are in main-window client coordinates, so the bar's own rectangle is
    // shifted down by the title height. With a title of 25 and a bar height of 45 they run from 25
    // to 70. They are set even when there is no title bar and the window was not moved.
    OffsetRect(&bar, client.left, title);
    m_rShowZone = bar;
    m_rKeepZone = bar;
    UpdateWindow(m_hWnd);
}

CommandBarObj* SOBJCommandBar::FindSharedObj(Cmd_Data key) {
    for (CommandBarObj* button : m_Buttons) {
        Cmd_Data its = {};
        button->Interface(IFM_CMDBAR, CBS_GETKEY, AsLong(&its), 0);
        if (sameKey(its, key))
            return button;
    }
    return nullptr;
}

// On 0 the list owns the button and will delete it. On 1 a button with the same key is already
// there, and the new one still belongs to the caller.
long SOBJCommandBar::RegisterSObj(CommandBarObj* button) {
    if (FindSharedObj(button->m_Key))
        return 1;
    m_Buttons.push_back(button);
    return 0;
}

SOBJCommandBar::WndRecord* SOBJCommandBar::RecordOf(CommandBarObj* button) {
    for (WndRecord* record : m_WndList) {
        if (record->button == button)
            return record;
    }
    return nullptr;
}

long SOBJCommandBar::RowIndexOf(WndRecord* record) {
    for (size_t i = 0; i < m_Row.size(); ++i) {
        if (m_Row[i]->record == record)
            return long(i);
    }
    return -1;
}

// The order matters. HideObject closes the gap while the button still has its record and place in
// the row; the row entry goes before the record it points to; and the window is destroyed before
// the button its procedure refers to. After a return of 0 the button pointer is dead.
long SOBJCommandBar::UnregisterSObj(CommandBarObj* button) {
    auto it = std::find(m_Buttons.begin(), m_Buttons.end(), button);
    if (!button || it == m_Buttons.end())
        return 1;
    long zero = 0;
    InterfaceOBJ(SOBJID_PREFERENCE, IFM_BUTTONLIST, kPrefButtonGone, AsLong(&zero), AsLong(&button->m_Key));
    HideObject(button);
    if (WndRecord* record = RecordOf(button)) {
        long row = RowIndexOf(record);
        if (row >= 0) {
            delete m_Row[row];
            m_Row.erase(m_Row.begin() + row);
        }
        if (record->wnd && IsWindow(record->wnd))
            DestroyWindow(record->wnd);
        m_WndList.erase(std::find(m_WndList.begin(), m_WndList.end(), record));
        delete record;
    }
    m_Buttons.erase(std::find(m_Buttons.begin(), m_Buttons.end(), button));
    delete button;
    return 0;
}

// Only the row is discarded. Records and their windows are kept hidden, so that ShowObject can use
// them again when the module comes back.
void SOBJCommandBar::HideAll() {
    for (WndRecord* record : m_WndList) {
        if (record->wnd && IsWindow(record->wnd))
            ShowWindow(record->wnd, SW_HIDE);
    }
    for (RowEntry* entry : m_Row)
        delete entry;
    m_Row.clear();
}

// The row is built in display order, because ShowObject places each button after those already
// there. With A, B and C registered and C, A in the order file, the result is C, A, B. Taking a
// shown button out of the candidates keeps a key repeated in the file from adding it twice.
void SOBJCommandBar::SwitchModule(Module*, Module*) {
    HideAll();
    Module* current = g_IDirector ? g_IDirector->GetCurModule() : nullptr;
    if (!current)
        return;
    long number = current->GetRegID();
    std::vector<CommandBarObj*> candidates;
    for (CommandBarObj* button : m_Buttons) {
        if (button->m_Key.nModuleID == number)
            candidates.push_back(button);
    }
    for (const Cmd_Data& key : m_SortInfo) {
        auto it = std::find_if(candidates.begin(), candidates.end(),
                               [&](CommandBarObj* button) { return sameKey(button->m_Key, key); });
        if (it != candidates.end()) {
            ShowObject(*it);
            candidates.erase(it);
        }
    }
    for (CommandBarObj* button : candidates)
        ShowObject(button);
    ReArrangeButton();
}

RECT SOBJCommandBar::BarRect(HWND wnd) {
    RECT rect = {};
    GetWindowRect(wnd, &rect);
    MapWindowPoints(nullptr, GetParent(wnd), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void SOBJCommandBar::MoveBy(HWND wnd, int dx) {
    if (!wnd || !IsWindow(wnd) || dx == 0)
        return;
    RECT rect = BarRect(wnd);
    SetWindowPos(wnd, nullptr, rect.left + dx, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Appends the button to the row and leaves its window hidden; ReArrangeButton shows it after the
// whole row has been centred.
void SOBJCommandBar::ShowObject(CommandBarObj* button) {
    if (!m_hWnd)
        return;
    RECT box = {};
    button->Interface(IFM_CMDBAR, 12, AsLong(&box), 0);
    long gap = 0;
    button->Interface(IFM_CMDBAR, 22, AsLong(&gap), 0);
    // An all-zero box means no stored position was supplied. The button then goes to the right of
    // the last visible one plus its gap, or to the first-left position. With 18 as the left and 23
    // as the bottom, the default box is 18, -32, 107, 23. A box that would pass the bar's right
    // edge is pushed back to end there.
    if (box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0) {
        box.bottom = HostMetric(kMetricButtonBottom, 23);
        box.left = HostMetric(kMetricButtonFirstLeft, 18);
        for (auto it = m_Row.rbegin(); it != m_Row.rend(); ++it) {
            WndRecord* record = (*it)->record;
            if (record->wnd && IsWindow(record->wnd) && record->button->m_bShow) {
                box.left = BarRect(record->wnd).right + gap;
                break;
            }
        }
        box.top = box.bottom - kDefaultHeight;
        box.right = box.left + kDefaultWidth;
        RECT bar;
        GetClientRect(m_hWnd, &bar);
        if (box.right > bar.right) {
            box.right = bar.right;
            box.left = box.right - kDefaultWidth;
        }
    }
    // The picture's real height replaces the box's, again measured up from the bottom edge.
    int width = 0, height = 0;
    if (buttonPicture(button, &width, &height))
        box.top = box.bottom - (height > 0 ? height : HostMetric(kMetricCommandHeight, 23));
    WndRecord* record = RecordOf(button);
    if (!record || !record->wnd || !IsWindow(record->wnd)) {
        HINSTANCE instance = g_IDirector ? g_IDirector->GetInstance() : nullptr;
        HWND wnd = CreateWindowExA(0, kIconButtonClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, box.left,
                                   box.top, box.right - box.left, box.bottom - box.top, m_hWnd, nullptr, instance,
                                   nullptr);
        if (!wnd)
            return;
        // The window sizes itself to its button during this call, so its width may differ from the
        // box, and the next button is placed from the window's actual right edge.
        SendMessageA(wnd, WM_USER, 0, reinterpret_cast<LPARAM>(button));
        if (!record) {
            record = new WndRecord{wnd, button};
            m_WndList.push_back(record);
        } else {
            record->wnd = wnd;
        }
    }
    // A button that has a window keeps it as it is: the window may be a caller's own (sub-code 14).
    m_Row.push_back(new RowEntry{record, button->m_bShow == 1 ? 1L : 0L});
    ShowWindow(record->wnd, SW_HIDE);
}

// Centres the span from the first to the last shown button. With 661 available, a span of 261 and
// a first left of 18, the shift is 400 / 2 - 18 = 182. Hidden entries move too, which keeps their
// places relative to the rest for a later ShowMe.
void SOBJCommandBar::ReArrangeButton() {
    RowEntry* first = nullptr;
    RowEntry* last = nullptr;
    for (RowEntry* entry : m_Row) {
        if (!entry->shown || !IsWindow(entry->record->wnd))
            continue;
        if (!first)
            first = entry;
        last = entry;
    }
    if (first && last) {
        RECT a, b;
        GetWindowRect(first->record->wnd, &a);
        GetWindowRect(last->record->wnd, &b);
        int rowWidth = b.right - a.left;
        int available = HostMetric(kMetricRowWidth, 661);
        int dx = (available - rowWidth) / 2 - BarRect(first->record->wnd).left;
        for (RowEntry* entry : m_Row)
            MoveBy(entry->record->wnd, dx);
    }
    for (RowEntry* entry : m_Row) {
        if (entry->shown && IsWindow(entry->record->wnd))
            ShowWindow(entry->record->wnd, SW_SHOW);
    }
}

// Puts a hidden button back into the current row. It goes one gap to the right of the nearest
// shown button before it, and the buttons after it are pushed along. A button outside the row only
// causes a layout pass and returns 1.
long SOBJCommandBar::ShowMe(CommandBarObj* button) {
    WndRecord* record = RecordOf(button);
    long row = record ? RowIndexOf(record) : -1;
    if (row < 0) {
        ReLayout();
        return 1;
    }
    RowEntry* entry = m_Row[row];
    if (entry->shown)
        return 1;
    for (long i = row - 1; i >= 0; --i) {
        if (m_Row[i]->shown && IsWindow(m_Row[i]->record->wnd)) {
            RECT before = BarRect(m_Row[i]->record->wnd);
            RECT mine = BarRect(record->wnd);
            MoveBy(record->wnd, before.right + button->m_nGap - mine.left);
            break;
        }
    }
    ShowWindow(record->wnd, SW_SHOW);
    entry->shown = 1;
    for (size_t i = size_t(row) + 1; i < m_Row.size(); ++i) {
        if (!m_Row[i]->shown)
            continue;
        RECT mine = BarRect(record->wnd);
        RECT next = BarRect(m_Row[i]->record->wnd);
        // The shift is worked out once from the next shown button and applied to everything behind
        // this one. If this button ends at 110 and the next has a gap of 4 and a left of 60, all
        // of them move by 54.
        int dx = mine.right + m_Row[i]->record->button->m_nGap - next.left;
        for (size_t j = size_t(row) + 1; j < m_Row.size(); ++j)
            MoveBy(m_Row[j]->record->wnd, dx);
        break;
    }
    ReLayout();
    return 0;
}

// The reverse of ShowMe: the buttons behind close up on the nearest shown button before this one,
// or on this button's own left edge if there is none. With that neighbour ending at 100 and a next
// button with gap 4 at 200, they move by -96. The entry stays in the row so that ShowMe can find
// it.
long SOBJCommandBar::HideObject(CommandBarObj* button) {
    WndRecord* record = RecordOf(button);
    if (!record) {
        ReLayout();
        return 1;
    }
    if (IsWindow(record->wnd))
        ShowWindow(record->wnd, SW_HIDE);
    long row = RowIndexOf(record);
    if (row < 0) {
        ReLayout();
        return 1;
    }
    if (!m_Row[row]->shown)
        return 1;
    m_Row[row]->shown = 0;
    RECT mine = BarRect(record->wnd);
    int target = mine.left;
    for (long i = row - 1; i >= 0; --i) {
        if (m_Row[i]->shown && IsWindow(m_Row[i]->record->wnd)) {
            target = BarRect(m_Row[i]->record->wnd).right;
            break;
        }
    }
    for (size_t i = size_t(row) + 1; i < m_Row.size(); ++i) {
        if (!m_Row[i]->shown)
            continue;
        RECT next = BarRect(m_Row[i]->record->wnd);
        int dx = target + m_Row[i]->record->button->m_nGap - next.left;
        for (size_t j = size_t(row) + 1; j < m_Row.size(); ++j)
            MoveBy(m_Row[j]->record->wnd, dx);
        break;
    }
    ReLayout();
    return 0;
}

// Puts a window made by the caller in the button's place. The bar becomes its parent, and an
// earlier, different window of the button is destroyed. A button without a record gets one here
// but no row entry; ShowObject later finds the live window and uses it as it is.
void SOBJCommandBar::SetButtonWnd(CommandBarObj* button, HWND wnd) {
    if (!m_hWnd || !wnd || !IsWindow(wnd))
        return;
    RECT size;
    GetWindowRect(wnd, &size);
    int width = size.right - size.left, height = size.bottom - size.top;
    int top = HostMetric(kMetricButtonBottom, 23) - height;
    int left = HostMetric(kMetricButtonFirstLeft, 18);
    WndRecord* record = RecordOf(button);
    if (record) {
        long row = RowIndexOf(record);
        if (record->wnd && IsWindow(record->wnd) && record->wnd != wnd)
            DestroyWindow(record->wnd);
        for (long i = row - 1; i >= 0; --i) {
            if (m_Row[i]->shown && IsWindow(m_Row[i]->record->wnd)) {
                left = BarRect(m_Row[i]->record->wnd).right + button->m_nGap;
                break;
            }
        }
        // When the button is not in the row, row is -1 and this loop starts at the end, so nothing
        // is moved. Otherwise the buttons behind are shifted to follow the new window's width.
        for (size_t i = size_t(row < 0 ? m_Row.size() : row + 1); i < m_Row.size(); ++i) {
            if (!m_Row[i]->shown)
                continue;
            int dx = left + width + m_Row[i]->record->button->m_nGap - BarRect(m_Row[i]->record->wnd).left;
            for (size_t j = size_t(row) + 1; j < m_Row.size(); ++j)
                MoveBy(m_Row[j]->record->wnd, dx);
            break;
        }
        ReLayout();
    } else {
        ReLayout();
        record = new WndRecord{nullptr, button};
        m_WndList.push_back(record);
    }
    SetParent(wnd, m_hWnd);
    SetWindowPos(wnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    record->wnd = wnd;
}

// Offers a message to the listeners in the order they were added and stops at the first that
// answers CBR_CONSUMED. The walk uses a copy of the list because a listener may add or remove
// entries while it is being called; such changes count from the next message on.
long SOBJCommandBar::FilterMsg(CmdMsg* message, long flag) {
    if (m_Listeners.empty())
        return 1;
    long answer = 1;
    std::vector<SharedObj*> listeners = m_Listeners;
    for (SharedObj* listener : listeners) {
        answer = listener->Interface(IFM_CMDBAR, CBS_FILTER, AsLong(message), flag);
        if (answer == CBR_CONSUMED)
            return answer;
    }
    return answer;
}

void SOBJCommandBar::Refreshutton(CommandBarObj* button) {
    WndRecord* record = RecordOf(button);
    if (record && record->wnd && IsWindow(record->wnd)) {
        InvalidateRect(record->wnd, nullptr, TRUE);
        UpdateWindow(record->wnd);
    }
}

std::vector<HWND> SOBJCommandBar::RowWindows() {
    std::vector<HWND> windows;
    for (RowEntry* entry : m_Row)
        windows.push_back(entry->record->wnd);
    return windows;
}

long SOBJCommandBar::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    if (message == IFM_RELAYOUT) {
        ReLayout();
        return 1;
    }
    if (message == IFM_SKINCHANGE)
        return IFR_NOTHANDLED;
    if (message != IFM_CMDBAR)
        return AutoHideObj::InterfaceSelf(message, subCode, param1, param2);
    auto* key = FromLong<Cmd_Data>(param1);
    auto* button = FromLong<CommandBarObj>(param1);
    // param1 is read as a key only where the sub-code passes one. For 1, 2, 4 and 6 it is a
    // button, for 26 and 27 a listener and for 18 a switch, and reading any of these as a Cmd_Data
    // would look up nonsense.
    CommandBarObj* byKey = key && subCode != 1 && subCode != 2 && subCode != 4 && subCode != 6 && subCode != 26 &&
                                   subCode != 27 && subCode != 18
                               ? FindSharedObj(*key)
                               : nullptr;
    auto repaintVisible = [](HWND wnd) {
        if (wnd && IsWindowVisible(wnd)) {
            InvalidateRect(wnd, nullptr, TRUE);
            UpdateWindow(wnd);
        }
    };
    switch (subCode) {
    case 0: {
        if (!key)
            return 1;
        if (!g_IDirector || !g_IDirector->GetModule(key->nOwnerID))
            return 0;
        // This test comes before the button is made, so RegisterSObj finds no duplicate of the new
        // one.
        if (byKey)
            return 1;
        auto* made = new (std::nothrow) CommandBarObj(*key);
        if (!made)
            return 1;
        return RegisterSObj(made);
    }
    case 1:
        if (!button)
            return 1;
        // The bar takes the button over whatever the outcome: a duplicate is deleted, and the
        // caller must not use its pointer after a return of 1.
        if (RegisterSObj(button)) {
            delete button;
            return 1;
        }
        return 0;
    case 2:
        return UnregisterSObj(button);
    case 3:
        return byKey ? UnregisterSObj(byKey) : 1;
    case 4:
    case 5: {
        CommandBarObj* target = subCode == 4 ? button : byKey;
        if (!target || target->m_bShow)
            return 1;
        // The wish is recorded before ShowMe runs, so a button of another module, which has no
        // place in the row now, appears once SwitchModule brings its module up.
        target->m_bShow = 1;
        return ShowMe(target);
    }
    case 6:
    case 7: {
        CommandBarObj* target = subCode == 6 ? button : byKey;
        if (!target || !target->m_bShow)
            return 1;
        target->m_bShow = 0;
        return HideObject(target);
    }
    case 10:
        if (!byKey)
            return 1;
        byKey->Interface(IFM_CMDBAR, 10, param2, 0);
        if (WndRecord* record = RecordOf(byKey))
            repaintVisible(record->wnd);
        return 0;
    case 14:
        if (byKey)
            SetButtonWnd(byKey, reinterpret_cast<HWND>(param2));
        return IFR_NOTHANDLED;
    case 18:
        // With param1 at 0 this only reports whether the bar is pinned. Otherwise param2 chooses
        // between pinned and auto-hide, and the status bar is told to lay itself out again.
        if (param1 == 0)
            return GetAHState() == AH_PINNED ? 1 : 0;
        SetAHState(param2 ? AH_PINNED : AH_AUTO_SHOWN);
        InterfaceOBJ(SOBJID_STATUSBAR, IFM_RELAYOUT, 0, 0, 0);
        return IFR_NOTHANDLED;
    case 19:
    case 21:
    case 25:
        if (!byKey)
            return 1;
        byKey->Interface(IFM_CMDBAR, subCode, param2, 0);
        return 0;
    case 26:
        // A listener is held once, so repeated registration does not make it see a message twice.
        // The bar does not own listeners, and one must be removed with 27 before it is destroyed.
        if (param1 && std::find(m_Listeners.begin(), m_Listeners.end(), FromLong<SharedObj>(param1)) ==
                          m_Listeners.end())
            m_Listeners.push_back(FromLong<SharedObj>(param1));
        return IFR_NOTHANDLED;
    case 27:
        m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), FromLong<SharedObj>(param1)),
                          m_Listeners.end());
        return IFR_NOTHANDLED;
    case 29:
    case 30:
        if (!byKey)
            return 1;
        byKey->Interface(IFM_CMDBAR, subCode, param2, 0);
        if (WndRecord* record = RecordOf(byKey))
            repaintVisible(record->wnd);
        return 0;
    case 33:
        if (!key)
            return 1;
        // An unknown button gives IFR_NOTHANDLED here, where most of the other keyed sub-codes
        // give 1, so a caller can tell it from a missing key.
        if (!byKey)
            return IFR_NOTHANDLED;
        return byKey->Interface(IFM_CMDBAR, CBS_PRESS, param2, 0);
    default:
        return AutoHideObj::InterfaceSelf(message, subCode, param1, param2);
    }
}
