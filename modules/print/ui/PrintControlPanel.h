// PrintControlPanel: the skin panel "pt_dowhat" on the right of the print
// window. It holds the number of copies, the print button, the pin that
// hides the panel automatically and the sub-panel area "optarea", which
// shows the Printer tab or the Page tab for an ordinary layout, or the
// mini-printer panel with the print range panel below it for rendered
// project pages.
#pragma once

#include "PrintSubPanel.h"

#include "support/UserWnd.h"

namespace print {

struct PrintOptions;

// A control of a print panel's skin screen: caption string (-1 none),
// anchor within the panel (AnchorRect bits), skin image (above 32 a
// composed button whose size the control takes) and kind (1 push button,
// 2 radio button, 3 check box).
struct PanelControlSpec {
    const char* name;
    int stringId;
    unsigned anchor;
    int image;
    int kind;
};

// A text label on the rectangle of a control: string (-1: set later),
// resource font, anchor and colour.
struct PanelLabelSpec {
    const char* control;
    int stringId;
    int font;
    unsigned anchor;
    COLORREF colour;
};

class PrintControlPanel : public SkinPanel {
public:
    // Modes: the two tabs of an ordinary layout and the project pages of
    // each project kind.
    enum : int { kPrinterTab = 0, kPageTab = 1, kCalendarPages = 2, kBookPages = 3, kOtherPages = 5, kModes = 6 };
    static constexpr int kMaxCopies = 9999;

    PrintControlPanel(PrintFrame* frame, PrinterModel* model, const PrintOptions* options);
    ~PrintControlPanel() override;

    void SetCanvas(LayoutCanvas* canvas) { canvas_ = canvas; }
    int OnCreate() override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;

    // 0 for a mode outside 0..5; else 1.
    int SetMode(int mode);
    void SetProjectMode(int kind, int pageCount);
    // Codes 201..206 and the sub-panels' 250..299; 1 when taken.
    int Command(int code);
    int GetCopies();
    void SetCopies(int copies);
    // 1 when something was printed; a failed print was told by the job.
    int Print();
    void PrinterProperties();
    // After a header was applied or the orientation changed.
    void Refresh();
    // After the page view changed.
    void RefreshCurrent();
    // The width the frame gives the panel: in the project modes wide enough
    // for the mini-printer panel.
    int NaturalWidth();
    // Places the sub-panels in the area (after the panel moved).
    void LayoutArea();

    int Mode() const { return mode_; }
    int AutoHide() const { return autoHide_; }
    void SetAutoHide(int on) { autoHide_ = on ? 1 : 0; }
    int PageCount() const { return pageCount_; }
    PrintSubPanel* Tab(int mode) const { return mode == kPrinterTab || mode == kPageTab ? tabs_[mode] : nullptr; }
    PrintSubPanel* MiniPrinter() const { return miniPrinter_; }
    PrintSubPanel* Range() const { return range_; }
    PrintSubPanel* Current() const { return current_; }
    // Every sub-panel that exists gets a notice the panel saw.
    void PassNotice(HWND hwnd, UINT code, const char* name, LPARAM param);

private:
    static bool IsProjectMode(int mode) { return mode == kCalendarPages || mode == kBookPages || mode == kOtherPages; }
    PrintSubPanel* MakeSub(PrintSubPanel* panel, int fill);
    void SetupControls();
    void EnableForPrinter();
    void UpdateCaptions(int mode);
    void CheckCopiesText();
    RECT AreaRect();

    PrintFrame* frame_;
    PrinterModel* model_;
    const PrintOptions* options_;
    LayoutCanvas* canvas_ = nullptr;
    int mode_ = -1;
    int lastTab_ = 0;
    int autoHide_ = 0;
    int pageCount_ = 0;
    PrintSubPanel* tabs_[2] = {};
    PrintSubPanel* current_ = nullptr;
    PrintSubPanel* miniPrinter_ = nullptr;
    PrintSubPanel* range_ = nullptr;
    RECT area_ = {};
    int editing_ = 0;
};

// The control rows and labels of "pt_dowhat".
const PanelControlSpec* ControlPanelControls(int* count);
const PanelLabelSpec* ControlPanelLabels(int* count);

// Gives a control of `screen` its skin button: a composed one (spec.image
// above 32) with the control taking the picture's size at its anchored
// corner, or a plain archive picture stretched over the control's place;
// one picture per state over the panel's face.
void ComposePanelButton(SkinScreen* screen, const PanelControlSpec& spec);

// Moves a control of a panel's screen to `rect` (the screen's client
// coordinates), an edit's inner window with it.
void PlacePanelControl(HWND screen, const char* name, const RECT& rect);

// The copies edit's text as the panel keeps it: the value (1..9999) and
// whether the text must be rewritten to show it plainly. Text without
// digits is 1.
int NormaliseCopies(const char* text, int* rewrite);

}  // namespace print
