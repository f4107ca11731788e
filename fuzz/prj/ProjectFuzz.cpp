/*
 * Three entries that each write the input to a temporary file, run project code over it and delete
 * it. The readers entry replaces the project file access with stubs for the length of the run, so
 * pictures named by the input never come from disk. The other two open the input itself as a
 * layered page, one calling the layer functions directly and the other going through the edit
 * window.
 */
#include "ProjectFuzz.h"

#include "../FuzzInputFile.h"
#include "orlo/OrloDLL.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFile.h"
#include "win32.h"

#include <string>

namespace prj_fuzz {

namespace {

// A file of the input's bytes in the temp folder; its Windows path.
std::string writeInput(const char* name, const uint8_t* data, std::size_t size) {
    return lh_fuzz::WriteInputFile(lh_fuzz::TempFolder() + name, data, size);
}

// Files named by the input stand in as a small two-layer picture, except
// names ending in "x", which read as files that cannot be opened.
bool stubExists(const char* path) { return path && *path; }
HGLOBAL stubOpen(const char* path) {
    // The path must not be null here, since a string cannot be built from a null pointer.
    std::string p = path;
    if (!p.empty() && p.back() == 'x')
        return nullptr;
    HGLOBAL one = OrloDibConvertToImage(OrloDibNew(3, 2, 24, 0, 0x336699));
    if (!one)
        return nullptr;
    auto* image = static_cast<LayeredImage*>(GlobalLock(one));
    // The second layer starts as a copy of the first, so every field is filled. Its image is then
    // replaced and its mask cleared, so that the two layers do not share handles.
    image->layers[1] = image->layers[0];
    image->layers[1].image = OrloFieldFromHandle(OrloDibNew(2, 2, 8, 0, 0x808080));
    image->layers[1].mask = 0;
    image->layerCount = 2;
    GlobalUnlock(one);
    return one;
}

}  // namespace

int fuzzProjectReaders(const uint8_t* data, std::size_t size) {
    const std::string path = writeInput("fuzz_input.prj", data, size);
    if (path.empty())
        return 0;
    const ProjectFileAccess stub{stubExists, stubOpen};
    // Only the address of the local stub is handed over, so it is taken back with a null before
    // this function returns.
    SetProjectFileAccess(&stub);
    ProjectFileHeader header;
    ReadProjectHeader(path.c_str(), &header);
    ProjectSettings settings;
    ReadProjectSettings(path.c_str(), &settings);
    ReadProjectFileCount(path.c_str());
    const int pages = GetProjectPageCount(path.c_str());
    // Runs from page 0 to one past the reported count, to try numbers outside the project as well,
    // and stops at 4. Two pages give 0, 1, 2 and 3; ten pages give 0 to 4.
    for (int p = 0; p <= pages + 1 && p <= 4; ++p) {
        LayerInfoList list;
        if (HGLOBAL page = LoadProjectPage(path.c_str(), &list, p)) {
            IsUnselectableLayer(page, &list, 0);
            OrloImageDelete(page);
        }
        char file[MAX_PATH];
        ReadCalendarPageFile(path.c_str(), file, p);
    }
    char photos[8][MAX_PATH];
    int numbers[8];
    ListProjectPhotos(path.c_str(), photos, numbers, 8);
    // Repeats the listing without a number array and with a limit below the array's size.
    ListProjectPhotos(path.c_str(), photos, nullptr, 3);
    SetProjectFileAccess(nullptr);
    DeleteFileA(path.c_str());
    return 0;
}

int fuzzLayoutNames(const uint8_t* data, std::size_t size) {
    const std::string path = writeInput("fuzz_layout.vlf", data, size);
    if (path.empty())
        return 0;
    if (HGLOBAL page = OrloOpenFileAsImage(path.c_str(), 0, nullptr)) {
        NormalizeLayerNames(page);
        SetDefaultActiveLayer(page);
        for (int n = 0; n < 3; ++n) {
            FindPhotoSlot(page, n);
            FindMask(page, n);
            FindCaption(page, n);
        }
        LayerInfoList list;
        // Odd entries get a path and even ones a null, so the lookups below meet both kinds.
        for (int i = 0; i < 4; ++i)
            list.Append(i % 2 ? path.c_str() : nullptr, i, false);
        // Starts at -1 and does not ask how many layers the page has, so indexes out of range are
        // tried too.
        for (int i = -1; i < 4; ++i) {
            IsUnselectableLayer(page, &list, i);
            IsSlotEmpty(page, &list, i);
            RECT r;
            GetLayerBounds(page, &r, i);
        }
        OrloImageDelete(page);
    }
    DeleteFileA(path.c_str());
    return 0;
}

int fuzzLoadPage(const uint8_t* data, std::size_t size) {
    const std::string path = writeInput("fuzz_page.vlf", data, size);
    if (path.empty())
        return 0;
    {
        // The inner block destroys the window before the file it loaded is deleted.
        ProjectEditWnd view;
        if (view.LoadPage(path.c_str(), 1)) {
            const RECT box{0, 0, 640, 480};
            view.FitToView(&box);
            view.UpdateSelection(1);
            // The page is its own layout, so its slots stay "empty": walk them by number.
            for (int n = 1; n <= 4; ++n)
                if (const int slot = FindPhotoSlot(view.Page(), n); slot >= 0)
                    view.PlacePhoto(path.c_str(), slot, 1, 1, -1);
            view.SelectNextLayer();
            view.SelectNextCaption();
            view.SlotAtPoint({320, 240});
            view.ChangeLayout(path.c_str());
            view.SetCaptionsVisible(0, 1, 1);
            view.RemoveCurrent();
        }
    }
    DeleteFileA(path.c_str());
    return 0;
}

}  // namespace prj_fuzz
