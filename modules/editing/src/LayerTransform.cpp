/*
 * Keeps transform records (angle, scale, mirror flags, optional source bitmaps) for a document's
 * non-floating layers and redraws the active layer from such a record. List positions leave out
 * floating layers, so PositionOf has to translate a layer index first. ApplyToAll changes records
 * without touching pixels; RenderLayerFromTransform resizes, turns and mirrors, in that order,
 * then swaps the result into the layer. Text layers can instead have their text object turned or
 * scaled and be drawn again from it.
 */
#include "editing/LayerTransform.h"

#include "EngineInternal.h"
#include "editing/DibConvert.h"
#include "editing/Decorations.h"
#include "editing/DocumentOps.h"
#include "editing/MetafileShape.h"
#include "pixwork/Pixwork.h"

#include <cmath>
#include <cstring>

using editing_detail::fieldOf;
using editing_detail::handleOf;

namespace {

constexpr double kHalfTurn = 3.14159265;
constexpr double kFullTurn = 6.2831853;
constexpr double kDegreesPerRadian = 57.29577957855229;

bool isFloating(const tagLAYER& layer) { return layer.type == ORLO_LAYER_FLOATING; }
bool isText(const tagLAYER& layer) { return layer.type == ORLO_LAYER_TEXT || layer.type == ORLO_LAYER_LIVETEXT; }

// Whole degrees of an angle made non-negative, as the renderer counts them.
int wholeDegrees(double angle) {
    if (!std::isfinite(angle))
        return 0;
    angle = std::fmod(angle, kFullTurn);
    while (angle < 0)
        angle += kFullTurn;
    // Rounds to the nearest degree. The result can be 360 as well as 0: 6.28 radians is 359.8
    // degrees and gives 360, so callers test it modulo 360.
    return static_cast<int>(angle * kDegreesPerRadian + 0.5);
}

HGLOBAL copyOf(HGLOBAL dib) { return dib ? OrloDibDuplicate(dib) : nullptr; }

// Clockwise turns over the DIB library's counter-clockwise ones.
HGLOBAL turnFree(HGLOBAL dib, int degrees, COLORREF fill) { return ProcessRotate(dib, 360 - degrees, fill); }
HGLOBAL turnExact(HGLOBAL dib, int degrees) { return ProcessExactRotate(dib, (360 - degrees) % 360); }

// Takes ownership of next and frees the bitmap it replaces. A null next, as from a failed
// operation, leaves the live bitmap in place.
void replaceWith(HGLOBAL& live, HGLOBAL next) {
    if (next && next != live) {
        if (live)
            GlobalFree(live);
        live = next;
    }
}

}  // namespace

// Frees the bitmaps only when sourcesHeld is set; either way the record returns to its defaults
// and forgets the handles.
void LayerTransform::FreeSources() {
    if (sourcesHeld) {
        if (sourceImage)
            GlobalFree(sourceImage);
        if (sourceMask)
            GlobalFree(sourceMask);
    }
    *this = LayerTransform{};
}

// Subtracts one for each floating layer before index: with only layer 0 floating, index 2 gives
// position 1. A missing or floating layer gives -1.
int LayerTransformList::PositionOf(HGLOBAL document, int index) {
    DocLock doc(document);
    const tagLAYER* layer = doc.layer(index);
    if (!layer || isFloating(*layer))
        return -1;
    int position = index;
    for (int i = 0; i < index; ++i)
        if (isFloating(*doc.layer(i)))
            --position;
    return position;
}

void LayerTransformList::Rebuild(HGLOBAL document, int insert) {
    DocLock doc(document);
    int position = 0;
    for (int i = 0; doc.layer(i); ++i) {
        if (isFloating(*doc.layer(i)))
            continue;
        if (insert)
            InsertAt(position, nullptr);
        else
            SetAt(position, nullptr);
        ++position;
    }
}

void LayerTransformList::InsertAt(int position, const LayerTransform* record) {
    position = std::clamp(position, 0, Count());
    records_.insert(records_.begin() + position, new LayerTransform(record ? *record : LayerTransform{}));
}

void LayerTransformList::SetAt(int position, const LayerTransform* record) {
    if (LayerTransform* at = GetAt(position))
        *at = record ? *record : LayerTransform{};
}

void LayerTransformList::RemoveAt(int position) {
    if (position < 0 || position >= Count())
        return;
    delete records_[static_cast<size_t>(position)];
    records_.erase(records_.begin() + position);
}

