// Pictures: properties, the fitted thumbnail size, actions, the picture
// list and the mapping to views.
#include "engine_test_util.h"

#include <cstring>
#include <string>

using namespace qimtest;

namespace {

int32_t getPic(QimPicture* p, int32_t id) {
    // Starts at -1 so that an id which writes nothing is not mistaken for a default of 0.
    int32_t v = -1;
    qimGetPictureProperty(p, id, &v, 4);
    return v;
}

void setPic(QimPicture* p, int32_t id, int32_t v) { qimSetPictureProperty(p, id, &v, 4); }

std::vector<int32_t> customIds(QimPicture* p) {
    int32_t ids[32];
    int32_t n = qimGetPicturePropIDs(p, ids, 32);
    // The nine built-in ids always come first, so the custom ones start at position 9, in list
    // order.
    return std::vector<int32_t>(ids + 9, ids + n);
}

}  // namespace

TEST(QimPicture, NewPictureDefaults) {
    QimPicture* p = qimCreatePicture();
    EXPECT_EQ(p->tag, QIM_TAG_PICTURE);
    for (int32_t id : {-4, -5, -6, -7, -8, -9, -10, -12})
        EXPECT_EQ(getPic(p, id), 0) << id;
    EXPECT_EQ(getPic(p, QPP_HISTORY), 32);
    int32_t count = -1, pos = -1;
    qimGetActionInfo(p, &count, &pos);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pos, 0);
    qimGetActionInfo(p, nullptr, nullptr);
    // Layer indexes start at 1, so -1 and 0 are out of range for every picture, and 1 and 2 for
    // this empty one.
    for (int32_t i : {-1, 0, 1, 2})
        EXPECT_EQ(qimGetLayer(p, i), nullptr);
    qimDeletePicture(p);
}

TEST(QimPicture, BuiltinAndSpecialIds) {
    QimPicture* p = qimCreatePicture();
    setPic(p, QPP_WIDTH, 640);
    EXPECT_EQ(getPic(p, QPP_WIDTH), 640);
    qimSetPictureProperty(p, QPP_WIDTH, nullptr, 4);  // null data: nothing
    EXPECT_EQ(getPic(p, QPP_WIDTH), 640);
    setPic(p, 0, 5);  // id 0 is ignored
    EXPECT_EQ(qimGetPictureProperty(p, 0, nullptr, 0), 0);
    EXPECT_EQ(qimGetPicturePropIDs(p, nullptr, 0), 9);
    setPic(p, QPP_THUMB_FIT_W, 99);  // stored as a custom property...
    EXPECT_EQ(qimGetPicturePropIDs(p, nullptr, 0), 10);
    EXPECT_EQ(getPic(p, QPP_THUMB_FIT_W), 0);  // ...but the get still computes
    // The size of a computed property can be asked for without a buffer, as with a stored one.
    EXPECT_EQ(qimGetPictureProperty(p, QPP_THUMB_FIT_W, nullptr, 0), 4);
    int32_t ids[3];
    EXPECT_EQ(qimGetPicturePropIDs(p, ids, 3), 3);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{-4, -5, -6}));
    EXPECT_EQ(qimGetPictureProperty(nullptr, QPP_WIDTH, ids, 4), 0);
    EXPECT_EQ(qimGetPicturePropIDs(nullptr, ids, 3), 0);
    qimDeletePicture(p);
}

TEST(QimPicture, FittedThumbnailSize) {
    // The larger side is scaled to the 120 x 120 box: 160 x 120 gives 120 x 90, and 80 x 40 is
    // enlarged by 1.5 to 120 x 60. For 120 x 160 the exact fit is 90 x 120, but the integer result
    // is 89 x 119; a change in the rounding shows up here.
    struct Case {
        int32_t w, h, fw, fh;
    } cases[] = {{160, 120, 120, 90}, {80, 40, 120, 60}, {120, 160, 89, 119}};
    for (const Case& c : cases) {
        QimPicture* p = qimCreatePicture();
        QimBlockInfo* thumb = qimCreateBlock(48, 0);
        // The fit uses the thumbnail's rectangle, so setting it by hand is enough for the test.
        thumb->rect = RECT{0, 0, c.w, c.h};
        qimSetPictureProperty(p, QPP_THUMB, &thumb, sizeof thumb);
        EXPECT_EQ(getPic(p, QPP_THUMB_FIT_W), 0);  // no box yet
        setPic(p, QPP_THUMB_BOX_W, 120);
        setPic(p, QPP_THUMB_BOX_H, 120);
        EXPECT_EQ(getPic(p, QPP_THUMB_FIT_W), c.fw) << c.w << "x" << c.h;
        EXPECT_EQ(getPic(p, QPP_THUMB_FIT_H), c.fh) << c.w << "x" << c.h;
        qimDeletePicture(p);
        // Reading the tag after the picture is gone shows that the block survived; the caller must
        // delete it.
        EXPECT_EQ(qimBlockHandle(thumb)->tag, QIM_TAG_BLOCK);  // the thumbnail is not the picture's
        qimDeleteBlock(thumb);
    }
}

