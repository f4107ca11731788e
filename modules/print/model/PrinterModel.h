// PrinterModel: the print module's model of the printing side. It lists the
// spooler's printers, keeps the current printer open with its DEVMODE and
// device capabilities, reads its paper list, and holds the selected paper
// template with its layouts fitted to the printer's printable area.
//
// Page geometry comes in device pixels, print units (1/600 inch) or inches.
// Without a printer (or when no device context can be made) the page is
// letter size at 600 dpi with a 4800 x 6120 printable area. Counts and
// sizes from drivers are computed in 64 bits and bounded before use.
#pragma once

#include "BjDriverExtension.h"
#include "PaperCatalog.h"
#include "PaperLayout.h"

#include "win32.h"
#include "win32/winspool.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace print {

// Most papers taken from a driver's list.
inline constexpr int kMaxPrinterPapers = 512;
inline constexpr int kPaperNameSize = 64;
inline constexpr int16_t kPaperUser = 256;

struct PrinterPaper {
    int32_t position = 0;
    char name[kPaperNameSize] = "";
    int16_t id = 0;
    float width = 0;   // inches
    float height = 0;  // inches
};

// The paper list from the driver's three answers: ids, sizes in tenths of
// a millimetre and 64-byte names (NUL bytes inside a name are squeezed
// out). A last entry with an empty name is dropped.
std::vector<PrinterPaper> BuildPaperList(const WORD* ids, const POINT* sizes, const char* names, int count);

class PrinterModel {
public:
    // `catalog` (not owned) answers the paper templates; `genericBrand` is
    // the name of the printer's own papers. The borderless extension exists
    // only when `borderlessPrinting` (the option) is non-zero.
    PrinterModel(PaperCatalog* catalog, const char* genericBrand, int borderlessPrinting = 0);
    virtual ~PrinterModel();
    PrinterModel(const PrinterModel&) = delete;
    PrinterModel& operator=(const PrinterModel&) = delete;

    // ---- Printers.
    int EnumeratePrinters();
    int SelectPrinterByIndex(int index);
    int SelectPrinterByName(const char* name);
    int OpenPrinter(int keepSettings);
    int GetPrinterCount() const { return int(printers_.size()); }
    const char* GetPrinterName(int index) const;
    const char* GetCurrentPrinterName() const { return printerName_.c_str(); }
    const char* GetPortName() const;
    int GetDefaultPrinterIndex() const { return defaultPrinter_; }

    // ---- Papers.
    int GetPaperCount() const { return int(papers_.size()); }
    const char* GetPaperName(int index) const;
    int GetCurrentPaper() const { return currentPaper_; }
    int GetPaperId(int index) const;
    int IndexOfPaperId(int id) const;
    int IndexOfPaperName(const char* name) const;
    int GetCopies() const { return copies_; }
    int GetColor();

    // ---- DEVMODE changes; 0 without a printer or when nothing changes.
    int SetOrientation(int portrait);
    int SetPaper(int value, int valueIsIndex);
    int SetCopies(int copies);
    int SetUserPaperSize(double widthInches, double heightInches);
    int ChoosePaperForSize(double widthInches, double heightInches);
    int ReloadPaperList();
    int ShowProperties(HWND owner);
    // The DEVMODE of the current printer (null without one).
    const DEVMODEA* DevMode() const;

    // ---- Device context and page geometry.
    HDC CreatePrinterDc();
    SIZE GetResolution() const { return {dpiX_, dpiY_}; }
    SIZE GetPageSizePixels() const;
    RECT GetPrintableRect() const;
    SIZE GetPageSize600() const;
    int IsPortrait() const { return portrait_; }

    // ---- Print matching: a device context with the driver's print
    // matching switched on (null when the printer cannot), the test behind
    // it on a DEVMODE, and the remembered answer.
    HDC CreatePimDc();
    int TestPim(DEVMODEA* devmode);
    int IsPimCapable();
    int PimState() const { return pimState_; }
    int PimInterfaceLoaded() const { return pimLoaded_; }
    int IsUserSizedPage() const { return userSized_; }

