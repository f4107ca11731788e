/*
 * Models the selected printer: its DEVMODE, papers, page geometry, brand and paper choice, and the
 * photo layouts that fit the page. OpenPrinter fetches the printer's info block, whose DEVMODE is
 * then edited in place, validated by the driver in ApplyDevMode and read back into the fields by
 * CreatePrinterDc. Changes of printer, orientation, brand or paper only mark the layouts dirty;
 * LoadLayouts rebuilds them when GetLayoutCount or GetLayout is next called. Pointers from info_
 * last until the printer is closed or reopened, and layout pointers until the next rebuild.
 */
#include "PrinterModel.h"

#include "LayoutGeometry.h"
#include "PrintBitmap.h"
#include "pim/Epdi.h"

#include <algorithm>
#include <cstring>

namespace print {

namespace {

// The geometry used while no device context can be had: at 600 dpi, 5100 x 6600 pixels is a page
// of 8.5 x 11 inches.
constexpr int kDefaultHorzRes = 4800;
constexpr int kDefaultVertRes = 6120;
constexpr int kDefaultDpi = 600;
constexpr int kDefaultPhysicalWidth = 5100;
constexpr int kDefaultPhysicalHeight = 6600;
// One inch is 254 tenths of a millimetre, so a width of 2100 becomes about 8.27 inches.
constexpr double kInchesPerTenthMm = 0.003937008;
// A template and the printer's page differ when a side differs by more than
// this (print units, 1/6 inch).
constexpr int kPageTolerance = 100;

// Keeps resolutions and extents at 1 or more, as the dpi values are divisors in the conversions
// further down.
int AtLeastOne(int v) { return v < 1 ? 1 : v; }

// Saturates to 32 bits instead of wrapping.
int32_t Bounded(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void WriteOrientation(DEVMODEA* dm, int portrait) {
    dm->dmOrientation = short(portrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE);
}
void WritePaper(DEVMODEA* dm, int id) { dm->dmPaperSize = short(id); }
void WriteCopies(DEVMODEA* dm, int copies) { dm->dmCopies = short(copies); }

}  // namespace

// Joins three parallel arrays by index; each must hold count entries and names a fixed field of
// kPaperNameSize bytes per entry. Entries past kMaxPrinterPapers are dropped.
std::vector<PrinterPaper> BuildPaperList(const WORD* ids, const POINT* sizes, const char* names, int count) {
    std::vector<PrinterPaper> papers;
    if (!ids || !sizes || !names || count <= 0)
        return papers;
    count = std::min(count, kMaxPrinterPapers);
    for (int i = 0; i < count; ++i) {
        PrinterPaper p;
        p.position = i;
        int n = 0;
        const char* field = names + int64_t(i) * kPaperNameSize;
        // Zero bytes are skipped rather than taken as the end, and n stops one short of the size
        // so the terminator fits.
        for (int k = 0; k < kPaperNameSize && n < kPaperNameSize - 1; ++k)
            if (field[k])
                p.name[n++] = field[k];
        p.name[n] = 0;
        p.id = int16_t(ids[i]);
        p.width = float(sizes[i].x * kInchesPerTenthMm);
        p.height = float(sizes[i].y * kInchesPerTenthMm);
        papers.push_back(p);
    }
    // One trailing entry without a name is removed.
    if (!papers.empty() && papers.back().name[0] == 0)
        papers.pop_back();
    return papers;
}

PrinterModel::PrinterModel(PaperCatalog* catalog, const char* genericBrand, int borderlessPrinting)
    : catalog_(catalog), genericBrand_(genericBrand ? genericBrand : "") {
    // Defaults come first so the geometry is usable before a printer is open. The constructor
    // picks a default printer name through EnumeratePrinters but opens nothing.
    SetDefaults();
    if (borderlessPrinting)
        bj_ = std::make_unique<BjDriverExtension>();
    EnumeratePrinters();
}

PrinterModel::~PrinterModel() { ClosePrinterHandle(); }

void PrinterModel::SetDefaults() {
    horzRes_ = kDefaultHorzRes;
    vertRes_ = kDefaultVertRes;
    dpiX_ = dpiY_ = kDefaultDpi;
    physicalWidth_ = kDefaultPhysicalWidth;
    physicalHeight_ = kDefaultPhysicalHeight;
}

void PrinterModel::ClosePrinterHandle() {
    if (printer_)
        ::ClosePrinter(printer_);
    printer_ = nullptr;
    // info_ and the DEVMODE behind it lie inside this block, so any pointer taken from them ends
    // here.
    if (infoBlock_) {
        GlobalUnlock(infoBlock_);
        GlobalFree(infoBlock_);
    }
    infoBlock_ = nullptr;
    info_ = nullptr;
}

PRINTER_INFO_2A* PrinterModel::Info() const { return info_; }

const DEVMODEA* PrinterModel::DevMode() const { return info_ ? info_->pDevMode : nullptr; }

// Fills printers_ with pointers into printerBuffer_; the two are cleared and rebuilt together,
// because the entries are meaningless once the buffer changes. Also chooses the default printer,
// falling back to the first one. Answers 1 when at least one printer was found.
int PrinterModel::EnumeratePrinters() {
    printers_.clear();
    printerBuffer_.clear();
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, returned = 0;
    // Called without a buffer, it is expected to fail and report the size. Success here means
    // there is nothing to list.
    if (EnumPrintersA(flags, nullptr, 2, nullptr, 0, &needed, &returned) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return 0;
    printerBuffer_.resize(needed);
    if (!EnumPrintersA(flags, nullptr, 2, printerBuffer_.data(), needed, &needed, &returned)) {
        printerBuffer_.clear();
        return 0;
    }
    auto* list = reinterpret_cast<PRINTER_INFO_2A*>(printerBuffer_.data());
    for (DWORD i = 0; i < returned && int64_t(i + 1) * int64_t(sizeof(PRINTER_INFO_2A)) <= int64_t(needed); ++i)
        printers_.push_back(&list[i]);

    // The common dialog's default printer, matched over the shorter of the
    // two names: a DEVMODE cuts the device name to 31 characters.
    defaultPrinter_ = 0;
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT;
    if (PrintDlgA(&pd)) {
        if (pd.hDevMode) {
            if (auto* dm = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode))) {
                // One byte longer than the field and zeroed, so a device name that fills all its
                // bytes is still terminated.
                char device[CCHDEVICENAME + 1] = {};
                std::memcpy(device, dm->dmDeviceName, CCHDEVICENAME);
                for (size_t i = 0; i < printers_.size(); ++i) {
                    const char* name = printers_[i]->pPrinterName ? printers_[i]->pPrinterName : "";
                    int n = int(std::min(std::strlen(name), std::strlen(device)));
                    if (n > 0 && CompareStringA(LOCALE_SYSTEM_DEFAULT, 0, name, n, device, n) == CSTR_EQUAL) {
                        defaultPrinter_ = int(i);
                        break;
                    }
                }
                GlobalUnlock(pd.hDevMode);
            }
            // The common dialog hands over both memory blocks, and the caller has to free them.
            GlobalFree(pd.hDevMode);
        }
        if (pd.hDevNames)
            GlobalFree(pd.hDevNames);
    }
    if (!printers_.empty() && printers_[defaultPrinter_]->pPrinterName)
        printerName_ = printers_[defaultPrinter_]->pPrinterName;
    return printers_.empty() ? 0 : 1;
}

const char* PrinterModel::GetPrinterName(int index) const {
    if (index < 0 || index >= int(printers_.size()))
        return nullptr;
    return printers_[index]->pPrinterName;
}

const char* PrinterModel::GetPortName() const { return info_ ? info_->pPortName : nullptr; }

int PrinterModel::SelectPrinterByIndex(int index) {
    const char* name = GetPrinterName(index);
    if (!name)
        return 0;
    printerName_ = name;
    layoutsDirty_ = 1;
    return OpenPrinter(0);
}

// Answers 0 both for an unknown name and for the printer already open, so 0 does not mean that no
// printer is selected.
int PrinterModel::SelectPrinterByName(const char* name) {
    if (!name || (printer_ && lstrcmpiA(name, printerName_.c_str()) == 0))
        return 0;
    for (size_t i = 0; i < printers_.size(); ++i)
        if (printers_[i]->pPrinterName && lstrcmpiA(printers_[i]->pPrinterName, name) == 0)
            return SelectPrinterByIndex(int(i));
    return 0;
}

// Reads ids, sizes and names for the given DEVMODE, or for the driver's defaults when it is null.
// Any failure empties papers_, so no stale list remains.
bool PrinterModel::ReadPaperList(const DEVMODEA* devmode) {
    const char* port = GetPortName();
    const int64_t count = DeviceCapabilitiesA(printerName_.c_str(), port, DC_PAPERS, nullptr, devmode);
    if (count <= 0 || count > kMaxPrinterPapers) {
        papers_.clear();
        return false;
    }
    std::vector<WORD> ids(static_cast<size_t>(count));
    std::vector<POINT> sizes(static_cast<size_t>(count));
    std::vector<char> names(static_cast<size_t>(count) * kPaperNameSize);
    // Each answer must count the same papers, or the lists do not match.
    if (DeviceCapabilitiesA(printerName_.c_str(), port, DC_PAPERS, reinterpret_cast<LPSTR>(ids.data()), devmode) !=
            count ||
        DeviceCapabilitiesA(printerName_.c_str(), port, DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes.data()),
                            devmode) != count ||
        DeviceCapabilitiesA(printerName_.c_str(), port, DC_PAPERNAMES, names.data(), devmode) != count) {
        papers_.clear();
        return false;
    }
    papers_ = BuildPaperList(ids.data(), sizes.data(), names.data(), int(count));
    return true;
}

