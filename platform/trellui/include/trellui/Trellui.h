// The skinned-UI library, loaded and linked as "Trellui.dll".
//
// Screens are windows laid out by a skin: a layout file (XML, docs/skin-format.md)
// and an image file (a "ui.ufz" archive of BMP images). Screens and controls
// are addressed by name (ANSI, at most 259 bytes; compared without regard to
// ASCII case). Every call answers 0, -1 or null for an unknown screen, control
// or skin, a missing or malformed skin file and null arguments; none raises.
// The library is used from the user-interface thread only.
//
// Notifications. A notice (code, wParam, lParam) raised by a screen or one of
// its controls goes first to the rows of the event table of the skin the
// screen came from: the first row whose screen name, control name (empty for
// notices about the screen itself) and code match has its handler called; an
// answer of nonzero ends there. Otherwise (no row, or the handler answered 0)
// the notice is sent as window message `code` to the screen's host window: the
// nearest window up the parent chain (owner for a pop-up screen) that is not a
// screen or control of this library. Names passed as wParam point into the
// library and live for the duration of the call.
//
//   code  raised by     wParam                 lParam
//   273   push button   control name           control window       (clicked)
//   3024  screen        screen name            screen window        (created)
//   3025  screen        screen name            1 shown, 0 hidden
//   3026  screen        screen name            screen window        (being destroyed)
//   3029  screen        screen name            point (x | y << 16)  (pointer moved over the background)
//   3030  screen        screen name            point                (left button down on the background)
//   3031  screen        TrlPointerNotice*      point                (left button up on the background)
//   3032  screen        screen name            point                (right button down)
//   3033  screen        screen name            point                (left double click)
//   3035  screen        screen name            HDC                  (background painted; draw on it)
//   3037  screen        screen name            screen window        (first shown; may take the capture)
//   3074  scroll bar    bar name               position             (moving)
//   3075  scroll bar    bar name               position             (moved: the user's action ended)
//   3084  edit          control name           inner edit window    (text changed by the user)
//   3104  check box     control name           new state (1/0)
//   3114  radio button  control name           control window       (selected by the user)
//   3124  combo box     combo name             selected index       (selection changed by the user)
//   3125  combo box     combo name             selected index       (list closed)
//   3128  combo box     list part name         0                    (list opened)
//   3129  combo box     list part name         0                    (list closed)
//   3134  screen        screen name            size (w | h << 16)   (resized)
//   3224  dialog        dialog window          dialog window        (modal dialog created)
// Pointer notices (3029-3033) are raised only after TrlSetReady(1). A click
// reaches a host window as WM_COMMAND (273) whose wParam is the control's name,
// unlike a menu's WM_COMMAND, whose low word is an entry id.
//
// Image states of buttons, check boxes and radio buttons (TrlSetButtonImage):
// 0 normal, 1 pointer over, 2 pressed, 3 disabled, 4 checked, 5 checked with
// the pointer over. A missing state falls back: 5 to 4, 4, 1 and 3 to 0, 2 to 1.
// Scroll bars (TrlSetScrollImage on the bar's name): 0 track, 2 thumb, 3 thumb
// pressed. Images cross as packed DIBs in movable global memory (8, 24 or
// 32 bits; a 32-bit image with nonzero alpha is blended); the library copies
// what it is given and owns what TrlGetButtonImage answers.
//
// Pop-up menus (TrlCreatePopupMenu) are modeless: the call shows the drop-down
// and returns at once. All menu messages go to the window passed as the first
// argument: 3144 when the drop-down is open (wParam the menu handle, lParam its
// window), 3146 when a submenu opens (wParam the submenu's window, whose
// GWLP_USERDATA is the submenu's handle), 3148 when everything has closed, and
// then, when an entry was chosen, a posted WM_COMMAND whose low word is the
// entry's id. The answer is the library's own copy of the menu, which the
// caller frees with DestroyMenu after 3148; TrlEnableMenuItem and
// TrlCheckMenuItem act on that copy by entry id, submenus included.
// TrlCheckMenuItem's flag is inverted: 0 shows the check mark, nonzero clears it.
// Keys: Up and Down move over the entries (separators skipped), Right or Enter
// opens a submenu, Left or Escape closes one (Escape at the top closes all),
// Enter or Space chooses, a letter marked with "&" chooses its entry. The
// pointer lights entries and opens submenus as it passes; a release on an
// entry chooses it; a press outside every level closes without a choice.
//
// Ordinals of the original interface, for reference (names used here instead;
// "-" marks names without a known ordinal):
//   1 SelectSkin  3 RunDialog  4 EndDialog  6 CloseScreen  7 FindScreen
//   8 GetActiveScreenName  10 FindControl  11 SetCaptionFormat  12 SetControlText
//   13 SetScrollRange  14 SetScrollPos  15 SetScrollPage  16 EnableScroll
//   17 GetScrollInfo  18 GetScrollPage  19-24 edit text, style, window, font
//   (23 GetEditWindow)  26 SetCheck  27 GetCheck  30 CheckRadio  31 IsRadioChecked
//   47-49, 53, 55-60, 81, 131, 133, 134, 149 combo text, items, selection, font,
//   style, colours, item height, margins, edit colour  80 GetComboListWindow
//   62 GetControlRect  63 BeginControlEdit  64 GetControlLayout  65 EndControlEdit
//   67 SetScreenBackground  68 SetCaptionStyle  69 LoadDibFile  70 EnableScreenResize
//   71 SetScreenHook  74 SetReady  75 EnableScreenDrag  77 EndDialogWith
//   83 CreatePopupMenu  87 EnableMenuItem  89 CheckMenuItem  94 SetMenuFont
//   96 GetInnerWindow  104 SetButtonImage  105 GetButtonImage  112 SetScreenFlag112
//   122 SetScreenFlag122  124 CreateScreenAt  125 SetScrollImage  129 CreateControl
//   130 SetScrollTracking  137 AttachScroll  152 CreateScreen  160 LoadSkin
//   169 SetScrollLine
//   - SetDefaultFont, SetScreenDragRect, SetButtonState, UncheckRadio,
//     AddRadioToGroup, ComboDeleteString, ComboGetCount, ComboGetItemText,
//     ComboSelectString, ComboFinishFill, SetComboMode, SetComboDropWidth, SetComboExtra
#pragma once

