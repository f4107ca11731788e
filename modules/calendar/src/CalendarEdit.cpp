/*
 * Carries out the edit commands on a calendar page: picking and stepping through layers, stacking,
 * removing and putting an edge on the photo. What a layer allows follows from its base name: date
 * and background layers can't be picked or removed, the "My Photo" slot can't be restacked and
 * gets the template's sample back on removal. Layer 0 is the frontmost, and the layer list's entry
 * for layer i is at i + 1. A picture lives in both places, so changes to the slot update page and
 * list together. The bitmap helpers crop, scale and blend for the edge command.
 */
#include "calendar/CalendarEdit.h"

#include "PageLock_p.h"

#include "calendar/CalendarDates.h"
#include "calendar/CalendarPage.h"
#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace calendar {

namespace {

// The inline-pinned stub: 1547, "Only text and clip art can be removed."
constexpr int kStringOnlyTextOrClip = 1547;

using Lock = PageLock;

std::string baseOf(const char* name) { return SplitLayerName(name)[0]; }

bool isSlot(const tagLAYER& l) { return lstrcmpiA(baseOf(l.name).c_str(), "My Photo") == 0; }

bool selectable(const tagLAYER& l) { return !IsDateBaseName(baseOf(l.name).c_str()); }

// The mask's value (or 255 without a mask) at the top-down page point, -1 outside the layer.
int coverageAt(HGLOBAL page, int index, POINT pt) {
    // A point outside the layer's rectangle must stay distinct from a transparent one inside it,
    // since the second pass of PickLayerAt accepts the latter.
    RECT r{};
    if (!GetLayerBounds(page, &r, index) || !PtInRect(&r, pt))
        return -1;
    Lock p(page);
    const tagLAYER& l = p->layers[index];
    if (!l.mask)
        return 255;
    DibView mask(OrloHandleFromField(l.mask));
    // A mask that is not 8 bits deep, or too small for the point, counts as transparent at that
    // point.
    if (!mask.depth(8) || pt.x - r.left >= mask.width || pt.y - r.top >= mask.height)
        return 0;
    return mask.rowFromTop(pt.y - r.top)[pt.x - r.left];
}

SIZE sizeOf(HGLOBAL dib) {
    DibView v(dib);
    return v ? SIZE{v.width, v.height} : SIZE{0, 0};
}

// A w x h part of the DIB from (x, y) counted from the top, as a new DIB.
HGLOBAL cropDib(HGLOBAL dib, int x, int y, int w, int h) {
    DibView src(dib);
    // Only depths with whole bytes per pixel are taken, because the copy below finds column x at x
    // * bytes.
    if (!src || (src.bitCount != 8 && src.bitCount != 24) || x < 0 || y < 0 || x + w > src.width ||
        y + h > src.height)
        return nullptr;
    HGLOBAL out = OrloDibNew(w, h, src.bitCount, 72, 0);
    DibView dst(out);
    if (!dst)
        return out;
    // An 8-bit part keeps the source's palette, otherwise its indexes would stand for other
    // colours. The smaller of the two counts limits the copy.
    if (src.bitCount == 8 && src.colours && dst.colours)
        std::memcpy(dst.colours, src.colours, sizeof(RGBQUAD) * std::min(src.colourCount, dst.colourCount));
    const int bytes = src.bitCount / 8;
    for (int row = 0; row < h; ++row)
        std::memcpy(dst.rowFromTop(row), src.rowFromTop(y + row) + std::size_t(x) * bytes, std::size_t(w) * bytes);
    return out;
}

bool greyPalette(const DibView& v) {
    // An 8-bit bitmap without a colour table counts as grey.
    if (v.bitCount != 8)
        return false;
    for (int i = 0; i < v.colourCount && v.colours; ++i)
        if (v.colours[i].rgbRed != v.colours[i].rgbGreen || v.colours[i].rgbGreen != v.colours[i].rgbBlue)
            return false;
    return true;
}

void freeDib(HGLOBAL dib) {
    if (dib)
        GlobalFree(dib);
}

}  // namespace

