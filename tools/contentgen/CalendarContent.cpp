// Writes the calendar's content into the dist tree:
//   Contents\Calendar\<Monthly|Yearly>\<Land|Port>\1.vlf        page templates
//   ...\cal1\calyear\<year>.vlf (yearly: ...\cal1\<year>.vlf)   year artwork
//   ...\cal1\calmonth\01.vlf .. 12.vlf (yearly: <year>.vlf)     month artwork
//   ...\cal1\calweek\<Sn..St><28..31>.vlf                       the 28 day grids
//   Contents\Calendar\12Month\<design>\1.VLF .. 12.VLF, cal1\... twelve-month designs
//   Contents\Calendar\12Month\Thumb\<design>.jpg, FilmStrp\1.bmp .. 12.bmp
//   Contents\Calendar\12Month\Theme.xml                        display names of the designs
//   Contents\Calendar\background\<w>-<h>\*.vlf, thumb\*.jpg    backgrounds per page size
// Template layers, top first: "My Photo" (a sample), "Month", "Days", "Year",
// a decoration band and "background". Artwork is text drawn with the
// layer's font: the picture is the text colour, the mask the text's shape.
//
//   calendargen DIST START_YEAR FINAL_YEAR
#include "calendar/CalendarDates.h"
#include "orlo/OrloDLL.h"
#include "project_engine/DibText.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Indexed from zero, so month m of 1 to 12 is kMonthNames[m - 1], as in writeSet. The sample
// template spells its "January" out itself.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// The Orlo savers get a path on drive Z: with backslashes, while the standard library calls keep
// the host path. "/out/a.vlf" becomes "Z:\out\a.vlf". A relative path gets no slash after the
// colon, so it stays relative to the drive's current folder.
std::string windowsPath(const fs::path& host) {
    std::string out = "Z:" + host.string();
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

// Takes a positive height and stores it negated: to GDI a negative lfHeight is the character
// height, a positive one the cell height with its internal leading.
LOGFONTA font(int height, int weight) {
    LOGFONTA f{};
    f.lfHeight = -height;
    f.lfWeight = weight;
    f.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynA(f.lfFaceName, "Arial", LF_FACESIZE);
    return f;
}

// One text item of an artwork picture: where it is centred, its size.
struct Glyphs {
    // `text` is drawn centred on (cx, cy), in pixels of the artwork picture. The height also sets
    // the size of the box that textLayer draws the item in.
    std::string text;
    int cx, cy, height, weight;
};

// A layer picture of the size: filled with `colour`, its mask the texts'
// shape (white text drawn on black, made grey).
tagLAYER textLayer(int w, int h, COLORREF colour, const std::vector<Glyphs>& items, const char* name) {
    // The shape starts black, so whatever no text covers ends up as zero in the mask and lets the
    // layers below show through.
    HGLOBAL shape = OrloDibNew(w, h, 24, 72, 0);
    for (const Glyphs& g : items) {
        const LOGFONTA f = font(g.height, g.weight);
        TextBlockStyle style;
        GetDefaultTextStyle(&style);
        style.colour = 0xFFFFFF;
        style.format = kTextAlignCentre | kTextAlignMiddle;
        // The block is centred in the DIB: draw each item into a box of its own.
        const int bw = std::min(w, std::max(8, int(g.text.size()) * g.height)), bh = std::min(h, g.height * 2);
        // The box is one text height wide per character and two high, cut to the picture.
        // "January" at height 40 in a 300 x 60 picture gets min(300, 7 * 40) = 280 by min(60, 80)
        // = 60.
        HGLOBAL box = OrloDibNew(bw, bh, 24, 72, 0);
        DibDrawTextBlock(box, g.text.c_str(), &f, &style);
        // The clamp keeps the box inside the shape when an item sits near a border. In the 300 x
        // 60 example a centre of (150, 30) gives 150 - 140 = 10 across, within 0 to 20, and 30 -
        // 30 = 0 down.
        CopySubDib(shape, box, std::clamp(g.cx - bw / 2, 0, std::max(0, w - bw)),
                   std::clamp(g.cy - bh / 2, 0, std::max(0, h - bh)));
        GlobalFree(box);
    }
    // Zeroed first, so the layer sits at (0, 0) until a caller such as templatePage moves it. Its
    // pictures stay allocated and belong to the page that the layer is added to.
    tagLAYER l{};
    l.image = OrloFieldFromHandle(OrloDibNew(w, h, 24, 72, colour));
    // The white text on black turns into the grey mask: white shows the flat colour of the image,
    // black hides it. The 24-bit shape is freed only after the grey version has been made from it.
    l.mask = OrloFieldFromHandle(OrloDibConvertTrueColorToGrayScale(shape));
    GlobalFree(shape);
    lstrcpynA(l.name, name, sizeof l.name);
    l.visible = 1;
    l.opacity = 100;
    return l;
}

// An empty page in one movable block. GMEM_ZEROINIT leaves layerCount at 0, which addLayer relies
// on for its first index. The caller owns the handle and passes it on to saveImage, saveThumb or
// OrloImageDelete.
HGLOBAL newImage(int w, int h) {
    HGLOBAL page = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    auto* image = static_cast<LayeredImage*>(GlobalLock(page));
    image->headerSize = 40;
    image->width = w;
    image->height = h;
    image->depth = 24;
    image->resX = 2835;
    image->resY = 2835;
    GlobalUnlock(page);
    return page;
}

// Appends, so the order of the calls is the stacking order, with the first layer on top. The
// structure is copied but its picture handles are not duplicated, so the caller must not free them
// afterwards. The fullest page here, a monthly template, takes six layers.
void addLayer(HGLOBAL page, const tagLAYER& l) {
    auto* image = static_cast<LayeredImage*>(GlobalLock(page));
    image->layers[image->layerCount++] = l;
    GlobalUnlock(page);
}

// Takes over the page: it is deleted whether or not the save worked, so a caller that needs the
// page again has to build a new one. A null page gives false.
bool saveImage(HGLOBAL image, const fs::path& path) {
    std::error_code ec;
    // An error while making the folders is dropped here on purpose of the flow: the save that
    // follows then fails and reports the path through its result.
    fs::create_directories(path.parent_path(), ec);
    const bool ok = image && OrloSaveFileAsImage(image, windowsPath(path).c_str(), ORLO_FMT_VLF, nullptr) != 0;
    if (image)
        OrloImageDelete(image);
    return ok;
}

// The layer is not moved, so it covers the file's page from (0, 0). Callers pass the same w and h
// that they gave textLayer.
bool saveArt(const tagLAYER& layer, int w, int h, const fs::path& path) {
    HGLOBAL image = newImage(w, h);
    addLayer(image, layer);
    return saveImage(image, path);
}

// A month's grid of day numbers: weekday headings, then up to six weeks.
std::vector<Glyphs> dayGrid(int first, int days, int w, int h, int top) {
    // `first` is the column of day 1, from 0 to 6, and `top` is the space left free before the
    // heading row.
    std::vector<Glyphs> items;
    // Seven columns and seven rows, one of them for the headings. Six weeks are enough: a 31-day
    // month starting in column 6 ends in cell 6 + 31 - 1 = 36, which is week 36 / 7 = 5 counted
    // from zero.
    const int cw = w / 7, rh = (h - top) / 7;
    // The text is limited by both cell sides so that two digits fit across. For the 300 x 280
    // landscape grid the cells are 42 x 40, so the size is min(26, 16) = 16.
    const int size = std::min(rh * 2 / 3, cw * 2 / 5);
    for (int d = 0; d < 7; ++d)
        items.push_back({calendar::kWeekdayNames[d], cw * d + cw / 2, top + rh / 2, size, FW_BOLD});
    // Cells count on from the first weekday, and the 1 added to the row skips the headings. With
    // first = 3, day 1 is cell 3, in column 3 of row 1, and day 31 is cell 33, in column 5 of row
    // 5.
    for (int day = 1; day <= days; ++day) {
        const int cell = first + day - 1;
        items.push_back({std::to_string(day), cw * (cell % 7) + cw / 2, top + rh * (1 + cell / 7) + rh / 2,
                         size, FW_NORMAL});
    }
    return items;
}

// The page size and the place of each date layer on it, in pixels. The right and bottom edges are
// exclusive, as width() and height() compute them. Templates and artwork sets are both sized from
// these rectangles, so an artwork file has the size of the layer it belongs to.
struct Page {
    int w, h;
    RECT photo, month, days, year;
};

// Both orientations keep the four areas apart. Landscape puts the dates in a column beside the
// photo, with month 300 x 60, days 300 x 280 and year 300 x 50. Portrait puts the month and the
// year side by side.
Page monthlyPage(bool land) {
    if (land)
        return {800, 600, {40, 40, 420, 400}, {460, 40, 760, 100}, {460, 120, 760, 400}, {460, 420, 760, 470}};
    return {600, 800, {40, 40, 560, 400}, {40, 420, 330, 480}, {40, 500, 560, 760}, {360, 420, 560, 480}};
}

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

// The body colour is used for day grids, years and strip numbers, the accent for the month layer
// and the decoration band.
COLORREF kText = RGB(72, 52, 40);
COLORREF kAccent = RGB(200, 90, 50);

// A template page: a sample photo, the date layers with their set number and
// the sample artwork of January 2003, a decoration band and the background.
HGLOBAL templatePage(const Page& p, bool yearly, COLORREF back) {
    // Layers are added top first, so the photo comes first and the full-page background last.
    // Moving the background up would cover what is added after it.
    HGLOBAL page = newImage(p.w, p.h);
    tagLAYER photo{};
    photo.image = OrloFieldFromHandle(OrloDibNew(width(p.photo), height(p.photo), 24, 72, RGB(206, 200, 194)));
    photo.mask = OrloFieldFromHandle(OrloDibNew(width(p.photo), height(p.photo), 8, 72, 0xFFFFFF));
    photo.x = p.photo.left;
    photo.y = p.photo.top;
    lstrcpynA(photo.name, "My Photo", sizeof photo.name);
    photo.visible = 1;
    photo.opacity = 100;
    addLayer(page, photo);
    // Takes the layer by value, so the position is set on a copy and addLayer stores that copy in
    // the page.
    auto place = [&](tagLAYER l, const RECT& r) {
        l.x = r.left;
        l.y = r.top;
        addLayer(page, l);
    };
    place(textLayer(width(p.month), height(p.month), kAccent,
                    {{yearly ? "2003" : "January", width(p.month) / 2, height(p.month) / 2, height(p.month) * 2 / 3,
                      FW_BOLD}},
                    "Month//0//1"),
          p.month);
    // A yearly page gets no day grid, and its month layer reads "2003" instead of a month name.
    // The grid starts in column 3 because 1 January 2003 was a Wednesday, counted from Sunday as
    // 0.
    if (!yearly)
        place(textLayer(width(p.days), height(p.days), kText, dayGrid(3, 31, width(p.days), height(p.days), 0),
                        "Days//0//1"),
              p.days);
    place(textLayer(width(p.year), height(p.year), kText,
                    {{"2003", width(p.year) / 2, height(p.year) / 2, height(p.year) * 2 / 3, FW_BOLD}}, "Year//0//1"),
          p.year);
    tagLAYER band{};
    band.image = OrloFieldFromHandle(OrloDibNew(p.w, 12, 24, 72, kAccent));
    // A grey mask of 0xC0, 192 of 255, makes the band about three quarters opaque, so the
    // background tints it.
    band.mask = OrloFieldFromHandle(OrloDibNew(p.w, 12, 8, 72, 0xC0C0C0));
    band.y = p.h - 24;
    lstrcpynA(band.name, "Decoration", sizeof band.name);
    band.visible = 1;
    band.opacity = 100;
    addLayer(page, band);
    tagLAYER background{};
    background.image = OrloFieldFromHandle(OrloDibNew(p.w, p.h, 24, 72, back));
    background.mask = OrloFieldFromHandle(OrloDibNew(p.w, p.h, 8, 72, 0xFFFFFF));
    lstrcpynA(background.name, "background", sizeof background.name);
    background.visible = 1;
    background.opacity = 100;
    addLayer(page, background);
    return page;
}

// Counts failed writes and lets the run go on, so one bad path does not stop the remaining files.
// main turns the count into the exit code.
struct Writer {
    int failures = 0;
    void check(bool ok, const fs::path& p) {
        if (!ok) {
            std::fprintf(stderr, "calendargen: cannot write %s\n", p.string().c_str());
            ++failures;
        }
    }
};

// One artwork set folder: the year files, the month files and the 28 day grids.
void writeSet(Writer& out, const fs::path& set, const Page& p, bool yearly, int startYear, int finalYear) {
    // Both end years are included. A monthly set puts its year files in "calyear", a yearly set
    // straight into the set folder.
    for (int year = startYear; year <= finalYear; ++year) {
        const std::string name = std::to_string(year) + ".vlf";
        const fs::path file = yearly ? set / name : set / "calyear" / name;
        out.check(saveArt(textLayer(width(p.year), height(p.year), kText,
                                    {{std::to_string(year), width(p.year) / 2, height(p.year) / 2,
                                      height(p.year) * 2 / 3, FW_BOLD}},
                                    "Year"),
                          width(p.year), height(p.year), file),
                  file);
        // In a yearly set the month layer shows the year, so "calmonth" holds one file per year in
        // the size and accent colour of the month area.
        if (yearly) {
            const fs::path months = set / "calmonth" / name;
            out.check(saveArt(textLayer(width(p.month), height(p.month), kAccent,
                                        {{std::to_string(year), width(p.month) / 2, height(p.month) / 2,
                                          height(p.month) * 2 / 3, FW_BOLD}},
                                        "Month"),
                              width(p.month), height(p.month), months),
                      months);
        }
    }
    // The twelve month names and the day grids belong to monthly sets only.
    if (yearly)
        return;
    for (int m = 1; m <= 12; ++m) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.vlf", m);
        const fs::path file = set / "calmonth" / name;
        out.check(saveArt(textLayer(width(p.month), height(p.month), kAccent,
                                    {{kMonthNames[m - 1], width(p.month) / 2, height(p.month) / 2,
                                      height(p.month) * 2 / 3, FW_BOLD}},
                                    "Month"),
                          width(p.month), height(p.month), file),
                  file);
    }
    // Seven starting weekdays times four month lengths cover the layout of any month, so the grids
    // do not depend on the year range.
    for (int first = 0; first < 7; ++first)
        for (int days = 28; days <= 31; ++days) {
            const fs::path file =
                set / "calweek" / (std::string(calendar::kWeekdayNames[first]) + std::to_string(days) + ".vlf");
            out.check(saveArt(textLayer(width(p.days), height(p.days), kText,
                                        dayGrid(first, days, width(p.days), height(p.days), 0), "Days"),
                              width(p.days), height(p.days), file),
                      file);
        }
}