// Reopens the printer named in printerName_ and reloads everything that depends on it. Each
// failure path closes what was opened and restores the default geometry.
int PrinterModel::OpenPrinter(int keepSettings) {
    // Saved now because CreatePrinterDc overwrites portrait_ with the orientation in the new
    // DEVMODE.
    const int previousPortrait = portrait_;
    ClosePrinterHandle();
    if (printerName_.empty() || !OpenPrinterA(printerName_.c_str(), &printer_, nullptr)) {
        printer_ = nullptr;
        SetDefaults();
        return 0;
    }
    DWORD needed = 0;
    GetPrinterA(printer_, 2, nullptr, 0, &needed);
    if (needed == 0 || (infoBlock_ = GlobalAlloc(GHND, needed)) == nullptr) {
        ClosePrinterHandle();
        SetDefaults();
        return 0;
    }
    info_ = static_cast<PRINTER_INFO_2A*>(GlobalLock(infoBlock_));
    if (!info_ || !GetPrinterA(printer_, 2, reinterpret_cast<LPBYTE>(info_), needed, &needed)) {
        ClosePrinterHandle();
        SetDefaults();
        return 0;
    }
    // The papers must be read before CreatePrinterDc, which looks the current paper up in this
    // list.
    ReadPaperList(nullptr);
    // The device context itself isn't needed; creating it refreshes the geometry and settings
    // fields. The same create-and-delete step is used after later changes.
    if (HDC dc = CreatePrinterDc())
        DeleteDC(dc);
    if (bj_) {
        // The extension keeps the handle and info pointer as they are, and both have just been
        // replaced, so it is bound anew.
        bj_->Bind(printer_, info_);
        if (bj_->IsBjDriver(printerName_.c_str()))
            bj_->Borderless(0);
    }
    // Carries the user's orientation over to the new printer. If landscape was in use and this
    // DEVMODE says portrait, SetOrientation(0) writes landscape into it.
    if (!keepSettings && info_->pDevMode && (info_->pDevMode->dmFields & DM_ORIENTATION) &&
        (info_->pDevMode->dmOrientation == DMORIENT_PORTRAIT) != (previousPortrait == 1)) {
        portrait_ = -1;  // forces the write
        SetOrientation(previousPortrait);
    }
    return 1;
}