// Works in two passes. The first finds the frontmost visible layer that is not transparent at the
// point and returns it if it can be selected. If that is a date or background layer, or nothing
// was hit, the second takes the frontmost selectable layer whose rectangle holds the point, even
// where its mask is 0. That way a picture lying behind the day grid can still be clicked.
int PickLayerAt(HGLOBAL page, POINT pt) {
    const int count = Lock(page).count();
    int top = -1;
    for (int i = 0; i < count && top < 0; ++i) {
        Lock p(page);
        const bool shown = p->layers[i].visible != 0;
        if (shown && coverageAt(page, i, pt) > 0)
            top = i;
    }
    if (top >= 0) {
        Lock p(page);
        if (selectable(p->layers[top]))
            return top;
    }
    // The last layer, at the very back, is left out of this pass.
    for (int i = 0; i + 1 < count; ++i) {
        bool candidate = false;
        {
            Lock p(page);
            candidate = p->layers[i].visible != 0 && selectable(p->layers[i]);
        }
        if (candidate && coverageAt(page, i, pt) >= 0)
            return i;
    }
    return -1;
}

int SelectNextCalendarLayer(ProjectEditWnd& view) {
    int next = -1;
    {
        Lock p(view.Page());
        const int count = p.count();
        const int from = p ? std::max(0, int(p->activeLayer)) : 0;
        // Starts behind the active layer and wraps round: with 4 layers and layer 2 active the
        // order is 3, 0, 1. The active layer itself is not tried, so -1 means there is no other
        // choice and the selection stays as it is.
        for (int step = 1; step < count && next < 0; ++step) {
            const int i = (from + step) % count;
            if (selectable(p->layers[i]) && p->layers[i].image)
                next = i;
        }
    }
    if (next >= 0)
        view.SetCurrentLayer(next);
    return next;
}

int CanBringForward(HGLOBAL page, int index) {
    Lock p(page);
    if (!p)
        return 0;
    if (index < 0)
        index = p->activeLayer;
    // Layer 0 is already in front, and the photo slot keeps its place in the stack.
    return index > 0 && index < p.count() && !isSlot(p->layers[index]) ? 1 : 0;
}

int CanSendBack(HGLOBAL page, int index) {
    Lock p(page);
    if (!p)
        return 0;
    if (index < 0)
        index = p->activeLayer;
    // There must be a layer behind this one to change places with.
    if (index < 0 || index + 1 >= p.count() || isSlot(p->layers[index]))
        return 0;
    const char* below = p->layers[index + 1].name;
    // Only the direct neighbour matters: a layer can't go behind the day grid or the year, where
    // it would be covered by them.
    return IsDaysName(below) || IsYearName(below) ? 0 : 1;
}

int BringLayerForward(ProjectEditWnd& view, int index, int withUndo) {
    // The index is settled before the test, so the test and the move are about the same layer. The
    // test on its own would take the page's active layer for a negative index.
    if (index < 0)
        index = view.CurrentLayer();
    return CanBringForward(view.Page(), index) ? view.BringForward(index, withUndo) : 0;
}

int SendLayerBack(ProjectEditWnd& view, int index, int withUndo) {
    if (index < 0)
        index = view.CurrentLayer();
    return CanSendBack(view.Page(), index) ? view.SendBack(index, withUndo) : 0;
}

// A text or clip art layer is removed outright. The photo slot stays on the page and only changes
// its picture back to the template's sample. Date and background layers bring up a message and
// nothing changes.
int RemoveCommand(ProjectEditWnd& view) {
    const int index = view.CurrentLayer();
    if (index < 0 || !view.Page())
        return 0;
    if (IsDateOrBackgroundLayer(view.Page(), index)) {
        ShowCalendarMessage(kStringOnlyTextOrClip, nullptr, MB_ICONINFORMATION);
        return 0;
    }
    bool slot = false, hasPicture = false;
    {
        Lock p(view.Page());
        slot = isSlot(p->layers[index]);
        hasPicture = p->layers[index].image != 0;
    }
    if (!slot)
        return view.RemoveLayer(index, 1);
    // There is nothing to take out of an empty slot or one that counts as unfilled, and without a
    // template there is no sample to put back.
    if (!hasPicture || IsSlotUnfilled(view) || !TemplatePath()[0])
        return 0;
    // The template's sample goes back in at the template's place.
    const std::string layout = TemplatePath();
    // The template is loaded here only to learn the sample's layer index and position. PlacePhoto
    // gets the path and index and does not use this copy.
    HGLOBAL tpl = OrloLoadVlfFileAsImage(layout.c_str());
    if (!tpl)
        return 0;
    const int sample = FindCalendarPhotoSlot(tpl);
    RECT place{};
    const bool found = sample >= 0 && GetLayerBounds(tpl, &place, sample);
    int sampleX = 0, sampleY = 0;
    if (found) {
        // The position is copied out because the layer belongs to the template image, which is
        // deleted next.
        Lock t(tpl);
        sampleX = t->layers[sample].x;
        sampleY = t->layers[sample].y;
    }
    OrloImageDelete(tpl);
    if (!found)
        return 0;
    view.BeginUndoGroup();
    if (!view.PlacePhoto(layout.c_str(), index, 0, 1, sample))
        return 0;
    {
        // Set after PlacePhoto, so that the template's position is the one that stays.
        Lock p(view.Page());
        p->layers[index].x = sampleX;
        p->layers[index].y = sampleY;
    }
    // The list entry has to name the template layer as its source, or it would still point to the
    // removed photo.
    if (LayerInfoNode* n = view.Layers() ? view.Layers()->GetAt(index + 1) : nullptr) {
        std::snprintf(n->sourcePath, sizeof n->sourcePath, "%s", layout.c_str());
        n->sourceLayer = sample;
    }
    view.MarkPageChanged();
    SelectNextCalendarLayer(view);
    view.UpdateSelection(0);
    return 1;
}

