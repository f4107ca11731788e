// Placing pictures on the open page beyond a plain photo file: photos handed
// over in memory, clip art sized to the page, scaling text and metafile
// layers, the edge or frame of a photo slot, moving a page to another layout,
// and the visibility of layers and captions.
#include "EditWnd_p.h"
#include "PageLock_p.h"
#include "dib/PackedDib.h"
#include "editing/MetafileShape.h"
#include "orlo/OrloDLL.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRaster.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/SlotTracker.h"
#include "project_engine/TextLayer.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

using namespace edit_wnd;

namespace {

bool g_clipArtScreenOpen = false;

constexpr int kMaxPointSize = 300;
// ChangeLayout tries the slot numbers 1 to 100; layers with higher numbers are left as they are.
constexpr int kLayoutSlots = 100;

bool fileExists(const char* path) {
    if (!path || !*path)
        return false;
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether the file's base name, without its extension, is "NoOption".
bool isNoOption(const char* path) {
    const char* base = std::strrchr(path, '\\');
    base = base ? base + 1 : path;
    const char* slash = std::strrchr(base, '/');
    base = slash ? slash + 1 : base;
    const char* dot = std::strrchr(base, '.');
    const std::size_t n = dot ? std::size_t(dot - base) : std::strlen(base);
    return n == 8 && strncasecmp(base, "NoOption", 8) == 0;
}

// Gives 0 for a null handle or one that cannot be locked, so a failed copy simply does not count
// as 8-bit.
int bitCount(HGLOBAL dib) {
    auto* bi = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
    if (!bi)
        return 0;
    const int bits = bi->biBitCount;
    GlobalUnlock(dib);
    return bits;
}

// The layer's picture and mask replaced by the pair given (taken over); the old ones freed.
void swapPictures(tagLAYER& l, HGLOBAL picture, HGLOBAL mask) {
    freeDib(OrloHandleFromField(l.image));
    freeDib(OrloHandleFromField(l.mask));
    l.image = OrloFieldFromHandle(picture);
    l.mask = OrloFieldFromHandle(mask);
}

// A copy of a layer with its own pictures and text; false when a copy failed.
bool copyLayer(const tagLAYER& from, tagLAYER* out) {
    *out = from;
    // The plain assignment also copied handles that still belong to the source layer. Clearing
    // them first means a failed copy leaves no shared handle behind in *out.
    out->image = out->mask = out->text = 0;
    HGLOBAL image = from.image ? OrloDibDuplicate(OrloHandleFromField(from.image)) : nullptr;
    HGLOBAL mask = from.mask ? OrloDibDuplicate(OrloHandleFromField(from.mask)) : nullptr;
    HGLOBAL text = from.text ? CloneTextObject(OrloHandleFromField(from.text)) : nullptr;
    // A part the source layer lacks is no failure; only a part that exists and could not be copied
    // is.
    if ((from.image && !image) || (from.mask && !mask) || (from.text && !text)) {
        freeDib(image);
        freeDib(mask);
        if (text)
            FreeTextObject(text);
        return false;
    }
    out->image = OrloFieldFromHandle(image);
    out->mask = OrloFieldFromHandle(mask);
    out->text = OrloFieldFromHandle(text);
    return true;
}

// Also used on the page's own layers in ChangeLayout, to release their contents just before a copy
// is assigned over them.
void freeLayerCopy(tagLAYER& l) {
    freeDib(OrloHandleFromField(l.image));
    freeDib(OrloHandleFromField(l.mask));
    if (l.text)
        FreeTextObject(OrloHandleFromField(l.text));
    l.image = l.mask = l.text = 0;
}

// A layer's place and size in layer coordinates (rows from the bottom): the
// frame of name field 5 for a photo slot that has one, else its picture.
bool layerFrame(const tagLAYER& l, bool useField, int* x, int* y, int* w, int* h) {
    // A field that fails to parse or has an empty size falls through to the picture, which
    // overwrites whatever the parse left in the outputs.
    if (useField && IsPhotoSlotName(l.name) && ParseSlotRect(SplitLayerName(l.name)[4], x, y, w, h) && *w > 0 &&
        *h > 0)
        return true;
    const SIZE s = dibSize(l.image);
    *x = l.x;
    *y = l.y;
    *w = s.cx;
    *h = s.cy;
    return s.cx > 0 && s.cy > 0;
}

// Centres a picture of w x h on the frame, in 64 bits: frames come from files.
void centreOn(tagLAYER& l, int w, int h, int64_t fx, int64_t fy, int64_t fw, int64_t fh) {
    // A picture larger than the frame hangs over equally on both sides: 120 wide on a frame at x
    // 10 and 100 wide gives 10 + (100 - 120) / 2 = 0. The clamp to half the int range leaves room
    // for adding a size to the position later.
    l.x = int(std::clamp<int64_t>(fx + (fw - w) / 2, INT32_MIN / 2, INT32_MAX / 2));
    l.y = int(std::clamp<int64_t>(fy + (fh - h) / 2, INT32_MIN / 2, INT32_MAX / 2));
}

void setSlotField(tagLAYER& l, int x, int y, int w, int h) {
    // Writes the same name field that layerFrame reads, so the next fit finds the frame even when
    // the photo has another size.
    LayerNameFields f = SplitLayerName(l.name);
    char rect[64];
    std::snprintf(rect, sizeof rect, "%d,%d,%d,%d", x, y, w, h);
    f[4] = rect;
    JoinLayerName(f, l.name);
}

// The bounding box of the mask's pixels at or below 220: a frame's opening.
// The whole picture when there is none.
RECT frameOpening(HGLOBAL mask) {
    int w = 0, h = 0;
    OrloDibGetSize(mask, &w, &h);
    RECT all{0, 0, w, h};
    auto* bi = mask ? static_cast<BITMAPINFOHEADER*>(GlobalLock(mask)) : nullptr;
    if (!bi)
        return all;
    // Starts inverted so that the first matching pixel sets all four edges. If right is still not
    // beyond left at the end, no pixel matched or the mask was not 8-bit, and the whole picture is
    // returned.
    RECT box{w, h, 0, 0};
    if (bi->biBitCount == 8) {
        // The pixels follow the header and the palette of 4-byte entries; a biClrUsed of 0 means
        // the full 256 entries.
        const auto* bits = reinterpret_cast<const uint8_t*>(bi) + bi->biSize + 4 * (bi->biClrUsed ? bi->biClrUsed : 256);
        // Rows are padded to a multiple of 4 bytes, so a width of 10 takes 12.
        const int stride = (w + 3) & ~3;
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                if (bits[std::size_t(row) * stride + x] <= 220) {
                    // Rows are stored from the bottom up while the RECT counts from the top: in a
                    // picture 50 high, stored row 0 is row 49.
                    const int top = h - 1 - row;
                    box.left = std::min<LONG>(box.left, x);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.top = std::min<LONG>(box.top, top);
                    box.bottom = std::max<LONG>(box.bottom, top + 1);
                }
    }
    GlobalUnlock(mask);
    return box.right > box.left ? box : all;
}

}  // namespace

void SetClipArtScreenOpen(bool open) { g_clipArtScreenOpen = open; }
bool IsClipArtScreenOpen() { return g_clipArtScreenOpen; }

// ---- handed-over photos ----

int ProjectEditWnd::PlaceHandedPhoto(HGLOBAL image, int slot, int handOverIndex, int fit, int withUndo) {
    if (!page_ || !image)
        return 0;
    // Both handles belong to this function until FitPhotoToSlot succeeds, so each failure before
    // that has to free them.
    HGLOBAL picture = nullptr, mask = nullptr;
    {
        PageLock src(image);
        if (!src || src.count() < 1)
            return 0;
        if (src.count() == 1) {
            picture = OrloDibDuplicate(OrloHandleFromField(src->layers[0].image));
            if (src->layers[0].mask)
                mask = OrloDibDuplicate(OrloHandleFromField(src->layers[0].mask));
        } else {
            // A result of 0 means the merge succeeded. The merged mask is dropped because an
            // opaque one is made further down.
            tagLAYER merged{};
            if (OrloLayerMerge(image, &merged, 0) == 0) {
                picture = OrloHandleFromField(merged.image);
                freeDib(OrloHandleFromField(merged.mask));
            }
        }
    }
    // Has to be read before the conversion, which turns 8-bit pictures into 24-bit. A grey photo
    // gets an opaque mask even if it brought its own.
    const bool grey = bitCount(picture) == 8;
    if (picture && !makeTrueColour(&picture)) {
        freeDib(picture);
        picture = nullptr;
    }
    if (picture && (grey || !mask)) {
        freeDib(mask);
        const SIZE s = dibSize(OrloFieldFromHandle(picture));
        mask = opaqueMask(s.cx, s.cy);
    }
    if (!picture || !mask) {
        freeDib(picture);
        freeDib(mask);
        return 0;
    }
    if (slot < 0)
        slot = CurrentLayer();
    // The step is recorded while the slot still holds its former photo.
    if (withUndo) {
        RecordStep(slot, kStepReplacedMemory);
        CommitStep();
    }
    if (!FitPhotoToSlot(picture, mask, slot, fit)) {
        freeDib(picture);
        freeDib(mask);
        return 0;
    }
    SetSlotHandOverIndex(slot, handOverIndex);
    // The photo has no file behind it. An empty path keeps later scaling from treating the slot as
    // a metafile that could be drawn again from disk.
    if (LayerInfoNode* n = node(slot)) {
        n->sourcePath[0] = '\0';
        n->sourceLayer = 0;
    }
    UpdateSelection(0);
    return 1;
}

// ---- clip art and metafiles ----

bool ProjectEditWnd::renderMetafile(LayerInfoNode* n, double zoom, HGLOBAL* picture, HGLOBAL* mask) {
    // Draws an .emf at the given zoom of its native size; other files are refused. On success the
    // caller owns both handles, and on false it must not use either output. The renderer is
    // created on first use and shared with sizeClipArt, so the file is loaded again on each call.
    if (!n || !hasExtension(n->sourcePath, ".emf"))
        return false;
    if (!metafiles_)
        metafiles_ = std::make_unique<MetafileShape>();
    metafiles_->Load(n->sourcePath);
    SIZE native{}, target{};
    if (!metafiles_->GetNativeSize(&native) || !ScaledPictureSize(native.cx, native.cy, zoom, &target))
        return false;
    *picture = metafiles_->GetImage(target.cx, target.cy);
    *mask = *picture ? metafiles_->GetMask() : nullptr;
    if (!*picture || !*mask) {
        freeDib(*picture);
        freeDib(*mask);
        return false;
    }
    return true;
}

void ProjectEditWnd::sizeClipArt(int index, int cascade) {
    LayerInfoNode* n = node(index);
    if (!n || !(hasExtension(n->sourcePath, ".emf") || hasExtension(n->sourcePath, ".wmf")))
        return;
    if (!metafiles_)
        metafiles_ = std::make_unique<MetafileShape>();
    PageLock p(page_);
    tagLAYER& l = p->layers[index];
    const SIZE pic = dibSize(l.image);
    if (pic.cx <= 0 || pic.cy <= 0)
        return;
    // The zoom counts from the renderer's own size, as later redraws do.
    metafiles_->Load(n->sourcePath);
    SIZE native{};
    if (!metafiles_->GetNativeSize(&native) || native.cx <= 0 || native.cy <= 0)
        native = pic;
    // The picture may take up to 40 percent of the page each way. On a page of 1000 x 800, a
    // native size of 200 x 200 allows 2.0 across and 1.6 down, so it becomes 320 x 320.
    const double scale = std::min(0.4 * p->width / native.cx, 0.4 * p->height / native.cy);
    SIZE target{};
    if (!ScaledPictureSize(native.cx, native.cy, scale, &target))
        return;
    HGLOBAL image = metafiles_->GetImage(target.cx, target.cy);
    HGLOBAL mask = image ? metafiles_->GetMask() : nullptr;
    // Two separate pairs are needed: the list node keeps one as its source and the layer shows the
    // other, and each side frees its own. Nothing on the page changes until all four exist.
    HGLOBAL shown = image ? OrloDibDuplicate(image) : nullptr;
    HGLOBAL shownMask = mask ? OrloDibDuplicate(mask) : nullptr;
    if (!image || !mask || !shown || !shownMask) {
        for (HGLOBAL d : {image, mask, shown, shownMask})
            freeDib(d);
        return;
    }
    n->zoom = scale;
    n->SetSource(image, mask);
    swapPictures(l, shown, shownMask);
    // Each insertion of a run lands 40 page pixels further right and down
    // from a point 20 screen pixels inside the visible top-left corner,
    // starting over when it would come near the page's right or bottom edge.
    const double c = 40.0 * cascade;
    // Undoes the view's scroll and zoom to get page pixels: with origin -100 and zoom 0.5, the
    // point 20 pixels into the view lies at (20 + 100) / 0.5 = 240.
    const double left = (20 - view_.origin.x) / view_.zoom, top = (20 - view_.origin.y) / view_.zoom;
    double dx = c, dy = c;
    // With page width 1000, left 40, a picture 400 wide and cascade 14, dx would be 560 and the
    // picture would end at 1000, past 980. So dx returns to 0, and dy too.
    if (left + dx + target.cx > p->width - 20) {
        dx = std::max(0.0, c - p->width);
        dy = 0;
    }
    if (top + dy + target.cy > p->height - 20) {
        dy = std::max(0.0, dy - p->height);
        dx = 0;
    }
    l.x = int(std::lround(left + dx));
    // Layers count y from the page bottom to the picture's lower edge: on a page 800 high, a
    // picture 320 high placed 50 below the top gets 800 - 50 - 320 = 430.
    l.y = int(std::lround(p->height - (top + dy) - target.cy));
    ClampLayerPosition(*p.get(), l);
}

// ---- scaling a layer ----

int ProjectEditWnd::scaleLayer(int index, double d, int withUndo, double newWidth, double newHeight) {
    // Multiplies the layer's present zoom by d. Text gets a new point size, an .emf is drawn again
    // and other pictures are resampled from their kept source. The wanted width and height matter
    // only for text, where whole point sizes cannot hit each size exactly. Returns 0 when no new
    // picture could be made.
    LayerInfoNode* n = node(index);
    if (!n)
        return 0;
    PageLock p(page_);
    tagLAYER& l = p->layers[index];
    if (l.type == ORLO_LAYER_TEXT && l.text) {
        HGLOBAL text = OrloHandleFromField(l.text);
        auto* t = static_cast<OrloTextObject*>(GlobalLock(text));
        if (!t)
            return 0;
        // Kept so that a failed rendering can put the size, font and wrap width back.
        const OrloTextObject before = *t;
        // The leftover zoom of the last scaling counts too: 24 points at zoom 1 and d 1.5 give 36.
        // The result is held to 1..300 points.
        const double wanted = t->pointSize * n->zoom * d;
        const bool capped = wanted > kMaxPointSize;
        const int size = int(std::clamp<double>(std::lround(wanted), 1, kMaxPointSize));
        HDC screen = GetDC(nullptr);
        const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen)
            ReleaseDC(nullptr, screen);
        // The wrap width grows with the font so that the line breaks stay about where they were:
        // from 24 to 36 points, 200 becomes 300.
        const double grow = before.pointSize > 0 ? double(size) / before.pointSize : 1;
        t->pointSize = size;
        // A negative height asks for the character height without internal leading: 36 points at
        // 96 dpi give -48.
        t->font.lfHeight = -MulDiv(size, dpi, 72);
        if (t->wrapWidth > 0)
            t->wrapWidth = int(std::lround(t->wrapWidth * grow));
        GlobalUnlock(text);
        if (withUndo) {
            RecordStep(index, kStepModified);
            CommitStep();
        }
        if (!RenderTextLayer(&l, 0)) {
            if (auto* back = static_cast<OrloTextObject*>(GlobalLock(text))) {
                *back = before;
                GlobalUnlock(text);
            }
            return 0;
        }
        // The text was just drawn at its new size, so an older source picture must not serve the
        // next scaling.
        n->SetSource(nullptr, nullptr);
        double zoom = 1.0;
        if (!capped) {
            const SIZE s = dibSize(l.image);
            RECT turned{0, 0, s.cx, s.cy};
            RECT r = turned;
            // A rotated text is measured by its turned box.
            if (n->rotation % 360 != 0)
                RotatedBounds(&r, n->rotation * kTrackRadiansPerDegree, &turned);
            const double tw = std::max<LONG>(1, turned.right - turned.left);
            const double th = std::max<LONG>(1, turned.bottom - turned.top);
            // Keeps what rounding to whole points left over: a picture 400 x 100 that should be
            // 390 x 100 gives 0.975. Differences up to half a percent count as none, and a size
            // capped at 300 points keeps zoom 1.
            zoom = std::min(newHeight / th, newWidth / tw);
            if (zoom >= 0.995 && zoom <= 1.005)
                zoom = 1.0;
        }
        n->zoom = zoom;
        return 1;
    }

