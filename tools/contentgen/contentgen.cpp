// Writes the photo book's content into the dist tree:
//   Contents\Fv\<Land|Port>\Theme\Theme.xml          the theme catalog (Path before Name)
//   Contents\Fv\<Land|Port>\Theme\<theme>\Page<n>.vlf  "Simple" (2, 1 and 4 photo slots) and
//                                                     "Travel" (1, 2, 1 and 2 photo slots)
//   Contents\Fv\<Land|Port>\Theme\<theme>\Cover\Page<n>.vlf, Thumb\Page<n>.jpg
//   Contents\Fv\<Land|Port>\Layout\Layout.xml        the layout catalog: Paths "1", "2", "4"
//   Contents\Fv\<Land|Port>\Layout\<k>\<theme>-Page<n>.jpg  each theme page by its slot count k
//   Contents\Fv\<Land|Port>\Bk\*.jpg                 backgrounds, each with its "...cover.jpg",
//                                                     and their Thumb\ pictures
//   Contents\Fv\Binder\Binder-1.vlf                 the binder strip
//   Contents\Project\Frames\*.vlf, NoOption.vlf     frames (their opening: mask 220 or less)
//   Contents\Project\Edges\*.jpg, NoOption.jpg      grey edge shapes
// Pages are built on the layout fixture's slots: sample photos, soft masks,
// captions reading the placeholder, a decoration and the background.
//
//   contentgen DIST
#include "../decorgen/MetafileWriter.h"
#include "../fx/SamplePhoto.h"
#include "LayoutFixture.h"
#include "editing/MetafileShape.h"
#include "gdiplus/Gdiplus.h"
#include "orlo/OrloDLL.h"
#include "project_engine/PageRaster.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/TextLayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The text that makeCaption puts into each caption layer.
constexpr char kPlaceholder[] = "Double-click here";
// Used as the limit for both sides of a page thumbnail, and as the width of the background
// thumbnails.
constexpr int kThumbWidth = 120;

