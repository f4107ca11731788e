#include "FolivraText.h"

#include "FolivraModule.h"

#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectScreen.h"
#include "project_engine/TextLayer.h"
#include "project_engine/TextPanel.h"
#include "support/ModuleShell.h"
#include "support/ScriptRun.h"
#include "trellui/Trellui.h"
#include "win32/headless.h"

#include <algorithm>
#include <memory>
#include <string>

namespace folivra {

namespace {

constexpr char kPanel[] = "folivra_text";
constexpr char kShadowOn[] = "folivra_textshadow";
constexpr char kShadowOff[] = "folivra_textshadowoff";
constexpr COLORREF kComboHighlight = 0xFF6058;
constexpr int kBlurMin = 1, kBlurMax = 17;
constexpr int kOpacityMin = 1, kOpacityMax = 100;

HGLOBAL g_shadowBackground = nullptr;
HGLOBAL g_plainBackground = nullptr;
int g_delayWasSet = 0;
SIZE g_panelSize{};  // the panel's laid-out size, the shadow-on size
std::unique_ptr<ColorSwatchWnd> g_swatch;
HFONT g_comboFont = nullptr;

std::string text(int id) {
    char buffer[256] = {};
    ResLibrary::LoadString(id, buffer, sizeof buffer);
    return buffer;
}

void setCaption(HWND screen, const char* control, int id, const char* fallback) {
    const std::string s = text(id);
    TrlSetControlText(screen, control, s.empty() ? fallback : s.c_str());
}

HWND panelOf(WPARAM wParam) {
    HWND h = reinterpret_cast<HWND>(wParam);
    return h && IsWindow(h) ? h : TrlFindScreen(kPanel);
}

void freeBackgrounds() {
    if (g_shadowBackground)
        GlobalFree(g_shadowBackground);
    if (g_plainBackground)
        GlobalFree(g_plainBackground);
    g_shadowBackground = g_plainBackground = nullptr;
}

// Ends the panel: the final apply when the display delay was set (unless
// `skipFinal`), the dialog ended, and the page editor ends text editing.
void closePanel(bool keep, bool skipFinal, bool frameOptions) {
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
    TrlEndDialog(kPanel);
    ProjectEditWnd* view = PageView();
    if (!view)
        return;
    view->EndTextEdit(keep ? 0 : 1);
    if (frameOptions)
        view->UpdateFrameOptions();
}

void applyAfterDrag() { ApplyTextPanelToLayer(nullptr); }

}  // namespace

void InstallTextPanel() {
    TextPanelNames names;
    names.showShadowSubScreen = &ShowShadowSubScreen;
    names.runDialog = &RunSkinScreen;
    names.editWindow = &PageView;
    SetTextPanelNames(names);
}

int ShowShadowSubScreen(HWND panel, int shadowOn) {
    if (!panel || !IsWindow(panel))
        return 0;
    HWND on = TrlFindScreen(kShadowOn), off = TrlFindScreen(kShadowOff);
    SIZE size = g_panelSize;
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
        TrlSetScreenBackground(kPanel, background);
    if (on)
        ShowWindow(on, shadowOn ? SW_SHOW : SW_HIDE);
    if (off)
        ShowWindow(off, shadowOn ? SW_HIDE : SW_SHOW);
    InvalidateRect(panel, nullptr, TRUE);
    return 1;
}

int ScrollTextToEnd() {
    ScrollTextWnd* editor = TextEditor();
    return editor ? editor->ScrollToEnd() : 0;
}

int OnTextPanelCreated(WPARAM, LPARAM lParam) {
    HWND panel = panelOf(WPARAM(lParam));
    char settings[MAX_PATH] = {};
    GetModuleSetPath(settings);
    g_delayWasSet = ReadTextDisplayDelay(settings);
    SetTextDisplayDelay(g_delayWasSet);
    freeBackgrounds();
    const std::string folder = GetUiFolder();
    g_shadowBackground = TrlLoadDibFile((folder + "textshadow.ui").c_str(), 0);
    g_plainBackground = TrlLoadDibFile((folder + "TextNoShadow.ui").c_str(), 0);
    if (!panel)
        return 1;
    LOGFONTA font{};
    const bool haveFont = ResLibrary::GetLogFont(&font, 0) != 0;
    const struct {
        const char* name;
        int bits;
    } combos[] = {{"FontName", 5}, {"FontSize", 4}};
    for (const auto& c : combos) {
        TrlSetComboStyle(panel, c.name, TrlGetComboStyle(panel, c.name) | c.bits);
        COLORREF first = 0, second = 0;
        TrlGetComboColors(panel, c.name, &first, &second);
        TrlSetComboColors(panel, c.name, kComboHighlight, second);
        if (haveFont)
            TrlSetComboFont(panel, c.name, font);
    }
    return 1;
}

int OnTextPanelSetUp(WPARAM wParam, LPARAM) {
    InstallTextPanel();
    HWND panel = panelOf(wParam);
    if (!panel)
        return 1;
    RECT client{};
    GetClientRect(panel, &client);
    g_panelSize = {client.right, client.bottom};

    // The two shadow sub-screens at "SubWnd".
    RECT sub{};
    TrlGetControlRect(panel, "SubWnd", &sub);
    HWND on = TrlCreateScreenAt(panel, WS_CHILD | WS_VISIBLE, kShadowOn, sub.left, sub.top, 0, 0, 0, 0);
    HWND off = TrlCreateScreenAt(panel, WS_CHILD | WS_VISIBLE, kShadowOff, sub.left, sub.top, 0, 0, 0, 0);

    TextShadowWnd& preview = TextShadowWnd::Instance();
    const int shadowOn = preview.GetShadow(nullptr);
    ShowShadowSubScreen(panel, shadowOn);
    TrlSetCheck(panel, "Shadow", shadowOn);

    for (HWND screen : {on, off}) {
        if (!screen)
            continue;
        setCaption(screen, "OK", 1599, "OK");
        setCaption(screen, "Cancel", 1578, "Cancel");
    }
    if (on) {
        setCaption(on, "Static_Blur", 1601, "Blur");
        setCaption(on, "Static_Intensity", 1616, "Opacity");
    }
    setCaption(panel, "TitleWnd", 1609, "Text");
    setCaption(panel, "Shadow", 1600, "Shadow");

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
    setCaption(panel, "close", 1506, "Close");
    return 1;
}

int OnTextPanelDestroyed(WPARAM, LPARAM) {
    TrlSetScreenBackground(kPanel, nullptr);
    freeBackgrounds();
    TextShadowWnd::Instance().SetOffsetsChanged(nullptr);
    PanelClosed();
    DeleteTextEditor();
    SetTextSwatch(nullptr);
    g_swatch.reset();
    TrlCloseScreen(kShadowOn);
    TrlCloseScreen(kShadowOff);
    g_panelSize = {};
    return 1;
}

int OnTextScroll(WPARAM, LPARAM lParam) {
    if (ScrollTextWnd* editor = TextEditor())
        editor->ScrollTo(int(lParam));
    return 1;
}

int OnTextFontName(WPARAM, LPARAM) {
    char face[33] = {};
    if (TrlComboGetSelection(TrlFindScreen(kPanel), "FontName", face, sizeof face) >= 0)
        SetFaceName(face);
    return 1;
}

int OnTextFontSize(WPARAM, LPARAM) {
    char size[33] = {};
    if (TrlComboGetSelection(TrlFindScreen(kPanel), "FontSize", size, sizeof size) >= 0)
        SetPointSizeText(size);
    return 1;
}

int OnTextBold(WPARAM, LPARAM lParam) {
    SetBold(int(lParam));
    return 1;
}

int OnTextItalic(WPARAM, LPARAM lParam) {
    SetItalic(int(lParam));
    return 1;
}

int OnTextAlign(WPARAM, LPARAM) {
    ApplyTextPanelToLayer(nullptr);
    return 1;
}

int OnTextShadow(WPARAM, LPARAM lParam) {
    const int on = lParam ? 1 : 0;
    ShowShadowSubScreen(TrlFindScreen(kPanel), on);
    TextShadowWnd::Instance().SetShadowOn(on);
    ApplyTextPanelToLayer(nullptr);
    return 1;
}

int OnTextBlur(WPARAM, LPARAM lParam) {
    TextShadowWnd::Instance().SetShadowBlur(std::clamp(int(lParam), kBlurMin, kBlurMax));
    ApplyTextPanelToLayer(nullptr);
    return 1;
}

int OnTextIntensity(WPARAM, LPARAM lParam) {
    TextShadowWnd::Instance().SetShadowIntensity(std::clamp(int(lParam), kOpacityMin, kOpacityMax));
    ApplyTextPanelToLayer(nullptr);
    return 1;
}

int OnTextClose(WPARAM, LPARAM) {
    closePanel(false, true, false);
    return 1;
}

int OnTextOk(WPARAM, LPARAM) {
    closePanel(true, false, false);
    return 1;
}

int OnTextCancel(WPARAM, LPARAM) {
    closePanel(false, false, false);
    return 1;
}

int OnTextShadowOk(WPARAM, LPARAM) {
    closePanel(true, false, true);
    return 1;
}

int OnTextShadowCancel(WPARAM, LPARAM) {
    closePanel(false, false, true);
    return 1;
}

int OnToolbarText(WPARAM, LPARAM) {
    if (ProjectScreen* book = BookScreen())
        book->OnCommand(305, 0, 0);
    else if (ProjectEditWnd* view = PageView(); view && view->Page())
        RunTextPanel(view->GetHwnd(), 1);
    return 1;
}

void StartTextPanelScript() {
    const char* words = ScriptVariable("LH_TEST_TEXT_PANEL");
    const bool openOnly = !words && ScriptVariable("LH_TEST_TEXT_PANEL_OPEN");
    if (!words && !openOnly)
        return;
    const std::string text = words ? words : "";
    // The screenshot waits while the script runs.
    lh::win32::headless::beginScreenWork();
    RunWhenReady([] { return PageView() && PageView()->Page() && IsWindowVisible(PageView()->GetHwnd()); },
                 [text] {
                     RunWhenReady(
                         [] {
                             HWND panel = TrlFindScreen(kPanel);
                             return panel && IsWindowVisible(panel) && TextEditor() && TextEditor()->Edit();
                         },
                         [text] {
                             if (!text.empty()) {
                                 TextEditor()->SetText(text.c_str());
                                 ApplyTextPanelToLayer(nullptr);
                                 TextEditor()->SetChanged(false);
                             }
                             lh::win32::headless::endScreenWork();
                         },
                         [] { lh::win32::headless::endScreenWork(); });
                     if (ProjectScreen* book = BookScreen())
                         book->OnCommand(305, 0, 0);
                     else
                         RunTextPanel(PageView()->GetHwnd(), 1);
                 },
                 [] { lh::win32::headless::endScreenWork(); });
}

}  // namespace folivra