    HGLOBAL source = nullptr, sourceMask = nullptr;
    const double zoom = n->zoom * d;
    // A scratch record carries the new zoom into the transformation, so the real node stays
    // unchanged if that fails.
    LayerInfoNode trial{};
    trial.zoom = zoom;
    trial.rotation = n->rotation;
    trial.mirrored = n->mirrored;
    bool renderedMetafile = false;
    if (hasExtension(n->sourcePath, ".emf")) {
        // A metafile is drawn again at the new size rather than resampled.
        p.release();
        renderedMetafile = renderMetafile(n, zoom, &source, &sourceMask);
        if (!renderedMetafile)
            return 0;
        std::snprintf(trial.sourcePath, sizeof trial.sourcePath, "%s", n->sourcePath);
    }
    // The first lock may have been released above, which makes l unusable; the layer is looked up
    // again under this lock.
    PageLock q(page_);
    tagLAYER& m = q->layers[index];
    // A kept source is preferred over the shown picture, and zoom is the total factor, not the
    // step. Shrinking to 0.5 and then doubling therefore returns to the source's full detail
    // instead of enlarging a reduced picture.
    HGLOBAL srcPic = renderedMetafile ? source : n->sourcePicture ? n->sourcePicture : OrloHandleFromField(m.image);
    HGLOBAL srcMask = renderedMetafile ? sourceMask : n->sourcePicture ? n->sourceMask : OrloHandleFromField(m.mask);
    if (!renderedMetafile) {
        const SIZE src = dibSize(OrloFieldFromHandle(srcPic));
        SIZE target{};
        // The new size is held to the picture limits before anything changes.
        if (!ScaledPictureSize(src.cx, src.cy, zoom, &target))
            return 0;
    }
    HGLOBAL shown = nullptr, shownMask = nullptr;
    if (!TransformLayerDib(trial, srcPic, srcMask, &shown, &shownMask)) {
        if (renderedMetafile) {
            freeDib(source);
            freeDib(sourceMask);
        }
        return 0;
    }
    if (withUndo) {
        RecordStep(index, kStepModified);
        CommitStep();
    }
    // Without a source, srcPic is the layer's own picture, which swapPictures frees below. It must
    // therefore be duplicated into the node first.
    if (renderedMetafile)
        n->SetSource(source, sourceMask);
    else if (!n->sourcePicture)
        n->SetSource(OrloDibDuplicate(srcPic), srcMask ? OrloDibDuplicate(srcMask) : nullptr);
    n->zoom = zoom;
    swapPictures(m, shown, shownMask);
    return 1;
}

