// The photo book's pages written for printing: a 12-page book at A4, 300 dpi
// (3508 x 2480), each page holding four 12-megapixel photos in soft-edged
// slots, a frame, a caption with its drop shadow and the page number, through
// the workspace's ExportPagesForOutput (each page read from its working file,
// flattened, numbered and written as a JPEG). In the same run, on the same
// decoded layers of the same pages:
//  - cairo: image surfaces, cairo_mask_surface per layer, the page number
//    drawn, the result written with libjpeg;
//  - ImageMagick: `convert` composing the same layers (PNG files) through
//    their masks into a JPEG, one process per page.
// Prints milliseconds per page, the total and the peak resident size each
// run adds (measured in a child process of its own); it decides nothing.
//
//   book_export_bench [magick pages = 3] [folder to keep page 1 of each in]
#include "LayoutFixture.h"
#include "SamplePhoto.h"
#include "harness/BenchHarness.h"
#include "orlo/OrloDLL.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectScreen.h"
#include "trellui/Trellui.h"
#include "win32.h"
#include "win32/headless_input.h"

#include <cairo.h>
#include <jpeglib.h>
#include <png.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 12;
constexpr int kPageW = 3508, kPageH = 2480;
constexpr int kPhotoW = 4000, kPhotoH = 3000;
constexpr int kFeather = 90;      // the slots' soft edge, in page pixels
constexpr int kFrameWidth = 70;   // the page frame
constexpr int kJpegQuality = 90;  // the references' JPEG quality

bool fail(const char* what) {
    std::fprintf(stderr, "book_export_bench: %s\n", what);
    return false;
}

// ---- DIB access ----

struct DibView {
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    int w = 0, h = 0, bpp = 0, stride = 0;
    // Row y counted from the top.
    BYTE* row(int y) const { return bits + std::size_t(h - 1 - y) * stride; }
};
DibView lockDib(HGLOBAL dib) {
    DibView v;
    v.header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!v.header)
        return v;
    v.w = v.header->biWidth;
    v.h = std::abs(v.header->biHeight);
    v.bpp = v.header->biBitCount;
    v.stride = ((v.w * v.bpp + 31) / 32) * 4;
    const int colours = v.header->biClrUsed ? int(v.header->biClrUsed) : (v.bpp <= 8 ? 1 << v.bpp : 0);
    v.bits = reinterpret_cast<BYTE*>(v.header) + v.header->biSize + colours * 4;
    return v;
}

// ---- the theme page ----

// A 0..255 ramp rising over `kFeather` pixels from each edge of a w x h box.
int feather(int x, int y, int w, int h) {
    const int d = std::min({x, y, w - 1 - x, h - 1 - y});
    return d >= kFeather ? 255 : 255 * d / kFeather;
}

// The caption's letters as an 8-bit coverage, drawn by cairo (top row first).
std::vector<BYTE> captionCoverage(int w, int h, const char* text) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, h * 0.7);
    cairo_move_to(cr, 10, h * 0.78);
    cairo_show_text(cr, text);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    std::vector<BYTE> out(std::size_t(w) * h);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + std::size_t(y) * w, data + std::size_t(y) * stride, std::size_t(w));
    cairo_surface_destroy(s);
    return out;
}

// A box blur of radius r, rows and columns, three passes (near a Gaussian).
void blur(std::vector<BYTE>& a, int w, int h, int r) {
    std::vector<int> line(std::size_t(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            BYTE* p = a.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x)
                line[x] = p[x];
            for (int x = 0; x < w; ++x) {
                int sum = 0, n = 0;
                for (int k = std::max(0, x - r); k <= std::min(w - 1, x + r); ++k, ++n)
                    sum += line[k];
                p[x] = BYTE(sum / n);
            }
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[y] = a[std::size_t(y) * w + x];
            for (int y = 0; y < h; ++y) {
                int sum = 0, n = 0;
                for (int k = std::max(0, y - r); k <= std::min(h - 1, y + r); ++k, ++n)
                    sum += line[k];
                a[std::size_t(y) * w + x] = BYTE(sum / n);
            }
        }
    }
}

