// The text panel's own windows: the colour swatch, the colour-grid pop-up
// and the in-place editor.
#include "project_engine/ColorGridTable.h"
#include "project_engine/TextLayer.h"
#include "project_engine/TextPanel.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kCursorColour = 5906;
constexpr int kGridDialog = 5907;
constexpr int kGridBitmap = 5909;
// Width in pixels of the rim where a release neither picks a colour nor closes the pop-up.
constexpr int kGridBorder = 5;
constexpr COLORREF kEditBackground = 0xDFD7D3;
constexpr char kSwatchClass[] = "TextColorSwatch";
constexpr char kEditViewClass[] = "EditView";

std::unique_ptr<ScrollTextWnd> g_editor;
// Not owned: whoever registers a swatch here keeps it, and the swatch's destructor takes itself
// out.
ColorSwatchWnd* g_swatch = nullptr;

HCURSOR colourCursor() {
    HCURSOR c = ResLibrary::LoadCursor(kCursorColour);
    return c ? c : LoadCursorA(nullptr, IDC_ARROW);
}

bool registerClass(const char* name, WNDPROC proc, HBRUSH background) {
    WNDCLASSA wc{};
    HINSTANCE instance = ResLibrary::Instance();
    // A class already registered under the name is taken as it is, so the panel can be opened
    // again; `proc` and `background` count only when the class is new.
    if (GetClassInfoA(instance, name, &wc))
        return true;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

// A visible child window of the class on the rectangle, its object in GWLP_USERDATA.
HWND createChild(const char* className, const char* title, HWND parent, const RECT& rect, void* self) {
    // The object pointer is stored only after CreateWindowExA returns, so messages sent during
    // creation find a null pointer and the window procedures must cope with it.
    HWND hwnd = CreateWindowExA(0, className, title, WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                                ResLibrary::Instance(), nullptr);
    if (hwnd)
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return hwnd;
}

}  // namespace

// ---- colour grid ----

int ColorGridHit(int x, int y, COLORREF* colour) {
    // Returns -1 outside the pop-up, 0 on its rim and 1 inside; `colour` is written only in the
    // last case and may be null.
    if (x < 0 || y < 0 || x >= kColorGridWidth || y >= kColorGridHeight)
        return -1;
    if (x < kGridBorder || y < kGridBorder || x >= kColorGridWidth - kGridBorder ||
        y >= kColorGridHeight - kGridBorder)
        return 0;
    // Each cell covers a full pitch in both directions, so a spot just right of or below a swatch
    // still counts as that cell.
    const int column = (x - kColorGridOrigin) / kColorGridPitch;
    const int row = (y - kColorGridOrigin) / kColorGridPitch;
    // Past the last column or row the answer is white and still a hit. The table runs row by row:
    // row 2, column 3 is entry 2 * kColorGridColumns + 3.
    const COLORREF c = column < kColorGridColumns && row < kColorGridRows
                           ? COLORREF(ColorGridTable[row * kColorGridColumns + column])
                           : 0xFFFFFF;
    if (colour)
        *colour = c;
    return 1;
}

