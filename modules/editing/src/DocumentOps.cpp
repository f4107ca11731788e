/*
 * Turns and mirrors whole layered documents, copies text objects, and carries DIBs to and from the
 * clipboard. RotateFlipDocument replaces each layer's image, mask and text object by a changed
 * copy, works out the layer's new offset from the old document size, and swaps the document's
 * sides last. Where a copy cannot be made, the old block stays in its field. Turns may also be
 * recorded in a step list held in this module's globals, which callers reach by reference.
 */
#include "editing/DocumentOps.h"

#include "EngineInternal.h"
#include "editing/DibConvert.h"
#include "editing/text/TextLayers.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"

#include <cstring>
#include <utility>

using editing_detail::fieldOf;
using editing_detail::handleOf;

namespace {

int g_pimIntact = 0;
// Head of the step list. Its `count` says how many steps are in force, which can be fewer than the
// records linked behind it.
PimStep* g_pimSteps = nullptr;
bool g_recordSteps = true;

constexpr double kRadiansPerDegree = 0.0174532925;
constexpr double kQuarterTurn = 1.570796325;

// The one clockwise turn over the DIB library's counter-clockwise one.
HGLOBAL turnClockwise(HGLOBAL dib, int degrees) { return ProcessExactRotate(dib, (360 - degrees) % 360); }

bool isText(const tagLAYER& layer) { return layer.type == ORLO_LAYER_TEXT || layer.type == ORLO_LAYER_LIVETEXT; }

// Replaces the bitmap in `field` by `next` when it was made.
void replace(uint32_t& field, HGLOBAL next) {
    // A failed operation passes null and leaves the old bitmap in use. On success the old block is
    // freed, so `next` must be a separate block.
    if (!next)
        return;
    if (field)
        GlobalFree(handleOf(field));
    field = fieldOf(next);
}

// Works as `replace` does, but the old object goes through OrloTextDelete, since a text object
// refers to string blocks of its own.
void replaceText(uint32_t& field, HGLOBAL next) {
    if (!next)
        return;
    if (field)
        OrloTextDelete(handleOf(field));
    field = fieldOf(next);
}

SIZE dibSize(HGLOBAL dib) {
    int w = 0, h = 0;
    GetDibSize(dib, &w, &h);
    return {w, h};
}

void recordStep(int code) {
    // Allocated before the list is touched, so running out of memory leaves the recorded steps as
    // they were.
    PimStep* step = AllocHistoryRecord(code == kMirror ? kPimMirror : kPimTurn);
    if (!step)
        return;
    // The signed angle is stored as the first four bytes of the step's data, where PimStepAngle
    // reads it back: 90 for a right turn, -90 for a left one.
    const int32_t angle = code == kTurnRight ? 90 : code == kTurnLeft ? -90 : 0;
    std::memcpy(step->data, &angle, sizeof angle);
    PimStep*& list = g_pimSteps;
    // With no list, or one whose steps are all undone, the old records are freed and the new step
    // becomes the head, which has to carry the count.
    if (!list || list->count < 1) {
        HeapNodeListFree(list);
        step->count = 1;
        list = step;
        return;
    }
    // Keep the steps in force (never more than there are), drop the undone
    // ones, then append.
    list->count = std::min(list->count, PimStepRecords(list));
    // Must come before the append, or the new step would land behind undone ones. With five
    // records and a count of 3, the last two are the undone ones.
    HeapNodeListTruncate(list);
    HeapNodeListAppend(list, step);
}

}  // namespace

int& PimIntact() { return g_pimIntact; }
PimStep*& PimSteps() { return g_pimSteps; }
void SetPimStepRecording(bool on) { g_recordSteps = on; }

void FreePimSteps(PimStep* list) { HeapNodeListFree(list); }

int PimStepAngle(const PimStep* step) {
    int32_t angle = 0;
    if (step)
        std::memcpy(&angle, step->data, sizeof angle);
    return angle;
}

// Walks the links and ignores the head's `count`, so recordStep can use it to cap that count.
int PimStepRecords(const PimStep* list) {
    int n = 0;
    for (; list; list = list->next)
        ++n;
    return n;
}