    // ---- Paper template and layouts.
    void SetBrand(const char* brand);
    void SetPaperName(const char* name);
    const char* GetBrand() const { return brand_.c_str(); }
    const char* GetTemplatePaperName() const { return paperName_.c_str(); }
    int SelectPaper(const char* brand, const char* paperName, int applyCanon);
    int GetLayoutCount();
    const PaperLayout* GetLayout(int index);
    int GetPhotosPerPage(int index);
    void SelectLayout(int index);
    int GetCurrentLayout() const { return currentLayout_; }
    int GetLayoutSizeText(char* text, int size, int index, int percentage);
    int LoadLayouts();

    // ---- Print options the panels set and the print project stores.
    int SizeByPercentage() const { return sizeByPercentage_; }
    void SetSizeByPercentage(int on) { sizeByPercentage_ = on ? 1 : 0; }
    int PhotoPercentage() const { return photoPercentage_; }
    void SetPhotoPercentage(int percent);
    int ActualSize() const { return actualSize_; }
    void SetActualSize(int on) { actualSize_ = on ? 1 : 0; }
    int CropToFill() const { return cropToFill_; }
    void SetCropToFill(int on) { cropToFill_ = on ? 1 : 0; }
    int DistinctPhotos() const { return distinctPhotos_; }
    void SetDistinctPhotos(int on) { distinctPhotos_ = on ? 1 : 0; }
    // The print position offset: device pixels (each within plus or minus
    // the resolution) or 1/64 inch (each within -64..64).
    void SetPositionOffset(int x, int y, int inPixels);
    POINT PositionOffset() const { return offset_; }
    int OffsetInPixels() const { return offsetInPixels_; }
    // The offset in device pixels.
    POINT PositionOffsetPixels() const;
    // Runs the print position dialog over the offset, `owner` disabled
    // while it shows: 1 when the offsets were stored, 0 when cancelled.
    int ShowPositionDialog(HWND owner);

    // ---- The borderless driver extension (null without the option).
    BjDriverExtension* Extension() const { return bj_.get(); }
    int HasBjExtension() const { return bj_ && bj_->IsBj() ? 1 : 0; }
    int SetBorderless(int on);

private:
    bool IsGeneric(const char* brand) const;
    void SetDefaults();
    void ClosePrinterHandle();
    bool ReadPaperList(const DEVMODEA* devmode);
    int ApplyDevMode();
    int ChangeDevMode(DWORD field, void (*write)(DEVMODEA*, int), int value);
    PRINTER_INFO_2A* Info() const;
    HDC OpenPim(DEVMODEA* devmode);

    PaperCatalog* catalog_;
    std::string genericBrand_;
    std::vector<BYTE> printerBuffer_;
    std::vector<PRINTER_INFO_2A*> printers_;
    std::string printerName_;
    HANDLE printer_ = nullptr;
    HGLOBAL infoBlock_ = nullptr;
    PRINTER_INFO_2A* info_ = nullptr;
    int layoutsDirty_ = 1;
    int layoutListDirty_ = 1;
    std::string brand_, paperName_;
    std::vector<PaperLayout> layouts_;
    int currentLayout_ = 0;
    int portrait_ = 1;
    int defaultPrinter_ = 0;
    std::vector<PrinterPaper> papers_;
    int currentPaper_ = 0;
    int horzRes_ = 0, vertRes_ = 0, dpiX_ = 0, dpiY_ = 0;
    int offsetX_ = 0, offsetY_ = 0, physicalWidth_ = 0, physicalHeight_ = 0;
    int copies_ = 1;
    int colour_ = -1;
    int userSized_ = 0;
    double userWidth_ = 0, userHeight_ = 0;
    std::unique_ptr<BjDriverExtension> bj_;
    int sizeByPercentage_ = 0;
    int photoPercentage_ = 100;
    int actualSize_ = 0;
    int cropToFill_ = 1;
    int distinctPhotos_ = 1;
    POINT offset_ = {0, 0};
    int offsetInPixels_ = 1;
    int pimLoaded_ = 0;
    int pimActive_ = 0;
    int pimState_ = -1;  // -1 not yet tested, 0 not available, 1 driver interface opened
};

}  // namespace print
