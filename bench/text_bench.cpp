// Text layers on a 24-megapixel photo, one run each: the rendering after
// every keystroke of a 40-character 72-point line (plain, gradient, and a
// shadow of blur 8); the text mask against cairo with FreeType drawing the
// same string into an A8 surface; and the box blur at n = 2, 8 and 20 on a
// 4-megapixel mask against libvips (vips_convsep with a box, one thread)
// and ImageMagick's mean statistic, with the largest difference on interior
// pixels.
#include "editing/text/TextEffects.h"
#include "harness/BenchHarness.h"
#include "support/Dib.h"
#include "support/DibUtils.h"

#include <Magick++.h>
#include <cairo.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lhbench::Clock;
using lhbench::msSince;

const char kLine[] = "The quick brown fox jumps over a lazy dog";  // 40 characters and a space cut below

HGLOBAL newPhoto(int w, int h) {
    HGLOBAL doc = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    auto* d = static_cast<LayeredImage*>(GlobalLock(doc));
    d->headerSize = 40;
    d->width = w;
    d->height = h;
    d->depth = 24;
    d->resX = d->resY = 3780;
    d->selectionLayer = -1;
    tagLAYER& l = d->layers[0];
    l.image = OrloFieldFromHandle(OrloDibNew(w, h, 24, 3780, RGB(90, 120, 160)));
    l.mask = OrloFieldFromHandle(OrloDibNew(w, h, 8, 3780, RGB(255, 255, 255)));
    std::strcpy(l.name, "background");
    l.visible = 1;
    l.opacity = 100;
    d->layerCount = 1;
    GlobalUnlock(doc);
    return doc;
}

struct Keystrokes {
    double mean = 0, worst = 0;
};

// Types the line one character at a time into a new text layer.
Keystrokes typeLine(HGLOBAL doc, int fillKind, int shadowBlur) {
    TextStyle& style = GetTextStyle();
    style = TextStyle{};
    style.pointSize = 72;
    style.anchorX = 200;
    style.anchorY = 1800;
    style.colour = RGB(255, 220, 0);
    style.fillKind = fillKind;
    style.gradientDirection = 1;
    style.gradient1 = RGB(255, 0, 0);
    style.gradient2 = RGB(255, 255, 0);
    style.shadowOn = shadowBlur > 0;
    style.shadowBlur = shadowBlur;
    style.shadowDarkness = 60;
    style.shadowX = 8;
    style.shadowY = 8;
    BuildTextStyleFont();
    CreateOrSelectTextLayer(doc, style.anchorX, style.anchorY);
    HGLOBAL text = GetActiveTextObject(doc);
    Keystrokes k;
    std::string typed;
    for (int i = 0; i < 40; ++i) {
        typed += kLine[i];
        const auto start = Clock::now();
        OrloTextSetStringWithUndo(text, typed.c_str(), 0);
        RefreshActiveTextLayer(doc, OldBitmaps::Free);
        const double ms = msSince(start);
        k.mean += ms / 40;
        k.worst = std::max(k.worst, ms);
    }
    // The layer goes again, so that each kind starts on the bare photo.
    auto* d = static_cast<LayeredImage*>(GlobalLock(doc));
    tagLAYER top = d->layers[0];
    std::memmove(&d->layers[0], &d->layers[1], sizeof(tagLAYER) * static_cast<size_t>(d->layerCount - 1));
    --d->layerCount;
    d->activeLayer = 0;
    GlobalUnlock(doc);
    GlobalFree(OrloHandleFromField(top.image));
    GlobalFree(OrloHandleFromField(top.mask));
    OrloTextDelete(OrloHandleFromField(top.text));
    return k;
}


void maskAgainstCairo() {
    LOGFONTA font{};
    font.lfHeight = -96;  // 72 points at 96 pixels an inch
    std::strcpy(font.lfFaceName, "Arial");
    HGLOBAL text = OrloTextNew(0, 0, std::string(kLine, 40).c_str(), 72, &font, RGB(255, 255, 255));
    OrloTextSetSmoothEdge(text, 1);
    RECT place{};
    int w = 0, h = 0;
    const double ours = lhbench::bestMs(50, [&] {
        HGLOBAL mask = OrloTextToMask(text, 4000, &place);
        DibView v(mask);
        w = v.width;
        h = v.height;
        GlobalFree(mask);
    });
    OrloTextDelete(text);
    const double theirs = lhbench::bestMs(50, [&] {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* cr = cairo_create(s);
        cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 96);
        cairo_move_to(cr, 0, 0.8 * h);
        cairo_show_text(cr, std::string(kLine, 40).c_str());
        cairo_surface_flush(s);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    });
    std::printf("text mask %d x %d: OrloTextToMask %.2f ms, cairo A8 %.2f ms (%.2fx)\n", w, h, ours, theirs,
                ours / theirs);
    // The platform calls the mask is drawn with, timed alone: the font, the
    // measure, and the string drawn white on black into the 24-bit section.
    for (int depth : {24}) {
        const double platform = lhbench::bestMs(50, [&] {
            HDC dc = CreateCompatibleDC(nullptr);
            LOGFONTA f = font;
            f.lfQuality = ANTIALIASED_QUALITY;
            HFONT hf = CreateFontIndirectA(&f);
            HGDIOBJ old = SelectObject(dc, hf);
            const std::string s(kLine, 40);
            RECT box{0, 0, 0, 0};
            DrawTextA(dc, s.c_str(), -1, &box, DT_NOPREFIX | DT_EXPANDTABS | DT_CALCRECT);
            BITMAPINFO bi{};
            bi.bmiHeader = {sizeof(BITMAPINFOHEADER), box.right, box.bottom, 1, WORD(depth), BI_RGB, 0, 0, 0, 0, 0};
            void* bits = nullptr;
            HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
            HGDIOBJ oldBmp = SelectObject(dc, bmp);
            std::memset(bits, 0, size_t((box.right * depth / 8 + 3) & ~3) * size_t(box.bottom));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(255, 255, 255));
            DrawTextA(dc, s.c_str(), -1, &box, DT_NOPREFIX | DT_EXPANDTABS);
            SelectObject(dc, oldBmp);
            DeleteObject(bmp);
            SelectObject(dc, old);
            DeleteObject(hf);
            DeleteDC(dc);
        });
        std::printf("  font + measure + DrawTextA into a %d-bit section %.2f ms (%.1fx cairo)\n", depth, platform,
                    platform / theirs);
    }
}

