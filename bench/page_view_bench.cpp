// The page edit window's painting: an A4 page at 300 dpi holding four
// 12-megapixel photos in soft-edged slots, shown at zoom 0.3 in a 1280 x 800
// view. Times the repaint from the cached picture, the first paint after a
// change (merge and high-quality resample) and one tracker drag step; cairo
// scales and masks the same four layers into a surface of the view's size in
// the same run. Prints milliseconds, the best of several runs.
//
//   page_view_bench [runs]
#include "LayoutFixture.h"
#include "harness/BenchHarness.h"
#include "orlo/OrloDLL.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageView.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/SlotTracker.h"
#include "win32.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// main builds a page with four slots, hands it to a ProjectEditWnd, places a generated photo in
// each slot and copies each placed layer and its mask into cairo surfaces, so that both sides draw
// the same pixels. Zoom and origin are then fixed, and PaintPageView draws into a memory bitmap,
// its changed flag choosing between the cached picture and a new merge. pictures, masks, places
// and the layout's slots are parallel, one entry per photo. The tracker's outline goes to the
// view's own window instead of the bitmap.
constexpr int kPageW = 2480, kPageH = 3508;
constexpr int kPhotoW = 4000, kPhotoH = 3000;
constexpr int kViewW = 1280, kViewH = 800;
constexpr double kZoom = 0.3;

// A photo-like picture with some texture, different for each seed.
HGLOBAL makePhoto(unsigned seed) {
    HGLOBAL dib = OrloDibNew(kPhotoW, kPhotoH, 24, 72, 0);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    auto* bits = reinterpret_cast<BYTE*>(header + 1);
    const int stride = ((kPhotoW * 24 + 31) / 32) * 4;
    for (int y = 0; y < kPhotoH; ++y)
        for (int x = 0; x < kPhotoW; ++x) {
            seed = seed * 1103515245u + 12345u;
            BYTE* p = bits + size_t(y) * stride + 3 * size_t(x);
            p[0] = BYTE(x * 255 / kPhotoW ^ ((seed >> 16) & 15));
            p[1] = BYTE(y * 255 / kPhotoH);
            p[2] = BYTE((x + y + seed % 7) & 255);
        }
    GlobalUnlock(dib);
    return dib;
}