#include "win32/base.h"
#include "win32/gdi.h"
#include "win32/menu.h"
#include "win32/structs.h"
#include "win32/user.h"

#include <cstddef>

#define TRL_API LH_EXPORT

inline constexpr int kTrlNameSize = 260;

// Notification codes.
enum : UINT {
    TRLN_CLICKED = 273,
    TRLN_CREATED = 3024,
    TRLN_NOTICE = 3025,
    TRLN_DESTROYED = 3026,
    TRLN_MOUSEMOVE = 3029,
    TRLN_LBUTTONDOWN = 3030,
    TRLN_LBUTTONUP = 3031,
    TRLN_RBUTTONDOWN = 3032,
    TRLN_LBUTTONDBLCLK = 3033,
    TRLN_PAINT = 3035,
    TRLN_SHOWN = 3037,
    TRLN_SCROLLING = 3074,
    TRLN_SCROLLED = 3075,
    TRLN_EDITCHANGED = 3084,
    TRLN_CHECKED = 3104,
    TRLN_RADIO = 3114,
    TRLN_COMBOCHANGED = 3124,
    TRLN_COMBOCLOSED = 3125,
    TRLN_LISTOPENED = 3128,
    TRLN_LISTCLOSED = 3129,
    TRLN_RESIZED = 3134,
    TRLN_DIALOG = 3224,
    TRLM_MENUOPENED = 3144,
    TRLM_SUBMENUOPENED = 3146,
    TRLM_MENUCLOSED = 3148,
};

// Control kinds of TrlCreateControl and of TrlControlLayout.
enum : int {
    TRL_BUTTON = 1,
    TRL_STATIC = 2,
    TRL_PICTURE = 3,
    TRL_EDIT = 4,
    TRL_COMBO = 5,
    TRL_CHECKBOX = 6,
    TRL_RADIO = 7,
    TRL_CUSTOM = 8,
    TRL_SCROLLBAR = 9,
};

// Combo style bits (TrlGetComboStyle / TrlSetComboStyle). Other bits are kept
// for the caller and change nothing.
enum : int {
    TRL_COMBO_LISTONLY = 0x1,  // the edit part is read-only; a click anywhere on the combo opens the list
    TRL_COMBO_HOTTRACK = 0x4,  // the list's highlight follows the pointer
};

