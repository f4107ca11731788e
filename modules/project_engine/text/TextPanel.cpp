/*
 * Connects the text panel's controls to the text layer being edited. Control handlers store their
 * value in the shared TextFontState or TextShadowWnd and then call ApplyTextPanelToLayer, which
 * writes the state into the layer's text object and renders it again. PanelOpened goes the other
 * way, loading an existing text into the controls through LoadPanelFromText before it fills the
 * font and size lists. While the panel is open the size field runs through sizeFieldProc, and
 * PanelClosed must give the field its own procedure back. Host differences, such as screen names
 * and callbacks, come from the TextPanelNames set beforehand.
 */
#include "project_engine/TextPanel.h"

#include "project_engine/PageModel.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/TextDType.h"
#include "project_engine/TextLayer.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kStringCaption = 51;

TextPanelNames g_names;
int g_displayDelay = 0;
// Applies to one opening only: PanelOpened reads it and puts it back to 1, so editing an existing
// text needs a 0 set before each opening.
int g_newText = 1;
// Set together with g_sizeField by FillSizeList and cleared together by PanelClosed. The window
// handle tells whether the current field is already hooked.
WNDPROC g_sizeFieldProc = nullptr;
HWND g_sizeField = nullptr;

// A null text copies as empty. strncpy leaves no terminator when the source fills the space, so
// the last byte is set by hand.
void copyString(char* out, int size, const char* text) {
    if (size <= 0)
        return;
    std::strncpy(out, text ? text : "", size_t(size - 1));
    out[size - 1] = 0;
}

// Holds the page locked for a scope. Pointers into image, including its layers, are valid only
// while the guard lives, and image is null when there was no handle or the lock failed.
struct PageLockGuard {
    explicit PageLockGuard(HGLOBAL h) : handle(h), image(h ? static_cast<LayeredImage*>(GlobalLock(h)) : nullptr) {}
    ~PageLockGuard() {
        if (image)
            GlobalUnlock(handle);
    }
    HGLOBAL handle;
    LayeredImage* image;
};

int dibWidth(uint32_t field) {
    int w = 0, h = 0;
    return field && OrloDibGetSize(OrloHandleFromField(field), &w, &h) ? w : 0;
}

}  // namespace

// ---- font state ----

TextFontState& TextFontState::Instance() {
    static TextFontState state;
    return state;
}

void TextFontState::SetPointSize(int points, double zoom) {
    if (zoom == 0.0)
        zoom = 1.0;
    pointSize = points;
    // Zoom affects only the font height, while pointSize keeps the plain number. 24 points at zoom
    // 2.0 and 96 dpi stores 24 but gives a height of -64.
    font.lfHeight = -MulDiv(int(points * zoom + 0.5), TextScreenDpiY(), 72);
}

const char* const FontSizeList[kFontSizeCount] = {"8",  "10", "12", "14", "16", "18",  "20",  "22",  "24",  "26",
                                                  "28", "30", "32", "34", "36", "38",  "40",  "42",  "44",  "46",
                                                  "48", "72", "108", "128", "140", "216", "256", "300"};

// Reads leading digits and stops at the first other character, so "12a" is 12, and null or empty
// text counts as 0 and becomes 1. When the number had to change, fixed receives the replacement
// text, as "999" gives "300"; otherwise it is made empty, which tells the caller to leave the
// field alone.
int ClampPointSizeText(const char* text, char* fixed, int size) {
    long long value = 0;
    for (const char* p = text ? text : ""; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Capping after each digit keeps the next multiplication by ten within a long long,
        // however long the text is.
        if (value > INT_MAX)
            value = INT_MAX;  // digits past an int read as far above the limit
    }
    int points = int(value);
    const char* replacement = nullptr;
    if (points < kMinPointSize) {
        points = kMinPointSize;
        // The replacement strings repeat kMinPointSize and kMaxPointSize as text, so a change of
        // either limit has to be made here too.
        replacement = "1";
    } else if (points > kMaxPointSize) {
        points = kMaxPointSize;
        replacement = "300";
    }
    if (fixed && size > 0)
        copyString(fixed, size, replacement ? replacement : "");
    return points;
}

void CopyFaceName(char (&out)[LF_FACESIZE], const char* face) {
    const char* s = face ? face : "";
    size_t n = std::strlen(s);
    if (n > LF_FACESIZE - 1) {
        n = LF_FACESIZE - 1;
        // Back off over continuation bytes so no character is cut in half.
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, s, n);
    out[n] = 0;
}

