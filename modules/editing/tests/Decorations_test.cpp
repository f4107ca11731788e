// Frames, mask shapes and shape layers: the geometry they give the new
// document, what the undo step keeps, and that a failure leaves the caller's
// document as it was.
#include "editing/Decorations.h"

#include "CanvasFixture.h"
#include "TestDocument.h"
#include "editing/CanvasIds.h"
#include "editing/LayerOps.h"
#include "editing/MetafileShape.h"
#include "editing/TransformTracker.h"
#include "emf_writer.h"
#include "../../../tools/decorgen/MetafileWriter.h"
#include "gdiplus/Gdiplus.h"
#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testdoc::Doc;

namespace {

// An 8-bit DIB whose pixel (x, y from the top) is f(x, y).
HGLOBAL grey(int w, int h, const std::function<int(int, int)>& f) {
    HGLOBAL dib = OrloDibNew(w, h, 8, 0, 0);
    auto* p = static_cast<BYTE*>(GlobalLock(dib));
    const int row = (w + 3) & ~3;
    BYTE* bits = p + 40 + 256 * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits[size_t(h - 1 - y) * row + x] = BYTE(f(x, y));
    GlobalUnlock(dib);
    return dib;
}

int greyAt(HGLOBAL dib, int x, int yFromTop) {
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    auto* p = static_cast<BYTE*>(GlobalLock(dib));
    const int v = p[40 + 256 * 4 + size_t(h - 1 - yFromTop) * ((w + 3) & ~3) + x];
    GlobalUnlock(dib);
    return v;
}

// Red channel of a 24-bit DIB at (x, y from the top).
int redAt(HGLOBAL dib, int x, int yFromTop) {
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    auto* p = static_cast<BYTE*>(GlobalLock(dib));
    const int v = p[40 + size_t(h - 1 - yFromTop) * ((w * 3 + 3) & ~3) + 3 * x + 2];
    GlobalUnlock(dib);
    return v;
}

SIZE sizeOf(HGLOBAL dib) {
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    return {w, h};
}

// A one-layer photo whose red channel is its column (mod 256).
HGLOBAL photo(int w, int h) {
    HGLOBAL doc = testdoc::NewDocument(w, h);
    testdoc::AddLayer(doc, w, h, 0, 0, "background");
    Doc d(doc);
    HGLOBAL image = testdoc::Image(d.layer(0));
    auto* p = static_cast<BYTE*>(GlobalLock(image));
    const int row = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[40 + size_t(y) * row + 3 * x + 2] = BYTE(x);
    GlobalUnlock(image);
    return doc;
}

// A layered frame file of w x h whose mask is opaque but for the dark window.
std::string layeredFrame(const char* name, int w, int h, RECT window) {
    const std::string path = canvastest::TempPath(name);
    HGLOBAL f = testdoc::NewDocument(w, h);
    testdoc::AddLayer(f, w, h, 0, 0, "frame", ORLO_LAYER_BITMAP, RGB(10, 200, 30));
    {
        Doc d(f);
        GlobalFree(testdoc::Mask(d.layer(0)));
        d.layer(0).mask = OrloFieldFromHandle(grey(w, h, [&](int x, int y) {
            return x >= window.left && x < window.right && y >= window.top && y < window.bottom ? 0 : 255;
        }));
    }
    EXPECT_NE(OrloSaveFileAsImage(f, path.c_str(), ORLO_FMT_VLF, nullptr), 0);
    OrloImageDelete(f);
    return path;
}
std::string picture(const char* name, HGLOBAL dib) {
    const std::string path = canvastest::TempPath(name);
    EXPECT_NE(OrloSaveFile(dib, path.c_str(), ORLO_FMT_BMP, nullptr), 0);
    GlobalFree(dib);
    return path;
}
std::string emf(const char* name, int w, int h) {
    using namespace lh::emftest;
    EmfWriter e(w, h);
    e.rec(CREATEBRUSHINDIRECT, {1, BS_SOLID, 0x0000FF, 0}).rec(SELECTOBJECT, {1});
    e.rec(RECTANGLE, {0, 0, u(w), u(h)});
    const std::vector<uint8_t> bytes = e.finish();
    const std::string path = canvastest::TempPath(name);
    std::string host = path.substr(2);
    for (char& c : host)
        if (c == '\\')
            c = '/';
    FILE* out = std::fopen(host.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
}

struct DecorationTest : testing::Test {
    ULONG_PTR token = 0;
    UndoManager undo;
    LayerTransformList transforms;
    HGLOBAL doc = nullptr;

    void SetUp() override {
        Gdiplus::GdiplusStartupInput in;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &in, nullptr), Gdiplus::Ok);
        FrameFileApplied() = 0;
    }
    void TearDown() override {
        undo.ClearAll();
        transforms.Clear(1);
        if (doc)
            OrloImageDelete(doc);
        Gdiplus::GdiplusShutdown(token);
    }
    void use(HGLOBAL d) {
        doc = d;
        transforms.Reset(doc, 1);
    }
};

