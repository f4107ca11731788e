// The calendar's side panel and its date panels.
#include "CalendarOptionPanel.h"

#include "CalendarContent.h"
#include "CalendarOptionCaption.h"
#include "CalendarIds.h"
#include "CalendarModule.h"
#include "CalendarOptions.h"
#include "CalendarWorkspace.h"
#include "LabelWnd.h"
#include "calendar/CalendarDates.h"
#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/DibText.h"
#include "project_engine/ProjectEditWnd.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace calendar {

namespace {

// Builds the side panel as one window with three date panels stacked in the same area, of which
// the one for the current type index is shown. CreateOptionPanel puts the object here and Create
// fills it; OptionPanel() hands it out only while its window lives. Commands then arrive at
// OnCommand, which updates the type index and preview state, has SwitchCalendarType change the
// calendar, and reads the shared calendar date back into the fields through ShowDate. The date
// panels must exist before ShowSubPanel and ShowDate run, as both skip absent ones.
std::unique_ptr<CalendarOptionPanel> g_panel;

// Caption texts of the panel and of each date panel, by string id.
struct Caption {
    const char* control;
    int stringId;
};
// The order matters: drawRadios takes entries 1 to 3 as the type radios, so they must stay
// together, right after the first entry.
constexpr Caption kPanelCaptions[] = {
    {"Text_CalendarType", 1519}, {"Cal_Yearly", 1516}, {"Cal_Monthly", 1517}, {"Cal_12Month", 1518},
    {"Select", 1562},            {"PhotoEdges", 1550}, {"AddClipArt", 1557},
};
constexpr Caption kYearCaptions[] = {{"Text_Year", 1521}, {"Text_Design", 1573}};
constexpr Caption kMonthCaptions[] = {{"Text_Month", 1520}, {"Text_Year", 1521}, {"Text_Design", 1573}};
constexpr Caption kTwelveCaptions[] = {{"Text_Month", 1530}};
// Indexed by type index (0 yearly, 1 monthly, 2 twelve-month), the same order as kDatePanels.
constexpr const char* kTypeRadios[3] = {"Cal_Yearly", "Cal_Monthly", "Cal_12Month"};

// The buffer starts empty, so a load that writes nothing gives an empty string.
std::string resString(int id) {
    char text[MAX_PATH] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

template <std::size_t N>
void setCaptions(HWND screen, const Caption (&captions)[N]) {
    for (const Caption& c : captions)
        TrlSetControlText(screen, c.control, resString(c.stringId).c_str());
}

// The rectangle starts at zero, so a call that writes nothing leaves an empty one, which Create
// tests before it makes the preview.
RECT rectOf(HWND screen, const char* control) {
    RECT r{};
    TrlGetControlRect(screen, control, &r);
    return r;
}

// A radio button's state image: the round glyph on the panel colour with
// the caption 4 pixels right of it. States 4 and 5 are the checked ones.
HGLOBAL radioImage(int width, int height, int state, const char* caption) {
    // The handle belongs to the caller, who must free it, also on the early return below.
    HGLOBAL dib = OrloDibNew(width, height, 24, 72, kOptionFill);
    DibView v(dib);
    if (!v || !v.depth(24))
        return dib;
    // State 5 is both checked and hovered, 4 checked only and 1 hovered only; 0, 2 and 3 come out
    // the same, unchecked on white.
    const bool checked = state >= 4, hover = state == 1 || state == 5;
    const COLORREF ring = RGB(0x9A, 0x8E, 0x88), dot = RGB(0xC8, 0x74, 0x4A);
    const COLORREF face = hover ? RGB(0xFB, 0xEE, 0xE6) : RGB(0xFF, 0xFF, 0xFF);
    // 8.5 is the middle of the 18 glyph columns 0 to 17; the vertical centre follows the height,
    // so 21 rows give 10.
    const double cx = 8.5, cy = (height - 1) / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 18 && x < width; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d >= 7.5)
                continue;
            // Bands by distance from the centre: with 21 rows, pixel (15, 10) is 6.5 away and
            // becomes ring, (13, 10) at 4.5 is face, and (8, 10) at 0.5 is the dot when checked.
            const COLORREF c = d > 6 ? ring : checked && d < 3.5 ? dot : face;
            BYTE* px = v.rowFromTop(y) + x * 3;
            // 24-bit DIB pixels are stored blue, green, red.
            px[0] = GetBValue(c);
            px[1] = GetGValue(c);
            px[2] = GetRValue(c);
        }
    TextBlockStyle style;
    GetDefaultTextStyle(&style);
    style.format = kTextAlignLeft | kTextAlignMiddle;
    style.colour = RGB(94, 97, 107);
    // 18 glyph columns plus the gap of 4, on top of the default margin.
    style.hMargin += 22;
    const LOGFONTA font = folivra::LabelFont(0);
    DibDrawTextBlock(dib, caption, &font, &style);
    return dib;
}

