/*
 * Runs the strip across the top of the main window: background, title picture, window buttons and
 * moving the window by dragging. The constructor loads the pictures, FinishLoad creates the strip,
 * a hidden drag window and the button pane, and ReLayout places strip and pane. WndTitleBarProc
 * sends mouse messages near the edges to the main window and gives other presses to DealAsDragMsg,
 * which starts a drag in WndTitleDragProc. Button clicks and double clicks on the strip end in
 * ButtonNotifier. The title pictures and menu lengths are module-wide, and an object's destructor
 * frees the pictures.
 */
#include "TitleBar.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "HostAccess.h"
#include "OrloExtention.h"
#include "StatusBar.h"
#include "orlo/OrloDLL.h"

using namespace commons;

namespace {

constexpr long kTitleString = 145;
constexpr long kTitleFont = 0;
constexpr long kTipMinimise = 109, kTipMaximise = 110, kTipRestore = 111, kTipClose = 112;
constexpr int kTitleTop = 3;
// How close to the main window's edges a press goes to its resize frame.
constexpr int kSideReach = 10;
constexpr int kTopReach = 6;

// The title picture, blended once over its plate, shared by the module.
HGLOBAL m_TitleDib = nullptr;
HGLOBAL m_TitleMask = nullptr;
HGLOBAL m_TitleTextBack = nullptr;
// The blended result that Paint draws; it stays null if one of the three source pictures is
// missing.
HGLOBAL m_TitleTextDib = nullptr;
int m_TitleDibWidth = 0;
int m_TitleDibHeight = 0;
// For each module group, the x that the title picture must not start left of. FinishLoad fills in
// an estimate from host strings; SetTitleLength may replace it once per group, which the flags
// below record.
long m_MinMenuLength_GETPHOTO = 0, m_MinMenuLength_EDIT = 0, m_MinMenuLength_PROJECT = 0;
bool m_bHaveSet_GETPHOTO = false, m_bHaveSet_EDIT = false, m_bHaveSet_PROJECT = false;

enum class Group { GetPhoto, Edit, Project };

// Modules 1 and 11 form one group and 9 another; any other number, including 0 for no current
// module, falls into Edit.
Group groupOf(long module) {
    if (module == 1 || module == 11)
        return Group::GetPhoto;
    return module == 9 ? Group::Project : Group::Edit;
}

long currentModule() {
    Module* module = g_IDirector ? g_IDirector->GetCurModule() : nullptr;
    return module ? module->GetRegID() : 0;
}

int textWidth(const std::string& text, long fontId) {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateHostFont(fontId);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    if (old)
        SelectObject(dc, old);
    if (font)
        DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

// State of the drag window, kept in its GWLP_USERDATA: allocated by the first WM_USER and freed on
// WM_DESTROY.
struct DragRecord {
    SOBJTitleBar* bar = nullptr;
    bool dragging = false;
    LPARAM pressed = 0;
    long savedState = AH_HIDDEN;
};

// The order matters: row b fills views b * 3 to b * 3 + 2, and the slot table in FinishLoad counts
// on that. Picture names count from 1, so "windowclose2" (row 2) goes into view 7.
const char* const kButtonPictures[4] = {"windowback", "windoworg", "windowclose", "windowfull"};

}  // namespace

LRESULT CALLBACK WndTitleDragProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT CALLBACK WndTitleBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = reinterpret_cast<SOBJTitleBar*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT:
        if (bar)
            bar->Paint(hwnd);
        else
            ValidateRect(hwnd, nullptr);
        return 0;
    case WM_SIZE:
    case WM_NCPAINT:
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        HWND main = MainWnd();
        if (main) {
            POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            MapWindowPoints(hwnd, main, &point, 1);
            RECT client;
            GetClientRect(main, &client);
            // The edge bands win over dragging. In a client area 800 wide, x from 0 to 10 or from
            // 790 to 799, or y from 0 to 5, goes to the main window in its own coordinates and no
            // drag starts.
            if ((point.x >= client.left && point.x <= client.left + kSideReach) ||
                (point.x >= client.right - kSideReach && point.x < client.right) ||
                (point.y >= client.top && point.y < client.top + kTopReach)) {
                SendMessageA(main, message, wParam, MAKELPARAM(point.x, point.y));
                return 0;
            }
        }
        if (bar)
            bar->DealAsDragMsg(hwnd, message, wParam, lParam);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (bar)
            bar->DealAsDragMsg(hwnd, message, wParam, lParam);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// Reached in two ways: DealAsDragMsg calls it directly with the press, and once SetCapture has run
// Windows delivers the moves and the release to the drag window itself.
LRESULT CALLBACK WndTitleDragProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* record = reinterpret_cast<DragRecord*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    HWND main = MainWnd();
    switch (message) {
    case WM_USER:
        if (!record) {
            record = new DragRecord;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
        }
        record->bar = reinterpret_cast<SOBJTitleBar*>(lParam);
        record->dragging = false;
        return 0;
    case WM_LBUTTONDOWN:
        if (record && record->bar && main && !IsZoomed(main)) {
            record->dragging = true;
            record->pressed = lParam;
            // Read before the bar is pinned, as WM_CAPTURECHANGED puts this state back.
            record->savedState = record->bar->GetAHState();
            record->bar->SetAHState(AH_PINNED);
            RECT work;
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
            ClipCursor(&work);
            SetCapture(hwnd);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (record && record->dragging && GetCapture() == hwnd && main) {
            // The drag window is a child of the main window and moves with it, so the pressed
            // point never needs updating. Pressed at x 100 and now at 107, dx is 7; once the
            // window has moved by 7 the cursor reads 100 again.
            int dx = GET_X_LPARAM(lParam) - GET_X_LPARAM(record->pressed);
            int dy = GET_Y_LPARAM(lParam) - GET_Y_LPARAM(record->pressed);
            if (dx || dy) {
                RECT window;
                GetWindowRect(main, &window);
                SetWindowPos(main, nullptr, window.left + dx, window.top + dy, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        // Only lets go of the capture. The WM_CAPTURECHANGED this causes does the cleaning up, so
        // a capture lost in some other way ends the drag just the same.
        if (record && record->dragging)
            ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        if (record && record->dragging) {
            ClipCursor(nullptr);
            record->dragging = false;
            record->bar->SetAHState(record->savedState);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        // Plays a click on m_OrgBtn. The notifier treats m_OrgBtn and m_FullBtn alike and asks
        // IsZoomed, so this maximises or restores as needed.
        if (record && record->bar)
            SOBJTitleBar::ButtonNotifier(&record->bar->m_OrgBtn, GBS_PRESSED, GBS_HOT);
        return 0;
    case WM_DESTROY:
        delete record;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

SOBJTitleBar::SOBJTitleBar() {
    // The destructor sets these handles to null, so a title bar made later loads the pictures
    // anew.
    if (!m_TitleDib) {
        m_TitleDib = OpenDIB("titletext.bmp");
        m_TitleMask = OpenDIB("titletextm.bmp");
        m_TitleTextBack = OpenDIB("titletextback.bmp");
        OrloDibGetSize(m_TitleDib, &m_TitleDibWidth, &m_TitleDibHeight);
        if (m_TitleTextBack && m_TitleDib && m_TitleMask) {
            m_TitleTextDib = OrloDibDuplicate(m_TitleTextBack);
            COrloExtention::ConvertByHollowMask2(m_TitleTextDib, m_TitleMask, m_TitleDib, 0, 0);
        }
    }
    m_hBackColor = OpenDIB("backcolor.bmp");
    m_hBackColorMask = OpenDIB("backcolorm.bmp");
    m_bResample = 1;
    m_pSkinRelay = new SkinMessageObj(this);
}

SOBJTitleBar::~SOBJTitleBar() {
    delete m_pSkinRelay;
    FreeDib(m_hBackColor);
    FreeDib(m_hBackColorMask);
    for (HGLOBAL* dib : {&m_TitleDib, &m_TitleMask, &m_TitleTextBack, &m_TitleTextDib}) {
        FreeDib(*dib);
        *dib = nullptr;
    }
    m_bHaveSet_GETPHOTO = m_bHaveSet_EDIT = m_bHaveSet_PROJECT = false;
    // The windows are not destroyed here, so their pointers back to this object are cleared;
    // WndTitleBarProc checks for null.
    if (m_hWnd && IsWindow(m_hWnd))
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    if (m_hButtonPane && IsWindow(m_hButtonPane))
        SetWindowLongPtrA(m_hButtonPane, kGViewLong, 0);
    // The button views share the buttons' windows; those go with the buttons.
    for (GView& view : m_ButtonViews)
        view.m_hWnd = nullptr;
    EndAutoHide();
}

long SOBJTitleBar::GetRegID() { return SOBJID_TITLEBAR; }

int SOBJTitleBar::GetHeight() { return HostMetric(kMetricTitleHeight, 25); }

void SOBJTitleBar::LoadButtonViews() {
    for (int b = 0; b < 4; ++b) {
        for (int p = 0; p < 3; ++p) {
            std::string name = std::string(kButtonPictures[b]) + std::to_string(p + 1);
            SetGViewDibs(&m_ButtonViews[b * 3 + p], name.c_str(), 1);
        }
    }
}

void SOBJTitleBar::FinishLoad() {
    HWND main = MainWnd();
    HINSTANCE instance = g_IDirector ? g_IDirector->GetInstance() : nullptr;
    HostString(kTitleString, m_szTitle);
    char part[kTextSize];
    std::string joined;
    // The joined text grows from group to group: strings 115 to 118 for GETPHOTO, 147 added for
    // EDIT, then 148 for PROJECT. Each length is the width of the text so far plus 30 pixels, so
    // 200 pixels of text give 230.
    for (long id : {115L, 116L, 117L, 118L}) {
        HostString(id, part);
        joined += part;
    }
    m_MinMenuLength_GETPHOTO = textWidth(joined, kTitleFont) + 30;
    HostString(147, part);
    joined += part;
    m_MinMenuLength_EDIT = textWidth(joined, kTitleFont) + 30;
    HostString(148, part);
    joined += part;
    m_MinMenuLength_PROJECT = textWidth(joined, kTitleFont) + 30;

    if (!m_hDragWnd) {
        m_hDragWnd = CreateWindowExA(0, "Static", nullptr, WS_CHILD, 0, 0, 1, 1, main, nullptr, instance, nullptr);
        if (m_hDragWnd) {
            // The procedure is replaced before WM_USER is sent, since it is WndTitleDragProc that
            // stores the bar's pointer.
            SetWindowLongPtrA(m_hDragWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndTitleDragProc));
            SendMessageA(m_hDragWnd, WM_USER, 0, reinterpret_cast<LPARAM>(this));
        }
    }
    if (!m_hWnd) {
        m_hWnd = CreateWindowExA(0, "Static", nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 1, 1,
                                 main, nullptr, instance, nullptr);
        if (m_hWnd) {
            SetGViewDibs(this, "titlebar_backcolor", 0);
            // Set before the procedure is swapped, so that WndTitleBarProc finds the bar from its
            // first message on.
            SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndTitleBarProc));
            AdjustWndSize();
        }
    }
    if (!m_hWnd)
        return;
    if (!m_hButtonPane) {
        m_hButtonPane = m_PaneView.CreateWndIfNo(WS_CHILD | WS_VISIBLE, main, 0, 0, kPaneWidth, kPaneHeight);
        if (m_hButtonPane) {
            SetWindowPos(m_hButtonPane, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            // The cast picks the BarPicture part, whose address can differ from the object's own
            // in a class with several bases. Whoever reads the slot has to take it as a BarPicture
            // pointer.
            SetWindowLongPtrA(m_hButtonPane, kGViewLong, reinterpret_cast<LONG_PTR>(static_cast<BarPicture*>(this)));
            SetWindowLongPtrA(m_hButtonPane, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_hWnd));
            SetWindowLongPtrA(m_hButtonPane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndGBExtProc));
            m_PaneView.m_bResample = 1;
        }
    }
    if (m_hButtonPane) {
        LoadButtonViews();
        struct Slot {
            GButton* button;
            HWND* wnd;
            int x;
            int views;
        };
        // Each row gives a button, its window, its x in the pane and the first of its three views.
        // m_OrgBtn and m_FullBtn share x 20, as ShowStateButton shows just one of them.
        const Slot slots[] = {{&m_MinBtn, &m_hMinWnd, 0, 0},
                              {&m_OrgBtn, &m_hOrgWnd, 20, 3},
                              {&m_CloseBtn, &m_hCloseWnd, 40, 6},
                              {&m_FullBtn, &m_hFullWnd, 20, 9}};
        for (const Slot& slot : slots) {
            if (*slot.wnd)
                continue;
            *slot.wnd = slot.button->CreateWndIfNo(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                                   m_hButtonPane, slot.x, 0, 1, 1);
            if (!*slot.wnd)
                continue;
            for (int p = 0; p < 3; ++p)
                m_ButtonViews[slot.views + p].m_hWnd = *slot.wnd;
            m_ButtonViews[slot.views].AdjustWndSize();
            // Picture 1 serves both the normal and the pressed-out state, 2 the hot one and 3 the
            // pressed one.
            slot.button->SetViews(GBS_NORMAL, &m_ButtonViews[slot.views]);
            slot.button->SetViews(GBS_PRESSEDOUT, &m_ButtonViews[slot.views]);
            slot.button->SetViews(GBS_HOT, &m_ButtonViews[slot.views + 1]);
            slot.button->SetViews(GBS_PRESSED, &m_ButtonViews[slot.views + 2]);
            // ButtonNotifier is static and finds its bar through this value, so it is set before
            // the notifier.
            slot.button->SetUserCon(reinterpret_cast<long>(this));
            slot.button->SetGBProc(ButtonNotifier);
        }
        // Only the button that fits the window's state shows.
        ShowStateButton();
        if (m_hBackColor && m_hBackColorMask) {
            for (GView& view : m_ButtonViews) {
                if (view.m_pParent)
                    continue;
                view.SetParentMaskDib(OrloDibDuplicate(m_hBackColorMask));
                view.SetParentForeDib(OrloDibDuplicate(m_hBackColor));
                view.m_bResample = 1;
            }
        }
    }
    KeepButtonsClearOfTitle();
    if (GetAHState() == AH_HIDDEN)
        SetAHState(AH_PINNED);
}

void SOBJTitleBar::ShowStateButton() {
    HWND main = MainWnd();
    // A minimised window does not count as zoomed even if it will come back maximised, so the
    // buttons are left alone until then.
    if (!main || !m_hOrgWnd || !m_hFullWnd || IsIconic(main))
        return;
    bool zoomed = IsZoomed(main);
    ShowWindow(zoomed ? m_hOrgWnd : m_hFullWnd, SW_HIDE);
    ShowWindow(zoomed ? m_hFullWnd : m_hOrgWnd, SW_SHOW);
}

void SOBJTitleBar::KeepButtonsClearOfTitle() {
    // The picture sits centred, or right of the current module group's menu; the
    // button pane takes its width and 10 pixels from the right edge.
    constexpr int kGap = 4;
    int buttons = kPaneWidth + 10;
    long menus = std::max({m_MinMenuLength_GETPHOTO, m_MinMenuLength_EDIT, m_MinMenuLength_PROJECT});
    // The first term is for a centred picture, which needs the button space on both sides, the
    // second for one pushed right by the menus. With a picture 200 wide and menus of 300 the terms
    // are 340 and 570, so the least width is 574. The picture then ends at 500 and the pane starts
    // at 504.
    int32_t least[2] = {std::max<int32_t>(m_TitleDibWidth + 2 * buttons, int32_t(menus) + m_TitleDibWidth + buttons) +
                            kGap,
                        0};
    InterfaceOBJ(SOBJID_MINSIZE, 1, 0, reinterpret_cast<long>(least), 0);
}

void SOBJTitleBar::ReLayout() {
    HWND main = MainWnd();
    if (!m_hWnd || !main)
        return;
    RECT client;
    GetClientRect(main, &client);
    SetWindowPos(m_hWnd, nullptr, 0, 0, client.right, GetHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
    // At a client width of 800 the pane runs from 730 to 790.
    if (m_hButtonPane)
        SetWindowPos(m_hButtonPane, nullptr, client.right - kPaneWidth - 10, 6, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // However the window's state changed (a button, a double click, the window manager), the button follows it.
    ShowStateButton();
    RECT zone = {0, 0, client.right, GetHeight()};
    m_rShowZone = zone;
    m_rKeepZone = zone;
    UpdateWindow(m_hWnd);
    if (m_hButtonPane)
        UpdateWindow(m_hButtonPane);
}

void SOBJTitleBar::Repaint() {
    if (!m_hWnd)
        return;
    InvalidateRect(m_hWnd, nullptr, FALSE);
    UpdateWindow(m_hWnd);
}

void SOBJTitleBar::DoSkinChange() {
    LoadButtonViews();
    for (int b = 0; b < 4; ++b)
        m_ButtonViews[b * 3].AdjustWndSize();
    for (HWND wnd : {m_hMinWnd, m_hOrgWnd, m_hCloseWnd, m_hFullWnd}) {
        if (wnd) {
            InvalidateRect(wnd, nullptr, TRUE);
            UpdateWindow(wnd);
        }
    }
    ReLayout();
}

long SOBJTitleBar::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    switch (message) {
    case 1:
        // Only sub-code 0 with a non-null pointer is taken here; otherwise the message goes on to
        // AutoHideObj. The text is kept for message 2, while Paint draws the title picture.
        if (subCode == 0 && param1) {
            CopyText(m_szTitle, kTextSize, FromLong<const char>(param1));
            Repaint();
            return 0;
        }
        break;
    case 2:
        if (subCode == 0 && param1) {
            // The caller's buffer needs room for kTextSize bytes, the longest title with its NUL.
            std::strcpy(FromLong<char>(param1), m_szTitle);
            return 0;
        }
        break;
    case 3:
        if (!m_hWnd)
            return IFR_NOTHANDLED;
        Repaint();
        return 0;
    case IFM_RELAYOUT:
        ReLayout();
        return 0;
    case IFM_SKINCHANGE:
        DoSkinChange();
        return IFR_NOTHANDLED;
    default:
        break;
    }
    return AutoHideObj::InterfaceSelf(message, subCode, param1, param2);
}

// Only the first call for a group counts: a length of 250 is stored as 254, and later lengths are
// ignored. With no current module the call counts for Edit.
void SOBJTitleBar::SetTitleLength(long length) {
    Group group = groupOf(currentModule());
    bool* set = group == Group::GetPhoto ? &m_bHaveSet_GETPHOTO
                : group == Group::Project ? &m_bHaveSet_PROJECT
                                          : &m_bHaveSet_EDIT;
    long* least = group == Group::GetPhoto ? &m_MinMenuLength_GETPHOTO
                  : group == Group::Project ? &m_MinMenuLength_PROJECT
                                            : &m_MinMenuLength_EDIT;
    if (*set)
        return;
    *set = true;
    *least = length + 4;
    Repaint();
}

// Centred unless that would run into the menus. In a client width of 800 a picture 200 wide
// centres at 300; a least value of 254 leaves it there, one of 350 moves it to 350. With no
// current module the menus are not considered.
int SOBJTitleBar::TitlePictureX() {
    RECT client = {};
    if (m_hWnd)
        GetClientRect(m_hWnd, &client);
    int centred = (client.right - m_TitleDibWidth) / 2;
    long module = currentModule();
    if (!module)
        return centred;
    Group group = groupOf(module);
    long least = group == Group::GetPhoto ? m_MinMenuLength_GETPHOTO
                 : group == Group::Project ? m_MinMenuLength_PROJECT
                                           : m_MinMenuLength_EDIT;
    return std::max<int>(int(least), centred);
}

void SOBJTitleBar::Paint(HWND hwnd) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    HGDIOBJ old = SelectObject(memory, bitmap);
    PAINTSTRUCT offscreen = paint;
    offscreen.hdc = memory;
    // Without a skin background from the host the window stays as the system painted it.
    if (DrawOnWnd(&offscreen))
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    // Drawn straight onto the window after the background, so it appears even when DrawOnWnd drew
    // nothing.
    if (m_TitleTextDib) {
        int x = TitlePictureX();
        RECT place = {x, kTitleTop, x + m_TitleDibWidth, kTitleTop + m_TitleDibHeight};
        OrloDibDisplay(dc, &place, m_TitleTextDib, 0, 0, 0);
    }
    EndPaint(hwnd, &paint);
}

void SOBJTitleBar::DealAsDragMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) || !m_hDragWnd)
        return;
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // WndTitleDragProc compares later moves, which arrive in the drag window's coordinates, with
    // this point.
    MapWindowPoints(hwnd, m_hDragWnd, &point, 1);
    WndTitleDragProc(m_hDragWnd, message, wParam, MAKELPARAM(point.x, point.y));
}