// Gives the Orlo savers a drive Z: path with backslashes, so "/out/Bk" becomes "Z:\out\Bk". Folder
// creation and fopen keep using the host path.
std::string windowsPath(const fs::path& host) {
    std::string out = "Z:" + host.string();
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

// Writes `value(x, y)` (x and y in 0..1, y from the top) into every pixel of
// a packed DIB of 8 or 24 bits; a 24-bit value is a COLORREF.
void paint(HGLOBAL dib, const std::function<uint32_t(double, double)>& value) {
    // A null handle or a failed lock leaves quietly, so callers can paint the result of an
    // allocation without testing it first.
    auto* bi = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
    if (!bi)
        return;
    const int w = bi->biWidth, h = bi->biHeight, bytes = bi->biBitCount / 8;
    // DIB rows are padded to four bytes. A 24-bit row of 25 pixels has 75 bytes of colour and a
    // stride of (600 + 31) / 32 * 4 = 76.
    const int stride = ((w * bi->biBitCount + 31) / 32) * 4;
    // An 8-bit DIB has a table of 256 four-byte colours, 1024 bytes, between the header and the
    // pixels. A 24-bit one starts its pixels straight after the header.
    uint8_t* bits = reinterpret_cast<uint8_t*>(bi) + bi->biSize + (bytes == 1 ? 1024 : 0);
    for (int row = 0; row < h; ++row) {
        uint8_t* p = bits + std::size_t(row) * stride;
        // Rows are taken as stored bottom-up, with a positive biHeight, so row 0 is the lowest.
        // For 80 rows it gets y = 1 - 0.5 / 80, close to 1. The halves sample the middle of the
        // pixel.
        const double y = 1.0 - (row + 0.5) / h;
        for (int x = 0; x < w; ++x, p += bytes) {
            const uint32_t v = value((x + 0.5) / w, y);
            if (bytes == 1) {
                p[0] = uint8_t(v);
            } else {
                // A COLORREF keeps red in its low byte, while a DIB stores blue, green, red, so
                // the bytes are written in reverse.
                p[0] = uint8_t(v >> 16);
                p[1] = uint8_t(v >> 8);
                p[2] = uint8_t(v);
            }
        }
    }
    GlobalUnlock(dib);
}

// The 8-bit companion of paint for masks and edge shapes: the low byte of each value is the pixel.
// The caller owns the result.
HGLOBAL grey(int w, int h, const std::function<uint32_t(double, double)>& value) {
    HGLOBAL dib = OrloDibNew(w, h, 8, 72, 0);
    paint(dib, value);
    return dib;
}

// 0 outside, 255 inside an ellipse filling the unit square, with a soft rim.
uint32_t softOval(double x, double y, double rim) {
    // The distance from the centre, scaled so that 1 lies on the ellipse that touches the sides of
    // the square. The fade runs inwards from there: with a rim of 0.08, d = 0.96 gives half of
    // 255, and d = 0.92 or less gives 255.
    const double d = std::hypot((x - 0.5) / 0.5, (y - 0.5) / 0.5);
    return uint32_t(std::clamp((1.0 - d) / rim, 0.0, 1.0) * 255);
}

// 255 inside a rectangle inset by `inset` (share of the side), fading over `soft`.
uint32_t softRect(double x, double y, double inset, double soft) {
    // The distance to the nearest side of the inset rectangle, negative outside it. With an inset
    // of 0.12 and a fade of 0.005, x = 0.1 halfway down gives -0.02 and so 0, while x = 0.125 has
    // reached 255.
    const double d = std::min({x - inset, 1 - inset - x, y - inset, 1 - inset - y});
    return uint32_t(std::clamp(d / soft, 0.0, 1.0) * 255);
}

// Frees the layer's old pictures and takes over the new handles, so callers must measure the old
// image before the call. makeCaption passes null for both to drop the strip.
void replacePictures(tagLAYER& l, HGLOBAL image, HGLOBAL mask) {
    for (uint32_t f : {l.image, l.mask})
        if (f)
            GlobalFree(OrloHandleFromField(f));
    l.image = OrloFieldFromHandle(image);
    l.mask = OrloFieldFromHandle(mask);
}

// The caption strip as a text layer reading the placeholder, centred where the strip was.
void makeCaption(tagLAYER& l, int stripWidth) {
    LOGFONTA font{};
    font.lfHeight = -28;
    font.lfWeight = 400;
    std::strcpy(font.lfFaceName, "Arial");
    HGLOBAL text = OrloTextNew(0, 0, kPlaceholder, 20, &font, RGB(70, 70, 90));
    // The strip's pictures go first; the text layer then gets its picture from RenderTextLayer.
    replacePictures(l, nullptr, nullptr);
    l.text = OrloFieldFromHandle(text);
    l.type = ORLO_LAYER_TEXT;
    l.visible = 1;
    l.flag288 = 3;
    // The rendered text has its own width, so half the difference to the strip is added to x. Text
    // 250 wide in a strip of 400 moves by 75, and wider text moves the other way. If rendering
    // fails, the position stays.
    if (RenderTextLayer(&l, 0)) {
        int w = 0, h = 0;
        OrloDibGetSize(OrloHandleFromField(l.image), &w, &h);
        l.x += (stripWidth - w) / 2;
    }
}

// A page of the theme on the fixture's slots.
HGLOBAL themePage(int width, int height, const std::vector<RECT>& slots, int page) {
    // Lets the fixture build the layers for the slots and then swaps their pictures by layer name.
    // The caller owns the page, and gets null when the fixture could not make one.
    layout_fixture::LayoutPage layout;
    layout.width = width;
    layout.height = height;
    for (const RECT& r : slots)
        layout.slots.push_back({r, true});
    HGLOBAL image = layout_fixture::MakeLayoutImage(layout);
    auto* doc = image ? static_cast<LayeredImage*>(GlobalLock(image)) : nullptr;
    if (!doc)
        return image;
    // The size of each picture is read before it is replaced, so the new one fits the same place.
    // The names are matched by prefix because the fixture's slot layers carry a suffix; a layer
    // with another name keeps its pictures.
    for (int i = 0; i < doc->layerCount; ++i) {
        tagLAYER& l = doc->layers[i];
        int w = 0, h = 0;
        OrloDibGetSize(OrloHandleFromField(l.image), &w, &h);
        if (std::strncmp(l.name, "My Photo-", 9) == 0) {
            replacePictures(l, fxtool::MakeSamplePhoto(w, h), OrloDibNew(w, h, 8, 72, 0xFFFFFF));
        } else if (std::strncmp(l.name, "Mask-", 5) == 0) {
            // A soft-edged opening: the clip's grey fades towards the slot's rim.
            HGLOBAL shape = OrloDibNew(w, h, 24, 72, 0);
            paint(shape, [&](double x, double y) {
                // `page` counts from 1, so the second page of each theme gets oval openings and
                // the others rectangular ones.
                const uint32_t v = page == 2 ? softOval(x, y, 0.08) : softRect(x, y, 0.0, 0.04);
                // The shape is a 24-bit picture, so the grey value is copied into all three colour
                // bytes.
                return v | (v << 8) | (v << 16);
            });
            replacePictures(l, shape, OrloDibNew(w, h, 8, 72, 0xFFFFFF));
        } else if (std::strncmp(l.name, "Caption-", 8) == 0) {
            makeCaption(l, w);
        } else if (std::strcmp(l.name, "background") == 0) {
            HGLOBAL paper = OrloDibNew(w, h, 24, 72, 0);
            paint(paper, [&](double x, double y) {
                // t runs from 0 in the top left corner to 1 in the bottom right, taking the paper
                // from RGB(246, 240, 228) to RGB(232, 230, 236).
                const double t = 0.5 * (x + y);
                return uint32_t(RGB(int(246 - 14 * t), int(240 - 10 * t), int(228 + 8 * t)));
            });
            replacePictures(l, paper, OrloDibNew(w, h, 8, 72, 0xFFFFFF));
        }
    }
    GlobalUnlock(image);

    // A decoration on top: a row of soft dots along the top edge.
    const int dw = width / 3, dh = std::max(16, height / 40);
    tagLAYER deco{};
    deco.image = OrloFieldFromHandle(OrloDibNew(dw, dh, 24, 72, RGB(190, 120, 90)));
    deco.mask = OrloFieldFromHandle(grey(dw, dh, [](double x, double y) {
        // fmod splits the strip into 12 equal cells and restarts the position from 0 in each, so
        // every cell draws one dot.
        const double cell = std::fmod(x * 12, 1.0);
        return softOval(cell, y, 0.3);
    }));
    deco.x = (width - dw) / 2;
    // On a page 1200 high the strip is 30 high and y is 1200 - 30 - 20 = 1150, which leaves a
    // margin of 20.
    deco.y = height - dh - height / 60;
    deco.visible = 1;
    deco.opacity = 100;
    std::snprintf(deco.name, sizeof deco.name, "%s", "Decoration-1");
    auto* again = static_cast<LayeredImage*>(GlobalLock(image));
    // Index 0 is the top layer, so the others move up by one to make room. The ranges overlap,
    // which needs memmove and not memcpy. The test keeps the shift inside the layer array.
    if (again->layerCount < kOrloMaxLayers) {
        std::memmove(&again->layers[1], &again->layers[0], sizeof(tagLAYER) * again->layerCount);
        again->layers[0] = deco;
        ++again->layerCount;
    }
    GlobalUnlock(image);
    return image;
}

// Slot rectangles (top-down page pixels) for 1, 2 or 4 photos.
std::vector<RECT> slotRects(int width, int height, int count) {
    // Margins are shares of the page, and captionRoom keeps space under a slot for its caption.
    // For 1600 x 1200 they are m = 114, top = 133 and captionRoom = 120, so a single slot is (228,
    // 133) to (1372, 947).
    const int m = width / 14, top = height / 9, captionRoom = height / 10;
    std::vector<RECT> out;
    if (count == 1) {
        out.push_back({m * 2, top, width - m * 2, height - top - captionRoom});
    } else if (count == 2) {
        // The two slots share what margins and gap leave: (1600 - 228 - 66) / 2 = 653 wide, at x =
        // 114 and x = 833. The second ends at 1486, again 114 from the side.
        const int gap = width / 24, w = (width - 2 * m - gap) / 2;
        for (int i = 0; i < 2; ++i)
            out.push_back({m + i * (w + gap), top, m + i * (w + gap) + w, top + (height - 2 * top - captionRoom)});
    } else {
        const int gap = width / 30, w = (width - 2 * m - gap) / 2;
        // Both rows need caption room, hence the factor 2. On a 1600 x 1200 page h is 320, and the
        // second row starts at 133 + 320 + 120 + 53 = 626. Counts other than 1 and 2 come here and
        // give four slots.
        const int h = (height - 2 * top - 2 * captionRoom - gap) / 2;
        for (int i = 0; i < 4; ++i) {
            const int x = m + (i % 2) * (w + gap), y = top + (i / 2) * (h + captionRoom + gap);
            out.push_back({x, y, x + w, y + h});
        }
    }
    return out;
}

// Leaves the page with the caller, unlike saveJpeg, because main saves the same page twice and
// then draws thumbnails from it.
bool saveLayered(HGLOBAL image, const fs::path& path) {
    return image && OrloSaveFileAsImage(image, windowsPath(path).c_str(), ORLO_FMT_VLF, nullptr) != 0;
}

// Frees the picture whether or not the save worked, so it must not be used after the call. A null
// picture counts as a failed save.
bool saveJpeg(HGLOBAL dib, const fs::path& path) {
    OrloSaveOptions options{90, 0, 0};
    const int ok = dib && OrloSaveFile(dib, windowsPath(path).c_str(), ORLO_FMT_JPEG_OPTIONS, &options);
    if (dib)
        GlobalFree(dib);
    return ok != 0;
}

// The page as composed in the editor, 120 pixels wide.
HGLOBAL thumbnail(HGLOBAL page) { return RenderImageToFit(page, kThumbWidth, kThumbWidth); }

// A one-layer file of a picture and its mask.
bool saveOneLayer(HGLOBAL picture, HGLOBAL mask, const fs::path& path, const char* name) {
    HGLOBAL image = OrloDibConvertToImage(picture);
    if (!image) {
        GlobalFree(mask);
        return false;
    }
    auto* doc = static_cast<LayeredImage*>(GlobalLock(image));
    // The converted image may come with a mask of its own; that one is freed before the given mask
    // takes its place. From then on the mask belongs to the image and goes with it.
    if (doc->layers[0].mask)
        GlobalFree(OrloHandleFromField(doc->layers[0].mask));
    doc->layers[0].mask = OrloFieldFromHandle(mask);
    std::snprintf(doc->layers[0].name, sizeof doc->layers[0].name, "%s", name);
    GlobalUnlock(image);
    const bool ok = saveLayered(image, path);
    OrloImageDelete(image);
    return ok;
}

}  // namespace

