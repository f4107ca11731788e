// print_layouts: every paper of the shipped paper templates selected on
// "Print to PDF", and each of its layouts as the printer model fits them to
// the printable area, drawn as page pictures: the page, its printable area
// (dotted) and the numbered photo cells. One sheet per paper.
//
//   print_layouts <picture folder>
#include "PaperCatalog.h"
#include "PrintBitmap.h"
#include "PrinterModel.h"
#include "orlo/OrloDLL.h"
#include "win32.h"
#include "win32/winspool.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Selects each catalogued paper on the PDF printer in turn and draws its fitted layouts side by
// side on one PNG. main opens the catalog and the printer model, then drawPaper changes the
// model's selection and reads everything else from it, so the selection must come first.
// geometryOf brings page and printable area into 600ths of an inch, the unit of the cells, and
// drawLayout scales these to pixels. Sheet owns the GDI objects and the pixel memory, and hands a
// copy of the pixels to the image library when saving. A paper that fails is reported and the run
// goes on.
constexpr int kPageBox = 320;  // the upright page's height on the sheet
constexpr int kGap = 28;
constexpr int kTitleHeight = 44;
constexpr int kLabelHeight = 56;
constexpr COLORREF kBackdrop = RGB(214, 218, 224);
constexpr COLORREF kCellColours[] = {RGB(120, 170, 215), RGB(150, 200, 140), RGB(235, 180, 110),
                                     RGB(200, 150, 200), RGB(230, 140, 140)};
constexpr char kGenericBrand[] = "Generic";

// Only a leading slash marks an absolute host path and gains the drive: "/tmp/out" becomes
// "Z:\tmp\out", while the relative "out/a" just becomes "out\a".
std::string windowsPath(const std::string& host) {
    std::string path = host.rfind('/', 0) == 0 ? "Z:" + host : host;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Runs of other characters collapse into one underscore, so "Generic" and "4x6 (Glossy)" give
// "print_layouts_generic_4x6_glossy_.png". The prefix keeps name non-empty, which back() relies
// on.
std::string fileName(const std::string& brand, const std::string& paper) {
    std::string name = "print_layouts_";
    for (char c : brand + "_" + paper) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for bytes above 127.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            name += char(std::tolower(u));
        else if (name.back() != '_')
            name += '_';
    }
    return name + ".png";
}

// A 24-bit drawing surface whose rows become a packed DIB for saving.
class Sheet {
public:
    Sheet(int w, int h) : width_(w), height_(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A positive height makes the rows run bottom-up, the order of a packed DIB, so Save can
        // copy them without flipping.
        bi.bmiHeader.biHeight = h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        dc_ = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits_ = static_cast<BYTE*>(p);
        // The DC's first bitmap is kept because a bitmap can't be deleted properly while it is
        // selected; the destructor puts it back first.
        old_ = SelectObject(dc_, bitmap_);
        Fill({0, 0, w, h}, kBackdrop);
        // Lets the background show around the letters and through the gaps of dotted frames.
        SetBkMode(dc_, TRANSPARENT);
    }
    ~Sheet() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // The constructor can't report a GDI failure, so callers ask here before they draw or save.
    bool ok() const { return dc_ && bitmap_ && bits_; }
    HDC dc() const { return dc_; }

    // The right and bottom edges are left out, as FillRect does, so rectangles sharing an edge
    // don't overlap.
    void Fill(RECT r, COLORREF colour) {
        HBRUSH b = CreateSolidBrush(colour);
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    // The null brush leaves the inside of the rectangle untouched. The pen is one pixel wide
    // because CreatePen's dotted styles need that width.
    void Frame(RECT r, COLORREF colour, int style) {
        HPEN pen = CreatePen(style, 1, colour);
        HGDIOBJ oldPen = SelectObject(dc_, pen);
        HGDIOBJ oldBrush = SelectObject(dc_, GetStockObject(NULL_BRUSH));
        Rectangle(dc_, r.left, r.top, r.right, r.bottom);
        SelectObject(dc_, oldBrush);
        SelectObject(dc_, oldPen);
        DeleteObject(pen);
    }
    void Text(const std::string& text, RECT r, int height, int weight, COLORREF colour, UINT format) {
        LOGFONTA lf{};
        // A negative height asks for the character height without the font's internal leading.
        lf.lfHeight = -height;
        lf.lfWeight = weight;
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "Arial");
        HFONT font = CreateFontIndirectA(&lf);
        HGDIOBJ oldFont = SelectObject(dc_, font);
        SetTextColor(dc_, colour);
        DrawTextA(dc_, text.c_str(), int(text.size()), &r, format);
        SelectObject(dc_, oldFont);
        DeleteObject(font);
    }