extern "C" {

typedef int (*TrlNotifyHandler)(WPARAM wParam, LPARAM lParam);

struct TrlEventRow {
    char screen[kTrlNameSize];
    char control[kTrlNameSize];
    UINT code;
    TrlNotifyHandler handler;
};
static_assert(offsetof(TrlEventRow, control) == 260);
static_assert(offsetof(TrlEventRow, code) == 520);
static_assert(offsetof(TrlEventRow, handler) == 528);

// wParam of 3031: the screen's name first.
struct TrlPointerNotice {
    const char* screen;
    HWND window;
};

// A screen's message hook: sees the screen window's messages (and the keys
// its controls do not use) before the library; nonzero consumes the message,
// which then answers that value.
typedef int (*TrlScreenHook)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context);

// One control's entry of the layout (TrlGetControlLayout).
struct TrlControlLayout {
    char name[kTrlNameSize];
    int kind;
    RECT rect;  // the screen's client coordinates, as laid out (moving the window does not change it)
    char caption[kTrlNameSize];
    int format;  // caption alignment, DT_* bits
};

// Skins. TrlLoadSkin reads the layout and image files (and keeps them until
// the process ends; loading the same pair again rereads them), takes a copy
// of the event table (null with 0 rows: no table; all-zero rows are skipped)
// and makes the skin current; TrlSelectSkin makes an already loaded skin
// current (loading it first when it is not) and replaces its table. The third
// path is not used. 1 on success, 0 when a file is missing or malformed.
TRL_API int TrlSetDefaultFont(LOGFONTA font);
TRL_API int TrlLoadSkin(const TrlEventRow* table, int rows, const char* layoutPath, const char* imagePath,
                        const char* unused);
TRL_API int TrlSelectSkin(const TrlEventRow* table, int rows, const char* layoutPath, const char* imagePath,
                          const char* unused);

// Screens. The window is a child or a pop-up as `style` says (WS_CLIPCHILDREN
// is always added); it is not shown unless the style has WS_VISIBLE.
// TrlCreateScreen takes the screen of the skin whose layout file is
// `layoutPath` (the current skin when that is null or empty) at its laid-out
// size. `main` nonzero makes the screen one that TrlGetActiveScreenName can
// answer (panels pass 0). TrlCreateScreenAt takes the current skin; with
// `keepSize` nonzero the window gets width x height, otherwise the layout's
// size (the given size only stands in for a screen without one).
TRL_API HWND TrlCreateScreen(const char* layoutPath, HWND parent, DWORD style, const char* name, int x, int y,
                             int main);
TRL_API HWND TrlCreateScreenAt(HWND parent, DWORD style, const char* name, int x, int y, int width, int height,
                               int keepSize, int main);
// The most recently created open screen of that name.
TRL_API HWND TrlFindScreen(const char* name);
// Destroys the screen's window (a running dialog ends with 0 instead).
TRL_API int TrlCloseScreen(const char* name);
// The name of the main screen that was last activated ("" when none).
TRL_API const char* TrlGetActiveScreenName(void);

// Modal dialogs: the screen of the current skin as a pop-up over `owner`
// (centred on it; the owner is disabled meanwhile); raises 3224, 3024 and,
// once shown, 3037, then runs a message loop until TrlEndDialogWith names it.
// Dialogs nest; ending an outer dialog while an inner one runs ends the outer
// one when the inner returns. A WM_QUIT ends every running dialog with 0 and
// is posted again. Answers the result, 0 when the screen does not exist.
TRL_API int TrlRunDialog(HWND owner, const char* name);
TRL_API int TrlEndDialog(const char* name);
TRL_API int TrlEndDialogWith(const char* name, int result);

