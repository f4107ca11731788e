// The Printer tab ("pt_printer") and the mini-printer panel of project pages
// ("pt_miniprinter", the same without the print matching box): the printer,
// paper brand and paper combos, the printer's properties, the print
// position, and the borderless and print matching boxes. Every change goes
// to the printer model and the page view follows it.
#pragma once

#include "PrintSubPanel.h"
#include "PrinterPanelRules.h"

#include "print/SkinCombo.h"

namespace print {

class PrinterPaperPanel : public PrintSubPanel {
public:
    // `mini`: the project pages' panel, without print matching.
    explicit PrinterPaperPanel(int mini);

    int OnCreate() override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int Command(int code) override;
    void RefreshFromModel() override;
    int UsePim() override;
    void PrinterProperties() override;

    void FillPrinters();
    void FillBrands();
    void FillPaperNames();
    // Hands brand and paper to the model, keeps its layout index in range
    // and lays the page view out again.
    void ApplyPaper(int extension);
    void OnPrinterChanged();
    void UpdateBorderlessBox();
    void UpdatePimBox();

    SkinCombo& PrinterBox() { return printers_; }
    SkinCombo& BrandBox() { return brands_; }
    SkinCombo& NameBox() { return names_; }
    int IsMini() const { return mini_; }
    const PimBox& Pim() const { return pim_; }

private:
    void SetupLabels();
    void SetupCombo(SkinCombo& combo, const char* name);
    void ApplyHidden();
    void MoveItem(const char* name, const RECT& to);
    void RefreshGeometry();
    int GenericShown();
    int UsesExtension() const;

    int mini_;
    SkinCombo printers_;
    SkinCombo brands_;
    SkinCombo names_;
    PimBox pim_;
};

}  // namespace print