// The result drives the font enumeration: 1 asks for the next font and 0 stops it. Fonts that are
// not TrueType are skipped without stopping, and the name that fills the last slot already returns
// 0.
int AddFontFace(FontFaceList* list, const LOGFONTA* font, DWORD type) {
    if (!list || list->count >= kMaxFontFaces)
        return 0;
    if (font && (type & TRUETYPE_FONTTYPE)) {
        CopyFaceName(list->names[list->count], font->lfFaceName);
        ++list->count;
    }
    return list->count < kMaxFontFaces ? 1 : 0;
}

namespace {

int CALLBACK enumFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data) {
    return AddFontFace(reinterpret_cast<FontFaceList*>(data), font, type);
}

}  // namespace

void CollectFontFaces(FontFaceList* list) {
    list->count = 0;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesA(dc, nullptr, &enumFace, reinterpret_cast<LPARAM>(list));
    if (dc)
        ReleaseDC(nullptr, dc);
    // strcmp compares bytes as unsigned values.
    std::qsort(list->names, size_t(list->count), sizeof list->names[0],
               [](const void* a, const void* b) { return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)); });
}

// ---- the panel's screens ----

void SetTextPanelNames(const TextPanelNames& names) { g_names = names; }
const TextPanelNames& GetTextPanelNames() { return g_names; }
ProjectEditWnd* TextPanelEditWindow() { return g_names.editWindow ? g_names.editWindow() : GetWorkspaceEditWnd(); }
HWND TextPanelWindow() { return TrlFindScreen(g_names.panel); }
HWND TextShadowScreenWindow() { return TrlFindScreen(g_names.shadowOn); }

void SetTextDisplayDelay(int on) { g_displayDelay = on ? 1 : 0; }
int TextDisplayDelay() { return g_displayDelay; }
// Only reads the setting; the caller has to pass it to SetTextDisplayDelay for it to take effect.
// A null file name reads as off.
int ReadTextDisplayDelay(const char* settingsFile) {
    return settingsFile ? int(GetPrivateProfileIntA("USER", "TextDisplayDelay", 0, settingsFile)) : 0;
}

void SetTextPanelNewText(int newText) { g_newText = newText ? 1 : 0; }

int RunTextPanel(HWND owner, int newText) {
    SetTextPanelNewText(newText);
    return g_names.runDialog ? g_names.runDialog(owner, g_names.panel) : TrlRunDialog(owner, g_names.panel);
}

// ---- panel operations ----

namespace {

void showShadowState(HWND panel, int on) {
    if (g_names.showShadowSubScreen)
        g_names.showShadowSubScreen(panel, on);
}

// The size field's key filter: the text held to 1..300, the point size and
// the list's selection following it.
LRESULT CALLBACK sizeFieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC base = g_sizeFieldProc ? g_sizeFieldProc : DefWindowProcA;
    // Swallowing the right button keeps the edit control's context menu from opening.
    if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_RBUTTONDBLCLK)
        return 0;
    if (msg != WM_KEYUP && msg != WM_CHAR)
        return CallWindowProcA(base, hwnd, msg, wParam, lParam);
    // The control handles the key first, so the text read below already includes it.
    const LRESULT result = CallWindowProcA(base, hwnd, msg, wParam, lParam);
    char text[16] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    char fixed[8] = {};
    const int points = ClampPointSizeText(text, fixed, sizeof fixed);
    if (fixed[0]) {
        SetWindowTextA(hwnd, fixed);
        // Setting the text puts the caret at the start, and a simulated End key moves it behind
        // the last digit. It goes straight to the base procedure and so does not come back through
        // this filter.
        CallWindowProcA(base, hwnd, WM_KEYDOWN, VK_END, 0);
        copyString(text, sizeof text, fixed);
    }
    TextFontState::Instance().SetPointSize(points, 1.0);
    ApplyTextPanelToLayer(nullptr);
    HWND panel = TextPanelWindow();
    if (panel) {
        if (TrlComboFindString(panel, "FontSize", text) >= 0) {
            TrlComboSelectString(panel, "FontSize", text);
        } else {
            // A size such as 13 is valid but has no list entry, so every entry is deselected
            // rather than leaving an old one marked.
            for (int i = 0; i < kFontSizeCount; ++i)
                TrlComboSetItemSelected(panel, "FontSize", i, 0);
        }
        // Selecting writes the entry into the field; keep what was typed.
        char now[16] = {};
        GetWindowTextA(hwnd, now, sizeof now);
        if (std::strcmp(now, text) != 0) {
            SetWindowTextA(hwnd, text);
            CallWindowProcA(base, hwnd, WM_KEYDOWN, VK_END, 0);
        }
    }
    return result;
}

}  // namespace

