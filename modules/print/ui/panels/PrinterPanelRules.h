// The rules of the Printer tab and the mini-printer panel that need no
// window: the brand list's order, where the controls go under the hide
// options, and when the borderless and print matching boxes show.
#pragma once

#include "win32.h"

#include <string>
#include <vector>

namespace print {

// The brands as the brand box lists them: the generic one first when the
// catalog has it (compared without regard to case), then the others in the
// catalog's order.
std::vector<std::string> OrderBrands(const std::vector<std::string>& catalog, const std::string& generic);

// The panel's upper controls, top to bottom.
enum PrinterPanelItem {
    kPrinterLabel,
    kPrinterCombo,
    kBrandLabel,
    kBrandCombo,
    kBorderlessBox,
    kNameLabel,
    kNameCombo,
    kPrinterPanelItems
};

struct PrinterPanelPlaces {
    RECT rect[kPrinterPanelItems] = {};
    bool shown[kPrinterPanelItems] = {true, true, true, true, true, true, true};
};

// Hides what the options hide and moves the controls below up: without the
// printer box everything from the brand label up by the distance between
// the first two labels; without the brand box the name label and box up to
// the brand label's place.
void ApplyHideOptions(PrinterPanelPlaces* places, int hidePrinter, int hidePaperBrand, int hidePaperName);

struct BoxState {
    bool shown = false;
    bool enabled = false;
    bool ticked = false;
};

// The borderless box: only with the driver's borderless extension and the
// brand box shown; usable only on the brand box's first item.
BoxState BorderlessBox(int hasExtension, int hidePaperBrand, int brandIndex, int borderless);

// The print matching box of the Printer tab, which remembers whether it
// was shown and enabled.
class PimBox {
public:
    // Follows the option, the printer and the layout's photos. Answers true
    // when the user must be told that print matching went away (the box was
    // shown and now hides).
    bool Update(int noPim, int printerCapable, int layoutHasPim);
    const BoxState& State() const { return box_; }
    // -1 before the first update, 1 shown, 0 hidden.
    int Shown() const { return shown_; }
    // Whether to print with print matching.
    int Use(int noPim, int printerCapable) const { return noPim || !printerCapable ? 0 : box_.ticked; }
    void SetTicked(bool on) { box_.ticked = on; }

private:
    BoxState box_ = {false, false, true};
    int shown_ = -1;
};

}  // namespace print
