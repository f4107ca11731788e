/*
 * Runs the window in which a page is edited, from loading a layout and placing photos to moving,
 * turning and removing layers. The page's layers and the nodes of the LayerInfoList run in
 * parallel, so insertions, removals and swaps have to be made in both. Edits of existing layers
 * record their undo step before the change, then mark the page as changed, refresh the tracker
 * through UpdateSelection and repaint. Layer positions count from the page's bottom edge while
 * view and tracker rectangles count from the top, and moving a layer forward lowers its index.
 * Mouse handlers share pressedHit_, dragRect_ and the capture from press to release.
 */
#include "project_engine/ProjectEditWnd.h"

#include "EditWnd_p.h"
#include "PageLock_p.h"
#include "dib/PackedDib.h"
#include "editing/DibConvert.h"
#include "editing/MetafileShape.h"
#include "orlo/OrloDLL.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/SlotTracker.h"
#include "project_engine/TextLayer.h"
#include "support/ModuleShell.h"
#include "project_engine/PageScroller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace edit_wnd {

// Page layers whose first name field the Delete key refuses.
bool isProtectedName(const char* name) {
    // Just the first name field is compared, ignoring case, so the later fields may hold anything.
    const LayerNameFields f = SplitLayerName(name);
    for (const char* n : {"Days", "Month", "Year", "background"})
        if (strcasecmp(f[0].c_str(), n) == 0)
            return true;
    return false;
}

bool hasExtension(const char* path, const char* ext) {
    // The length test comes first, since a path shorter than the ending would make the pointer
    // start before the string. ext includes its dot.
    const std::size_t n = std::strlen(path), e = std::strlen(ext);
    return n >= e && strcasecmp(path + n - e, ext) == 0;
}

// Sizes start at zero, and callers such as ZoomSlotPhoto treat a side of zero as no picture.
SIZE dibSize(uint32_t field) {
    int w = 0, h = 0;
    OrloDibGetSize(OrloHandleFromField(field), &w, &h);
    return {w, h};
}

// 8-bit pictures become 24-bit; the old one is freed. False when the
// conversion fails (the picture is then left as it was).
bool makeTrueColour(HGLOBAL* picture) {
    auto* bi = *picture ? static_cast<BITMAPINFOHEADER*>(GlobalLock(*picture)) : nullptr;
    if (!bi)
        return false;
    const int bits = bi->biBitCount;
    GlobalUnlock(*picture);
    // Other depths pass through unchanged and count as success.
    if (bits != 8)
        return true;
    HGLOBAL converted = ConvertDibTo24(*picture);
    if (!converted)
        return false;
    GlobalFree(*picture);
    *picture = converted;
    return true;
}

void freeDib(HGLOBAL dib) {
    if (dib)
        GlobalFree(dib);
}

// The caller owns the mask. A size without area gives null, which PlacePhoto treats as a failure.
HGLOBAL opaqueMask(int width, int height) {
    return width > 0 && height > 0 ? OrloDibNew(width, height, 8, 0, 0xFFFFFF) : nullptr;
}

namespace {
int bitCount(HGLOBAL dib) {
    auto* bi = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
    if (!bi)
        return 0;
    const int bits = bi->biBitCount;
    GlobalUnlock(dib);
    return bits;
}
}  // namespace

// The picture and mask a placement takes from an opened file: the given
// layer copied, the only layer taken over, or all layers merged.
bool takePicture(HGLOBAL image, int sourceLayer, HGLOBAL* picture, HGLOBAL* mask, int* usedLayer) {
    PageLock p(image);
    if (!p)
        return false;
    const int count = p.count();
    // A valid layer number leaves the opened file intact, as both handles are duplicated. A number
    // outside the range falls through to the single-layer or merging branch.
    if (sourceLayer >= 0 && sourceLayer < count) {
        *picture = OrloDibDuplicate(OrloHandleFromField(p->layers[sourceLayer].image));
        HGLOBAL m = OrloHandleFromField(p->layers[sourceLayer].mask);
        *mask = m ? OrloDibDuplicate(m) : nullptr;
        *usedLayer = sourceLayer;
    } else if (count == 1) {
        *picture = OrloHandleFromField(p->layers[0].image);
        *mask = OrloHandleFromField(p->layers[0].mask);
        // Clearing the fields hands the pictures over; otherwise the caller's OrloImageDelete
        // would free them too.
        p->layers[0].image = p->layers[0].mask = 0;
        *usedLayer = 0;
    } else {
        tagLAYER merged{};
        if (OrloLayerMerge(image, &merged, 0) != 0)
            return false;
        *picture = OrloHandleFromField(merged.image);
        *mask = OrloHandleFromField(merged.mask);
        *usedLayer = -1;
    }
    // A true result promises a picture but not a mask, which may still be null.
    return *picture != nullptr;
}

}  // namespace edit_wnd

using namespace edit_wnd;

bool ScaledPictureSize(int width, int height, double scale, SIZE* out) {
    // Writing the test as !(scale > 0) also turns away NaN, for which a plain scale <= 0 would be
    // false.
    if (width <= 0 || height <= 0 || !(scale > 0) || !std::isfinite(scale))
        return false;
    // The limits are compared as doubles before the cast, so a huge scale cannot overflow LONG.
    // Sizes round down: 1000x500 at 0.333 becomes 333x166.
    const double w = std::floor(double(width) * scale), h = std::floor(double(height) * scale);
    if (w < 1 || h < 1 || w > kDibMaxDimension || h > kDibMaxDimension || w * h > double(kDibMaxPixels))
        return false;
    *out = {LONG(w), LONG(h)};
    return true;
}

bool FitPhotoScale(int photoWidth, int photoHeight, int frameWidth, int frameHeight, bool fit, double* scale,
                   SIZE* out) {
    if (frameWidth > kDibMaxDimension || frameHeight > kDibMaxDimension ||
        int64_t(frameWidth) * frameHeight > kDibMaxPixels)
        return false;
    double s = 1;
    // Only a photo larger than the frame on both sides is reduced, and the larger ratio keeps the
    // frame covered: 4000x2000 in 1000x1000 gives max(0.25, 0.5), so 2000x1000. Smaller photos
    // keep their size.
    if (fit && photoWidth > frameWidth && photoHeight > frameHeight && frameWidth > 0 && frameHeight > 0)
        s = std::max(double(frameWidth) / photoWidth, double(frameHeight) / photoHeight);
    if (!ScaledPictureSize(photoWidth, photoHeight, s, out))
        return false;
    *scale = s;
    return true;
}

bool CoverPageScale(int photoWidth, int photoHeight, int pageWidth, int pageHeight, double* scale, SIZE* out) {
    if (photoWidth <= 0 || photoHeight <= 0 || pageWidth <= 0 || pageHeight <= 0)
        return false;
    // Unlike FitPhotoScale this also enlarges: 400x300 on a 1000x600 page gives max(2.5, 2), so
    // 1000x750, and the extra height hangs over.
    double s = std::max(double(pageWidth) / photoWidth, double(pageHeight) / photoHeight);
    SIZE size{};
    if (!ScaledPictureSize(photoWidth, photoHeight, s, &size))
        return false;
    // Rounding can leave the covering side a pixel short: that pixel is
    // stretched rather than left white.
    size.cx = std::max<LONG>(size.cx, pageWidth);
    size.cy = std::max<LONG>(size.cy, pageHeight);
    // The limits are tested again because the two lines above may have raised a side.
    if (size.cx > kDibMaxDimension || size.cy > kDibMaxDimension || int64_t(size.cx) * size.cy > kDibMaxPixels)
        return false;
    if (size.cx == photoWidth && size.cy == photoHeight)
        s = 1;
    *scale = s;
    *out = size;
    return true;
}