LayerTransform* LayerTransformList::GetAt(int position) const {
    return position >= 0 && position < Count() ? records_[static_cast<size_t>(position)] : nullptr;
}

void LayerTransformList::Clear(int freeSources) {
    for (LayerTransform* record : records_) {
        if (freeSources)
            record->FreeSources();
        delete record;
    }
    records_.clear();
}

void LayerTransformList::Swap(int i, int j) {
    if (GetAt(i) && GetAt(j))
        std::swap(records_[static_cast<size_t>(i)], records_[static_cast<size_t>(j)]);
}

void LayerTransformList::Reset(HGLOBAL document, int freeSources) {
    // The list is emptied first, because Rebuild inserts from position 0 and would leave old
    // records behind the new ones.
    Clear(freeSources);
    Rebuild(document, 1);
}

void LayerTransformList::ApplyToAll(double angleDelta, int mirror) {
    for (LayerTransform* record : records_) {
        // Every record notes a document mirror, but only one with both source bitmaps has its own
        // flag and angle changed. angleDelta is ignored when mirror is set.
        if (mirror)
            record->documentMirrored ^= 1;
        if (!record->sourceImage || !record->sourceMask)
            continue;
        if (mirror) {
            record->mirrored ^= 1;
            // Rendering mirrors after turning, so the angle is stored reflected: 0.5 becomes about
            // 2.64, a later turn of 0.2 makes it 2.84, and rendering reflects that back to 0.3
            // before it mirrors.
            record->angle = kHalfTurn - record->angle;
        } else {
            record->angle += angleDelta;
        }
    }
}

int RenderLayerFromTransform(HGLOBAL document, const LayerTransform* record) {
    DocLock doc(document);
    tagLAYER* layer = doc.layer(doc ? doc->activeLayer : -1);
    if (!layer || !record)
        return 0;
    double angle = record->mirrored ? kHalfTurn - record->angle : record->angle;
    if (!std::isfinite(angle))
        angle = 0;
    angle = std::fmod(angle, kFullTurn);
    while (angle < 0)
        angle += kFullTurn;
    const int degrees = static_cast<int>(angle * kDegreesPerRadian + 0.5);

    // A source missing from the record is replaced by the layer's current bitmap, so the transform
    // is then applied on top of what is already there.
    HGLOBAL sourceImage = record->sourceImage ? record->sourceImage : handleOf(layer->image);
    HGLOBAL sourceMask = record->sourceMask ? record->sourceMask : handleOf(layer->mask);
    int w = 0, h = 0;
    if (!GetDibSize(sourceImage, &w, &h))
        return 0;
    const double scale = std::isfinite(record->scale) ? record->scale : 1.0;
    int newW = 0, newH = 0;
    // The shorter side is scaled first and the other follows from its whole-number value to hold
    // the proportions: 100 by 200 at 0.333 gives 33 by 66. The clamp comes before the cast so that
    // a huge scale cannot overflow int.
    if (w < h) {
        newW = std::max(1, static_cast<int>(std::clamp(w * scale, -1.0, double(kOrloMaxDimension))));
        newH = std::max(1, static_cast<int>(int64_t(newW) * h / w));
    } else {
        newH = std::max(1, static_cast<int>(std::clamp(h * scale, -1.0, double(kOrloMaxDimension))));
        newW = std::max(1, static_cast<int>(int64_t(newH) * w / h));
    }
    WaitCursor wait;
    HGLOBAL image = nullptr, mask = nullptr;
    if (scale != 1.0 && layer->type == ORLO_LAYER_CLIPART) {
        // Clip art is drawn afresh from its metafile (its path kept behind the
        // layer's name) at the new size, so it stays sharp as it grows.
        const size_t nameLength = strnlen(layer->name, sizeof layer->name);
        if (nameLength + 1 < sizeof layer->name) {
            char path[MetafileShape::kMaxPath] = "";
            const char* kept = layer->name + nameLength + 1;
            const size_t room = sizeof layer->name - nameLength - 1;
            const size_t length = strnlen(kept, room);
            // The kept path counts only if its terminator lies inside the name field and it fits
            // the buffer, whose zero filling then terminates the copy.
            if (length > 0 && length < room && length < sizeof path) {
                std::memcpy(path, kept, length);
                MetafileShape& shape = ModuleMetafileShape();
                shape.Load(path);
                image = shape.hasMetafile() ? shape.GetImage(newW, newH) : nullptr;
                // GetMask takes no size and answers for the size GetImage just rendered, so it
                // must come second.
                mask = image ? shape.GetMask() : nullptr;
                if (image && !mask) {
                    GlobalFree(image);  // a picture without its mask is resized instead
                    image = nullptr;
                }
                // ApplyToAll flips only documentMirrored while a record lacks sources, so
                // differing flags call for a flip of the fresh playback here. When both are set,
                // the mirror step at the end does it.
                if (image && record->mirrored != record->documentMirrored) {
                    replaceWith(image, MirrorDib(image));
                    replaceWith(mask, MirrorDib(mask));
                }
            }
        }
    }
    if (scale != 1.0 && !image) {
        image = OrloDibResample(sourceImage, newW, newH);
        mask = sourceMask ? OrloDibResample(sourceMask, newW, newH) : nullptr;
    }
    if (!image)
        image = copyOf(sourceImage);
    if (!mask)
        mask = copyOf(sourceMask);

    const bool text = isText(*layer) && layer->text;
    // Free turns fill the uncovered corners with white in the image and with 0, transparent, in
    // the mask. Multiples of 90 use the exact routine, which takes no fill.
    if (degrees % 90 != 0) {
        replaceWith(image, turnFree(image, degrees, RGB(255, 255, 255)));
        replaceWith(mask, turnFree(mask, degrees, RGB(0, 0, 0)));
    } else if (degrees % 360 != 0) {
        replaceWith(image, turnExact(image, degrees));
        replaceWith(mask, turnExact(mask, degrees));
    }
    if (text && degrees % 360 != 0)
        OrloTextRotate(handleOf(layer->text), 0, 0, angle);
    if (record->mirrored) {
        replaceWith(image, MirrorDib(image));
        replaceWith(mask, MirrorDib(mask));
    }
    // The old bitmap is freed only now because it may have been the source read above. If no new
    // one was made, the layer keeps what it has.
    if (image) {
        if (layer->image)
            GlobalFree(handleOf(layer->image));
        layer->image = fieldOf(image);
    }
    if (mask) {
        if (layer->mask)
            GlobalFree(handleOf(layer->mask));
        layer->mask = fieldOf(mask);
    }
    return 1;
}

