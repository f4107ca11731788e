// The text panel of the project modules: its font state, the font and size
// lists, the colour swatch and colour-grid pop-up, the in-place editor in
// which the text is typed, and the two transfers between the panel and the
// page's active text layer. The shadow preview is TextShadowWnd
// (TextLayer.h, TextShadowPreview.h).
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

#include <cstdint>

class ProjectEditWnd;

// ---- font state ----

struct TextFontState {
    COLORREF colour = RGB(0, 0, 254);
    COLORREF previousColour = RGB(0, 0, 254);
    LOGFONTA font{};
    int pointSize = 24;
    bool firstUse = true;

    // Zoom 0 counts as 1; the font height follows the screen's LOGPIXELSY.
    void SetPointSize(int points, double zoom);
    // The one module-wide instance.
    static TextFontState& Instance();
};

// The size list's entries.
inline constexpr int kFontSizeCount = 28;
extern const char* const FontSizeList[kFontSizeCount];
inline constexpr int kMinPointSize = 1;
inline constexpr int kMaxPointSize = 300;

// Reads the size field's text as a number held to 1..300; digits past what
// an int holds count as above 300. When the text has to change, its new form
// goes to `fixed` (else `fixed` is emptied). The point size.
int ClampPointSizeText(const char* text, char* fixed, int size);

// A face name as LOGFONTA keeps it: at most 31 bytes, cut on a whole
// (UTF-8) character.
void CopyFaceName(char (&out)[LF_FACESIZE], const char* face);

// The TrueType families the font list offers.
inline constexpr int kMaxFontFaces = 2000;
struct FontFaceList {
    char names[kMaxFontFaces][LF_FACESIZE];
    int count = 0;
};
// The enumeration callback's body: keeps TrueType faces (type 4) until the
// list is full; 0 (stop) once it is.
int AddFontFace(FontFaceList* list, const LOGFONTA* font, DWORD type);
// Every TrueType family of the screen, sorted by byte value.
void CollectFontFaces(FontFaceList* list);

// ---- the panel's screens ----

// What differs between the modules that show the panel.
struct TextPanelNames {
    const char* panel = "folivra_text";
    const char* shadowOn = "folivra_textshadow";
    const char* shadowOff = "folivra_textshadowoff";
    const char* workspace = "folivra_screenproject";
    // Lays the panel out for the shadow state (the module's own screens); may be null.
    int (*showShadowSubScreen)(HWND panel, int shadowOn) = nullptr;
    // Runs a skin screen as a modal dialog (the module's own runner); may be null.
    int (*runDialog)(HWND owner, const char* screen) = nullptr;
    // The page edit window the panel works on (the workspace's when null).
    ProjectEditWnd* (*editWindow)() = nullptr;
    // The module's string shown when a text layer cannot be rendered.
    int tooLargeString = 1612;
    // Whether a caption layer grown or shrunk by a rendering is moved to stay
    // centred (modules without caption layers leave every layer in place).
    bool centreCaptions = true;
    // Whether the panel takes a loaded text's character set (else it uses 1).
    bool keepCharset = false;
};
// The page edit window the panel works on; null without one.
ProjectEditWnd* TextPanelEditWindow();
void SetTextPanelNames(const TextPanelNames& names);
const TextPanelNames& GetTextPanelNames();

// The panel window while it is open (null otherwise).
HWND TextPanelWindow();
HWND TextShadowScreenWindow();

// The "TextDisplayDelay" switch: while it is on, changes reach the layer only
// through a forced apply.
void SetTextDisplayDelay(int on);
int TextDisplayDelay();
// Reads "TextDisplayDelay" of section "USER" of the settings file (default 0).
int ReadTextDisplayDelay(const char* settingsFile);

// Whether the next opening of the panel makes a new text (the toolbar's
// "Text") or edits the active text layer (a double click).
void SetTextPanelNewText(int newText);
// Runs the panel as a modal skin dialog over `owner`; its result.
int RunTextPanel(HWND owner, int newText);

// ---- panel operations ----