tagLAYER rasterLayer(const char* name, int w, int h, int left, int top, COLORREF colour, const std::vector<BYTE>& mask,
                     int opacity) {
    tagLAYER l{};
    HGLOBAL image = OrloDibNew(w, h, 24, 0, colour);
    HGLOBAL m = OrloDibNew(w, h, 8, 0, 0);
    const DibView v = lockDib(m);
    for (int y = 0; y < h; ++y)
        std::memcpy(v.row(y), mask.data() + std::size_t(y) * w, std::size_t(w));
    GlobalUnlock(m);
    l.image = OrloFieldFromHandle(image);
    l.mask = OrloFieldFromHandle(m);
    l.x = left;
    l.y = kPageH - top - h;
    std::snprintf(l.name, sizeof l.name, "%s", name);
    l.visible = 1;
    l.opacity = opacity;
    l.type = ORLO_LAYER_BITMAP;
    return l;
}

// Four slots (two by two) whose clipping shapes fade out at their edges,
// under a frame round the page and a caption with its drop shadow (named
// "Title": layers named "Caption" are the slots' captions, hidden unless
// the book shows captions).
bool writeTemplate(const std::string& path) {
    layout_fixture::LayoutPage layout;
    layout.width = kPageW;
    layout.height = kPageH;
    layout.background = RGB(246, 242, 234);
    const int m = 170, top = 330, gap = 90;
    const int w = (kPageW - 2 * m - gap) / 2, h = (kPageH - top - m - gap) / 2;
    for (int i = 0; i < 4; ++i) {
        const int x = m + (i % 2) * (w + gap), y = top + (i / 2) * (h + gap);
        layout.slots.push_back({RECT{x, y, x + w, y + h}, false});
    }
    HGLOBAL page = layout_fixture::MakeLayoutImage(layout);
    auto* doc = static_cast<LayeredImage*>(GlobalLock(page));
    // The slots' clipping shapes: their grey level is how much of the photo shows.
    for (int i = 0; i < doc->layerCount; ++i) {
        if (doc->layers[i].type != ORLO_LAYER_MASKSHAPE)
            continue;
        const DibView v = lockDib(OrloHandleFromField(doc->layers[i].image));
        for (int y = 0; y < v.h; ++y)
            for (int x = 0; x < v.w; ++x)
                std::memset(v.row(y) + 3 * x, feather(x, y, v.w, v.h), 3);
        GlobalUnlock(OrloHandleFromField(doc->layers[i].image));
    }
    // Frame, caption and shadow go on top: the others move down three places.
    std::memmove(&doc->layers[3], &doc->layers[0], sizeof(tagLAYER) * std::size_t(doc->layerCount));
    doc->layerCount += 3;
    std::vector<BYTE> ring(std::size_t(kPageW) * kPageH, 0);
    for (int y = 0; y < kPageH; ++y)
        for (int x = 0; x < kPageW; ++x) {
            const int d = std::min({x, y, kPageW - 1 - x, kPageH - 1 - y});
            ring[std::size_t(y) * kPageW + x] = d < kFrameWidth ? 255 : d < kFrameWidth + 6 ? 120 : 0;
        }
    doc->layers[0] = rasterLayer("Frame", kPageW, kPageH, 0, 0, RGB(92, 64, 40), ring, 100);
    const int cw = 2200, ch = 180, cx = (kPageW - cw) / 2, cy = 90;
    const std::vector<BYTE> letters = captionCoverage(cw, ch, "Summer by the Sea, 2026");
    std::vector<BYTE> shadow = letters;
    blur(shadow, cw, ch, 6);
    doc->layers[1] = rasterLayer("Title", cw, ch, cx, cy, RGB(40, 52, 80), letters, 100);
    doc->layers[2] = rasterLayer("Title shadow", cw, ch, cx + 10, cy + 10, RGB(0, 0, 0), shadow, 55);
    GlobalUnlock(page);
    const bool ok = OrloSaveFileAsImage(page, path.c_str(), ORLO_FMT_BY_EXTENSION, nullptr) != 0;
    OrloImageDelete(page);
    return ok;
}