// A small picture of the month's number for the film strip.
bool writeStripThumb(int month, const fs::path& file) {
    // The number is drawn as a text layer over an opaque pale backing. Both go into a temporary
    // page, text first so that it lies on top, and the page is rendered to a flat picture.
    tagLAYER l = textLayer(64, 48, kText, {{std::to_string(month), 32, 24, 28, FW_BOLD}}, "m");
    HGLOBAL image = OrloDibNew(64, 48, 24, 72, RGB(250, 246, 240));
    HGLOBAL art = newImage(64, 48);
    tagLAYER back{};
    back.image = OrloFieldFromHandle(image);
    back.mask = OrloFieldFromHandle(OrloDibNew(64, 48, 8, 72, 0xFFFFFF));
    back.visible = 1;
    back.opacity = 100;
    addLayer(art, l);
    addLayer(art, back);
    HGLOBAL dib = RenderImageToFit(art, 64, 48);
    // The rendered picture is a handle of its own, so the page can go before the save. `image`
    // went into the backing layer and is not freed separately.
    OrloImageDelete(art);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const bool ok = dib && OrloSaveFile(dib, windowsPath(file).c_str(), ORLO_FMT_BMP, nullptr);
    if (dib)
        GlobalFree(dib);
    return ok;
}

// The page drawn to a 120 x 120 JPEG (the page is freed).
bool saveThumb(HGLOBAL page, const fs::path& file) {
    // Renders before deleting the page, and takes a null page as a failure. Callers hand over a
    // page built just for the thumbnail.
    HGLOBAL thumb = page ? RenderImageToFit(page, 120, 120) : nullptr;
    if (page)
        OrloImageDelete(page);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    OrloSaveOptions options{90, 0, 0};
    const bool ok = thumb && OrloSaveFile(thumb, windowsPath(file).c_str(), ORLO_FMT_JPEG_OPTIONS, &options);
    if (thumb)
        GlobalFree(thumb);
    return ok;
}