void RotateTextLayer(HGLOBAL document, double from, double to) {
    {
        // This block ends before RenderTextLayer is called, so the lock is released by then.
        DocLock doc(document);
        tagLAYER* layer = doc.layer(doc ? doc->activeLayer : -1);
        if (!layer || !isText(*layer) || !layer->text)
            return;
        double turn = to - from;
        if (!std::isfinite(turn))
            return;
        while (turn < 0)
            turn += kFullTurn;
        if (wholeDegrees(turn) % 360 != 0)
            OrloTextRotate(handleOf(layer->text), 0, 0, turn);
    }
    RenderTextLayer(document);
}

void ScaleTextLayer(HGLOBAL document, double from, double to) {
    {
        DocLock doc(document);
        tagLAYER* layer = doc.layer(doc ? doc->activeLayer : -1);
        if (!layer || !isText(*layer) || !layer->text || !(from != 0) || !std::isfinite(to / from))
            return;
        HGLOBAL text = handleOf(layer->text);
        const int oldSize = OrloTextGetPointSize(text);
        // Rounds to whole points: 12 points scaled from 1 to 1.5 gives 18.
        const int newSize = static_cast<int>(std::clamp(to / from * oldSize + 0.5, 1.0, 4000.0));
        OrloTextSetPointSize(text, newSize);
        LOGFONTA font{};
        OrloTextGetFont(text, &font);
        HDC screen = GetDC(nullptr);
        // A negative height asks GDI for character height rather than cell height; 18 points at 96
        // dpi give -24.
        font.lfHeight = -MulDiv(newSize, screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96, 72);
        if (screen)
            ReleaseDC(nullptr, screen);
        OrloTextSetFont(text, &font);
        if (oldSize > 0) {
            auto* object = static_cast<OrloTextObject*>(GlobalLock(text));
            if (object) {
                // Shadow offsets keep their proportion to the text, dropping fractions: 3 at 12
                // points becomes 4 at 18.
                object->shadowX = static_cast<int>(int64_t(object->shadowX) * newSize / oldSize);
                object->shadowY = static_cast<int>(int64_t(object->shadowY) * newSize / oldSize);
                GlobalUnlock(text);
            }
        }
    }
    RenderTextLayer(document);
}