// The DIB's rows as a cairo surface (RGB24 or A8), top row first.
cairo_surface_t* toSurface(HGLOBAL dib, bool alpha) {
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    const int w = h->biWidth, ht = std::abs(h->biHeight), bits = h->biBitCount;
    const int stride = ((w * bits + 31) / 32) * 4;
    // An 8-bit DIB has 256 palette entries of 4 bytes, 1024 in all, between header and pixels; a
    // 24-bit one has none.
    const BYTE* src = reinterpret_cast<const BYTE*>(h) + h->biSize + (bits == 8 ? 1024 : 0);
    cairo_surface_t* s = cairo_image_surface_create(alpha ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_RGB24, w, ht);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int ds = cairo_image_surface_get_stride(s);
    for (int y = 0; y < ht; ++y) {
        // The rows are read as stored bottom row first: with 3000 rows, y = 0 takes stored row
        // 2999.
        const BYTE* row = src + size_t(ht - 1 - y) * stride;
        unsigned char* out = dst + size_t(y) * ds;
        if (alpha)
            std::memcpy(out, row, size_t(w));
        else
            for (int x = 0; x < w; ++x) {
                // The DIB's blue, green, red order is also the byte order of a cairo RGB24 pixel
                // on a little-endian machine, where the fourth byte is unused.
                out[4 * x] = row[3 * x];
                out[4 * x + 1] = row[3 * x + 1];
                out[4 * x + 2] = row[3 * x + 2];
                out[4 * x + 3] = 255;
            }
    }
    GlobalUnlock(dib);
    // cairo must be told that its pixels were changed directly, or it may draw from stale data.
    cairo_surface_mark_dirty(s);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    layout_fixture::LayoutPage layout;
    layout.width = kPageW;
    layout.height = kPageH;
    // Slots are 1040 x 1554: 2480 less two margins of 160 and one gap of 80, halved, and the same
    // sum for the height.
    const int m = 160, gap = 80, w = (kPageW - 2 * m - gap) / 2, h = (kPageH - 2 * m - gap) / 2;
    for (int i = 0; i < 4; ++i) {
        // The column is i % 2 and the row i / 2: slot 3 starts at (1280, 1794) and ends at (2320,
        // 3348), one margin short of the page edges.
        const int x = m + (i % 2) * (w + gap), y = m + (i / 2) * (h + gap);
        layout.slots.push_back({RECT{x, y, x + w, y + h}, false});
    }
    HGLOBAL page = layout_fixture::MakeLayoutImage(layout);
    auto list = std::make_unique<LayerInfoList>();
    {
        auto* doc = static_cast<LayeredImage*>(GlobalLock(page));
        for (int i = 0; i < doc->layerCount; ++i)
            list->Append("Z:\\bench\\layout.vlf", i, false);
        GlobalUnlock(page);
    }

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PageViewBenchScreen";
    RegisterClassA(&wc);
    HWND screen = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, kViewW, kViewH, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    ProjectEditWnd view;
    const RECT box{0, 0, kViewW, kViewH};
    if (!screen || !view.CreateView(screen, &box, nullptr)) {
        std::fprintf(stderr, "page_view_bench: no window\n");
        return 1;
    }
    // The list is moved away here, and from now on the page is reached through view.Page().
    view.SetPage(page, std::move(list));
    // Four photos into the four slots, fitted (each about 1.1 x 1.6 thousand pixels shown).
    std::vector<cairo_surface_t*> pictures, masks;
    std::vector<POINT> places;
    for (int n = 1; n <= 4; ++n) {
        HGLOBAL photo = OrloDibConvertToImage(makePhoto(unsigned(n)));
        const int slot = FindPhotoSlot(view.Page(), n);
        if (!photo || slot < 0 || !view.PlaceHandedPhoto(photo, slot, n - 1, 1, 0)) {
            std::fprintf(stderr, "page_view_bench: cannot place photo %d\n", n);
            return 1;
        }
        OrloImageDelete(photo);
        auto* doc = static_cast<LayeredImage*>(GlobalLock(view.Page()));
        const tagLAYER& l = doc->layers[slot];
        pictures.push_back(toSurface(OrloHandleFromField(l.image), false));
        masks.push_back(toSurface(OrloHandleFromField(doc->layers[slot - 1].mask), true));
        int pw = 0, ph = 0;
        OrloDibGetSize(OrloHandleFromField(l.image), &pw, &ph);
        // l.y counts up from the page's bottom, cairo's y down from the top: a layer 1554 high at
        // l.y = 1794 lands at 3508 - 1794 - 1554 = 160.
        places.push_back({l.x, kPageH - l.y - ph});
        GlobalUnlock(view.Page());
    }
    view.View().zoom = kZoom;
    // The page is 744 pixels wide at this zoom, so it starts at x = 268 to be centred; being about
    // 1052 pixels high, its lower part falls outside the view.
    view.View().origin = {(kViewW - int(kPageW * kZoom)) / 2, 0};
    view.SetCurrentLayer(FindPhotoSlot(view.Page(), 1));
    view.UpdateSelection(1);

    HDC windowDc = GetDC(view.GetHwnd());
    HDC dc = CreateCompatibleDC(windowDc);
    // Made from the window's DC, as a bitmap compatible with a new memory DC would be monochrome.
    HBITMAP target = CreateCompatibleBitmap(windowDc, kViewW, kViewH);
    HGDIOBJ old = SelectObject(dc, target);
    bool changed = true;
    // Fills the cached picture before timing, so the repaints below with a false flag can reuse
    // it.
    PaintPageView(dc, box, view.Page(), view.View(), &changed, nullptr);

    const double cached = lhbench::bestMs(runs * 4, [&] {
        bool no = false;
        PaintPageView(dc, box, view.Page(), view.View(), &no, nullptr);
    });
    // The first paint's and cairo's peak memory, each above the process before it.
    const auto [first, firstKb] = lhbench::withPeak([&] {
        return lhbench::bestMs(runs, [&] {
            // Set again for each run, so each paint takes the changed path even if the call clears
            // the flag.
            bool yes = true;
            PaintPageView(dc, box, view.Page(), view.View(), &yes, nullptr);
        });
    });
    // One step of a body drag: the old outline erased, the new one drawn.
    SlotTracker* tracker = view.Tracker();
    RECT r = tracker ? tracker->Rect() : RECT{100, 100, 400, 300};
    const double step = lhbench::bestMs(runs * 20, [&] {
        if (!tracker)
            return;
        tracker->DrawTrackerRect(view.GetHwnd(), r);
        // r is captured by reference and carries over, so each step begins at the rectangle the
        // last one drew.
        OffsetRect(&r, 3, 2);
        tracker->DrawTrackerRect(view.GetHwnd(), r);
    });
    // Drawing the outline once more at the same place removes what the last step left on the
    // window.
    if (tracker && tracker->HasOutline())
        tracker->DrawTrackerRect(view.GetHwnd(), r);

    // cairo: the same four photos scaled and masked into a surface of the view's size.
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kViewW, kViewH);
    const auto [cairoFirst, cairoKb] = lhbench::withPeak([&] { return lhbench::bestMs(runs, [&] {
        cairo_t* cr = cairo_create(out);
        cairo_set_source_rgb(cr, 0.94, 0.92, 0.89);
        cairo_paint(cr);
        // Translating before scaling keeps the origin in view pixels: page point (160, 160) lands
        // at (268 + 48, 48).
        cairo_translate(cr, view.View().origin.x, view.View().origin.y);
        cairo_scale(cr, kZoom, kZoom);
        for (size_t i = 0; i < pictures.size(); ++i) {
            cairo_set_source_surface(cr, pictures[i], places[i].x, places[i].y);
            // The filter belongs to the source pattern, which each cairo_set_source_surface call
            // replaces, so it is set per picture.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            const int slotX = int(layout.slots[i].rect.left), slotY = int(layout.slots[i].rect.top);
            cairo_mask_surface(cr, masks[i], slotX, slotY);
        }
        cairo_destroy(cr);
        cairo_surface_flush(out);
    }); });

    std::printf("page view, A4 at 300 dpi, four 12-megapixel photos, %d x %d view at zoom %.1f\n", kViewW, kViewH,
                kZoom);
    std::printf("  repaint from the cached picture   %8.2f ms\n", cached);
    std::printf("  first paint after a change       %8.2f ms\n", first);
    std::printf("  cairo: scale and mask the layers %8.2f ms (ratio %.2f)\n", cairoFirst, first / cairoFirst);
    std::printf("  first paint against cairo: %s\n", lhbench::peakLine(firstKb, cairoKb).c_str());
    std::printf("  one tracker drag step            %8.3f ms\n", step);

    for (cairo_surface_t* s : pictures)
        cairo_surface_destroy(s);
    for (cairo_surface_t* s : masks)
        cairo_surface_destroy(s);
    cairo_surface_destroy(out);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(view.GetHwnd(), windowDc);
    DestroyWindow(screen);
    return 0;
}