int PanelOpened() {
    ProjectEditWnd* view = TextPanelEditWindow();
    if (!view)
        return 0;
    if (!IsTextDTypePath()) {
        char settings[MAX_PATH] = {};
        GetModuleSetPath(settings);
        if (settings[0])
            UseDTypeFromSettings(settings);
    }
    TextFontState& state = TextFontState::Instance();
    // Only the first opening seeds the font; later ones start from what the state last held.
    if (state.firstUse) {
        state.firstUse = false;
        state.font = {};
        state.font.lfCharSet = 1;
        CopyFaceName(state.font.lfFaceName, ResLibrary::UIFontName());
        if (!state.font.lfFaceName[0])
            CopyFaceName(state.font.lfFaceName, "Arial");
        state.font.lfHeight = -32;
        state.font.lfWeight = FW_NORMAL;
        state.pointSize = 24;
        state.SetPointSize(48, 1.0);
    }
    view->BeginTextEdit(g_newText);
    if (!view->IsNewText() || !g_newText) {
        // Editing an existing text: the panel shows it.
        HGLOBAL page = view->Page();
        const int index = view->CurrentLayer();
        HGLOBAL text = nullptr;
        {
            // The page is locked only long enough to fetch the text handle, and is released before
            // LoadPanelFromText starts updating controls.
            PageLockGuard p(page);
            if (p.image && index >= 0 && index < p.image->layerCount &&
                p.image->layers[index].type == ORLO_LAYER_TEXT)
                text = OrloHandleFromField(p.image->layers[index].text);
        }
        if (text && !view->IsNewText())
            LoadPanelFromText(text);
    }
    g_newText = 1;
    // The lists come last because they select the face and size held in the state, which
    // LoadPanelFromText may just have replaced.
    FillFontList();
    FillSizeList();
    return 1;
}

void FillFontList() {
    HWND panel = TextPanelWindow();
    if (!panel)
        return;
    auto faces = std::make_unique<FontFaceList>();
    CollectFontFaces(faces.get());
    TrlComboResetContent(panel, "FontName");
    for (int i = 0; i < faces->count; ++i)
        TrlComboAddString(panel, "FontName", faces->names[i]);
    TrlComboFinishFill(panel, "FontName");
    TrlComboSelectString(panel, "FontName", TextFontState::Instance().font.lfFaceName);
}

void FillSizeList() {
    HWND panel = TextPanelWindow();
    if (!panel)
        return;
    HWND field = TrlGetComboListWindow(panel, "FontSize");
    // Refilling the list must not hook the same field twice: the saved procedure would then be
    // sizeFieldProc itself, and its calls to the base would recurse without end.
    if (field && field != g_sizeField) {
        SetWindowLongA(field, GWL_STYLE, GetWindowLongA(field, GWL_STYLE) | ES_NUMBER);
        // Three characters are enough for the largest size, 300.
        SendMessageA(field, EM_LIMITTEXT, 3, 0);
        g_sizeFieldProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&sizeFieldProc)));
        g_sizeField = field;
    }
    TrlComboResetContent(panel, "FontSize");
    for (const char* size : FontSizeList)
        TrlComboAddString(panel, "FontSize", size);
    TrlComboFinishFill(panel, "FontSize");
    char text[16];
    wsprintfA(text, "%d", TextFontState::Instance().pointSize);
    TrlComboSelectString(panel, "FontSize", text);
    // Selecting alone cannot show a size missing from the list, so the number is also written into
    // the field.
    TrlSetComboText(panel, "FontSize", text);
}

void SetFaceName(const char* face) {
    CopyFaceName(TextFontState::Instance().font.lfFaceName, face);
    ApplyTextPanelToLayer(nullptr);
}

void SetPointSizeText(const char* text) {
    // Passing no buffer clamps the value without reporting a replacement: "500" is applied as 300,
    // and the caller's text stays as it is.
    TextFontState::Instance().SetPointSize(ClampPointSizeText(text, nullptr, 0), 1.0);
    ApplyTextPanelToLayer(nullptr);
}

void SetBold(int on) {
    TextFontState::Instance().font.lfWeight = on ? FW_BOLD : FW_NORMAL;
    ApplyTextPanelToLayer(nullptr);
}