// Called when the panel screen exists: first-use reset of the font state,
// then the page editor starts text editing, the panel shows the text and
// the font and size lists are filled. 0 without a page edit window.
int PanelOpened();
void FillFontList();
void FillSizeList();
void SetFaceName(const char* face);
void SetPointSizeText(const char* text);
void SetBold(int on);
void SetItalic(int on);
// The panel shows the text object.
void LoadPanelFromText(HGLOBAL text);
// Renders the active text layer from the panel (`text`, or the editor's when
// null). With the display delay on only a forced apply does anything. 1 when
// the layer was rendered, 0 otherwise (a failed rendering restores the old
// text and size and shows the names' `tooLargeString`).
int ApplyTextPanelToLayer(const char* text, int forced = 0);
// The colour grid's pick.
void SetColorFromGrid(COLORREF colour);
void OpenColorGrid();
// The panel was closed: its windows go, the objects that outlive it stay.
void PanelClosed();

// ---- colour grid ----

// Where a button release at (x, y) of the 201 x 81 pop-up lands: 1 a cell
// (its colour in `colour`; 0xFFFFFF past the table), 0 the 5-pixel border,
// -1 outside the pop-up.
int ColorGridHit(int x, int y, COLORREF* colour);

class ColorGridPopup {
public:
    // The modeless pop-up (dialog 5907 of the resource library) right- and
    // top-aligned with the swatch's screen rectangle; it takes the focus and
    // the mouse capture. Null when it cannot be made.
    static HWND Open(HWND swatch);
    static HWND Window();
};

// ---- colour swatch ----

class ColorSwatchWnd {
public:
    explicit ColorSwatchWnd(COLORREF colour = 0xFE0000) : colour_(colour) {}
    ~ColorSwatchWnd();
    HWND Create(HWND parent, const RECT& rect);
    void SetColour(COLORREF colour);
    COLORREF Colour() const { return colour_; }
    HWND Window() const { return hwnd_; }

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    COLORREF colour_;
    HWND hwnd_ = nullptr;
};
ColorSwatchWnd* TextSwatch();
void SetTextSwatch(ColorSwatchWnd* swatch);

// ---- in-place editor ----

inline constexpr UINT_PTR kEditTimerId = 1001;
inline constexpr UINT kEditTimerMs = 600;
inline constexpr int kEditLimit = 256;
inline constexpr int kEditMaxText = 2600;
inline constexpr int kEditPageLines = 9;
// Posted to the editor's view: focus to the edit box, caret at the end.
inline constexpr UINT kMsgFocusEditor = WM_USER + 101;

class ScrollTextWnd {
public:
    ScrollTextWnd() = default;
    ~ScrollTextWnd();
    // The "EditView" window on `rect` of the panel.
    HWND CreateView(HWND panel, const RECT& rect);
    // The multi-line Edit control filling the view, focused, caret at the
    // end, 256 characters, Esc swallowed, timer 1001 running. 0 without a
    // panel screen or view window.
    int BeginEdit(HWND panel);
    int GetText(char* buffer, int size) const;
    void SetText(const char* text);
    // The scroll bar "ScrollText" moved to `position`.
    void ScrollTo(int position);
    // The edit control's text changed / it scrolled by itself.
    void OnChange();
    void OnScrolled();
    // The timer's tick: applies a changed text unless the delay is on.
    void OnTimer();
    // Focus and caret to the end; 0 without an edit window.
    int ScrollToEnd();
    HWND View() const { return view_; }
    HWND Edit() const { return edit_; }
    bool Changed() const { return changed_; }
    void SetChanged(bool on) { changed_ = on; }
    void Close();

private:
    static LRESULT CALLBACK ViewProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
    void updateScrollBar();
    HWND panel_ = nullptr;
    HWND view_ = nullptr;
    HWND edit_ = nullptr;
    HBRUSH brush_ = nullptr;
    WNDPROC editProc_ = nullptr;
    int scrollPos_ = 0;
    bool changed_ = false;
};
// The module-wide editor (null until made).
ScrollTextWnd* TextEditor();
ScrollTextWnd* EnsureTextEditor();
void DeleteTextEditor();
