// A letter page of four 24-megapixel JPEGs cropped to fill a 2 x 2 layout,
// printed through the layout canvas's print job on "Print to PDF" (600 dpi),
// against a direct cairo program placing the same decoded photos with the
// same crops on a PDF surface, and ImageMagick's convert composing the same
// page into a PDF, at 300 and 600 dpi. Each run is a child process of its
// own: seconds per page, its peak resident size and the PDF's size.
//
//   print_bench
#include "harness/BenchHarness.h"

#include "LayoutCanvas.h"
#include "PrintBitmap.h"
#include "PrinterModel.h"
#include "orlo/OrloDLL.h"
#include "win32.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lhbench::inChild;

constexpr int kPhotoW = 6000, kPhotoH = 4000;
// 8.5 x 600 by 11 x 600. Cell positions share this unit and are converted to other resolutions
// with `* dpi / 600`.
constexpr int kPageW = 5100, kPageH = 6600;  // letter in 1/600 inch
// The four cells in 1/600 inch: 2 x 2 portrait cells.
constexpr print::CellRect kCells[4] = {
    {150, 300, 2350, 2900}, {2600, 300, 2350, 2900}, {150, 3400, 2350, 2900}, {2600, 3400, 2350, 2900}};

// A photo-like picture with a different tint per photo.
HGLOBAL makePhoto(int tint) {
    HGLOBAL dib = OrloDibNew(kPhotoW, kPhotoH, 24, 300, 0);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    auto* bits = reinterpret_cast<BYTE*>(header + 1);
    const int stride = ((kPhotoW * 24 + 31) / 32) * 4;
    // Each photo gets its own seed, so the noise differs between files as well as the tint.
    unsigned seed = 11u + unsigned(tint);
    for (int y = 0; y < kPhotoH; ++y)
        for (int x = 0; x < kPhotoW; ++x) {
            seed = seed * 1103515245u + 12345u;
            BYTE* p = bits + size_t(y) * stride + 3 * size_t(x);
            // The noise changes the low four bits of the blue ramp. It is taken from bit 16
            // upwards because the lowest bits of such a generator repeat after short periods.
            p[0] = BYTE((x * 255 / kPhotoW) ^ ((seed >> 16) & 15));
            // The sum wraps at 256 on purpose of no clamp: with tint 3, a ramp value of 200 gives
            // 320 and is stored as 64.
            p[1] = BYTE(y * 255 / kPhotoH + tint * 40);
            p[2] = BYTE(((x + y) >> 3) + tint * 60);
        }
    GlobalUnlock(dib);
    return dib;
}

// For RUSAGE_CHILDREN this is the peak of the largest single child waited for, not a sum over
// children, and Linux gives it in kilobytes.
long childrenPeakKb() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_maxrss;
}

// Returns the seconds, the PDF's size and the resolution the job used, or an empty list if the
// printer does not open, which `report` shows as failed. Loading the model and building the layout
// are not timed.
std::vector<double> runJob(const std::vector<std::string>& photos, const fs::path& docs) {
    print::PrinterModel model(nullptr, "Generic");
    if (!model.OpenPrinter(0))
        return {};
    if (HDC dc = model.CreatePrinterDc())
        DeleteDC(dc);
    print::PaperLayout layout;
    layout.paperWidth = kPageW;
    layout.paperHeight = kPageH;
    // Must describe the same cells as kCells, which the other two programs use: steps of 2450 and
    // 3100 from (150, 300) give the second column at 2600 and the second row at 3400.
    print::AppendGroup(&layout, {150, 300, 2350, 2900, 2450, 3100, 2, 2});
    layout.photosPerPage = 4;
    print::LayoutCanvas canvas(&model, print::PrintOptions{});
    canvas.ApplyLayout(&layout);
    for (const std::string& p : photos)
        canvas.AddPhoto(lhbench::windowsPath(p).c_str(), 0, 0, nullptr, -1);
    double seconds = lhbench::timedSeconds([&] { canvas.PrintAll(0); });
    double size = 0;
    // The job is not told a file name here, so the PDF is looked up in the documents folder. The
    // size stays 0 if there is none.
    for (auto& e : fs::directory_iterator(docs))
        if (e.path().extension() == ".pdf")
            size = double(fs::file_size(e.path()));
    return {seconds, size, double(model.GetResolution().cx)};
}