// A soft 4-megapixel mask: rings and a diagonal ramp.
HGLOBAL testMask(int w, int h) {
    HGLOBAL dib = CreateFilledDib(w, h, 0, 1);
    DibView v(dib);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot(x - w / 2.0, y - h / 2.0);
            v.row(y)[x] = static_cast<BYTE>(((static_cast<int>(r) / 37) % 2 ? 200 : 30) + (x + y) % 50);
        }
    return dib;
}

void blurAgainstLibraries() {
    const int w = 2000, h = 2000;
    HGLOBAL mask = testMask(w, h);
    DibView src(mask);
    // The mask's rows top-down for the libraries.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * w], src.rowFromTop(y), static_cast<size_t>(w));
    vips_concurrency_set(1);
    Magick::ResourceLimits::thread(1);
    for (int n : {2, 8, 20}) {
        HGLOBAL ours = nullptr;
        const double oursMs = lhbench::bestMs(3, [&] {
            if (ours)
                GlobalFree(ours);
            ours = BoxBlurDib(mask, n);
        });
        VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size(), w, h, 1, VIPS_FORMAT_UCHAR);
        VipsImage* box = vips_image_new_matrix(n, 1);
        for (int i = 0; i < n; ++i)
            *VIPS_MATRIX(box, i, 0) = 1.0;
        vips_image_set_double(box, "scale", n);
        std::vector<unsigned char> vipsOut;
        const double vipsMs = lhbench::bestMs(3, [&] {
            VipsImage* out = nullptr;
            if (vips_convsep(in, &out, box, "precision", VIPS_PRECISION_INTEGER, nullptr) == 0) {
                size_t size = 0;
                auto* bytes = static_cast<unsigned char*>(vips_image_write_to_memory(out, &size));
                vipsOut.assign(bytes, bytes + size);
                g_free(bytes);
                g_object_unref(out);
            }
        });
        g_object_unref(box);
        g_object_unref(in);
        Magick::Image image(static_cast<size_t>(w), static_cast<size_t>(h), "I", Magick::CharPixel, pixels.data());
        const double magickMs = lhbench::bestMs(1, [&] {
            MagickCore::ExceptionInfo* error = MagickCore::AcquireExceptionInfo();
            MagickCore::Image* out = MagickCore::StatisticImage(image.constImage(), MagickCore::MeanStatistic,
                                                                static_cast<size_t>(n), static_cast<size_t>(n), error);
            if (out)
                MagickCore::DestroyImage(out);
            MagickCore::DestroyExceptionInfo(error);
        });
        // Interior pixels only: the edges are clamped differently. For an even
        // window the two place it half a pixel apart (and the stored rows run
        // bottom-up), so the difference is also given for the best one-pixel
        // shift of the reference.
        DibView got(ours);
        auto difference = [&](int dx, int dy) {
            int worst = 0;
            if (vipsOut.size() != pixels.size())
                return -1;
            for (int y = n + 1; y < h - n - 1; ++y)
                for (int x = n + 1; x < w - n - 1; ++x)
                    worst = std::max(worst, std::abs(got.rowFromTop(y)[x] -
                                                     vipsOut[static_cast<size_t>(y + dy) * w + x + dx]));
            return worst;
        };
        int aligned = 1 << 30;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                aligned = std::min(aligned, difference(dx, dy));
        std::printf("box blur n=%2d on %d x %d: BoxBlurDib %.1f ms, vips_convsep %.1f ms (%.2fx), "
                    "Magick mean %.1f ms; max interior difference to vips %d (%d shifted by one pixel)\n",
                    n, w, h, oursMs, vipsMs, oursMs / vipsMs, magickMs, difference(0, 0), aligned);
        GlobalFree(ours);
    }
    GlobalFree(mask);
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]))
        return 1;
    Magick::InitializeMagick(argv[0]);
    // "mask" runs the text mask alone.
    if (argc > 1 && std::strcmp(argv[1], "mask") == 0) {
        maskAgainstCairo();
        vips_shutdown();
        return 0;
    }
    HGLOBAL doc = newPhoto(6000, 4000);
    const struct {
        const char* name;
        int kind, blur;
    } kinds[] = {{"plain", kTextFillSolid, 0}, {"gradient", kTextFillGradient, 0}, {"shadow blur 8", kTextFillSolid, 8}};
    for (const auto& k : kinds) {
        const Keystrokes t = typeLine(doc, k.kind, k.blur);
        std::printf("keystroke, 72 pt, 40 characters on 6000 x 4000 (%s): mean %.2f ms, worst %.2f ms\n", k.name,
                    t.mean, t.worst);
    }
    OrloImageDelete(doc);
    maskAgainstCairo();
    blurAgainstLibraries();
    vips_shutdown();
    return 0;
}
