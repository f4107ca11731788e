/*
 * Lets the user choose which pages to print through three radio buttons and two number edits.
 * Command sets the mode and OnNotify passes typed text to range_, which limits it and answers any
 * corrected text; GetRange reads the result back. Whenever the panel writes an edit itself it
 * raises editing_, so that OnNotify ignores the change.
 */
#include "PrintRangePanel.h"

#include "PrintControlPanel.h"
#include "PrinterModel.h"

#include "support/ModuleShell.h"

#include <string>

namespace print {
namespace {

constexpr int kKindRadio = 2;
constexpr int kStrTo = 304;
constexpr char kFrom[] = "fromedt";
constexpr char kTo[] = "toedt";
constexpr char kToLabel[] = "to";

enum : int { kCodeAll = 260, kCodeCurrent = 261, kCodeFromTo = 262 };

const PanelControlSpec kControls[] = {
    {"range_pt_33", -1, 5, 46, kKindRadio},
    {"range_pt_34", -1, 5, 47, kKindRadio},
    {"range_pt_35", -1, 5, 48, kKindRadio},
};

}  // namespace

int PrintRangePanel::OnCreate() {
    for (const PanelControlSpec& spec : kControls) {
        TrlSetCaptionStyle(window_, spec.name, 0);
        ComposePanelButton(this, spec);
    }
    char text[128] = "";
    ResLibrary::LoadString(kStrTo, text, sizeof text);
    TrlSetControlText(window_, kToLabel, text);
    TrlSetCaptionColor(window_, kToLabel, 0, 0x00646464);
    LOGFONTA font = {};
    if (ResLibrary::GetLogFont(&font, 0)) {
        TrlSetEditFont(window_, kFrom, font);
        TrlSetEditFont(window_, kTo, font);
    }
    // The checked button and the stored mode are set together so that they agree from the start.
    TrlCheckRadio(window_, "range_pt_33");
    range_.SetMode(RangeMode::All);
    EnableEdits(0);
    PlaceEdits();
    // Without a model or a printer the radios and the panel window are disabled; the edits are
    // already off.
    if (!model_ || model_->GetPrinterCount() == 0) {
        for (const PanelControlSpec& spec : kControls)
            if (HWND w = TrlFindControl(window_, spec.name))
                EnableWindow(w, FALSE);
        EnableWindow(window_, FALSE);
    }
    return 1;
}

// The edits and the "to" label follow the third radio button: on its row
// when they fit before the panel's right edge, else on the next row, and
// the panel grows by that row.
void PrintRangePanel::PlaceEdits() {
    RECT radio = {}, from = {}, label = {}, to = {};
    // If one of the four rectangles is missing, everything stays where the skin put it.
    if (!TrlGetControlRect(window_, "range_pt_35", &radio) || !TrlGetControlRect(window_, kFrom, &from) ||
        !TrlGetControlRect(window_, kToLabel, &label) || !TrlGetControlRect(window_, kTo, &to))
        return;
    const int fromW = from.right - from.left, labelW = label.right - label.left, toW = to.right - to.left;
    const int editH = from.bottom - from.top;
    const int gap = 4;
    // Counts three gaps, the first being the one between the radio button and the first edit.
    // Widths 40, 20 and 40 give 112.
    const int needed = fromW + labelW + toW + 3 * gap;
    int x = radio.right + gap;
    int y = radio.top;
    // x already includes the first gap, so it is taken off again. With the radio ending at 100, x
    // is 104 and the row ends at 104 + 112 - 4 = 212.
    if (x + needed - gap > width_) {
        x = radio.left;
        y = radio.bottom + 2;
        // height_ is updated along with the window, so the panel's recorded height includes the
        // extra row.
        height_ += editH + 2;
        RECT r = {};
        ::GetWindowRect(window_, &r);
        SetWindowPos(window_, nullptr, 0, 0, r.right - r.left, height_, SWP_NOMOVE | SWP_NOZORDER);
    }
    const RECT f = {x, y, x + fromW, y + editH};
    const RECT l = {f.right + gap, y, f.right + gap + labelW, y + editH};
    const RECT t = {l.right + gap, y, l.right + gap + toW, y + editH};
    PlacePanelControl(window_, kFrom, f);
    PlacePanelControl(window_, kToLabel, l);
    PlacePanelControl(window_, kTo, t);
}

void PrintRangePanel::EnableEdits(int on) {
    for (const char* name : {kFrom, kTo}) {
        if (HWND w = TrlFindControl(window_, name))
            EnableWindow(w, on ? TRUE : FALSE);
        // The control holds a separate inner edit window, which is switched along with it.
        if (HWND inner = TrlGetEditWindow(window_, name))
            EnableWindow(inner, on ? TRUE : FALSE);
    }
}

void PrintRangePanel::ShowBounds() {
    // Change notifications that arrive while the bounds are written must not be parsed as typing.
    editing_ = 1;
    TrlSetEditText(window_, kFrom, std::to_string(range_.From()).c_str());
    TrlSetEditText(window_, kTo, std::to_string(range_.To()).c_str());
    editing_ = 0;
}

// A new hand-over resets the bounds and rewrites both edits even when the count is the same; the
// chosen mode stays.
void PrintRangePanel::SetPageCount(int count) {
    const RangeMode mode = range_.Mode();
    range_.SetPageCount(count);
    range_.SetMode(mode);
    ShowBounds();
}

void PrintRangePanel::PageCountChanged(int count) {
    // An unchanged count leaves the numbers the user typed alone.
    if (range_.PageCountChanged(count))
        ShowBounds();
}

int PrintRangePanel::Command(int code) {
    switch (code) {
    case kCodeAll:
    case kCodeCurrent:
        range_.SetMode(code == kCodeAll ? RangeMode::All : RangeMode::Current);
        EnableEdits(0);
        return 1;
    case kCodeFromTo:
        range_.SetMode(RangeMode::FromTo);
        // The edits are usable in this mode only; the other two codes switch them off.
        EnableEdits(1);
        return 1;
    default:
        return 0;
    }
}

int PrintRangePanel::OnNotify(HWND, UINT code, const char* name, LPARAM) {
    if (code != TRLN_EDITCHANGED || editing_ || !name)
        return 0;
    const bool from = lstrcmpiA(name, kFrom) == 0;
    if (!from && lstrcmpiA(name, kTo) != 0)
        return 0;
    char text[32] = "";
    TrlGetEditText(window_, name, text, sizeof text);
    // The typed value is stored on each change, and only a text that differs from it is written
    // back. With 12 pages, "40" becomes "12".
    const std::string rewrite = range_.EditChanged(from ? RangeEdit::From : RangeEdit::To, text);
    if (!rewrite.empty()) {
        editing_ = 1;
        TrlSetEditText(window_, name, rewrite.c_str());
        editing_ = 0;
    }
    return 1;
}

// Either pointer may be null. The current page is reported as 0, 0, so callers must not take those
// as page numbers.
int PrintRangePanel::GetRange(int* from, int* to) {
    const auto [first, last] = range_.GetRange();
    if (from)
        *from = first;
    if (to)
        *to = last;
    return 1;
}

}  // namespace print
