#include "CalendarText.h"

#include "CalendarModule.h"
#include "CalendarOptionCaption.h"
#include "CalendarWorkspace.h"

#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/TextLayer.h"
#include "project_engine/TextPanel.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <memory>
#include <string>

namespace calendar {

namespace {

constexpr char kShadowOn[] = "proj_textshadow";
constexpr char kShadowOff[] = "proj_textshadowoff";
constexpr COLORREF kLabelColour = 0x6B615E;
constexpr COLORREF kComboHighlight = 0xFF6058;
constexpr int kBlurMin = 1, kBlurMax = 17;
constexpr int kOpacityMin = 1, kOpacityMax = 100;
// The gap between the widened "Shadow" check box and the divider line.
constexpr int kDividerGap = 4;

HGLOBAL g_shadowBackground = nullptr;
HGLOBAL g_plainBackground = nullptr;
int g_delayWasSet = 0;
SIZE g_panelSize{};  // the panel's laid-out size, the shadow-on size
std::unique_ptr<ColorSwatchWnd> g_swatch;
HFONT g_comboFont = nullptr;

ProjectEditWnd* pageView() {
    CalendarWorkspace* ws = Workspace();
    return ws ? ws->View() : nullptr;
}

void setCaption(HWND screen, const char* control, int id) {
    char text[256] = {};
    if (screen && ResLibrary::LoadString(id, text, sizeof text) > 0)
        TrlSetControlText(screen, control, text);
}

void freeBackgrounds() {
    if (g_shadowBackground)
        GlobalFree(g_shadowBackground);
    if (g_plainBackground)
        GlobalFree(g_plainBackground);
    g_shadowBackground = g_plainBackground = nullptr;
}

void closeSubScreens() {
    TrlCloseScreen(kShadowOn);
    TrlCloseScreen(kShadowOff);
}

// "Shadow" sized to its caption, and the divider line right of it moved along.
void drawShadowCaption(HWND panel) {
    const POINT offset{16, 0};
    DrawOptionCaption(panel, "Shadow", 1564, 0, &offset, kLabelColour);
    HWND check = TrlFindControl(panel, "Shadow"), divider = TrlFindControl(panel, "CompartWnd");
    RECT c{}, d{};
    if (!check || !divider || !GetWindowRect(check, &c) || !GetWindowRect(divider, &d))
        return;
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&c), 2);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&d), 2);
    const int left = int(c.right) + kDividerGap;
    if (left != d.left && left < d.right)
        MoveWindow(divider, left, d.top, d.right - left, d.bottom - d.top, TRUE);
}

// Ends the panel: the final apply when the display delay was set (unless
// `skipFinal`), the dialog ended, and the page editor keeps or restores the
// text.
void closePanel(bool keep, bool skipFinal) {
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
    TrlEndDialog(kTextScreen);
    if (ProjectEditWnd* view = pageView())
        view->EndTextEdit(keep ? 0 : 1);
}

void applyAfterDrag() { ApplyTextPanelToLayer(nullptr); }

}  // namespace

void InstallCalendarTextPanel() {
    TextPanelNames names;
    names.panel = kTextScreen;
    names.shadowOn = kShadowOn;
    names.shadowOff = kShadowOff;
    names.workspace = kWorkspaceScreen;
    names.showShadowSubScreen = &ShowCalendarShadowSubScreen;
    names.runDialog = &RunSkinScreen;
    names.editWindow = &pageView;
    names.tooLargeString = kStrTextTooLarge;
    names.centreCaptions = false;
    names.keepCharset = true;
    SetTextPanelNames(names);
}

int ShowCalendarShadowSubScreen(HWND panel, int shadowOn) {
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
        TrlSetScreenBackground(kTextScreen, background);
    if (on)
        ShowWindow(on, shadowOn ? SW_SHOW : SW_HIDE);
    if (off)
        ShowWindow(off, shadowOn ? SW_HIDE : SW_SHOW);
    InvalidateRect(panel, nullptr, TRUE);
    return 1;
}