ProjectEditWnd::ProjectEditWnd() = default;

ProjectEditWnd::~ProjectEditWnd() {
    // The window goes first, so no handler of this class runs on a half-destroyed object.
    if (hwnd_ && IsWindow(hwnd_))
        DestroyWindow(hwnd_);
    ClosePage(0);
    ReleasePageView(view_);
    UndoHistory::ReleaseSnapshot(&pending_);
    FreeTextObject(editCopy_);
}

// ---- the page ----

void ProjectEditWnd::SetPage(HGLOBAL page, std::unique_ptr<LayerInfoList> layers) {
    // The window takes ownership of page, and the one held before is deleted first, so the current
    // page must not be passed in again.
    ClosePage(0);
    page_ = page;
    layers_ = layers ? std::move(layers) : std::make_unique<LayerInfoList>();
    // The view borrows the list by raw pointer and would point at a freed list if this did not
    // follow the replacement.
    view_.layers = layers_.get();
    pageChanged_ = true;
}

void ProjectEditWnd::ClosePage(int repaint) {
    // The tracker outlines a layer of the page, so it goes before the page does.
    tracker_.reset();
    if (page_)
        OrloImageDelete(page_);
    page_ = nullptr;
    if (layers_)
        layers_->Clear();
    view_.layers = layers_.get();
    pageChanged_ = true;
    if (repaint)
        this->repaint();
}

int ProjectEditWnd::LoadPage(const char* layoutFile, int fit) {
    // An open page is not replaced; it has to be closed first.
    if (page_ || !layoutFile || !*layoutFile)
        return 0;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HGLOBAL page = OrloLoadVlfFileAsImage(layoutFile);
    if (!page) {
        SetCursor(old);
        return 0;
    }
    // The null list becomes an empty one, which the loop at the end fills with a node per layer.
    SetPage(page, nullptr);
    NormalizeLayerNames(page_);
    if (fit) {
        zoomMode_ = kZoomFit;
        FitToView();
    }

    char placeholder[256] = {};
    // The built-in text stands in when the resource string is missing or empty.
    if (ResLibrary::LoadString(kStringCaptionPlaceholder, placeholder, sizeof placeholder) <= 0)
        std::snprintf(placeholder, sizeof placeholder, "%s", kCaptionPlaceholder);
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);

    int count = 0;
    {
        PageLock p(page_);
        count = p.count();
        for (int i = count - 1; i >= 0; --i) {
            tagLAYER& l = p->layers[i];
            HGLOBAL text = OrloHandleFromField(l.text);
            if (l.type != ORLO_LAYER_TEXT || !text)
                continue;
            char current[2600] = {};
            OrloTextGetString(text, current, sizeof current);
            if (std::strcmp(current, placeholder) == 0)
                continue;
            // The width is taken before the text changes, so that the new picture can be centred
            // on the old: going from 100 to 60 pixels moves x by 20.
            const int oldWidth = dibSize(l.image).cx;
            OrloTextSetStringWithUndo(text, placeholder, 0);
            if (auto* t = static_cast<OrloTextObject*>(GlobalLock(text))) {
                if (const char* face = ResLibrary::UIFontName(); face && *face)
                    std::snprintf(t->font.lfFaceName, sizeof t->font.lfFaceName, "%s", face);
                t->font.lfWeight = 400;
                // The pixel height follows from the point size and screen resolution: 12 points at
                // 96 dpi give -16.
                t->font.lfHeight = -MulDiv(t->pointSize, dpi, 72);
                GlobalUnlock(text);
            }
            // The layer is moved only after successful rendering, since otherwise its picture
            // width tells nothing about the new text.
            if (RenderTextLayer(&l, 0)) {
                l.x += (oldWidth - dibSize(l.image).cx) / 2;
                ClampLayerPosition(*p.get(), l);
            }
        }
        // One node per layer: text layers keep no file, the others name the layout.
        for (int i = 0; i < count; ++i)
            layers_->Append(p->layers[i].type == ORLO_LAYER_TEXT ? "" : layoutFile, i, false);
    }
    // Looks redundant, but it brings the list's current node into line with the page's active
    // layer, as the list has just been filled.
    SetCurrentLayer(CurrentLayer());
    if (fit && count > 0 && IsLayerVisible(page_, CurrentLayer()))
        UpdateSelection(0);
    repaint();
    if (hwnd_)
        UserWnd::SetFocus();
    SetCursor(old);
    pageChanged_ = true;
    return 1;
}

int ProjectEditWnd::CurrentLayer() const {
    PageLock p(page_);
    return p ? p->activeLayer : -1;
}

void ProjectEditWnd::SetCurrentLayer(int index) {
    PageLock p(page_);
    // An index outside the page is ignored and the selection stays as it was.
    if (!p || index < 0 || index >= p.count())
        return;
    p->activeLayer = index;
    if (layers_)
        layers_->SetCurrent(nodePosition(index));
}

// Null stands for a negative index, a missing list or no node at that position, so callers test
// the result before using it.
LayerInfoNode* ProjectEditWnd::node(int index) const {
    return layers_ && index >= 0 ? layers_->GetAt(nodePosition(index)) : nullptr;
}

// Without a box the window's client area is used. With neither, the view is left untouched.
void ProjectEditWnd::FitToView(const RECT* box) {
    PageLock p(page_);
    if (!p)
        return;
    RECT client{};
    if (box)
        client = *box;
    else if (hwnd_)
        ::GetClientRect(hwnd_, &client);
    else
        return;
    LayoutFitView(view_, client, p->width, p->height);
    // The page lands at the box's top-left inside this window.
    view_.origin = {view_.pageRect.left - client.left, view_.pageRect.top - client.top};
    // The cached picture was scaled for the previous zoom, and this flag is what has it made
    // again.
    pageChanged_ = true;
}

// Edges round outwards so the result encloses the layer: a span from 1 to 3 at zoom 0.5 becomes 0
// to 2.
RECT ProjectEditWnd::PageToScreen(const RECT& r) const {
    const double z = view_.zoom;
    return {LONG(std::floor(r.left * z)) + view_.origin.x, LONG(std::floor(r.top * z)) + view_.origin.y,
            LONG(std::ceil(r.right * z)) + view_.origin.x, LONG(std::ceil(r.bottom * z)) + view_.origin.y};
}

// Rounding down stays correct left of and above the page: one pixel outside at zoom 2 gives -1,
// where a plain cast would give 0 and count as inside.
POINT ProjectEditWnd::ScreenToPage(POINT pt) const {
    return {LONG(std::floor((pt.x - view_.origin.x) / view_.zoom)),
            LONG(std::floor((pt.y - view_.origin.y) / view_.zoom))};
}

void ProjectEditWnd::repaint() {
    // No background erase is asked for, because PaintPageView covers the whole client area itself.
    if (hwnd_ && IsWindow(hwnd_))
        InvalidateRect(hwnd_, nullptr, FALSE);
}

void ProjectEditWnd::showMessage(int id, const char* argument) {
    // The id is kept even after the box is closed, so the last message can be looked up.
    lastMessage_ = id;
    const UINT style = id == kStringFileCannotOpen || id == GetProjectModuleNames().saveFailedString || id == 1622
                           ? MB_ICONSTOP
                           : MB_ICONEXCLAMATION;
    if (argument)
        ResLibrary::MessageBoxF(id, hwnd_, 51, style, argument);
    else
        ResLibrary::MessageBox(id, hwnd_, 51, style);
}

