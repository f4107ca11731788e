// The calendar's side panel "proj_options": the type radios, the buttons that
// open the design, edges and clip-art dialogs, and one of three date panels
// (year; month and year; start month and year) in its "CalendarTypeWnd".
// It receives the project screen's commands 200 to 204.
#pragma once

#include "CalendarPreview.h"

#include "support/SkinScreen.h"
#include "win32.h"

#include <memory>
#include <string>

namespace calendar {

class CalendarWorkspace;

// Date panels by type index.
inline constexpr const char* kDatePanels[3] = {"proj_options_year", "proj_options_month", "proj_options_12month"};

class CalendarOptionPanel : public SkinPanel {
public:
    CalendarOptionPanel();
    ~CalendarOptionPanel() override;

    // The panel at `area` of the workspace screen with its date panels;
    // null when the skin has no such screen.
    HWND Create(HWND screen, const RECT& area);
    void Relayout(const RECT& area);

    // 200 yearly, 201 monthly, 202 twelve-month; 203 (item, album) and 204
    // (flag, choice) steer the preview. Other commands answer 1.
    int OnCommand(int id, int a, int b) override;

    // Shows the date panel of type index 0..2 (other values change nothing).
    void ShowSubPanel(int index);
    int TypeIndex() const { return typeIndex_; }
    SkinPanel* SubPanel(int index) const { return index >= 0 && index < 3 ? subs_[index].get() : nullptr; }
    // The year field and month combos show the calendar's date.
    void ShowDate();
    // Command 203 with the album the item comes from.
    void ShowPreviewItem(int index, const char* album);
    // What the preview was last told to show.
    const std::string& PreviewContent() const { return previewContent_; }
    int PreviewItem() const { return previewItem_; }
    const std::string& PreviewAlbum() const { return previewAlbum_; }
    // The design preview on "TemplatePreview"; null when the skin has no such area.
    folivra::PreviewWnd* Preview() const { return preview_ && preview_->IsAlive() ? preview_.get() : nullptr; }

private:
    void setUpDatePanel(int index);
    void loadPreview();

    std::unique_ptr<SkinPanel> subs_[3];
    int typeIndex_ = 1;
    std::string previewContent_;
    int previewItem_ = 0;
    std::string previewAlbum_;
    CalendarPreviewSource previewSource_;
    std::unique_ptr<folivra::PreviewWnd> preview_;
};

// The panel of the workspace screen: made at its "OptionsWnd", moved with
// it, and gone with it. Null while there is none.
CalendarOptionPanel* OptionPanel();
HWND CreateOptionPanel(HWND workspaceScreen);
void RelayoutOptionPanel(HWND workspaceScreen);
void DestroyOptionPanel();

// The scripted run of the screenshot tests (LH_TEST_CALENDAR_OPTIONS).
void StartOptionScript();

// The twelve month names of string 1528 into a combo of a screen.
int FillMonthCombo(HWND screen, const char* combo);

}  // namespace calendar
