// One keystroke of the text panel: ApplyTextPanelToLayer for each prefix of a
// 40-character line at 72 points with a shadow of softness 8, on an A4 page
// at 300 dpi (2480 x 3508), the text layer current in the page edit window.
// In the same run, cairo with FreeType draws the same line at the same pixel
// size into an A8 surface and box-blurs that mask (8 wide, rows then columns).
#include "harness/BenchHarness.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/TextLayer.h"
#include "project_engine/TextPanel.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lhbench::Clock;
using lhbench::msSince;

const char kLine[] = "The quick brown fox jumps over a lazy dog";
constexpr int kChars = 40;
constexpr int kSoftness = 8;

HGLOBAL a4Page() {
    HGLOBAL page = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    auto* p = static_cast<LayeredImage*>(GlobalLock(page));
    p->headerSize = 40;
    p->width = 2480;
    p->height = 3508;
    p->depth = 24;
    p->resX = p->resY = 11811;  // 300 dpi
    tagLAYER& bg = p->layers[0];
    bg.image = OrloFieldFromHandle(OrloDibNew(p->width, p->height, 24, 300, RGB(250, 248, 240)));
    bg.mask = OrloFieldFromHandle(OrloDibNew(p->width, p->height, 8, 300, 0xFFFFFF));
    std::strcpy(bg.name, "background");
    bg.visible = 1;
    bg.opacity = 100;
    p->layerCount = 1;
    GlobalUnlock(page);
    return page;
}

// Box blur of width n along rows, then columns, on an A8 surface.
void boxBlur(unsigned char* data, int w, int h, int stride, int n) {
    std::vector<unsigned char> line(size_t(std::max(w, h)));
    for (int y = 0; y < h; ++y) {
        unsigned char* row = data + size_t(y) * stride;
        int sum = 0;
        for (int x = -n / 2; x < n - n / 2; ++x)
            sum += row[std::clamp(x, 0, w - 1)];
        for (int x = 0; x < w; ++x) {
            line[size_t(x)] = static_cast<unsigned char>((sum + n / 2) / n);
            sum += row[std::clamp(x + n - n / 2, 0, w - 1)] - row[std::clamp(x - n / 2, 0, w - 1)];
        }
        std::memcpy(row, line.data(), size_t(w));
    }
    for (int x = 0; x < w; ++x) {
        int sum = 0;
        for (int y = -n / 2; y < n - n / 2; ++y)
            sum += data[size_t(std::clamp(y, 0, h - 1)) * stride + x];
        for (int y = 0; y < h; ++y) {
            line[size_t(y)] = static_cast<unsigned char>((sum + n / 2) / n);
            sum += data[size_t(std::clamp(y + n - n / 2, 0, h - 1)) * stride + x] -
                   data[size_t(std::clamp(y - n / 2, 0, h - 1)) * stride + x];
        }
        for (int y = 0; y < h; ++y)
            data[size_t(y) * stride + x] = line[size_t(y)];
    }
}

}  // namespace

int main() {
    ProjectEditWnd view;
    HGLOBAL page = a4Page();
    view.SetPage(page, nullptr);
    SetWorkspaceEditWnd(&view);

    TextShadowWnd& store = TextShadowWnd::Instance();
    store.ResetStyle();
    const TextShadowWnd::ShadowParams shadow{6, 6, kSoftness, 75};
    store.SetShadowParams(shadow, RGB(0, 0, 254));
    store.SetShadowOn(1);
    TextFontState& font = TextFontState::Instance();
    std::strcpy(font.font.lfFaceName, "Arial");
    font.font.lfWeight = FW_NORMAL;
    font.font.lfCharSet = 1;
    font.SetPointSize(72, 1.0);
    const int pixelHeight = -font.font.lfHeight;

    tagLAYER l{};
    l.text = OrloFieldFromHandle(NewTextObject());
    l.type = ORLO_LAYER_TEXT;
    l.visible = 1;
    l.opacity = 100;
    l.x = 200;
    l.y = 2000;
    std::strcpy(l.name, "Text");
    view.InsertLayer(l, 0, 0);
    view.SetCurrentLayer(0);

    // Each keystroke as the editor's tick applies it; the whole line five
    // times, the best round kept.
    double bestMean = 1e9, bestWorst = 1e9, full = 0;
    for (int round = 0; round < 5; ++round) {
        double sum = 0, worst = 0;
        std::string typed;
        for (int i = 0; i < kChars; ++i) {
            typed += kLine[i];
            const auto start = Clock::now();
            ApplyTextPanelToLayer(typed.c_str(), 1);
            const double ms = msSince(start);
            sum += ms;
            worst = std::max(worst, ms);
            if (i == kChars - 1)
                full = std::min(full > 0 ? full : 1e9, ms);
        }
        bestMean = std::min(bestMean, sum / kChars);
        bestWorst = std::min(bestWorst, worst);
        ApplyTextPanelToLayer("", 1);
    }
    SIZE size{};
    {
        auto* p = static_cast<LayeredImage*>(GlobalLock(page));
        ApplyTextPanelToLayer(std::string(kLine, kChars).c_str(), 1);
        int w = 0, h = 0;
        OrloDibGetSize(OrloHandleFromField(p->layers[0].image), &w, &h);
        size = {w, h};
        GlobalUnlock(page);
    }

    // The layer's rendering alone (text mask, colour, shadow), the part of a
    // keystroke that is not the panel's own work.
    const double renderOnly = lhbench::bestMs(10, [&] {
        auto* p = static_cast<LayeredImage*>(GlobalLock(page));
        RenderTextLayer(&p->layers[0], p->width);
        GlobalUnlock(page);
    });

    // cairo: the same line at the same pixel size into A8, then the blur.
    const std::string line(kLine, kChars);
    const double theirs = lhbench::bestMs(20, [&] {
        cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* measure = cairo_create(probe);
        cairo_select_font_face(measure, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(measure, pixelHeight);
        cairo_text_extents_t ext{};
        cairo_text_extents(measure, line.c_str(), &ext);
        cairo_font_extents_t fe{};
        cairo_font_extents(measure, &fe);
        cairo_destroy(measure);
        cairo_surface_destroy(probe);
        const int w = int(ext.x_advance) + 2 * kSoftness + 2, h = int(fe.height) + 2 * kSoftness + 2;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* cr = cairo_create(s);
        cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, pixelHeight);
        cairo_move_to(cr, kSoftness, kSoftness + fe.ascent);
        cairo_show_text(cr, line.c_str());
        cairo_surface_flush(s);
        boxBlur(cairo_image_surface_get_data(s), w, h, cairo_image_surface_get_stride(s), kSoftness);
        cairo_surface_mark_dirty(s);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    });

    std::printf("A4 at 300 dpi, %d characters at 72 points (%d px), shadow softness %d; layer %ld x %ld\n", kChars,
                pixelHeight, kSoftness, long(size.cx), long(size.cy));
    std::printf("ApplyTextPanelToLayer per keystroke: mean %.2f ms, worst %.2f ms, full line %.2f ms\n", bestMean,
                bestWorst, full);
    std::printf("  of which RenderTextLayer of the full line: %.2f ms\n", renderOnly);
    std::printf("cairo + FreeType line into A8 and its box blur: %.2f ms\n", theirs);
    std::printf("full line against cairo: %.2fx (goal: within 16 ms and 2x)\n", full / theirs);
    SetWorkspaceEditWnd(nullptr);
    return 0;
}
