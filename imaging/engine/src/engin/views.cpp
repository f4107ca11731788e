// Views: one picture shown in one window at one zoom, with per-view layer
// visibility, an active layer, an invalid region and a view proc through
// which changes are reported.
#include "compose_p.h"
#include "window_p.h"
#include "win32/gdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

using namespace qim;

namespace {

// Keeps the state of a view and brings its picture to the screen. Setters store a value before
// reporting it to the view proc; changes of size, origin and zoom also invalidate the window.
// qimDrawView then has the off-screen block brought up to date and copies the wanted part to the
// device context. Views of one picture are linked through nextView, and a change of active layer
// or visibility drops the caches along that list. A new view has no size, so nothing is drawn
// before qimSetViewSize.
constexpr int32_t kDefaultBlockSide = 128;

// A 128 x 128 24-bit block with scale 1/1; fill(x, y) gives the grey level.
template <class Fill>
QimBlockInfo* makeDefaultBlock(Fill fill) {
    const int32_t n = kDefaultBlockSide;
    QimBlockInfo* b = qimCreateBlock(int32_t(pixelBlockSize(n, n, 24)), 0);
    b->rect = RECT{0, 0, n, n};
    b->depth = 24;
    b->scaleNum = b->scaleDen = 1;
    uint8_t* p = qimBlockPixels(b);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x, p += 3)
            p[0] = p[1] = p[2] = fill(x, y);
    return b;
}

// Checkerboard of 8-pixel squares: white, and light grey alternating 198 and
// 206 column by column; the top-left square is white.
uint8_t checker(int32_t x, int32_t y) {
    // The pattern repeats every 16 pixels and the block is 128 wide, so copies set side by side
    // join without a seam.
    if (((x / 8) + (y / 8)) % 2 == 0)
        return 255;
    return x % 2 == 0 ? 198 : 206;
}

void freeBlock(QimBlockInfo*& b) {
    qimDeleteBlock(b);
    b = nullptr;
}

// Turns a block's rows upside down in place, after checking the block holds them.
void flipRows(QimBlockInfo* b) {
    const int64_t w = int64_t(b->rect.right) - b->rect.left, h = int64_t(b->rect.bottom) - b->rect.top;
    if (w < 0 || h < 0)
        qimThrow(QERR_FAIL);
    // Rows are rounded up to whole bytes without further padding: 5 pixels of 1 bit take 1 byte, 3
    // pixels of 24 bits take 9.
    const uint64_t row = (uint64_t(w) * b->depth + 7) / 8;
    if (sizeof(QimBlockInfo) + row * uint64_t(h) > qimBlockHandle(b)->dataSize)
        qimThrow(QERR_FAIL);
    uint8_t* base = qimBlockPixels(b);
    uint8_t tmp[512];
    // Rows are exchanged from both ends through a small buffer, a row of 1200 bytes going as 512,
    // 512 and 176. The middle row of an odd height stays put.
    for (int64_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = base + top * row;
        uint8_t* z = base + bottom * row;
        for (uint64_t off = 0; off < row; off += sizeof tmp) {
            size_t n = size_t(std::min<uint64_t>(sizeof tmp, row - off));
            std::memcpy(tmp, a + off, n);
            std::memcpy(a + off, z + off, n);
            std::memcpy(z + off, tmp, n);
        }
    }
}

// The caller's block is flipped in place and then belongs to the view, which frees it at the next
// change or when destroyed. Flipping comes before the old block is freed, so one that fails the
// check leaves the old ground in use. Null clears the ground. Nothing is invalidated, so the
// caller must do that to show the change.
int32_t setGround(QimView* view, QimBlockInfo* block, QimBlockInfo* QimView::*field) {
    if (!view)
        return 0;
    requireView(view);
    if (block)
        flipRows(block);
    freeBlock(view->*field);
    view->*field = block;
    return 1;
}

void leavePictureList(QimView* view) {
    QimPicture* p = view->picture;
    if (!p)
        return;
    // link addresses the pointer that leads to the view, so the first view needs no case of its
    // own. view->picture is left for the caller to change.
    QimView** link = &p->firstView;
    while (*link && *link != view)
        link = &(*link)->nextView;
    if (*link)
        *link = view->nextView;
    view->nextView = nullptr;
}

int32_t clampToInt(double v) {
    // The negated test also catches NaN; converting NaN or an out-of-range double to an integer is
    // undefined.
    if (!(v > double(INT32_MIN)))
        return INT32_MIN;
    if (!(v < double(INT32_MAX)))
        return INT32_MAX;
    return int32_t(v);
}