bool ProjectEditWnd::isPlacedPhoto(int index) const {
    return IsPhotoSlotLayer(page_, index) && !IsSlotEmpty(page_, layers_.get(), index);
}

// ---- placing photos ----

int ProjectEditWnd::PlacePhoto(const char* path, int slot, int fit, int withUndo, int sourceLayer) {
    if (!page_ || !path || !*path)
        return 0;
    // The photo is opened and prepared completely before the slot is touched, so an unreadable
    // file costs neither the old picture nor an undo step.
    HGLOBAL image = OrloOpenFileAsImage(path, 0, nullptr);
    if (!image) {
        showMessage(kStringFileCannotOpen, path);
        return 0;
    }
    HGLOBAL picture = nullptr, mask = nullptr;
    int used = sourceLayer;
    const bool took = takePicture(image, sourceLayer, &picture, &mask, &used);
    // The file can go at once: takePicture has copied, merged or detached what is needed.
    OrloImageDelete(image);
    // Has to be read before the conversion, after which a grey picture has 24 bits and can no
    // longer be told apart.
    const bool grey = took && bitCount(picture) == 8;
    if (took && !makeTrueColour(&picture)) {
        freeDib(picture);
        picture = nullptr;
    }
    if (grey && picture) {
        // A grey picture shows whole.
        freeDib(mask);
        const SIZE s = dibSize(OrloFieldFromHandle(picture));
        mask = opaqueMask(s.cx, s.cy);
    }
    // A colour picture without a mask fails here too, since FitPhotoToSlot needs both.
    if (!took || !picture || !mask) {
        freeDib(picture);
        freeDib(mask);
        return 0;
    }
    if (withUndo) {
        // The step must capture the slot before FitPhotoToSlot frees its pictures.
        RecordStep(slot, kStepReplacedFile);
        CommitStep();
    }
    // A result of 0 means the two handles were not taken over and are still ours.
    if (!FitPhotoToSlot(picture, mask, slot, fit)) {
        freeDib(picture);
        freeDib(mask);
        return 0;
    }
    // FitPhotoToSlot used the active layer for a negative slot, so the node of that same layer is
    // updated.
    if (slot < 0)
        slot = CurrentLayer();
    if (LayerInfoNode* n = node(slot)) {
        std::snprintf(n->sourcePath, sizeof n->sourcePath, "%s", path);
        n->sourceLayer = used;
    }
    // The slot is no longer empty once its node names the photo.
    UpdateSelection(0);
    return 1;
}

// On success picture and mask belong to the layer's node or have been freed; on failure they
// remain with the caller. The layer itself shows separate copies, scaled where needed.
int ProjectEditWnd::FitPhotoToSlot(HGLOBAL picture, HGLOBAL mask, int slot, int fit) {
    if (!picture || !mask)
        return 0;
    HGLOBAL shown = nullptr, shownMask = nullptr;
    {
        PageLock p(page_);
        if (!p)
            return 0;
        // A slot outside the page falls back to the active layer.
        if (slot < 0 || slot >= p.count())
            slot = p->activeLayer;
        if (slot < 0 || slot >= p.count())
            return 0;
        tagLAYER& l = p->layers[slot];
        const SIZE old = dibSize(l.image);
        int fx = 0, fy = 0, fw = 0, fh = 0;
        // The fifth field of the layer name may carry the frame rectangle.
        const bool framed = ParseSlotRect(SplitLayerName(l.name)[4], &fx, &fy, &fw, &fh);
        // A frame side below 1 or not smaller than the page is replaced by the side of the picture
        // now in the slot.
        if (fw < 1 || fw >= p->width)
            fw = old.cx;
        if (fh < 1 || fh >= p->height)
            fh = old.cy;
        const SIZE photo = dibSize(OrloFieldFromHandle(picture));
        // A page background always covers the page from its corner, whatever
        // the size of the file put into it.
        const bool background = fit && IsBackgroundName(l.name);
        double s = 1;
        SIZE size{};
        if (background ? !CoverPageScale(photo.cx, photo.cy, p->width, p->height, &s, &size)
                       : !FitPhotoScale(photo.cx, photo.cy, fw, fh, fit != 0, &s, &size))
            return 0;
        const bool resized = size.cx != photo.cx || size.cy != photo.cy;
        shown = resized ? OrloDibResample(picture, size.cx, size.cy, 1) : OrloDibDuplicate(picture);
        shownMask = fit && resized ? OrloDibResample(mask, size.cx, size.cy, 1) : OrloDibDuplicate(mask);
        // Both copies must exist before the old pictures are freed below, so a failure leaves the
        // slot as it was.
        if (!shown || !shownMask) {
            freeDib(shown);
            freeDib(shownMask);
            return 0;
        }
        // Centre on the frame, or on the previous picture; in 64 bits, the
        // frame comes from the file.
        const int64_t cx = framed ? int64_t(fx) * 2 + fw : int64_t(l.x) * 2 + old.cx;
        // These are doubled centres, which avoids losing half pixels: a frame at 100 with width 50
        // gives 250, and a photo 30 wide then starts at (250 - 30) / 2 = 110.
        const int64_t cy = framed ? int64_t(fy) * 2 + fh : int64_t(l.y) * 2 + old.cy;
        freeDib(OrloHandleFromField(l.image));
        freeDib(OrloHandleFromField(l.mask));
        l.image = OrloFieldFromHandle(shown);
        l.mask = OrloFieldFromHandle(shownMask);
        l.visible = 1;
        // Without fit neither branch applies, and the layer keeps its position.
        if (background) {
            l.x = 0;
            l.y = 0;
        } else if (fit) {
            // Staying within half the int range leaves room for adding a picture size later
            // without overflow.
            l.x = int(std::clamp<int64_t>((cx - size.cx) / 2, INT32_MIN / 2, INT32_MAX / 2));
            l.y = int(std::clamp<int64_t>((cy - size.cy) / 2, INT32_MIN / 2, INT32_MAX / 2));
        }
        if (LayerInfoNode* n = node(slot)) {
            LayerInfoList::ResetLayerTransform(n);
            n->zoom = s;
            // The node keeps the unscaled picture, so later zooms and turns can start from the
            // original instead of from an already resampled copy.
            n->SetSource(picture, mask);
        } else {
            freeDib(picture);
            freeDib(mask);
        }
    }
    pageChanged_ = true;
    UpdateSelection(0);
    repaint();
    return 1;
}

int ProjectEditWnd::InsertLayer(const tagLAYER& layer, int position, int withUndo) {
    if (!page_ || !layers_)
        return -1;
    // With a result of -1 the layer's handles still belong to the caller.
    const int index = InsertImageLayer(layer, page_, position);
    if (index < 0)
        return -1;
    layers_->InsertAt("", 0, nodePosition(index));
    SetCurrentLayer(index);
    if (withUndo) {
        // Here the step follows the change, as it names a layer that did not exist before the
        // insertion.
        RecordStep(index, kStepInserted);
        CommitStep();
    }
    pageChanged_ = true;
    return index;
}