// Scales by picking the nearest source pixel. A grey 8-bit source gives an 8-bit result,
// everything else 24 bits. With `keepAspect` the given size is a box to fit into. The caller owns
// the result, and null means unusable input or a failed allocation.
HGLOBAL ResizeDibNearest(HGLOBAL dib, int width, int height, int keepAspect) {
    DibView src(dib);
    if (!src || src.width <= 0 || src.height <= 0 || width <= 0 || height <= 0)
        return nullptr;
    if (keepAspect) {
        const int64_t sw = src.width, sh = src.height;
        // Cross-multiplying compares the proportions without fractions. A 400 x 300 source in a
        // 200 x 200 box keeps the width and gets height (200 * 300 + 200) / 400 = 150; a 300 x 400
        // source gets width 150 instead. The added half rounds to the nearest pixel.
        if (int64_t(height) * sw < int64_t(width) * sh)
            width = int((height * sw + sh / 2) / sh);
        else
            height = int((width * sh + sw / 2) / sw);
        // A very flat source could round to 0: 1000 x 1 in a 10 x 10 box would have no height.
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    const bool grey = greyPalette(src);
    HGLOBAL out = OrloDibNew(width, height, grey ? 8 : 24, 72, 0);
    DibView dst(out);
    if (!dst)
        return out;
    for (int y = 0; y < height; ++y) {
        // The quotient stays below src.height because y stays below height. Going from 4 rows to 2
        // takes rows 0 and 2.
        const BYTE* from = src.rowFromTop(int(int64_t(y) * src.height / height));
        BYTE* to = dst.rowFromTop(y);
        for (int x = 0; x < width; ++x) {
            const int sx = int(int64_t(x) * src.width / width);
            if (grey) {
                to[x] = from[sx];
                continue;
            }
            BYTE b = 0, g = 0, r = 0;
            switch (src.bitCount) {
            case 24:
            case 32: {
                const BYTE* p = from + std::size_t(sx) * (src.bitCount / 8);
                // Both depths store blue first. The fourth byte of a 32-bit pixel is dropped.
                b = p[0], g = p[1], r = p[2];
                break;
            }
            case 16: {
                const unsigned v = from[sx * 2] | from[sx * 2 + 1] << 8;
                // Five bits for each colour, blue lowest. The shift by 3 spreads them over the
                // byte, so the brightest value is 248, not 255.
                b = BYTE((v & 0x1F) << 3), g = BYTE((v >> 5 & 0x1F) << 3), r = BYTE((v >> 10 & 0x1F) << 3);
                break;
            }
            default: {
                const int bits = src.bitCount;
                const int bitIndex = sx * bits;
                // Handles pixels of 8 bits or fewer, with the leftmost pixel in the highest bits.
                // At 4 bits and sx = 3, bitIndex is 12, which is byte 1 with a shift of 0, its low
                // half. An index beyond the palette stays black.
                const int index = (from[bitIndex / 8] >> (8 - bits - bitIndex % 8)) & ((1 << bits) - 1);
                if (src.colours && index < src.colourCount)
                    b = src.colours[index].rgbBlue, g = src.colours[index].rgbGreen, r = src.colours[index].rgbRed;
                break;
            }
            }
            to[x * 3] = b, to[x * 3 + 1] = g, to[x * 3 + 2] = r;
        }
    }
    return out;
}

// Combines the source into the destination byte by byte: 0 copies, 1 adds, 2 subtracts and 3
// multiplies. Both need the same depth, and the source must fit completely at (x, y). An unknown
// mode gives 0 before any byte is changed.
int BlendDib(HGLOBAL destination, HGLOBAL source, int x, int y, int mode) {
    DibView dst(destination), src(source);
    if (!dst || !src || dst.bitCount != src.bitCount || (dst.bitCount != 8 && dst.bitCount != 24) || x < 0 ||
        y < 0 || x + src.width > dst.width || y + src.height > dst.height)
        return 0;
    const int bytes = dst.bitCount / 8;
    for (int row = 0; row < src.height; ++row) {
        BYTE* d = dst.rowFromTop(y + row) + std::size_t(x) * bytes;
        const BYTE* s = src.rowFromTop(row);
        for (int i = 0; i < src.width * bytes; ++i) {
            switch (mode) {
            case 0: d[i] = s[i]; break;
            case 1: d[i] = BYTE(std::min(255, d[i] + s[i])); break;
            case 2: d[i] = BYTE(std::max(0, d[i] - s[i])); break;
            // Treats 255 as one: 255 leaves the destination as it is, 0 clears it, and 128 on 128
            // gives 64.
            case 3: d[i] = BYTE(d[i] * s[i] / 255); break;
            default: return 0;
            }
        }
    }
    return 1;
}

// Fits the edge picture into the photo, cuts photo and mask down to the fitted size around the
// centre, and multiplies the mask by the edge. The new pair replaces the old one only when all of
// this has worked, so a failure leaves the layer's picture and mask as they were.
int ApplyPhotoEdge(ProjectEditWnd& view, const char* edgePath) {
    const DWORD a = edgePath ? GetFileAttributesA(edgePath) : INVALID_FILE_ATTRIBUTES;
    const int slot = FindCalendarPhotoSlot(view.Page());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) || slot < 0)
        return 0;
    view.BeginUndoGroup();
    // The step has to be recorded while the layer still holds the old picture and mask, since both
    // are freed further down.
    view.RecordStep(slot, kStepReplacedMemory);
    view.CommitStep();
    HGLOBAL edgeFile = OrloOpenFile(edgePath, 0, 0);
    if (!edgeFile)
        return 0;
    HGLOBAL picture = nullptr, mask = nullptr;
    {
        Lock p(view.Page());
        picture = OrloHandleFromField(p->layers[slot].image);
        mask = OrloHandleFromField(p->layers[slot].mask);
    }
    const SIZE photo = sizeOf(picture);
    HGLOBAL edge = ResizeDibNearest(edgeFile, photo.cx, photo.cy, 1);
    GlobalFree(edgeFile);
    const SIZE e = sizeOf(edge);
    // Half of what is cut off lies on each side. A square edge on a 400 x 300 photo becomes 300 x
    // 300, so cx is 50 and cy is 0. The layer is later moved by the same amounts, which keeps the
    // remaining picture where it was on the page.
    const int cx = (photo.cx - e.cx) / 2, cy = (photo.cy - e.cy) / 2;
    HGLOBAL newPicture = edge ? cropDib(picture, cx, cy, e.cx, e.cy) : nullptr;
    HGLOBAL newMask = edge && mask ? cropDib(mask, cx, cy, e.cx, e.cy) : nullptr;
    // A layer without a mask ends here, as does an edge in colour on an 8-bit mask: the scaled
    // edge then has 24 bits and BlendDib wants equal depths.
    if (!newPicture || !newMask || !BlendDib(newMask, edge, 0, 0, 3)) {
        freeDib(edge);
        freeDib(newPicture);
        freeDib(newMask);
        return 0;
    }
    freeDib(edge);
    {
        Lock p(view.Page());
        tagLAYER& l = p->layers[slot];
        // From here on the layer owns the new pair, so it must not be freed by this function any
        // more.
        freeDib(OrloHandleFromField(l.image));
        freeDib(OrloHandleFromField(l.mask));
        l.image = OrloFieldFromHandle(newPicture);
        l.mask = OrloFieldFromHandle(newMask);
        l.x += (photo.cx - e.cx) / 2;
        l.y += (photo.cy - e.cy) / 2;
        // The photo is kept inside the project from now on.
        SetLayerNameNumber(l.name, -1);
    }
    if (LayerInfoNode* n = view.Layers() ? view.Layers()->GetAt(slot + 1) : nullptr) {
        // The list entry gets duplicates because the layer keeps the originals, and the next edge
        // frees those.
        n->SetSource(OrloDibDuplicate(newPicture), OrloDibDuplicate(newMask));
        // The cropped picture is now the source itself, so the old zoom, rotation and file path no
        // longer describe it.
        n->zoom = 1.0;
        n->rotation = 0;
        n->sourceLayer = 0;
        n->sourcePath[0] = '\0';
    }
    view.MarkPageChanged();
    view.UpdateSelection(0);
    return 1;
}

}  // namespace calendar
