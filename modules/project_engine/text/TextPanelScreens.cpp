/*
 * Runs the text panel's dialog from creation to closing and passes its control events on to the
 * shadow style, the editor and the text layer. TextPanelScreenCreated loads the two backgrounds
 * that TextPanelScreenSetUp needs when it lays out the panel, creates the shadow sub-screens and
 * adds the editor, swatch and preview. The shadow handlers store the new value first and then call
 * ApplyTextPanelToLayer, so the layer follows the panel. The backgrounds and the swatch are owned
 * by globals here, and TextPanelScreenDestroyed releases them.
 */
#include "project_engine/TextPanelScreens.h"

#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/TextLayer.h"
#include "project_engine/TextPanel.h"
#include "project_engine/TextShadowPreview.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// A COLORREF is laid out as 0x00BBGGRR, so this is a blue: red 0x58, green 0x60, blue 0xFF.
constexpr COLORREF kComboHighlight = 0xFF6058;
constexpr int kBlurMin = 1, kBlurMax = 17;
constexpr int kOpacityMin = 1, kOpacityMax = 100;

HGLOBAL g_shadowBackground = nullptr;
HGLOBAL g_plainBackground = nullptr;
// Delay read from the settings when the panel is created; a non-zero value makes EndTextPanel do
// one final apply and is then cleared.
int g_delayWasSet = 0;
SIZE g_panelSize{};  // the panel's laid-out size, the shadow-on size
std::unique_ptr<ColorSwatchWnd> g_swatch;
// Created at the first set-up and reused by later ones; the combos keep using the handle they
// receive through WM_SETFONT, so it must stay alive.
HFONT g_comboFont = nullptr;

const char* panelName() { return GetTextPanelNames().panel; }

// An id of 0 leaves the control's text as it is, even with a fallback; the fallback counts only
// when the string resource loads empty or not at all.
void setCaption(HWND screen, const char* control, const TextPanelCaption& caption) {
    if (!screen || !caption.id)
        return;
    char text[256] = {};
    if (ResLibrary::LoadString(caption.id, text, sizeof text) > 0)
        TrlSetControlText(screen, control, text);
    else if (caption.fallback)
        TrlSetControlText(screen, control, caption.fallback);
}

void freeBackgrounds() {
    if (g_shadowBackground)
        GlobalFree(g_shadowBackground);
    if (g_plainBackground)
        GlobalFree(g_plainBackground);
    // Cleared so that a second call, or a reload after this one, can't free a handle twice.
    g_shadowBackground = g_plainBackground = nullptr;
}

void applyAfterDrag() { ApplyTextPanelToLayer(nullptr); }

}  // namespace