// The photo turned upright for the portrait cell, cropped to the cell's
// aspect in the middle, drawn scaled onto the cell at `dpi`.
std::vector<double> runCairo(const std::vector<std::string>& photos, int dpi, const fs::path& out) {
    double seconds = lhbench::timedSeconds([&] {
        // The surface is measured in points of 1/72 inch: 8.5 x 72 = 612 and 11 x 72 = 792. The
        // scale below then makes one drawing unit 1 / dpi inch.
        cairo_surface_t* pdf = cairo_pdf_surface_create(out.c_str(), 612, 792);
        cairo_t* cr = cairo_create(pdf);
        cairo_scale(cr, 72.0 / dpi, 72.0 / dpi);
        // The index also picks the cell, so there may be no more photos than the four entries of
        // kCells.
        for (size_t i = 0; i < photos.size(); ++i) {
            HGLOBAL photo = OrloOpenFile(lhbench::windowsPath(photos[i]).c_str(), 0, 0);
            HGLOBAL turned = print::RotateBitmap(photo, 90, nullptr);
            GlobalFree(photo);
            int w = 0, h = 0;
            OrloDibGetSize(turned, &w, &h);
            // At 300 dpi a cell of 2350 x 2900 becomes 1175 x 1450. Only the proportions matter
            // for the crop that follows.
            int t = kCells[i].width * dpi / 600, v = kCells[i].height * dpi / 600;
            RECT crop = print::CropToAspect(w, h, t, v);
            int cw = crop.right - crop.left, ch = crop.bottom - crop.top;
            cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cw, ch);
            unsigned char* data = cairo_image_surface_get_data(img);
            int stride = cairo_image_surface_get_stride(img);
            auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(turned));
            const BYTE* bits = reinterpret_cast<BYTE*>(header + 1);
            int srcStride = ((w * 24 + 31) / 32) * 4;
            for (int y = 0; y < ch; ++y) {
                // DIB rows run bottom to top and cairo's top to bottom, so the row is counted back
                // from h - 1: with a crop starting at 532 in a photo 6000 high, the first row
                // copied is 5467.
                const BYTE* s = bits + size_t(h - 1 - (crop.top + y)) * srcStride + 3 * size_t(crop.left);
                auto* d = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
                for (int x = 0; x < cw; ++x, s += 3)
                    d[x] = uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
            }
            GlobalUnlock(turned);
            GlobalFree(turned);
            // The pixels were written behind cairo's back, and it has to be told before it uses
            // the surface again.
            cairo_surface_mark_dirty(img);
            // Saving and restoring keeps one cell's shift and scale from being added to the next
            // one's.
            cairo_save(cr);
            cairo_translate(cr, kCells[i].x * dpi / 600.0, kCells[i].y * dpi / 600.0);
            // The scaling is left to the drawing matrix, so the crop goes in with all its pixels
            // and `dpi` changes the coordinates, not the image data.
            cairo_scale(cr, double(t) / cw, double(v) / ch);
            cairo_set_source_surface(cr, img, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(img);
        }
        cairo_show_page(cr);
        cairo_destroy(cr);
        // Dropping the last reference finishes the PDF and writes out what is left. It has to
        // happen inside the timed part, and before the file's size is read.
        cairo_surface_destroy(pdf);
    });
    return {seconds, double(fs::file_size(out))};
}

