// Views: mapping, zoom, origin, visibility, active layer, selection, the
// invalid region, the view proc and the view's lifecycle.
#include "engine_test_util.h"

#include <cstring>

using namespace qimtest;

namespace {

// Drives views made without a window through their setters and getters, and checks the stored
// state directly in the view's fields. Where messages matter, a Recorder is attached as the view
// proc and keeps each message as a Msg, so a test can compare the order, the number and the
// contents of what was sent. The view holds the recorder's address as its user value, and
// destroying the view sends one last message, so the tests destroy the view while the recorder is
// still in scope. Calls that must be refused run inside raised, followed in places by a check that
// the old state survived.
struct Msg {
    uint32_t msg;
    std::vector<int64_t> words;
    QimPicture* picture;
    QimLayer* selection;
};

// Records every message with its record's words; the view's state is read
// while the message is delivered.
struct Recorder {
    std::vector<Msg> msgs;
    static int32_t proc(QimView* v, uint32_t msg, void* rec, uintptr_t user) {
        auto* self = reinterpret_cast<Recorder*>(user);
        Msg m{msg, {}, v->picture, v->selection};
        auto words = [&](int n) {
            for (int i = 0; i < n; ++i)
                m.words.push_back(static_cast<int32_t*>(rec)[i]);
        };
        // The message decides how many 32-bit words may be read from the record. A message without
        // a case here, such as QVM_SELECTION or QVM_DESTROY, must arrive with a null record.
        switch (msg) {
        case QVM_ORIGIN: words(4); break;
        case QVM_ZOOM: words(8); break;
        case QVM_ACTIVELAYER:
        case QVM_VISIBILITY: words(2); break;
        case QVM_PICTURE:
            // Pointers are widened to 64 bits so that they fit the same list as the plain numbers,
            // new picture first and old picture second.
            m.words.push_back(reinterpret_cast<intptr_t>(static_cast<QimPictureMsg*>(rec)->newPicture));
            m.words.push_back(reinterpret_cast<intptr_t>(static_cast<QimPictureMsg*>(rec)->oldPicture));
            break;
        default: EXPECT_EQ(rec, nullptr);
        }
        self->msgs.push_back(m);
        return 0;
    }
    // Only the address is handed over, so the recorder must not move or go out of scope while it
    // is attached.
    void attach(QimView* v) { qimSetViewProc(v, &Recorder::proc, reinterpret_cast<uintptr_t>(this)); }
};

// Takes the address of an int as its user value. Returning 1 asks the enumeration to go on; a 0
// would end it.
int32_t countProc(QimView*, uintptr_t user) {
    ++*reinterpret_cast<int*>(user);
    return 1;
}

}  // namespace