void SetItalic(int on) {
    TextFontState::Instance().font.lfItalic = on ? 1 : 0;
    ApplyTextPanelToLayer(nullptr);
}

void LoadPanelFromText(HGLOBAL text) {
    auto* o = text ? static_cast<OrloTextObject*>(GlobalLock(text)) : nullptr;
    if (!o)
        return;
    // Works on a copy so that the object is not held locked during the control updates that
    // follow.
    const OrloTextObject object = *o;
    GlobalUnlock(text);
    char string[kEditMaxText + 1] = {};
    OrloTextGetString(text, string, sizeof string);

    TextShadowWnd& preview = TextShadowWnd::Instance();
    TextFontState& state = TextFontState::Instance();
    preview.SetTextColor(object.color);
    if (ColorSwatchWnd* swatch = TextSwatch())
        swatch->SetColour(object.color);
    state.colour = object.color;
    if (ScrollTextWnd* editor = TextEditor()) {
        editor->SetText(string);
        // Selects the whole text, so typing replaces it.
        if (editor->Edit())
            SendMessageA(editor->Edit(), EM_SETSEL, 0, -1);
    }
    state.SetPointSize(object.pointSize, 1.0);
    // The object's font replaces the whole structure, so the height just worked out from the point
    // size is saved and put back.
    const LONG height = state.font.lfHeight;
    state.font = object.font;
    state.font.lfHeight = height;
    if (!g_names.keepCharset)
        state.font.lfCharSet = 1;
    // Must come before SetShadowParams: a changed size recalculates the preview's shadow offsets,
    // and the object's own offsets have to win.
    preview.AccessStyle(TextShadowWnd::kSetPointSize, object.pointSize);

    HWND panel = TextPanelWindow();
    const int shadowOn = object.shadowOn ? 1 : 0;
    if (panel) {
        TrlSetCheck(panel, "Style_Bold", object.font.lfWeight >= FW_BOLD ? 1 : 0);
        TrlSetCheck(panel, "Style_Italic", object.font.lfItalic ? 1 : 0);
        TrlSetCheck(panel, "Shadow", shadowOn);
        showShadowState(panel, shadowOn);
    }
    preview.SetShadowOn(shadowOn);
    if (shadowOn) {
        // Objects count y up the page, the preview down.
        preview.SetShadowParams({object.shadowX, -object.shadowY, object.shadowSoftness, object.shadowDarkness},
                                object.color);
        if (HWND shadow = TextShadowScreenWindow()) {
            TrlSetScrollPos(shadow, "Blur", object.shadowSoftness);
            TrlSetScrollPos(shadow, "Intensity", object.shadowDarkness);
        }
    }
    if (panel) {
        // The low four bits hold the alignment. 1 is centre, 2 is right and anything else shows as
        // left, including the 3 that ApplyTextPanelToLayer writes for left.
        const int align = int(object.flags & 0xF);
        TrlCheckRadio(panel, align == 1 ? "Align_Center" : align == 2 ? "Align_Right" : "Align_Left");
    }
}