const char* PrinterModel::GetPaperName(int index) const {
    return index >= 0 && index < int(papers_.size()) ? papers_[index].name : nullptr;
}

int PrinterModel::GetPaperId(int index) const {
    return index >= 0 && index < int(papers_.size()) ? papers_[index].id : -1;
}

// Falls back to index 0 for an unknown id, so a result of 0 is no proof of a match.
// IndexOfPaperName answers -1 instead.
int PrinterModel::IndexOfPaperId(int id) const {
    for (size_t i = 0; i < papers_.size(); ++i)
        if (papers_[i].id == id)
            return int(i);
    return 0;
}

int PrinterModel::IndexOfPaperName(const char* name) const {
    for (size_t i = 0; name && i < papers_.size(); ++i)
        if (std::strcmp(papers_[i].name, name) == 0)
            return int(i);
    return -1;
}

int PrinterModel::GetColor() {
    // -1 means the colour setting has not been read; CreatePrinterDc reads it from the DEVMODE.
    if (colour_ == -1)
        if (HDC dc = CreatePrinterDc())
            DeleteDC(dc);
    return colour_;
}

// Has the driver validate the edited DEVMODE in place, then refreshes the fields and the paper
// list, because a driver may offer other papers under other settings.
int PrinterModel::ApplyDevMode() {
    DEVMODEA* dm = info_ ? info_->pDevMode : nullptr;
    if (!printer_ || !dm)
        return 0;
    if (DocumentPropertiesA(nullptr, printer_, const_cast<LPSTR>(printerName_.c_str()), dm, dm,
                            DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
        return 0;
    if (HDC dc = CreatePrinterDc())
        DeleteDC(dc);
    ReadPaperList(dm);
    return 1;
}

int PrinterModel::ChangeDevMode(DWORD field, void (*write)(DEVMODEA*, int), int value) {
    DEVMODEA* dm = info_ ? info_->pDevMode : nullptr;
    // Changes a field only if the driver has marked it as in use in dmFields.
    if (!printer_ || !dm || !(dm->dmFields & field))
        return 0;
    write(dm, value);
    dm->dmFields |= field;
    return ApplyDevMode();
}

// Answers whether the model's orientation changed, not whether the driver took it. The DEVMODE is
// written only when it disagrees.
int PrinterModel::SetOrientation(int portrait) {
    portrait = portrait ? 1 : 0;
    if (portrait == portrait_)
        return 0;
    portrait_ = portrait;
    layoutsDirty_ = 1;
    const DEVMODEA* dm = DevMode();
    if (!dm || (dm->dmOrientation == DMORIENT_PORTRAIT) == (portrait == 1))
        return 1;
    ChangeDevMode(DM_ORIENTATION, WriteOrientation, portrait);
    return 1;
}

// Takes an index into papers_ or a paper id. An unknown index becomes id -1 and is refused, and a
// paper that is already set also answers 0.
int PrinterModel::SetPaper(int value, int valueIsIndex) {
    const int id = valueIsIndex ? GetPaperId(value) : value;
    const DEVMODEA* dm = DevMode();
    if (id < 0 || !dm || !(dm->dmFields & DM_PAPERSIZE) || dm->dmPaperSize == id)
        return 0;
    return ChangeDevMode(DM_PAPERSIZE, WritePaper, id);
}

int PrinterModel::SetCopies(int copies) {
    return ChangeDevMode(DM_COPIES, WriteCopies, std::clamp(copies, 1, 999));
}

int PrinterModel::SetUserPaperSize(double widthInches, double heightInches) {
    DEVMODEA* dm = info_ ? info_->pDevMode : nullptr;
    // Written as !(x > 0) so that NaN is refused too. The limit of 128 inches gives 32512 tenths
    // of a millimetre, which still fits the 16-bit fields.
    if (!printer_ || !dm || !(widthInches > 0) || !(heightInches > 0) || widthInches > 128 || heightInches > 128)
        return 0;
    dm->dmPaperSize = kPaperUser;
    // Inches to tenths of a millimetre, rounded: 4 x 6 inches become 1016 x 1524.
    dm->dmPaperWidth = short(widthInches * 254 + 0.5);
    dm->dmPaperLength = short(heightInches * 254 + 0.5);
    dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    return ApplyDevMode();
}

// Looks for a paper within 0.01 inch on both sides in the given orientation, then for the
// user-defined paper if the printer lists one. It answers 1 for a match even when SetPaper had
// nothing to change.
int PrinterModel::ChoosePaperForSize(double widthInches, double heightInches) {
    for (size_t i = 0; i < papers_.size(); ++i)
        if (std::abs(papers_[i].width - widthInches) < 0.01 && std::abs(papers_[i].height - heightInches) < 0.01) {
            SetPaper(int(i), 1);
            return 1;
        }
    for (const PrinterPaper& p : papers_)
        if (p.id == kPaperUser)
            return SetUserPaperSize(widthInches, heightInches);
    return 0;
}

// Rereads the papers and answers whether the set changed. Same length and known ids count as
// unchanged, and then the old list is put back so that existing indices keep their meaning.
int PrinterModel::ReloadPaperList() {
    const std::vector<PrinterPaper> old = papers_;
    // Taken before the reread, since currentPaper_ is an index into the old list.
    const int oldId = GetPaperId(currentPaper_);
    ReadPaperList(DevMode());
    bool same = papers_.size() == old.size();
    for (size_t i = 0; same && i < papers_.size(); ++i)
        same = std::any_of(old.begin(), old.end(), [&](const PrinterPaper& p) { return p.id == papers_[i].id; });
    if (same) {
        papers_ = old;
        return 0;
    }
    int index = -1;
    for (size_t i = 0; i < papers_.size(); ++i)
        if (papers_[i].id == oldId)
            index = int(i);
    // The selection follows the paper's id to its new place, or goes to the first paper if that id
    // is gone.
    currentPaper_ = index >= 0 ? index : 0;
    return 1;
}

int PrinterModel::ShowProperties(HWND owner) {
    DEVMODEA* dm = info_ ? info_->pDevMode : nullptr;
    if (!printer_ || !dm)
        return 0;
    if (DocumentPropertiesA(owner, printer_, const_cast<LPSTR>(printerName_.c_str()), dm, dm,
                            DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
        return 0;
    if (HDC dc = CreatePrinterDc())
        DeleteDC(dc);
    // Comes after CreatePrinterDc, which has set currentPaper_ from the new DEVMODE against the
    // old list; the reload then moves that index to the new list.
    ReloadPaperList();
    if (const char* name = GetPaperName(currentPaper_))
        paperName_ = name;
    layoutsDirty_ = 1;
    // -1 means print matching has not been tested, so IsPimCapable will ask the driver again.
    pimState_ = -1;
    return 1;
}

// The one place where the DEVMODE and the device's capabilities are copied into the fields. The
// caller owns the returned context and must delete it. On failure the geometry returns to its
// defaults.
HDC PrinterModel::CreatePrinterDc() {
    const DEVMODEA* dm = DevMode();
    if (!printer_ || !dm) {
        SetDefaults();
        return nullptr;
    }
    portrait_ = dm->dmOrientation == DMORIENT_PORTRAIT ? 1 : 0;
    currentPaper_ = IndexOfPaperId(dm->dmPaperSize);
    copies_ = std::max<int>(1, dm->dmCopies);
    colour_ = dm->dmColor == DMCOLOR_COLOR ? 1 : 0;
    HDC dc = CreateDCA(info_->pDriverName, printerName_.c_str(), info_->pPortName, dm);
    if (!dc) {
        SetDefaults();
        return nullptr;
    }
    horzRes_ = AtLeastOne(GetDeviceCaps(dc, HORZRES));
    vertRes_ = AtLeastOne(GetDeviceCaps(dc, VERTRES));
    dpiX_ = AtLeastOne(GetDeviceCaps(dc, LOGPIXELSX));
    dpiY_ = AtLeastOne(GetDeviceCaps(dc, LOGPIXELSY));
    offsetY_ = GetDeviceCaps(dc, PHYSICALOFFSETY);
    offsetX_ = GetDeviceCaps(dc, PHYSICALOFFSETX);
    physicalWidth_ = GetDeviceCaps(dc, PHYSICALWIDTH);
    physicalHeight_ = GetDeviceCaps(dc, PHYSICALHEIGHT);
    // Keeps the printable area on the sheet. For a physical width of 5100 with an offset of 150, a
    // reported width of 5000 is cut to 4950.
    vertRes_ = std::min(vertRes_, std::max(1, physicalHeight_ - offsetY_));
    horzRes_ = std::min(horzRes_, std::max(1, physicalWidth_ - offsetX_));
    return dc;
}

// With a user size, the page is the chosen paper and not the sheet the driver is set to. Its
// inches are stored upright, so 4 x 6 at 600 dpi is 2400 x 3600 in portrait and 3600 x 2400 in
// landscape.
SIZE PrinterModel::GetPageSizePixels() const {
    if (!userSized_)
        return {physicalWidth_, physicalHeight_};
    SIZE s = {Bounded(int64_t(dpiX_ * userWidth_)), Bounded(int64_t(dpiY_ * userHeight_))};
    if (!portrait_)
        std::swap(s.cx, s.cy);
    return s;
}

RECT PrinterModel::GetPrintableRect() const {
    if (!userSized_)
        return {offsetX_, offsetY_, Bounded(int64_t(offsetX_) + horzRes_), Bounded(int64_t(offsetY_) + vertRes_)};
    int64_t a = int64_t(dpiX_ * userWidth_), c = int64_t(dpiY_ * userHeight_);
    int64_t e = physicalWidth_, f = physicalHeight_;
    if (!portrait_)
        std::swap(e, f);
    RECT r;
    // In portrait the sheet's right and bottom margins carry over to the smaller page. With a
    // sheet of 5100, an offset of 150, a printable width of 4800 and a page of 2400, the offset is
    // below the difference of 2700, so left is 0 and right is 4800 + 150 - 2700 = 2250, again 150
    // from the edge.
    r.left = offsetX_ < e - a ? 0 : Bounded(offsetX_ + a - e);
    r.top = offsetY_ < f - c ? 0 : Bounded(offsetY_ + c - f);
    r.right = Bounded(horzRes_ + offsetX_ + a - e);
    r.bottom = Bounded(vertRes_ + offsetY_ + c - f);
    return r;
}

// Converts to 1/600 inch, the unit of the layouts: 12240 pixels at 1440 dpi are 5100.
SIZE PrinterModel::GetPageSize600() const {
    SIZE px = GetPageSizePixels();
    return {Bounded(int64_t(px.cx) * 600 / dpiX_), Bounded(int64_t(px.cy) * 600 / dpiY_)};
}

// Opens the driver's print-matching interface on `devmode` and, when the
// driver offers print matching, switches it on and makes a device context
// on the driver's DEVMODE.
HDC PrinterModel::OpenPim(DEVMODEA* devmode) {
    pimActive_ = 0;
    const PRINTER_INFO_2A* found = nullptr;
    for (const PRINTER_INFO_2A* p : printers_)
        if (p->pPrinterName && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, p->pPrinterName, -1,
                                              printerName_.substr(0, MAX_PATH - 1).c_str(), -1) == CSTR_EQUAL) {
            found = p;
            break;
        }
    // The state is left as it was here, so a later IsPimCapable may try again; a driver that can't
    // be opened below is recorded as 0.
    if (!found)
        return nullptr;
    EPDI_PIM pim(printerName_.c_str());
    pimLoaded_ = pim.Init();
    if (!pimLoaded_ || pim.Open(2, devmode) != 0) {
        pimState_ = 0;
        return nullptr;
    }
    pimState_ = 1;
    HDC dc = nullptr;
    if (pim.Is_AutoColor() && pim.Is_ExistPIM() && pim.SetData(kEpdmItemPim, kEpdmPimOn) == 0 && pim.GetDevMode()) {
        // Made while the interface is still open, since it supplies the DEVMODE used here.
        dc = CreateDCA(found->pDriverName, printerName_.c_str(), found->pPortName, pim.DevMode());
        pimActive_ = dc ? 1 : 0;
    }
    pim.Close();
    return dc;
}

HDC PrinterModel::CreatePimDc() {
    DEVMODEA* dm = info_ ? info_->pDevMode : nullptr;
    if (!printer_ || !dm)
        return nullptr;
    return OpenPim(dm);
}

// Runs the whole test and throws the context away; only the state fields and the answer remain.
int PrinterModel::TestPim(DEVMODEA* devmode) {
    HDC dc = OpenPim(devmode);
    if (dc)
        DeleteDC(dc);
    return pimActive_;
}

int PrinterModel::IsPimCapable() {
    if (pimState_ == -1)
        TestPim(info_ ? info_->pDevMode : nullptr);
    // Tells whether a context with print matching could be made. An interface that opened but
    // offered no print matching leaves pimState_ at 1 and this at 0.
    return pimActive_;
}

bool PrinterModel::IsGeneric(const char* brand) const {
    return brand && lstrcmpiA(brand, genericBrand_.c_str()) == 0;
}

void PrinterModel::SetBrand(const char* brand) {
    // An unchanged name returns early, so the layouts and the print-matching state are not
    // needlessly invalidated.
    if (!brand || brand_ == brand)
        return;
    brand_ = brand;
    layoutsDirty_ = layoutListDirty_ = 1;
    pimState_ = -1;
}

void PrinterModel::SetPaperName(const char* name) {
    if (!name || paperName_ == name)
        return;
    paperName_ = name;
    layoutsDirty_ = 1;
    pimState_ = -1;
}

// Chooses the driver paper for a catalogue paper. The generic brand is matched by the printer's
// own paper name, other brands by size. If the resulting page still differs from the template, the
// template size is kept as a user size on a letter sheet.
int PrinterModel::SelectPaper(const char* brand, const char* paperName, int applyCanon) {
    if (!brand || !paperName)
        return 0;
    // Stay 0 when the catalogue gives no size; SetUserPaperSize refuses that and the comparison
    // below is skipped.
    int32_t width = 0, height = 0;
    if (catalog_)
        catalog_->GetPaperInfo(brand, paperName, nullptr, nullptr, nullptr, &width, &height);
    const bool generic = IsGeneric(brand);
    // Cleared before measuring, otherwise GetPageSize600 would report the previous user size
    // instead of the printer's page.
    userSized_ = 0;
    if (!generic)
        ChoosePaperForSize(width / 600.0, height / 600.0);
    else
        SetPaper(IndexOfPaperName(paperName), 1);
    if (!generic && width > 0 && height > 0) {
        SIZE page = GetPageSize600();
        // The template's sides are upright, so a landscape page is turned before comparing.
        if (!portrait_)
            std::swap(page.cx, page.cy);
        // A 2400 x 3600 template against a 5100 x 6600 page is off by 2700 and 3000 and becomes a
        // user size of 4 x 6 inches. A difference of 60 would be accepted.
        if (std::abs(int64_t(page.cx) - width) > kPageTolerance || std::abs(int64_t(page.cy) - height) > kPageTolerance) {
            userSized_ = 1;
            userWidth_ = width / 600.0;
            userHeight_ = height / 600.0;
            SetPaper(DMPAPER_LETTER, 0);
        }
    }
    SetBrand(brand);
    SetPaperName(paperName);
    if (bj_ && bj_->IsBj() && std::strcmp(brand, "Canon") == 0 && applyCanon) {
        SIZE px = GetPageSizePixels();
        // The extension measures in tenths of a millimetre: 5100 pixels at 600 dpi are 2159.
        const int w = Bounded(int64_t(px.cx) * 254 / dpiX_), l = Bounded(int64_t(px.cy) * 254 / dpiY_);
        if (bj_->SetUp(printerName_.c_str(), w, l)) {
            // SetUp has changed the DEVMODE behind info_ directly, so the geometry and the papers
            // must be read again.
            if (HDC dc = CreatePrinterDc())
                DeleteDC(dc);
            ReloadPaperList();
        }
        if (!bj_->GetBorderless()) {
            // Without borderless printing the user size is dropped and the paper is chosen by size
            // alone.
            userSized_ = 0;
            ChoosePaperForSize(width / 600.0, height / 600.0);
        }
    }
    return 1;
}

int PrinterModel::SetBorderless(int on) {
    on = on ? 1 : 0;
    if (!bj_ || !bj_->IsBj() || bj_->GetBorderless() == on)
        return 0;
    bj_->SetBorderlessField(on);
    // Starts from the printer's current settings; Borderless then writes the item into that copy
    // and ApplyDevMode merges it back.
    bj_->CopyDevMode();
    if (!bj_->Borderless(1) || !bj_->ApplyDevMode())
        return 0;
    layoutsDirty_ = 1;
    if (HDC dc = CreatePrinterDc())
        DeleteDC(dc);
    // The selection moves to the generic brand with the printer's current paper.
    SetBrand(genericBrand_.c_str());
    if (const char* name = GetPaperName(currentPaper_))
        SetPaperName(name);
    pimState_ = -1;
    return 1;
}

int PrinterModel::LoadLayouts() {
    layouts_.clear();
    // Cleared at the start, so a paper without layouts isn't loaded again on each query until
    // something marks it dirty.
    layoutsDirty_ = layoutListDirty_ = 0;
    int32_t count = 0;
    // Asked twice: with no array for the count alone, then with an array of that size. The clamp
    // bounds the allocation.
    if (catalog_)
        catalog_->LoadPaper(brand_.c_str(), paperName_.c_str(), nullptr, &count);
    count = std::clamp<int32_t>(count, 0, kMaxCellsPerPage);
    std::vector<PaperLayout> read(static_cast<size_t>(count));
    if (count > 0)
        catalog_->LoadPaper(brand_.c_str(), paperName_.c_str(), read.data(), &count);

    // Everything upright: in landscape the page and printable area turn.
    RECT pixels = GetPrintableRect();
    PrintableRect printable = {Bounded(int64_t(pixels.left) * 600 / dpiX_), Bounded(int64_t(pixels.top) * 600 / dpiY_),
                               Bounded(int64_t(pixels.right) * 600 / dpiX_),
                               Bounded(int64_t(pixels.bottom) * 600 / dpiY_)};
    SIZE page = GetPageSize600();
    if (!portrait_) {
        std::swap(page.cx, page.cy);
        printable = {printable.top, printable.left, printable.bottom, printable.right};
    }
    std::vector<PaperLayout> fitted;
    if (IsGeneric(brand_.c_str())) {
        PaperLayout single;
        MakeSingleCellLayout(&single, page.cx, page.cy, printable);
        FitLayoutToPrintable(&single, page.cx, page.cy, printable, 1);
        // Taken before the move below, which leaves single without groups.
        const int32_t singleW = single.groupCount ? single.groups[0].width : 0;
        const int32_t singleH = single.groupCount ? single.groups[0].height : 0;
        fitted.push_back(std::move(single));
        for (PaperLayout& l : read) {
            if (!portrait_)
                RotateLayout(&l);
            FitLayoutToPrintable(&l, page.cx, page.cy, printable, 0);
            // The cells now sit on the printer's page, not on the template's
            // paper: the page is what they are scaled against when drawn.
            l.paperWidth = page.cx;
            l.paperHeight = page.cy;
            if (l.photosPerPage == 1 && l.groupCount > 0 && l.groups[0].width == singleW &&
                l.groups[0].height == singleH)
                continue;  // the same as the printer's full page
            fitted.push_back(std::move(l));
        }
    } else {
        for (size_t i = 0; i < read.size(); ++i) {
            // For a user size the page is the template's own paper, so the cells stay as the
            // catalogue gave them.
            if (!userSized_) {
                if (!portrait_)
                    RotateLayout(&read[i]);
                FitLayoutToPrintable(&read[i], page.cx, page.cy, printable, i == 0 ? 1 : 0);
            }
            fitted.push_back(std::move(read[i]));
        }
    }
    for (PaperLayout& l : fitted)
        if (l.photosPerPage >= 1 && l.groupCount > 0)
            layouts_.push_back(std::move(l));
    auto area = [](const PaperLayout& l) { return int64_t(l.groups[0].width) * l.groups[0].height; };
    // Largest first cell first, with equal areas kept in their order, so the printer's full page
    // stays ahead of a template of the same area. The area is 64-bit because the product of two
    // sides can exceed 32 bits.
    std::stable_sort(layouts_.begin(), layouts_.end(),
                     [&](const PaperLayout& a, const PaperLayout& b) { return area(a) > area(b); });
    if (currentLayout_ < 0 || currentLayout_ >= int(layouts_.size()))
        currentLayout_ = 0;
    return layouts_.empty() ? 0 : 1;
}

int PrinterModel::GetLayoutCount() {
    if (layoutsDirty_ || layoutListDirty_)
        LoadLayouts();
    return int(layouts_.size());
}

// An index of -1 means the current layout. The pointer leads into layouts_ and is valid only until
// the next rebuild, so it should not be kept across a change of paper or printer.
const PaperLayout* PrinterModel::GetLayout(int index) {
    if (layoutsDirty_ || layoutListDirty_)
        LoadLayouts();
    if (index == -1)
        index = currentLayout_;
    return index >= 0 && index < int(layouts_.size()) ? &layouts_[index] : nullptr;
}

int PrinterModel::GetPhotosPerPage(int index) {
    const PaperLayout* l = GetLayout(index);
    return l ? l->photosPerPage : 0;
}

void PrinterModel::SelectLayout(int index) {
    // Checked against the list as last loaded, with no reload here; a call to GetLayoutCount first
    // brings it up to date. An index out of range selects the first layout.
    currentLayout_ = index >= 0 && index < int(layouts_.size()) ? index : 0;
}

int PrinterModel::GetLayoutSizeText(char* text, int size, int index, int percentage) {
    const PaperLayout* l = GetLayout(index);
    if (!l || l->groupCount < 1 || !text)
        return 0;
    // Uses the first group only and puts the shorter side first, so a cell of 3600 x 2400 is
    // passed on as 2400 and 3600.
    int a = l->groups[0].width, b = l->groups[0].height;
    if (a > b)
        std::swap(a, b);
    return FormatPrintSize(text, size, a, &b, percentage);
}

void PrinterModel::SetPhotoPercentage(int percent) { photoPercentage_ = std::clamp(percent, 1, 100); }

void PrinterModel::SetPositionOffset(int x, int y, int inPixels) {
    offsetInPixels_ = inPixels ? 1 : 0;
    // Limits follow the unit: one inch either way is the resolution in pixels, or 64
    // sixty-fourths.
    if (offsetInPixels_)
        offset_ = {std::clamp(x, -dpiX_, dpiX_), std::clamp(y, -dpiY_, dpiY_)};
    else
        offset_ = {std::clamp(x, -64, 64), std::clamp(y, -64, 64)};
}

POINT PrinterModel::PositionOffsetPixels() const {
    if (offsetInPixels_)
        return offset_;
    // The division drops the fraction: 5 sixty-fourths at 600 dpi are 3000 / 64 = 46 pixels, and
    // -5 gives -46.
    return {LONG(int64_t(offset_.x) * dpiX_ / 64), LONG(int64_t(offset_.y) * dpiY_ / 64)};
}

}  // namespace print
