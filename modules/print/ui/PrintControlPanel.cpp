/*
 * Runs the print window's control panel: two tabs for ordinary printing, a small printer panel and
 * a page range panel for projects, the copies edit and the print button. SetMode creates
 * sub-panels when first needed, shows those of the mode and has LayoutArea place them. Button
 * codes arrive in Command and control notices in OnNotify; what belongs to a sub-panel is passed
 * on to the one in use. The copies edit is the source of the copy count, and Print hands it to the
 * model before the canvas prints. SetProjectMode must set the page count and captions before it
 * calls SetMode, which depends on both.
 */
#include "PrintControlPanel.h"

#include "LayoutCanvas.h"
#include "PrintFrame.h"
#include "PrintBitmap.h"
#include "PrintOptions.h"
#include "PrinterModel.h"
#include "PrintSkinTables.h"

#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace print {
namespace {

constexpr int kKindPush = 1, kKindRadio = 2, kKindCheck = 3;

// An image number of 32 or less, like the -1 of the two copy buttons, means SetupControls composes
// no picture for the control.
const PanelControlSpec kControls[] = {
    {"opt_pt_19", -1, 5, 33, kKindRadio}, {"opt_pt_20", -1, 5, 34, kKindRadio}, {"pt_18", -1, 10, 35, kKindPush},
    {"pt_17", -1, 9, 39, kKindCheck},     {"pt_21", -1, 9, -1, kKindPush},      {"pt_22", -1, 9, -1, kKindPush},
};

// Only the colour of the second entry is used when the controls are set up; the caption's text
// comes from UpdateCaptions.
const PanelLabelSpec kLabels[] = {
    {"copies", 80, 0, 9, 0x00646464},
    {"copies", -1, 1, 5, 0x00AD3838},  // the project caption, shown over the tabs' place
};

constexpr char kCopiesEdit[] = "copyedit";
constexpr char kCaptionLabel[] = "pt_caption";
constexpr char kArea[] = "optarea";
// The panel's face under a composed button's picture.
constexpr COLORREF kPanelFace = RGB(0xF4, 0xF1, 0xEC);

enum : int { kCodeAutoHide = 201, kCodePrint = 202, kCodePrinterTab = 203, kCodePageTab = 204, kCodeMore = 205,
             kCodeLess = 206, kFirstSubCode = 250, kFirstRangeCode = 260, kLastSubCode = 299 };
constexpr int kStrCaptionCalendar = 301, kStrCaptionBook = 302, kStrCaptionOther = 321;
constexpr UINT kMsgRelayout = 2036;

std::string resText(int id) {
    char text[512] = "";
    if (id >= 0)
        ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

// An edit control can have an inner edit window besides its own, and both have to be switched
// together.
void enable(HWND screen, const char* name, BOOL on) {
    if (HWND w = TrlFindControl(screen, name))
        EnableWindow(w, on);
    if (HWND inner = TrlGetEditWindow(screen, name))
        EnableWindow(inner, on);
}

void show(HWND screen, const char* name, int on) {
    if (HWND w = TrlFindControl(screen, name))
        ShowWindow(w, on ? SW_SHOW : SW_HIDE);
}

}  // namespace

const PanelControlSpec* ControlPanelControls(int* count) {
    *count = int(std::size(kControls));
    return kControls;
}

const PanelLabelSpec* ControlPanelLabels(int* count) {
    *count = int(std::size(kLabels));
    return kLabels;
}

int NormaliseCopies(const char* text, int* rewrite) {
    const int copies = ParseClampedDecimal(text, 1, PrintControlPanel::kMaxCopies);
    char plain[16];
    // Comparing the printed number with the text finds every spelling that is not plain: if "007"
    // parses to 7, "7" differs from it and the caller is told to rewrite the edit. A null text
    // also asks for a rewrite, before strcmp could touch it.
    std::snprintf(plain, sizeof plain, "%d", copies);
    *rewrite = !text || std::strcmp(plain, text) != 0;
    return copies;
}

PrintControlPanel::PrintControlPanel(PrintFrame* frame, PrinterModel* model, const PrintOptions* options)
    : SkinPanel("pt_dowhat"), frame_(frame), model_(model), options_(options) {}

// The panel owns its four sub-panels. current_ is just another pointer to one of them and must not
// be deleted as well.
PrintControlPanel::~PrintControlPanel() {
    delete tabs_[0];
    delete tabs_[1];
    delete miniPrinter_;
    delete range_;
}

int PrintControlPanel::OnCreate() {
    // No real mode equals -1, so the SetMode call below does not return early and the printer tab
    // gets created. SetupControls has to come before UpdateCaptions, because it creates the
    // caption label that UpdateCaptions shows or hides.
    mode_ = -1;
    lastTab_ = 0;
    current_ = nullptr;
    pageCount_ = 0;
    TrlGetControlRect(window_, kArea, &area_);
    SetupControls();
    TrlSetEditText(window_, kCopiesEdit, "1");
    TrlSetEditStyle(window_, kCopiesEdit, ES_NUMBER);
    EnableForPrinter();
    UpdateCaptions(kPrinterTab);
    SetMode(kPrinterTab);
    return 1;
}

void PrintControlPanel::SetupControls() {
    for (const PanelControlSpec& spec : kControls) {
        const bool copyButton = std::strcmp(spec.name, "pt_21") == 0 || std::strcmp(spec.name, "pt_22") == 0;
        // Captions left and centred vertically; the copy buttons' signs centred.
        TrlSetCaptionFormat(window_, spec.name, copyButton ? DT_CENTER | DT_VCENTER : DT_VCENTER);
        if (spec.stringId >= 0)
            TrlSetControlText(window_, spec.name, resText(spec.stringId).c_str());
        TrlSetCaptionStyle(window_, spec.name, 0);
        if (spec.kind == kKindCheck)
            TrlSetCheck(window_, spec.name, 0);
        if (spec.image > 32)
            ComposePanelButton(this, spec);
    }
    const PanelLabelSpec& copies = kLabels[0];
    TrlSetControlText(window_, copies.control, resText(copies.stringId).c_str());
    TrlSetCaptionColor(window_, copies.control, 0, copies.colour);
    // The project caption takes the place of the two tabs.
    RECT a = {}, b = {};
    // Read after the loop, since composing the two radios may have changed their size. The label
    // then covers the smallest rectangle around both.
    TrlGetControlRect(window_, "opt_pt_19", &a);
    TrlGetControlRect(window_, "opt_pt_20", &b);
    RECT tabs = {};
    UnionRect(&tabs, &a, &b);
    if (HWND label = TrlCreateControl(TRL_STATIC, kCaptionLabel, window_, 0, tabs.left, tabs.top, tabs.right, tabs.bottom)) {
        TrlSetCaptionColor(window_, kCaptionLabel, 0, kLabels[1].colour);
        TrlSetCaptionStyle(window_, kCaptionLabel, 1);
        ShowWindow(label, SW_HIDE);
    }
    TrlSetCheck(window_, "opt_pt_19", 1);
}

// A composed button: the control takes the size of its composed picture
// (kept at its anchored corner) and shows one picture per state over the
// panel's face.
void ComposePanelButton(SkinScreen* screen, const PanelControlSpec& spec) {
    HWND window = screen->GetHwnd();
    HWND control = TrlFindControl(window, spec.name);
    if (!control)
        return;
    SkinImageTable& table = TheSkinImageTable();
    RECT r = {};
    TrlGetControlRect(window, spec.name, &r);
    // A plain archive picture is stretched over the control's own place; a
    // composed button has its own size.
    const SIZE size = spec.image < kFirstComposedButton ? SIZE{r.right - r.left, r.bottom - r.top}
                                                         : table.MeasureButton(spec.image, 0, 0);
    if (size.cx <= 0 || size.cy <= 0 || !table.Find(spec.image, 0))
        return;
    // Only a control anchored right and not left keeps its right edge. For one spanning 100 to 180
    // with a picture 60 wide, that gives 120 to 180; otherwise it becomes 100 to 160. The vertical
    // rule below is the same with top and bottom.
    if ((spec.anchor & (kAnchorLeft | kAnchorRight)) == kAnchorRight)
        r.left = r.right - size.cx;
    else
        r.right = r.left + size.cx;
    if ((spec.anchor & (kAnchorTop | kAnchorBottom)) == kAnchorBottom)
        r.top = r.bottom - size.cy;
    else
        r.bottom = r.top + size.cy;
    MoveWindowIfChanged(control, &r, 1);
    const int margins[4] = {0, 0, 0, 0};
    const RECT at = {0, 0, size.cx, size.cy};
    for (int state = 0; state < SkinImageTable::kMaxStates; ++state) {
        ImagePair* pair = table.Find(spec.image, state);
        if (!pair || !pair->image)
            continue;
        // Each state starts from a fresh DIB in the panel's colour. Both handles are freed in the
        // same pass, so SetButtonStateImage must not hold on to the one it is given.
        HGLOBAL plain = CreateFilledDib(size.cx, size.cy, kPanelFace, 0);
        HGLOBAL drawn = plain ? RenderResampleHMaskPair(plain, pair, &at, margins) : nullptr;
        if (drawn) {
            screen->SetButtonStateImage(spec.name, state, spec.kind, drawn);
            GlobalFree(drawn);
        }
        if (plain)
            GlobalFree(plain);
    }
}

void PlacePanelControl(HWND screen, const char* name, const RECT& rect) {
    HWND own = TrlFindControl(screen, name);
    if (!own)
        return;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    MoveWindow(own, rect.left, rect.top, w, h, TRUE);
    // The inner window is placed relative to its control, hence 0, 0. If the control is itself the
    // edit, this second move would push it out of its place, so it is skipped.
    if (HWND inner = TrlGetEditWindow(screen, name); inner && inner != own)
        MoveWindow(inner, 0, 0, w, h, TRUE);
}

// A tab fills the area; a project panel keeps its own size at the area's top.
PrintSubPanel* PrintControlPanel::MakeSub(PrintSubPanel* panel, int fill) {
    if (!panel)
        return nullptr;
    // Binding comes first so that the panel has its frame, model and canvas while its screen is
    // being created. MakeSub takes over the panel: on failure it deletes it and returns null,
    // which leaves the caller's slot empty.
    panel->Bind(frame_, model_, canvas_);
    RECT r = AreaRect();
    if (!(fill ? panel->CreateScreenAt(window_, 0, &r) : panel->CreateScreen(window_, r.left, r.top))) {
        delete panel;
        return nullptr;
    }
    return panel;
}

RECT PrintControlPanel::AreaRect() {
    RECT r = area_;
    if (HWND label = TrlFindControl(window_, kCaptionLabel); label && IsWindowVisible(label)) {
        RECT l = {};
        TrlGetControlRect(window_, kCaptionLabel, &l);
        // A visible project caption may reach below the tabs' area, so the area starts under it.
        // The maximum keeps the area from ever moving up.
        r.top = std::max(r.top, l.bottom);
    }
    return r;
}

int PrintControlPanel::SetMode(int mode) {
    if (mode < 0 || mode >= kModes || mode == 4)
        return 0;
    if (mode == mode_)
        return 1;
    // Everything that may be showing is hidden first, since a project mode can have two panels up
    // at once. In such a mode current_ and miniPrinter_ are the same panel, and hiding it twice
    // does no harm.
    for (PrintSubPanel* p : {current_, miniPrinter_, range_})
        if (p && p->IsAlive())
            p->Show(SW_HIDE);
    mode_ = mode;
    if (!IsProjectMode(mode)) {
        // Remembered so that SetProjectMode can return to this tab when the project ends. The tab
        // modes also serve as indexes into tabs_.
        lastTab_ = mode;
        // A tab shown again follows what the other one changed meanwhile.
        if (!tabs_[mode])
            tabs_[mode] = MakeSub(mode == kPrinterTab ? MakePrinterTab() : MakePageTab(), 1);
        else if (tabs_[mode]->IsAlive())
            tabs_[mode]->RefreshFromModel();
        current_ = tabs_[mode];
        if (current_)
            current_->Show(SW_SHOW);
        TrlSetCheck(window_, mode == kPrinterTab ? "opt_pt_19" : "opt_pt_20", 1);
        TrlSetCheck(window_, mode == kPrinterTab ? "opt_pt_20" : "opt_pt_19", 0);
    } else {
        if (!miniPrinter_)
            miniPrinter_ = MakeSub(MakeMiniPrinterPanel(), 0);
        if (!range_ && pageCount_ > 1)
            range_ = MakeSub(MakePrintRangePanel(), 0);
        current_ = miniPrinter_;
        if (miniPrinter_)
            miniPrinter_->Show(SW_SHOW);
        if (range_ && pageCount_ > 1)
            range_->Show(SW_SHOW);
    }
    LayoutArea();
    return 1;
}

void PrintControlPanel::SetProjectMode(int kind, int pageCount) {
    pageCount_ = pageCount;
    // Kinds 1, 2 and 3 choose a project mode; any other kind goes back to the last tab used.
    const int mode = kind == 1 ? kCalendarPages : kind == 2 ? kBookPages : kind == 3 ? kOtherPages : lastTab_;
    // The captions go first because AreaRect, which SetMode uses to create and place panels,
    // depends on whether the caption label is visible.
    UpdateCaptions(mode);
    SetMode(mode);
    // SetMode returns at once when the mode is unchanged, so a new page count has to be applied
    // here. If the same project goes from 5 pages to 1, this block hides the range panel and the
    // layout below closes the gap.
    if (range_) {
        if (!IsProjectMode(mode_) || pageCount_ < 2) {
            range_->Show(SW_HIDE);
        } else {
            range_->SetPageCount(pageCount_);
            range_->Show(SW_SHOW);
        }
    }
    LayoutArea();
}

// In the project modes the tab radios give way to the project's caption.
void PrintControlPanel::UpdateCaptions(int mode) {
    const int caption = mode == kCalendarPages ? kStrCaptionCalendar
                        : mode == kBookPages   ? kStrCaptionBook
                        : mode == kOtherPages  ? kStrCaptionOther
                                               : -1;
    const bool project = caption >= 0;
    show(window_, "opt_pt_19", !project);
    show(window_, "opt_pt_20", !project);
    TrlSetControlText(window_, kCaptionLabel, project ? resText(caption).c_str() : "");
    show(window_, kCaptionLabel, project);
}

void PrintControlPanel::LayoutArea() {
    if (!window_)
        return;
    RECT client = {};
    ::GetClientRect(window_, &client);
    RECT area = AreaRect();
    // Widens the area until its right margin equals the left one, and never narrows it: a client
    // 210 wide with area_.left at 4 gives a right edge of at least 206.
    area.right = std::max(area.right, client.right - (area_.left));
    if (IsProjectMode(mode_)) {
        int top = area.top;
        for (PrintSubPanel* p : {miniPrinter_, range_}) {
            if (!p || !p->IsAlive() || !IsWindowVisible(p->GetHwnd()))
                continue;
            // Visible panels are stacked at their own height, and hidden ones take no room. If the
            // area starts at 60 and the first panel is 200 high, the next begins at 260. A panel
            // wider than the area keeps its width.
            int w = 0, h = 0;
            p->GetSize(&w, &h);
            RECT r = {area.left, top, area.left + std::max(w, int(area.right - area.left)), top + h};
            p->MoveTo(&r, 1);
            top = r.bottom;
        }
    } else if (current_ && current_->IsAlive()) {
        current_->MoveTo(&area, 1);
    }
}

int PrintControlPanel::Command(int code) {
    switch (code) {
    case kCodeAutoHide:
        // The capture is given up only if the frame's right tab window holds it; the null test
        // keeps a missing capture from matching a missing window.
        if (HWND capture = GetCapture(); capture && frame_ && capture == frame_->RightTabWindow())
            ReleaseCapture();
        autoHide_ = !autoHide_;
        // Sent after the flag has changed, so the parent lays itself out with the new state.
        if (HWND parent = GetParent(window_))
            SendMessageA(parent, kMsgRelayout, 0, 0);
        return 1;
    case kCodePrint:
        Print();
        return 1;
    case kCodePrinterTab:
    case kCodePageTab:
        SetMode(code == kCodePrinterTab ? kPrinterTab : kPageTab);
        return 1;
    case kCodeMore:
        SetCopies(std::min(GetCopies() + 1, kMaxCopies));
        // SetCopies raises editing_, which keeps OnNotify from passing the change to the model, so
        // the model is told here. The same holds for the button that lowers the count.
        if (model_)
            model_->SetCopies(GetCopies());
        return 1;
    case kCodeLess:
        SetCopies(std::max(GetCopies() - 1, 1));
        if (model_)
            model_->SetCopies(GetCopies());
        return 1;
    default:
        break;
    }
    if (code < kFirstSubCode || code > kLastSubCode)
        return 0;
    // In a project mode codes 250 to 259 go to the printer panel and 260 to 299 to the range
    // panel. With a tab showing, the whole range goes to that tab. A result of 0 tells the caller
    // that nobody took the code.
    PrintSubPanel* to = IsProjectMode(mode_) ? (code < kFirstRangeCode ? miniPrinter_ : range_) : current_;
    return to ? to->Command(code) : 0;
}

int PrintControlPanel::GetCopies() {
    char text[32] = "";
    TrlGetEditText(window_, kCopiesEdit, text, sizeof text);
    int rewrite = 0;
    const int copies = NormaliseCopies(text, &rewrite);
    // Reading can also correct the edit: a text that is not a plain number in range is replaced by
    // the count returned.
    if (rewrite)
        SetCopies(copies);
    return copies;
}

void PrintControlPanel::SetCopies(int copies) {
    if (copies < 1 || copies > kMaxCopies)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", copies);
    // Setting the text can raise an edit notice. While the flag is up OnNotify does not run
    // CheckCopiesText, which could otherwise call back into this method.
    editing_ = 1;
    TrlSetEditText(window_, kCopiesEdit, text);
    editing_ = 0;
}

// The copies edit keeps a plain number within 1..9999; the printer takes it
// only once it is one.
void PrintControlPanel::CheckCopiesText() {
    char text[32] = "";
    TrlGetEditText(window_, kCopiesEdit, text, sizeof text);
    // An edit emptied to type a new number waits for it; printing reads 1.
    if (!text[0])
        return;
    int rewrite = 0;
    const int copies = NormaliseCopies(text, &rewrite);
    if (rewrite)
        SetCopies(copies);
    if (model_)
        model_->SetCopies(copies);
}

int PrintControlPanel::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    if (code == TRLN_EDITCHANGED && !editing_ && name && lstrcmpiA(name, kCopiesEdit) == 0)
        CheckCopiesText();
    // The notice is passed on whatever its name, even for the copies edit and while editing_ is
    // set; each sub-panel picks out what concerns it.
    PassNotice(hwnd, code, name, param);
    return 0;
}