// Opens the host path directly, since this is the C library and not an Orlo call. The folders are
// created first.
bool writeText(const fs::path& file, const std::string& text) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered text may reach the disk only at that point.
    return std::fclose(f) == 0 && ok;
}

// A background: one "background" layer of the page's size, with a lighter band.
HGLOBAL backgroundPage(const Page& p, COLORREF colour) {
    // The white band goes above the colour with a mask of 0x80, about half opaque, which lightens
    // it. On an 800 x 600 page it is 100 pixels high at y = 50.
    HGLOBAL page = newImage(p.w, p.h);
    tagLAYER band{};
    band.image = OrloFieldFromHandle(OrloDibNew(p.w, p.h / 6, 24, 72, RGB(255, 255, 255)));
    band.mask = OrloFieldFromHandle(OrloDibNew(p.w, p.h / 6, 8, 72, 0x808080));
    band.y = p.h / 12;
    lstrcpynA(band.name, "Decoration", sizeof band.name);
    band.visible = 1;
    band.opacity = 100;
    addLayer(page, band);
    tagLAYER background{};
    background.image = OrloFieldFromHandle(OrloDibNew(p.w, p.h, 24, 72, colour));
    background.mask = OrloFieldFromHandle(OrloDibNew(p.w, p.h, 8, 72, 0xFFFFFF));
    lstrcpynA(background.name, "background", sizeof background.name);
    background.visible = 1;
    background.opacity = 100;
    addLayer(page, background);
    return page;
}

}  // namespace

