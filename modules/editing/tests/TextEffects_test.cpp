// Text fill and shadow: the box blur and its padding, the shadow preview's
// squares and drag limits, the fill swatch, and Apply on a text layer in the
// canvas with its undo step.
#include "CanvasFixture.h"
#include "editing/CanvasIds.h"
#include "editing/UndoManager.h"
#include "editing/text/TextEffects.h"
#include "support/Dib.h"
#include "support/DibUtils.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace canvastest;
using namespace canvas_ids;

// An 8-bit grey DIB of one row (top-down values).
HGLOBAL greyRow(const std::vector<int>& values) {
    // A single row reads the same from the top and from the bottom, so row(0) needs no flip here.
    // The caller frees the handle.
    HGLOBAL dib = CreateFilledDib(static_cast<int>(values.size()), 1, 0, 1);
    DibView v(dib);
    for (size_t i = 0; i < values.size(); ++i)
        v.row(0)[i] = static_cast<BYTE>(values[i]);
    return dib;
}

// Copies one row, counted from the top, into a vector that outlives the DIB. channels is the
// number of bytes per pixel and channel the byte picked from it; the defaults fit an 8-bit mask.
// Neither y nor channel is checked.
std::vector<int> rowOf(HGLOBAL dib, int y, int channel = 0, int channels = 1) {
    DibView v(dib);
    std::vector<int> out;
    for (int x = 0; x < v.width; ++x)
        out.push_back(v.rowFromTop(y)[x * channels + channel]);
    return out;
}

