// project_file_demo: writes a three-page photo book as a project file, reads
// it back and draws what the project list and the editor would show: each
// page's thumbnail, the project's preview and page 1 reloaded.
//
//   project_file_demo <output PNG> <work folder>
#include "LayoutFixture.h"
#include "orlo/OrloDLL.h"
#include "project_engine/DibText.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectUtils.h"
#include "win32.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Fills the slots of a two-photo layout with drawn pictures, saves three such pages into one
// project, then reads the project back and composes the results on a PNG. Each page travels as an
// image handle with a LayerInfoList naming the source of every layer. The writer is closed and
// destroyed before any reading starts, and the readers work from the project's path alone. Plain
// DIBs are released with GlobalFree, layered pages with OrloImageDelete. Paths are put into
// Windows form before they reach the project and image libraries.
std::string windowsPath(const std::string& host) {
    std::string path = host.rfind('/', 0) == 0 ? "Z:" + host : host;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// A drawn photo: a sky of the hue, a sun and a field.
HGLOBAL drawnPhoto(int w, int h, int hue) {
    HGLOBAL dib = OrloDibNew(w, h, 24, 72, 0);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    auto* bits = reinterpret_cast<BYTE*>(header + 1);
    const int stride = ((w * 24 + 31) / 32) * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stored bottom-up, so y = 0, the top of the picture, goes to the last row.
            // The bytes of a pixel are blue, green, red.
            BYTE* p = bits + (h - 1 - y) * stride + x * 3;
            const int sunX = w * 3 / 4, sunY = h / 4, r = h / 7;
            // The field is tested first and the sun stays clear of it: at h = 280 the sun reaches
            // down to row 110 and the field begins after row 186.
            if (y > h * 2 / 3) {
                p[0] = 40, p[1] = BYTE(110 + 100 * (y - h * 2 / 3) / h), p[2] = 60;
            } else if ((x - sunX) * (x - sunX) + (y - sunY) * (y - sunY) < r * r) {
                p[0] = 60, p[1] = 220, p[2] = 250;
            } else {
                p[0] = BYTE(200 + hue / 4), p[1] = BYTE(120 + y * 60 / h), p[2] = BYTE(hue);
            }
        }
    GlobalUnlock(dib);
    return dib;
}

// A page of the layout with a photo placed in each slot.
HGLOBAL makePage(const std::string& layoutPath, const std::string& folder, int pageNumber, LayerInfoList& list) {
    // The caller owns the returned page; null means the layout could not be opened.
    HGLOBAL page = OrloOpenFileAsImage(layoutPath.c_str(), 0, nullptr);
    if (!page)
        return nullptr;
    // Must come before the loop, which tells photo slots from other layers by name.
    NormalizeLayerNames(page);
    auto* image = static_cast<LayeredImage*>(GlobalLock(page));
    for (int i = 0; i < image->layerCount; ++i) {
        tagLAYER& l = image->layers[i];
        const char* source = layoutPath.c_str();
        // Declared outside the branch because source may point into it until Append has run.
        std::string photo;
        if (IsPhotoSlotName(l.name)) {
            int w = 0, h = 0;
            // The new picture takes the size of the image it replaces, so the layer's placement
            // still fits.
            OrloDibGetSize(OrloHandleFromField(l.image), &w, &h);
            // Gives pages and slots different hues: page 2, slot 1 gets 180; page 3, slot 2 gets
            // 290 % 256 = 34.
            HGLOBAL picture = drawnPhoto(w, h, (pageNumber * 70 + SlotNumberOf(l.name) * 40) % 256);
            photo = folder + "\\photo" + std::to_string(pageNumber) + "_" + std::to_string(SlotNumberOf(l.name)) + ".jpg";
            OrloSaveFile(picture, photo.c_str(), ORLO_FMT_JPEG, nullptr);
            // The old image is freed before its field is overwritten. The new one then belongs to
            // the page, so it isn't freed here.
            GlobalFree(OrloHandleFromField(l.image));
            l.image = OrloFieldFromHandle(picture);
            source = photo.c_str();
        }
        // Every layer gets one entry, in layer order: a photo with its own file and -1, other
        // layers with the layout file and their index in it.
        list.Append(source, IsPhotoSlotName(l.name) ? -1 : i, false);
    }
    GlobalUnlock(page);
    return page;
}

// The text is drawn on a white strip of its own and copied over, so it replaces whatever lay under
// the strip.
void placeLabel(HGLOBAL sheet, const char* text, int x, int y, int w) {
    HGLOBAL strip = OrloDibNew(w, 22, 24, 0, RGB(255, 255, 255));
    LOGFONTA font = {};
    font.lfHeight = -14;
    std::strcpy(font.lfFaceName, "Arial");
    TextBlockStyle style;
    GetDefaultTextStyle(&style);
    // Set after the defaults are filled in, which would otherwise overwrite it.
    style.format = kTextAlignLeft | kTextAlignMiddle;
    DibDrawTextBlock(strip, text, &font, &style);
    CopySubDib(sheet, strip, x, y);
    GlobalFree(strip);
}