namespace {

// State of the single pop-up; a null `hwnd` means none is open. `pressed` makes a release pick a
// colour only after a button-down has reached the pop-up, and `closing` stops closeGrid from
// running inside itself.
struct GridState {
    HWND hwnd = nullptr;
    HWND swatch = nullptr;
    bool pressed = false;
    bool closing = false;
};
GridState g_grid;

void closeGrid() {
    if (!g_grid.hwnd || g_grid.closing)
        return;
    g_grid.closing = true;
    if (GetCapture() == g_grid.hwnd)
        ReleaseCapture();
    HWND hwnd = g_grid.hwnd;
    // DestroyWindow can send WM_KILLFOCUS back to gridProc, which calls closeGrid again; the
    // cleared handle and the `closing` flag end that inner call at once.
    g_grid.hwnd = nullptr;
    DestroyWindow(hwnd);
    const COLORREF colour = TextFontState::Instance().colour;
    // Runs with or without a pick; without one it sets the colour that was current already.
    SetColorFromGrid(colour);
    if (ColorSwatchWnd* swatch = TextSwatch())
        swatch->SetColour(colour);
    if (ScrollTextWnd* editor = TextEditor())
        editor->ScrollToEnd();
    g_grid = {};
}

void paintGrid(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (HBITMAP bitmap = LoadBitmapA(ResLibrary::Instance(), MAKEINTRESOURCEA(kGridBitmap))) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(dc, 0, 0, kColorGridWidth, kColorGridHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
    }
    const COLORREF current = TextFontState::Instance().colour;
    for (int i = 0; i < kColorGridRows * kColorGridColumns; ++i) {
        // Marks only the first cell with the current colour; a colour that isn't in the table gets
        // no mark. For i = kColorGridColumns + 2 the cell is in row 1, column 2.
        if (COLORREF(ColorGridTable[i]) != current)
            continue;
        const int x = kColorGridOrigin + kColorGridPitch * (i % kColorGridColumns);
        const int y = kColorGridOrigin + kColorGridPitch * (i / kColorGridColumns);
        RECT outer{x, y, x + 14, y + 14}, inner{x + 1, y + 1, x + 13, y + 13};
        FrameRect(dc, &outer, HBRUSH(GetStockObject(WHITE_BRUSH)));
        FrameRect(dc, &inner, HBRUSH(GetStockObject(BLACK_BRUSH)));
        break;
    }
    EndPaint(hwnd, &ps);
}

INT_PTR CALLBACK gridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // Set here and not from CreateDialogParamA's result, because closeGrid needs it if the
        // focus is lost before that call returns.
        g_grid.hwnd = hwnd;
        RECT s{};
        GetWindowRect(g_grid.swatch, &s);
        // The pop-up's right edge lines up with the swatch's: a swatch ending at 500 and a 200
        // wide grid would give a left edge of 300.
        SetWindowPos(hwnd, nullptr, s.right - kColorGridWidth, s.top, kColorGridWidth, kColorGridHeight,
                     SWP_NOZORDER | SWP_SHOWWINDOW);
        SetFocus(hwnd);
        // With the mouse captured, clicks on the program's other windows arrive here too, and
        // ColorGridHit answers -1 for them.
        SetCapture(hwnd);
        // FALSE tells the dialog manager to leave the focus where SetFocus put it.
        return FALSE;
    }
    case WM_PAINT:
        paintGrid(hwnd);
        return TRUE;
    case WM_MOUSEMOVE: {
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        SetCursor(ColorGridHit(x, y, nullptr) == 1 ? colourCursor() : LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    }
    case WM_LBUTTONDOWN:
        g_grid.pressed = true;
        return TRUE;
    case WM_LBUTTONUP: {
        COLORREF picked = 0;
        const int hit = ColorGridHit(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), &picked);
        // Letting go outside closes without a new colour; on the rim, or inside without a press
        // before, the pop-up stays open.
        if (hit < 0) {
            closeGrid();
        } else if (hit == 1 && g_grid.pressed) {
            TextFontState& state = TextFontState::Instance();
            state.previousColour = state.colour;
            state.colour = picked;
            closeGrid();
        }
        return TRUE;
    }
    case WM_KILLFOCUS:
        if (HWND(wParam) != hwnd)
            closeGrid();
        return TRUE;
    case WM_CAPTURECHANGED:
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

HWND ColorGridPopup::Open(HWND swatch) {
    if (g_grid.hwnd)
        return g_grid.hwnd;
    g_grid = {};
    // Must be in place before the dialog is created, since WM_INITDIALOG runs inside
    // CreateDialogParamA and reads the swatch's position.
    g_grid.swatch = swatch;
    HWND owner = GetAncestor(swatch, GA_ROOT);
    HWND hwnd = CreateDialogParamA(ResLibrary::Instance(), MAKEINTRESOURCEA(kGridDialog), owner, &gridProc, 0);
    if (!hwnd)
        g_grid = {};
    return hwnd;
}

HWND ColorGridPopup::Window() { return g_grid.hwnd; }

// ---- colour swatch ----

ColorSwatchWnd* TextSwatch() { return g_swatch; }
void SetTextSwatch(ColorSwatchWnd* swatch) { g_swatch = swatch; }

