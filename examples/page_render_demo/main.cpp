// page_render_demo: a generated photo-book page (two photos in soft-edged
// slots, one still empty, an edge, a page frame, a caption with its drop
// shadow and the page number) painted by the page view at 100, 75 and 200
// percent; then every button image of the photo book's skin in each of its
// states, with the composite buttons, on one sheet.
//
//   page_render_demo <screenshot folder> <skin archive> <resource library>
#include "gdiplus/Gdiplus.h"
#include "orlo/OrloDLL.h"
#include "project_engine/CompartWnd.h"
#include "project_engine/DibCompositing.h"
#include "project_engine/DibText.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageView.h"
#include "project_engine/ProjectSkinTables.h"
#include "project_engine/SkinElements.h"
#include "project_engine/TextLayer.h"
#include "support/ModuleShell.h"
#include "support/SkinPackage.h"
#include "support/SkinTables.h"
#include "win32.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Composes a layered page in memory, paints it at three zooms and saves each result, then lays out
// the skin's button images on a contact sheet. buildPage fills the page and a parallel list of
// layer sources; renderAt reads both and leaves them unchanged in ownership, so main deletes the
// page once, after the last zoom. skinSheet is independent of the page but relies on global skin
// tables, which it installs before loading and clears after saving. main starts GDI+ before any
// drawing, and a failed step makes the later renderings be skipped.
constexpr int kPageWidth = 960;
constexpr int kPageHeight = 720;

