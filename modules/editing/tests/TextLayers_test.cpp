// Text layers: the style's helpers, the fill options kept after the layer
// name, rendering (off-page text, fills, shadow), and the canvas's text
// messages with their undo steps.
#include "CanvasFixture.h"
#include "editing/CanvasIds.h"
#include "editing/DocumentOps.h"
#include "editing/UndoManager.h"
#include "editing/text/TextLayers.h"
#include "pixcraft/Pixcraft.h"

#include <cstring>
#include <string>

namespace {

using namespace canvastest;
using namespace canvas_ids;

// The pixel at (x, y), y counted from the top, of a 24-bit DIB.
COLORREF pixelAt(HGLOBAL dib, int x, int y) {
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and so 16. The pixels
    // follow the header at once, as a 24-bit DIB has no colour table here, and the last stored row
    // is the top one.
    const int stride = (h->biWidth * 3 + 3) & ~3;
    const uint8_t* p = reinterpret_cast<uint8_t*>(h) + h->biSize + size_t(h->biHeight - 1 - y) * stride + x * 3;
    const COLORREF c = RGB(p[2], p[1], p[0]);
    GlobalUnlock(dib);
    return c;
}

SIZE dibSize(HGLOBAL dib) {
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    const SIZE s{h->biWidth, h->biHeight};
    GlobalUnlock(dib);
    return s;
}

// Text longer than 255 bytes doesn't fit the buffer, so this suits the short strings of these
// tests.
std::string stringOf(HGLOBAL text) {
    char buffer[256] = {};
    OrloTextGetString(text, buffer, sizeof buffer);
    return buffer;
}

// Puts the style back as a fresh module has it.
void resetStyle() {
    // Everything but the window goes back to its default, fill and shadow included. Losing the
    // window would cut the style off from whoever was registered before the reset.
    HWND window = GetTextStyle().notifyWindow;
    GetTextStyle() = TextStyle{};
    GetTextStyle().notifyWindow = window;
}

// The grey is 255 less darkness x 255 / 100 cut to a whole number: for 50 that is 255 - 127 = 128
// (0x80), for 90 it is 255 - 229 = 26 (0x1A). 306 gives the same grey as 50, which is 306 - 256.
TEST(TextStyle, ShadowGreyFollowsTheDarkness) {
    const struct {
        int darkness;
        COLORREF grey;
    } cases[] = {{50, 0x808080}, {0, 0xFFFFFF}, {100, 0x000000}, {90, 0x1A1A1A}, {10, 0xE6E6E6}, {306, 0x808080}};
    for (const auto& c : cases)
        EXPECT_EQ(TextShadowColour(c.darkness), c.grey) << c.darkness;
}

TEST(TextStyle, AlignmentBitsReplaceOnlyTheLowNibble) {
    const uint32_t others = kOrloTextSmooth | kOrloTextWrap;
    // The old low bits must be cleared before the new value goes in. With a plain OR, 0xE and
    // centre (1) would give 0xF instead of 1, while the smooth and wrap bits have to come through
    // untouched.
    EXPECT_EQ(TextAlignmentFlags(others | 0xF, kTextAlignLeft), others | 3u);
    EXPECT_EQ(TextAlignmentFlags(others | 0xE, kTextAlignCentre), others | 1u);
    EXPECT_EQ(TextAlignmentFlags(others | 0xD, kTextAlignRight), others | 2u);
}

TEST(TextStyle, LongFaceNamesAreCutOnWholeCharacters) {
    resetStyle();
    const std::string longName(300, 'a');
    // The return value is the length that was kept, not the 300 characters passed in.
    EXPECT_EQ(SetTextStyleFaceName(longName.c_str()), kTextFaceNameMax);
    BuildTextStyleFont();
    // The font's face name field has 32 bytes, one of them for the closing zero, so it takes a
    // shorter name than the style does.
    EXPECT_EQ(std::strlen(GetTextStyle().font.lfFaceName), 31u);
    // A two-byte character that would straddle the font field's end is left out.
    SetTextStyleFaceName((std::string(30, 'b') + "\xC3\xA9" + "c").c_str());
    BuildTextStyleFont();
    // 30 letters and the two-byte character need 32 bytes where 31 are free. The name ends before
    // that character; the c behind it isn't pulled forward.
    EXPECT_EQ(std::string(GetTextStyle().font.lfFaceName), std::string(30, 'b'));
    resetStyle();
}

TEST(TextFillName, GradientOptionsFollowTheNameAndReadBack) {
    resetStyle();
    TextStyle& s = GetTextStyle();
    s.fillKind = kTextFillGradient;
    s.gradientDirection = 0;
    s.gradient1 = RGB(255, 0, 0);
    s.gradient2 = RGB(0, 0, 255);
    char field[256] = "layer-1";
    ASSERT_EQ(SaveTextFillInName(field), 1);
    // "layer-1" and its zero take bytes 0 to 7, so the options start at 8. "10" is gradient and
    // direction 0, and with its zero ends at 10; "255" takes 11 to 14. A COLORREF has red in its
    // low byte, so blue is 255 x 65536 = 16711680.
    EXPECT_STREQ(field + 8, "10");
    EXPECT_STREQ(field + 11, "255");
    EXPECT_STREQ(field + 15, "16711680");
    // The style is wiped first, so the values checked below can only have come from the field.
    resetStyle();
    LoadTextFillFromName(field);
    EXPECT_EQ(s.fillKind, kTextFillGradient);
    EXPECT_EQ(s.gradient1, RGB(255, 0, 0));
    EXPECT_EQ(s.gradient2, RGB(0, 0, 255));
    resetStyle();
}

TEST(TextFillName, TextureKeepsItsFileNameWithinTheField) {
    resetStyle();
    TextStyle& s = GetTextStyle();
    s.fillKind = kTextFillTexture;
    s.gradientDirection = 2;
    std::strcpy(s.textureName, "C:\\textures\\deep\\Stone.bmp");
    char field[256] = "layer-2";
    ASSERT_EQ(SaveTextFillInName(field), 1);
    // Kind 2 and direction 2 are followed directly by the file name, without a zero between them.
    // The folders are dropped, so the texture has to be found again by its name.
    EXPECT_STREQ(field + 8, "22Stone.bmp");

    // A name that leaves no room: nothing is written past the field.
    char full[257];
    std::memset(full, 'n', sizeof full);
    // The name's zero at 250 leaves bytes 251 to 255, five in all, for options that need 12 with
    // their zero. Byte 256 lies behind the field and stands guard.
    full[250] = 0;
    full[256] = 'X';
    EXPECT_EQ(SaveTextFillInName(full), 0);
    // An unchanged first byte shows that the length is checked before anything is written, so no
    // half-written options remain.
    EXPECT_EQ(full[251], 'n');
    EXPECT_EQ(full[256], 'X');

    // Options that run to the field's end without a zero are not read.
    std::memset(field + 8, '2', sizeof field - 8);
    resetStyle();
    LoadTextFillFromName(field);
    EXPECT_EQ(s.fillKind, kTextFillSolid);
    resetStyle();
}

TEST(TextLayers, FullDocumentsAndBadArgumentsAreRefused) {
    resetStyle();
    HGLOBAL doc = testdoc::NewDocument(100, 80);
    for (int i = 0; i < kTextLayerLimit; ++i)
        testdoc::AddLayer(doc, 4, 4, 0, 0, "l");
    EXPECT_EQ(CreateTextLayer(doc), -1);
    HGLOBAL text = OrloTextNew(10, 10, "A", 12, &GetTextStyle().font, 0);
    // A full document answers -2 and a bad argument -1. The null text below gets -1 although the
    // document is full too, so the argument is checked first.
    EXPECT_EQ(InsertTextLayer(doc, text), -2);
    EXPECT_EQ(InsertTextLayer(doc, nullptr), -1);
    EXPECT_EQ(InsertLayerAt(nullptr, 0, text, nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(CreateOrSelectTextLayer(nullptr, -1, 0), 0);
    {
        testdoc::Doc d(doc);
        EXPECT_EQ(d->layerCount, kTextLayerLimit);
    }
    // A refused insert doesn't take the text over, so the caller still has to delete it.
    OrloTextDelete(text);
    OrloImageDelete(doc);
}

// A document with a background and one text layer on top, made directly.
struct TextDocument : testing::Test {
    HGLOBAL doc = nullptr;
    void SetUp() override {
        resetStyle();
        doc = testdoc::NewDocument(300, 200);
        testdoc::AddLayer(doc, 300, 200, 0, 0, "background");
        GetTextStyle().anchorX = 100;
        GetTextStyle().anchorY = 80;
        // The font is built from the style and doesn't follow it by itself; a test that changes
        // the size has to build it again before rendering.
        BuildTextStyleFont();
    }
    void TearDown() override {
        OrloImageDelete(doc);
        resetStyle();
    }
    HGLOBAL addText(const char* string) {
        // 2 is the answer for a newly made layer, so the active layer must not be a text when this
        // is called. The check is an EXPECT because an ASSERT can't be used in a function that
        // returns a value.
        EXPECT_EQ(CreateOrSelectTextLayer(doc, GetTextStyle().anchorX, GetTextStyle().anchorY), 2);
        HGLOBAL text = GetActiveTextObject(doc);
        OrloTextSetStringWithUndo(text, string, 0);
        // Setting the string changes the text object alone; the refresh renders it into the layer.
        // There is no undo step to hold the replaced bitmaps, so they are freed.
        EXPECT_EQ(RefreshActiveTextLayer(doc, OldBitmaps::Free), 0);
        return text;
    }
};

TEST_F(TextDocument, TextOffThePageComesBackTwentyPixelsInside) {
    HGLOBAL text = addText("Away");
    OrloTextMove(text, -2000, 50);
    ASSERT_EQ(RefreshActiveTextLayer(doc, OldBitmaps::Free), 0);
    {
        testdoc::Doc d(doc);
        const tagLAYER& l = d.layer(0);
        // Text that went off to the left comes back with its right edge 20 pixels in, however wide
        // it was rendered.
        EXPECT_EQ(l.x + dibSize(testdoc::Image(l)).cx, 20);
    }
    OrloTextMove(text, 40, -2000);
    ASSERT_EQ(RefreshActiveTextLayer(doc, OldBitmaps::Free), 0);
    testdoc::Doc d(doc);
    // Bottom 20 from the top is y = height - 20 counted from the bottom.
    EXPECT_EQ(d.layer(0).y, 200 - 20);
}

TEST_F(TextDocument, GradientFillMakesALiveTextLayerAndPlainColourUndoesIt) {
    TextStyle& s = GetTextStyle();
    s.fillKind = kTextFillGradient;
    s.gradient1 = RGB(255, 0, 0);
    s.gradient2 = RGB(0, 0, 255);
    s.pointSize = 48;
    BuildTextStyleFont();
    const struct {
        int direction;
        int x1, y1;  // where colour 1 lies, as fractions of w and h times 2
        int x2, y2;
    } cases[] = {{0, 2, 1, 0, 1}, {1, 1, 0, 1, 2}, {2, 2, 2, 0, 0}, {3, 2, 0, 0, 2}};
    // One layer serves all four directions: the refresh reads the fill from the style again, so
    // changing the direction and rendering is enough.
    addText("WWW");
    for (const auto& c : cases) {
        s.gradientDirection = c.direction;
        ASSERT_EQ(RefreshActiveTextLayer(doc, OldBitmaps::Free), 0);
        testdoc::Doc d(doc);
        EXPECT_EQ(d.layer(0).type, ORLO_LAYER_LIVETEXT);
        HGLOBAL image = testdoc::Image(d.layer(0));
        const SIZE z = dibSize(image);
        auto at = [&](int fx, int fy) {
            // A fraction of 2 means the far edge, which is one pixel outside the picture, so it is
            // pulled back to the last column or row. Direction 0, for example, has colour 1 at (w
            // - 1, h / 2) and colour 2 at (0, h / 2).
            return pixelAt(image, std::min(int(z.cx) - 1, fx * z.cx / 2), std::min(int(z.cy) - 1, fy * z.cy / 2));
        };
        EXPECT_GT(GetRValue(at(c.x1, c.y1)), 200) << c.direction;
        EXPECT_GT(GetBValue(at(c.x2, c.y2)), 200) << c.direction;
    }
}

TEST_F(TextDocument, ShadowOnTheTextObjectWidensTheRenderedLayer) {
    addText("Shade");
    SIZE plain{};
    {
        testdoc::Doc d(doc);
        plain = dibSize(testdoc::Image(d.layer(0)));
        // With the first text still active the next addText would pick that layer instead of
        // making a second one. The same word is typed again so that the widths can be compared.
        d->activeLayer = 1;
    }
    TextStyle& s = GetTextStyle();
    s.shadowOn = 1;
    s.shadowDarkness = 50;
    s.shadowBlur = 2;
    s.shadowX = 6;
    s.shadowY = 6;
    HGLOBAL text = addText("Shade");
    COLORREF grey = 0;
    int on = 0, y = 0;
    OrloTextGetShadow(text, &grey, nullptr, nullptr, nullptr, &y, nullptr, &on);
    EXPECT_EQ(grey, 0x808080u);
    EXPECT_EQ(on, 1);
    // The style counts y downwards and the text object upwards, hence the changed sign.
    EXPECT_EQ(y, -6);
    testdoc::Doc d(doc);
    EXPECT_GT(dibSize(testdoc::Image(d.layer(0))).cx, plain.cx);
}

TEST_F(TextDocument, RenderingInPlaceKeepsFillShadowAndPosition) {
    TextStyle& s = GetTextStyle();
    s.fillKind = kTextFillGradient;
    s.gradient1 = RGB(255, 0, 0);
    // Both colours are the same, so the picture looks plain; the layer type must follow the fill
    // kind and not the pixels.
    s.gradient2 = RGB(255, 0, 0);
    s.shadowOn = 1;
    s.shadowBlur = 2;
    s.shadowX = 4;
    s.shadowY = 4;
    addText("Keep");
    int x = 0, y = 0;
    SIZE size{};
    {
        testdoc::Doc d(doc);
        x = d.layer(0).x;
        y = d.layer(0).y;
        size = dibSize(testdoc::Image(d.layer(0)));
    }
    // Rendering twice brings out a drift: if the shadow's margin were added to the position or the
    // size again, the second pass would show it.
    for (int i = 0; i < 2; ++i)
        RenderTextLayer(doc);
    testdoc::Doc d(doc);
    EXPECT_EQ(d.layer(0).type, ORLO_LAYER_LIVETEXT);
    EXPECT_EQ(d.layer(0).x, x);
    EXPECT_EQ(d.layer(0).y, y);
    EXPECT_EQ(dibSize(testdoc::Image(d.layer(0))).cx, size.cx);
}

struct TextCanvas : CanvasTest {
    void SetUp() override {
        CanvasTest::SetUp();
        resetStyle();
        Open(TempPath("text.vlf"), 200, 100);
        Notices().clear();
    }
    void TearDown() override {
        CanvasTest::TearDown();
        resetStyle();
    }
    // Messages without a string take their values from the shared text style, so a test sets the
    // style first and then sends the message.
    LRESULT send(UINT message, const char* string = nullptr) {
        return SendMessageA(canvas->GetHwnd(), message, 0, reinterpret_cast<LPARAM>(string));
    }
    int count() const {
        testdoc::Doc d(canvas->CurrentImage());
        return d->layerCount;
    }
    HGLOBAL text() const { return GetActiveTextObject(canvas->CurrentImage()); }
    SIZE activeSize() const {
        testdoc::Doc d(canvas->CurrentImage());
        return dibSize(testdoc::Image(d.layer(d->activeLayer)));
    }
};

TEST_F(TextCanvas, TypingMakesOneLayerAtTheCentreAndEmptyTextRemovesIt) {
    ASSERT_EQ(send(kMsgTextString, "Hi"), 1);
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(Active(), 0);
    ASSERT_TRUE(text());
    auto* object = static_cast<OrloTextObject*>(GlobalLock(text()));
    // A photo of 200 x 100 has its centre at (100, 50); the tolerance leaves room for rounding.
    EXPECT_NEAR(object->x, 100, 1);
    EXPECT_NEAR(object->y, 50, 1);
    GlobalUnlock(text());
    const SIZE before = activeSize();

    ASSERT_EQ(send(kMsgTextString, "Hello"), 1);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(stringOf(text()), "Hello");
    EXPECT_GT(activeSize().cx, before.cx);

    ASSERT_EQ(send(kMsgTextString, ""), 1);
    EXPECT_EQ(count(), 1);
    // The background, at index 1 while the text lay in front of it, moves up to 0 when the text
    // layer goes.
    EXPECT_EQ(Active(), 0);
    EXPECT_FALSE(text());
}

// A text layer moved with the frame stays where it was put when the text is
// typed into again (left aligned: its left and top edges hold).
TEST_F(TextCanvas, AMovedTextLayerStaysWhereItWasPutWhenTyping) {
    ASSERT_EQ(send(kMsgTextString, "Hi"), 1);
    canvas->ShowActualSize(1);
    auto topLeft = [&] {
        testdoc::Doc d(canvas->CurrentImage());
        const tagLAYER& l = d.layer(d->activeLayer);
        // A layer's y is its lower edge counted from the bottom, so the top is the height less y
        // less the layer's own height. Comparing y alone would report a move whenever the text
        // grew taller.
        return POINT{l.x, d->height - l.y - dibSize(testdoc::Image(l)).cy};
    };
    const POINT before = topLeft();
    const SIZE size = activeSize();
    // The frame's outline dropped 30 px right and 10 px down.
    POINT corner{before.x + 30, before.y + size.cy + 10};
    canvas->ImageToClient(&corner, 1);
    canvas->Tracker()->ApplyMove(canvas->Undo(), corner.x, corner.y);
    ASSERT_EQ(topLeft().x, before.x + 30);
    ASSERT_EQ(topLeft().y, before.y + 10);
    for (const char* typed : {"Hit", "Hit it"}) {
        ASSERT_EQ(send(kMsgTextString, typed), 1);
        EXPECT_EQ(topLeft().x, before.x + 30) << typed;
        EXPECT_EQ(topLeft().y, before.y + 10) << typed;
    }
}

TEST_F(TextCanvas, AnEmptyTextBoxOverAPictureLayerAddsNothingToUndo) {
    ASSERT_EQ(send(kMsgTextString, ""), 1);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(Active(), 0);
    // The message is answered with 1, yet no step may remain, or the user would have an undo that
    // changes nothing.
    EXPECT_TRUE(canvas->Undo()->UndoStack().empty());
}

TEST_F(TextCanvas, WithoutAPhotoTheMessagesAnswerZero) {
    canvas->CloseAllDocuments();
    // The loop relies on the text messages having consecutive numbers from kMsgTextCreate to
    // kMsgTextAnchor.
    for (UINT m = kMsgTextCreate; m <= kMsgTextAnchor; ++m)
        EXPECT_EQ(send(m, "x"), 0) << m;
}

TEST_F(TextCanvas, CreatedLayerIsOneUndoStep) {
    ASSERT_EQ(send(kMsgTextCreate), 1);
    EXPECT_EQ(count(), 2);
    canvas->OnCommand(kCmdUndo);
    EXPECT_EQ(count(), 1);
    canvas->OnCommand(kCmdRedo);
    EXPECT_EQ(count(), 2);
}

TEST_F(TextCanvas, FontColourAndAlignmentStepsToggleWithUndoAndRedo) {
    send(kMsgTextString, "Abc");
    const SIZE small = activeSize();
    // The setter changes the style and the message applies it to the layer, so each pair below
    // makes one undo step.
    SetTextStylePointSize(72);
    ASSERT_EQ(send(kMsgTextFont), 1);
    const SIZE large = activeSize();
    EXPECT_GT(large.cy, small.cy);
    EXPECT_EQ(OrloTextGetPointSize(text()), 72);

    SetTextStyleColor(RGB(255, 0, 0));
    ASSERT_EQ(send(kMsgTextColor), 1);
    EXPECT_EQ(OrloTextGetColor(text()), RGB(255, 0, 0));

    SetTextStyleAlignment(kTextAlignRight);
    ASSERT_EQ(send(kMsgTextAlign), 1);
    // Asks for the text handle at each call, so it doesn't depend on the same object surviving an
    // undo.
    auto flags = [&] {
        auto* o = static_cast<OrloTextObject*>(GlobalLock(text()));
        const uint32_t f = o->flags & kOrloTextAlignMask;
        GlobalUnlock(text());
        return f;
    };
    EXPECT_EQ(flags(), kOrloTextAlignRight);

    // Steps come back in reverse order: alignment, colour, then size. The step made by typing lies
    // below them and isn't touched, so the layer and its text are still there.
    canvas->OnCommand(kCmdUndo);
    EXPECT_EQ(flags(), kOrloTextAlignLeft);
    canvas->OnCommand(kCmdUndo);
    EXPECT_EQ(OrloTextGetColor(text()), RGB(0, 0, 0));
    canvas->OnCommand(kCmdUndo);
    EXPECT_NE(OrloTextGetPointSize(text()), 72);
    EXPECT_EQ(activeSize().cy, small.cy);
    for (int i = 0; i < 3; ++i)
        canvas->OnCommand(kCmdRedo);
    EXPECT_EQ(OrloTextGetPointSize(text()), 72);
    EXPECT_EQ(OrloTextGetColor(text()), RGB(255, 0, 0));
    EXPECT_EQ(flags(), kOrloTextAlignRight);
    EXPECT_EQ(activeSize().cy, large.cy);
}

TEST_F(TextCanvas, GradientLayerNameCarriesItsOptionsUntilAPlainColour) {
    TextStyle& s = GetTextStyle();
    s.fillKind = kTextFillGradient;
    s.gradientDirection = 0;
    s.gradient1 = RGB(0, 255, 0);
    s.gradient2 = RGB(0, 0, 255);
    send(kMsgTextString, "Go");
    {
        testdoc::Doc d(canvas->CurrentImage());
        const tagLAYER& l = d.layer(0);
        EXPECT_EQ(l.type, ORLO_LAYER_LIVETEXT);
        const char* options = l.name + std::strlen(l.name) + 1;
        EXPECT_STREQ(options, "10");
        // "10" and its zero take three bytes. Green is the second byte of a COLORREF: 255 x 256 =
        // 65280.
        EXPECT_STREQ(options + 3, "65280");
    }
    resetStyle();
    canvas->LoadTextToolSettings();
    EXPECT_EQ(s.fillKind, kTextFillGradient);
    EXPECT_EQ(s.gradient1, RGB(0, 255, 0));

    // Choosing a plain colour ends the gradient, and the message then renders the layer as
    // ordinary text.
    SetTextStyleColor(RGB(10, 20, 30));
    send(kMsgTextColor);
    testdoc::Doc d(canvas->CurrentImage());
    EXPECT_EQ(d.layer(0).type, ORLO_LAYER_TEXT);
    EXPECT_EQ(pixelAt(testdoc::Image(d.layer(0)), 0, 0), RGB(10, 20, 30));
}

// The text tool takes its fill back from the text layer that becomes active:
// by a pick, an undo, a redo and a Delete.
TEST_F(TextCanvas, TheTextToolFollowsTheLayerMadeActive) {
    TextStyle& s = GetTextStyle();
    s.fillKind = kTextFillGradient;
    s.gradientDirection = 0;
    s.gradient1 = RGB(0, 255, 0);
    s.gradient2 = RGB(0, 0, 255);
    send(kMsgTextString, "Go");
    ASSERT_EQ(Active(), 0);
    RECT r{};
    // The rectangle is taken while the text lies at index 0 and is used much later for the pick,
    // which works because no step in between moves the layer.
    ASSERT_TRUE(GetLayerRectInImg(canvas->CurrentImage(), 0, &r));
    ASSERT_EQ(send(kMsgTextLeave), 1);
    ASSERT_EQ(Active(), 1);
    auto forget = [&] {
        resetStyle();
        // Makes sure that the gradient is really gone from the style; otherwise the checks below
        // would pass without anything being read back.
        ASSERT_NE(s.fillKind, kTextFillGradient);
    };

    forget();
    canvas->OnCommand(kCmdUndo);  // the text layer active again
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(s.fillKind, kTextFillGradient) << "undo";
    canvas->OnCommand(kCmdRedo);
    forget();
    canvas->OnCommand(kCmdUndo);
    EXPECT_EQ(s.gradient1, RGB(0, 255, 0)) << "undo after redo";

    canvas->OnCommand(kCmdRedo);
    ASSERT_EQ(Active(), 1);
    forget();
    canvas->SelectLayerAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(s.fillKind, kTextFillGradient) << "pick";

    // A Delete refused on the background still reads the active layer back:
    // the text tool forgets nothing, the background being no text.
    {
        // The last layer is the background. forget() isn't called before this Delete, as the point
        // is that the fill survives.
        testdoc::Doc d(canvas->CurrentImage());
        d->activeLayer = d->layerCount - 1;
    }
    canvas->OnCommand(kCmdDelete);
    EXPECT_EQ(s.fillKind, kTextFillGradient);
    // Deleting a plain layer above the text makes the text active again.
    {
        testdoc::Doc d(canvas->CurrentImage());
        d->activeLayer = 0;
    }
    forget();
    canvas->OnCommand(kCmdDelete);  // the text layer goes: the background becomes active
    canvas->OnCommand(kCmdUndo);    // and the text comes back, active
    EXPECT_EQ(s.fillKind, kTextFillGradient) << "undo of a delete";
}

TEST_F(TextCanvas, LeavingTextActivatesTheBackgroundAsAnUndoStep) {
    send(kMsgTextString, "Leave");
    ASSERT_EQ(Active(), 0);
    ASSERT_EQ(send(kMsgTextLeave), 1);
    EXPECT_EQ(Active(), 1);
    ASSERT_FALSE(canvas->Undo()->UndoStack().empty());
    // Leaving changes nothing but the active layer, and still has to be a step of its own, or undo
    // would go on to the typing while another layer is active.
    EXPECT_EQ(canvas->Undo()->UndoStack().back()->type, kUndoActiveChanged);
    canvas->OnCommand(kCmdUndo);
    EXPECT_EQ(Active(), 0);
}

}  // namespace