// floor(s x d / n) in 64 bits, for n > 0.
int32_t unscaleFloor(int64_t s, int64_t n, int64_t d) {
    // Integer division cuts towards zero, so a negative product is lowered by n - 1 first: -5 over
    // 2 becomes -6 / 2 = -3, where plain division gives -2.
    int64_t p = s * d;
    if (p < 0)
        p -= n - 1;
    return int32_t(p / n);
}

// Grows the visibility array to i bytes; newly covered flags read as visible.
void growVisibility(QimView* view, int32_t i) {
    if (view->visibilityLength >= i)
        return;
    auto* a = static_cast<uint8_t*>(view->visibility ? qimHeapReAlloc(nullptr, view->visibility, uint32_t(i))
                                                     : qimHeapAlloc(nullptr, uint32_t(i)));
    // Only the added bytes are set: growing from 2 to 5 writes bytes 2 to 4, and layers already
    // hidden stay hidden.
    std::memset(a + view->visibilityLength, 1, size_t(i - view->visibilityLength));
    view->visibility = a;
    view->visibilityLength = i;
}

}  // namespace

namespace qim {

QimView* requireView(QimView* view) {
    if (!view || view->tag != QIM_TAG_VIEW)
        qimThrow(QERR_NOOBJECT);
    return view;
}

// The setters pass records that live on their own stack, so the proc must copy what it wants to
// keep after returning.
int32_t sendViewMsg(QimView* view, uint32_t msg, void* record) {
    return view->proc ? view->proc(view, msg, record, view->user) : 0;
}

// Forgets the chains without freeing them. A null picture is accepted because a view may not have
// one yet.
void DropViewCaches(QimPicture* picture) {
    if (!picture)
        return;
    for (QimView* v = picture->firstView; v; v = v->nextView)
        v->cacheChain = nullptr;
}

}  // namespace qim