ColorSwatchWnd::~ColorSwatchWnd() {
    if (g_swatch == this)
        g_swatch = nullptr;
    if (hwnd_ && IsWindow(hwnd_)) {
        // Detaches the object first, so messages sent while the window is destroyed don't reach a
        // dying swatch. The IsWindow test covers a parent that has already destroyed its child.
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

HWND ColorSwatchWnd::Create(HWND parent, const RECT& rect) {
    if (!registerClass(kSwatchClass, &Proc, HBRUSH(GetStockObject(NULL_BRUSH))))
        return nullptr;
    hwnd_ = createChild(kSwatchClass, "ColorWnd", parent, rect, this);
    return hwnd_;
}

void ColorSwatchWnd::SetColour(COLORREF colour) {
    colour_ = colour;
    if (hwnd_ && IsWindow(hwnd_))
        InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT CALLBACK ColorSwatchWnd::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ColorSwatchWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH brush = CreateSolidBrush(self ? self->colour_ : 0);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        // With a null pen Rectangle draws one pixel less in width and height, so both sides are
        // extended by 1 to cover the last column and row.
        Rectangle(dc, client.left, client.top, client.right + 1, client.bottom + 1);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_MOUSEMOVE:
        SetCursor(colourCursor());
        return 0;
    case WM_LBUTTONUP:
        OpenColorGrid();
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// ---- in-place editor ----

ScrollTextWnd* TextEditor() { return g_editor.get(); }
ScrollTextWnd* EnsureTextEditor() {
    if (!g_editor)
        g_editor = std::make_unique<ScrollTextWnd>();
    return g_editor.get();
}
void DeleteTextEditor() { g_editor.reset(); }

ScrollTextWnd::~ScrollTextWnd() { Close(); }

// Undoes BeginEdit and CreateView and leaves the object ready for reuse. The original procedure
// goes back before the windows die, the edit control dies with its parent view, and the brush is
// deleted last because the view paints with it.
void ScrollTextWnd::Close() {
    if (edit_ && IsWindow(edit_) && editProc_)
        SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc_));
    if (view_ && IsWindow(view_)) {
        KillTimer(view_, kEditTimerId);
        SetWindowLongPtrA(view_, GWLP_USERDATA, 0);
        DestroyWindow(view_);
    }
    view_ = edit_ = nullptr;
    editProc_ = nullptr;
    if (brush_)
        DeleteObject(brush_);
    brush_ = nullptr;
    panel_ = nullptr;
    changed_ = false;
    scrollPos_ = 0;
}

HWND ScrollTextWnd::CreateView(HWND panel, const RECT& rect) {
    if (!panel)
        return nullptr;
    if (view_ && IsWindow(view_))
        return view_;
    if (!brush_)
        brush_ = CreateSolidBrush(kEditBackground);
    if (!registerClass(kEditViewClass, &ViewProc, nullptr))
        return nullptr;
    view_ = createChild(kEditViewClass, "", panel, rect, this);
    return view_;
}

// Needs a view from CreateView. A second call keeps the existing edit control and its text and
// only renews focus, caret, limit, timer and scroll bar.
int ScrollTextWnd::BeginEdit(HWND panel) {
    if (!panel || !view_ || !IsWindow(view_))
        return 0;
    panel_ = panel;
    RECT area{};
    if (!TrlGetControlRect(panel, "TextWnd", &area))
        GetClientRect(view_, &area);
    if (!edit_ || !IsWindow(edit_)) {
        // ES_WANTRETURN makes Enter start a new line instead of pressing the dialog's default
        // button.
        edit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                                0, 0, area.right - area.left, area.bottom - area.top, view_, nullptr,
                                ResLibrary::Instance(), nullptr);
        if (!edit_)
            return 0;
        editProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
    }
    SetFocus(edit_);
    const int length = GetWindowTextLengthA(edit_);
    SendMessageA(edit_, EM_SETSEL, WPARAM(length), LPARAM(length));
    // The limit holds for what the user enters; SetText may put in longer text.
    SendMessageA(edit_, EM_LIMITTEXT, kEditLimit, 0);
    // The timer polls `changed_`, so a burst of keystrokes leads to one update of the layer per
    // tick.
    SetTimer(view_, kEditTimerId, kEditTimerMs, nullptr);
    // A dialog moves the focus to its first control once shown: take it back then.
    PostMessageA(view_, kMsgFocusEditor, 0, 0);
    TrlSetScrollRange(panel, "ScrollText", 0, 0);
    TrlSetScrollPos(panel, "ScrollText", 0);
    TrlSetScrollPage(panel, "ScrollText", kEditPageLines);
    return 1;
}