// Steps 3 bytes per pixel, so it fits 24-bit DIBs alone; their bytes lie blue, green, red, hence
// the turned order.
COLORREF pixelAt(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    const BYTE* p = v.rowFromTop(y) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

// The style, fill and shadow state are shared by the whole process, so a test that skips this
// would start from its predecessor's values. The notify window is carried over, which lets a
// fixture call this after its canvas has started.
void resetAll() {
    HWND window = GetTextStyle().notifyWindow;
    GetTextStyle() = TextStyle{};
    GetTextStyle().notifyWindow = window;
    GetTextFillSettings() = TextFillSettings{};
    ResetTextShadowState();
}

TEST(BoxBlur, TwoPixelWindowsStartHalfAWindowBack) {
    // Window of 2 from k - 1: the pixel before and the pixel itself, the
    // first one clamped to the row; (sum + 1) / 2.
    HGLOBAL row = greyRow({0, 100, 0, 0, 255, 255});
    HGLOBAL blurred = BoxBlurDib(row, 2);
    ASSERT_NE(blurred, nullptr);
    // Pixel 1 is (0 + 100 + 1) / 2 = 50, pixel 4 is (0 + 255 + 1) / 2 = 128. The vertical pass
    // averages the single row with itself, (2v + 1) / 2 = v, and so changes nothing.
    EXPECT_EQ(rowOf(blurred, 0), (std::vector<int>{0, 50, 50, 0, 128, 255}));
    GlobalFree(blurred);
    // n below 2 counts as 2.
    blurred = BoxBlurDib(row, 0);
    EXPECT_EQ(rowOf(blurred, 0), (std::vector<int>{0, 50, 50, 0, 128, 255}));
    GlobalFree(blurred);
    GlobalFree(row);
}

TEST(BoxBlur, FlatPicturesStayFlatAndColumnsAreBlurredToo) {
    for (int n : {2, 8, 20}) {
        // A row of 37 pixels takes 111 bytes and is padded to 112, so a pass that forgot the
        // padding would shear the picture. The sampled corners also cover the clamped part of the
        // window.
        HGLOBAL flat = CreateFilledDib(37, 23, RGB(10, 200, 77), 0);
        HGLOBAL blurred = BoxBlurDib(flat, n);
        ASSERT_NE(blurred, nullptr) << n;
        for (int y : {0, 11, 22})
            for (int x : {0, 18, 36})
                EXPECT_EQ(pixelAt(blurred, x, y), RGB(10, 200, 77)) << n;
        GlobalFree(blurred);
        GlobalFree(flat);
    }
    // A single white row spreads over the rows around it; the window runs
    // over the stored rows, which count from the bottom.
    HGLOBAL lines = CreateFilledDib(4, 5, RGB(0, 0, 0), 0);
    {
        DibView v(lines);
        // 12 bytes are the 4 pixels of the row, which needs no padding.
        std::memset(v.rowFromTop(2), 0xFF, 12);
    }
    HGLOBAL blurred = BoxBlurDib(lines, 4);
    // A window of 4 covers stored rows k - 2 to k + 1. The white row is stored row 2, so k = 1 to
    // 4 catch it and give (255 + 2) / 4 = 64. Stored row 0, the bottom one and last in this list,
    // reaches no further than row 1 and stays 0.
    const std::vector<int> column = {64, 64, 64, 64, 0};
    std::vector<int> got;
    for (int y = 0; y < 5; ++y)
        got.push_back(GetRValue(pixelAt(blurred, 1, y)));
    EXPECT_EQ(got, column);
    GlobalFree(blurred);
    GlobalFree(lines);
}

// A refusal is a null result and leaves the source with the caller, which is why both pictures are
// still freed here.
TEST(BoxBlur, OtherDepthsAreRefused) {
    HGLOBAL mono = OrloDibNew(8, 8, 1, 3780, 0);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(BoxBlurDib(mono, 4), nullptr);
    EXPECT_EQ(PadMask(mono, 4), nullptr);
    HGLOBAL colour = CreateFilledDib(3, 3, RGB(1, 2, 3), 0);
    EXPECT_EQ(PadMask(colour, 2), nullptr) << "only 8-bit masks are padded";
    GlobalFree(colour);
    GlobalFree(mono);
    EXPECT_EQ(BoxBlurDib(nullptr, 2), nullptr);
}

TEST(BoxBlur, PaddingAddsBlackOnEverySide) {
    HGLOBAL mask = CreateFilledDib(3, 2, RGB(255, 255, 255), 1);
    HGLOBAL padded = PadMask(mask, 2);
    ASSERT_NE(padded, nullptr);
    DibView v(padded);
    // 3 + 2 x 2 = 7 wide and 2 + 2 x 2 = 6 high, which puts the two mask rows at 2 and 3.
    EXPECT_EQ(v.width, 7);
    EXPECT_EQ(v.height, 6);
    EXPECT_EQ(rowOf(padded, 0), (std::vector<int>(7, 0)));
    EXPECT_EQ(rowOf(padded, 2), (std::vector<int>{0, 0, 255, 255, 255, 0, 0}));
    EXPECT_EQ(rowOf(padded, 3), (std::vector<int>{0, 0, 255, 255, 255, 0, 0}));
    EXPECT_EQ(rowOf(padded, 5), (std::vector<int>(7, 0)));
    GlobalFree(padded);
    GlobalFree(mask);
}

// The grey is 255 x (100 - darkness) / 100 cut to a whole number: 90 gives 25.5 and so 25, 50
// gives 127. TextShadowColour rounds the other way and answers 128 for 50, so the two can't be
// exchanged.
TEST(TextShadow, GreyAndOffsetsFromTheState) {
    const struct {
        int darkness, grey;
    } greys[] = {{90, 25}, {10, 229}, {0, 255}, {100, 0}, {50, 127}};
    for (const auto& g : greys)
        EXPECT_EQ(ShadowGrey(g.darkness), g.grey) << g.darkness;
    resetAll();
    int x = 0, y = 0;
    // A fresh state holds 50 percent both ways, so a size of 24 gives 12.
    ShadowOffsetFromPercent(24, &x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 12);
    GetTextShadowState().xPercent = -25.0f;
    GetTextShadowState().yPercent = 25.0f;
    ShadowOffsetFromPercent(10, &x, &y);
    EXPECT_EQ(x, -3) << "rounded half away from zero";
    EXPECT_EQ(y, 3);
    resetAll();
}

TEST(TextShadow, PreviewSquaresAndDragLimits) {
    resetAll();
    ASSERT_EQ(BuildShadowPreview(nullptr), 1);
    TextShadowState& s = GetTextShadowState();
    ASSERT_NE(s.shadowPreview, nullptr);
    EXPECT_EQ(s.sample, 30);
    EXPECT_EQ(s.sampleSquare.left, 30);
    EXPECT_EQ(s.sampleSquare.top, 30);
    // 30 x 50 x 0.01 + 30 in double gives 44, not 45.
    EXPECT_EQ(s.shadowSquare.left, 44);
    EXPECT_EQ(s.shadowSquare.top, 44);
    {
        testdoc::Doc d(s.shadowPreview);
        EXPECT_EQ(d->layerCount, 3);
        EXPECT_EQ(d.layer(0).x, 30);
        // A layer's y is its lower edge counted from the bottom of the 91-pixel preview: the
        // sample starts 30 down, is 30 high and ends at 60, leaving 31.
        EXPECT_EQ(d.layer(0).y, 91 - 60);
    }
    MoveShadow(-500, 0);
    EXPECT_EQ(s.shadowSquare.left, 0);
    // The stored offset is the distance between the two squares rescaled by 24 / 30, so 30 preview
    // pixels to the left become -24.
    EXPECT_EQ(s.head.shadowX, 24 * (0 - 30) / 30);
    MoveShadow(500, 500);
    EXPECT_EQ(s.shadowSquare.left, 91 - 30);
    EXPECT_EQ(s.shadowSquare.top, 91 - 30);
    // A nudge of 1 goes up one pixel, from the lower limit 61 to 60, and the stored offset
    // follows: 30 x 24 / 30 = 24.
    NudgeShadow(1);
    EXPECT_EQ(s.shadowSquare.top, 91 - 31);
    EXPECT_EQ(s.head.shadowY, (60 - 30) * 24 / 30);

    // Blur 2: the shadow layer is the sample padded by 2 on each side.
    SetShadowBlur(2);
    {
        // The preview is opened again after the setter, so the check reads what the setter left
        // behind.
        testdoc::Doc d(s.shadowPreview);
        DibView mask(testdoc::Mask(d.layer(1)));
        EXPECT_EQ(mask.width, 34);
        EXPECT_EQ(mask.height, 34);
        EXPECT_EQ(d.layer(1).visible, 0) << "the shadow starts off";
    }
    SetShadowDarkness(90);
    ToggleShadow();
    {
        testdoc::Doc d(s.shadowPreview);
        EXPECT_EQ(d.layer(1).visible, 1);
        // The darkness of 90 arrives as grey 25. It is found even in the corner pixel, as the
        // colour lies in the image and the blurred shape in the mask.
        EXPECT_EQ(pixelAt(testdoc::Image(d.layer(1)), 0, 0), RGB(25, 25, 25));
    }
    ToggleShadow();
    EXPECT_EQ(s.shadowSquare.right - s.shadowSquare.left, 0) << "an off shadow cannot be dragged";
    FreeShadowPreview();
    EXPECT_EQ(s.shadowPreview, nullptr);
    resetAll();
}

TEST(TextFill, DownGradientRunsFromTheTopAndNoFillIsPlain) {
    resetAll();
    POINT from{}, to{};
    // The end point lies at 40, one past the last row, so the last row comes close to the second
    // colour but need not equal it. That is why the swatch checks below ask for more than 240 and
    // not for 255.
    GradientPoints(kFillDown, 100, 40, &from, &to);
    EXPECT_EQ(from.x, 50);
    EXPECT_EQ(from.y, 0);
    EXPECT_EQ(to.x, 50);
    EXPECT_EQ(to.y, 40);
    TextFillSettings& s = GetTextFillSettings();
    s.kind = kTextFillGradient;
    s.direction = kFillDown;
    s.first = RGB(255, 0, 0);
    s.second = RGB(0, 0, 255);
    HGLOBAL swatch = RenderFillSwatch(0, 100, 40);
    ASSERT_NE(swatch, nullptr);
    EXPECT_GT(GetRValue(pixelAt(swatch, 50, 0)), 240) << "colour 1 on the top row";
    EXPECT_GT(GetBValue(pixelAt(swatch, 50, 39)), 240);
    GlobalFree(swatch);
    // Exchanging the colours turns the swatch over.
    std::swap(s.first, s.second);
    swatch = RenderFillSwatch(0, 100, 40);
    EXPECT_GT(GetBValue(pixelAt(swatch, 50, 0)), 240);
    GlobalFree(swatch);
    s.kind = kTextFillTexture;
    std::strcpy(s.texturePath, "Z:\\nowhere\\missing.bmp");
    // A texture that can't be loaded gives no swatch at all; it doesn't fall back to a plain
    // colour.
    EXPECT_EQ(RenderFillSwatch(0, 10, 10), nullptr);
    s.kind = kTextFillSolid;
    // For a solid fill the colour is the first argument, and the gradient colours still in the
    // settings play no part.
    swatch = RenderFillSwatch(RGB(1, 2, 3), 4, 4);
    EXPECT_EQ(pixelAt(swatch, 3, 3), RGB(1, 2, 3));
    GlobalFree(swatch);

    // The backup puts the settings back as they were.
    s.first = RGB(9, 9, 9);
    BackUpTextFill();
    s.first = RGB(8, 8, 8);
    s.kind = kTextFillGradient;
    RestoreTextFill();
    EXPECT_EQ(s.first, RGB(9, 9, 9));
    EXPECT_EQ(s.kind, kTextFillSolid);
    resetAll();
}

struct TextEffectCanvas : CanvasTest {
    void SetUp() override {
        CanvasTest::SetUp();
        // The reset comes before Open, so the photo is opened with default text settings, and
        // after the canvas has gone in TearDown, so that nothing leaks into the next test.
        resetAll();
        Open(TempPath("texteffect.vlf"), 200, 100);
    }
    void TearDown() override {
        CanvasTest::TearDown();
        resetAll();
    }
    // SendMessage returns after the canvas has handled the string, so the layer can be examined on
    // the next line and the pointer need not live longer.
    void type(const char* string) {
        SendMessageA(canvas->GetHwnd(), kMsgTextString, 0, reinterpret_cast<LPARAM>(string));
    }
    HGLOBAL image() const { return canvas->CurrentImage(); }
    HGLOBAL text() const { return GetActiveTextObject(image()); }
    int apply() { return ApplyTextEffects(image(), canvas->Undo(), canvas->Transforms()); }
    struct Layer {
        int type, w, h;
        COLORREF topLeft;
        std::string options;
    };
    // Takes a copy of the values, because applying and undoing effects exchange the layer's
    // bitmap. The options are the string behind the name's closing zero in the same field; for a
    // plain text layer it is empty.
    Layer active() const {
        testdoc::Doc d(image());
        const tagLAYER& l = d.layer(d->activeLayer);
        DibView v(testdoc::Image(l));
        return {l.type, v.width, v.height, pixelAt(testdoc::Image(l), 0, 0), l.name + std::strlen(l.name) + 1};
    }
};

TEST_F(TextEffectCanvas, ApplyWithoutAChangeOrATextLayerLeavesEverythingAlone) {
    EXPECT_EQ(apply(), 0) << "no text layer";
    type("Same");
    const Layer before = active();
    const int steps = canvas->GetUndoCount();
    LoadTextShadowState(image());
    EXPECT_EQ(apply(), 0) << "fill none, shadow off";
    const Layer after = active();
    EXPECT_EQ(after.type, before.type);
    EXPECT_EQ(after.w, before.w);
    EXPECT_EQ(canvas->GetUndoCount(), steps);
}

TEST_F(TextEffectCanvas, GradientAndShadowApplyAsOneStepThatUndoAndRedoToggle) {
    SetTextStyleColor(RGB(0, 255, 0));
    type("Fill");
    const Layer plain = active();
    ASSERT_EQ(plain.type, ORLO_LAYER_TEXT);

    TextFillSettings& fill = GetTextFillSettings();
    fill.kind = kTextFillGradient;
    fill.direction = kFillDown;
    fill.first = RGB(255, 0, 0);
    fill.second = RGB(0, 0, 255);
    // The state is loaded from the text before the setters run, as loading afterwards would
    // overwrite the values they set.
    ASSERT_EQ(LoadTextShadowState(image()), 1);
    // A text without a shadow took the panel's blur, darkness and offsets.
    {
        auto* o = static_cast<OrloTextObject*>(GlobalLock(text()));
        EXPECT_EQ(o->shadowDarkness, 100);
        EXPECT_NE(o->shadowX, 0);
        GlobalUnlock(text());
    }
    SetShadowDarkness(50);
    SetShadowBlur(3);
    ToggleShadow();
    const int y = GetTextShadowState().head.shadowY;
    ASSERT_NE(y, 0);
    ASSERT_EQ(apply(), 1);

    const Layer done = active();
    EXPECT_EQ(done.type, ORLO_LAYER_LIVETEXT);
    // The first digit is the fill kind, 1 for a gradient, and the second the direction, 1 for
    // down.
    EXPECT_EQ(done.options, "11");
    EXPECT_GT(done.w, plain.w) << "the shadow widens the layer";
    int on = 0, dy = 0, darkness = 0;
    COLORREF grey = 0;
    OrloTextGetShadow(text(), &grey, nullptr, &darkness, nullptr, &dy, nullptr, &on);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(dy, -y) << "the object keeps the y offset turned over";
    // 255 x 50 / 100 cut to 127 is 0x7F, the panel's own rounding as in ShadowGrey.
    EXPECT_EQ(grey, 0x7F7F7Fu);
    EXPECT_EQ(darkness, 50);

    // One undo has to take back the bitmap, the layer type, the options and the text object
    // together; a part left behind would make the layer contradict its text.
    canvas->OnCommand(kCmdUndo);
    const Layer undone = active();
    EXPECT_EQ(undone.type, ORLO_LAYER_TEXT);
    EXPECT_EQ(undone.w, plain.w);
    EXPECT_EQ(undone.h, plain.h);
    EXPECT_EQ(undone.options, "");
    OrloTextGetShadow(text(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &on);
    EXPECT_EQ(on, 0) << "the text object comes back too";

    canvas->OnCommand(kCmdRedo);
    const Layer redone = active();
    EXPECT_EQ(redone.type, ORLO_LAYER_LIVETEXT);
    EXPECT_EQ(redone.w, done.w);
    OrloTextGetShadow(text(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &on);
    EXPECT_EQ(on, 1);

    // Loading the state again reads the same offset back, not its opposite.
    LoadTextShadowState(image());
    EXPECT_EQ(GetTextShadowState().head.shadowY, y);
}

TEST_F(TextEffectCanvas, APlainColourOnAGradientLayerUndoesToTheGradient) {
    type("Hue");
    TextFillSettings& fill = GetTextFillSettings();
    fill.kind = kTextFillGradient;
    fill.direction = kFillDown;
    fill.first = RGB(255, 0, 0);
    fill.second = RGB(0, 0, 255);
    // ApplyTextFill gets no undo manager, so the gradient adds no step here and the undo below can
    // only take back the colour.
    ASSERT_EQ(ApplyTextFill(image()), 1);
    const Layer gradient = active();
    ASSERT_EQ(gradient.type, ORLO_LAYER_LIVETEXT);
    EXPECT_GT(GetRValue(gradient.topLeft), 200);

    SetTextStyleColor(RGB(10, 20, 30));
    SendMessageA(canvas->GetHwnd(), kMsgTextColor, 0, 0);
    EXPECT_EQ(active().type, ORLO_LAYER_TEXT);
    EXPECT_EQ(active().topLeft, RGB(10, 20, 30));
    canvas->OnCommand(kCmdUndo);
    EXPECT_EQ(active().type, ORLO_LAYER_LIVETEXT);
    EXPECT_EQ(active().topLeft, gradient.topLeft);
    canvas->OnCommand(kCmdRedo);
    EXPECT_EQ(active().type, ORLO_LAYER_TEXT);
    EXPECT_EQ(active().topLeft, RGB(10, 20, 30));
}

TEST_F(TextEffectCanvas, AMissingTextureLeavesTheLayerAndSavedLiveTextBecomesBitmaps) {
    type("Tex");
    TextFillSettings& fill = GetTextFillSettings();
    fill.kind = kTextFillTexture;
    std::strcpy(fill.texturePath, "Z:\\nowhere\\gone.bmp");
    EXPECT_EQ(ApplyTextFill(image()), 0);
    EXPECT_EQ(active().type, ORLO_LAYER_TEXT);
    EXPECT_EQ(active().options, "");

    fill.kind = kTextFillGradient;
    ASSERT_EQ(ApplyTextFill(image()), 1);
    // Giving up the text object keeps the rendered picture, but the layer is a plain bitmap from
    // then on and can't be typed into again.
    EXPECT_EQ(FreeTextLayerObjects(image()), 1);
    EXPECT_EQ(active().type, ORLO_LAYER_BITMAP);
    EXPECT_EQ(text(), nullptr);
    EXPECT_EQ(FreeTextLayerObjects(nullptr), 0);
}

TEST(TextSelection, InfoAnswersOnlyForASelection) {
    HGLOBAL doc = testdoc::NewDocument(10, 10);
    TextSelectionRecord record{};
    // A new document has no selection kind set, which counts as no selection and answers -1, the
    // same as a null document.
    EXPECT_EQ(GetSelectionInfo(doc, &record), -1);
    {
        testdoc::Doc d(doc);
        d->selectionKind = 2;
        d->selectionRect = RECT{1, 2, 3, 4};
    }
    EXPECT_EQ(GetSelectionInfo(doc, &record), 0);
    EXPECT_EQ(record.kind, 2);
    EXPECT_EQ(record.rect.bottom, 4);
    EXPECT_EQ(GetSelectionInfo(nullptr, nullptr), -1);
    EXPECT_EQ(GetSelectionRecord(nullptr), nullptr);
    OrloImageDelete(doc);
}

}  // namespace