extern "C" {

QimView* qimCreateView(HWND window, const RECT*) {
    auto* v = static_cast<QimView*>(qimHeapAlloc(nullptr, sizeof(QimView)));
    // Zero stands for no picture, no proc, no off-screen block and all layers visible. The zoom
    // cannot stay zero, since the mappings divide by it.
    std::memset(v, 0, sizeof(QimView));
    v->tag = QIM_TAG_VIEW;
    v->window = window;
    v->zoomNum = v->zoomDen = 1;
    guarded(
        [&] {
            v->pictGround = makeDefaultBlock(checker);
            v->background = makeDefaultBlock([](int32_t, int32_t) -> uint8_t { return 255; });
        },
        [&] {
            freeBlock(v->pictGround);
            freeBlock(v->background);
            qimHeapFree(nullptr, v);
        });
    return v;
}

void qimDestroyView(QimView* view) {
    if (!view)
        return;
    requireView(view);
    FreeThreeLayerCache(view);
    // The proc is told while the view still has its picture and its place in the list. Unlinking
    // follows before the memory is freed, or a walk over the other views would run into it.
    sendViewMsg(view, QVM_DESTROY, nullptr);
    leavePictureList(view);
    view->picture = nullptr;
    qimHeapFree(nullptr, view->visibility);
    freeBlock(view->background);
    freeBlock(view->pictGround);
    freeBlock(view->offScreen);
    qimRegionDelete(&view->invalid);
    view->tag = 0;
    qimHeapFree(nullptr, view);
}

// The view leaves the old list before its picture field changes, as leavePictureList finds the
// list through that field. It then becomes the first view of the new picture. Null is refused, so
// this call cannot detach a view.
void qimSetViewPicture(QimView* view, QimPicture* picture) {
    requireView(view);
    if (!picture || picture->tag != QIM_TAG_PICTURE)
        qimThrow(QERR_NOOBJECT);
    QimPicture* old = view->picture;
    leavePictureList(view);
    view->picture = picture;
    view->nextView = picture->firstView;
    picture->firstView = view;
    QimPictureMsg m{picture, old};
    sendViewMsg(view, QVM_PICTURE, &m);
}

QimPicture* qimGetViewPicture(QimView* view) { return requireView(view)->picture; }

void qimEnumBrthrViews(QimView* view, QimViewEnumProc proc, uintptr_t user, int includeSelf) {
    // A user value of 0 also ends the call without a visit.
    if (!view || !proc || !user || !view->picture)
        return;
    for (QimView* v = view->picture->firstView; v;) {
        // Read before the call, so the proc may destroy the view it is given. A return of 0 ends
        // the walk.
        QimView* next = v->nextView;
        if ((v != view || includeSelf) && !proc(v, user))
            return;
        v = next;
    }
}

void qimSetViewSize(QimView* view, int32_t width, int32_t height) {
    if (!view)
        return;
    if (view->width == width && view->height == height)
        return;
    view->width = width;
    view->height = height;
    qimViewInval(view, nullptr);
}

void qimGetViewSize(QimView* view, int32_t* width, int32_t* height) {
    if (!view)
        return;
    if (width)
        *width = view->width;
    if (height)
        *height = view->height;
}

void qimSetViewOrg(QimView* view, int32_t x, int32_t y) {
    requireView(view);
    if (view->originX == x && view->originY == y)
        return;
    QimOriginMsg m{x, y, view->originX, view->originY};
    view->originX = x;
    view->originY = y;
    sendViewMsg(view, QVM_ORIGIN, &m);
    qimViewInval(view, nullptr);
}

void qimGetViewOrg(QimView* view, int32_t* x, int32_t* y) {
    requireView(view);
    if (x)
        *x = view->originX;
    if (y)
        *y = view->originY;
}

void qimSetZoomFact(QimView* view, int32_t num, int32_t den, const POINT* pivot) {
    requireView(view);
    // Every mapping divides by one of the two: neither may be zero or negative.
    if (num <= 0 || den <= 0)
        qimThrow(QERR_FAIL);
    // The pair is compared as it stands, so going from 1/2 to 2/4 counts as a change.
    if (num == view->zoomNum && den == view->zoomDen)
        return;
    QimZoomMsg m{num, den, view->originX, view->originY, view->zoomNum, view->zoomDen, view->originX, view->originY};
    if (pivot) {
        // Keeps the picture point under the pivot in place, so (pivot + origin) * den / num must
        // match before and after. From 1/1 to 2/1 with pivot 100 and origin 20, e is 1 and f is
        // 0.5; the new origin is (50 + 20) / 0.5 = 140, and both sides give 120.
        const double e = double(view->zoomDen) / view->zoomNum;
        const double f = double(den) / num;
        m.newX = clampToInt(std::trunc(((e - f) * pivot->x + e * view->originX) / f));
        m.newY = clampToInt(std::trunc(((e - f) * pivot->y + e * view->originY) / f));
    }
    view->zoomNum = num;
    view->zoomDen = den;
    view->originX = m.newX;
    view->originY = m.newY;
    sendViewMsg(view, QVM_ZOOM, &m);
    qimViewInval(view, nullptr);
}

void qimGetZoomFact(QimView* view, int32_t* num, int32_t* den) {
    requireView(view);
    if (num)
        *num = view->zoomNum;
    if (den)
        *den = view->zoomDen;
}

// Converts in place. At zoom 2/1 and origin 140, view positions 100 and 101 both fall on picture
// pixel 120. Rounding down keeps pixels at negative positions equally wide.
void qimVPtoPP(QimView* view, POINT* points, int32_t count) {
    requireView(view);
    if (!points)
        return;
    for (int32_t i = 0; i < count; ++i) {
        points[i].x = unscaleFloor(int64_t(points[i].x) + view->originX, view->zoomNum, view->zoomDen);
        points[i].y = unscaleFloor(int64_t(points[i].y) + view->originY, view->zoomNum, view->zoomDen);
    }
}

void qimVPtoLP(QimView* view, QimLayer* layer, POINT* points, int32_t count) {
    qimVPtoPP(view, points, count);
    qimPPtoLP(layer, points, count);
}

int32_t qimGetActiveLayer(QimView* view) { return requireView(view)->activeLayer; }

// The caches of all views of the picture are dropped, not just this one's. The change is reported
// even when the index stays the same, and the window is not invalidated here.
int32_t qimSetActiveLayer(QimView* view, int32_t index) {
    requireView(view);
    DropViewCaches(view->picture);
    const int32_t old = view->activeLayer;
    view->activeLayer = index;
    QimActiveLayerMsg m{index, old};
    sendViewMsg(view, QVM_ACTIVELAYER, &m);
    return old;
}

int32_t qimGetLayerVisibility(QimView* view, int32_t index) {
    requireView(view);
    // Indexes start at 1. One beyond the array has not been hidden in this view and so counts as
    // visible.
    if (index < 1 || index > view->visibilityLength)
        return 1;
    return view->visibility[index - 1];
}

int32_t qimSetLayerVisibility(QimView* view, int32_t index, int32_t value) {
    requireView(view);
    if (index < 1 || index > QIM_MAX_LAYER_INDEX)
        qimThrow(QERR_FAIL);
    DropViewCaches(view->picture);
    // Hiding needs a stored flag, so it creates the array if there is none. Showing without an
    // array stores nothing, as that already means visible. A non-zero value is stored as 1, but
    // reported as given.
    if (value == 0) {
        growVisibility(view, index);
        view->visibility[index - 1] = 0;
    } else if (view->visibility) {
        growVisibility(view, index);
        view->visibility[index - 1] = 1;
    }
    QimVisibilityMsg m{index, value};
    sendViewMsg(view, QVM_VISIBILITY, &m);
    return 1;
}

QimLayer* qimGetSelection(QimView* view) { return requireView(view)->selection; }

// The view does not own the layer: neither a new selection nor qimDestroyView deletes it. The
// report has no record, so the proc must read the selection from the view.
QimLayer* qimSetSelection(QimView* view, QimLayer* layer) {
    requireView(view);
    QimLayer* old = view->selection;
    if (layer != old) {
        view->selection = layer;
        sendViewMsg(view, QVM_SELECTION, nullptr);
    }
    return old;
}

void qimUseThreeOffscreen(QimView* view, int32_t flag) {
    if (view)
        view->threeLayer = flag;
}

int32_t qimSetBackground(QimView* view, QimBlockInfo* block) { return setGround(view, block, &QimView::background); }
int32_t qimSetPictGround(QimView* view, QimBlockInfo* block) { return setGround(view, block, &QimView::pictGround); }

void qimViewInval(QimView* view, const RECT* rect) {
    requireView(view);
    RefreshActiveCopy(view);
    // The region holds what the off-screen block has yet to recompose, and null stands for the
    // whole view. A partial rectangle therefore leaves a null region as it is.
    if (view->offScreen) {
        if (!rect) {
            qimRegionDelete(&view->invalid);
        } else if (view->invalid) {
            // An empty region means everything was drawn: the next partial
            // invalidation then recomposes the whole view.
            if (qimRegionIsEmpty(view->invalid)) {
                qimRegionDelete(&view->invalid);
            } else {
                QRGN add = qimRegionCreateRect(rect->left, rect->top, rect->right, rect->bottom);
                guarded([&] { qimRegionCombine(&view->invalid, add); }, [&] { qimRegionDelete(&add); });
                qimRegionDelete(&add);
            }
        }
    }
    invalidateWindow(view->window, rect);
}

void qimDrawView(HDC dc, QimView* view, const RECT* rect) {
    if (!view)
        return;
    requireView(view);
    RECT r{0, 0, view->width, view->height};
    // Swapped corners are put in order and cut to the view: 50, 10, -5, 30 in a view of 40 by 20
    // becomes 0, 10, 40, 20.
    if (rect) {
        r.left = std::max(std::min(rect->left, rect->right), 0);
        r.top = std::max(std::min(rect->top, rect->bottom), 0);
        r.right = std::max(std::min(std::max(rect->left, rect->right), view->width), 0);
        r.bottom = std::max(std::min(std::max(rect->top, rect->bottom), view->height), 0);
    }
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // Must come before offScreen is read, which is still null in a new view.
    qimFlushOffScreen(view, &r);
    QimBlockInfo* off = view->offScreen;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // DIB rows are padded to four bytes, those of the off-screen block are not: 5 pixels take 16
    // bytes instead of 15.
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    const size_t offRow = size_t(off->rect.right - off->rect.left) * 3;
    auto* buf = static_cast<uint8_t*>(qimMemAlloc(checkedSize(uint64_t(stride) * uint64_t(h))));
    // Bottom-up rows for the system's DIB copy.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(buf + size_t(h - 1 - y) * stride, qimBlockPixels(off) + size_t(r.top + y) * offRow + size_t(r.left) * 3,
                    size_t(w) * 3);
    BITMAPINFO bmi;
    std::memset(&bmi, 0, sizeof bmi);
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    // A positive height declares the rows bottom-up, matching the order of the copy loop.
    bmi.bmiHeader.biHeight = h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, r.left, r.top, w, h, 0, 0, w, h, buf, &bmi, DIB_RGB_COLORS, SRCCOPY);
    qimMemFree(buf);
}

// The context is kept in the view for qimEndDraw, which must run before another begin overwrites
// it.
HDC qimBeginDraw(QimView* view) {
    if (!view)
        return nullptr;
    requireView(view);
    view->dc = windowDC(view->window);
    return view->dc;
}

void qimEndDraw(QimView* view) {
    requireView(view);
    releaseWindowDC(view->window, view->dc);
    view->dc = nullptr;
}

QimViewProc qimGetViewProc(QimView* view, uintptr_t* user) {
    if (!view)
        return nullptr;
    if (user)
        *user = view->user;
    return view->proc;
}

// Returns the old proc without its user value; to restore both later, fetch them with
// qimGetViewProc first. A null proc turns reports off.
QimViewProc qimSetViewProc(QimView* view, QimViewProc proc, uintptr_t user) {
    if (!view)
        return nullptr;
    QimViewProc old = view->proc;
    view->proc = proc;
    view->user = user;
    return old;
}

}  // extern "C"