void PrintControlPanel::PassNotice(HWND hwnd, UINT code, const char* name, LPARAM param) {
    if (IsProjectMode(mode_)) {
        for (PrintSubPanel* p : {miniPrinter_, range_})
            if (p && p->IsAlive())
                p->OnNotify(hwnd, code, name, param);
    } else if (current_ && current_->IsAlive()) {
        current_->OnNotify(hwnd, code, name, param);
    }
}

int PrintControlPanel::Print() {
    if (!canvas_ || canvas_->AllPagesEmpty())
        return 0;
    int usePim = 0;
    // PIM is asked for only if the options allow it and the printer can do it. The answer comes
    // from the printer tab even while the page tab is showing.
    if (options_ && !options_->noPim && model_ && model_->IsPimCapable())
        if (PrintSubPanel* tab = IsProjectMode(mode_) ? miniPrinter_ : tabs_[kPrinterTab])
            usePim = tab->UsePim();
    // Read from the edit once more, because CheckCopiesText leaves the model alone while the edit
    // is empty. GetCopies settles such a text before the count is sent.
    if (model_)
        model_->SetCopies(GetCopies());
    if (IsProjectMode(mode_) && pageCount_ > 1 && range_) {
        int from = 0, to = 0;
        if (range_->GetRange(&from, &to)) {
            // The range panel counts pages from 1 and the canvas from 0, so pages 2 to 5 become 1
            // to 4. A range of 0, 0 is passed as -1, -1. If GetRange gives no range, control falls
            // through to PrintAll.
            if (from == 0 && to == 0)
                return canvas_->PrintRange(-1, -1, usePim);
            return canvas_->PrintRange(from - 1, to - 1, usePim);
        }
    }
    return canvas_->PrintAll(usePim);
}