int ProjectEditWnd::GetUnrotatedRect(RECT* out) const {
    // Rebuilds the box the current layer would have without rotation, around the centre of its
    // present bounds. A source of 400 x 200 at zoom 0.5 centred on (300, 300) gives 200, 250 to
    // 400, 350 before the change to screen coordinates.
    const int index = CurrentLayer();
    const LayerInfoNode* n = node(index);
    RECT b{};
    if (!out || !n || !GetLayerBounds(page_, &b, index))
        return 0;
    SIZE s{};
    if (n->sourcePicture && !hasExtension(n->sourcePath, ".emf")) {
        const SIZE src = dibSize(OrloFieldFromHandle(n->sourcePicture));
        s = {LONG(std::lround(src.cx * n->zoom)), LONG(std::lround(src.cy * n->zoom))};
    } else if (n->sourcePicture) {
        // An .emf source has already been drawn at the current zoom, so multiplying again would
        // count the zoom twice.
        s = dibSize(OrloFieldFromHandle(n->sourcePicture));
    } else {
        s = {b.right - b.left, b.bottom - b.top};
    }
    const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
    const RECT unrotated{LONG(std::lround(cx - s.cx / 2.0)), LONG(std::lround(cy - s.cy / 2.0)),
                         LONG(std::lround(cx + s.cx / 2.0)), LONG(std::lround(cy + s.cy / 2.0))};
    *out = PageToScreen(unrotated);
    return 1;
}

