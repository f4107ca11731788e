// Printing the layout canvas: one document on the current printer, each
// page drawn cell by cell at the printer's resolution from the photos' own
// files, one full-resolution photo at a time.
#include "LayoutCanvas.h"

#include "EditReplay.h"
#include "ExifPrint.h"
#include "PrintBitmap.h"
#include "PrinterModel.h"

#include "editing/DibConvert.h"
#include "orlo/OrloDLL.h"
#include "pim/Pim.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace print {

namespace {

constexpr int kStrTitle = 51;
constexpr int kStrPrintFailed = 323;

void TellPrintFailed(HWND owner) { ResLibrary::MessageBox(kStrPrintFailed, owner, kStrTitle, MB_OK | MB_ICONERROR); }

SIZE SizeOf(HGLOBAL dib) {
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    return {w, h};
}

int BitsOf(HGLOBAL dib) {
    auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    int bits = h ? h->biBitCount : 0;
    GlobalUnlock(dib);
    return bits;
}

// The crop of M x L photo pixels placed by the cell preview's pan (in
// millionths of the preview), kept inside the photo.
POINT CropOrigin(const CellSlot& s, SIZE photo, int m, int l) {
    // Without a set pan, or without a preview to measure it against, the crop is centred.
    if (s.panX == kPanUnset || !s.cellPreview)
        return {(photo.cx - m) / 2, (photo.cy - l) / 2};
    SIZE preview = SizeOf(s.cellPreview);
    // Preview pixels per photo pixel, taken from the widths and used for both directions. With a
    // preview 400 wide, a photo 4000 wide and a pan of 250000, the pan is 100 preview pixels, or
    // 1000 photo pixels. A crop 3500 wide then limits x to 500.
    double k = double(preview.cx) / std::max<LONG>(1, photo.cx);
    double panX = double(s.panX) * preview.cx / 1e6, panY = double(s.panY) * preview.cy / 1e6;
    int x = std::max(0, int(panX / k)), y = std::max(0, int(panY / k));
    return {std::min<LONG>(x, std::max<LONG>(0, photo.cx - m)), std::min<LONG>(y, std::max<LONG>(0, photo.cy - l))};
}

}  // namespace

RECT LayoutCanvas::CellToDevice(const CellRect& cell) const {
    // Without a printer model one print unit is one device pixel.
    SIZE dpi = model_ ? model_->GetResolution() : SIZE{600, 600};
    auto device = [](int v, LONG perInch) { return RoundAtLeastOne(double(RoundAtLeastOne(v)) * perInch / 600.0); };
    // Position and size are converted separately, each axis with its own resolution: 1200 units at
    // 300 dots per inch become 600 pixels. The right and bottom edges are exclusive.
    int x = device(cell.x, dpi.cx), y = device(cell.y, dpi.cy);
    int w = device(cell.width, dpi.cx), h = device(cell.height, dpi.cy);
    return {x, y, x + w, y + h};
}

int LayoutCanvas::PrintAll(int usePim) { return PrintRange(0, pageCount_ - 1, usePim); }

// The answer is 1 only when the document was both started and ended. Empty pages or photos that
// fail to load do not change it.
int LayoutCanvas::PrintRange(int first, int last, int usePim) {
    if (!model_)
        return 0;
    HWND owner = hwnd_ && IsWindow(hwnd_) ? GetParent(hwnd_) : nullptr;
    HDC dc = usePim ? model_->CreatePimDc() : model_->CreatePrinterDc();
    if (!dc) {
        TellPrintFailed(owner);
        return 0;
    }
    RECT printable = model_->GetPrintableRect();
    // The device context brings the printer's own page; cells follow it.
    SIZE reference = model_->GetPageSize600();
    // This must happen before any page is drawn, because crops are placed by the size of the cell
    // previews, and those belong to the old page size.
    if (reference.cx != reference_.cx || reference.cy != reference_.cy) {
        ComputeGeometry();
        DropPreviews();
    }
    char title[256] = "";
    if (ResLibrary::LoadString(kStrTitle, title, sizeof title) <= 0)
        lstrcpynA(title, "Lumenharbor", sizeof title);
    DOCINFOA info = {};
    info.cbSize = sizeof info;
    info.lpszDocName = title;
    SetStretchBltMode(dc, COLORONCOLOR);
    if (StartDocA(dc, &info) <= 0) {
        DeleteDC(dc);
        TellPrintFailed(owner);
        return 0;
    }
    // A first page of -1 means the current page alone, whatever `last` says.
    if (first == -1)
        first = last = currentPage_;
    for (int page = std::max(0, first); page <= last && page < pageCount_; ++page)
        PrintPage(dc, page, printable.left, printable.top, usePim);
    int ended = EndDoc(dc);
    DeleteDC(dc);
    if (ended <= 0) {
        TellPrintFailed(owner);
        return 0;
    }
    return 1;
}