// Works from the stored shadow-on size and not from the current one, so switching back and forth
// doesn't add up. With a 300x400 panel, a 200x150 shadow-on screen and a 200x60 shadow-off one,
// switching off gives a height of 400 + 60 - 150 = 310.
int ShowTextShadowSubScreen(HWND panel, int shadowOn) {
    if (!panel || !IsWindow(panel))
        return 0;
    const TextPanelNames& names = GetTextPanelNames();
    HWND on = TrlFindScreen(names.shadowOn), off = TrlFindScreen(names.shadowOff);
    SIZE size = g_panelSize;
    // Before set-up has stored a size, the panel's present client area stands in.
    if (size.cx <= 0 || size.cy <= 0) {
        RECT client{};
        GetClientRect(panel, &client);
        size = {client.right, client.bottom};
    }
    if (!shadowOn && on && off) {
        RECT a{}, b{};
        GetClientRect(off, &a);
        GetClientRect(on, &b);
        size.cx += a.right - b.right;
        size.cy += a.bottom - b.bottom;
    }
    SetWindowPos(panel, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (HGLOBAL background = shadowOn ? g_shadowBackground : g_plainBackground)
        TrlSetScreenBackground(names.panel, background);
    if (on)
        ShowWindow(on, shadowOn ? SW_SHOW : SW_HIDE);
    if (off)
        ShowWindow(off, shadowOn ? SW_HIDE : SW_SHOW);
    InvalidateRect(panel, nullptr, TRUE);
    return 1;
}

void TextPanelScreenCreated(HWND panel) {
    char settings[MAX_PATH] = {};
    GetModuleSetPath(settings);
    g_delayWasSet = ReadTextDisplayDelay(settings);
    SetTextDisplayDelay(g_delayWasSet);
    // A second creation would otherwise lose the handles loaded by the first.
    freeBackgrounds();
    const std::string folder = GetUiFolder();
    g_shadowBackground = TrlLoadDibFile((folder + "textshadow.ui").c_str(), 0);
    g_plainBackground = TrlLoadDibFile((folder + "TextNoShadow.ui").c_str(), 0);
    if (!panel || !IsWindow(panel))
        return;
    LOGFONTA font{};
    const bool haveFont = ResLibrary::GetLogFont(&font, 0) != 0;
    const struct {
        const char* name;
        int bits;
    } combos[] = {{"FontName", 5}, {"FontSize", 4}};
    for (const auto& c : combos) {
        TrlSetComboStyle(panel, c.name, TrlGetComboStyle(panel, c.name) | c.bits);
        // Both colours are read because they're set as a pair: the second goes back unchanged.
        COLORREF first = 0, second = 0;
        TrlGetComboColors(panel, c.name, &first, &second);
        TrlSetComboColors(panel, c.name, kComboHighlight, second);
        if (haveFont)
            TrlSetComboFont(panel, c.name, font);
    }
}

void TextPanelScreenSetUp(HWND panel, const TextPanelScreenTexts& texts) {
    if (!panel || !IsWindow(panel))
        return;
    const TextPanelNames& names = GetTextPanelNames();
    RECT client{};
    GetClientRect(panel, &client);
    // Must be taken before ShowTextShadowSubScreen below, which may shrink the panel.
    g_panelSize = {client.right, client.bottom};

    // The two shadow sub-screens at "SubWnd".
    RECT sub{};
    TrlGetControlRect(panel, "SubWnd", &sub);
    HWND on = TrlCreateScreenAt(panel, WS_CHILD | WS_VISIBLE, names.shadowOn, sub.left, sub.top, 0, 0, 0, 0);
    HWND off = TrlCreateScreenAt(panel, WS_CHILD | WS_VISIBLE, names.shadowOff, sub.left, sub.top, 0, 0, 0, 0);

    TextShadowWnd& preview = TextShadowWnd::Instance();
    const int shadowOn = preview.GetShadow(nullptr);
    ShowTextShadowSubScreen(panel, shadowOn);
    TrlSetCheck(panel, "Shadow", shadowOn);

    for (HWND screen : {on, off}) {
        setCaption(screen, "OK", texts.ok);
        setCaption(screen, "Cancel", texts.cancel);
    }
    setCaption(on, "Static_Blur", texts.blur);
    setCaption(on, "Static_Intensity", texts.intensity);
    setCaption(panel, "TitleWnd", texts.title);
    if (texts.drawShadowCaption)
        texts.drawShadowCaption(panel);
    else
        setCaption(panel, "Shadow", texts.shadow);

    // The editor on "TextWnd".
    ScrollTextWnd* editor = EnsureTextEditor();
    if (!editor->View()) {
        RECT area{};
        TrlGetControlRect(panel, "TextWnd", &area);
        if (editor->CreateView(panel, area))
            editor->BeginEdit(panel);
    }
    // The colour swatch on "ColorWnd".
    RECT colour{};
    if (TrlGetControlRect(panel, "ColorWnd", &colour)) {
        g_swatch = std::make_unique<ColorSwatchWnd>(0xFE0000);
        if (g_swatch->Create(panel, colour)) {
            // Registered only once its window exists; on failure the object is dropped and
            // TextSwatch() doesn't point to it.
            SetTextSwatch(g_swatch.get());
            g_swatch->SetColour(TextFontState::Instance().colour);
        } else {
            g_swatch.reset();
        }
    }
    // The shadow preview on the shadow-on sub-screen's "ShadowWnd".
    RECT shadowArea{};
    if (on && TrlGetControlRect(on, "ShadowWnd", &shadowArea)) {
        preview.Create(on, &shadowArea);
        preview.SetOffsetsChanged(&applyAfterDrag);
        TextShadowWnd::ShadowParams params{};
        preview.GetShadow(&params);
        TrlSetScrollRange(on, "Blur", kBlurMin, kBlurMax);
        // The stored softness may lie outside the slider, so a 0 shows as 1 and a 20 as 17.
        TrlSetScrollPos(on, "Blur", std::clamp(params.softness, kBlurMin, kBlurMax));
        TrlSetScrollRange(on, "Intensity", kOpacityMin, kOpacityMax);
        TrlSetScrollPos(on, "Intensity", std::clamp(params.opacity, kOpacityMin, kOpacityMax));
    }
    TrlSetScrollRange(panel, "ScrollText", 0, 0);
    TrlSetScrollPos(panel, "ScrollText", 0);
    TrlSetScrollPage(panel, "ScrollText", kEditPageLines);
    TrlCheckRadio(panel, "Align_Left");

    LOGFONTA font{};
    if (!g_comboFont && ResLibrary::GetLogFont(&font, 0))
        g_comboFont = CreateFontIndirectA(&font);
    for (const char* combo : {"FontName", "FontSize"})
        if (HWND edit = TrlGetComboListWindow(panel, combo); edit && g_comboFont)
            SendMessageA(edit, WM_SETFONT, WPARAM(g_comboFont), TRUE);

    PanelOpened();
    setCaption(panel, "close", texts.close);
}

void CloseTextShadowSubScreens() {
    TrlCloseScreen(GetTextPanelNames().shadowOn);
    TrlCloseScreen(GetTextPanelNames().shadowOff);
}

void TextPanelScreenDestroyed() {
    // The screen lets go of the background before freeBackgrounds releases its memory.
    TrlSetScreenBackground(panelName(), nullptr);
    freeBackgrounds();
    TextShadowWnd::Instance().SetOffsetsChanged(nullptr);
    PanelClosed();
    DeleteTextEditor();
    // The shared pointer is cleared before the swatch object it refers to is deleted.
    SetTextSwatch(nullptr);
    g_swatch.reset();
    CloseTextShadowSubScreens();
    g_panelSize = {};
}

ProjectEditWnd* EndTextPanel(bool keep, bool skipFinal) {
    // While a display delay is set the editor's timer applies nothing, so the layer is brought up
    // to date here, once, whether or not the text is kept. The delay is switched off before that
    // apply.
    if (!skipFinal && g_delayWasSet) {
        SetTextDisplayDelay(0);
        g_delayWasSet = 0;
        ApplyTextPanelToLayer(nullptr, 1);
    } else if (keep && !TextDisplayDelay()) {
        // What was typed since the editor's last tick is kept too.
        ScrollTextWnd* editor = TextEditor();
        if (editor && editor->Changed()) {
            ApplyTextPanelToLayer(nullptr);
            editor->SetChanged(false);
        }
    }
    TrlEndDialog(panelName());
    ProjectEditWnd* view = TextPanelEditWindow();
    // Comes after the last apply. EndTextEdit gets the opposite sense of `keep`: 0 when the text
    // is kept, 1 when not.
    if (view)
        view->EndTextEdit(keep ? 0 : 1);
    return view;
}

void TextPanelScrolled(int position) {
    if (ScrollTextWnd* editor = TextEditor())
        editor->ScrollTo(position);
}

void TextPanelFontChosen() {
    char face[LF_FACESIZE + 1] = {};
    // On a negative result the current face stays as it was.
    if (TrlComboGetSelection(TrlFindScreen(panelName()), "FontName", face, sizeof face) >= 0)
        SetFaceName(face);
}

void TextPanelSizeChosen() {
    char size[33] = {};
    if (TrlComboGetSelection(TrlFindScreen(panelName()), "FontSize", size, sizeof size) >= 0)
        SetPointSizeText(size);
}

void TextPanelShadowSwitched(int on) {
    on = on ? 1 : 0;
    ShowTextShadowSubScreen(TrlFindScreen(panelName()), on);
    TextShadowWnd::Instance().SetShadowOn(on);
    ApplyTextPanelToLayer(nullptr);
}

void TextPanelBlurMoved(int position) {
    // Positions beyond the slider's range are pulled in: 0 becomes 1 and 30 becomes 17.
    TextShadowWnd::Instance().SetShadowBlur(std::clamp(position, kBlurMin, kBlurMax));
    ApplyTextPanelToLayer(nullptr);
}

void TextPanelIntensityMoved(int position) {
    TextShadowWnd::Instance().SetShadowIntensity(std::clamp(position, kOpacityMin, kOpacityMax));
    ApplyTextPanelToLayer(nullptr);
}