// ---- edges and frames ----

int ProjectEditWnd::decorationIndexOf(int slot) const {
    PageLock p(page_);
    // The layers stand in the order decoration, mask, photo: a photo at 5 has its mask at 4 and
    // its decoration at 3. Another photo slot at that place belongs to a neighbour and is not a
    // decoration.
    const int d = slot - 2;
    if (!p || slot < 0 || slot >= p.count() || d < 0 || !IsPhotoSlotName(p->layers[slot].name) ||
        IsPhotoSlotName(p->layers[d].name))
        return -1;
    const LayerInfoNode* n = node(d);
    return n && (IsFramePath(n->sourcePath) || IsEdgePath(n->sourcePath)) ? d : -1;
}

bool ProjectEditWnd::IsEdgeMode() const {
    // What the open options panel shows takes precedence; the stored mode counts only when the
    // panel is closed or its text cannot be read.
    if (HWND panel = TrlFindScreen("folivra_custoption")) {
        char shown[256] = {}, edges[256] = {};
        if (TrlGetComboText(panel, "Customize", shown, sizeof shown) &&
            ResLibrary::LoadString(kStringEdgesMode, edges, sizeof edges) > 0)
            return std::strcmp(shown, edges) == 0;
    }
    return edgeMode_;
}

// Sizes the decoration to the slot's mask and centres it there. An edge fits inside the mask as a
// whole, while a frame is sized by its opening and so extends beyond it.
void ProjectEditWnd::fitDecoration(int decoration, int mask, bool edge) {
    LayerInfoNode* n = node(decoration);
    PageLock p(page_);
    if (!n || !p || decoration < 0 || mask < 0 || decoration >= p.count() || mask >= p.count())
        return;
    tagLAYER& d = p->layers[decoration];
    const tagLAYER& m = p->layers[mask];
    const SIZE ms = dibSize(m.mask ? m.mask : m.image);
    const SIZE ds = dibSize(d.image);
    if (ms.cx <= 0 || ms.cy <= 0 || ds.cx <= 0 || ds.cy <= 0)
        return;
    HGLOBAL picture = OrloHandleFromField(d.image);
    double ratio = 0;
    SIZE target{};
    if (edge) {
        ratio = std::min(double(ms.cy) / ds.cy, double(ms.cx) / ds.cx);
    } else {
        // The first fit keeps the unscaled frame as its source; the frame's zoom is multiplied on
        // each fit, so 0.5 followed by 0.8 gives 0.4.
        if (!n->sourcePicture)
            n->SetSource(OrloDibDuplicate(picture), d.mask ? OrloDibDuplicate(OrloHandleFromField(d.mask)) : nullptr);
        const RECT opening = frameOpening(OrloHandleFromField(d.mask));
        // A frame of 600 x 600 with an opening of 400 x 400 on a mask of 200 x 300 gives min(300 /
        // 400, 200 / 400) = 0.5, so the frame becomes 300 x 300.
        ratio = std::min(double(ms.cy) / (opening.bottom - opening.top), double(ms.cx) / (opening.right - opening.left));
    }
    if (!ScaledPictureSize(ds.cx, ds.cy, ratio, &target))
        return;
    // Works on a copy because the colour conversion frees the picture it is given, and the layer's
    // own has to survive until the new pair is ready.
    HGLOBAL copy = OrloDibDuplicate(picture);
    if (!copy || !makeTrueColour(&copy)) {
        freeDib(copy);
        return;
    }
    HGLOBAL shown = OrloDibResample(copy, target.cx, target.cy, 1);
    freeDib(copy);
    HGLOBAL shownMask = edge ? opaqueMask(target.cx, target.cy)
                             : (d.mask ? OrloDibResample(OrloHandleFromField(d.mask), target.cx, target.cy, 1)
                                       : opaqueMask(target.cx, target.cy));
    if (!shown || !shownMask) {
        freeDib(shown);
        freeDib(shownMask);
        return;
    }
    swapPictures(d, shown, shownMask);
    n->zoom = edge ? ratio : n->zoom * ratio;
    // The mask shape type makes CompositeLayers use an edge to clip the next ordinary layer
    // instead of drawing it; a frame is drawn as a picture.
    d.type = edge ? ORLO_LAYER_MASKSHAPE : ORLO_LAYER_BITMAP;
    d.visible = 1;
    if (edge) {
        d.flag288 = 0;
        d.opacity = 100;
    }
    centreOn(d, target.cx, target.cy, m.x, m.y, ms.cx, ms.cy);
}

