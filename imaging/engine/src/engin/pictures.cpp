// Pictures: the record, its properties, the process-wide list of pictures,
// the action array and the picture-to-view mapping.
#include "engine_p.h"

#include <cmath>
#include <cstring>
#include <mutex>

using namespace qim;

namespace {

// Newest picture first. Pictures are made and deleted on the host's thread,
// but the album cache may scan on a worker: the list itself is serialised.
QimPicture* g_newest = nullptr;
// Guards g_newest and the newer and older links only, not the other fields of a picture.
std::mutex g_listLock;

constexpr int32_t kBuiltinIds[] = {QPP_AUX4,  QPP_AUX5,  QPP_LAYERS, QPP_HEIGHT, QPP_WIDTH,
                                   QPP_RES_X, QPP_RES_Y, QPP_DEPTH,  QPP_HISTORY};
// Must equal the number of entries above, since qimGetPicturePropIDs copies that many.
constexpr int32_t kBuiltinCount = 9;
constexpr int32_t kActionGrowth = 16;

int32_t* wordField(QimPicture* p, int32_t id) {
    switch (id) {
    case QPP_AUX4: return &p->aux4;
    case QPP_AUX5: return &p->aux5;
    case QPP_LAYERS: return &p->layerCount;
    case QPP_HEIGHT: return &p->height;
    case QPP_WIDTH: return &p->width;
    case QPP_RES_X: return &p->resX;
    case QPP_RES_Y: return &p->resY;
    case QPP_DEPTH: return &p->depth;
    case QPP_HISTORY: return &p->historyLimit;
    // Null tells the callers that the id is not a 32-bit field of the record.
    default: return nullptr;
    }
}

QimPicture* requirePicture(QimPicture* p) {
    if (!p || p->tag != QIM_TAG_PICTURE)
        qimThrow(QERR_NOOBJECT);
    return p;
}

// A property that does not come back as exactly four bytes reads as 0, which fittedThumb takes as
// no box.
int32_t readCustomWord(QimPicture* p, int32_t id) {
    int32_t v = 0, size = 4;
    p->props = PropListGet(p->props, id, &v, &size);
    return size == 4 ? v : 0;
}

// The thumbnail's size fitted into the thumbnail box; (0, 0) without either.
void fittedThumb(QimPicture* p, int32_t& fw, int32_t& fh) {
    fw = fh = 0;
    QimBlockInfo* thumb = nullptr;
    int32_t size = int32_t(sizeof thumb);
    p->props = PropListGet(p->props, QPP_THUMB, &thumb, &size);
    if (size != int32_t(sizeof thumb) || !thumb)
        return;
    const int32_t bw = readCustomWord(p, QPP_THUMB_BOX_W), bh = readCustomWord(p, QPP_THUMB_BOX_H);
    if (bw == 0 || bh == 0)
        return;
    // The rect is read while the block is locked and copied into doubles, so the lock can end
    // before the arithmetic.
    QimBlockHeader* h = qimBlockHandle(thumb);
    qimHeapLock(qimGetBlockHeap(), h);
    const double w = double(thumb->rect.right) - thumb->rect.left;
    const double hgt = double(thumb->rect.bottom) - thumb->rect.top;
    qimHeapUnlock(qimGetBlockHeap(), h);
    const double rw = w / bw;
    // The height ratio is rounded to float while the width ratio stays double, so the two can
    // differ slightly even for equal proportions.
    const double rh = double(float(hgt / bh));
    // Dividing by the larger ratio makes both sides fit. A 400 x 300 thumbnail in a 100 x 100 box
    // has ratios 4 and 3 and becomes 100 x 75. A smaller one is enlarged: 50 x 25 becomes 100 x
    // 50.
    const double ratio = rw > rh ? rw : rh;
    if (!(ratio > 0))
        return;
    fw = int32_t(std::trunc(w / ratio));
    fh = int32_t(std::trunc(hgt / ratio));
}

// floor(v x n / d) in 64 bits, for d > 0.
int32_t scaleFloor(int64_t v, int64_t n, int64_t d) {
    int64_t p = v * n;
    // Integer division rounds towards zero, so negative products are shifted first. For -5 x 1 /
    // 2, -5 becomes -6 and the result is -3 instead of -2.
    if (p < 0)
        p -= d - 1;
    return int32_t(p / d);
}

}  // namespace