int ProjectEditWnd::InsertFileLayer(int sourceLayer, const char* path, int position, int withUndo, int cascade) {
    if (!page_ || !path || !*path)
        return -1;
    {
        PageLock p(page_);
        // The layer limit is checked before the file is opened, which saves loading a picture that
        // has no room.
        if (!p || p.count() >= kOrloMaxLayers) {
            showMessage(kStringMaximumLayers);
            return -1;
        }
    }
    HGLOBAL image = OrloOpenFileAsImage(path, 0, nullptr);
    if (!image)
        return -1;
    tagLAYER slot{};
    int used = sourceLayer;
    {
        PageLock src(image);
        const int count = src.count();
        if (count == 1) {
            slot = src->layers[0];
            // The copied struct now holds these handles. Left in the source, they would be freed
            // by OrloImageDelete below.
            src->layers[0].image = src->layers[0].mask = src->layers[0].text = 0;
            used = 0;
        } else if (count > 1 && sourceLayer >= 0 && sourceLayer < count) {
            slot = src->layers[sourceLayer];
            src->layers[sourceLayer].image = src->layers[sourceLayer].mask = src->layers[sourceLayer].text = 0;
        } else if (count > 1) {
            // With several layers and no valid choice the whole file is merged. A failed merge
            // leaves an empty struct, whose null picture is caught after the file is closed.
            if (OrloLayerMerge(image, &slot, 0) != 0)
                slot = tagLAYER{};
            slot.visible = 1;
            std::snprintf(slot.name, sizeof slot.name, "%s", "Layer");
            used = -1;
        }
    }
    OrloImageDelete(image);
    HGLOBAL picture = OrloHandleFromField(slot.image);
    if (!picture || !makeTrueColour(&picture)) {
        freeDib(picture);
        freeDib(OrloHandleFromField(slot.mask));
        return -1;
    }
    // The conversion may have replaced the picture and freed the old one, so the field has to be
    // written again.
    slot.image = OrloFieldFromHandle(picture);
    // A negative position means the place of the current layer, or the front if there is none.
    if (position < 0)
        position = std::max(0, CurrentLayer());
    const int index = InsertImageLayer(slot, page_, position);
    if (index < 0) {
        freeDib(picture);
        freeDib(OrloHandleFromField(slot.mask));
        showMessage(kStringMaximumLayers);
        return -1;
    }
    // The path and the layer used go into the new node, so that the list tells where the picture
    // came from.
    layers_->InsertAt(path, used, nodePosition(index));
    SetCurrentLayer(index);
    if (IsClipArtScreenOpen())
        sizeClipArt(index, cascade);
    if (withUndo) {
        RecordStep(index, kStepInserted);
        CommitStep();
    }
    pageChanged_ = true;
    UpdateSelection(0);
    repaint();
    return index;
}

int ProjectEditWnd::ZoomSlotPhoto(const RECT& screenRect, int withUndo) {
    const int index = CurrentLayer();
    // Without a page the index is -1 and node() gives null, so the layer access below is not
    // reached.
    if (!node(index))
        return 0;
    SIZE pic{};
    {
        PageLock p(page_);
        pic = dibSize(p->layers[index].image);
    }
    if (pic.cx <= 0 || pic.cy <= 0)
        return 0;
    const double nw = (screenRect.right - screenRect.left) / view_.zoom;
    const double nh = (screenRect.bottom - screenRect.top) / view_.zoom;
    // One factor serves both sides, so the proportions hold: a 200x100 picture in a 300x120
    // rectangle grows by max(1.2, 1.5) = 1.5.
    const double d = std::max(nh / pic.cy, nw / pic.cx);
    // A factor from 0.99 to 1 is treated as no change, which spares the picture a needless
    // resampling.
    if ((d >= 0.99 && d <= 1) || !scaleLayer(index, d, withUndo, nw, nh))
        return 0;
    {
        PageLock p(page_);
        tagLAYER& l = p->layers[index];
        const SIZE now = dibSize(l.image);
        l.x = int(std::floor((screenRect.left - view_.origin.x) / view_.zoom));
        // The rectangle's top becomes a distance from the page's bottom: on a page 1000 high, a
        // picture 300 high whose top is at 200 gets y = 500. The size must be the one after
        // scaling.
        l.y = int(p->height - std::floor((screenRect.top - view_.origin.y) / view_.zoom) - now.cy);
    }
    pageChanged_ = true;
    UpdateSelection(1);
    repaint();
    return 1;
}

int ProjectEditWnd::RotateSlotPhoto(int degrees) {
    const int index = CurrentLayer();
    LayerInfoNode* n = node(index);
    if (!n)
        return 0;
    {
        PageLock p(page_);
        tagLAYER& l = p->layers[index];
        // The first turn of a layer without a stored source keeps a copy of what it shows. Later
        // turns start from that copy, so quality loss does not build up.
        if (!n->sourcePicture)
            n->SetSource(OrloDibDuplicate(OrloHandleFromField(l.image)),
                         l.mask ? OrloDibDuplicate(OrloHandleFromField(l.mask)) : nullptr);
        // Work is done on a trial node, so a failed transformation leaves the real one unchanged.
        LayerInfoNode trial = {};
        trial.zoom = n->zoom;
        trial.mirrored = n->mirrored;
        // degrees is the new angle, not an addition to the old one, and is brought into 0 to 359:
        // -90 becomes 270 and 450 becomes 90.
        trial.rotation = ((degrees % 360) + 360) % 360;
        HGLOBAL shown = nullptr, shownMask = nullptr;
        if (!TransformLayerDib(trial, n->sourcePicture, n->sourceMask, &shown, &shownMask))
            return 0;
        // Recorded after the transformation has succeeded but before the layer's pictures are
        // swapped.
        RecordStep(index, kStepModified);
        CommitStep();
        n->rotation = trial.rotation;
        const SIZE before = dibSize(l.image);
        freeDib(OrloHandleFromField(l.image));
        freeDib(OrloHandleFromField(l.mask));
        l.image = OrloFieldFromHandle(shown);
        l.mask = OrloFieldFromHandle(shownMask);
        const SIZE after = dibSize(l.image);
        // The centre stays put: turning 400x200 into 200x400 moves x by +100 and y by -100.
        l.x -= (after.cx - before.cx) / 2;
        l.y -= (after.cy - before.cy) / 2;
    }
    pageChanged_ = true;
    UpdateSelection(0);
    repaint();
    return 1;
}

int ProjectEditWnd::PlaceDroppedFiles(const std::vector<std::string>& paths) {
    // A project file anywhere in the drop takes precedence, and the other files are then not
    // placed. Its path is stored before the parent is told, so the parent can fetch it while
    // handling the message.
    for (const std::string& p : paths)
        if (hasExtension(p.c_str(), ".prj")) {
            droppedProject_ = p;
            if (HWND parent = hwnd_ ? GetParent(hwnd_) : nullptr)
                SendMessageA(parent, 302, 0, 0);
            return 0;
        }
    int placed = 0;
    // One group covers the whole drop, so its photos are undone together.
    BeginUndoGroup();
    for (const std::string& p : paths) {
        // The search starts at the current layer, so a file that cannot be placed leaves its slot
        // for the next one. Files left over once the slots run out are dropped.
        const int slot = SelectNextEmptySlot();
        if (slot < 0)
            break;
        if (PlacePhoto(p.c_str(), slot, 1, 1, -1))
            ++placed;
    }
    UpdateSelection(0);
    return placed;
}

// ---- layer operations ----

int ProjectEditWnd::RemoveLayer(int index, int withUndo) {
    {
        PageLock p(page_);
        // The last remaining layer cannot be removed.
        if (!p || p.count() <= 1 || index < 0 || index >= p.count())
            return 0;
    }
    if (withUndo) {
        // Must come before the removal, while the layer and its node still exist to be recorded.
        RecordStep(index, kStepRemoved);
        CommitStep();
    }
    RemoveImageLayer(page_, index);
    if (layers_ && layers_->SetCurrent(nodePosition(index)))
        layers_->RemoveCurrentNode();
    // The layer that moves into the gap is selected, or the new last one: after removing index 4
    // of 5 layers, min(4, 3) gives 3.
    SetCurrentLayer(std::min(index, std::max(0, [&] {
                                 PageLock p(page_);
                                 return p.count() - 1;
                             }())));
    pageChanged_ = true;
    UpdateSelection(0);
    UpdateFrameOptions();
    repaint();
    return 1;
}