int ProjectEditWnd::placeDecoration(const char* path, int slot, bool edge) {
    // The layer directly before the photo must be its mask, because the decoration is measured
    // against that layer.
    if (!fileExists(path) || !IsPhotoSlotLayer(page_, slot) || slot < 1 || !IsMaskLayer(page_, slot - 1))
        return 0;
    const int existing = decorationIndexOf(slot);
    // The "NoOption" file stands for no decoration. It removes the present one only if its kind
    // agrees with the mode in use, so choosing it among the frames does not take away an edge.
    if (isNoOption(path)) {
        const LayerInfoNode* n = existing >= 0 ? node(existing) : nullptr;
        const bool matches = n && (edge ? IsEdgePath(n->sourcePath) && IsEdgeMode()
                                        : IsFramePath(n->sourcePath) && !IsEdgeMode());
        if (!matches)
            return 0;
        RemoveLayer(existing, 1);
        // Removing the decoration in front moved the photo down by one index.
        SetCurrentLayer(slot - 1);
        UpdateSelection(0);
        UpdateFrameOptions();
        repaint();
        return 1;
    }
    int decoration = existing;
    if (existing >= 0) {
        if (!PlacePhoto(path, existing, 0, 1, -1))
            return 0;
    } else {
        decoration = InsertFileLayer(-1, path, slot - 1, 1, 0);
        if (decoration < 0)
            return 0;
        // The decoration went in before the mask and pushed both layers back: with the photo at 4
        // and its mask at 3, they are now at 5 and 4.
        ++slot;
    }
    fitDecoration(decoration, slot - 1, edge);
    SetCurrentLayer(slot);
    pageChanged_ = true;
    UpdateSelection(0);
    UpdateFrameOptions();
    repaint();
    return 1;
}