    bool Save(const std::string& path) {
        // GDI may still hold batched drawing; it has to reach the bitmap before its memory is read
        // directly.
        GdiFlush();
        HGLOBAL dib = OrloDibNew(width_, height_, 24, 72, 0);
        if (!dib)
            return false;
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        // Rows are padded to four bytes: 560 pixels take 1680 bytes, 561 take 1684. The pixels
        // follow the header directly, since 24-bit data has no colour table here.
        const size_t stride = size_t((width_ * 24 + 31) / 32) * 4;
        std::memcpy(reinterpret_cast<BYTE*>(header + 1), bits_, stride * size_t(height_));
        GlobalUnlock(dib);
        const bool saved = OrloSaveFile(dib, path.c_str(), ORLO_FMT_PNG, nullptr) != 0;
        GlobalFree(dib);
        return saved;
    }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    BYTE* bits_ = nullptr;
};

struct PageGeometry {
    SIZE page;  // print units, as the layouts are laid out (turned in landscape)
    RECT printable;
};

// Turns the printable rectangle from device pixels into 600ths of an inch: 75 pixels at 300 dpi
// become 150. The products are widened to 64 bits first, and a resolution below 1 counts as 1 to
// avoid dividing by zero.
PageGeometry geometryOf(const print::PrinterModel& model) {
    PageGeometry g{model.GetPageSize600(), {}};
    const SIZE dpi = model.GetResolution();
    const RECT px = model.GetPrintableRect();
    g.printable = {LONG(int64_t(px.left) * 600 / std::max<LONG>(dpi.cx, 1)),
                   LONG(int64_t(px.top) * 600 / std::max<LONG>(dpi.cy, 1)),
                   LONG(int64_t(px.right) * 600 / std::max<LONG>(dpi.cx, 1)),
                   LONG(int64_t(px.bottom) * 600 / std::max<LONG>(dpi.cy, 1))};
    // Page and printable area are transposed together so that both match the axes of a landscape
    // layout: a 2400 x 3600 page becomes 3600 x 2400, and left trades places with top.
    if (!model.IsPortrait()) {
        std::swap(g.page.cx, g.page.cy);
        g.printable = {g.printable.top, g.printable.left, g.printable.bottom, g.printable.right};
    }
    return g;
}