int ProjectEditWnd::RemoveCurrent() {
    const int index = CurrentLayer();
    if (index < 0)
        return 0;
    char name[kLayerNameSize] = {};
    {
        PageLock p(page_);
        // The name is copied because the layer may be gone when it is used below. Leaving out the
        // last byte keeps the terminator.
        std::memcpy(name, p->layers[index].name, sizeof name - 1);
    }
    if (isProtectedName(name)) {
        showMessage(kStringOnlyTextOrClipRemovable);
        return 0;
    }
    BeginUndoGroup();
    if (IsPhotoSlotName(name)) {
        if (!isPlacedPhoto(index))
            return 0;
        // Reset: the layout's sample of this slot goes back in.
        BeginUndoGroup();
        const int number = SlotNumberOf(name);
        // The slot's mask layer still names the layout file, as LoadPage gave that path to the
        // non-text layers, whereas the slot's own node now names the photo.
        const int maskIndex = FindMask(page_, number);
        LayerInfoNode* maskNode = node(maskIndex);
        std::string layout = maskNode ? maskNode->sourcePath : "";
        int sampleLayer = -1;
        if (HGLOBAL layoutPage = layout.empty() ? nullptr : OrloLoadVlfFileAsImage(layout.c_str())) {
            // Only the layer number is needed here; PlacePhoto opens the layout again to take the
            // picture.
            sampleLayer = FindPhotoSlot(layoutPage, number);
            OrloImageDelete(layoutPage);
        }
        if (sampleLayer < 0 || !PlacePhoto(layout.c_str(), index, 1, 1, sampleLayer))
            return 0;
        // A frame or edge belonging to the slot sits two layers before it and goes along with the
        // photo.
        const LayerInfoNode* deco = node(index - 2);
        if (index >= 2 && deco && (IsFramePath(deco->sourcePath) || IsEdgePath(deco->sourcePath)) &&
            !IsPhotoSlotLayer(page_, index - 2)) {
            RemoveLayer(index - 2, 1);
            // The removal moved the slot up by one: with the slot at 5 and its frame at 3, the
            // slot is now at 4.
            SetCurrentLayer(index - 1);
        }
        SelectNextPhotoSlot();
        return 1;
    }
    // Read before the removal, since it decides what is selected afterwards: the next caption for
    // a caption, the next visible layer for others.
    const bool caption = IsCaptionName(name) != 0;
    RemoveLayer(index, 1);
    if (caption)
        SelectNextCaption();
    else
        SelectNextVisibleLayer();
    return 1;
}

namespace {

bool isSlotFamily(HGLOBAL page, int index) {
    PageLock p(page);
    // An index outside the page counts as belonging to a slot. Callers can therefore test index +
    // 1 without knowing whether it exists and are refused at the end of the page.
    if (!p || index < 0 || index >= p.count())
        return true;
    const char* n = p->layers[index].name;
    return IsPhotoSlotName(n) || IsCaptionName(n) || IsMaskName(n);
}

bool isBackgroundLayer(HGLOBAL page, int index) {
    PageLock p(page);
    // Invalid indexes count as background for the same reason.
    return !p || index < 0 || index >= p.count() || IsBackgroundName(p->layers[index].name);
}

void swapLayers(HGLOBAL page, int a, int b) {
    PageLock p(page);
    // Whole structs change places, so picture and mask handles move with their layer and nothing
    // is copied or freed. Both indexes must be valid.
    std::swap(p->layers[a], p->layers[b]);
}

}  // namespace

int ProjectEditWnd::CanBringForward() const {
    const int a = CurrentLayer();
    // Index 0 is already in front, so the test asks for more than 0.
    return a > 0 && !isSlotFamily(page_, a) ? 1 : 0;
}

int ProjectEditWnd::CanSendBack() const {
    const int a = CurrentLayer();
    if (a < 0 || isSlotFamily(page_, a) || isBackgroundLayer(page_, a))
        return 0;
    // The neighbour is tested as well, so that a layer does not slip behind a slot group or the
    // background.
    return !isSlotFamily(page_, a + 1) && !isBackgroundLayer(page_, a + 1) ? 1 : 0;
}

int ProjectEditWnd::BringForward(int index, int withUndo) {
    // A negative index stands for the current layer.
    if (index < 0)
        index = CurrentLayer();
    if (index <= 0 || isSlotFamily(page_, index) || !layers_)
        return 0;
    if (withUndo) {
        RecordStep(index, kStepMovedUp);
        CommitStep();
    }
    swapLayers(page_, index, index - 1);
    // MoveCurrentUp acts on the list's current node, so that one has to be set first, or the list
    // and the page would no longer match.
    layers_->SetCurrent(nodePosition(index));
    layers_->MoveCurrentUp();
    // The selection follows the layer to its new index.
    SetCurrentLayer(index - 1);
    pageChanged_ = true;
    UpdateSelection(0);
    repaint();
    return 1;
}

int ProjectEditWnd::SendBack(int index, int withUndo) {
    if (index < 0)
        index = CurrentLayer();
    // These are the conditions of CanSendBack, repeated because the index can come from the caller
    // instead of the selection.
    if (index < 0 || isSlotFamily(page_, index) || isBackgroundLayer(page_, index) ||
        isSlotFamily(page_, index + 1) || isBackgroundLayer(page_, index + 1) || !layers_)
        return 0;
    if (withUndo) {
        RecordStep(index, kStepMovedDown);
        CommitStep();
    }
    swapLayers(page_, index, index + 1);
    layers_->SetCurrent(nodePosition(index));
    layers_->MoveCurrentDown();
    SetCurrentLayer(index + 1);
    pageChanged_ = true;
    UpdateSelection(0);
    repaint();
    return 1;
}

int ProjectEditWnd::NudgeLayer(UINT vk) {
    const int index = CurrentLayer();
    if (index < 0)
        return 0;
    {
        PageLock p(page_);
        const char* n = p->layers[index].name;
        // Captions, backgrounds and masks keep the place the layout gave them.
        if (IsCaptionName(n) || IsBackgroundName(n) || IsMaskName(n))
            return 0;
    }
    // An empty slot shows a hint and has no photo to move.
    if (IsPhotoSlotLayer(page_, index) && IsSlotEmpty(page_, layers_.get(), index))
        return 0;
    PageLock p(page_);
    tagLAYER& l = p->layers[index];
    const SIZE s = dibSize(l.image);
    int dx = 0, dy = 0;
    switch (vk) {
    // At least 10 pixels stay on the page: a layer 200 wide stops at x = -190. Up adds to y
    // because y counts from the bottom.
    case VK_LEFT: dx = l.x > 10 - s.cx ? -1 : 0; break;
    case VK_RIGHT: dx = l.x < p->width - 10 ? 1 : 0; break;
    case VK_UP: dy = l.y < p->height - 10 ? 1 : 0; break;
    case VK_DOWN: dy = l.y > 10 - s.cy ? -1 : 0; break;
    default: return 0;
    }
    // The first step of a run of arrow keys records one undo step, and the repeats of a held key
    // add none until EndNudgeRun.
    if (!nudging_) {
        nudging_ = true;
        BeginUndoGroup();
        RecordStep(index, kStepModified);
        CommitStep();
    }
    l.x += dx;
    l.y += dy;
    pageChanged_ = true;
    // At the limit nothing moves, and 0 tells OnKeyDown to skip the repaint.
    return dx || dy ? 1 : 0;
}