// ---- the book ----

// The photos: one camera-like 12-megapixel JPEG and links to it, four a page.
std::vector<std::string> writePhotos(const fs::path& root) {
    const fs::path sample = root / "sample.jpg";
    HGLOBAL dib = fxtool::MakeSamplePhoto(kPhotoW, kPhotoH);
    const bool ok = dib && OrloSaveFile(dib, lhbench::windowsPath(sample).c_str(), ORLO_FMT_JPEG, nullptr);
    if (dib)
        GlobalFree(dib);
    if (!ok)
        return {};
    lhbench::makeLinkedFolder(root / "photos", sample, 4 * kPages);
    std::vector<std::string> out;
    for (int i = 0; i < 4 * kPages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "img%05d.jpg", i);
        out.push_back(lhbench::windowsPath(root / "photos" / name));
    }
    return out;
}

// The page numbers come from the theme panel's "Page Numbers" box: the
// photo book's skin is loaded and that screen made with the box checked.
HWND numberingPanel() {
    const fs::path skin = fs::path(LH_BENCH_DIST) / "Project" / "Fv" / "UI_Project";
    const std::string layout = lhbench::windowsPath(skin / "udf_Folivra.ui");
    const std::string images = lhbench::windowsPath(skin / "img_Folivra.ui");
    if (!TrlLoadSkin(nullptr, 0, layout.c_str(), images.c_str(), nullptr))
        return nullptr;
    HWND panel = TrlCreateScreen(layout.c_str(), nullptr, WS_POPUP, "folivra_themeoption", 0, 0, 0);
    if (panel)
        TrlSetCheck(panel, "NumberPage", 1);
    return panel;
}