std::vector<double> runConvert(const std::vector<std::string>& photos, int dpi, const fs::path& out) {
    const int pw = kPageW * dpi / 600, ph = kPageH * dpi / 600;
    std::string cmd = "convert -density " + std::to_string(dpi) + " -size " + std::to_string(pw) + "x" +
                      std::to_string(ph) + " xc:white";
    for (size_t i = 0; i < photos.size(); ++i) {
        int t = kCells[i].width * dpi / 600, v = kCells[i].height * dpi / 600;
        std::string size = std::to_string(t) + "x" + std::to_string(v);
        // The `^` makes the resize cover the cell: at 300 dpi an upright 4000 x 6000 photo becomes
        // about 1175 x 1763, and the centred extent cuts it to 1175 x 1450. Gravity is then set
        // back to northwest so that the offsets count from the page's top left corner.
        cmd += " \\( '" + photos[i] + "' -rotate 90 -resize " + size + "^ -gravity center -extent " + size +
               " \\) -gravity northwest -geometry +" + std::to_string(kCells[i].x * dpi / 600) + "+" +
               std::to_string(kCells[i].y * dpi / 600) + " -composite";
    }
    cmd += " '" + out.string() + "' 2>/dev/null";
    double seconds = lhbench::timedSeconds([&] { (void)std::system(cmd.c_str()); });
    std::error_code ec;
    // convert runs as a process below this one, so its peak is read from the children's usage and
    // returned as the third value, which main points `report` to.
    return {seconds, double(fs::file_size(out, ec)), double(childrenPeakKb())};
}

// `peakIndex` names the entry of `values` that holds a peak in kilobytes. Without it the child's
// own peak less `baseline` is shown. The print job's third value is a resolution, so it must be
// reported without an index.
void report(const char* who, int dpi, const lhbench::ChildRun& run, long baseline, int peakIndex = -1) {
    if (run.values.size() < 2) {
        std::printf("%-24s %4d dpi  failed\n", who, dpi);
        return;
    }
    long peak = peakIndex >= 0 && int(run.values.size()) > peakIndex ? long(run.values[size_t(peakIndex)])
                                                                      : run.peakKb - baseline;
    std::printf("%-24s %4d dpi  %7.2f s/page  peak %7.1f MB  PDF %7.1f MB\n", who, dpi, run.values[0], peak / 1024.0,
                run.values[1] / 1e6);
}

}  // namespace

int main() {
    const fs::path root = lhbench::privateSandbox("print_bench");
    if (root.empty())
        return 1;
    const fs::path docs = root / "docs";
    fs::create_directories(docs);
    // Set before any child is started, so that the children inherit it; runJob searches this same
    // folder for the finished PDF.
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("CUPS_SERVER", (root / "no-cupsd.sock").c_str(), 1);
    std::vector<std::string> photos;
    for (int i = 0; i < 4; ++i) {
        HGLOBAL dib = makePhoto(i);
        std::string path = (root / ("photo" + std::to_string(i) + ".jpg")).string();
        OrloSaveOptions options{90, 0, 0};
        if (!OrloSaveFile(dib, lhbench::windowsPath(path).c_str(), ORLO_FMT_JPEG, &options)) {
            std::fprintf(stderr, "print_bench: cannot write %s\n", path.c_str());
            return 1;
        }
        // Each uncompressed photo takes 72 MB, so it is released before the next is made.
        GlobalFree(dib);
        photos.push_back(path);
    }
    const long baseline = lhbench::baselineKb();
    std::printf("four %d x %d JPEGs on a letter page, cropped to fill 2 x 2 cells\n", kPhotoW, kPhotoH);
    auto job = inChild([&] { return runJob(photos, docs); });
    // The print job chooses its own resolution, so the label comes from its third value, or is 0
    // if the job failed.
    int jobDpi = job.values.size() > 2 ? int(job.values[2]) : 0;
    report("print job (PrintPage)", jobDpi, job, baseline);
    for (int dpi : {300, 600}) {
        report("cairo direct", dpi, inChild([&] { return runCairo(photos, dpi, root / "cairo.pdf"); }), baseline);
        report("ImageMagick convert", dpi,
               inChild([&] { return runConvert(photos, dpi, root / ("convert" + std::to_string(dpi) + ".pdf")); }),
               baseline, 2);
    }
    std::error_code ec;
    // The error code form keeps a failed clean-up from throwing after the results have been
    // printed.
    fs::remove_all(root, ec);
    return 0;
}