TEST(DecorationHelpers, BoundingBoxesAndMinMask) {
    // Dark pixels in rows 2..3 from the top of a 6 x 5 picture: stored rows 1..2.
    HGLOBAL m = grey(6, 5, [](int x, int y) { return x >= 1 && x <= 3 && (y == 2 || y == 3) ? 100 : 240; });
    RECT box{};
    ASSERT_EQ(DarkBoundingBox(m, &box, 220), 1);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.bottom, 3);
    // Nothing at or below the threshold: the whole bitmap.
    HGLOBAL light = grey(6, 5, [](int, int) { return 221; });
    ASSERT_EQ(DarkBoundingBox(light, &box, 220), 1);
    EXPECT_TRUE(box.left == 0 && box.top == 0 && box.right == 6 && box.bottom == 5);
    HGLOBAL colour = OrloDibNew(6, 5, 24, 0, 0);
    EXPECT_EQ(DarkBoundingBox(colour, &box, 220), 0);
    EXPECT_EQ(NonZeroBoundingBox(colour, &box), 0);
    HGLOBAL dot = grey(6, 5, [](int x, int y) { return x == 5 && y == 0 ? 1 : 0; });
    ASSERT_EQ(NonZeroBoundingBox(dot, &box), 1);
    EXPECT_TRUE(box.left == 5 && box.right == 6 && box.top == 4 && box.bottom == 5);

    // 0 where b is 0, else the smaller; other sizes or depths give nothing.
    HGLOBAL a = grey(3, 1, [](int x, int) { return std::vector<int>{200, 50, 90}[size_t(x)]; });
    HGLOBAL b = grey(3, 1, [](int x, int) { return std::vector<int>{0, 120, 60}[size_t(x)]; });
    HGLOBAL min = MinMask(a, b);
    ASSERT_NE(min, nullptr);
    EXPECT_EQ(greyAt(min, 0, 0), 0);
    EXPECT_EQ(greyAt(min, 1, 0), 50);
    EXPECT_EQ(greyAt(min, 2, 0), 60);
    EXPECT_EQ(MinMask(a, m), nullptr);
    EXPECT_EQ(MinMask(a, colour), nullptr);
    for (HGLOBAL h : {m, light, colour, dot, a, b, min})
        GlobalFree(h);
}

TEST(DecorationHelpers, PhotoFitsTheFramesWindow) {
    struct Case {
        int maskW, maskH;
        RECT window;  // dark area, top-down
        int w, h;
        int wantW, wantH, wantX, wantY;
    };
    const Case cases[] = {
        // 600 / 400 >= 400 / 300: factor 400 / 600.
        {800, 800, {100, 200, 700, 600}, 400, 300, 533, 533, 66, 116},
        // A window taller than the photo's shape: the heights decide.
        {800, 800, {300, 0, 500, 800}, 400, 300, 300, 300, -50, 0},
        // No dark pixel: the whole mask is the window.
        {800, 800, {0, 0, 0, 0}, 400, 300, 300, 300, -50, 0},
    };
    for (const Case& c : cases) {
        HGLOBAL m = grey(c.maskW, c.maskH, [&](int x, int y) {
            return x >= c.window.left && x < c.window.right && y >= c.window.top && y < c.window.bottom ? 0 : 255;
        });
        int w = c.w, h = c.h, x = 0, y = 0;
        ASSERT_EQ(FitPhotoIntoFrame(m, &w, &h, &x, &y), 1);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
        GlobalFree(m);
    }
}