int LayoutCanvas::PrintPage(HDC dc, int page, int printableLeft, int printableTop, int usePim) {
    if (!dc || page < 0 || page >= pageCount_)
        return 0;
    // A page without photos is left before StartPage, so no blank sheet comes out.
    bool any = false;
    for (int c = 0; c < cellsPerPage_; ++c)
        any = any || slots_[size_t(SlotIndex(page, c))].photo >= 0;
    if (!any)
        return 0;
    std::vector<CellRect> cells = PrintCells();
    POINT offset = model_ ? model_->PositionOffsetPixels() : POINT{0, 0};
    SIZE dpi = model_ ? model_->GetResolution() : SIZE{600, 600};
    StartPage(dc);
    for (int c = 0; c < int(cells.size()) && c < cellsPerPage_; ++c) {
        int slot = SlotIndex(page, c);
        if (slots_[size_t(slot)].photo < 0)
            continue;
        HGLOBAL bitmap = LoadPhotoForPrint(slot, cells[c].width, cells[c].height, usePim);
        if (!bitmap)
            continue;
        SIZE photo = SizeOf(bitmap);
        RECT cell = CellToDevice(cells[c]);
        int t = cell.right - cell.left, v = cell.bottom - cell.top;
        // A printer context has its origin at the corner of the printable area, so that corner is
        // subtracted from the cell's position on the paper. A cell at 300 with a printable left of
        // 100 and an offset of 5 is drawn at 205.
        int x0 = cell.left - printableLeft + offset.x, y0 = cell.top - printableTop + offset.y;
        // The photo's size on paper at the DPI option, in device pixels.
        int f = RoundAtLeastOne(double(photo.cx) * dpi.cx / dpi_);
        int g = RoundAtLeastOne(double(photo.cy) * dpi.cy / dpi_);
        if (crop_) {
            // The pan can only be converted with the preview's size, so a missing preview is
            // rendered first. The slot is read afterwards to see the new handle.
            if (!slots_[size_t(slot)].cellPreview && page == currentPage_)
                RenderCellPreview(page, c);
            const CellSlot& s = slots_[size_t(slot)];
            // Only the size of this rectangle is used; its position comes from CropOrigin.
            RECT crop = CropToAspect(photo.cx, photo.cy, t, v);
            int m = crop.right - crop.left, l = crop.bottom - crop.top;
            SIZE drawn = {t, v};
            // The whole photo fits at its size on paper, so it is centred uncropped. This path
            // frees the bitmap itself because it skips the end of the loop.
            if (actualSize_ && f <= t && g <= v) {
                DrawBitmapBanded(dc, bitmap, x0 + (t - f) / 2, y0 + (v - g) / 2, f, g, 0, 0, 0);
                GlobalFree(bitmap);
                continue;
            }
            if (actualSize_ && (f > t) != (g > v)) {
                // Larger in one direction only: the part that fits, at its size on paper.
                double k = double(photo.cx) / f;
                m = int(std::lround(k * std::min(f, t)));
                l = int(std::lround(k * std::min(g, v)));
                drawn = {std::min(f, t), std::min(g, v)};
            }
            POINT at = CropOrigin(s, photo, m, l);
            // The crop's y is counted from the top but the call takes it from the bottom: with
            // height 1000, crop height 600 and y 100, it starts at 300.
            HGLOBAL part = OrloDibCrop(bitmap, at.x, photo.cy - l - at.y, m, l);
            if (part) {
                DrawBitmapBanded(dc, part, x0 + (t - drawn.cx) / 2, y0 + (v - drawn.cy) / 2, drawn.cx, drawn.cy, 0, 0,
                                 0);
                GlobalFree(part);
            }
        } else {
            // Without cropping the whole photo stays visible; actual size applies only while it
            // fits, otherwise the photo is shrunk into the cell.
            SIZE drawn = FitInside(photo.cx, photo.cy, t, v);
            if (actualSize_) {
                drawn = {f, g};
                if (f > t || g > v)
                    drawn = FitInside(f, g, t, v);
            }
            DrawBitmapBanded(dc, bitmap, x0 + (t - drawn.cx) / 2, y0 + (v - drawn.cy) / 2, drawn.cx, drawn.cy, 0, 0,
                             0);
        }
        GlobalFree(bitmap);
    }
    EndPage(dc);
    return 1;
}