// The host path of a "Z:\\..." path.
std::string hostOf(const char* windows) {
    std::string p = std::string(windows).substr(2);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// ---- the references' inputs: each page's layers as its working file holds them ----

struct Layer {
    int left = 0, top = 0, w = 0, h = 0;
    int opacity = 100;
    std::vector<BYTE> rgb;    // top row first
    std::vector<BYTE> alpha;  // the layer's mask, top row first
    std::vector<BYTE> clip;   // coverage of the clipping shapes above it (empty: none), page-sized box of the layer
};

std::vector<BYTE> rowsOf(HGLOBAL dib, int channels) {
    const DibView v = lockDib(dib);
    std::vector<BYTE> out;
    if (!v.header)
        return out;
    out.resize(std::size_t(v.w) * v.h * channels);
    for (int y = 0; y < v.h; ++y) {
        const BYTE* src = v.row(y);
        BYTE* dst = out.data() + std::size_t(y) * v.w * channels;
        if (channels == 1 && v.bpp == 8)
            std::memcpy(dst, src, std::size_t(v.w));
        else if (channels == 1)
            for (int x = 0; x < v.w; ++x)
                dst[x] = BYTE((src[3 * x + 2] * 30 + src[3 * x + 1] * 59 + src[3 * x] * 11) / 100);
        else
            for (int x = 0; x < v.w; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
    }
    GlobalUnlock(dib);
    return out;
}

// The visible layers of a page, bottom first; a clipping shape is not drawn
// but limits the layer right under it to its grey level.
bool readLayers(const std::string& workFile, std::vector<Layer>* out) {
    ProjectEditWnd editor;
    if (!editor.OpenProjectPage(workFile.c_str(), 1, 1))
        return false;
    editor.SetCaptionsVisible(0, 1, 0);
    auto* doc = static_cast<LayeredImage*>(GlobalLock(editor.Page()));
    for (int i = doc->layerCount - 1; i >= 0; --i) {
        const tagLAYER& s = doc->layers[i];
        if (s.type == ORLO_LAYER_MASKSHAPE || !s.visible)
            continue;
        Layer l;
        OrloDibGetSize(OrloHandleFromField(s.image), &l.w, &l.h);
        l.left = s.x;
        l.top = doc->height - s.y - l.h;
        l.opacity = std::clamp(s.opacity, 0, 100);
        l.rgb = rowsOf(OrloHandleFromField(s.image), 3);
        l.alpha = s.mask ? rowsOf(OrloHandleFromField(s.mask), 1) : std::vector<BYTE>(std::size_t(l.w) * l.h, 255);
        if (i > 0 && doc->layers[i - 1].type == ORLO_LAYER_MASKSHAPE && doc->layers[i - 1].visible) {
            const tagLAYER& c = doc->layers[i - 1];
            int cw = 0, chh = 0;
            OrloDibGetSize(OrloHandleFromField(c.image), &cw, &chh);
            const std::vector<BYTE> grey = rowsOf(OrloHandleFromField(c.image), 1);
            const int cl = c.x, ct = doc->height - c.y - chh;
            l.clip.assign(std::size_t(l.w) * l.h, 0);
            for (int y = 0; y < l.h; ++y)
                for (int x = 0; x < l.w; ++x) {
                    const int px = l.left + x - cl, py = l.top + y - ct;
                    if (px >= 0 && py >= 0 && px < cw && py < chh)
                        l.clip[std::size_t(y) * l.w + x] = grey[std::size_t(py) * cw + px];
                }
        }
        out->push_back(std::move(l));
    }
    GlobalUnlock(editor.Page());
    editor.ClosePage(0);
    return !out->empty();
}

// ---- cairo ----

struct CairoLayer {
    cairo_surface_t* image;
    cairo_surface_t* mask;  // the layer's mask times its opacity
    cairo_surface_t* clip;  // null without a clipping shape
    int left, top;
};

cairo_surface_t* a8(const std::vector<BYTE>& v, int w, int h, int opacity) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d[std::size_t(y) * stride + x] = BYTE(v[std::size_t(y) * w + x] * opacity / 100);
    cairo_surface_mark_dirty(s);
    return s;
}

std::vector<CairoLayer> cairoLayers(const std::vector<Layer>& layers) {
    std::vector<CairoLayer> out;
    for (const Layer& l : layers) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, l.w, l.h);
        unsigned char* d = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < l.h; ++y)
            for (int x = 0; x < l.w; ++x) {
                const BYTE* p = l.rgb.data() + (std::size_t(y) * l.w + x) * 3;
                unsigned char* q = d + std::size_t(y) * stride + 4 * x;
                q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
            }
        cairo_surface_mark_dirty(s);
        out.push_back({s, a8(l.alpha, l.w, l.h, l.opacity), l.clip.empty() ? nullptr : a8(l.clip, l.w, l.h, 100),
                       l.left, l.top});
    }
    return out;
}