TEST(QimPicture, CustomPropertiesMoveToTheFront) {
    QimPicture* p = qimCreatePicture();
    for (int32_t id : {1, 2, 3})
        setPic(p, id, id * 10);
    // Each new property goes in at the front, so the ids come back newest first. Listing them does
    // not change the order.
    EXPECT_EQ(customIds(p), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(getPic(p, 1), 10);  // a read moves it to the front
    EXPECT_EQ(customIds(p), (std::vector<int32_t>{1, 3, 2}));
    char big[64] = "replaced";
    // The value grows from 4 to 64 bytes, so pointers to the old storage may be invalid after such
    // a set.
    qimSetPictureProperty(p, 2, big, sizeof big);  // so does a replacement (which may move it)
    EXPECT_EQ(customIds(p), (std::vector<int32_t>{2, 1, 3}));
    char back[64] = {};
    EXPECT_EQ(qimGetPictureProperty(p, 2, back, sizeof back), 64);
    EXPECT_EQ(std::string(back), "replaced");
    // Null data with size 0 means removal. An absent id changes neither the contents nor the
    // order.
    qimSetPictureProperty(p, 99, nullptr, 0);  // removing an absent id
    EXPECT_EQ(customIds(p), (std::vector<int32_t>{2, 1, 3}));
    qimSetPictureProperty(p, 1, nullptr, 0);
    EXPECT_EQ(customIds(p), (std::vector<int32_t>{2, 3}));

    char path[260];
    // The path has no terminator: values are plain bytes with a length, and nothing is added or
    // cut.
    std::memset(path, 'p', sizeof path);
    qimSetPictureProperty(p, QPP_PATH, path, sizeof path);
    char part[100];
    EXPECT_EQ(qimGetPictureProperty(p, QPP_PATH, part, sizeof part), 100);
    EXPECT_EQ(qimGetPictureProperty(p, QPP_PATH, nullptr, 0), 260);
    EXPECT_EQ(qimGetPictureProperty(p, 12345, part, sizeof part), 0);
    qimDeletePicture(p);
}

TEST(QimPicture, Actions) {
    QimPicture* p = qimCreatePicture();
    // An index may be at most the current count; equal to it appends. The list is empty here, so 1
    // is refused while 0 would be accepted.
    EXPECT_EQ(qimSetAction(p, 1, 5), 0);  // beyond the count
    EXPECT_EQ(qimSetAction(p, -1, 5), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(qimSetAction(p, i, 100 + i), 1);
    EXPECT_EQ(p->actionCapacity, 16);
    // The capacity doubles from 16 to 32 and the earlier actions must survive the move to the
    // larger array.
    EXPECT_EQ(qimSetAction(p, 16, 116), 1);  // the 17th append grows the array
    EXPECT_EQ(p->actionCapacity, 32);
    EXPECT_EQ(qimGetAction(p, 16), 116);
    EXPECT_EQ(qimGetAction(p, 17), 0);
    EXPECT_EQ(qimGetAction(p, -1), 0);
    QimAction handle = reinterpret_cast<QimAction>(p);  // values are pointer-sized
    EXPECT_EQ(qimSetAction(p, 3, handle), 1);
    EXPECT_EQ(qimGetAction(p, 3), handle);
    qimDeletePicture(p);

    p = qimCreatePicture();
    for (int i = 0; i < 3; ++i)
        qimSetAction(p, i, 1 + i);
    // The position is set by hand to the end, so that removing the last action has to pull it back
    // from 3 to 2.
    p->actionPosition = 3;
    EXPECT_EQ(qimSetAction(p, 2, 0), 1);  // removes the last action
    int32_t count, pos;
    qimGetActionInfo(p, &count, &pos);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(qimSetAction(p, 2, 0), 1);  // value 0 at the count changes nothing
    // Code 1 steps the position back, 2 steps it forward and 3 drops the oldest action. The result
    // is 1 if something was done and 0 if not.
    EXPECT_EQ(qimShiftAction(p, 1), 1);
    qimGetActionInfo(p, nullptr, &pos);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(qimShiftAction(p, 2), 1);
    // The position already equals the count of 2, so there is nothing to step forward to.
    EXPECT_EQ(qimShiftAction(p, 2), 0);
    EXPECT_EQ(qimShiftAction(p, 7), 0);
    EXPECT_EQ(qimShiftAction(p, 3), 1);  // drop the oldest
    qimGetActionInfo(p, &count, &pos);
    // Dropping the oldest lowers the count and the position together, 2 to 1 each, so the position
    // still follows the same action. Value 2 moves into slot 0.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(qimGetAction(p, 0), 2);
    EXPECT_EQ(qimShiftAction(p, 3), 1);
    qimGetActionInfo(p, &count, &pos);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pos, 0);
    // An empty list refuses both a drop and a step back, which keeps the count and the position
    // from going below 0.
    EXPECT_EQ(qimShiftAction(p, 3), 0);
    EXPECT_EQ(qimShiftAction(p, 1), 0);
    qimDeletePicture(p);
}

TEST(QimPicture, ProcessListNewestFirst) {
    QimPicture* a = qimCreatePicture();
    QimPicture* b = qimCreatePicture();
    QimPicture* c = qimCreatePicture();
    EXPECT_EQ(c->older, b);
    EXPECT_EQ(b->older, a);
    EXPECT_EQ(a->newer, b);
    EXPECT_EQ(c->newer, nullptr);
    // Removing the middle picture must join its two neighbours in both directions.
    qimDeletePicture(b);
    EXPECT_EQ(c->older, a);
    EXPECT_EQ(a->newer, c);
    qimDeletePicture(c);
    EXPECT_EQ(a->newer, nullptr);
    QimPicture* d = qimCreatePicture();
    // The new picture links to a, not to the deleted c, so deleting the newest picture also moved
    // the head of the list back.
    EXPECT_EQ(d->older, a);
    qimDeletePicture(a);
    qimDeletePicture(d);
}

TEST(QimPicture, PictureToViewAndUpdates) {
    QimPicture* p = qimCreatePicture();
    QimView* v = qimCreateView(nullptr, nullptr);
    qimSetViewPicture(v, p);
    qimSetZoomFact(v, 3, 2, nullptr);
    qimSetViewOrg(v, 10, 0);
    POINT pt[1] = {{5, -5}};
    qimPPtoVP(v, pt, 1);
    // 5 * 3 / 2 = 7.5 rounds down to 7, less the view origin 10 gives -3. In y, -7.5 rounds down
    // to -8, not towards zero.
    EXPECT_EQ(pt[0].x, -3);
    EXPECT_EQ(pt[0].y, -8);

    v->offScreen = qimCreateBlock(48, 0);
    v->invalid = qimRegionCreateRect(0, 0, 1, 1);
    qimSetPictureUpdateRect(p, 10, 10, 20, 20);  // (15, 15)-(30, 30), origin (10, 0)
    RECT* rects;
    int32_t n;
    qimRegionGetRect(v->invalid, &rects, &n);
    // Less the origin the update is (5, 15)-(20, 30); joined with the initial (0, 0)-(1, 1) it
    // gives these bounds.
    EXPECT_RECT_EQ(rects[0], 0, 0, 20, 30);

    QimLayer* l = qimCreateLayer();
    qimInsertLayer(p, l, 0);
    qimDeletePicture(p);  // the view lives on without a picture
    // Deleting the picture must clear the view's pointer to it, or the later qimDestroyView would
    // work with freed memory.
    EXPECT_EQ(qimGetViewPicture(v), nullptr);
    qimDestroyView(v);
}