TEST_F(DecorationTest, LayeredFrameGrowsTheDocumentAndUndoGivesTheOldOneBack) {
    use(photo(400, 300));
    const HGLOBAL old = doc;
    const std::string frame = layeredFrame("frame800.vlf", 800, 800, {100, 200, 700, 600});
    ASSERT_EQ(ApplyFrame(&undo, &transforms, &doc, frame.c_str()), 1);
    ASSERT_NE(doc, old);
    {
        Doc d(doc);
        EXPECT_EQ(d->width, 533);
        EXPECT_EQ(d->height, 533);
        ASSERT_EQ(d->layerCount, 2);
        EXPECT_EQ(d->activeLayer, 1);
        EXPECT_EQ(d.layer(0).type, ORLO_LAYER_FRAME);
        EXPECT_EQ(sizeOf(testdoc::Image(d.layer(0))).cx, 533);
        EXPECT_EQ(d.layer(1).x, 66);
        EXPECT_EQ(d.layer(1).y, 116);
        EXPECT_EQ(sizeOf(testdoc::Image(d.layer(1))).cx, 400);
        // The photo's pixels came along.
        EXPECT_EQ(redAt(testdoc::Image(d.layer(1)), 77, 10), 77);
    }
    EXPECT_EQ(transforms.Count(), 2);
    EXPECT_EQ(FrameFileApplied(), 1);
    ASSERT_EQ(undo.UndoStack().size(), 1u);
    EXPECT_EQ(undo.UndoStack().back()->type, kUndoFrameFile);
    EXPECT_EQ(undo.IsPending(), 1);

    undo.RevertPendingGroup(&doc, &transforms);
    EXPECT_EQ(doc, old);
    Doc d(doc);
    EXPECT_EQ(d->width, 400);
    EXPECT_EQ(d->layerCount, 1);
}

TEST_F(DecorationTest, JpegFrameResetsGeometryOnlyAfterALayeredFrame) {
    use(photo(120, 80));
    // A border: a white rim around a black window, as a JPEG of the photo's size.
    const std::string border = canvastest::TempPath("border.jpg");
    {
        HGLOBAL g = grey(120, 80, [](int x, int y) { return x < 10 || x >= 110 || y < 10 || y >= 70 ? 255 : 0; });
        ASSERT_NE(OrloSaveFile(g, border.c_str(), ORLO_FMT_JPEG, nullptr), 0);
        GlobalFree(g);
    }
    // Geometry and a geometry block the copy must not share.
    auto setGeometry = [](HGLOBAL d) {
        Doc l(d);
        l->geom24 = 7;
        l->geomRect = RECT{1, 2, 3, 4};
        if (!l->geomHandle)
            l->geomHandle = OrloFieldFromHandle(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16));
    };
    setGeometry(doc);
    const uint32_t oldBlock = Doc(doc)->geomHandle;
    ASSERT_EQ(ApplyFrame(&undo, &transforms, &doc, border.c_str()), 1);
    {
        Doc d(doc);
        EXPECT_EQ(d->width, 120);
        EXPECT_EQ(d.layer(0).type, ORLO_LAYER_FRAME_JPEG);
        EXPECT_EQ(d.layer(1).x, 0);
        EXPECT_EQ(d->geom24, 7);  // no reset
        EXPECT_NE(d->geomHandle, 0u);
        EXPECT_NE(d->geomHandle, oldBlock);
        // The frame is white, opaque on the rim and clear in the window.
        EXPECT_EQ(redAt(testdoc::Image(d.layer(0)), 60, 40), 255);
        EXPECT_GT(greyAt(testdoc::Mask(d.layer(0)), 2, 2), 200);
        EXPECT_LT(greyAt(testdoc::Mask(d.layer(0)), 60, 40), 50);
    }
    undo.CommitPendingGroup();

    const std::string frame = layeredFrame("frame2.vlf", 120, 80, {10, 10, 110, 70});
    ASSERT_EQ(ApplyFrame(&undo, &transforms, &doc, frame.c_str()), 1);
    undo.CommitPendingGroup();
    setGeometry(doc);
    ASSERT_EQ(ApplyFrame(&undo, &transforms, &doc, border.c_str()), 1);
    {
        Doc d(doc);
        EXPECT_EQ(d->geom24, 0);
        EXPECT_EQ(d->geomRect.right, 0);
        EXPECT_EQ(d->geomHandle, 0u);
    }
    EXPECT_EQ(FrameFileApplied(), 0);
}