// Screen settings. The background DIB stays the caller's and must outlive
// the screen or be replaced; null goes back to the skin's background.
TRL_API int TrlSetScreenBackground(const char* name, HGLOBAL dib);
// The screen's background as it draws it over its client area (the background
// set, else the skin's picture over the screen's colour): a 24-bit DIB the
// caller frees; null for a window that is not a screen.
TRL_API HGLOBAL TrlRenderScreenBackground(HWND screen);
TRL_API int TrlSetScreenHook(const char* name, TrlScreenHook hook, void* context);
// Dragging: a left press on the background (inside the drag rectangle when
// one is set) moves the screen's window. Resizing: a press within 8 pixels of
// the bottom-right corner resizes it.
TRL_API int TrlEnableScreenDrag(const char* name, int on);
TRL_API int TrlEnableScreenResize(const char* name, int on);
TRL_API int TrlSetScreenDragRect(const char* name, const RECT* rect);
// 112, panel flag: 1 keeps a click on the background from taking the focus.
// 122, frame flag: 0 leaves the part of the screen without a caller
// background unpainted (the host's frame shows through); 1 (the default)
// paints the skin's background there.
TRL_API int TrlSetScreenFlag112(const char* name, int value);
TRL_API int TrlSetScreenFlag122(const char* name, int value);
TRL_API int TrlSetReady(int ready);

// Controls.
TRL_API HWND TrlFindControl(HWND screen, const char* name);
// The inner window of an edit or combo (its edit window) or of a custom area
// (the host window for the caller's own windows); TrlGetEditWindow answers
// only edit windows.
TRL_API HWND TrlGetInnerWindow(HWND screen, const char* name);
TRL_API HWND TrlGetEditWindow(HWND screen, const char* name);
TRL_API int TrlGetControlRect(HWND screen, const char* name, RECT* out);
TRL_API int TrlGetControlLayout(HWND screen, const char* name, TrlControlLayout* out);
TRL_API int TrlSetControlText(HWND screen, const char* name, const char* text);
// DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM and DT_WORDBREAK bits.
TRL_API int TrlSetCaptionFormat(HWND screen, const char* name, int format);
// Bits: 1 bold, 2 italic, 4 underline, over the control's font; 0 plain.
TRL_API int TrlSetCaptionStyle(HWND screen, const char* name, int style);
// The caption's colour in one image state (0..5, as TrlSetButtonImage);
// CLR_INVALID forgets it. A state without a colour of its own falls back as
// the images do, then to the skin's caption colours.
TRL_API int TrlSetCaptionColor(HWND screen, const char* name, int state, COLORREF colour);
// Kind 1 push button, 6 check box, 7 radio button; the rectangle in the
// screen's client coordinates; named, found and notified like laid-out ones.
TRL_API HWND TrlCreateControl(int kind, const char* name, HWND screen, DWORD style, int left, int top, int right,
                              int bottom);
TRL_API int TrlSetButtonImage(HWND screen, const char* name, int state, HGLOBAL dib);
// The library's own image of a state (null when it has none), for drawing
// into: a 24-bit DIB at the control's size, the skin's image composed over what
// lies under the control when it was first asked for. Changes show at the next
// repaint (or at TrlEndControlEdit).
TRL_API HGLOBAL TrlGetButtonImage(HWND screen, const char* name, int state);
// Shows the state image `state` (0..5) whatever the pointer does; -1 or 0 goes back to normal behaviour.
TRL_API int TrlSetButtonState(HWND screen, const char* name, int state);
// Between these, the screen's controls are not repainted; the end repaints them.
TRL_API int TrlBeginControlEdit(const char* screenName);
TRL_API int TrlEndControlEdit(void);
// A BMP file as a packed DIB the caller frees; null when unreadable.
TRL_API HGLOBAL TrlLoadDibFile(const char* path, int reserved);

// Check boxes and radio buttons.
TRL_API int TrlSetCheck(HWND screen, const char* name, int checked);
TRL_API int TrlGetCheck(HWND screen, const char* name);
TRL_API int TrlCheckRadio(HWND screen, const char* name);
TRL_API int TrlUncheckRadio(HWND screen, const char* name);
TRL_API int TrlIsRadioChecked(HWND screen, const char* name);
TRL_API int TrlAddRadioToGroup(HWND screen, const char* member, const char* radio);

// Edits (also a combo's edit part, "<combo>_edt").
TRL_API int TrlGetEditText(HWND screen, const char* name, char* buffer, int size);
TRL_API int TrlSetEditText(HWND screen, const char* name, const char* text);
TRL_API int TrlSetEditStyle(HWND screen, const char* name, DWORD style);
TRL_API int TrlSetEditFont(HWND screen, const char* name, LOGFONTA font);