// Returns 0 only for a code out of range or a document that cannot be locked, and 1 otherwise.
int RotateFlipDocument(HGLOBAL document, int code) {
    if (code < kTurnRight || code > kTurnLeftMirror)
        return 0;
    DocLock doc(document);
    if (!doc)
        return 0;
    WaitCursor wait;
    const int W = doc->width, H = doc->height;
    // The codes are read as bits: the low two count clockwise quarter turns, and codes from
    // kMirror up add a mirror after the turn. The constants' values therefore matter here and in
    // the side swap at the end.
    const int degrees = (code & 3) * 90;
    const bool mirror = code >= kMirror;
    for (int i = 0; doc.layer(i); ++i) {
        tagLAYER& layer = *doc.layer(i);
        // The size is taken before the bitmaps are replaced, because the offset formulas below
        // need the unturned width and height.
        const SIZE size = dibSize(handleOf(layer.image));
        const int x = layer.x, y = layer.y, w = size.cx, h = size.cy;
        if (code == kMirror) {
            replace(layer.image, MirrorDib(handleOf(layer.image)));
            replace(layer.mask, MirrorDib(handleOf(layer.mask)));
            if (isText(layer) && layer.text)
                if (HGLOBAL copy = DuplicateTextObject(handleOf(layer.text))) {
                    MirrorTextObject(copy);
                    replaceText(layer.text, copy);
                }
        } else {
            for (uint32_t* field : {&layer.image, &layer.mask}) {
                HGLOBAL turned = turnClockwise(handleOf(*field), degrees);
                if (turned && mirror) {
                    HGLOBAL mirrored = MirrorDib(turned);
                    GlobalFree(turned);
                    turned = mirrored;
                }
                replace(*field, turned);
            }
            if (isText(layer) && layer.text)
                if (HGLOBAL copy = DuplicateTextObject(handleOf(layer.text))) {
                    // A quarter turn is 90 * 0.0174532925 = 1.570796325, the value of
                    // kQuarterTurn.
                    OrloTextRotate(copy, 0, 0, degrees * kRadiansPerDegree);
                    if (mirror)
                        MirrorTextObject(copy);
                    replaceText(layer.text, copy);
                }
        }
        // Offsets count from the document's left and bottom edges. In a 100 by 80 document, a 30
        // by 40 layer at (10, 20) turned right moves to x = 20 and y = 100 - 10 - 30 = 60, inside
        // the new 80 by 100.
        switch (code) {
        case kTurnRight: layer.x = y; layer.y = W - x - w; break;
        case kTurnHalf: layer.x = W - x - w; layer.y = H - y - h; break;
        case kTurnLeft: layer.x = H - y - h; layer.y = x; break;
        case kMirror: layer.x = W - x - w; layer.y = y; break;
        case kTurnRightMirror: layer.x = H - y - h; layer.y = W - x - w; break;
        case kTurnHalfMirror: layer.x = x; layer.y = H - y - h; break;
        default: layer.x = y; layer.y = x; break;
        }
    }
    if (g_pimIntact && g_recordSteps)
        recordStep(code);
    // Odd codes hold a quarter turn, which exchanges the sides; half turns and the plain mirror
    // keep them.
    if (code & 1)
        std::swap(doc->width, doc->height);
    return 1;
}