void ProjectEditWnd::EndNudgeRun() {
    if (!nudging_)
        return;
    nudging_ = false;
    pageChanged_ = true;
    UpdateSelection(0);
    repaint();
}

// ---- selection ----

int ProjectEditWnd::selectWhere(int from, bool wrap, bool (*test)(const ProjectEditWnd&, int)) {
    // Tests layers starting with from itself and selects the first that passes. With wrap, five
    // layers and from = 3, the order is 3, 4, 0, 1, 2; without it the search ends at the last
    // layer. from must not be negative.
    int count = 0;
    {
        PageLock p(page_);
        count = p.count();
    }
    // A page with fewer than two layers offers no choice, and the selection is left alone.
    if (count < 2)
        return -1;
    for (int k = 0; k < count; ++k) {
        const int i = wrap ? (from + k) % count : from + k;
        if (i >= count)
            break;
        if (!IsUnselectableLayer(page_, layers_.get(), i) && test(*this, i)) {
            SetCurrentLayer(i);
            UpdateSelection(0);
            repaint();
            return i;
        }
    }
    return -1;
}

int ProjectEditWnd::SelectNextLayer() {
    // Starting one past the current layer makes repeated Tab presses advance. The current layer
    // comes last, so it is found again if no other fits.
    const int from = CurrentLayer() + 1;
    const int found = selectWhere(from, true, [](const ProjectEditWnd& w, int i) {
        PageLock p(w.page_);
        return p->layers[i].image != 0;
    });
    if (hwnd_)
        UserWnd::SetFocus();
    return found;
}

// Unlike its neighbours this returns no index: 1 for found, 0 for none, -1 for no page or a start
// past the end. It does not refresh the tracker or repaint.
int ProjectEditWnd::SelectNextSlot(int after) {
    PageLock p(page_);
    if (!p || after >= p.count())
        return -1;
    for (int i = std::max(0, after + 1); i < p.count(); ++i)
        if (IsPhotoSlotName(p->layers[i].name)) {
            p->activeLayer = i;
            if (layers_)
                layers_->SetCurrent(nodePosition(i));
            return 1;
        }
    return 0;
}

int ProjectEditWnd::SelectNextEmptySlot() {
    int count = 0;
    {
        PageLock p(page_);
        count = p.count();
    }
    // The search does not wrap, so slots before the current layer are not considered. A hidden
    // slot counts as free even if it holds a photo.
    for (int i = std::max(0, CurrentLayer()); i < count; ++i)
        if (IsPhotoSlotLayer(page_, i) && (IsSlotEmpty(page_, layers_.get(), i) || !IsLayerVisible(page_, i))) {
            SetCurrentLayer(i);
            return i;
        }
    return -1;
}

int ProjectEditWnd::SelectFirstSlot() {
    const int i = FindFirstPhotoSlot(page_);
    if (i >= 0) {
        SetCurrentLayer(i);
        UpdateSelection(0);
    }
    return i;
}

int ProjectEditWnd::SelectNextCaption() {
    const int found = selectWhere(std::max(0, CurrentLayer()), true, [](const ProjectEditWnd& w, int i) {
        PageLock p(w.page_);
        return IsCaptionName(p->layers[i].name) && p->layers[i].visible;
    });
    // Without a visible caption the search moves on to the photo slots.
    return found >= 0 ? found : SelectNextPhotoSlot();
}

int ProjectEditWnd::SelectNextPhotoSlot() {
    const int from = std::max(0, CurrentLayer());
    // A visible slot with a photo is preferred, then a visible slot without one, and finally the
    // next layer with a picture. The lambdas capture nothing, because the test is passed as a
    // plain function pointer.
    int found = selectWhere(from, true, [](const ProjectEditWnd& w, int i) {
        return w.isPlacedPhoto(i) && IsLayerVisible(w.page_, i);
    });
    if (found < 0)
        found = selectWhere(from, true, [](const ProjectEditWnd& w, int i) {
            return IsPhotoSlotLayer(w.page_, i) && IsLayerVisible(w.page_, i);
        });
    return found >= 0 ? found : SelectNextLayer();
}

int ProjectEditWnd::SelectNextVisibleLayer() {
    return selectWhere(std::max(0, CurrentLayer()), true,
                       [](const ProjectEditWnd& w, int i) { return IsLayerVisible(w.page_, i) != 0; });
}

int ProjectEditWnd::SelectLayerAt(POINT windowPoint) {
    const POINT pt = ScreenToPage(windowPoint);
    if (!page_)
        return -1;
    int found = OrloLayerFromPoint(page_, &pt, 0);
    // If the library finds nothing selectable, the bounding rectangles are tried from the front.
    // The last layer is left out of this second search.
    if (found < 0 || IsUnselectableLayer(page_, layers_.get(), found)) {
        found = -1;
        int count = 0;
        {
            PageLock p(page_);
            count = p.count();
        }
        for (int i = 0; i + 1 < count && found < 0; ++i) {
            RECT b{};
            if (!IsUnselectableLayer(page_, layers_.get(), i) && GetLayerBounds(page_, &b, i) && PtInRect(&b, pt))
                found = i;
        }
    }
    // Clicking the selected layer again changes nothing, so the tracker and window are not
    // refreshed.
    if (found >= 0 && found != CurrentLayer()) {
        SetCurrentLayer(found);
        UpdateSelection(0);
        repaint();
    }
    return found;
}

// Must be called after a layer, the zoom or the origin has changed, as the tracker keeps its own
// rectangle in window pixels.
void ProjectEditWnd::UpdateSelection(int withAspect) {
    const int index = CurrentLayer();
    bool wanted = index >= 0 && IsLayerVisible(page_, index) && !isBackgroundLayer(page_, index);
    if (wanted) {
        PageLock p(page_);
        const char* n = p->layers[index].name;
        // Captions and empty slots can be current but get no tracker, so they cannot be dragged.
        if (IsCaptionName(n) || (IsPhotoSlotName(n) && IsSlotEmpty(page_, layers_.get(), index)))
            wanted = false;
    }
    // Photo options depend on a placed photo and not on the tracker.
    const bool photoOptions = index >= 0 && IsLayerVisible(page_, index) && isPlacedPhoto(index);
    RECT bounds{};
    if (!wanted || !GetLayerBounds(page_, &bounds, index)) {
        tracker_.reset();
        refreshControls(photoOptions, false);
        return;
    }
    refreshControls(photoOptions, true);
    const RECT screen = PageToScreen(bounds);
    if (!tracker_) {
        RECT client{0, 0, 0, 0};
        if (hwnd_)
            ::GetClientRect(hwnd_, &client);
        // The huge margin lets the tracker's rectangle reach far beyond the window, where zoomed
        // or dragged layers may lie.
        InflateRect(&client, 65535, 65535);
        tracker_ = std::make_unique<SlotTracker>(&screen, &client, 210u);
        tracker_->SetOwner(this);
    }
    tracker_->SetTrackerRect(&screen);
    // The height test prevents a division by zero.
    if (withAspect && bounds.bottom > bounds.top)
        tracker_->SetRatio(double(bounds.right - bounds.left) / (bounds.bottom - bounds.top));
    const LayerInfoNode* n = node(index);
    // The tracker's angle runs opposite to the node's rotation and is in radians, hence the minus
    // sign and the factor.
    tracker_->SetAngle(n ? -n->rotation * kTrackRadiansPerDegree : 0);
}

// ---- the window ----