TEST(QimView, NewViewDefaults) {
    QimView* v = qimCreateView(nullptr, nullptr);
    EXPECT_EQ(v->tag, QIM_TAG_VIEW);
    int32_t a = -1, b = -1;
    qimGetZoomFact(v, &a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    qimGetViewOrg(v, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    qimGetViewSize(v, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(qimGetActiveLayer(v), 0);
    EXPECT_EQ(qimGetViewPicture(v), nullptr);
    EXPECT_EQ(qimGetViewProc(v, nullptr), nullptr);
    for (int32_t i : {1, 2, 50})
        EXPECT_EQ(qimGetLayerVisibility(v, i), 1);
    // Default fills: a checkerboard ground (white top-left square) and a white background.
    ASSERT_NE(v->pictGround, nullptr);
    const uint8_t* g = qimBlockPixels(v->pictGround);
    EXPECT_EQ(g[0], 255);
    // Three bytes make a pixel, so this is pixel 8 of row 0, just past the white square. Its
    // neighbour, pixel 9, has another value, so the dark square is not one flat shade.
    EXPECT_EQ(g[8 * 3], 198);
    EXPECT_EQ(g[9 * 3], 206);
    // With 128 pixels to a row this is pixel (8, 8), diagonal to the first square and therefore
    // white again.
    EXPECT_EQ(g[(8 * 128 + 8) * 3], 255);
    EXPECT_EQ(qimBlockPixels(v->background)[100], 255);
    qimDestroyView(v);
}

TEST(QimView, ZoomAboutAPivot) {
    QimView* v = qimCreateView(nullptr, nullptr);
    Recorder r;
    r.attach(v);
    POINT pivot{100, 50};
    qimSetZoomFact(v, 2, 1, &pivot);
    int32_t x, y;
    qimGetViewOrg(v, &x, &y);
    // The pivot must stay where it was on screen: picture x 100 lies at 100 * 2 = 200 after
    // zooming, so the origin has to be 200 - 100 = 100, and likewise 50 for y.
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    POINT p[1] = {{100, 50}};
    qimPPtoVP(v, p, 1);
    EXPECT_EQ(p[0].x, 100);
    EXPECT_EQ(p[0].y, 50);
    ASSERT_EQ(r.msgs.size(), 1u);
    EXPECT_EQ(r.msgs[0].msg, QVM_ZOOM);
    // The record holds the new zoom and origin first, then the old ones: 2/1 at (100, 50), before
    // that 1/1 at (0, 0).
    EXPECT_EQ(r.msgs[0].words, (std::vector<int64_t>{2, 1, 100, 50, 1, 1, 0, 0}));
    qimSetZoomFact(v, 2, 1, &pivot);  // unchanged: no message
    EXPECT_EQ(r.msgs.size(), 1u);
    qimSetZoomFact(v, 1, 3, nullptr);  // no pivot: origin kept
    qimGetViewOrg(v, &x, &y);
    EXPECT_EQ(x, 100);
    qimDestroyView(v);
}

TEST(QimView, ZoomFactorsMustBePositive) {
    QimView* v = qimCreateView(nullptr, nullptr);
    for (auto [n, d] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {-1, 2}, {2, -3}, {0, 0}})
        EXPECT_EQ(raised([&] { qimSetZoomFact(v, n, d, nullptr); }), QERR_FAIL) << n << "/" << d;
    // A refused call must leave the earlier zoom of 1/1 untouched.
    int32_t n, d;
    qimGetZoomFact(v, &n, &d);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d, 1);
    qimDestroyView(v);
}

TEST(QimView, ViewToPictureRoundsDown) {
    struct Case {
        int32_t num, den, origin, vx, px;
    } cases[] = {
        {1, 2, 0, -1, -2}, {2, 1, 0, -1, -1}, {1, 1, 5, 0, 5}, {3, 2, 0, 4, 2}, {3, 2, 0, -4, -3}, {1, 3, -10, 4, -18},
    };
    // The expected value is (vx + origin) * den / num, rounded towards minus infinity. For 3/2 and
    // vx -4 that is -8 / 3, so -3, where C++ division would give -2; for 1/3 with origin -10 and
    // vx 4 it is -6 * 3 = -18.
    for (const Case& c : cases) {
        QimView* v = qimCreateView(nullptr, nullptr);
        qimSetZoomFact(v, c.num, c.den, nullptr);
        qimSetViewOrg(v, c.origin, 0);
        POINT p[1] = {{c.vx, 0}};
        qimVPtoPP(v, p, 1);
        EXPECT_EQ(p[0].x, c.px) << c.num << "/" << c.den << " at " << c.vx;
        qimDestroyView(v);
    }
    QimView* v = qimCreateView(nullptr, nullptr);
    QimLayer* l = qimCreateLayer();
    setInt(l, QLP_ORIGIN_X, 3);
    POINT p[1] = {{10, 0}};
    // At zoom 1 and origin 0 the picture x is 10; taking off the layer's own origin of 3 gives 7.
    qimVPtoLP(v, l, p, 1);
    EXPECT_EQ(p[0].x, 7);
    qimDeleteLayer(l);
    qimDestroyView(v);
}

TEST(QimView, RepeatedSettingsSendNothingExceptActiveLayer) {
    QimView* v = qimCreateView(nullptr, nullptr);
    Recorder r;
    r.attach(v);
    qimSetViewOrg(v, 3, 4);
    qimSetViewOrg(v, 3, 4);
    qimSetViewSize(v, 10, 10);
    qimSetViewSize(v, 10, 10);
    QimLayer* sel = qimCreateLayer();
    EXPECT_EQ(qimSetSelection(v, sel), nullptr);
    EXPECT_EQ(qimSetSelection(v, sel), sel);
    // The setter returns the previous active layer, which is 0 on a new view.
    EXPECT_EQ(qimSetActiveLayer(v, 2), 0);
    EXPECT_EQ(qimSetActiveLayer(v, 2), 2);
    // One origin, one selection and two active-layer messages. Changing the size sends nothing,
    // not even the first time, when the size really changes.
    ASSERT_EQ(r.msgs.size(), 4u);
    EXPECT_EQ(r.msgs[0].msg, QVM_ORIGIN);
    EXPECT_EQ(r.msgs[0].words, (std::vector<int64_t>{3, 4, 0, 0}));
    EXPECT_EQ(r.msgs[1].msg, QVM_SELECTION);
    EXPECT_EQ(r.msgs[2].msg, QVM_ACTIVELAYER);
    EXPECT_EQ(r.msgs[2].words, (std::vector<int64_t>{2, 0}));
    EXPECT_EQ(r.msgs[3].words, (std::vector<int64_t>{2, 2}));
    qimDestroyView(v);
    EXPECT_EQ(sel->tag, QIM_TAG_LAYER);  // the selection stays with its owner
    qimDeleteLayer(sel);
}

TEST(QimView, Visibility) {
    QimView* v = qimCreateView(nullptr, nullptr);
    Recorder r;
    r.attach(v);
    qimSetLayerVisibility(v, 2, 1);  // showing without flags stores nothing
    EXPECT_EQ(v->visibility, nullptr);
    EXPECT_EQ(qimSetLayerVisibility(v, 3, 0), 1);
    // Hiding layer 3 creates just enough flags to reach it; those for layers 1 and 2 start as
    // visible.
    EXPECT_EQ(v->visibilityLength, 3);
    EXPECT_EQ(qimGetLayerVisibility(v, 1), 1);
    EXPECT_EQ(qimGetLayerVisibility(v, 2), 1);
    EXPECT_EQ(qimGetLayerVisibility(v, 3), 0);
    // A layer past the end of the flags counts as visible.
    EXPECT_EQ(qimGetLayerVisibility(v, 4), 1);
    qimSetLayerVisibility(v, 6, 7);  // growing to show: new flags visible
    EXPECT_EQ(v->visibilityLength, 6);
    EXPECT_EQ(qimGetLayerVisibility(v, 5), 1);
    EXPECT_EQ(qimGetLayerVisibility(v, 6), 1);
    qimSetLayerVisibility(v, 3, 1);
    EXPECT_EQ(qimGetLayerVisibility(v, 3), 1);
    // All four calls send a message, even the first, which stored nothing, so index 2 is the call
    // for layer 6.
    ASSERT_EQ(r.msgs.size(), 4u);
    EXPECT_EQ(r.msgs[2].words, (std::vector<int64_t>{6, 7}));  // the value as passed
    // Layer numbers start at 1 for the setter. The getter is more lenient and answers 1 for layer
    // 0 instead of raising.
    for (int32_t bad : {0, -1, QIM_MAX_LAYER_INDEX + 1})
        EXPECT_EQ(raised([&] { qimSetLayerVisibility(v, bad, 0); }), QERR_FAIL) << bad;
    EXPECT_EQ(qimGetLayerVisibility(v, 0), 1);
    qimDestroyView(v);
}

TEST(QimView, ChangesDropThreeLayerCachesOfEveryView) {
    QimPicture* p = qimCreatePicture();
    QimView* a = qimCreateView(nullptr, nullptr);
    QimView* b = qimCreateView(nullptr, nullptr);
    qimSetViewPicture(a, p);
    qimSetViewPicture(b, p);
    QimLayer marker;  // only its address is used as a cached chain
    for (auto change : std::vector<std::function<void()>>{
             [&] { qimSetActiveLayer(a, 1); },
             [&] { qimSetLayerVisibility(b, 1, 0); },
             [&] { qimInsertLayer(p, qimCreateLayer(), 0); },
             [&] { qimDeleteLayer(qimExtractLayer(p, 1)); },
         }) {
        // Set again before each change, because the previous one left both pointers null. Each
        // change goes through one view or the picture, yet both views must lose their cache. The
        // order of the list matters: the last change extracts the layer that the one before it
        // inserted.
        a->cacheChain = b->cacheChain = &marker;
        change();
        EXPECT_EQ(a->cacheChain, nullptr);
        EXPECT_EQ(b->cacheChain, nullptr);
    }
    qimDestroyView(a);
    qimDestroyView(b);
    qimDeletePicture(p);
}

TEST(QimView, PictureBindingAndBrotherViews) {
    QimPicture* p = qimCreatePicture();
    QimPicture* q = qimCreatePicture();
    QimView* a = qimCreateView(nullptr, nullptr);
    QimView* b = qimCreateView(nullptr, nullptr);
    Recorder r;
    r.attach(a);
    int calls = 0;
    // The last argument says whether the view passed in is itself visited: 1 includes it, 0 leaves
    // it out.
    qimEnumBrthrViews(a, countProc, reinterpret_cast<uintptr_t>(&calls), 1);  // no picture: nothing
    EXPECT_EQ(calls, 0);
    qimSetViewPicture(a, p);
    qimEnumBrthrViews(a, countProc, reinterpret_cast<uintptr_t>(&calls), 0);
    EXPECT_EQ(calls, 0);  // the only view, skipped
    qimEnumBrthrViews(a, countProc, reinterpret_cast<uintptr_t>(&calls), 1);
    EXPECT_EQ(calls, 1);
    qimSetViewPicture(b, p);
    EXPECT_EQ(p->firstView, b);  // newest first
    EXPECT_EQ(b->nextView, a);
    calls = 0;
    qimEnumBrthrViews(a, countProc, reinterpret_cast<uintptr_t>(&calls), 1);
    EXPECT_EQ(calls, 2);
    // The callback counts and then returns 0, as the count is never negative. Two views share the
    // picture, but only one is visited, taking the count from 2 to 3.
    qimEnumBrthrViews(a, [](QimView*, uintptr_t u) -> int32_t { return ++*reinterpret_cast<int*>(u) < 0; },
                      reinterpret_cast<uintptr_t>(&calls), 1);
    EXPECT_EQ(calls, 3);  // stops at the first 0
    qimEnumBrthrViews(a, countProc, 0, 1);  // a user value of 0: nothing
    EXPECT_EQ(calls, 3);

    // Binding to another picture also takes the view out of the old picture's list, so b is left
    // there alone.
    qimSetViewPicture(a, q);
    EXPECT_EQ(p->firstView, b);
    EXPECT_EQ(b->nextView, nullptr);
    EXPECT_EQ(q->firstView, a);
    ASSERT_EQ(r.msgs.size(), 2u);
    EXPECT_EQ(r.msgs[1].msg, QVM_PICTURE);
    EXPECT_EQ(r.msgs[1].words,
              (std::vector<int64_t>{reinterpret_cast<intptr_t>(q), reinterpret_cast<intptr_t>(p)}));
    EXPECT_EQ(raised([&] { qimSetViewPicture(a, nullptr); }), QERR_NOOBJECT);
    EXPECT_EQ(raised([&] { qimGetViewPicture(nullptr); }), QERR_NOOBJECT);

    // Deleting a picture that still has a view unbinds the view but does not destroy it; b remains
    // usable and is destroyed below.
    qimDeletePicture(p);
    EXPECT_EQ(qimGetViewPicture(b), nullptr);
    qimDestroyView(a);  // leaves q's list
    EXPECT_EQ(q->firstView, nullptr);
    qimDestroyView(b);
    qimDeletePicture(q);
}

// A null region stands for the whole view and an empty region for nothing left to draw. Code that
// reads v->invalid has to keep these two apart.
TEST(QimView, InvalidRegionRules) {
    QimView* v = qimCreateView(nullptr, nullptr);
    qimSetViewSize(v, 100, 100);
    RECT small{1, 1, 5, 5};
    qimViewInval(v, &small);  // before the first draw: no region is kept
    EXPECT_EQ(v->invalid, nullptr);

    // An off-screen block makes the view count as drawn before, which is what lets it keep a
    // region from here on.
    v->offScreen = qimCreateBlock(48, 0);
    qimViewInval(v, &small);  // absent region: the whole view is already invalid
    EXPECT_EQ(v->invalid, nullptr);

    v->invalid = qimRegionCreateRect(0, 0, 0, 0);  // everything drawn
    qimViewInval(v, &small);  // an empty region becomes the whole view
    EXPECT_EQ(v->invalid, nullptr);

    v->invalid = qimRegionCreateRect(10, 10, 20, 20);
    qimViewInval(v, &small);
    RECT* rects;
    int32_t n;
    qimRegionGetRect(v->invalid, &rects, &n);
    // Adding (1, 1, 5, 5) to (10, 10, 20, 20) gives the rectangle around both, including the area
    // between them.
    EXPECT_RECT_EQ(rects[0], 1, 1, 20, 20);
    qimViewInval(v, nullptr);
    EXPECT_EQ(v->invalid, nullptr);
    qimDestroyView(v);
}

TEST(QimView, BackgroundBlocksAreTurnedAndOwned) {
    QimView* v = qimCreateView(nullptr, nullptr);
    // The size is the 48-byte block header plus two pixels of three bytes. The two rows of one
    // pixel are packed without padding.
    QimBlockInfo* b = qimCreateBlock(48 + 2 * 3, 0);
    b->rect = RECT{0, 0, 1, 2};
    b->depth = 24;
    qimBlockPixels(b)[0] = 1;
    qimBlockPixels(b)[3] = 2;
    // On success the view keeps this very block and changes its pixels in place, so the test does
    // not delete it.
    EXPECT_EQ(qimSetBackground(v, b), 1);
    EXPECT_EQ(v->background, b);
    EXPECT_EQ(qimBlockPixels(b)[0], 2);  // rows turned upside down
    EXPECT_EQ(qimBlockPixels(b)[3], 1);
    EXPECT_EQ(qimSetPictGround(v, nullptr), 1);
    EXPECT_EQ(v->pictGround, nullptr);
    EXPECT_EQ(qimSetBackground(nullptr, nullptr), 0);

    QimBlockInfo* bad = qimCreateBlock(48 + 3, 0);  // says 10 x 10 but holds one pixel
    bad->rect = RECT{0, 0, 10, 10};
    bad->depth = 24;
    EXPECT_EQ(raised([&] { qimSetPictGround(v, bad); }), QERR_FAIL);
    // A refused block still belongs to the caller.
    qimDeleteBlock(bad);
    qimDestroyView(v);
}

TEST(QimView, DestroySendsOneMessageWhileTheViewIsWhole) {
    QimPicture* p = qimCreatePicture();
    QimView* v = qimCreateView(nullptr, nullptr);
    qimSetViewPicture(v, p);
    QimLayer* sel = qimCreateLayer();
    qimSetSelection(v, sel);
    Recorder r;
    r.attach(v);
    // The recorder was attached after the picture and the selection were set, so this message and
    // the one for destruction are the only two it sees.
    qimSetLayerVisibility(v, 4, 0);
    v->offScreen = qimCreateBlock(48, 0);
    v->invalid = qimRegionCreateRect(0, 0, 3, 3);
    qimDestroyView(v);
    ASSERT_EQ(r.msgs.size(), 2u);
    EXPECT_EQ(r.msgs[1].msg, QVM_DESTROY);
    // Recorder read these fields during delivery; both being set shows that the message goes out
    // before the view is taken apart.
    EXPECT_EQ(r.msgs[1].picture, p);
    EXPECT_EQ(r.msgs[1].selection, sel);
    EXPECT_EQ(p->firstView, nullptr);
    EXPECT_EQ(sel->tag, QIM_TAG_LAYER);
    qimDeleteLayer(sel);
    qimDeletePicture(p);
}

TEST(QimView, NullViewIsAcceptedWhereAllowed) {
    qimSetViewSize(nullptr, 1, 1);
    qimGetViewSize(nullptr, nullptr, nullptr);
    EXPECT_EQ(qimSetViewProc(nullptr, nullptr, 0), nullptr);
    qimUseThreeOffscreen(nullptr, 1);
    // The user value 1 is no valid address, so calling countProc here would crash; a null view
    // must end the enumeration before that.
    qimEnumBrthrViews(nullptr, countProc, 1, 1);
    EXPECT_EQ(raised([] { qimSetViewOrg(nullptr, 1, 1); }), QERR_NOOBJECT);
    EXPECT_EQ(raised([] { qimSetActiveLayer(nullptr, 1); }), QERR_NOOBJECT);
}