int ProjectEditWnd::ApplyEdge(const char* path) { return placeDecoration(path, CurrentLayer(), true); }

int ProjectEditWnd::ApplyFrame(const char* path) { return placeDecoration(path, CurrentLayer(), false); }

void ProjectEditWnd::UpdateFrameOptions() {
    // A slot without a decoration leaves both the stored mode and the panel's choice as they were.
    const int deco = decorationIndexOf(CurrentLayer());
    if (deco >= 0)
        edgeMode_ = IsEdgePath(node(deco)->sourcePath) != 0;
    HWND panel = TrlFindScreen("folivra_custoption");
    if (!panel)
        return;
    if (deco >= 0)
        TrlComboSetItemSelected(panel, "Customize", edgeMode_ ? 0 : 1, 1);
}

// ---- another layout ----

int ProjectEditWnd::FitLayerToSlot(HGLOBAL page, int index, HGLOBAL layout, int layoutIndex, int captionMode) {
    // Moves a layer of the open page to the frame of a layout layer. Captions are only centred on
    // it; photos are scaled to cover it, then centred, and their decoration is fitted again.
    if (!page || page != page_ || !layout)
        return 0;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    {
        PageLock l(layout);
        if (!l || layoutIndex < 0 || layoutIndex >= l.count() ||
            !layerFrame(l->layers[layoutIndex], !captionMode, &sx, &sy, &sw, &sh))
            return 0;
    }
    {
        PageLock p(page_);
        if (!p || index < 0 || index >= p.count())
            return 0;
    }
    if (captionMode) {
        RecordStep(index, kStepModified);
        CommitStep();
        PageLock p(page_);
        tagLAYER& l = p->layers[index];
        const SIZE s = dibSize(l.image);
        centreOn(l, s.cx, s.cy, sx, sy, sw, sh);
        pageChanged_ = true;
        return 1;
    }
    SIZE photo{};
    {
        PageLock p(page_);
        photo = dibSize(p->layers[index].image);
    }
    // The larger ratio makes the photo cover the frame both ways: 400 x 300 on 200 x 200 gives
    // max(0.667, 0.5), so about 267 x 200.
    const double c = photo.cx > 0 && photo.cy > 0 ? std::max(double(sh) / photo.cy, double(sw) / photo.cx) : 1;
    // A photo that already covers the frame with at most one percent to spare is not resampled.
    if (!(c >= 0.99 && c <= 1))
        scaleLayer(index, c, 1, sw, sh);
    RecordStep(index, kStepModified);
    CommitStep();
    {
        PageLock p(page_);
        tagLAYER& l = p->layers[index];
        const SIZE s = dibSize(l.image);
        centreOn(l, s.cx, s.cy, sx, sy, sw, sh);
        l.visible = 1;
        setSlotField(l, sx, sy, sw, sh);
    }
    const int deco = decorationIndexOf(index);
    // The decoration follows the mask at index - 1, so that mask must already have its new size;
    // ChangeLayout replaces it before coming here.
    if (deco >= 0)
        fitDecoration(deco, index - 1, IsEdgePath(node(deco)->sourcePath) != 0);
    pageChanged_ = true;
    return 1;
}