void PrintControlPanel::PrinterProperties() {
    if (IsProjectMode(mode_)) {
        if (miniPrinter_)
            miniPrinter_->PrinterProperties();
        return;
    }
    // The page tab may be in front, so the printer tab is created here if it does not exist yet.
    // Should that fail, the model shows the properties itself.
    if (!tabs_[kPrinterTab])
        tabs_[kPrinterTab] = MakeSub(MakePrinterTab(), 1);
    if (tabs_[kPrinterTab])
        tabs_[kPrinterTab]->PrinterProperties();
    else if (model_)
        model_->ShowProperties(GetParent(window_));
    // The page tab is on screen and may show values that the properties have just changed.
    if (mode_ == kPageTab && tabs_[kPageTab])
        tabs_[kPageTab]->RefreshFromModel();
}

void PrintControlPanel::EnableForPrinter() {
    // No model counts as no printer. The check button "pt_17" is not in the list, so it keeps its
    // state.
    const BOOL printer = model_ && model_->GetPrinterCount() > 0;
    for (const char* name : {"pt_18", "opt_pt_19", "opt_pt_20", "pt_21", "pt_22", kCopiesEdit})
        enable(window_, name, printer);
}

void PrintControlPanel::Refresh() {
    // In a project mode current_ is the printer panel, so the range panel is added; for a tab the
    // second entry is null and skipped.
    for (PrintSubPanel* p : {current_, IsProjectMode(mode_) ? range_ : nullptr})
        if (p && p->IsAlive())
            p->RefreshFromModel();
    EnableForPrinter();
}

void PrintControlPanel::RefreshCurrent() {
    if (current_ && current_->IsAlive())
        current_->RefreshCurrent();
}

int PrintControlPanel::NaturalWidth() {
    int w = 0, h = 0;
    GetSize(&w, &h);
    if (IsProjectMode(mode_) && miniPrinter_) {
        int mw = 0, mh = 0;
        miniPrinter_->GetSize(&mw, &mh);
        // Only the part of the printer panel that does not fit the area is added: with a panel of
        // 210, an area of 200 and a printer panel of 230, the result is 240.
        w += std::max(0, mw - int(area_.right - area_.left));
    }
    return w;
}

}  // namespace print