HGLOBAL DuplicateTextObject(HGLOBAL text) {
    if (!text || GlobalSize(text) < sizeof(OrloTextObject))
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, GlobalSize(text));
    if (!copy)
        return nullptr;
    auto* from = static_cast<const OrloTextObject*>(GlobalLock(text));
    auto* to = static_cast<OrloTextObject*>(GlobalLock(copy));
    std::memcpy(to, from, GlobalSize(text));
    // The string blocks are the copy's own.
    bool ok = true;
    for (uint32_t OrloTextObject::*field : {&OrloTextObject::string, &OrloTextObject::undoString}) {
        // The flat copy above brought the original's string handles along. They are cleared before
        // anything can fail, or deleting the copy would free the original's strings.
        to->*field = 0;
        if (HGLOBAL block = handleOf(from->*field)) {
            HGLOBAL dup = GlobalAlloc(GMEM_MOVEABLE, GlobalSize(block));
            if (!dup) {
                ok = false;
                // Goes on instead of leaving the loop, so that the second handle is cleared too
                // before OrloTextDelete runs.
                continue;
            }
            std::memcpy(GlobalLock(dup), GlobalLock(block), GlobalSize(block));
            GlobalUnlock(block);
            GlobalUnlock(dup);
            to->*field = fieldOf(dup);
        }
    }
    GlobalUnlock(copy);
    GlobalUnlock(text);
    if (!ok) {
        OrloTextDelete(copy);
        return nullptr;
    }
    return copy;
}

// A quarter turn, a vertical flip and the turn back make a left-to-right mirror: (1, 0) goes to
// (0, 1), (0, -1) and then (-1, 0).
void MirrorTextObject(HGLOBAL text) {
    OrloTextRotate(text, 0, 0, kQuarterTurn);
    OrloTextFlipVertically(text, 0);
    OrloTextRotate(text, 0, 0, -kQuarterTurn);
}

// Text layers are rendered with their fill and shadow by the text code.
void RenderTextLayer(HGLOBAL document) { RenderActiveTextLayerFill(document); }

int CanPasteDib() { return IsClipboardFormatAvailable(CF_DIB) ? 1 : 0; }

void CopyDibToClipboard(HWND window, HGLOBAL dib) {
    if (!dib || !OpenClipboard(window))
        return;
    // Gives this window ownership of the clipboard, which SetClipboardData needs.
    EmptyClipboard();
    const SIZE_T bytes = GlobalSize(dib);
    if (HGLOBAL copy = bytes ? GlobalAlloc(GMEM_MOVEABLE, bytes) : nullptr) {
        std::memcpy(GlobalLock(copy), GlobalLock(dib), bytes);
        GlobalUnlock(dib);
        GlobalUnlock(copy);
        // Once this succeeds the system owns the copy, so it is freed here only on failure. The
        // caller's `dib` stays the caller's.
        if (!SetClipboardData(CF_DIB, copy))
            GlobalFree(copy);
    }
    CloseClipboard();
}

namespace {

// A DIB from another program: the plain ones through the checked view; 16-
// and 32-bit ones with three channel masks behind a 40-byte header, whose
// rows must fit the block too.
bool soundClipboardDib(HGLOBAL dib) {
    if (CheckPackedDibBlock(dib))
        return true;
    const SIZE_T size = GlobalSize(dib);
    if (size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, GlobalLock(dib), sizeof h);
    GlobalUnlock(dib);
    if (h.biSize != sizeof h || h.biCompression != BI_BITFIELDS || (h.biBitCount != 16 && h.biBitCount != 32) ||
        h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > kDibMaxDimension ||
        h.biHeight > kDibMaxDimension || int64_t(h.biWidth) * h.biHeight > kDibMaxPixels || h.biClrUsed > 256)
        return false;
    // Counted in 64 bits: header, three 4-byte masks, colour table and rows. A 16-bit image of 100
    // by 50 without a table needs 40 + 12 + 200 * 50 = 10052 bytes.
    const uint64_t need = uint64_t(sizeof h) + 12 + uint64_t(h.biClrUsed) * 4 +
                          uint64_t(DibRowBytes(h.biWidth, h.biBitCount)) * uint64_t(h.biHeight);
    return need <= size;
}

}  // namespace

HGLOBAL PasteDibFromClipboard(HWND window) {
    if (!OpenClipboard(window))
        return nullptr;
    HGLOBAL copy = nullptr;
    // The handle belongs to the clipboard and must not be freed or kept, so it is duplicated while
    // the clipboard is still open.
    if (auto data = static_cast<HGLOBAL>(GetClipboardData(CF_DIB)); data && soundClipboardDib(data))
        copy = OrloDibDuplicate(data);
    CloseClipboard();
    return copy;
}