int OnCalTextCreated(WPARAM, LPARAM lParam) {
    char settings[MAX_PATH] = {};
    GetModuleSetPath(settings);
    g_delayWasSet = ReadTextDisplayDelay(settings);
    SetTextDisplayDelay(g_delayWasSet);
    freeBackgrounds();
    const std::string folder = GetUiFolder();
    g_shadowBackground = TrlLoadDibFile((folder + "textshadow.ui").c_str(), 0);
    g_plainBackground = TrlLoadDibFile((folder + "TextNoShadow.ui").c_str(), 0);
    HWND panel = reinterpret_cast<HWND>(lParam);
    if (!panel || !IsWindow(panel))
        return 1;
    LOGFONTA font{};
    const bool haveFont = ResLibrary::GetLogFont(&font, 0) != 0;
    const struct {
        const char* name;
        int bits;
    } combos[] = {{"FontName", 5}, {"FontSize", 4}};
    for (const auto& c : combos) {
        const char* combo = c.name;
        TrlSetComboStyle(panel, combo, TrlGetComboStyle(panel, combo) | c.bits);
        COLORREF first = 0, second = 0;
        TrlGetComboColors(panel, combo, &first, &second);
        TrlSetComboColors(panel, combo, kComboHighlight, second);
        if (haveFont)
            TrlSetComboFont(panel, combo, font);
    }
    return 1;
}

int OnCalTextSetUp(WPARAM wParam, LPARAM) {
    InstallCalendarTextPanel();
    HWND panel = reinterpret_cast<HWND>(wParam);
    if (!panel || !IsWindow(panel))
        panel = TrlFindScreen(kTextScreen);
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
    ShowCalendarShadowSubScreen(panel, shadowOn);
    TrlSetCheck(panel, "Shadow", shadowOn);

    for (HWND screen : {on, off}) {
        setCaption(screen, "OK", 1563);
        setCaption(screen, "Cancel", 1558);
    }
    setCaption(on, "Static_Blur", 1565);
    setCaption(on, "Static_Intensity", 1581);
    setCaption(panel, "TitleWnd", 1570);
    drawShadowCaption(panel);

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
    return 1;
}

int OnCalTextShown(WPARAM, LPARAM lParam) {
    // Hidden: the panel is ending, and its sub-screens go with it.
    if (!lParam)
        closeSubScreens();
    return 1;
}

int OnCalTextDestroyed(WPARAM, LPARAM) {
    TrlSetScreenBackground(kTextScreen, nullptr);
    freeBackgrounds();
    TextShadowWnd::Instance().SetOffsetsChanged(nullptr);
    PanelClosed();
    DeleteTextEditor();
    SetTextSwatch(nullptr);
    g_swatch.reset();
    // Closed already when the panel was hidden; a panel destroyed while shown
    // takes them along here.
    closeSubScreens();
    g_panelSize = {};
    return 1;
}

int OnCalTextScroll(WPARAM, LPARAM lParam) {
    if (ScrollTextWnd* editor = TextEditor())
        editor->ScrollTo(int(lParam));
    return 1;
}

int OnCalTextFontName(WPARAM, LPARAM) {
    char face[LF_FACESIZE + 1] = {};
    if (TrlComboGetSelection(TrlFindScreen(kTextScreen), "FontName", face, sizeof face) >= 0)
        SetFaceName(face);
    return 1;
}

int OnCalTextFontSize(WPARAM, LPARAM) {
    char size[33] = {};
    if (TrlComboGetSelection(TrlFindScreen(kTextScreen), "FontSize", size, sizeof size) >= 0)
        SetPointSizeText(size);
    return 1;
}

int OnCalTextBold(WPARAM, LPARAM lParam) {
    SetBold(int(lParam));
    return 1;
}

int OnCalTextItalic(WPARAM, LPARAM lParam) {
    SetItalic(int(lParam));
    return 1;
}

int OnCalTextAlign(WPARAM, LPARAM) {
    ApplyTextPanelToLayer(nullptr);
    return 1;
}

int OnCalTextShadow(WPARAM, LPARAM lParam) {
    const int on = lParam ? 1 : 0;
    ShowCalendarShadowSubScreen(TrlFindScreen(kTextScreen), on);
    TextShadowWnd::Instance().SetShadowOn(on);
    ApplyTextPanelToLayer(nullptr);
    return 1;
}

int OnCalTextBlur(WPARAM, LPARAM lParam) {
    TextShadowWnd::Instance().SetShadowBlur(std::clamp(int(lParam), kBlurMin, kBlurMax));
    ApplyTextPanelToLayer(nullptr);
    return 1;
}

int OnCalTextIntensity(WPARAM, LPARAM lParam) {
    TextShadowWnd::Instance().SetShadowIntensity(std::clamp(int(lParam), kOpacityMin, kOpacityMax));
    ApplyTextPanelToLayer(nullptr);
    return 1;
}

int OnCalTextClose(WPARAM, LPARAM) {
    closePanel(false, true);
    return 1;
}

int OnCalTextOk(WPARAM, LPARAM) {
    closePanel(true, false);
    return 1;
}

int OnCalTextCancel(WPARAM, LPARAM) {
    closePanel(false, false);
    return 1;
}

}  // namespace calendar