int ProjectEditWnd::ChangeLayout(const char* layoutFile) {
    if (!page_ || !layers_ || !layoutFile || !*layoutFile)
        return 0;
    HGLOBAL layout = OrloLoadVlfFileAsImage(layoutFile);
    if (!layout)
        return 0;
    NormalizeLayerNames(layout);
    // The changes below record many single steps; the group is opened before the first of them.
    BeginUndoGroup();
    {
        int count = 0;
        {
            PageLock p(page_);
            count = p.count();
        }
        // Photos are turned upright first, so that the fits below measure their unrotated size.
        for (int i = 0; i < count; ++i)
            if (IsPhotoSlotLayer(page_, i) && node(i) && node(i)->rotation != 0) {
                SetCurrentLayer(i);
                RotateSlotPhoto(0);
            }
    }
    std::string oldLayout;
    auto copyFromLayout = [&](int layoutIndex, tagLAYER* out) {
        PageLock l(layout);
        return copyLayer(l->layers[layoutIndex], out);
    };
    // Pairs mask, photo and caption by slot number. Inserting and removing layers shifts the
    // indices, so they are searched for again in each round instead of being kept.
    for (int number = 1; number <= kLayoutSlots; ++number) {
        // The slot mask.
        int pm = FindMask(page_, number);
        const int lm = FindMask(layout, number);
        // Noted before the mask's path is overwritten: a photo with this same path came with the
        // old layout and is only a sample.
        if (number == 1 && pm >= 0 && node(pm))
            oldLayout = node(pm)->sourcePath;
        if (pm >= 0 && lm < 0) {
            RemoveLayer(pm, 1);
        } else if (pm >= 0 && lm >= 0) {
            tagLAYER copy{};
            if (copyFromLayout(lm, &copy)) {
                RecordStep(pm, kStepReplacedFile);
                CommitStep();
                PageLock p(page_);
                tagLAYER& l = p->layers[pm];
                const int visible = l.visible;
                // The old contents are freed before the assignment, which hands the copy's handles
                // to the page; the copy itself must not be freed afterwards.
                freeLayerCopy(l);
                l = copy;
                l.visible = visible;
                if (LayerInfoNode* n = node(pm)) {
                    std::snprintf(n->sourcePath, sizeof n->sourcePath, "%s", layoutFile);
                    n->sourceLayer = lm;
                    LayerInfoList::ResetLayerTransform(n);
                    // The node gets its own duplicate of the mask, because layer and node each
                    // free what they hold.
                    n->SetSource(nullptr, copy.mask ? OrloDibDuplicate(OrloHandleFromField(copy.mask)) : nullptr);
                }
            }
        } else if (lm >= 0) {
            tagLAYER copy{};
            const int above = FindPhotoSlot(page_, number - 1);
            if (copyFromLayout(lm, &copy)) {
                // The mask goes right behind the photo of the number before, or to the front when
                // there is none. A failed insertion leaves the copy with this function, which then
                // frees it.
                const int at = InsertLayer(copy, above >= 0 ? above + 1 : 0, 1);
                if (at < 0)
                    freeLayerCopy(copy);
                else if (LayerInfoNode* n = node(at)) {
                    std::snprintf(n->sourcePath, sizeof n->sourcePath, "%s", layoutFile);
                    n->sourceLayer = lm;
                }
            }
        }

        // The photo slot.
        const int ps = FindPhotoSlot(page_, number);
        const int ls = FindPhotoSlot(layout, number);
        if (ps >= 0 && ls < 0) {
            // If the mask was removed just above, the decoration now touches the photo: decoration
            // 3, mask 4 and photo 5 have become 3 and 4. Removing the photo first keeps ps - 1
            // valid for the decoration.
            const LayerInfoNode* above = node(ps - 1);
            const bool framed = ps >= 1 && above && (IsFramePath(above->sourcePath) || IsEdgePath(above->sourcePath)) &&
                                !IsPhotoSlotLayer(page_, ps - 1);
            RemoveLayer(ps, 1);
            if (framed)
                RemoveLayer(ps - 1, 1);
        } else if (ps >= 0 && ls >= 0) {
            int visible = 0;
            {
                PageLock p(page_);
                visible = p->layers[ps].visible;
            }
            LayerInfoNode* n = node(ps);
            const bool sample = n && oldLayout == n->sourcePath;
            // Only hidden slots and old samples take the new layout's picture; a visible photo
            // from elsewhere is kept and fitted to the new frame.
            if (!visible || sample) {
                tagLAYER copy{};
                if (copyFromLayout(ls, &copy)) {
                    RecordStep(ps, kStepReplacedFile);
                    CommitStep();
                    PageLock p(page_);
                    tagLAYER& l = p->layers[ps];
                    const int shown = l.visible;
                    freeLayerCopy(l);
                    l = copy;
                    l.visible = shown;
                    if (n) {
                        std::snprintf(n->sourcePath, sizeof n->sourcePath, "%s", layoutFile);
                        n->sourceLayer = ls;
                        LayerInfoList::ResetLayerTransform(n);
                        n->SetSource(nullptr, nullptr);
                    }
                }
            }
            if (visible) {
                FitLayerToSlot(page_, ps, layout, ls, 0);
            } else {
                // A hidden slot is not scaled, but its decoration and its frame field still have
                // to follow the new layout.
                const int deco = decorationIndexOf(ps);
                if (deco >= 0)
                    fitDecoration(deco, ps - 1, IsEdgePath(node(deco)->sourcePath) != 0);
                int x = 0, y = 0, w = 0, h = 0;
                PageLock l(layout);
                if (layerFrame(l->layers[ls], true, &x, &y, &w, &h)) {
                    PageLock p(page_);
                    setSlotField(p->layers[ps], x, y, w, h);
                }
            }
        } else if (ls >= 0) {
            tagLAYER copy{};
            // Searched again because the mask may have been inserted in this same round.
            pm = FindMask(page_, number);
            if (copyFromLayout(ls, &copy)) {
                int at = -1;
                {
                    PageLock p(page_);
                    // The photo goes right behind its mask. Without one it goes before the last
                    // layer, so the background stays at the end: with 6 layers, that is index 5.
                    at = pm >= 0 ? pm + 1 : std::max(0, p.count() - 1);
                }
                at = InsertLayer(copy, at, 1);
                if (at < 0) {
                    freeLayerCopy(copy);
                } else {
                    if (LayerInfoNode* n = node(at)) {
                        std::snprintf(n->sourcePath, sizeof n->sourcePath, "%s", layoutFile);
                        n->sourceLayer = ls;
                    }
                    int x = 0, y = 0, w = 0, h = 0;
                    PageLock l(layout);
                    if (layerFrame(l->layers[ls], true, &x, &y, &w, &h)) {
                        PageLock p(page_);
                        setSlotField(p->layers[at], x, y, w, h);
                    }
                }
            }
        }

        // The caption.
        const int pc = FindCaption(page_, number);
        const int lc = FindCaption(layout, number);
        // Captions the layout lacks are removed and shared ones are moved; one that exists only in
        // the layout is not added.
        if (pc >= 0 && lc < 0)
            RemoveLayer(pc, 1);
        else if (pc >= 0 && lc >= 0)
            FitLayerToSlot(page_, pc, layout, lc, 1);
    }
    // Can go now: the page holds copies of its own, and each lock on the layout ended with its
    // block.
    OrloImageDelete(layout);
    pageChanged_ = true;
    SelectNextPhotoSlot();
    UpdateSelection(0);
    repaint();
    return 1;
}

// ---- visibility ----