// One layout as a page picture with its top-left corner at (x, y).
void drawLayout(Sheet& sheet, const print::PaperLayout& layout, const PageGeometry& g, double scale, int x, int y) {
    // Both helpers round whole positions, never widths, so cells that meet in print units also
    // meet in pixels. With x = 28 and scale 320/3600, v = 2400 lands on 241.
    auto sx = [&](int64_t v) { return LONG(x + v * scale + 0.5); };
    auto sy = [&](int64_t v) { return LONG(y + v * scale + 0.5); };
    const RECT page{x, y, sx(g.page.cx), sy(g.page.cy)};
    // A shadow, drawn first so that the white page leaves only its right and bottom strips
    // visible.
    sheet.Fill({page.left + 4, page.top + 4, page.right + 4, page.bottom + 4}, RGB(150, 154, 160));
    sheet.Fill(page, RGB(255, 255, 255));
    // Runs on across the groups, so every cell of the page has its own number.
    int number = 0;
    for (int i = 0; i < layout.groupCount; ++i) {
        const print::CellGroup& cells = layout.groups[i];
        for (int d = 0; d < cells.down; ++d)
            for (int a = 0; a < cells.across; ++a) {
                const int64_t left = cells.left + int64_t(a) * cells.hPitch;
                const int64_t top = cells.top + int64_t(d) * cells.vPitch;
                const RECT r{sx(left), sy(top), sx(left + cells.width), sy(top + cells.height)};
                // Each group has one colour, and the sixth group starts again with the first.
                sheet.Fill(r, kCellColours[i % std::size(kCellColours)]);
                sheet.Frame(r, RGB(60, 70, 90), PS_SOLID);
                // The digits take a third of the cell's height within 8 to 28 pixels: a 60-pixel
                // cell gets 20, a 150-pixel one gets 28.
                sheet.Text(std::to_string(++number), r, std::clamp(int(r.bottom - r.top) / 3, 8, 28), FW_BOLD,
                           RGB(255, 255, 255), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            }
    }
    sheet.Frame(page, RGB(90, 96, 110), PS_SOLID);
    // Last, so that it shows where it runs along the page's edge.
    sheet.Frame({sx(g.printable.left), sy(g.printable.top), sx(g.printable.right), sy(g.printable.bottom)},
                RGB(200, 40, 40), PS_DOT);
}

// The sheet of one paper; false when it could not be written.
bool drawPaper(print::PrinterModel& model, const std::string& brand, const std::string& paper,
               const std::string& folder, int* layoutsDrawn) {
    if (!model.SelectPaper(brand.c_str(), paper.c_str(), 0)) {
        std::fprintf(stderr, "print_layouts: cannot select %s / %s\n", brand.c_str(), paper.c_str());
        return false;
    }
    const int count = model.GetLayoutCount();
    const PageGeometry g = geometryOf(model);
    // The height is the divisor of the scale below, so an empty page has to be turned away here.
    if (g.page.cx <= 0 || g.page.cy <= 0) {
        std::fprintf(stderr, "print_layouts: %s / %s has no page size\n", brand.c_str(), paper.c_str());
        return false;
    }
    // The height after any landscape turn always fills the box: 2400 x 3600 comes out 213 pixels
    // wide, 3600 x 2400 comes out 480.
    const double scale = double(kPageBox) / g.page.cy;
    const int pageWidth = int(g.page.cx * scale + 0.5);
    // Narrow pages still get 180 pixels, so their labels have room to wrap.
    const int column = std::max(pageWidth, 180);
    // Three columns of 213 need 28 + 3 * 241 = 751 pixels. No layouts count as one column, and 560
    // is the least width for the title or message.
    const int width = std::max(kGap + std::max(count, 1) * (column + kGap), 560);
    const int height = kTitleHeight + kPageBox + kLabelHeight + kGap;
    Sheet sheet(width, height);
    if (!sheet.ok())
        return false;

    const char* printerPaper = model.GetPaperName(model.GetCurrentPaper());
    char title[512];
    std::snprintf(title, sizeof title, "%s / %s on %s: %s paper, page %.2f x %.2f in%s", brand.c_str(),
                  paper.c_str(), model.GetCurrentPrinterName(), printerPaper ? printerPaper : "?",
                  g.page.cx / 600.0, g.page.cy / 600.0, model.IsUserSizedPage() ? " (user-sized)" : "");
    sheet.Text(title, {kGap, 10, width - kGap, kTitleHeight}, 15, FW_BOLD, RGB(20, 30, 60),
               DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (count == 0)
        sheet.Text("No layout fits this printer.", {kGap, kTitleHeight, width - kGap, kTitleHeight + kPageBox}, 14,
                   FW_NORMAL, RGB(140, 30, 30), DT_CENTER | DT_VCENTER | DT_SINGLELINE);

    for (int i = 0; i < count; ++i) {
        const print::PaperLayout* layout = model.GetLayout(i);
        if (!layout)
            continue;
        // Centres the page in its column: a 160-pixel page in a 180-pixel column moves in by 10. A
        // missing layout leaves its column blank without shifting the others.
        const int x = kGap + i * (column + kGap) + (column - pageWidth) / 2;
        drawLayout(sheet, *layout, g, scale, x, kTitleHeight);
        char size[128] = "";
        model.GetLayoutSizeText(size, sizeof size, i, 100);
        const int photos = model.GetPhotosPerPage(i);
        const std::string label = std::string(layout->name) + "\n" + std::to_string(photos) +
                                  (photos == 1 ? " cell of " : " cells of ") + size;
        const int left = kGap + i * (column + kGap);
        sheet.Text(label, {left, kTitleHeight + kPageBox + 10, left + column, height}, 12, FW_NORMAL,
                   RGB(30, 36, 50), DT_CENTER | DT_WORDBREAK);
        // Adds to the caller's running total over all papers, and does so before the sheet is
        // saved.
        ++*layoutsDrawn;
    }
    const std::string path = folder + "\\" + fileName(brand, paper);
    if (!sheet.Save(path)) {
        std::fprintf(stderr, "print_layouts: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("wrote %s (%d layouts)\n", path.c_str(), count);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: print_layouts <picture folder>\n");
        return 2;
    }
    std::error_code error;
    // Takes the host form of the path, before conversion. An error is not reported here; a folder
    // that can't be used shows up when a sheet is saved.
    std::filesystem::create_directories(argv[1], error);
    const std::string folder = windowsPath(argv[1]);

    // The model is given a pointer to the catalog, so the catalog is declared first and destroyed
    // last.
    print::PaperCatalog catalog(windowsPath(std::string(LH_DIST_DIR) + "/Template/").c_str(), kGenericBrand);
    print::PrinterModel model(&catalog, kGenericBrand);
    model.SelectPrinterByName(LH_PDF_PRINTER_NAME);
    // Success is judged by the printer now current and by its device mode, not by the selection
    // call itself.
    if (std::strcmp(model.GetCurrentPrinterName(), LH_PDF_PRINTER_NAME) != 0 || !model.DevMode()) {
        std::fprintf(stderr, "print_layouts: cannot open \"%s\"\n", LH_PDF_PRINTER_NAME);
        return 1;
    }
    int sheets = 0, layouts = 0;
    bool failed = false;
    for (const std::string& brand : catalog.ListBrands())
        for (const std::string& paper : catalog.ListPaperNames(brand.c_str())) {
            if (drawPaper(model, brand, paper, folder, &layouts))
                ++sheets;
            else
                failed = true;
        }
    if (sheets == 0) {
        std::fprintf(stderr, "print_layouts: no paper templates in %s/Template\n", LH_DIST_DIR);
        return 1;
    }
    std::printf("wrote %d sheets with %d layouts\n", sheets, layouts);
    // One failed paper is enough for exit code 1, even though the other sheets were written.
    return failed ? 1 : 0;
}