// Combo boxes.
TRL_API int TrlComboAddString(HWND screen, const char* name, const char* text);
TRL_API int TrlComboResetContent(HWND screen, const char* name);
TRL_API int TrlComboDeleteString(HWND screen, const char* name, int index);
TRL_API int TrlComboGetCount(HWND screen, const char* name);
TRL_API int TrlComboGetItemText(HWND screen, const char* name, int index, char* buffer, int size);
// Exact match without regard to ASCII case; -1 when absent.
TRL_API int TrlComboFindString(HWND screen, const char* name, const char* text);
TRL_API int TrlComboSelectString(HWND screen, const char* name, const char* text);
// flag 1 selects the item and shows its text in the edit part; 0 clears the selection when it is that item.
TRL_API int TrlComboSetItemSelected(HWND screen, const char* name, int index, int flag);
// The selected index (-1 none); its text goes to the buffer when one is given.
TRL_API int TrlComboGetSelection(HWND screen, const char* name, char* buffer, int size);
TRL_API int TrlComboFinishFill(HWND screen, const char* name);
TRL_API int TrlGetComboText(HWND screen, const char* name, char* buffer, int size);
TRL_API int TrlSetComboText(HWND screen, const char* name, const char* text);
TRL_API int TrlGetComboStyle(HWND screen, const char* name);
TRL_API int TrlSetComboStyle(HWND screen, const char* name, int style);
// First colour: the list's highlight; second: the list's background.
TRL_API int TrlGetComboColors(HWND screen, const char* name, COLORREF* first, COLORREF* second);
TRL_API int TrlSetComboColors(HWND screen, const char* name, COLORREF first, COLORREF second);
TRL_API int TrlSetComboMargins(HWND screen, const char* name, int left, int right);
TRL_API int TrlSetComboItemHeight(HWND screen, const char* name, int height);
TRL_API int TrlSetComboFont(HWND screen, const char* name, LOGFONTA font);
// Stored with the combo; no behaviour of the library depends on it.
TRL_API int TrlSetComboMode(HWND screen, const char* name, int mode);
TRL_API HWND TrlGetComboListWindow(HWND screen, const char* name);
TRL_API int TrlSetComboEditColor(HWND screen, const char* name, COLORREF colour);
// The drop-down list's width (0: the combo's width) and the items' text indent.
TRL_API int TrlSetComboDropWidth(HWND screen, const char* name, int width);
TRL_API int TrlSetComboExtra(HWND screen, const char* name, int indent);

// Scroll bars: four parts named bar, bar_dec, bar_inc and bar_slider (the thumb, a
// child of the track). The arrows step by the line (1 unless set), a press on the track by
// the page (1 without one).
// TrlEnableScroll: 1 sizes the thumb by the page like a scroll bar, 0 keeps the
// laid-out thumb length like a slider. Tracking 1 raises 3074 while the thumb is dragged.
TRL_API int TrlSetScrollRange(HWND screen, const char* name, int minimum, int maximum);
TRL_API int TrlSetScrollPos(HWND screen, const char* name, int position);
TRL_API int TrlSetScrollPage(HWND screen, const char* name, int page);
// The arrows' step; below 1 counts as 1.
TRL_API int TrlSetScrollLine(HWND screen, const char* name, int step);
TRL_API int TrlGetScrollInfo(HWND screen, const char* name, int* minimum, int* maximum, int* position);
TRL_API int TrlGetScrollPage(HWND screen, const char* name);
TRL_API int TrlEnableScroll(HWND screen, const char* name, int flag);
TRL_API int TrlSetScrollTracking(HWND screen, const char* name, int flag);
TRL_API int TrlAttachScroll(HWND screen, const char* name, int flag);
TRL_API int TrlSetScrollImage(HWND screen, const char* name, int state, HGLOBAL dib);

// Pop-up menus.
TRL_API HMENU TrlCreatePopupMenu(HWND owner, HMENU menu, int x, int y);
TRL_API int TrlEnableMenuItem(HMENU menu, UINT id, int enable);
TRL_API int TrlCheckMenuItem(HMENU menu, UINT id, int flag, int reserved1, int reserved2);
TRL_API int TrlSetMenuFont(LOGFONTA font);

}  // extern "C"