bool writeJpeg(const char* path, const unsigned char* data, int w, int h, int stride) {
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kJpegQuality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(std::size_t(w) * 3);
    while (c.next_scanline < c.image_height) {
        const unsigned char* p = data + std::size_t(c.next_scanline) * stride;
        for (int x = 0; x < w; ++x) {
            row[3 * x] = p[4 * x + 2];
            row[3 * x + 1] = p[4 * x + 1];
            row[3 * x + 2] = p[4 * x];
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(f) == 0;
}

// One page composed layer after layer through each layer's mask (a clipped
// photo through its clipping shape as well), numbered and written.
bool cairoPage(const std::vector<CairoLayer>& layers, int number, const std::string& file) {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPageW, kPageH);
    cairo_t* cr = cairo_create(out);
    for (const CairoLayer& l : layers) {
        if (l.clip) {
            cairo_push_group(cr);
            cairo_set_source_surface(cr, l.image, l.left, l.top);
            cairo_mask_surface(cr, l.mask, l.left, l.top);
            cairo_pop_group_to_source(cr);
            cairo_mask_surface(cr, l.clip, l.left, l.top);
        } else {
            cairo_set_source_surface(cr, l.image, l.left, l.top);
            cairo_mask_surface(cr, l.mask, l.left, l.top);
        }
    }
    // The cover carries no number.
    if (number > 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", number);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 60);
        cairo_move_to(cr, kPageW / 2.0 - 20, kPageH - 100);
        cairo_show_text(cr, text);
    }
    cairo_destroy(cr);
    cairo_surface_flush(out);
    const bool ok = writeJpeg(file.c_str(), cairo_image_surface_get_data(out), kPageW, kPageH,
                              cairo_image_surface_get_stride(out));
    cairo_surface_destroy(out);
    return ok;
}

// ---- ImageMagick ----

bool writePng(const std::string& path, const BYTE* data, int w, int h, int channels) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // Fast compression: the files are the reference's input, not what it is timed on.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<BYTE*>(data + std::size_t(y) * w * channels));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// The page's layers as PNG files and the `convert` arguments composing them.
std::vector<std::string> magickArguments(const std::vector<Layer>& layers, const fs::path& folder, int number,
                                         const std::string& out) {
    fs::create_directories(folder);
    std::vector<std::string> a = {"convert", "-size", std::to_string(kPageW) + "x" + std::to_string(kPageH),
                                  "xc:white"};
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Layer& l = layers[i];
        std::vector<BYTE> alpha = l.alpha;
        for (std::size_t k = 0; k < alpha.size(); ++k)
            alpha[k] = BYTE(alpha[k] * l.opacity / 100 * (l.clip.empty() ? 255 : l.clip[k]) / 255);
        const std::string image = (folder / ("layer" + std::to_string(i) + ".png")).string();
        const std::string mask = (folder / ("mask" + std::to_string(i) + ".png")).string();
        if (!writePng(image, l.rgb.data(), l.w, l.h, 3) || !writePng(mask, alpha.data(), l.w, l.h, 1))
            return {};
        a.insert(a.end(), {"(", image, mask, "-alpha", "off", "-compose", "CopyOpacity", "-composite", ")",
                           "-geometry", "+" + std::to_string(l.left) + "+" + std::to_string(l.top), "-compose", "Over",
                           "-composite"});
    }
    if (number > 0)
        a.insert(a.end(), {"-fill", "#333333", "-pointsize", "60", "-annotate",
                           "+" + std::to_string(kPageW / 2 - 20) + "+" + std::to_string(kPageH - 100),
                           std::to_string(number)});
    a.insert(a.end(), {"-quality", std::to_string(kJpegQuality), out});
    return a;
}