extern "C" {

QimPicture* qimCreatePicture(void) {
    auto* p = static_cast<QimPicture*>(qimHeapAlloc(nullptr, sizeof(QimPicture)));
    std::memset(p, 0, sizeof(QimPicture));
    p->tag = QIM_TAG_PICTURE;
    p->historyLimit = 32;
    // Taken only once the record is filled in, so the list does not show a half-made picture.
    std::lock_guard<std::mutex> g(g_listLock);
    p->older = g_newest;
    if (g_newest)
        g_newest->newer = p;
    g_newest = p;
    return p;
}

// Deletes the layers with the picture, but only detaches its views. Null is ignored; a record
// without the picture tag throws.
void qimDeletePicture(QimPicture* picture) {
    if (!picture)
        return;
    requirePicture(picture);
    {
        // The picture leaves the list before anything in it is freed, and the lock ends with this
        // block, so it is not held during the rest of the work.
        std::lock_guard<std::mutex> g(g_listLock);
        if (picture->newer)
            picture->newer->older = picture->older;
        else
            g_newest = picture->older;
        if (picture->older)
            picture->older->newer = picture->newer;
    }
    // qimDeleteLayer extracts the layer from the picture, which moves firstLayer on and ends the
    // loop.
    while (picture->firstLayer)
        qimDeleteLayer(picture->firstLayer);
    PropListFree(picture->props);
    for (QimView* v = picture->firstView; v;) {
        // Read before nextView is cleared, or the walk would stop at the first view.
        QimView* next = v->nextView;
        v->picture = nullptr;
        v->nextView = nullptr;
        v = next;
    }
    qimHeapFree(nullptr, picture->actions);
    picture->tag = 0;
    qimHeapFree(nullptr, picture);
}

// Searches by the stored index, not by counting positions. Null means that no layer carries it.
QimLayer* qimGetLayer(QimPicture* picture, int32_t index) {
    requirePicture(picture);
    for (QimLayer* l = picture->firstLayer; l; l = l->next)
        if (l->index == index)
            return l;
    return nullptr;
}

// The built-in ids read four bytes from data whatever size says, and null data leaves them
// unchanged. Id 0 is ignored, and other ids go to the property list.
void qimSetPictureProperty(QimPicture* picture, int32_t id, const void* data, int32_t size) {
    requirePicture(picture);
    if (id == 0)
        return;
    if (int32_t* f = wordField(picture, id)) {
        if (data)
            std::memcpy(f, data, 4);
        return;
    }
    picture->props = PropListSet(picture->props, id, data, &size);
}

int32_t qimGetPictureProperty(QimPicture* picture, int32_t id, void* data, int32_t size) {
    if (!picture || id == 0)
        return 0;
    requirePicture(picture);
    if (int32_t* f = wordField(picture, id)) {
        if (data)
            std::memcpy(data, f, 4);
        return 4;
    }
    // These two are computed from the thumbnail and its box on each read. With null data only the
    // size, 4, is returned and the thumbnail is not touched.
    if (id == QPP_THUMB_FIT_W || id == QPP_THUMB_FIT_H) {
        int32_t fw, fh;
        if (data) {
            fittedThumb(picture, fw, fh);
            int32_t v = id == QPP_THUMB_FIT_W ? fw : fh;
            std::memcpy(data, &v, 4);
        }
        return 4;
    }
    picture->props = PropListGet(picture->props, id, data, &size);
    return size;
}

int32_t qimGetPicturePropIDs(QimPicture* picture, int32_t* buffer, int32_t count) {
    if (!picture)
        return 0;
    if (!buffer)
        return kBuiltinCount + PropListIds(picture->props, nullptr, 0);
    if (count <= 0)
        return 0;
    int32_t n = count < kBuiltinCount ? count : kBuiltinCount;
    std::memcpy(buffer, kBuiltinIds, size_t(n) * 4);
    return n + PropListIds(picture->props, buffer + n, count - n);
}

// Scales by the zoom, then subtracts the origin, which is therefore in zoomed pixels. At zoom 1/2
// and origin 10, x = -3 becomes floor(-1.5) - 10 = -12. Rounding down keeps the steps even across
// zero; zoomDen must be positive.
void qimPPtoVP(QimView* view, POINT* points, int32_t count) {
    requireView(view);
    if (!points)
        return;
    for (int32_t i = 0; i < count; ++i) {
        points[i].x = scaleFloor(points[i].x, view->zoomNum, view->zoomDen) - view->originX;
        points[i].y = scaleFloor(points[i].y, view->zoomNum, view->zoomDen) - view->originY;
    }
}

void qimSetPictureUpdateRect(QimPicture* picture, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    requirePicture(picture);
    for (QimView* v = picture->firstView; v; v = v->nextView) {
        POINT pts[2] = {{left, top}, {right, bottom}};
        qimPPtoVP(v, pts, 2);
        RECT r{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
        qimViewInval(v, &r);
    }
}

QimAction qimGetAction(QimPicture* picture, int32_t index) {
    requirePicture(picture);
    if (index < 0 || index >= picture->actionCount)
        return 0;
    return picture->actions[index];
}

void qimGetActionInfo(QimPicture* picture, int32_t* count, int32_t* position) {
    requirePicture(picture);
    if (count)
        *count = picture->actionCount;
    if (position)
        *position = picture->actionPosition;
}

// Clearing the last entry shortens the array, a value at index count appends, and anything else
// within the array overwrites, so 0 in the middle leaves an empty entry. Returns 0 only for an
// index outside 0 to count.
int32_t qimSetAction(QimPicture* picture, int32_t index, QimAction value) {
    requirePicture(picture);
    int32_t& c = picture->actionCount;
    if (index < 0 || index > c)
        return 0;
    if (value == 0 && index == c - 1) {
        c -= 1;
        // Keeps the position from pointing past the shortened array.
        if (picture->actionPosition > c)
            picture->actionPosition -= 1;
        return 1;
    }
    if (value != 0 && index == c) {
        if (c >= picture->actionCapacity) {
            // Grows in steps of 16: 0, 16, 32. The new capacity is stored only after the
            // allocation, so an exception there leaves the old array and capacity in agreement.
            const int32_t cap = picture->actionCapacity + kActionGrowth;
            const uint32_t bytes = checkedSize(uint64_t(cap) * sizeof(QimAction));
            picture->actions = static_cast<QimAction*>(picture->actions ? qimHeapReAlloc(nullptr, picture->actions, bytes)
                                                                        : qimHeapAlloc(nullptr, bytes));
            picture->actionCapacity = cap;
        }
        c += 1;
    }
    // False only for value 0 at index count, where there is no entry to clear.
    if (index < c)
        picture->actions[index] = value;
    return 1;
}

// Kind 1 steps the position back, kind 2 forward, and kind 3 drops the oldest entry. The position
// stays between 0 and the count. A return of 0 means that nothing changed.
int32_t qimShiftAction(QimPicture* picture, int32_t kind) {
    requirePicture(picture);
    int32_t& pos = picture->actionPosition;
    int32_t& c = picture->actionCount;
    switch (kind) {
    case 1:
        if (pos < 1)
            return 0;
        pos -= 1;
        return 1;
    case 2:
        if (pos >= c)
            return 0;
        pos += 1;
        return 1;
    case 3:
        if (!picture->actions || c < 1)
            return 0;
        // The ranges overlap, which memmove allows. With a single entry it moves nothing.
        std::memmove(picture->actions, picture->actions + 1, size_t(c - 1) * sizeof(QimAction));
        c -= 1;
        // The position follows its entries down: count 5 and position 3 become 4 and 2. Position 0
        // stays.
        if (pos >= 1)
            pos -= 1;
        return 1;
    default:
        return 0;
    }
}

}  // extern "C"