int ProjectEditWnd::SetLayerVisible(int index, int visible, int withUndo) {
    {
        PageLock p(page_);
        if (!p || index < 0 || index >= p.count())
            return 0;
    }
    if (withUndo) {
        BeginUndoGroup();
        RecordStep(index, kStepModified);
        CommitStep();
    }
    {
        PageLock p(page_);
        p->layers[index].visible = visible ? 1 : 0;
        // A mask directly before the layer is switched with it, so a slot's mask and photo show or
        // hide together.
        if (index > 0 && IsMaskName(p->layers[index - 1].name))
            p->layers[index - 1].visible = visible ? 1 : 0;
    }
    pageChanged_ = true;
    UpdateSelection(0);
    repaint();
    return 1;
}

void ProjectEditWnd::SetCaptionsVisible(int show, int hidePlaceholders, int withUndo) {
    if (!page_)
        return;
    char placeholder[256] = {};
    if (ResLibrary::LoadString(kStringCaptionPlaceholder, placeholder, sizeof placeholder) <= 0)
        std::snprintf(placeholder, sizeof placeholder, "%s", kCaptionPlaceholder);
    int count = 0;
    {
        PageLock p(page_);
        count = p.count();
    }
    if (withUndo)
        BeginUndoGroup();
    for (int i = 0; i < count; ++i) {
        bool caption = false, differs = false;
        {
            PageLock p(page_);
            caption = IsCaptionName(p->layers[i].name) != 0;
            differs = caption && (p->layers[i].visible != 0) != (show != 0);
        }
        if (!caption)
            continue;
        // Only captions whose state really changes get an undo step.
        if (differs) {
            if (withUndo) {
                RecordStep(i, kStepModified);
                CommitStep();
            }
            PageLock p(page_);
            p->layers[i].visible = show ? 1 : 0;
        }
        // Runs after the switch above, so a caption that still has the placeholder text ends up
        // hidden even when captions are being shown.
        if (hidePlaceholders) {
            PageLock p(page_);
            char current[2600] = {};
            if (HGLOBAL text = OrloHandleFromField(p->layers[i].text))
                OrloTextGetString(text, current, sizeof current);
            if (std::strcmp(current, placeholder) == 0)
                p->layers[i].visible = 0;
        }
    }
    pageChanged_ = true;
    // The selection leaves a caption for the first photo slot, if the page has one.
    if (!hidePlaceholders) {
        bool onCaption = false;
        {
            PageLock p(page_);
            const int a = p->activeLayer;
            onCaption = a >= 0 && a < p.count() && IsCaptionName(p->layers[a].name);
        }
        if (onCaption && FindFirstPhotoSlot(page_) >= 0) {
            SetCurrentLayer(FindFirstPhotoSlot(page_));
            UpdateSelection(0);
        }
    }
    repaint();
}

int ProjectEditWnd::SetLayerOrigin(int index, int x, int y) {
    PageLock p(page_);
    if (!p)
        return 0;
    // An index outside the page means the active layer. The position is stored as given, without a
    // clamp, an undo step or a repaint, so these are up to the caller.
    if (index < 0 || index >= p.count())
        index = p->activeLayer;
    if (index < 0 || index >= p.count())
        return 0;
    p->layers[index].x = x;
    p->layers[index].y = y;
    pageChanged_ = true;
    return 1;
}

int ProjectEditWnd::FixLayerAfterRender(int index) {
    // Expects a layer whose picture was just drawn without its zoom and rotation. That picture
    // becomes the node's source and the transformed one is shown; if the transformation fails, the
    // layer keeps the plain picture.
    if (index < 0)
        index = CurrentLayer();
    LayerInfoNode* n = node(index);
    PageLock p(page_);
    if (!p || !n || index < 0 || index >= p.count())
        return 0;
    tagLAYER& l = p->layers[index];
    if (n->rotation != 0 || n->zoom != 1.0) {
        // Duplicated because the node keeps this pair while swapPictures frees the layer's own.
        HGLOBAL picture = OrloDibDuplicate(OrloHandleFromField(l.image));
        HGLOBAL mask = l.mask ? OrloDibDuplicate(OrloHandleFromField(l.mask)) : nullptr;
        HGLOBAL shown = nullptr, shownMask = nullptr;
        LayerInfoNode trial{};
        trial.zoom = n->zoom;
        trial.rotation = n->rotation;
        trial.mirrored = n->mirrored;
        if (picture && TransformLayerDib(trial, picture, mask, &shown, &shownMask)) {
            // The height is needed for the shift below: growing from 100 to 140 lowers y by 40, so
            // the picture extends downwards.
            const int before = dibSize(l.image).cy;
            n->SetSource(picture, mask);
            swapPictures(l, shown, shownMask);
            // Rows count from the bottom: the top edge stays where it was.
            l.y -= dibSize(l.image).cy - before;
        } else {
            freeDib(picture);
            freeDib(mask);
        }
    }
    if (!IsCaptionName(l.name)) {
        const SIZE s = dibSize(l.image);
        // Keeps at least 10 pixels on the page: a picture 200 wide on a page 1000 wide may have x
        // from -190 to 990. The inner max keeps the bounds in order for very small sizes, as
        // std::clamp requires.
        l.x = std::clamp(l.x, 10 - int(s.cx), std::max(10 - int(s.cx), p->width - 10));
        l.y = std::clamp(l.y, 10 - int(s.cy), std::max(10 - int(s.cy), p->height - 10));
    }
    pageChanged_ = true;
    return 1;
}