// Writes the panel's state into the current text layer and renders it, returning 1 only if a new
// picture was made. The text comes from given or, when that is null, from the editor. With the
// display delay on, unforced calls return 0 at once, so changes gather in the shared state until a
// forced call applies them.
int ApplyTextPanelToLayer(const char* given, int forced) {
    if (TextDisplayDelay() && !forced)
        return 0;
    ProjectEditWnd* view = TextPanelEditWindow();
    HGLOBAL page = view ? view->Page() : nullptr;
    ScrollTextWnd* editor = TextEditor();
    if (!page || (!given && !editor))
        return 0;
    char string[kEditMaxText + 1] = {};
    if (given)
        copyString(string, sizeof string, given);
    else
        editor->GetText(string, sizeof string);

    const int index = view->CurrentLayer();
    TextFontState& state = TextFontState::Instance();
    TextShadowWnd& preview = TextShadowWnd::Instance();
    bool rendered = false, failed = false;
    char oldString[kEditLimit + 1] = {};
    int oldPointSize = 0;
    {
        PageLockGuard p(page);
        if (!p.image)
            return 0;
        if (index >= 0 && index < p.image->layerCount && p.image->layers[index].type == ORLO_LAYER_TEXT &&
            p.image->layers[index].text) {
            tagLAYER& layer = p.image->layers[index];
            HGLOBAL text = OrloHandleFromField(layer.text);
            // The string and point size are read before anything is changed, since a failed render
            // puts them back.
            OrloTextGetString(text, oldString, sizeof oldString);
            oldPointSize = OrloTextGetPointSize(text);
            OrloTextSetStringWithUndo(text, string, 1);
            OrloTextSetFont(text, &state.font);
            OrloTextSetColor(text, state.colour);
            OrloTextSetSmoothEdge(text, 1);
            OrloTextSetPointSize(text, state.pointSize);
            // Brings the preview to the new size before its style is read, so the offsets copied
            // below already follow that size.
            preview.AccessStyle(TextShadowWnd::kSetPointSize, state.pointSize);
            const OrloTextObject& style = *preview.AccessStyle(TextShadowWnd::kGetStyle, 0);
            if (auto* o = static_cast<OrloTextObject*>(GlobalLock(text))) {
                if (style.shadowOn) {
                    o->shadowSoftness = style.shadowSoftness;
                    o->shadowDarkness = style.shadowDarkness;
                    o->shadowColor = style.shadowColor;
                    o->shadowX = style.shadowX;
                    o->shadowY = -style.shadowY;
                    o->shadowOn = 1;
                } else {
                    o->shadowSoftness = o->shadowDarkness = o->shadowX = o->shadowY = 0;
                    o->shadowOn = 0;
                }
                HWND panel = TextPanelWindow();
                const uint32_t align = panel && TrlIsRadioChecked(panel, "Align_Left")     ? 3u
                                       : panel && TrlIsRadioChecked(panel, "Align_Center") ? 1u
                                                                                           : 2u;
                o->flags = (o->flags & ~0xFu) | align;
                GlobalUnlock(text);
            }
            // Has to be read before rendering, which frees the old picture.
            const int oldWidth = dibWidth(layer.image);
            // The page width is the wrapping width.
            if (RenderTextLayer(&layer, p.image->width)) {
                rendered = true;
                if (g_names.centreCaptions && IsCaptionName(layer.name))
                    layer.x += (oldWidth - dibWidth(layer.image)) / 2;
            } else {
                failed = true;
                // The failed render left the old picture in place, so the old string and size
                // return to the object to go with it.
                OrloTextSetStringWithUndo(text, oldString, 0);
                OrloTextSetPointSize(text, oldPointSize);
            }
        }
    }
    // The page guard has ended by here, so the page is not held locked while the message box waits
    // for the user.
    if (failed) {
        if (editor) {
            editor->SetChanged(false);
        }
        ResLibrary::MessageBox(g_names.tooLargeString, view->GetHwnd(), kStringCaption, MB_ICONEXCLAMATION);
        if (editor)
            editor->SetText(oldString);
        // The shared state still holds the size that failed; without this the next apply would try
        // it again.
        state.SetPointSize(oldPointSize, 1.0);
        if (HWND panel = TextPanelWindow()) {
            char size[16];
            wsprintfA(size, "%d", oldPointSize);
            TrlSetComboText(panel, "FontSize", size);
        }
        return 0;
    }
    // Runs after the guard's scope, so it is given the layer's index rather than a pointer into
    // the page.
    if (rendered)
        view->FixLayerAfterRender(index);
    view->MarkPageChanged();
    SetProjectModified(1);
    if (HWND hwnd = view->GetHwnd())
        InvalidateRect(hwnd, nullptr, FALSE);
    return rendered ? 1 : 0;
}

void SetColorFromGrid(COLORREF colour) {
    TextShadowWnd::Instance().SetTextColor(colour);
    ApplyTextPanelToLayer(nullptr);
}

void OpenColorGrid() {
    ColorSwatchWnd* swatch = TextSwatch();
    if (!swatch || !swatch->Window())
        return;
    ColorGridPopup::Open(swatch->Window());
    // UpdateWindow paints the workspace's pending area at once instead of waiting for the message
    // queue.
    if (HWND workspace = TrlFindScreen(g_names.workspace))
        UpdateWindow(workspace);
}

// Counterpart of PanelOpened and FillSizeList. The field may already be gone, so the window is
// checked before its procedure is restored.
void PanelClosed() {
    TextShadowWnd::Instance().DestroyPreview();
    // The field goes back to its own procedure, which frees its state when it is destroyed.
    if (g_sizeField && IsWindow(g_sizeField) && g_sizeFieldProc)
        SetWindowLongPtrA(g_sizeField, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_sizeFieldProc));
    // Forgetting the field lets FillSizeList hook the one belonging to the next opening, even if
    // Windows reuses the same handle value.
    g_sizeField = nullptr;
    g_sizeFieldProc = nullptr;
}
