/*
 * Works out list order, control places and box states from plain values, leaving the panel to copy
 * the results to its windows. Only PimBox keeps state between calls.
 */
#include "PrinterPanelRules.h"

#include <strings.h>

namespace print {

std::vector<std::string> OrderBrands(const std::vector<std::string>& catalog, const std::string& generic) {
    std::vector<std::string> out;
    std::vector<std::string> others;
    bool hasGeneric = false;
    for (const std::string& brand : catalog) {
        if (strcasecmp(brand.c_str(), generic.c_str()) == 0)
            hasGeneric = true;
        else
            others.push_back(brand);
    }
    // All matches in the catalog become one entry, spelled as `generic`: X, G, Y, G gives G, X, Y.
    if (hasGeneric)
        out.push_back(generic);
    out.insert(out.end(), others.begin(), others.end());
    return out;
}

namespace {

void MoveUp(RECT* r, int dy) {
    r->top -= dy;
    r->bottom -= dy;
}

}  // namespace

void ApplyHideOptions(PrinterPanelPlaces* places, int hidePrinter, int hidePaperBrand, int hidePaperName) {
    RECT* r = places->rect;
    bool* shown = places->shown;
    if (hidePrinter) {
        shown[kPrinterLabel] = shown[kPrinterCombo] = false;
        int dy = r[kBrandLabel].top - r[kPrinterLabel].top;
        for (int item : {kBrandLabel, kBrandCombo, kBorderlessBox, kNameLabel, kNameCombo})
            MoveUp(&r[item], dy);
    }
    if (hidePaperBrand) {
        shown[kBrandLabel] = shown[kBrandCombo] = shown[kBorderlessBox] = false;
        // Measured after the printer step, so the moves add up: with labels at 10, 50 and 90,
        // hiding both boxes takes the name label to 50 and then to 10.
        int dy = r[kNameLabel].top - r[kBrandLabel].top;
        MoveUp(&r[kNameLabel], dy);
        MoveUp(&r[kNameCombo], dy);
    }
    if (hidePaperName)
        shown[kNameLabel] = shown[kNameCombo] = false;
}

BoxState BorderlessBox(int hasExtension, int hidePaperBrand, int brandIndex, int borderless) {
    if (!hasExtension || hidePaperBrand)
        return {};
    return {true, brandIndex == 0, borderless != 0};
}

bool PimBox::Update(int noPim, int printerCapable, int layoutHasPim) {
    if (noPim || !printerCapable) {
        // Only a box that was on show is reported; a first update, with shown_ at -1, hides it
        // silently. `enabled` keeps its old value here, which is why the return to view also tests
        // shown_.
        bool tell = shown_ == 1;
        box_.shown = false;
        shown_ = 0;
        return tell;
    }
    box_.shown = true;
    if (layoutHasPim) {
        // Ticked again when it comes back into use.
        if (!box_.enabled || shown_ != 1)
            box_.ticked = true;
        box_.enabled = true;
    } else {
        box_.enabled = false;
    }
    shown_ = 1;
    return false;
}

}  // namespace print