int ScrollTextWnd::GetText(char* buffer, int size) const {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    if (!edit_)
        return 0;
    return GetWindowTextA(edit_, buffer, std::min(size, kEditMaxText + 1));
}

void ScrollTextWnd::SetText(const char* text) {
    if (!edit_)
        return;
    SetWindowTextA(edit_, text ? text : "");
    const int length = GetWindowTextLengthA(edit_);
    SendMessageA(edit_, EM_SETSEL, WPARAM(length), LPARAM(length));
    // A multiline edit control sends no EN_CHANGE for text set this way, so the scroll bar is
    // updated here, and `changed_` stays as it was.
    updateScrollBar();
}

void ScrollTextWnd::updateScrollBar() {
    if (!edit_ || !panel_)
        return;
    const int lines = int(SendMessageA(edit_, EM_GETLINECOUNT, 0, 0));
    // The last position that still shows a full page: with a page of 5, 12 lines give 7 and 3
    // lines give 0.
    const int maximum = std::max(0, lines - kEditPageLines);
    TrlSetScrollRange(panel_, "ScrollText", 0, maximum);
    TrlSetScrollPos(panel_, "ScrollText", int(SendMessageA(edit_, EM_GETFIRSTVISIBLELINE, 0, 0)));
    scrollPos_ = maximum;
}

void ScrollTextWnd::ScrollTo(int position) {
    if (!edit_)
        return;
    // EM_LINESCROLL takes a distance, not a position: going from 3 to 7 scrolls by 4 lines.
    SendMessageA(edit_, EM_LINESCROLL, 0, LPARAM(position - scrollPos_));
    scrollPos_ = position;
}

void ScrollTextWnd::OnChange() {
    changed_ = true;
    updateScrollBar();
}

void ScrollTextWnd::OnScrolled() {
    if (!edit_ || !panel_)
        return;
    // The control has scrolled by itself, so the bar and `scrollPos_` are brought in line; the
    // next ScrollTo measures its distance from here.
    const int first = int(SendMessageA(edit_, EM_GETFIRSTVISIBLELINE, 0, 0));
    TrlSetScrollPos(panel_, "ScrollText", first);
    scrollPos_ = first;
}

void ScrollTextWnd::OnTimer() {
    // While a display delay is set the flag stays raised, and EndTextPanel catches up when the
    // panel closes.
    if (changed_ && !TextDisplayDelay()) {
        ApplyTextPanelToLayer(nullptr);
        changed_ = false;
    }
}

int ScrollTextWnd::ScrollToEnd() {
    if (!edit_ || !IsWindow(edit_))
        return 0;
    SetFocus(edit_);
    // Feeds the End key straight to the control, which moves the caret to the end of its line.
    SendMessageA(edit_, WM_KEYDOWN, VK_END, 0);
    return 1;
}

LRESULT CALLBACK ScrollTextWnd::ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ScrollTextWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self) {
        switch (msg) {
        case WM_CTLCOLOREDIT:
            SetBkColor(HDC(wParam), kEditBackground);
            return reinterpret_cast<LRESULT>(self->brush_);
        case WM_COMMAND:
            if (HWND(lParam) == self->edit_) {
                if (HIWORD(wParam) == EN_CHANGE)
                    self->OnChange();
                else if (HIWORD(wParam) == EN_VSCROLL)
                    self->OnScrolled();
            }
            return 0;
        case WM_TIMER:
            if (wParam == kEditTimerId) {
                self->OnTimer();
                return 0;
            }
            break;
        case kMsgFocusEditor:
            self->ScrollToEnd();
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(HDC(wParam), &client, self->brush_);
            return 1;
        }
        default:
            break;
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ScrollTextWnd::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ScrollTextWnd*>(GetWindowLongPtrA(GetParent(hwnd), GWLP_USERDATA));
    WNDPROC base = self && self->editProc_ ? self->editProc_ : DefWindowProcA;
    // Escape comes twice, as a key and as character 27, and neither reaches the edit control.
    if ((msg == WM_KEYDOWN && wParam == VK_ESCAPE) || (msg == WM_CHAR && wParam == 27))
        return 0;
    // CallWindowProcA is required because the saved value may be a handle and not a plain function
    // address.
    return CallWindowProcA(base, hwnd, msg, wParam, lParam);
}