TEST_F(DecorationTest, MaskShapeKeepsTheAreaUnderTheCentredShape) {
    use(photo(200, 100));
    // Fitted to 100 x 100 and centred: columns 50..149. Its left half is
    // black, so only columns 100..149 stay visible; a grey band is half seen.
    const std::string shape = picture("shape.bmp", grey(50, 50, [](int x, int) { return x < 25 ? 0 : x < 30 ? 128 : 255; }));
    {
        Doc d(doc);
        d->geomHandle = OrloFieldFromHandle(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16));
    }
    const HGLOBAL old = doc;
    ASSERT_EQ(ApplyMaskShape(&undo, &transforms, &doc, shape.c_str()), 1);
    {
        Doc d(doc);
        ASSERT_EQ(d->layerCount, 1);
        EXPECT_EQ(d->width, 100);
        EXPECT_EQ(d->height, 100);
        EXPECT_EQ(d.layer(0).type, ORLO_LAYER_BITMAP);
        EXPECT_EQ(d->geomHandle, 0u);
        HGLOBAL image = testdoc::Image(d.layer(0)), mask = testdoc::Mask(d.layer(0));
        EXPECT_EQ(redAt(image, 0, 50), 50);
        EXPECT_EQ(redAt(image, 99, 50), 149);
        EXPECT_EQ(greyAt(mask, 10, 50), 0);
        EXPECT_NEAR(greyAt(mask, 54, 50), 128, 8);
        EXPECT_EQ(greyAt(mask, 90, 50), 255);
    }
    ASSERT_EQ(undo.UndoStack().size(), 1u);
    EXPECT_EQ(undo.UndoStack().back()->type, kUndoMaskShape);
    // The old document keeps its own geometry block (freed once, with it).
    EXPECT_NE(Doc(old)->geomHandle, 0u);
    undo.RevertPendingGroup(&doc, &transforms);
    EXPECT_EQ(doc, old);
}