// Exit codes are 0 when all was written, 1 when GDI+ did not start or a file failed, and 2 for
// wrong arguments. Themes, layouts and backgrounds are written per orientation, then the shared
// binder, frames and edges.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: contentgen DIST\n");
        return 2;
    }
    const fs::path contents = fs::path(argv[1]) / "Contents";
    Gdiplus::GdiplusStartupInput in;
    ULONG_PTR token = 0;
    // GDI+ has to run before anything is drawn with it, and it is shut down only after the last
    // file.
    if (Gdiplus::GdiplusStartup(&token, &in, nullptr) != Gdiplus::Ok) {
        std::fprintf(stderr, "contentgen: the drawing library does not start\n");
        return 1;
    }
    int failures = 0;
    // Reports a failed file and carries on, so a single run lists all the paths that could not be
    // written.
    auto check = [&](bool ok, const fs::path& p) {
        if (!ok) {
            std::fprintf(stderr, "contentgen: cannot write %s\n", p.string().c_str());
            ++failures;
        }
    };
    // Shared by the folder calls and not read: a folder that cannot be made shows up as a failed
    // write of the files in it.
    std::error_code ec;

    struct Orientation {
        const char* name;
        int width, height;
    } orientations[] = {{"Land", 1600, 1200}, {"Port", 1200, 1600}};
    struct Theme {
        const char* path;
        const char* name;
        // One entry per page, giving its number of photos: the first entry is Page1. Values have
        // to be 1, 2 or 4 to match slotRects and the paths in Layout.xml.
        std::vector<int> slots;
    } themes[] = {{"Simple", "Simple", {2, 1, 4}}, {"Travel", "Travel", {1, 2, 1, 2}}};
    // Makes no folders itself. The two catalogs are written after the theme loop because that loop
    // creates "Theme" and "Layout".
    auto writeText = [&](const fs::path& file, const std::string& text) {
        std::FILE* f = std::fopen(file.string().c_str(), "wb");
        const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f)
            std::fclose(f);
        check(ok, file);
    };
    for (const Orientation& o : orientations) {
        const fs::path root = contents / "Fv" / o.name;
        std::string catalog = "<?xml version=\"1.0\"?>\n<Themes>\n";
        for (const Theme& t : themes) {
            catalog += std::string("  <Theme><Path>") + t.path + "</Path><Name>" + t.name + "</Name></Theme>\n";
            const fs::path theme = root / "Theme" / t.path;
            for (const fs::path& d : {theme, theme / "Cover", theme / "Thumb"})
                fs::create_directories(d, ec);
            for (std::size_t p = 0; p < t.slots.size(); ++p) {
                const std::string name = "Page" + std::to_string(p + 1);
                const int k = t.slots[p];
                HGLOBAL page = themePage(o.width, o.height, slotRects(o.width, o.height, k), int(p) + 1);
                check(saveLayered(page, theme / (name + ".vlf")), theme / (name + ".vlf"));
                // The cover is the same page saved again, so its slots match those of the inner
                // page.
                check(saveLayered(page, theme / "Cover" / (name + ".vlf")), theme / "Cover" / (name + ".vlf"));
                HGLOBAL thumb = page ? thumbnail(page) : nullptr;
                check(saveJpeg(thumb, theme / "Thumb" / (name + ".jpg")), theme / "Thumb" / (name + ".jpg"));
                // The same picture stands for the page in the layout set of its slot count.
                const fs::path layout = root / "Layout" / std::to_string(k);
                fs::create_directories(layout, ec);
                const fs::path item = layout / (std::string(t.path) + "-" + name + ".jpg");
                // A second rendering is needed because saveJpeg has freed the first. The theme
                // name in the file name keeps pages of equal slot count apart: folder "1" gets
                // Simple-Page2, Travel-Page1 and Travel-Page3.
                HGLOBAL again = page ? thumbnail(page) : nullptr;
                check(saveJpeg(again, item), item);
                if (page)
                    OrloImageDelete(page);
            }
        }
        writeText(root / "Theme" / "Theme.xml", catalog + "</Themes>\n");
        writeText(root / "Layout" / "Layout.xml",
                  "<?xml version=\"1.0\"?>\n<Layouts>\n"
                  "  <Theme><Path>1</Path><Name>1 Photo</Name></Theme>\n"
                  "  <Theme><Path>2</Path><Name>2 Photos</Name></Theme>\n"
                  "  <Theme><Path>4</Path><Name>4 Photos</Name></Theme>\n"
                  "</Layouts>\n");

        // Backgrounds: soft washes, each with a darker cover of the same hue.
        const fs::path bk = root / "Bk";
        fs::create_directories(bk / "Thumb", ec);
        struct Wash {
            const char* name;
            COLORREF colour;
        } washes[] = {{"Sky", RGB(170, 200, 235)}, {"Sand", RGB(235, 215, 170)}, {"Leaf", RGB(180, 220, 170)}};
        for (const Wash& w : washes)
            for (int cover = 0; cover < 2; ++cover) {
                HGLOBAL picture = OrloDibNew(o.width / 4, o.height / 4, 24, 72, 0);
                paint(picture, [&](double x, double y) {
                    // The factor stays between 0.8 and 1.0 for a background and between 0.55 and
                    // 0.75 for its cover, so no colour part can pass 255 and the cover is always
                    // the darker one.
                    const double t = (cover ? 0.65 : 0.9) + 0.1 * std::sin((x * 3 + y * 2) * 3.14159);
                    return uint32_t(RGB(int(GetRValue(w.colour) * t), int(GetGValue(w.colour) * t),
                                        int(GetBValue(w.colour) * t)));
                });
                const std::string name = std::string(w.name) + (cover ? "cover" : "") + ".jpg";
                // The height follows the page's proportions: 120 * 1200 / 1600 = 90 for landscape
                // and 160 for portrait. The small picture must be made before the large one is
                // saved, since that save frees it.
                HGLOBAL small = OrloDibResampleHQ(picture, kThumbWidth, kThumbWidth * o.height / o.width);
                check(saveJpeg(small, bk / "Thumb" / name), bk / "Thumb" / name);
                check(saveJpeg(picture, bk / name), bk / name);
            }
    }

    // The binder: rings down a dark strip.
    const fs::path binder = contents / "Fv" / "Binder";
    fs::create_directories(binder, ec);
    {
        HGLOBAL strip = OrloDibNew(24, 80, 24, 72, 0);
        paint(strip, [](double x, double y) {
            // The offsets are scaled back to pixels of the 24 x 80 strip, so the ring comes out
            // round, with radii from 7 to 10 about the point (13.2, 40).
            const double d = std::hypot((x - 0.55) * 24, (y - 0.5) * 80);
            return uint32_t(d > 7 && d < 10 ? RGB(200, 200, 205) : RGB(60, 60, 70));
        });
        check(saveOneLayer(strip, OrloDibNew(24, 80, 8, 72, 0xFFFFFF), binder / "Binder-1.vlf", "Binder"),
              binder / "Binder-1.vlf");
    }

    // Frames: a coloured picture whose mask is opaque round an opening of 0.
    const fs::path frames = contents / "Project" / "Frames";
    fs::create_directories(frames, ec);
    struct Frame {
        const char* name;
        COLORREF colour;
        bool oval;
    } frameList[] = {{"Wood", RGB(140, 90, 50), false}, {"Gold", RGB(210, 170, 60), false},
                     {"Cameo", RGB(240, 240, 235), true}};
    for (const Frame& f : frameList) {
        const int w = 400, h = 300;
        HGLOBAL picture = OrloDibNew(w, h, 24, 72, 0);
        paint(picture, [&](double x, double y) {
            // Fine diagonal stripes: the factor swings between 0.6 and 1.0, so the colour is
            // darkened but does not overflow.
            const double shade = 0.8 + 0.2 * std::sin((x + y) * 40);
            return uint32_t(RGB(int(GetRValue(f.colour) * shade), int(GetGValue(f.colour) * shade),
                                int(GetBValue(f.colour) * shade)));
        });
        HGLOBAL mask = grey(w, h, [&](double x, double y) {
            // The soft shapes are 255 inside, so subtracting turns the inside into the opening and
            // leaves the border opaque. The oval is rescaled to run from 0.1 to 0.9 of each side;
            // the rectangle leaves a border of 12%, 48 pixels across and 36 down.
            return 255 - (f.oval ? softOval((x - 0.1) / 0.8, (y - 0.1) / 0.8, 0.02) : softRect(x, y, 0.12, 0.005));
        });
        const fs::path file = frames / (std::string(f.name) + ".vlf");
        check(saveOneLayer(picture, mask, file, f.name), file);
    }
    // A mask of 0 all over hides the picture completely, so this choice adds no frame.
    check(saveOneLayer(OrloDibNew(8, 8, 24, 72, 0xFFFFFF), OrloDibNew(8, 8, 8, 72, 0), frames / "NoOption.vlf",
                       "NoOption"),
          frames / "NoOption.vlf");

    // Edges: grey shapes, white where the photo shows.
    const fs::path edges = contents / "Project" / "Edges";
    fs::create_directories(edges, ec);
    struct Edge {
        const char* name;
        std::function<uint32_t(double, double)> value;
    } edgeList[] = {
        {"Soft", [](double x, double y) { return softRect(x, y, 0.02, 0.12); }},
        {"Oval", [](double x, double y) { return softOval(x, y, 0.05); }},
        {"Torn", [](double x, double y) {
             // The inset wavers between 0.01 and 0.05 of the side as x and y change, which makes
             // the border ragged, and the short fade of 0.01 keeps it crisp.
             const double jag = 0.03 + 0.02 * std::sin(x * 90) * std::sin(y * 70);
             return softRect(x, y, jag, 0.01);
         }},
    };
    for (const Edge& e : edgeList) {
        const fs::path file = edges / (std::string(e.name) + ".jpg");
        check(saveJpeg(grey(300, 300, e.value), file), file);
    }
    // White all over, so the whole photo shows and no edge is cut.
    check(saveJpeg(OrloDibNew(8, 8, 24, 72, 0xFFFFFF), edges / "NoOption.jpg"), edges / "NoOption.jpg");

    Gdiplus::GdiplusShutdown(token);
    return failures ? 1 : 0;
}