// Exit codes are 0 when all was written, 1 when some file failed and 2 for bad arguments. It
// writes the monthly and yearly types first, then the twelve-month designs with their catalog,
// then the backgrounds.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: calendargen DIST START_YEAR FINAL_YEAR\n");
        return 2;
    }
    const fs::path root = fs::path(argv[1]) / "Contents" / "Calendar";
    const int startYear = std::atoi(argv[2]), finalYear = std::atoi(argv[3]);
    // atoi returns 0 for text that is no number, and the lower limit of 1980 rejects that as well.
    // A difference of 50 is still accepted, so 2000 to 2050 gives 51 years.
    if (startYear < 1980 || finalYear < startYear || finalYear - startYear > 50) {
        std::fprintf(stderr, "calendargen: no year range %s to %s\n", argv[2], argv[3]);
        return 2;
    }
    Writer out;
    for (bool land : {true, false}) {
        const Page p = monthlyPage(land);
        const char* orientation = land ? "Land" : "Port";
        for (bool yearly : {false, true}) {
            const fs::path type = root / (yearly ? "Yearly" : "Monthly") / orientation;
            out.check(saveImage(templatePage(p, yearly, RGB(250, 246, 240)), type / "1.vlf"), type / "1.vlf");
            writeSet(out, type / "cal1", p, yearly, startYear, finalYear);
        }
    }
    // Two twelve-month designs, landscape: a template per month, the design's
    // picture in "Thumb" and its display name in the catalog "Theme.xml". The
    // second has no catalog entry: it is shown by its file name.
    struct Design {
        // `name` is used for the folder and the thumbnail file. A null displayName keeps the
        // design out of the catalog. Both strings go into the XML unescaped, so they must not
        // contain characters such as & or <.
        const char* name;
        const char* displayName;
        COLORREF back;
    };
    const Design designs[] = {{"Terracotta", "Terracotta Seasons", RGB(250, 236, 228)},
                              {"Harbour_Blue_Mornings_Collection", nullptr, RGB(226, 236, 248)}};
    const Page p = monthlyPage(true);
    for (int m = 1; m <= 12; ++m)
        out.check(writeStripThumb(m, root / "12Month" / "FilmStrp" / (std::to_string(m) + ".bmp")),
                  root / "12Month" / "FilmStrp" / (std::to_string(m) + ".bmp"));
    std::string catalog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Themes>\n";
    for (const Design& d : designs) {
        const fs::path twelve = root / "12Month" / d.name;
        for (int m = 1; m <= 12; ++m) {
            const fs::path file = twelve / (std::to_string(m) + ".VLF");
            // Each month's template gets a slightly different background by lowering the green
            // part by 4 per month. A green of 236 becomes 232 in month 1 and 188 in month 12; the
            // max keeps a darker colour from going below 0.
            const COLORREF back = RGB(GetRValue(d.back), std::max(0, GetGValue(d.back) - 4 * m), GetBValue(d.back));
            out.check(saveImage(templatePage(p, false, back), file), file);
        }
        writeSet(out, twelve / "cal1", p, false, startYear, finalYear);
        const fs::path thumbFile = root / "12Month" / "Thumb" / (std::string(d.name) + ".jpg");
        // The thumbnail is drawn from a new page in the design's own colour, because the month
        // pages were already deleted by saveImage.
        out.check(saveThumb(templatePage(p, false, d.back), thumbFile), thumbFile);
        if (d.displayName)
            catalog += std::string("  <Theme><Path>") + d.name + "</Path><Name>" + d.displayName + "</Name></Theme>\n";
    }
    out.check(writeText(root / "12Month" / "Theme.xml", catalog + "</Themes>\n"), root / "12Month" / "Theme.xml");

    // Backgrounds for the template sizes: one-layer pages with their "thumb" pictures.
    const COLORREF backgrounds[] = {RGB(248, 244, 236), RGB(232, 242, 232), RGB(240, 232, 244)};
    for (bool land : {true, false}) {
        const Page size = monthlyPage(land);
        // The folder name is the page size, "800-600" or "600-800", so it follows the sizes in
        // monthlyPage.
        const fs::path folder = root / "background" / (std::to_string(size.w) + "-" + std::to_string(size.h));
        for (int i = 0; i < 3; ++i) {
            const std::string name = "Back" + std::to_string(i + 1);
            out.check(saveImage(backgroundPage(size, backgrounds[i]), folder / (name + ".vlf")), folder / (name + ".vlf"));
            // The page is built a second time because saveImage has deleted the first one.
            out.check(saveThumb(backgroundPage(size, backgrounds[i]), folder / "thumb" / (name + ".jpg")),
                      folder / "thumb" / (name + ".jpg"));
        }
    }
    return out.failures ? 1 : 0;
}