std::string windowsPath(const std::string& host) {
    // An absolute path gets the Z: drive, so /tmp/out becomes Z:\tmp\out; a relative one only has
    // its slashes turned.
    std::string path = host.rfind('/', 0) == 0 ? "Z:" + host : host;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// A 24-bit DIB whose pixel (x, y), top-down, is `colour(x, y)`.
template <typename Colour>
HGLOBAL paint24(int w, int h, Colour colour) {
    // The caller owns the returned handle. Without a colour table the pixels start right after the
    // header.
    HGLOBAL dib = OrloDibNew(w, h, 24, 72, 0);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    auto* bits = reinterpret_cast<BYTE*>(header + 1);
    // Rows are padded to 4 bytes: 5 pixels need 15 bytes and take 16.
    const int stride = ((w * 24 + 31) / 32) * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = colour(x, y);
            // Rows are stored bottom-up, so y = 0 lands in the last stored row; bytes within a
            // pixel run blue, green, red.
            BYTE* p = bits + size_t(h - 1 - y) * stride + x * 3;
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    GlobalUnlock(dib);
    return dib;
}

// The 8-bit counterpart of paint24, used for masks, where 255 is full coverage and 0 none. The
// value is cut to a byte, so the callback must stay within 0 to 255.
template <typename Value>
HGLOBAL paint8(int w, int h, Value value) {
    HGLOBAL dib = OrloDibNew(w, h, 8, 72, 0);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // The colour table of 4-byte entries lies between the header and the pixels and has to be
    // stepped over.
    auto* bits = reinterpret_cast<BYTE*>(header + 1) + header->biClrUsed * 4;
    const int stride = ((w * 8 + 31) / 32) * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits[size_t(h - 1 - y) * stride + x] = BYTE(value(x, y));
    GlobalUnlock(dib);
    return dib;
}

// Coverage falling off over `feather` pixels toward the edges of w x h.
int softEdge(int x, int y, int w, int h, int feather) {
    // Distance to the nearest edge, 0 on the outermost pixels. With a feather of 24, a distance of
    // 12 gives 127 and 24 or more gives 255. feather must not be 0.
    const int d = std::min({x, y, w - 1 - x, h - 1 - y});
    return std::clamp(d * 255 / feather, 0, 255);
}

HGLOBAL photo(int w, int h, int hue) {
    return paint24(w, h, [=](int x, int y) {
        // For the 460 x 420 slot the sun has its centre at 345, 105 and a radius of 70, and the
        // field starts below row 280.
        const int sunX = w * 3 / 4, sunY = h / 4, r = h / 6;
        if (y > h * 2 / 3)
            return RGB(60, BYTE(120 + 90 * (y - h * 2 / 3) / h), 40);
        if ((x - sunX) * (x - sunX) + (y - sunY) * (y - sunY) < r * r)
            return RGB(250, 220, 90);
        return RGB(BYTE(hue), BYTE(140 + y * 60 / h), BYTE(210 + hue / 6));
    });
}

tagLAYER layer(const char* name, HGLOBAL image, HGLOBAL mask, int x, int topDownY, int type = ORLO_LAYER_BITMAP) {
    // The layer stores the two handles themselves, not copies of the pixels, so the caller must
    // not free them afterwards.
    tagLAYER l{};
    l.image = OrloFieldFromHandle(image);
    l.mask = OrloFieldFromHandle(mask);
    int h = 0;
    OrloDibGetSize(image, nullptr, &h);
    l.x = x;
    // Layer positions count from the bottom of the page to the layer's lower edge. A 420-high
    // layer whose top is at 80 gets 720 - 80 - 420 = 220.
    l.y = kPageHeight - topDownY - h;
    std::snprintf(l.name, sizeof l.name, "%s", name);
    l.visible = 1;
    l.opacity = 100;
    l.type = type;
    return l;
}

// The page, front layer first, and where each layer came from.
HGLOBAL buildPage(LayerInfoList& list) {
    // GHND returns zeroed memory, so fields not set below start at 0. The ten layers are collected
    // in a vector first and copied in at the end, once their number is known.
    HGLOBAL page = GlobalAlloc(GHND, sizeof(LayeredImage));
    auto* doc = static_cast<LayeredImage*>(GlobalLock(page));
    doc->headerSize = 40;
    doc->width = kPageWidth;
    doc->height = kPageHeight;
    doc->depth = 24;
    doc->resX = doc->resY = 2835;
    const char* layout = "Z:\\Contents\\Project\\Layouts\\ThreePhotos.vlf";
    std::vector<std::pair<tagLAYER, std::string>> layers;

    // The caption, with its shadow merged under it.
    LOGFONTA font{};
    font.lfHeight = -44;
    font.lfWeight = 700;
    std::strcpy(font.lfFaceName, "Arial");
    HGLOBAL text = OrloTextNew(0, 0, "Summer at the lake", 33, &font, RGB(40, 70, 140));
    OrloTextSetShadow(text, RGB(63, 63, 63), 4, 75, 4, -4, 100, 1);
    tagLAYER caption{};
    caption.text = OrloFieldFromHandle(text);
    caption.type = ORLO_LAYER_TEXT;
    std::strcpy(caption.name, "Caption1");
    // The caption's size is known only after rendering, so its position is worked out afterwards.
    RenderTextLayer(&caption, kPageWidth);
    int cw = 0, ch = 0;
    OrloDibGetSize(OrloHandleFromField(caption.image), &cw, &ch);
    // Centres the caption under the first slot, which spans 60 to 520: a 300-wide caption starts
    // at 140. Its top edge lies 560 below the top of the page.
    caption.x = 60 + (460 - cw) / 2;
    caption.y = kPageHeight - 560 - ch;
    layers.emplace_back(caption, layout);

    // The page frame: a band round the whole page, soft on its inner side.
    layers.emplace_back(layer("Frame", paint24(kPageWidth, kPageHeight, [](int, int) { return RGB(120, 40, 50); }),
                              paint8(kPageWidth, kPageHeight,
                                     [](int x, int y) { return 255 - softEdge(x, y, kPageWidth, kPageHeight, 20); }),
                              0, 0),
                        "Z:\\Contents\\Project\\Frames\\Band.vlf");
    // The edge round the first photo: a white ring.
    layers.emplace_back(layer("Edge", paint24(492, 452, [](int, int) { return RGB(250, 250, 245); }),
                              paint8(492, 452,
                                     [](int x, int y) {
                                         // The ring is 16 pixels larger than the first slot on
                                         // each side. It is opaque for 14 pixels, then falls from
                                         // 240 at distance 14 to 40 at distance 19, so it ends 4
                                         // pixels inside the photo.
                                         const int d = std::min({x, y, 491 - x, 451 - y});
                                         return d < 14 ? 255 : d < 20 ? (20 - d) * 40 : 0;
                                     }),
                              44, 64),
                        "Z:\\Contents\\Project\\Edges\\Ring.vlf");
    struct Slot {
        RECT r;
        bool filled;
        int hue;
    } slots[] = {{{60, 80, 520, 500}, true, 90}, {{580, 80, 900, 340}, true, 200}, {{580, 380, 900, 660}, false, 0}};
    // Each slot adds two layers, the hidden clipping shape in front and the picture behind it. The
    // empty slot gets plain grey and keeps the layout as its source, while a filled one names a
    // photo file.
    for (int i = 0; i < 3; ++i) {
        const Slot& s = slots[i];
        const int w = s.r.right - s.r.left, h = s.r.bottom - s.r.top;
        char name[64];
        std::snprintf(name, sizeof name, "Mask-%d", i + 1);
        // The slot's clipping layer stays hidden: the slot's soft edge is the photo's own mask.
        tagLAYER clip = layer(name, paint24(w, h, [](int, int) { return RGB(255, 255, 255); }),
                              paint8(w, h, [](int, int) { return 255; }), s.r.left, s.r.top, ORLO_LAYER_MASKSHAPE);
        clip.visible = 0;
        layers.emplace_back(clip, layout);
        // The name carries the slot number and its top-down rectangle as left, top, width and
        // height; the first slot gives "My Photo-1//-1////60,80,460,420".
        std::snprintf(name, sizeof name, "My Photo-%d//-1////%d,%d,%d,%d", i + 1, int(s.r.left), int(s.r.top), w, h);
        HGLOBAL picture = s.filled ? photo(w, h, s.hue) : paint24(w, h, [](int, int) { return RGB(200, 200, 200); });
        // The slot's soft mask: the photo fades out over its last 24 pixels.
        HGLOBAL mask = paint8(w, h, [=](int x, int y) { return softEdge(x, y, w, h, 24); });
        layers.emplace_back(layer(name, picture, mask, s.r.left, s.r.top),
                            s.filled ? "Z:\\photos\\lake" + std::to_string(i + 1) + ".jpg" : std::string(layout));
    }
    // Layers run from front to back, so the background has to be added last.
    layers.emplace_back(layer("background", paint24(kPageWidth, kPageHeight,
                                                     [](int x, int y) {
                                                         return RGB(BYTE(246 - y / 60), BYTE(240 - x / 80), 226);
                                                     }),
                              paint8(kPageWidth, kPageHeight, [](int, int) { return 255; }), 0, 0),
                        layout);
    doc->layerCount = int(layers.size());
    // The list entry and the layer must share the same index, since that is how a layer's source
    // is found. Copying the struct hands its image, mask and text handles to the page.
    for (size_t i = 0; i < layers.size(); ++i) {
        doc->layers[i] = layers[i].first;
        list.Append(layers[i].second.c_str(), int(i), false);
    }
    GlobalUnlock(page);
    return page;
}

bool save(HGLOBAL dib, const std::string& folder, const char* name) {
    // The folder must already be in the backslash form that windowsPath makes. A null dib counts
    // as a failed write, which lets callers pass on the result of a failed step; the dib stays the
    // caller's to free.
    const std::string path = folder + "\\" + name;
    if (!dib || !OrloSaveFile(dib, path.c_str(), ORLO_FMT_PNG, nullptr)) {
        std::fprintf(stderr, "page_render_demo: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

// The page view at one zoom, on a skin-like backdrop with the page's shadow.
bool renderAt(HGLOBAL page, const LayerInfoList& list, double zoom, const std::string& folder, const char* name) {
    PageViewState view;
    view.zoom = zoom;
    view.origin = {12, 12};
    view.layers = &list;
    view.numberPages = true;
    view.pageIndex = 7;
    // The page sits 12 pixels from the left and top with 24 left over at the right and bottom. At
    // 75 percent it is 720 x 540 on a 756 x 576 canvas.
    const int pw = int(std::lround(kPageWidth * zoom)), ph = int(std::lround(kPageHeight * zoom));
    const int w = pw + 12 + 24, h = ph + 12 + 24;
    HGLOBAL backdrop = paint24(w, h, [=](int x, int y) { return RGB(BYTE(200 + 30 * y / h), BYTE(212 + 20 * x / w), 236); });
    view.background = BuildViewBackground(backdrop, RECT{0, 0, w, h}, RECT{12, 12, 12 + pw, 12 + ph});
    GlobalFree(backdrop);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made for the screen DC because a fresh memory DC holds a 1 x 1 monochrome
    // bitmap, and a bitmap compatible with that would have no colour.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ was = SelectObject(dc, bitmap);
    bool changed = true;
    const int painted = PaintPageView(dc, RECT{0, 0, w, h}, page, view, &changed, nullptr);
    // The bitmap is taken out of the DC before its pixels are fetched and before it is deleted, as
    // GDI needs for both.
    SelectObject(dc, was);
    DeleteDC(dc);
    HGLOBAL shot = painted ? DdbToPackedDib(bitmap, nullptr) : nullptr;
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    ReleasePageView(view);
    const bool ok = save(shot, folder, name);
    if (shot)
        GlobalFree(shot);
    return ok;
}

// Every archive button image in each state, then the composites, row by row.
bool skinSheet(const std::string& archivePath, const std::string& folder) {
    SkinPackage archive(archivePath.c_str());
    // The tables must be in place before the images are loaded. The archive is a local object, so
    // the global pointer to it is set just for the load and cleared straight after.
    UseProjectSkinTables();
    SetOpenSkinArchive(&archive);
    const int loaded = LoadSkinButtonImages();
    SetOpenSkinArchive(nullptr);
    if (!loaded) {
        std::fprintf(stderr, "page_render_demo: no skin archive at %s\n", archivePath.c_str());
        return false;
    }
    const SkinModuleTables& tables = ProjectModuleSkinTables();
    struct Cell {
        ImagePair* pair;
        int id, state;
    };
    std::vector<std::vector<Cell>> rows;
    for (int id = 0; id < kProjectSkinImageCount + kProjectSkinButtonCount; ++id) {
        // Ids below kProjectSkinImageCount are plain images with their own state count; those from
        // there on are composite buttons, tried with four states. States without an image are
        // passed over, and an id with none gets no row, so rows[i][0] below exists.
        const int states = id < kProjectSkinImageCount ? tables.images[id].stateCount : 4;
        std::vector<Cell> row;
        for (int s = 0; s < states; ++s)
            if (ImagePair* p = GetSkinButtonImage(id, s))
                row.push_back({p, id, s});
        if (!row.empty())
            rows.push_back(row);
    }
    // Two columns of rows; each row as tall as its tallest image.
    constexpr int kPad = 8, kLabel = 60, kColumnWidth = 560;
    std::vector<int> heights;
    for (const auto& row : rows) {
        // Row height is at least 16, the height of the label, and counts an image as 120 at most:
        // a 40-high image gives 48 with padding, a 200-high one 128.
        int hmax = 16;
        for (const Cell& c : row) {
            int w = 0, h = 0;
            GetSkinImageSize(c.pair, &w, &h);
            hmax = std::max(hmax, std::min(h, 120));
        }
        heights.push_back(hmax + kPad);
    }
    // Rounds up, so of 7 rows the left column takes 4 and the right 3. The drawing loop must split
    // the rows the same way or the measured heights no longer fit.
    const size_t half = (rows.size() + 1) / 2;
    int column[2] = {0, 0};
    for (size_t i = 0; i < rows.size(); ++i)
        column[i < half ? 0 : 1] += heights[i];
    const int sheetH = std::max(column[0], column[1]) + 2 * kPad;
    HGLOBAL sheet = OrloDibNew(2 * kColumnWidth, sheetH, 24, 72, RGB(236, 238, 242));
    LOGFONTA font{};
    font.lfHeight = -12;
    std::strcpy(font.lfFaceName, "Arial");
    int y[2] = {kPad, kPad};
    for (size_t i = 0; i < rows.size(); ++i) {
        const int col = i < half ? 0 : 1;
        int x = col * kColumnWidth + kPad;
        char label[16];
        std::snprintf(label, sizeof label, "%d", rows[i][0].id);
        HGLOBAL tag = OrloDibNew(kLabel - 8, 16, 24, 0, RGB(236, 238, 242));
        TextBlockStyle style;
        GetDefaultTextStyle(&style);
        DibDrawTextBlock(tag, label, &font, &style);
        // A white mask makes the whole label tile opaque. The tile and mask belong to this row
        // alone and are freed once pasted, unlike the skin's own pairs.
        ImagePair tagPair{tag, OrloDibNew(kLabel - 8, 16, 8, 0, 0xFFFFFF)};
        DibPasteMasked(sheet, tagPair.image, tagPair.mask, x, y[col]);
        FreeImagePair(&tagPair);
        x += kLabel;
        for (const Cell& c : rows[i]) {
            int w = 0, h = 0;
            GetSkinImageSize(c.pair, &w, &h);
            // An image that would cross its column's right edge is left out. In the left column
            // images start at 68, so the first may be up to 492 wide.
            if (x + w <= (col + 1) * kColumnWidth)
                DibPasteMasked(sheet, c.pair->image, c.pair->mask, x, y[col]);
            x += std::min(w, 200) + kPad;
        }
        y[col] += heights[i];
    }
    const bool ok = save(sheet, folder, "folivra_skin_sheet.png");
    GlobalFree(sheet);
    // The rows only borrow their image pairs, so the shared table is emptied after the last paste.
    TheSkinImageTable().FreeAll();
    SetSkinModuleTables(nullptr);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: page_render_demo <screenshot folder> <skin archive> <resource library>\n");
        return 2;
    }
    const std::string folder = windowsPath(argv[1]);
    // The result is not checked because the folder may already exist; if it cannot be used, the
    // first save reports it.
    CreateDirectoryA(folder.c_str(), nullptr);
    if (!ResLibrary::Load(windowsPath(argv[3]).c_str()))
        std::fprintf(stderr, "page_render_demo: no resource library, captions stay empty\n");
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        std::fprintf(stderr, "page_render_demo: the drawing library does not start\n");
        return 1;
    }
    LayerInfoList list;
    HGLOBAL page = buildPage(list);
    // The chain stops at the first zoom that fails, and the skin sheet is then skipped too, but
    // the page and libraries are still released below.
    bool ok = renderAt(page, list, 1.0, folder, "page_render_100.png") &&
              renderAt(page, list, 0.75, folder, "page_render_75.png") &&
              renderAt(page, list, 2.0, folder, "page_render_200.png");
    OrloImageDelete(page);
    ok = ok && skinSheet(windowsPath(argv[2]), folder);
    Gdiplus::GdiplusShutdown(token);
    ResLibrary::Unload();
    return ok ? 0 : 1;
}