namespace {

constexpr UINT_PTR kAutoScrollTimer = 125;
constexpr UINT kAutoScrollPeriod = 400;

// The message map stores plain functions that take a UserWnd. The cast in these wrappers holds
// because the table below is used by this class's own map.
LRESULT callDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ProjectEditWnd*>(s)->OnLButtonDown(w, l); }
LRESULT callMove(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ProjectEditWnd*>(s)->OnMouseMove(w, l); }
LRESULT callUp(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ProjectEditWnd*>(s)->OnLButtonUp(w, l); }
LRESULT callCursor(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ProjectEditWnd*>(s)->OnSetCursor(w, l); }
LRESULT callKeyDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ProjectEditWnd*>(s)->OnKeyDown(w, l); }
LRESULT callKeyUp(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ProjectEditWnd*>(s)->OnKeyUp(w, l); }
LRESULT callTimer(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ProjectEditWnd*>(s)->OnAutoScroll(w, l); }
LRESULT callDrop(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ProjectEditWnd*>(s)->OnDropFiles(w, l); }
LRESULT callDouble(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ProjectEditWnd*>(s)->OnDoubleClick(w, l); }

const MessageMapEntry kEditEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONDOWN, callDown},
    {kMapHandler, WM_MOUSEMOVE, callMove},
    {kMapHandler, WM_LBUTTONUP, callUp},
    {kMapHandler, WM_SETCURSOR, callCursor},
    {kMapHandler, WM_KEYDOWN, callKeyDown},
    {kMapHandler, WM_TIMER, callTimer},
    {kMapHandler, WM_KEYUP, callKeyUp},
    {kMapHandler, WM_DROPFILES, callDrop},
    {kMapHandler, WM_LBUTTONDBLCLK, callDouble},
    {kMapEnd, 0, nullptr},
};

}  // namespace

// Messages missing from the table go on to the base class map.
const MessageMap ProjectEditWnd::messageMap = {&UserWnd::messageMap, kEditEntries};
const MessageMap* ProjectEditWnd::GetMessageMap() const { return &messageMap; }

HWND ProjectEditWnd::CreateView(HWND parent, const RECT* rect, HBRUSH background) {
    instance_ = GetModuleInstance();
    RegisterClass("PROJECTEDITWND", "", rect, 139, instance_, background);
    HWND h = UserWnd::Create("PROJECTEDITWND", "", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, rect, instance_, parent,
                             nullptr, background);
    if (h) {
        // The page lies over the workspace's skin controls, and a new child goes below them.
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        DragAcceptFiles(h, TRUE);
    }
    return h;
}

LRESULT ProjectEditWnd::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CANCELMODE) {
        // Releasing the capture makes Windows send WM_CAPTURECHANGED, and the branch below then
        // cancels a running drag.
        if (GetCapture() == hwnd)
            ::ReleaseCapture();
        return 0;
    }
    if (msg == WM_CAPTURECHANGED && pressedHit_ == kTrackMiddle && HWND(lParam) != hwnd) {
        // A body drag that lost the mouse ends where it started.
        if (tracker_ && tracker_->HasOutline())
            tracker_->DrawTrackerRect(hwnd, dragRect_);
        if (timerOn_)
            KillTimer(hwnd, kAutoScrollTimer);
        // With pressedHit_ reset, a later button release finds no drag and leaves the layer where
        // it was.
        timerOn_ = false;
        pressedHit_ = -2;
        clickSelect_ = false;
        return 0;
    }
    return UserWnd::DefProc(hwnd, msg, wParam, lParam);
}

int ProjectEditWnd::Draw(HDC dc, const PAINTSTRUCT*) {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // Painting also clears pageChanged_, so the cached picture is not rebuilt for a mere repaint.
    PaintPageView(dc, client, page_, view_, &pageChanged_, nullptr);
    if (hoveredSlot_ == kHoverOutside)
        DrawCurrentOutline(dc);
    // The tracker is drawn last so that its handles lie on top of the page.
    if (tracker_)
        tracker_->Draw(dc);
    return 1;
}

POINT ProjectEditWnd::Overflow() const {
    PageLock p(page_);
    RECT client{};
    if (hwnd_)
        ::GetClientRect(hwnd_, &client);
    if (!p)
        return {0, 0};
    // Tells how far the zoomed page reaches beyond the window: 1000 pixels at zoom 1.5 in a window
    // 800 wide give 700. A page that fits gives 0.
    return {LONG(std::max<double>(0, std::floor(p->width * view_.zoom) - client.right)),
            LONG(std::max<double>(0, std::floor(p->height * view_.zoom) - client.bottom))};
}

int ProjectEditWnd::PanBy(int dx, int dy) {
    const POINT over = Overflow();
    const POINT before = view_.origin;
    // The origin stays between -overflow and 0, so no gap opens at an edge, and a page that fits
    // is held at 0.
    view_.origin.x = std::clamp<LONG>(view_.origin.x + dx, -over.x, 0);
    view_.origin.y = std::clamp<LONG>(view_.origin.y + dy, -over.y, 0);
    // Returning 0 at the limit lets OnAutoScroll leave its outline alone.
    if (before.x == view_.origin.x && before.y == view_.origin.y)
        return 0;
    UpdateSelection(0);
    repaint();
    return 1;
}

int ProjectEditWnd::HitTestMargin(POINT pt) const {
    RECT client{};
    if (hwnd_)
        ::GetClientRect(hwnd_, &client);
    const bool above = pt.y < client.top, below = pt.y >= client.bottom;
    const bool left = pt.x < client.left, right = pt.x >= client.right;
    // Sides are numbered 1 to 4 for above, below, left and right. Corners are 5 to 8, upper before
    // lower and left before right, and 0 means inside.
    if (above)
        return left ? 5 : right ? 6 : 1;
    if (below)
        return left ? 7 : right ? 8 : 2;
    return left ? 3 : right ? 4 : 0;
}

int ProjectEditWnd::AutoScrollStep(int zone) {
    const POINT over = Overflow();
    // A tick covers a fifteenth of the overflow, so 700 pixels move by 47. The added 1 keeps a
    // small overflow from giving a step of 0.
    const int sx = over.x / 15 + 1, sy = over.y / 15 + 1;
    int dx = 0, dy = 0;
    // A pointer above the window moves the page down, which brings its upper part into view.
    if (zone == 1 || zone == 5 || zone == 6)
        dy = sy;
    if (zone == 2 || zone == 7 || zone == 8)
        dy = -sy;
    if (zone == 3 || zone == 5 || zone == 7)
        dx = sx;
    if (zone == 4 || zone == 6 || zone == 8)
        dx = -sx;
    return PanBy(dx, dy);
}

LRESULT ProjectEditWnd::OnAutoScroll(WPARAM id, LPARAM) {
    if (id != kAutoScrollTimer)
        return 0;
    POINT pt{};
    // A timer message carries no mouse position, so the pointer is asked for.
    GetCursorPos(&pt);
    ScreenToClient(hwnd_, &pt);
    const POINT before = view_.origin;
    if (AutoScrollStep(HitTestMargin(pt)) && tracker_ && tracker_->HasOutline()) {
        // The outline follows the page.
        tracker_->DrawTrackerRect(hwnd_, dragRect_);
        OffsetRect(&dragRect_, view_.origin.x - before.x, view_.origin.y - before.y);
        // The scrolled page is painted now, since a later paint would cover the outline drawn
        // next.
        UpdateWindow(hwnd_);
        tracker_->DrawTrackerRect(hwnd_, dragRect_);
    }
    return 0;
}

void ProjectEditWnd::beginPan(POINT pt) {
    panning_ = true;
    lastPoint_ = pt;
    // With the capture the pan goes on outside the window, until OnLButtonUp ends it.
    UserWnd::SetCapture();
    SetCursor(LoadCursorA(nullptr, IDC_HAND));
}