// One `convert`: milliseconds, and its peak resident size; -1 when it failed.
double runMagick(const std::vector<std::string>& args, long* peakKb) {
    std::vector<char*> argv;
    for (const std::string& s : args)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    const auto start = lhbench::Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "convert", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double ms = lhbench::msSince(start);
    *peakKb = std::max(*peakKb, long(usage.ru_maxrss));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The mean difference, in levels a channel, of two pictures of one size
// (every fourth pixel each way); -1 when either does not open or the sizes differ.
double meanDifference(const std::string& a, const std::string& b) {
    HGLOBAL x = OrloOpenFile(lhbench::windowsPath(a).c_str(), 0, 0);
    HGLOBAL y = OrloOpenFile(lhbench::windowsPath(b).c_str(), 0, 0);
    double result = -1;
    if (x && y) {
        const DibView u = lockDib(x), v = lockDib(y);
        if (u.w == v.w && u.h == v.h && u.bpp == 24 && v.bpp == 24) {
            double sum = 0;
            long n = 0;
            for (int r = 0; r < u.h; r += 4)
                for (int c = 0; c < u.w * 3; c += 12, ++n)
                    for (int k = 0; k < 3; ++k)
                        sum += std::abs(int(u.row(r)[c + k]) - int(v.row(r)[c + k]));
            result = sum / (3.0 * double(n));
        }
        GlobalUnlock(x);
        GlobalUnlock(y);
    }
    for (HGLOBAL h : {x, y})
        if (h)
            GlobalFree(h);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int magickPages = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, kPages) : 3;
    const fs::path keep = argc > 2 ? fs::path(argv[2]) : fs::path();
    const fs::path root = lhbench::privateSandbox("book_export_bench");
    const lhbench::RemovedOnExit cleanup{root};
    if (root.empty())
        return fail("no private folder"), 1;
    lh::win32::headless::setAnswerHook([](const lh::win32::headless::PromptCall&) { return IDOK; });
    char ini[MAX_PATH];
    GetProjectsIniPath(ini);
    // Photos fill a page and move on to a new one made from the template.
    WritePrivateProfileStringA("AddPhotoMode", "Mode", "1", ini);

    const std::string templ = lhbench::windowsPath(root / "Theme" / "Page.vlf");
    fs::create_directories(root / "Theme");
    if (!writeTemplate(templ))
        return fail("the template page could not be written"), 1;
    const std::vector<std::string> photos = writePhotos(root);
    if (photos.empty())
        return fail("the photos could not be written"), 1;
    const bool numbered = numberingPanel() != nullptr;

    ProjectScreen book;
    book.SetMaxPages(200);
    book.ResetPages();
    book.SetTemplatePath(templ.c_str());
    if (book.BuildNewBook() != 1)
        return fail("no book from the template"), 1;
    const auto placing = lhbench::Clock::now();
    if (book.AddDroppedPhotos(photos) != int(photos.size()) || book.PageCount() != kPages)
        return fail("the photos did not fill twelve pages"), 1;
    std::printf("book of %d pages built, %zu photos placed in %.1f s\n", book.PageCount(), photos.size(),
                lhbench::secondsSince(placing));
    book.ShowPage(1);
    if (!book.SaveShownPage())
        return fail("the shown page could not be saved"), 1;

    // The references' inputs, decoded once from the pages' working files.
    std::vector<std::vector<Layer>> pages(kPages);
    for (int i = 0; i < kPages; ++i) {
        char work[MAX_PATH];
        book.PagePath(i, work);
        if (!readLayers(work, &pages[std::size_t(i)]))
            return fail("a working file does not open"), 1;
    }
    std::vector<std::vector<CairoLayer>> surfaces;
    for (const auto& p : pages)
        surfaces.push_back(cairoLayers(p));
    char folder[MAX_PATH];
    ProjectScreen::OutputFolder(folder);

    const long baseline = lhbench::baselineKb();
    // Ours: the export, each page's end taken from its progress step.
    const lhbench::ChildRun ours = lhbench::inChild([&] {
        std::vector<double> steps;
        const auto start = lhbench::Clock::now();
        book.SetExportProgress([&](int) {
            steps.push_back(lhbench::msSince(start));
            return true;
        });
        const int done = book.ExportPagesForOutput();
        const double total = lhbench::msSince(start);
        int files = 0;
        for (int i = 0; i < kPages; ++i) {
            const std::string file = std::string(folder) + "Project" + std::to_string(i) + ".jpg";
            files += GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
        }
        std::vector<double> out = {double(done), double(files), total};
        double last = 0;
        for (double s : steps) {
            out.push_back(s - last);
            last = s;
        }
        return out;
    });
    if (ours.values.size() < 3 || ours.values[0] != 1 || ours.values[1] != kPages)
        return fail("the export did not write every page"), 1;

    // cairo on the same layers, each page written with libjpeg.
    const fs::path cairoOut = root / "cairo";
    fs::create_directories(cairoOut);
    const lhbench::ChildRun viaCairo = lhbench::inChild([&] {
        std::vector<double> out;
        const auto start = lhbench::Clock::now();
        for (int i = 0; i < kPages; ++i) {
            const auto page = lhbench::Clock::now();
            if (!cairoPage(surfaces[std::size_t(i)], i, (cairoOut / ("Page" + std::to_string(i) + ".jpg")).string()))
                return std::vector<double>{};
            out.push_back(lhbench::msSince(page));
        }
        out.insert(out.begin(), lhbench::msSince(start));
        return out;
    });
    if (viaCairo.values.size() != kPages + 1)
        return fail("cairo did not write every page"), 1;

    // ImageMagick, one process a page, on the first pages.
    std::vector<double> magick;
    long magickKb = 0;
    for (int i = 0; i < magickPages; ++i) {
        const fs::path dir = root / "magick" / std::to_string(i);
        const std::vector<std::string> args =
            magickArguments(pages[std::size_t(i)], dir, i, (root / "magick" / ("Page" + std::to_string(i) + ".jpg")).string());
        const double ms = args.empty() ? -1 : runMagick(args, &magickKb);
        if (ms < 0)
            return fail("convert failed"), 1;
        magick.push_back(ms);
        fs::remove_all(dir);
    }

    const double oursTotal = ours.values[2];
    const std::vector<double> oursPages(ours.values.begin() + 3, ours.values.end());
    const std::vector<double> cairoPages(viaCairo.values.begin() + 1, viaCairo.values.end());
    const double cairoTotal = viaCairo.values[0];
    double magickSum = 0;
    for (double m : magick)
        magickSum += m;
    const double oursPage = oursTotal / kPages, cairoPage = cairoTotal / kPages, magickPage = magickSum / magickPages;
    std::printf("book export, %d pages of %d x %d (A4, 300 dpi), four %d x %d photos a page in soft-edged slots,\n"
                "frame, caption with its shadow, page numbers %s\n",
                kPages, kPageW, kPageH, kPhotoW, kPhotoH, numbered ? "on" : "OFF (the panel could not be made)");
    std::printf("  ExportPagesForOutput: %8.0f ms total, %7.0f ms a page (median %7.0f), peak +%ld MB\n", oursTotal,
                oursPage, lhbench::spread(oursPages).median, (ours.peakKb - baseline) / 1024);
    std::printf("  cairo + libjpeg:      %8.0f ms total, %7.0f ms a page (median %7.0f), peak +%ld MB\n", cairoTotal,
                cairoPage, lhbench::spread(cairoPages).median, (viaCairo.peakKb - baseline) / 1024);
    std::printf("  ImageMagick convert:  %8.0f ms for %d pages, %7.0f ms a page, peak %ld MB (its own process)\n",
                magickSum, magickPages, magickPage, magickKb / 1024);
    std::printf("  ratio a page, ours / cairo: %.2f x (goal: within 1.5 x); ours / ImageMagick: %.2f x (goal: below 1)\n",
                oursPage / cairoPage, oursPage / magickPage);
    // The three pictures of page 1 side by side: the references compose the same page.
    const std::string oursFile = hostOf(folder) + "Project1.jpg";
    const std::string cairoFile = (cairoOut / "Page1.jpg").string();
    const std::string magickFile = (root / "magick" / "Page1.jpg").string();
    std::printf("  page 1, mean difference a channel: cairo %.1f, ImageMagick %.1f levels\n",
                meanDifference(oursFile, cairoFile), magickPages > 1 ? meanDifference(oursFile, magickFile) : -1.0);
    if (!keep.empty()) {
        std::error_code ec;
        fs::create_directories(keep, ec);
        fs::copy_file(oursFile, keep / "export_page1.jpg", fs::copy_options::overwrite_existing, ec);
        fs::copy_file(cairoFile, keep / "cairo_page1.jpg", fs::copy_options::overwrite_existing, ec);
        fs::copy_file(magickFile, keep / "magick_page1.jpg", fs::copy_options::overwrite_existing, ec);
    }
    book.View()->ClosePage(0);
    book.ResetPages();
    for (auto& p : surfaces)
        for (CairoLayer& l : p) {
            cairo_surface_destroy(l.image);
            cairo_surface_destroy(l.mask);
            if (l.clip)
                cairo_surface_destroy(l.clip);
        }
    return 0;
}
