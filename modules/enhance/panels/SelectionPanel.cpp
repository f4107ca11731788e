/*
 * Runs the selection tools' option panel, keeping the slider, the number field and the photo
 * canvas on one soft-edge width. The slider holds the width: a slider move is copied to the field,
 * a typed number is clamped and copied to the slider, and both paths end in SetSelectionTool on
 * the canvas. The field's host window is subclassed so that typing reaches the panel, and
 * updating_ stops the panel's own writes from coming back as typing. The canvas reports through a
 * hook whether a selection exists, which switches the inverse and deselect buttons.
 */
#include "SelectionPanel.h"

#include "EnhancePhotoWnd.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace enhance {

namespace {

// The tool ids are consecutive and in the order of kToolButtons, so the index is the id less 204:
// 206 gives 2, "sel_irregular".
constexpr int kCmdFirstTool = 204;
constexpr int kCmdLastTool = 208;
constexpr int kCmdSelectAll = 209;
constexpr int kCmdInverse = 210;
constexpr int kCmdDeselect = 211;
constexpr const char* kSlider = "scr_op_softedge";
constexpr const char* kFieldName = "softedgeedt";
constexpr DWORD kFieldStyle = 0x50002000;  // WS_CHILD | WS_VISIBLE | ES_NUMBER
constexpr int kFieldId = 0x3E11;
constexpr int kFieldPart = 33;  // "controlborder": the field's frame and margins
constexpr int kZoomPosImage = 66;
constexpr int kBackImage = 67;  // "select_back"

constexpr const char* kToolButtons[5] = {"sel_rect", "sel_round", "sel_irregular", "sel_magic", "sel_magnet"};

constexpr PanelButtonSpec kButtons[] = {
    {"sel_rect", 339, kAnchorLeftBottom, 48, kRadioButton},
    {"sel_round", 340, kAnchorLeftBottom, 49, kRadioButton},
    {"sel_irregular", 341, kAnchorLeftBottom, 50, kRadioButton},
    {"sel_magic", 342, kAnchorLeftBottom, 51, kRadioButton},
    {"sel_magnet", 343, kAnchorLeftBottom, 52, kRadioButton},
    {"selectall", 296, kAnchorLeftBottom, 55, kPushButton},
    {"selectinvert", 344, kAnchorLeftBottom, 53, kPushButton},
    {"deselect", 297, kAnchorLeftBottom, 54, kPushButton},
};
constexpr PanelLabelSpec kLabels[] = {
    {"optionname", 350, 1, kAnchorLeftTop, 0x00AD3838},
    {"softedge", 295, 0, kAnchorLeftBottom, 0x006B615E},
};
constexpr PanelSliderSpec kSliders[] = {
    {kSlider, 6, 29, 0, kAnchorLeftTop, 0, SelectionPanel::kMaxSoftEdge, 0, 0, 0},
};
constexpr PanelRectSpec kRects[] = {{"zoompos", kAnchorLeftTop}};
constexpr PanelTables kTables = {kButtons, 8, kLabels, 2, kSliders, 1, kRects, 1};

// The number typed into the field: -1 for an empty text; digits beyond any
// sensible width count as past the limit.
int fieldNumber(const char* text) {
    if (!text[0])
        return -1;
    long value = 0;
    // Capping after each digit keeps the intermediate value at 10000009 or less, so a long run of
    // digits cannot overflow. Reading stops at the first character that is not a digit.
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        value = std::min<long>(value * 10 + (*p - '0'), 1000000);
    return int(value);
}

// The field's notices are the panel's own: its host hands them to the panel
// instead of the module's window.
SelectionPanel* g_fieldPanel = nullptr;
WNDPROC g_hostProc = nullptr;

// Only commands from the field itself are taken. Of these EN_CHANGE reaches the panel and the
// others end here, so EditHostWnd::OnEditCommand gets none of them; every other message goes on to
// the host's former procedure.
LRESULT CALLBACK fieldHostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && g_fieldPanel && lParam && reinterpret_cast<HWND>(lParam) == g_fieldPanel->Field()) {
        if (HIWORD(wParam) == EN_CHANGE)
            g_fieldPanel->OnEditChange(reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return g_hostProc ? CallWindowProcA(g_hostProc, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

SelectionPanel::SelectionPanel() : EnhanceOptionPanel("ed_select", &kTables) {}

SelectionPanel::~SelectionPanel() {
    // The hook carries this panel as its context, so it must be gone before the panel is.
    EnhancePhotoWnd::SetSelectionControlsHook(nullptr, nullptr);
    if (g_fieldPanel == this)
        g_fieldPanel = nullptr;
    // Destroyed while its procedures are still chained, so the system edit
    // frees its own state.
    if (HWND edit = field_.Edit(); edit && IsWindow(edit))
        DestroyWindow(edit);
}

int SelectionPanel::OnCreate() {
    EnhanceOptionPanel::OnCreate();
    tool_ = 0;
    SetChecked(kToolButtons[0], 1);
    if (PanelIcon* icon = Icon("zoompos"))
        icon->image = kZoomPosImage;
    RECT r{};
    if (TrlGetControlRect(window_, kFieldName, &r)) {
        // The skin's rectangle is remembered relative to the client area as it is now; Layout
        // derives the field's later places from it.
        fieldPlace_.Capture(r, ClientRect(), kAnchorLeftTop);
        if (field_.Create(kFieldStyle, &r, kFieldPart, window_, kFieldId)) {
            field_.Host()->SetBackColour(RGB(255, 255, 255));
            LOGFONTA font{};
            ResLibrary::GetLogFont(&font, 0);
            if (field_.Host()->Edit())
                field_.Host()->Edit()->SetLogFont(font);
            // The limit matches the buffer in OnEditChange, which holds kFieldChars characters and
            // the terminator.
            SendMessageA(field_.Edit(), EM_LIMITTEXT, kFieldChars, 0);
            if (HWND host = field_.Host()->GetHwnd()) {
                g_fieldPanel = this;
                g_hostProc = reinterpret_cast<WNDPROC>(
                    SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(fieldHostProc)));
                ShowWindow(host, SW_SHOW);
            }
        }
    }
    // The canvas tells the panel when a selection is made or dropped.
    EnhancePhotoWnd::SetSelectionControlsHook(
        [](void* context, int has) {
            auto* panel = static_cast<SelectionPanel*>(context);
            panel->EnableControl("selectinvert", has);
            panel->EnableControl("deselect", has);
        },
        this);
    return 1;
}

int SelectionPanel::Layout(const RECT* rect, int repaint) {
    const int moved = EnhanceOptionPanel::Layout(rect, repaint);
    if (fieldPlace_.found) {
        // The base layout has already run, so the field is anchored in the client area that
        // resulted from it.
        const RECT r = fieldPlace_.Anchored(ClientRect());
        field_.MoveTo(&r, repaint);
    }
    return moved;
}

// The field shows a white plate in the skin's field frame.
HGLOBAL SelectionPanel::SetBackground(HGLOBAL dib) {
    HGLOBAL old = EnhanceOptionPanel::SetBackground(dib);
    if (field_.Host() && field_.Host()->GetHwnd()) {
        RECT c{};
        ::GetClientRect(field_.Host()->GetHwnd(), &c);
        if (c.right > 0 && c.bottom > 0) {
            // The plate has the exact size of the host's client area and is framed with the same
            // part whose margins inset the edit, so frame and text line up.
            HGLOBAL plate = CreateFilledDib(c.right, c.bottom, RGB(255, 255, 255), 0);
            if (plate)
                TheSkinButtonLayout().DrawPartStretched(plate, &c, kFieldPart);
            // The field hands back its former plate, which this panel made and therefore frees;
            // the panel's own former background goes to the caller instead.
            if (HGLOBAL previous = field_.SetBackground(plate))
                GlobalFree(previous);
        }
    }
    return old;
}

// Image 67 goes into the background at "select_back", behind the tool buttons.
void SelectionPanel::DecorateBackground(HGLOBAL dib) {
    RECT r{};
    if (!window_ || !TrlGetControlRect(window_, "select_back", &r))
        return;
    ImagePair* pair = TheSkinImageTable().Find(kBackImage, 0);
    if (!pair || !pair->image)
        return;
    HGLOBAL art = ResampleDib(pair->image, r.right - r.left, r.bottom - r.top);
    DibView from(art), to(dib);
    // Pixels are copied as 3 bytes each, so both DIBs must be 24-bit; otherwise the background
    // stays as it is. The loop bounds and the test inside clip the art at all four edges of the
    // background.
    if (from.depth(24) && to.depth(24))
        for (int y = 0; y < from.height && r.top + y < to.height; ++y)
            for (int x = 0; x < from.width && r.left + x < to.width; ++x)
                if (r.top + y >= 0 && r.left + x >= 0)
                    std::memcpy(to.rowFromTop(r.top + y) + 3 * (r.left + x), from.rowFromTop(y) + 3 * x, 3);
    if (art)
        GlobalFree(art);
}

int SelectionPanel::SoftEdge() const { return SliderPos(kSlider); }

void SelectionPanel::showValue(int value) {
    HWND edit = field_.Edit();
    if (!edit)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    // Setting the text of a single-line edit sends EN_CHANGE before the call returns. The flag
    // makes OnEditChange ignore it, so a value written here is not handled as typed input.
    updating_ = 1;
    SetWindowTextA(edit, text);
    // With the whole text selected, the next digit typed replaces the number instead of extending
    // it.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    updating_ = 0;
}

// Without a canvas there is no selection to act on, so both buttons are disabled.
void SelectionPanel::followSelection() {
    EnhancePhotoWnd* canvas = Canvas();
    const int has = canvas ? canvas->HasToolFrame(1) : 0;
    EnableNamed("selectinvert", has);
    EnableNamed("deselect", has);
}

int SelectionPanel::OnCommand(int id, int, int) {
    EnhancePhotoWnd* canvas = Canvas();
    if (id >= kCmdFirstTool && id <= kCmdLastTool) {
        // The width is sent along with the tool, so changing tools keeps the soft edge that the
        // slider shows.
        tool_ = id - kCmdFirstTool;
        SetChecked(kToolButtons[tool_], 1);
        if (canvas)
            canvas->SetSelectionTool(tool_, SoftEdge());
        return 1;
    }
    if (id != kCmdSelectAll && id != kCmdInverse && id != kCmdDeselect)
        return 1;
    if (canvas) {
        if (id == kCmdInverse)
            canvas->InvertSelection();
        else
            canvas->SelectAll(id == kCmdSelectAll ? 1 : 0);
    }
    followSelection();
    return 1;
}

int SelectionPanel::OnControlNotify(UINT code, const char* name, int value) {
    PanelSlider* slider = FindSlider(name);
    if (!slider || (code != 3074 && code != 3075 && code != 3078))
        return 1;
    // For code 3078 the slider keeps the position it has and value is ignored; the other two codes
    // set the position from value. The width is then read back from the slider in all three cases.
    if (code != 3078)
        slider->bar.SetPos(value, 0);
    DrawSlider(slider);
    const int width = SoftEdge();
    showValue(width);
    if (HWND edit = field_.Edit())
        SetFocus(edit);
    if (EnhancePhotoWnd* canvas = Canvas())
        canvas->SetSelectionTool(tool_, width);
    return 1;
}

// Follows typing in the field. Changes made by showValue and calls for another window are turned
// away with 0.
int SelectionPanel::OnEditChange(HWND edit) {
    if (updating_ || !edit || edit != field_.Edit())
        return 0;
    char typed[kFieldChars + 1] = "";
    GetWindowTextA(edit, typed, sizeof typed);
    // An empty field gives -1 and becomes 0, and "250" becomes 100.
    const int value = std::clamp(fieldNumber(typed), 0, kMaxSoftEdge);
    if (SoftEdge() != value)
        SetSliderPos(kSlider, value);
    if (EnhancePhotoWnd* canvas = Canvas())
        canvas->SetSelectionTool(tool_, value);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d", value);
    // The text is rewritten only when it differs from the accepted number, as "007" does from "7".
    // Rewriting selects everything, so doing it after each digit would let the 5 of "45" replace
    // the 4.
    if (std::strcmp(shown, typed) != 0)
        showValue(value);
    return 1;
}

void SelectionPanel::enableAll(int on) {
    for (const PanelButtonSpec& b : kButtons)
        EnableNamed(b.name, on);
    EnableNamed(kSlider, on);
    if (HWND edit = field_.Edit())
        EnableWindow(edit, on);
    // The loop above has also enabled inverse and deselect, so they are set again by whether a
    // selection exists.
    if (on)
        followSelection();
}

// Returns the width to 0 in slider, field and canvas but keeps the chosen tool. The controls are
// usable only while a document is open.
void SelectionPanel::Reset(int, int) {
    SetSliderPos(kSlider, 0);
    showValue(0);
    EnhancePhotoWnd* canvas = Canvas();
    if (canvas) {
        canvas->PreviewOperation(kToolSelection, 0, 0);
        canvas->SetSelectionTool(tool_, 0);
    }
    const int open = DocumentOpen();
    enableAll(open);
    ToolFrameSwitch() = 1;
    if (open)
        RepaintCanvas();
}

// Unlike Reset, this keeps the current width and sends it to the canvas again with the tool.
void SelectionPanel::Refresh() {
    if (EnhancePhotoWnd* canvas = Canvas()) {
        canvas->PreviewOperation(kToolSelection, 0, 0);
        canvas->SetSelectionTool(tool_, SoftEdge());
    }
    enableAll(DocumentOpen());
}

}  // namespace enhance