// The caller owns the bitmap, which comes back in colour or grey, already turned and in 24 bits.
// Null makes PrintPage leave the cell empty.
HGLOBAL LayoutCanvas::LoadPhotoForPrint(int slot, int cellWidth, int cellHeight, int usePim) {
    if (slot < 0 || slot > kLastSlot || slots_[size_t(slot)].photo < 0)
        return nullptr;
    PhotoRecord& r = pool_[slots_[size_t(slot)].photo];
    if (!r.path[0])
        return nullptr;
    char ext[16] = "";
    GetPathExtension(r.path, ext, sizeof ext);
    HGLOBAL bitmap = nullptr;
    if (!r.inMemory && strcasecmp(ext, ".vlf") == 0) {
        if (HGLOBAL image = OrloLoadVlfFileAsImage(r.path)) {
            bitmap = OrloImageFlatten(image, RGB(255, 255, 255));
            OrloImageDelete(image);
        }
    } else {
        // The file is tested once and the answer kept in the pool record, so later cells and jobs
        // with the same record skip the test.
        if (usePim && r.pim == 0)
            r.pim = CheckIsPIM(r.path) ? 1 : -1;
        if (usePim && r.pim == 1) {
            bitmap = GetEnhanceDibFromPIMFile(r.path, 1);
            // The enhanced bitmap is made from the file, which lacks the edits, so they are
            // replayed on it.
            if (bitmap && r.steps) {
                EditReplay replay(bitmap, r.steps);
                bitmap = replay.Apply();
            }
        } else {
            bitmap = LoadPhotoImage(r);
            // Exif Print is tried only when the print-matching path was not taken, so a photo
            // never gets both corrections. A null answer keeps the uncorrected bitmap.
            if (bitmap && HasExifPrintDataWith(exifLibrary_.c_str(), r.path)) {
                if (HGLOBAL corrected = ExifPrintCorrectWith(exifLibrary_.c_str(), r.path, bitmap)) {
                    GlobalFree(bitmap);
                    bitmap = corrected;
                }
            }
        }
    }
    // The original is freed even if the conversion fails; the null result then ends the load
    // below.
    if (bitmap && BitsOf(bitmap) != 24) {
        HGLOBAL converted = ConvertDibTo24(bitmap);
        GlobalFree(bitmap);
        bitmap = converted;
    }
    if (bitmap && !colour_) {
        // Printed grey as the preview shows it.
        HGLOBAL grey = OrloDibConvertTrueColorToGrayScale(bitmap);
        GlobalFree(bitmap);
        bitmap = grey ? ConvertDibTo24(grey) : nullptr;
        if (grey)
            GlobalFree(grey);
    }
    if (!bitmap)
        return nullptr;
    SIZE size = SizeOf(bitmap);
    int angle = slots_[size_t(slot)].rotation;
    // The photo's shape before the user's rotation is compared with the cell's. A rotation of 270
    // plus the automatic 90 makes 360, which becomes 0 and needs no turning.
    if (autoRotate_ && OrientationDiffers(double(cellWidth) / std::max(1, cellHeight),
                                          double(size.cx) / std::max<LONG>(1, size.cy)))
        angle += 90;
    angle %= 360;
    if (angle) {
        HGLOBAL turned = RotateBitmap(bitmap, angle, nullptr);
        GlobalFree(bitmap);
        bitmap = turned;
    }
    return bitmap;
}

}  // namespace print