LRESULT ProjectEditWnd::OnLButtonDown(WPARAM, LPARAM lParam) {
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    pressPoint_ = lastPoint_ = pt;
    UserWnd::SetFocus();
    if (!page_)
        return 0;
    // The live key state also counts, because the key may have been pressed while another window
    // had the focus. Panning comes before the tracker, so it works over a selected layer too.
    if (spaceHeld_ || (GetKeyState(VK_SPACE) & 0x8000)) {
        beginPan(pt);
        return 0;
    }
    pressedHit_ = tracker_ ? tracker_->HitTestHandles(pt) : kTrackNone;
    if (pressedHit_ == kTrackMiddle) {
        dragRect_ = tracker_->Rect();
        bodyMoved_ = false;
        // A press on the selected layer is a click until the mouse moves. Released in place, it
        // selects whatever lies at that point.
        clickSelect_ = true;
        UserWnd::SetCapture();
        return 0;
    }
    if (pressedHit_ >= kTrackTopLeft && pressedHit_ <= kTrackRotate) {
        int kind = 0;
        // Resizing and turning are finished when Track returns, so the press is cleared at once
        // and no drag is left for the other mouse handlers.
        tracker_->Track(hwnd_, pt, &kind);
        pressedHit_ = -2;
        repaint();
        return 0;
    }
    pressedHit_ = -2;
    // A press outside the tracker selects immediately instead of waiting for the release.
    SelectLayerAt(pt);
    UpdateFrameOptions();
    return 0;
}

LRESULT ProjectEditWnd::OnMouseMove(WPARAM, LPARAM lParam) {
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (panning_) {
        PanBy(pt.x - lastPoint_.x, pt.y - lastPoint_.y);
        lastPoint_ = pt;
        return 0;
    }
    if (pressedHit_ != kTrackMiddle || !tracker_ || GetCapture() != hwnd_)
        return 0;
    // Windows also sends move messages when the pointer has not moved, and these must not turn a
    // click into a drag.
    if (pt.x == lastPoint_.x && pt.y == lastPoint_.y)
        return 0;
    clickSelect_ = false;
    bodyMoved_ = true;
    const bool outside = HitTestMargin(pt) != 0;
    // The timer starts once on leaving the window and scrolls even when the mouse is held still.
    // If it cannot be created, the flag stays false and the next move tries again.
    if (outside && !timerOn_)
        timerOn_ = SetTimer(hwnd_, kAutoScrollTimer, kAutoScrollPeriod, nullptr) != 0;
    else if (!outside && timerOn_) {
        KillTimer(hwnd_, kAutoScrollTimer);
        timerOn_ = false;
    }
    // Drawing the outline a second time at the same place takes it away, so the old rectangle has
    // to be used before it is shifted.
    if (tracker_->HasOutline())
        tracker_->DrawTrackerRect(hwnd_, dragRect_);
    OffsetRect(&dragRect_, pt.x - lastPoint_.x, pt.y - lastPoint_.y);
    tracker_->DrawTrackerRect(hwnd_, dragRect_);
    lastPoint_ = pt;
    return 0;
}

void ProjectEditWnd::endBodyDrag(POINT pt) {
    if (timerOn_)
        KillTimer(hwnd_, kAutoScrollTimer);
    timerOn_ = false;
    if (tracker_ && tracker_->HasOutline())
        tracker_->DrawTrackerRect(hwnd_, dragRect_);
    // Without movement the press was a click, and neither the layer nor the undo history is
    // touched.
    if (clickSelect_ || !bodyMoved_) {
        clickSelect_ = false;
        SelectLayerAt(pt);
        return;
    }
    const int index = CurrentLayer();
    BeginUndoGroup();
    // The layer has kept its old position during the drag, as only the outline moved, so the step
    // records the right place.
    RecordStep(index, kStepModified);
    CommitStep();
    {
        PageLock p(page_);
        if (p && index >= 0 && index < p.count()) {
            tagLAYER& l = p->layers[index];
            const SIZE s = dibSize(l.image);
            l.x = int(std::lround((dragRect_.left - view_.origin.x) / view_.zoom));
            // As in ZoomSlotPhoto the top edge is turned into a distance from the page's bottom,
            // here rounded to the nearest pixel.
            l.y = int(p->height - std::lround((dragRect_.top - view_.origin.y) / view_.zoom) - s.cy);
            ClampLayerPosition(*p.get(), l);
        }
    }
    pageChanged_ = true;
    UpdateSelection(0);
    repaint();
}

LRESULT ProjectEditWnd::OnLButtonUp(WPARAM, LPARAM lParam) {
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (panning_) {
        panning_ = false;
        if (GetCapture() == hwnd_)
            ::ReleaseCapture();
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return 0;
    }
    // Presses that were handled completely on the way down leave -2 here, so their release does
    // nothing.
    if (pressedHit_ != kTrackMiddle)
        return 0;
    pressedHit_ = -2;
    // The drag ends before the capture goes, so the capture notice finds nothing to cancel.
    endBodyDrag(pt);
    if (GetCapture() == hwnd_)
        ::ReleaseCapture();
    return 0;
}

LRESULT ProjectEditWnd::OnSetCursor(WPARAM, LPARAM lParam) {
    // Borders and scroll bars return 0 and are not given a cursor here.
    if (LOWORD(lParam) != HTCLIENT)
        return 0;
    POINT pt{};
    GetCursorPos(&pt);
    ScreenToClient(hwnd_, &pt);
    if (spaceHeld_ || panning_)
        SetCursor(LoadCursorA(nullptr, IDC_HAND));
    else
        SetCursor(tracker_ ? tracker_->CursorAt(pt) : LoadCursorA(nullptr, IDC_ARROW));
    // A result of 1 tells Windows that the cursor is set, which keeps the class cursor from
    // replacing it.
    return 1;
}

LRESULT ProjectEditWnd::OnKeyDown(WPARAM vk, LPARAM) {
    switch (vk) {
    case VK_TAB: SelectNextLayer(); break;
    case VK_SPACE:
        // The flag lets the next mouse press start a pan and keeps the hand cursor while the key
        // is down.
        spaceHeld_ = true;
        SetCursor(LoadCursorA(nullptr, IDC_HAND));
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        // A held arrow key repeats this message, so the layer moves one page pixel at a time and
        // the tracker follows.
        if (NudgeLayer(UINT(vk))) {
            UpdateSelection(0);
            repaint();
        }
        break;
    case VK_DELETE:
        // An installed runner takes over deletion completely and has to call RemoveCurrent itself
        // if that is wanted.
        if (deleteRunner_)
            deleteRunner_();
        else
            RemoveCurrent();
        break;
    default: break;
    }
    return 0;
}

LRESULT ProjectEditWnd::OnKeyUp(WPARAM vk, LPARAM) {
    if (vk == VK_SPACE) {
        spaceHeld_ = false;
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    } else if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) {
        // Ending the run on release makes the next arrow press a separate undo step.
        EndNudgeRun();
    }
    return 0;
}

LRESULT ProjectEditWnd::OnDropFiles(WPARAM wParam, LPARAM) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    std::vector<std::string> paths;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[520] = {};
        // A name that cannot be read is left out, and the remaining files are still used.
        if (DragQueryFileA(drop, i, path, sizeof path))
            paths.emplace_back(path);
    }
    // The handle is invalid from here on, which is why the names were copied first. It is released
    // before the runner, which may take long.
    DragFinish(drop);
    if (dropRunner_)
        dropRunner_(paths);
    else
        PlaceDroppedFiles(paths);
    return 0;
}