TEST_F(DecorationTest, ClipArtLayerFitsHalfTheDocument) {
    use(photo(1000, 800));
    for (const char* name : {"wide.emf", "WIDE2.EMF"}) {
        const std::string path = emf(name, 200, 100);
        ASSERT_EQ(AddShapeLayer(&undo, &transforms, &doc, path.c_str()), 1) << name;
        Doc d(doc);
        const tagLAYER& top = d.layer(0);
        EXPECT_EQ(top.type, ORLO_LAYER_CLIPART);
        EXPECT_EQ(top.imageOnly, 1);
        EXPECT_EQ(d->activeLayer, 0);
        EXPECT_EQ(sizeOf(testdoc::Image(top)).cx, 500);
        EXPECT_EQ(sizeOf(testdoc::Image(top)).cy, 250);
        EXPECT_EQ(top.x, 250);
        EXPECT_EQ(top.y, 275);
        // The metafile's path follows the name's zero.
        EXPECT_STREQ(top.name + std::strlen(top.name) + 1, path.c_str());
        EXPECT_EQ(redAt(testdoc::Image(top), 250, 125), 255);
    }
    // A placeable Windows metafile behind a Windows path is clip art as well.
    mfwrite::WmfWriter wmf(200, 100);
    wmf.Select(wmf.Brush(mfwrite::kBsSolid, mfwrite::rgb(0, 255, 0)));
    wmf.Rectangle(0, 0, 200, 100);
    const std::string wmfPath = canvastest::TempPath("wide.wmf");
    {
        std::string host = wmfPath.substr(2);
        std::replace(host.begin(), host.end(), '\\', '/');
        FILE* out = std::fopen(host.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const std::vector<uint8_t> bytes = wmf.Placeable();
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    ASSERT_EQ(AddShapeLayer(&undo, &transforms, &doc, wmfPath.c_str()), 1);
    {
        Doc d(doc);
        EXPECT_EQ(d.layer(0).type, ORLO_LAYER_CLIPART);
        EXPECT_EQ(sizeOf(testdoc::Image(d.layer(0))).cx, 500);
        EXPECT_EQ(sizeOf(testdoc::Image(d.layer(0))).cy, 250);
    }
    EXPECT_EQ(Doc(doc)->layerCount, 4);
    EXPECT_EQ(transforms.Count(), 4);
    EXPECT_EQ(undo.UndoStack().size(), 3u);
}

// Scaled clip art is drawn again from its metafile at the new size, not
// resized from the bitmap it had; any other layer is resized.
TEST_F(DecorationTest, ScaledClipArtIsDrawnAgainFromItsMetafile) {
    use(photo(1000, 800));
    const std::string path = emf("grow.emf", 200, 100);
    ASSERT_EQ(AddShapeLayer(&undo, &transforms, &doc, path.c_str()), 1);
    // Sources that are not what the metafile draws: a resize would keep them black.
    LayerTransform record;
    record.sourceImage = OrloDibNew(500, 250, 24, 0, 0);
    record.sourceMask = OrloDibNew(500, 250, 8, 0, 0);
    record.scale = 2.0;
    ASSERT_EQ(RenderLayerFromTransform(doc, &record), 1);
    {
        Doc d(doc);
        EXPECT_EQ(sizeOf(testdoc::Image(d.layer(0))).cx, 1000);
        EXPECT_EQ(sizeOf(testdoc::Image(d.layer(0))).cy, 500);
        EXPECT_EQ(redAt(testdoc::Image(d.layer(0)), 500, 250), 255) << "drawn from the metafile";
        EXPECT_EQ(sizeOf(testdoc::Mask(d.layer(0))).cx, 1000);
        // The same layer as a plain picture is resized from its sources.
        d.layer(0).type = ORLO_LAYER_BITMAP;
    }
    ASSERT_EQ(RenderLayerFromTransform(doc, &record), 1);
    {
        Doc d(doc);
        EXPECT_EQ(sizeOf(testdoc::Image(d.layer(0))).cx, 1000);
        EXPECT_EQ(redAt(testdoc::Image(d.layer(0)), 500, 250), 0) << "resized from the black source";
    }
    GlobalFree(record.sourceImage);
    GlobalFree(record.sourceMask);
}

TEST_F(DecorationTest, PictureShapeNeedsItsMaskBesideIt) {
    use(photo(400, 200));
    const HGLOBAL old = doc;
    const std::string lone = picture("lone.bmp", OrloDibNew(40, 20, 24, 0, RGB(0, 0, 255)));
    EXPECT_EQ(AddShapeLayer(&undo, &transforms, &doc, lone.c_str()), 0);
    EXPECT_EQ(doc, old);
    EXPECT_TRUE(undo.UndoStack().empty());

    const std::string star = picture("star.bmp", OrloDibNew(40, 20, 24, 0, RGB(0, 0, 255)));
    const std::string mask = canvastest::TempPath("star.msk");
    {
        HGLOBAL m = grey(40, 20, [](int x, int) { return x < 20 ? 0 : 255; });
        ASSERT_NE(OrloSaveFile(m, mask.c_str(), ORLO_FMT_BMP, nullptr), 0);
        GlobalFree(m);
    }
    ASSERT_EQ(AddShapeLayer(&undo, &transforms, &doc, star.c_str()), 1);
    Doc d(doc);
    const tagLAYER& top = d.layer(0);
    EXPECT_EQ(top.type, ORLO_LAYER_SHAPE);
    // Filling the 200 x 100 box: 40 x 20 grows by 5, centred on the document.
    EXPECT_EQ(sizeOf(testdoc::Image(top)).cx, 200);
    EXPECT_EQ(sizeOf(testdoc::Image(top)).cy, 100);
    EXPECT_EQ(top.x, 100);
    EXPECT_EQ(top.y, 50);
    EXPECT_EQ(greyAt(testdoc::Mask(top), 10, 50), 0);
    EXPECT_EQ(greyAt(testdoc::Mask(top), 190, 50), 255);
    // The old document kept its own bitmaps.
    EXPECT_EQ(Doc(old)->layerCount, 1);
}

TEST_F(DecorationTest, UnreadableFilesLeaveTheDocumentAlone) {
    use(photo(64, 48));
    const HGLOBAL old = doc;
    // A picture that is neither a layered file nor a JPEG frame.
    const std::string notVlf = picture("frame.bmp", OrloDibNew(8, 8, 24, 0, 0));
    for (const std::string& p : {canvastest::TempPath("missing.vlf"), canvastest::TempPath("missing.jpg"),
                                 canvastest::TempPath("missing.emf"), notVlf}) {
        EXPECT_EQ(ApplyFrame(&undo, &transforms, &doc, p.c_str()), 0) << p;
        EXPECT_EQ(AddShapeLayer(&undo, &transforms, &doc, p.c_str()), 0) << p;
        if (p != notVlf) {
            EXPECT_EQ(ApplyMaskShape(&undo, &transforms, &doc, p.c_str()), 0) << p;
        }
    }
    EXPECT_EQ(ApplyFrame(&undo, &transforms, &doc, ""), 0);
    EXPECT_EQ(doc, old);
    EXPECT_TRUE(undo.UndoStack().empty());
    EXPECT_EQ(Doc(doc)->layerCount, 1);
}

// The canvas: another decoration replaces the pending one; keeping it
// leaves one undo step.
struct CanvasDecorationTest : canvastest::CanvasTest {
    ULONG_PTR token = 0;
    void SetUp() override {
        Gdiplus::GdiplusStartupInput in;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &in, nullptr), Gdiplus::Ok);
        canvastest::CanvasTest::SetUp();
        FrameFileApplied() = 0;
    }
    void TearDown() override {
        canvastest::CanvasTest::TearDown();
        Gdiplus::GdiplusShutdown(token);
    }
};