// Sorts a button's state change into a click (to hot from pressed or pressed-out), the pointer
// coming in, and the pointer leaving. The click test comes first, as pressed-out to hot would also
// pass for coming in. Going from hot to pressed does nothing.
void SOBJTitleBar::ButtonNotifier(GButton* button, GBSTATE previous, GBSTATE current) {
    auto* bar = reinterpret_cast<SOBJTitleBar*>(button->GetUserCon());
    HWND main = MainWnd();
    if (!bar || !main)
        return;
    bool wasIn = previous == GBS_HOT || previous == GBS_PRESSED;
    bool isIn = current == GBS_HOT || current == GBS_PRESSED;
    if (current == GBS_HOT && (previous == GBS_PRESSEDOUT || previous == GBS_PRESSED)) {
        InterfaceOBJ(SOBJID_SCREENTIPS, 2, 0, 0, 0);
        if (button == &bar->m_MinBtn) {
            ShowWindow(main, SW_MINIMIZE);
        } else if (button == &bar->m_OrgBtn || button == &bar->m_FullBtn) {
            if (IsZoomed(main)) {
                ShowWindow(main, SW_SHOWNORMAL);
                ShowWindow(bar->m_hOrgWnd, SW_SHOW);
                ShowWindow(bar->m_hFullWnd, SW_HIDE);
            } else {
                ShowWindow(main, SW_SHOWMAXIMIZED);
                ShowWindow(bar->m_hOrgWnd, SW_HIDE);
                ShowWindow(bar->m_hFullWnd, SW_SHOW);
            }
        } else if (button == &bar->m_CloseBtn) {
            if (currentModule() == 9)
                InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE2, 1, 6, 1);
            // Posted, not sent, so this notifier can return before the main window handles the
            // close.
            PostMessageA(main, WM_CLOSE, 0, 0);
        }
    } else if (isIn && !wasIn) {
        if (IsIconic(main)) {
            InterfaceOBJ(SOBJID_SCREENTIPS, 2, 0, 0, 0);
            return;
        }
        long id = button == &bar->m_MinBtn     ? kTipMinimise
                  : button == &bar->m_CloseBtn ? kTipClose
                  : IsZoomed(main)             ? kTipRestore
                                               : kTipMaximise;
        char tip[kTextSize];
        HostString(id, tip);
        // An empty host string gives no tip. The text is a local array, so the receiver can use
        // the pointer only during the call.
        if (tip[0])
            InterfaceOBJ(SOBJID_SCREENTIPS, 1, 0, AsLong(tip), 0);
    } else if (wasIn && !isIn) {
        InterfaceOBJ(SOBJID_SCREENTIPS, 2, 0, 0, 0);
    }
}
