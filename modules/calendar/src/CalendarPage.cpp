/*
 * Loads, fills and renders the calendar page held by a ProjectEditWnd. LoadTemplatePage starts a
 * page from a design and OpenCalendarPage reads one from a project; both hand the page and its
 * node list to the view. FillDateLayers and PlaceCalendarPhoto then swap layer pictures, both
 * getting a picture and mask from openPicture. Throughout, layer i belongs to list node i + 1, and
 * fields packed into the layer name tell the photo slot and the date layers apart. Page pointers
 * are used only under a Lock, which is released before the view changes the page. The template
 * path and last message are shared by the whole module.
 */
#include "calendar/CalendarPage.h"

#include "PageLock_p.h"

#include "orlo/OrloDLL.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectModuleState.h"
#include "calendar/CalendarDocument.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <string>

namespace calendar {

namespace {

// Template of the page last loaded or opened; it is empty when a project page names no layout.
char g_template[MAX_PATH] = "";
int g_lastMessage = 0;

using Lock = PageLock;

// A zero field, meaning a layer without a picture, gives 0 by 0.
SIZE dibSize(uint32_t field) {
    int w = 0, h = 0;
    if (field)
        OrloDibGetSize(OrloHandleFromField(field), &w, &h);
    return {w, h};
}

void freeDib(HGLOBAL dib) {
    if (dib)
        GlobalFree(dib);
}

// Gives 0 for a null or unlockable handle, which openPicture then handles like a depth it cannot
// convert.
int bitCount(HGLOBAL dib) {
    auto* bi = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
    if (!bi)
        return 0;
    const int bits = bi->biBitCount;
    GlobalUnlock(dib);
    return bits;
}

HGLOBAL opaqueMask(int w, int h) { return OrloDibNew(w, h, 8, 0, 0xFFFFFF); }

// The picture and mask of a file, 24-bit with a mask; false when it cannot be had.
bool openPicture(const char* path, HGLOBAL* picture, HGLOBAL* mask, int* used) {
    // A null or empty path ends in the same failure as a file that does not open.
    HGLOBAL image = path && *path ? OrloOpenFileAsImage(path, 0, nullptr) : nullptr;
    if (!image)
        return false;
    const bool took = TakeLayerPicture(image, -1, picture, mask, used);
    // The opened image is no longer needed once its picture and mask have been taken out, whether
    // or not that worked.
    OrloImageDelete(image);
    if (!took)
        return false;
    const int bits = bitCount(*picture);
    // Later steps expect 24 bits. Depths of 1, 4, 8 and 16 are converted; another depth, such as
    // 32, leaves a null picture and fails below.
    if (bits != 24) {
        HGLOBAL colour = bits == 1   ? OrloDibConvert1BitToTrueColor(*picture)
                         : bits == 4 ? OrloDibConvert4BitToTrueColor(*picture)
                         : bits == 8 ? OrloDibConvert8BitToTrueColor(*picture)
                         : bits == 16 ? OrloDibConvert16BitToTrueColor(*picture)
                                      : nullptr;
        // The old picture goes even when the conversion gave nothing, since the pointer to it is
        // overwritten next.
        freeDib(*picture);
        *picture = colour;
        // A grey picture shows whole: it gets a new opaque mask.
        if (bits == 8) {
            freeDib(*mask);
            *mask = nullptr;
        }
    }
    // Covers both a file that came without a mask and a grey picture whose mask was just dropped.
    if (*picture && !*mask) {
        const SIZE s = dibSize(OrloFieldFromHandle(*picture));
        *mask = opaqueMask(s.cx, s.cy);
    }
    // The caller gets both handles or neither, so it has nothing to free after false.
    if (!*picture || !*mask) {
        freeDib(*picture);
        freeDib(*mask);
        *picture = *mask = nullptr;
        return false;
    }
    return true;
}

std::string fieldOf(const char* name, int field) { return SplitLayerName(name)[field]; }

}  // namespace

int LastCalendarMessage() { return g_lastMessage; }
void ClearLastCalendarMessage() { g_lastMessage = 0; }

void ShowCalendarMessage(int id, const char* argument, UINT icon) {
    // Stored before the workspace check, so LastCalendarMessage reports the message even when no
    // box is shown.
    g_lastMessage = id;
    if (!ProjectWorkspaceOpen())
        return;
    char format[MAX_PATH] = "", caption[MAX_PATH] = "";
    ResLibrary::LoadString(id, format, MAX_PATH);
    ResLibrary::LoadString(51, caption, MAX_PATH);
    std::string text = format;
    // The argument is put in by text replacement, not by a format call, so percent signs in a file
    // path stay as they are. Only the first %s is replaced.
    const size_t at = text.find("%s");
    if (argument && at != std::string::npos)
        text.replace(at, 2, argument);
    HWND owner = GetModuleMainWindow();
    MessageBoxA(owner, text.c_str(), caption, icon | MB_OK);
}

// The name is compared without case and the lowest matching layer wins. A page that cannot be
// locked counts as having no layers and gives -1.
int FindCalendarPhotoSlot(HGLOBAL page) {
    Lock p(page);
    for (int i = 0; i < p.count(); ++i)
        if (lstrcmpiA(fieldOf(p->layers[i].name, 0).c_str(), "My Photo") == 0)
            return i;
    return -1;
}

const char* TemplatePath() { return g_template; }
// Null clears the path; a path too long for the buffer is cut and still terminated.
void SetTemplatePath(const char* path) { lstrcpynA(g_template, path ? path : "", MAX_PATH); }

int LoadTemplatePage(ProjectEditWnd& view, const char* path, int show) {
    // Works only on a view without a page, so an open page is not replaced.
    if (view.Page() || !path || !*path)
        return 0;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HGLOBAL page = OrloLoadVlfFileAsImage(path);
    if (!page) {
        SetCursor(old);
        return 0;
    }
    auto list = std::make_unique<LayerInfoList>();
    // May be -1 for a design without a photo slot. The page still loads, with -1 as active layer
    // and node 0 as current.
    const int slot = FindCalendarPhotoSlot(page);
    int count = 0;
    {
        Lock p(page);
        count = p.count();
        p->activeLayer = slot;
        for (int i = 0; i < count; ++i) {
            tagLAYER& l = p->layers[i];
            LayerNameFields f = SplitLayerName(l.name);
            if (i == slot) {
                // The slot's original place is kept in its name as x, y, width and height: a 400
                // by 300 picture at 100, 50 becomes "100,50,400,300". PlaceCalendarPhoto reads
                // this box back, so later photos are fitted to the design's slot and not to the
                // photo before them.
                const SIZE s = dibSize(l.image);
                f[3] = kSlotKindNoDelete;
                f[4] = std::to_string(l.x) + "," + std::to_string(l.y) + "," + std::to_string(s.cx) + "," +
                       std::to_string(s.cy);
            } else {
                f[3] = kSlotKindContent;
            }
            JoinLayerName(f, l.name);
        }
    }
    // Node n is layer n - 1; each names the template and its layer.
    for (int i = count - 1; i >= 0; --i)
        list->Append(path, i, true);
    // The list moves to the view here, so from now on it is reached only through view.Layers().
    view.SetPage(page, std::move(list));
    view.Layers()->SetCurrent(slot + 1);
    SetTemplatePath(path);
    if (show) {
        view.FitToView();
        view.UpdateSelection(0);
        if (HWND w = view.GetHwnd()) {
            InvalidateRect(w, nullptr, FALSE);
            SetFocus(w);
        }
    }
    view.MarkPageChanged();
    SetCursor(old);
    return 1;
}

// Puts the picture of a file into one layer and notes the file in the layer's node. Picture and
// mask belong to this function until FitPhotoToSlot succeeds, so each earlier exit frees them.
int ReplaceLayerPicture(ProjectEditWnd& view, const char* path, int index, int withUndo, int report) {
    HGLOBAL picture = nullptr, mask = nullptr;
    int used = -1;
    if (!openPicture(path, &picture, &mask, &used)) {
        if (report)
            ShowCalendarMessage(kStringCannotOpenPicture, path, MB_ICONERROR);
        return 0;
    }
    {
        // Checks the index in a scope of its own, so the page is unlocked again before the view
        // records or changes it.
        Lock p(view.Page());
        if (!p || index < 0 || index >= p.count()) {
            freeDib(picture);
            freeDib(mask);
            return 0;
        }
    }
    // The step has to be recorded while the layer still holds its old picture.
    if (withUndo) {
        view.RecordStep(index, kStepReplacedFile);
        view.CommitStep();
    }
    if (!view.FitPhotoToSlot(picture, mask, index, 0)) {
        freeDib(picture);
        freeDib(mask);
        return 0;
    }
    if (LayerInfoNode* n = view.Layers() ? view.Layers()->GetAt(index + 1) : nullptr) {
        std::snprintf(n->sourcePath, sizeof n->sourcePath, "%s", path);
        n->sourceLayer = used;
    }
    return 1;
}

// Finds the Year, Month and Days layers by name and gives each the artwork for the date. Returns 0
// when the page has fewer than three layers or none of these names. Otherwise it returns 1, even
// if a picture was not found and its layer stayed unchanged.
int FillDateLayers(ProjectEditWnd& view, int year, int month, int report, int withUndo, const ArtPlace& place) {
    int layerOf[3] = {-1, -1, -1};
    std::string setOf[3];
    {
        Lock p(view.Page());
        if (p.count() < 3)
            return 0;
        for (int i = 0; i < p.count(); ++i) {
            const LayerNameFields f = SplitLayerName(p->layers[i].name);
            const char* kinds[3] = {"Year", "Month", "Days"};
            for (int k = 0; k < 3; ++k)
                if (lstrcmpiA(f[0].c_str(), kinds[k]) == 0) {
                    // If two layers share a name, the later one is filled. Its third name field
                    // goes to DateArtPath with the file name.
                    layerOf[k] = i;
                    setOf[k] = f[2];
                }
        }
    }
    if (layerOf[0] < 0 && layerOf[1] < 0 && layerOf[2] < 0)
        return 0;
    if (withUndo)
        view.BeginUndoGroup();
    for (int k = 0; k < 3; ++k) {
        if (layerOf[k] < 0)
            continue;
        char path[MAX_PATH] = "";
        // For March 2005 the Year layer gets "2005.vlf" and the Month layer "03.vlf". With month 0
        // the Month layer gets "2005.vlf" as well.
        if (k == 0 || (k == 1 && month <= 0))
            std::snprintf(path, MAX_PATH, "%d.vlf", year);
        else if (k == 1)
            std::snprintf(path, MAX_PATH, "%02d.vlf", month);
        else if (MonthGridName(year, month, path))
            lstrcatA(path, ".vlf");
        else
            continue;
        if (DateArtPath(path, setOf[k].c_str(), k, place))
            ReplaceLayerPicture(view, path, layerOf[k], withUndo, report);
    }
    return 1;
}

// The smaller of the two ratios keeps the whole picture inside the box: 1600 by 1200 in 400 by 400
// gives min(0.25, 0.33) and so 400 by 300. Smaller pictures are enlarged the same way. Fractions
// are cut off, and a size that is not positive gives 0 by 0.
SIZE FitWholeSize(int width, int height, int boxWidth, int boxHeight) {
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return {0, 0};
    const double scale = std::min(double(boxWidth) / width, double(boxHeight) / height);
    return {LONG(width * scale), LONG(height * scale)};
}

// Scales a photo to fit the slot and centres it where the old picture was. Two pairs of bitmaps
// are in play: the scaled pair goes to the page, the unscaled pair to the layer's node.
int PlaceCalendarPhoto(ProjectEditWnd& view, const char* path, int slot, int withUndo) {
    HGLOBAL picture = nullptr, mask = nullptr;
    int used = -1;
    if (!openPicture(path, &picture, &mask, &used)) {
        ShowCalendarMessage(kStringCannotOpenPicture, path, MB_ICONERROR);
        return 0;
    }
    SIZE fitted{};
    POINT centre{};
    {
        Lock p(view.Page());
        // A negative slot means the active layer, which may itself be -1, so the range is checked
        // afterwards.
        if (slot < 0)
            slot = p ? p->activeLayer : -1;
        if (!p || slot < 0 || slot >= p.count()) {
            freeDib(picture);
            freeDib(mask);
            return 0;
        }
        const tagLAYER& l = p->layers[slot];
        const SIZE old = dibSize(l.image);
        int bx = 0, by = 0, bw = 0, bh = 0;
        ParseSlotRect(SplitLayerName(l.name)[4], &bx, &by, &bw, &bh);
        // A box side that is missing, or not smaller than the page, is replaced by that side of
        // the picture now in the slot.
        if (bw < 1 || bw >= int(p->width))
            bw = old.cx;
        if (bh < 1 || bh >= int(p->height))
            bh = old.cy;
        const SIZE photo = dibSize(OrloFieldFromHandle(picture));
        fitted = FitWholeSize(photo.cx, photo.cy, bw, bh);
        // Taken before the picture changes. A 400 wide picture at x 100 has its centre at 300, so
        // a photo fitted to 300 wide lands at x 150.
        centre = {l.x + old.cx / 2, l.y + old.cy / 2};
    }
    HGLOBAL shown = fitted.cx > 0 ? OrloDibResample(picture, fitted.cx, fitted.cy, 1) : nullptr;
    HGLOBAL shownMask = shown ? OrloDibResample(mask, fitted.cx, fitted.cy, 1) : nullptr;
    // Either resample may fail on its own, so all four handles are released; freeDib skips the
    // null ones.
    if (!shown || !shownMask) {
        freeDib(picture);
        freeDib(mask);
        freeDib(shown);
        freeDib(shownMask);
        return 0;
    }
    const SIZE photo = dibSize(OrloFieldFromHandle(picture));
    if (withUndo) {
        view.RecordStep(slot, kStepReplacedFile);
        view.CommitStep();
    }
    // On success the scaled pair is no longer freed here; only the unscaled pair still needs an
    // owner.
    if (!view.FitPhotoToSlot(shown, shownMask, slot, 0)) {
        freeDib(picture);
        freeDib(mask);
        freeDib(shown);
        freeDib(shownMask);
        return 0;
    }
    {
        Lock p(view.Page());
        tagLAYER& l = p->layers[slot];
        l.x = centre.x - fitted.cx / 2;
        l.y = centre.y - fitted.cy / 2;
    }
    // The node keeps the unscaled picture and the scale, as a fitted photo does.
    if (LayerInfoNode* n = view.Layers() ? view.Layers()->GetAt(slot + 1) : nullptr) {
        LayerInfoList::ResetLayerTransform(n);
        // Set after the reset, which would otherwise undo it. A 1600 wide photo shown 400 wide has
        // zoom 0.25.
        n->zoom = double(fitted.cx) / photo.cx;
        n->SetSource(picture, mask);
        std::snprintf(n->sourcePath, sizeof n->sourcePath, "%s", path);
        n->sourceLayer = used;
    } else {
        // Without a node nobody takes the unscaled pair.
        freeDib(picture);
        freeDib(mask);
    }
    view.UpdateSelection(0);
    return 1;
}

// Opens one page of a saved project and puts back a lost photo slot from the page's layout.
// Returns 0 without touching the view when the path is empty or the page does not load.
int OpenCalendarPage(ProjectEditWnd& view, const char* path, int pageNumber) {
    if (!path || !*path)
        return 0;
    auto list = std::make_unique<LayerInfoList>();
    HGLOBAL page = LoadProjectPage(path, list.get(), pageNumber);
    if (!page)
        return 0;
    char layout[MAX_PATH] = "";
    ReadCalendarPageFile(path, layout, pageNumber);
    // The photo slot goes back right above the background when it was lost.
    int background = -1;
    bool slotAbove = false;
    {
        Lock p(page);
        for (int i = 0; i < p.count(); ++i)
            if (lstrcmpiA(fieldOf(p->layers[i].name, 0).c_str(), "background") == 0)
                background = i;
        // The layer above the background has the next lower index, so a background at index 0 has
        // nothing above it.
        slotAbove = background > 0 && IsCalendarPhotoName(p->layers[background - 1].name);
    }
    // Repair needs a background to insert at and a layout to copy from; without either the page
    // opens as it is.
    if (background >= 0 && !slotAbove && layout[0]) {
        if (HGLOBAL tpl = OrloLoadVlfFileAsImage(layout)) {
            const int slot = FindCalendarPhotoSlot(tpl);
            tagLAYER layer{};
            bool have = false;
            {
                Lock t(tpl);
                if (slot >= 0) {
                    const tagLAYER& from = t->layers[slot];
                    layer = from;
                    // Picture and mask are duplicated because the template that owns the originals
                    // is deleted below.
                    layer.image = from.image ? OrloFieldFromHandle(OrloDibDuplicate(OrloHandleFromField(from.image))) : 0;
                    layer.mask = from.mask ? OrloFieldFromHandle(OrloDibDuplicate(OrloHandleFromField(from.mask))) : 0;
                    layer.text = 0;
                    const SIZE s = dibSize(layer.image);
                    LayerNameFields f = SplitLayerName(from.name);
                    f[3] = kSlotKindNoDelete;
                    f[4] = std::to_string(from.x) + "," + std::to_string(from.y) + "," + std::to_string(s.cx) + "," +
                           std::to_string(s.cy);
                    JoinLayerName(f, layer.name);
                    layer.visible = 1;
                    have = layer.image != 0;
                }
            }
            if (have) {
                // Inserting at the background's index pushes the background one down, which leaves
                // the slot right above it. The node goes in at the matching place, one higher, so
                // layers and nodes stay paired.
                const int at = InsertImageLayer(layer, page, background);
                if (at >= 0)
                    list->InsertAt(layout, slot, at + 1);
                else {
                    // The copies were not taken over by the page, so they are freed here.
                    freeDib(OrloHandleFromField(layer.image));
                    freeDib(OrloHandleFromField(layer.mask));
                }
            }
            OrloImageDelete(tpl);
        }
    }
    int current = 0;
    {
        Lock p(page);
        // The first layer that is not a date layer becomes current; if all are date layers, layer
        // 0 does.
        for (int i = 0; i < p.count(); ++i)
            if (!IsDateBaseName(fieldOf(p->layers[i].name, 0).c_str())) {
                current = i;
                break;
            }
        p->activeLayer = current;
    }
    view.SetPage(page, std::move(list));
    view.Layers()->SetCurrent(current + 1);
    SetTemplatePath(layout);
    view.FitToView();
    view.UpdateSelection(0);
    view.MarkPageChanged();
    return 1;
}

// A slot is unfilled while its node still names a file of the calendar's own content. Without a
// slot or node the answer is 0.
int IsSlotUnfilled(const ProjectEditWnd& view) {
    const int slot = FindCalendarPhotoSlot(view.Page());
    LayerInfoNode* n = slot >= 0 && view.Layers() ? view.Layers()->GetAt(slot + 1) : nullptr;
    return n && IsCalendarContentPath(n->sourcePath) ? 1 : 0;
}

void HideUnfilledSlot(ProjectEditWnd& view, int after) {
    const int slot = FindCalendarPhotoSlot(view.Page());
    if (slot < 0)
        return;
    // With after set the slot is shown in any case; without it, the slot is hidden only while
    // unfilled.
    const int shown = after || !IsSlotUnfilled(view) ? 1 : 0;
    Lock p(view.Page());
    if (p)
        p->layers[slot].visible = shown;
}

HGLOBAL RenderCalendarPage(ProjectEditWnd& view) {
    if (!view.Page())
        return nullptr;
    // The design's placeholder must not appear in the rendered picture, so it is hidden for the
    // crop and shown again straight after. Nothing may return between the two calls.
    HideUnfilledSlot(view, 0);
    HGLOBAL dib = OrloImageCropToDib(view.Page(), -1, nullptr, nullptr);
    HideUnfilledSlot(view, 1);
    return dib;
}

}  // namespace calendar