TEST_F(CanvasDecorationTest, SecondFrameRevertsTheFirstAndCommitKeepsOneStep) {
    Open(canvastest::TempPath("deco_photo.vlf"), 200, 150);
    const std::string a = layeredFrame("fa.vlf", 300, 300, {50, 50, 250, 250});
    const std::string b = layeredFrame("fb.vlf", 100, 100, {10, 10, 90, 90});
    ASSERT_EQ(canvas->ApplyDecoration(kUndoFrameFile, a.c_str()), 1);
    EXPECT_EQ(DecorationMode(), 1);
    ASSERT_EQ(canvas->ApplyDecoration(kUndoFrameFile, b.c_str()), 1);
    EXPECT_EQ(canvas->Undo()->UndoStack().size(), 1u);
    int w = 0, h = 0;
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    // An 80 x 80 window over a 200 x 150 photo: factor 150 / 80 on the 100 x 100 frame.
    EXPECT_EQ(w, 187);
    EXPECT_EQ(h, 187);
    EXPECT_EQ(canvas->CurrentDocument()->image, canvas->CurrentImage());

    canvas->CommitPendingEdit();
    EXPECT_EQ(DecorationMode(), 0);
    EXPECT_EQ(canvas->Undo()->IsPending(), 0);
    ASSERT_EQ(canvas->Undo()->UndoStack().size(), 1u);
    canvas->OnCommand(302);
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    // Without an image or a path nothing happens.
    EXPECT_EQ(canvas->ApplyDecoration(kUndoShapeLayer, ""), 0);
}