// A picture placed on the sheet with a thin grey frame around it.
void placePicture(HGLOBAL sheet, HGLOBAL picture, int x, int y) {
    int w = 0, h = 0;
    OrloDibGetSize(picture, &w, &h);
    // Two pixels larger each way and placed one pixel up and left, so the picture covers all but a
    // one-pixel rim. The picture stays the caller's to free.
    HGLOBAL frame = OrloDibNew(w + 2, h + 2, 24, 0, RGB(150, 150, 150));
    CopySubDib(sheet, frame, x - 1, y - 1);
    CopySubDib(sheet, picture, x, y);
    GlobalFree(frame);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: project_file_demo <output PNG> <work folder>\n");
        return 2;
    }
    const std::string folder = windowsPath(argv[2]);
    // The result is ignored because the call also fails when the folder already exists. Only the
    // last level of the path is created.
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string layout = folder + "\\TwoPhotos.vlf";
    if (!layout_fixture::WriteLayoutPage(layout.c_str(), layout_fixture::TwoSlotLayout(600, 400))) {
        std::fprintf(stderr, "project_file_demo: cannot write the layout page\n");
        return 1;
    }
    const std::string project = folder + "\\Holiday.prj";
    {
        ProjectFileWriter writer(project.c_str(), 13, true, false);
        for (int p = 1; p <= 3; ++p) {
            // A fresh list for each page, so entries of earlier pages don't carry over.
            LayerInfoList list;
            HGLOBAL page = makePage(layout, folder, p, list);
            if (!page || !writer.WritePage(page, &list, p, p == 1, 0)) {
                std::fprintf(stderr, "project_file_demo: cannot write page %d\n", p);
                return 1;
            }
            OrloImageDelete(page);
        }
        // The save is checked here, while a failure can still stop the program before it reads the
        // file.
        if (!writer.Close()) {
            std::fprintf(stderr, "project_file_demo: the save failed\n");
            return 1;
        }
    }

    // What comes back: three thumbnails, the preview and page 1 at editor size.
    const int pages = GetProjectPageCount(project.c_str());
    HGLOBAL sheet = OrloDibNew(820, 520, 24, 72, RGB(255, 255, 255));
    char title[128];
    std::snprintf(title, sizeof title, "Holiday.prj: %d pages, %d files", pages, ReadProjectFileCount(project.c_str()));
    placeLabel(sheet, title, 20, 8, 500);
    // Three columns at x = 20, 160 and 300 fit before the preview at 460; further pages are not
    // drawn.
    for (int p = 1; p <= pages && p <= 3; ++p) {
        HGLOBAL thumb = LoadPageThumbnail(project.c_str(), p);
        if (!thumb) {
            std::fprintf(stderr, "project_file_demo: page %d has no thumbnail\n", p);
            return 1;
        }
        placePicture(sheet, thumb, 20 + (p - 1) * 140, 60);
        char label[32];
        std::snprintf(label, sizeof label, "Page %d", p);
        placeLabel(sheet, label, 20 + (p - 1) * 140, 150, 120);
        GlobalFree(thumb);
    }
    HGLOBAL preview = LoadProjectPreview(project.c_str());
    // A missing preview is only left out, whereas a missing thumbnail ends the run.
    if (preview) {
        placePicture(sheet, preview, 460, 60);
        placeLabel(sheet, "Preview (entry 0)", 460, 150, 200);
        GlobalFree(preview);
    }
    LayerInfoList list;
    HGLOBAL page = LoadProjectPage(project.c_str(), &list, 1);
    if (!page) {
        std::fprintf(stderr, "project_file_demo: page 1 does not load\n");
        return 1;
    }
    // At most 480 x 320, so from (20, 190) it ends by x = 500, left of its label at 520, and by y
    // = 510 on the 520-high sheet. The rendering is a separate DIB with its own release.
    HGLOBAL shown = RenderImageToFit(page, 480, 320);
    placePicture(sheet, shown, 20, 190);
    char loaded[96];
    std::snprintf(loaded, sizeof loaded, "Page 1 reloaded: %d layers", list.Count());
    placeLabel(sheet, loaded, 520, 190, 280);
    GlobalFree(shown);
    OrloImageDelete(page);
    // The result is kept so that the sheet is freed on both outcomes.
    const int saved = OrloSaveFile(sheet, windowsPath(argv[1]).c_str(), ORLO_FMT_PNG, nullptr);
    GlobalFree(sheet);
    if (!saved) {
        std::fprintf(stderr, "project_file_demo: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s\n", argv[1]);
    return 0;
}