void drawRadios(HWND screen) {
    for (int i = 0; i < 3; ++i) {
        // The 1 skips the heading "Text_CalendarType".
        const Caption& c = kPanelCaptions[1 + i];
        RECT r{};
        if (!TrlGetControlRect(screen, c.control, &r))
            continue;
        const std::string text = resString(c.stringId);
        for (int state = 0; state < 6; ++state)
            if (HGLOBAL image = radioImage(r.right - r.left, r.bottom - r.top, state, text.c_str())) {
                TrlSetButtonImage(screen, c.control, state, image);
                GlobalFree(image);
            }
        // The caption is now part of the images, so the control's own text is cleared to keep it
        // from showing twice. This is why setCaptions has to run before drawRadios: the other way
        // round it would put the text back.
        TrlSetControlText(screen, c.control, "");
    }
}

}  // namespace

int FillMonthCombo(HWND screen, const char* combo) {
    if (!screen || !combo)
        return 0;
    // Emptied first, so filling the same combo again does not double the months.
    TrlComboResetContent(screen, combo);
    const std::string names = resString(kStrMonthNames);
    int count = 0;
    for (std::size_t at = 0; at <= names.size() && count < 12;) {
        const std::size_t comma = names.find(',', at);
        const std::string name = names.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // Only an empty last piece ends the list, as after a trailing comma. An empty name between
        // two commas is still added, which keeps the later names at their month's index.
        if (name.empty() && comma == std::string::npos)
            break;
        TrlComboAddString(screen, combo, name.c_str());
        ++count;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    // A string table without the names still offers twelve months.
    for (; count < 12; ++count)
        TrlComboAddString(screen, combo, std::to_string(count + 1).c_str());
    return 1;
}

CalendarOptionPanel::CalendarOptionPanel() : SkinPanel(kOptionsScreen) {}

CalendarOptionPanel::~CalendarOptionPanel() = default;

HWND CalendarOptionPanel::Create(HWND screen, const RECT& area) {
    if (!CreateScreenAt(screen, 0, &area))
        return nullptr;
    setCaptions(window_, kPanelCaptions);
    drawRadios(window_);
    // The stored choice is only the fallback for when there is no workspace; otherwise the
    // calendar's actual type decides.
    typeIndex_ = TypeIndexOfChoice(Options().choice);
    if (CalendarWorkspace* ws = Workspace())
        typeIndex_ = ws->Type() == kYearly ? 0 : ws->Type() == kTwelveMonth ? 2 : 1;
    const RECT typeArea = rectOf(window_, "CalendarTypeWnd");
    for (int i = 0; i < 3; ++i) {
        subs_[i] = std::make_unique<SkinPanel>(kDatePanels[i]);
        // A date panel whose screen cannot be made stays in subs_ without a window, so later code
        // tests the window and not just the pointer.
        if (subs_[i]->CreateScreenAt(window_, 0, &typeArea))
            setUpDatePanel(i);
    }
    TrlCheckRadio(window_, kTypeRadios[typeIndex_]);
    ShowSubPanel(typeIndex_);
    ShowDate();
    previewContent_ = PreviewContentName(0, ChoiceOfTypeIndex(typeIndex_), 0, 0);
    const RECT previewArea = rectOf(window_, "TemplatePreview");
    if (previewArea.right > previewArea.left && previewArea.bottom > previewArea.top) {
        preview_ = std::make_unique<folivra::PreviewWnd>();
        if (!preview_->CreateForContent(window_, previewArea, &previewSource_, previewContent_.c_str()))
            preview_.reset();
    }
    return window_;
}

void CalendarOptionPanel::loadPreview() {
    if (folivra::PreviewWnd* preview = Preview())
        preview->LoadContent(previewContent_.c_str());
}

void CalendarOptionPanel::setUpDatePanel(int index) {
    HWND sub = subs_[index]->GetHwnd();
    if (index == 0)
        setCaptions(sub, kYearCaptions);
    else if (index == 1)
        setCaptions(sub, kMonthCaptions);
    else
        setCaptions(sub, kTwelveCaptions);
    // The yearly panel (index 0) has no month to choose.
    if (index > 0)
        FillMonthCombo(sub, "Month");
}

void CalendarOptionPanel::Relayout(const RECT& area) {
    MoveTo(&area, 1);
    // Read after MoveTo, because the area is measured in the panel at its new size.
    const RECT typeArea = rectOf(window_, "CalendarTypeWnd");
    for (auto& sub : subs_)
        if (sub && sub->IsAlive())
            sub->MoveTo(&typeArea, 1);
}

void CalendarOptionPanel::ShowSubPanel(int index) {
    if (index < 0 || index > 2)
        return;
    for (int i = 0; i < 3; ++i)
        if (subs_[i] && subs_[i]->IsAlive())
            ShowWindow(subs_[i]->GetHwnd(), i == index ? SW_SHOW : SW_HIDE);
}

void CalendarOptionPanel::ShowDate() {
    const CalendarDate date = TheCalendarDate();
    char year[16];
    std::snprintf(year, sizeof year, "%d", date.year);
    for (int i = 0; i < 3; ++i) {
        HWND sub = subs_[i] ? subs_[i]->GetHwnd() : nullptr;
        if (!sub)
            continue;
        TrlSetEditText(sub, "Year", year);
        // Months count from 1 in the date and from 0 in the combo: March is 3 there and item 2
        // here.
        if (i > 0)
            TrlComboSetItemSelected(sub, "Month", date.month - 1, 1);
        // In the final year twelve months can only start in January, as any later start would run
        // past the last year allowed; ChangeYear keeps the same rule.
        if (i == 2)
            if (HWND month = TrlFindControl(sub, "Month"))
                EnableWindow(month, date.year != GetFinalYear());
    }
}

int CalendarOptionPanel::OnCommand(int id, int a, int b) {
    CalendarWorkspace* ws = Workspace();
    switch (id) {
    case 200:
    case 201:
    case 202: {
        const int index = id == 200 ? 0 : id == 201 ? 1 : 2;
        typeIndex_ = index;
        ShowSubPanel(index);
        previewContent_ = index == 2 ? TwelveMonthContentName() : PreviewContentName(0, ChoiceOfTypeIndex(index), 0, 0);
        // The switch comes before ShowDate, so the fields show the date as the new calendar left
        // it. Without a workspace only the panel and its preview change.
        if (ws)
            SwitchCalendarType(*ws, index);
        ShowDate();
        loadPreview();
        return 1;
    }
    case 203:
        // The album path does not fit the command's 32-bit arguments: it comes by ShowPreviewItem.
        previewItem_ = a;
        // The item number is kept even when nothing can be shown yet. The album path is set first,
        // since the item is looked up by number within it.
        if (folivra::PreviewWnd* preview = Preview(); preview && !previewAlbum_.empty()) {
            preview->SetAlbumPath(previewAlbum_.c_str());
            preview->ShowItem(a);
        }
        return 1;
    case 204: {
        int w = 0, h = 0;
        // The page's size is looked up only when the flag `a` is set and a page exists; otherwise
        // the name is asked for with 0 by 0.
        if (HGLOBAL page = a && ws && ws->View() ? ws->View()->Page() : nullptr)
            if (const auto* image = static_cast<const LayeredImage*>(GlobalLock(page))) {
                w = image->width;
                h = image->height;
                GlobalUnlock(page);
            }
        previewContent_ = PreviewContentName(a, b, w, h);
        loadPreview();
        return 1;
    }
    default:
        return 1;
    }
}

void CalendarOptionPanel::ShowPreviewItem(int index, const char* album) {
    // Stored before the command runs, because command 203 reads it from there. A null album
    // becomes empty, and then only the item number is recorded.
    previewAlbum_ = album ? album : "";
    OnCommand(203, index, 0);
}

CalendarOptionPanel* OptionPanel() { return g_panel && g_panel->IsAlive() ? g_panel.get() : nullptr; }

HWND CreateOptionPanel(HWND workspaceScreen) {
    RECT area{};
    if (!workspaceScreen || !TrlGetControlRect(workspaceScreen, "OptionsWnd", &area))
        return nullptr;
    // Replacing the pointer destroys a previous panel before Create makes the new window.
    g_panel = std::make_unique<CalendarOptionPanel>();
    HWND window = g_panel->Create(workspaceScreen, area);
    if (!window) {
        g_panel.reset();
        return nullptr;
    }
    ShowWindow(window, SW_SHOW);
    StartOptionScript();
    return window;
}

void RelayoutOptionPanel(HWND workspaceScreen) {
    RECT area{};
    if (g_panel && g_panel->IsAlive() && TrlGetControlRect(workspaceScreen, "OptionsWnd", &area))
        g_panel->Relayout(area);
}

void DestroyOptionPanel() { g_panel.reset(); }

}  // namespace calendar