// A panel's cancel drops the pending decoration or effect preview: the photo
// is as it was, nothing is recorded and no tool stays chosen.
TEST_F(CanvasDecorationTest, CancelDropsThePendingDecorationOrPreview) {
    Open(canvastest::TempPath("deco_photo.vlf"), 200, 150);
    const std::string a = layeredFrame("fa.vlf", 300, 300, {50, 50, 250, 250});
    ASSERT_EQ(canvas->ApplyDecoration(kUndoFrameFile, a.c_str()), 1);
    canvas->CancelPendingEdit();
    int w = 0, h = 0;
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    EXPECT_EQ(DecorationMode(), 0);
    EXPECT_EQ(canvas->Undo()->IsPending(), 0);
    EXPECT_TRUE(canvas->Undo()->UndoStack().empty());
    EXPECT_EQ(canvas->CurrentTool(), 0xFFFF);
    EXPECT_EQ(canvas->CurrentDocument()->image, canvas->CurrentImage());
    EXPECT_EQ(canvas->Tracker()->Document(), canvas->CurrentImage());

    // An effect preview: the layer's own pixels come back and 2103 goes out.
    SetCanvasEffectRunner([](HGLOBAL dib, int, int, int) -> HGLOBAL {
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, GlobalSize(dib));
        std::memcpy(GlobalLock(copy), GlobalLock(dib), GlobalSize(dib));
        GlobalUnlock(dib);
        auto* bits = static_cast<uint8_t*>(GlobalLock(copy));
        for (size_t i = sizeof(BITMAPINFOHEADER); i < GlobalSize(copy); ++i)
            bits[i] = 255;
        GlobalUnlock(copy);
        return copy;
    });
    canvas->ApplyEffect(105, 50);
    ASSERT_NE(canvas->PreEditImage(), nullptr);
    canvastest::Notices().clear();
    canvas->CancelPendingEdit();
    SetCanvasEffectRunner(nullptr);
    EXPECT_EQ(canvas->PreEditImage(), nullptr);
    EXPECT_EQ(canvas->CurrentTool(), 0xFFFF);
    bool changed = false;
    for (const auto& n : canvastest::Notices())
        changed = changed || n.message == canvas_ids::kMsgImageChanged;
    EXPECT_TRUE(changed);
    canvas->CommitPendingEdit();
    EXPECT_TRUE(canvas->Undo()->UndoStack().empty()) << "nothing was left to commit";
}

// A decoration that fails leaves no decoration mode behind, and the one it
// reverted is gone from the view as well as from the document.
TEST_F(CanvasDecorationTest, AFailedDecorationEndsTheModeAndShowsThePhotoAgain) {
    Open(canvastest::TempPath("deco_photo.vlf"), 200, 150);
    const RECT shown = canvas->CanvasRect();
    const std::string missing = canvastest::TempPath("missing_frame.vlf");
    EXPECT_EQ(canvas->ApplyDecoration(kUndoFrameFile, missing.c_str()), 0);
    EXPECT_EQ(DecorationMode(), 0);

    const std::string a = layeredFrame("fa.vlf", 300, 300, {50, 50, 250, 250});
    ASSERT_EQ(canvas->ApplyDecoration(kUndoFrameFile, a.c_str()), 1);
    ASSERT_FALSE(EqualRect(&canvas->CanvasRect(), &shown)) << "the framed photo is larger";
    for (int type : {kUndoFrameFile, kUndoMaskShape, kUndoShapeLayer}) {
        SCOPED_TRACE(type);
        if (type != kUndoFrameFile) {
            ASSERT_EQ(canvas->ApplyDecoration(kUndoFrameFile, a.c_str()), 1);
        }
        EXPECT_EQ(canvas->ApplyDecoration(type, missing.c_str()), 0);
        EXPECT_EQ(DecorationMode(), 0);
        EXPECT_EQ(canvas->Undo()->IsPending(), 0);
        EXPECT_TRUE(canvas->Undo()->UndoStack().empty());
        int w = 0, h = 0;
        QueryImageSize(canvas->CurrentImage(), &h, &w);
        EXPECT_EQ(w, 200);
        EXPECT_EQ(h, 150);
        EXPECT_EQ(canvas->CurrentDocument()->image, canvas->CurrentImage());
        EXPECT_EQ(canvas->Tracker()->Document(), canvas->CurrentImage());
        EXPECT_TRUE(EqualRect(&canvas->CanvasRect(), &shown));
    }
}

}  // namespace
