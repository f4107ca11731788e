// The text panel's pieces without skin screens: the size field's rule, face
// names, the font list's bound, the colour grid's cells, the composition
// block, the shadow preview's box and drag, and the transfers between the
// panel and a page's text layer.
#include "../core/PageFixture.h"
#include "TextLayerFixture.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/TextLayer.h"
#include "project_engine/TextPanel.h"
#include "project_engine/TextShadowPreview.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

namespace headless = lh::win32::headless;
using page_fixture::Locked;
using page_fixture::pixelAt;

// Answers an empty string for a field of 0. The buffer starts zeroed, so the result is terminated
// even if the call writes nothing.
std::string textOf(uint32_t field) {
    char s[2601] = {};
    if (field)
        OrloTextGetString(OrloHandleFromField(field), s, sizeof s);
    return s;
}

int widthOf(uint32_t field) { return int(page_fixture::dibSizeOf(field).cx); }

// Each row gives the typed text, the size it counts as and the text the field must be corrected
// to. "0" and an empty field both become 1, "999" becomes 300, and the limits 1 and 300 themselves
// are left as typed.
TEST(TextSizeField, HeldToOneToThreeHundred) {
    struct Case {
        const char* typed;
        int points;
        const char* shown;  // "" when the field keeps what was typed
    } cases[] = {
        {"0", 1, "1"},     {"999", 300, "300"}, {"100", 100, ""}, {"48", 48, ""},
        {"", 1, "1"},      {"300", 300, ""},    {"1", 1, ""},
        {"99999999999999999999", 300, "300"},  // more digits than an int holds
    };
    for (const Case& c : cases) {
        // The buffer starts as "x" so that an empty correction is proved to be written: for "48"
        // the call has to clear it, not just leave it alone.
        char fixed[8] = "x";
        EXPECT_EQ(ClampPointSizeText(c.typed, fixed, sizeof fixed), c.points) << c.typed;
        EXPECT_STREQ(fixed, c.shown) << c.typed;
    }
}

TEST(TextFontState, PointSizeSetsTheHeightAtScreenResolution) {
    TextFontState state;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    state.SetPointSize(48, 0.0);  // zoom 0 counts as 1
    EXPECT_EQ(state.pointSize, 48);
    EXPECT_EQ(state.font.lfHeight, -MulDiv(48, dpi, 72));
    state.SetPointSize(10, 1.5);
    EXPECT_EQ(state.pointSize, 10);
    EXPECT_EQ(state.font.lfHeight, -MulDiv(15, dpi, 72));
}

// LF_FACESIZE is 32, so 31 bytes and the terminator fit. In the second case only the first byte of
// the two-byte character would fit, so the whole character is dropped and 30 bytes remain, rather
// than half a character ending the name.
TEST(TextFaceNames, CutToThirtyOneBytesOnAWholeCharacter) {
    char out[LF_FACESIZE];
    CopyFaceName(out, std::string(40, 'a').c_str());
    EXPECT_EQ(std::strlen(out), 31u);
    // 30 ASCII bytes then a two-byte character that would end at byte 32.
    const std::string face = std::string(30, 'b') + "\xC3\xA9" + "cd";
    CopyFaceName(out, face.c_str());
    EXPECT_EQ(std::string(out), std::string(30, 'b'));
    CopyFaceName(out, "Arial");
    EXPECT_STREQ(out, "Arial");
}

TEST(TextFontList, KeepsTrueTypeFacesAndStopsAtTwoThousand) {
    // The list lives on the heap because it has room for kMaxFontFaces names, which is a lot to
    // put on the stack.
    auto list = std::make_unique<FontFaceList>();
    LOGFONTA font{};
    std::strcpy(font.lfFaceName, "Raster");
    // AddFontFace answers as an enumeration callback: 1 asks for the next font, 0 ends the
    // enumeration. A raster font is skipped but must still answer 1, or the faces after it would
    // never be seen.
    EXPECT_EQ(AddFontFace(list.get(), &font, RASTER_FONTTYPE), 1);
    EXPECT_EQ(list->count, 0);
    std::strcpy(font.lfFaceName, "Face");
    int answer = 1;
    // The same name is added each time, so this also shows that AddFontFace counts duplicates. The
    // five calls past the limit must leave the count where it is.
    for (int i = 0; i < kMaxFontFaces + 5; ++i)
        answer = AddFontFace(list.get(), &font, TRUETYPE_FONTTYPE);
    EXPECT_EQ(answer, 0) << "the enumeration is stopped";
    EXPECT_EQ(list->count, kMaxFontFaces);

    // The screen's own list is sorted and holds only what was kept.
    CollectFontFaces(list.get());
    // The order is by byte value, as strcmp sees it, so capitals come before small letters. Equal
    // neighbours are allowed.
    for (int i = 1; i < list->count; ++i)
        EXPECT_LE(std::strcmp(list->names[i - 1], list->names[i]), 0);
}

// Cells repeat every 12 pixels. The point (130, 46) gives (130 - 4) / 12 = 10 across and (46 - 4)
// / 12 = 3 down; (195, 75) gives column 15 and row 5, the last of 16 by 6. The answer is 1 on a
// cell, 0 on the border and -1 outside. Colours are COLORREFs, so 0xA55301 has red 0x01 and blue
// 0xA5.
TEST(TextColourGrid, CellsBorderAndOutside) {
    struct Case {
        int x, y, hit;
        COLORREF colour;
    } cases[] = {
        {4 + 12 * 10 + 6, 4 + 12 * 3 + 6, 1, 0xA55301},  // row 3, column 10
        {5, 5, 1, 0xFFFFFF},                              // first cell
        {195, 75, 1, 0x25007A},                           // last cell
        {2, 40, 0, 0},     {100, 78, 0, 0}, {197, 10, 0, 0},  // the 5-pixel border
        {-1, 10, -1, 0},   {201, 0, -1, 0}, {10, 81, -1, 0},  // outside the pop-up
    };
    for (const Case& c : cases) {
        // A marker value no row expects, so a miss that writes to the colour anyway is noticed.
        COLORREF colour = 0x123456;
        EXPECT_EQ(ColorGridHit(c.x, c.y, &colour), c.hit) << c.x << ", " << c.y;
        if (c.hit == 1)
            EXPECT_EQ(colour, c.colour) << c.x << ", " << c.y;
        else
            EXPECT_EQ(colour, 0x123456u) << "no pick";
    }
}

// ---- composition block ----

struct BlockView {
    // Keeps the block locked for the lifetime of the view. The tests put a view in its own braces
    // so that the lock is gone before the block is inserted into again or freed.
    explicit BlockView(HGLOBAL h) : handle(h), block(static_cast<CompositionBlock*>(GlobalLock(h))) {}
    ~BlockView() { GlobalUnlock(handle); }
    CompositionBlock* operator->() const { return block; }
    HGLOBAL handle;
    CompositionBlock* block;
};

// Refusals have their own answers: -1 for a missing block or picture or a negative index, -2 for a
// full block, -3 for a mask that doesn't suit. After a refusal the caller still owns what it
// passed, which is why the same picture can be tried again below and the refused ones are freed
// here.
TEST(TextCompositionBlock, InsertsRecordsAndRefusesTheHundredth) {
    HGLOBAL block = NewTextCompositionBlock(OrloDibNew(40, 30, 24, 72, 0xFFFFFF), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 39312u);
    EXPECT_EQ(InsertCompositionLayer(nullptr, OrloDibNew(2, 2, 24, 72, 0), nullptr, 0, 0, nullptr), -1);
    EXPECT_EQ(InsertCompositionLayer(block, nullptr, nullptr, 0, 0, nullptr), -1);
    HGLOBAL bad = OrloDibNew(2, 2, 24, 72, 0);
    EXPECT_EQ(InsertCompositionLayer(block, bad, nullptr, -1, 0, nullptr), -1);
    // The mask has the picture's size but is 24 bits deep, and that is enough to refuse it.
    HGLOBAL wrongMask = OrloDibNew(2, 2, 24, 72, 0);
    EXPECT_EQ(InsertCompositionLayer(block, bad, wrongMask, 0, 0, nullptr), -3);
    GlobalFree(wrongMask);

    // A missing mask becomes a black one; y puts the picture at the top.
    ASSERT_EQ(InsertCompositionLayer(block, bad, nullptr, 0, 0, nullptr), 0);
    HGLOBAL text = OrloTextNew(0, 0, "a", 12, nullptr, 0);
    // Index 5 is past the single record present, so this one lands at index 1. Its 10 by 4 picture
    // gives the aspect 2.5 checked below, and passing a text object is what makes it a text layer.
    ASSERT_EQ(InsertCompositionLayer(block, OrloDibNew(10, 4, 24, 72, 0), nullptr, 5, 0, text), 0);
    {
        BlockView b(block);
        EXPECT_EQ(b->count, 2);
        EXPECT_EQ(b->width, 40);
        EXPECT_EQ(b->height, 30);
        const CompositionRecord& first = b->records[0];
        EXPECT_STREQ(first.layer.name, "layer1");
        // y is counted from the bottom of the block: 30 rows less the picture's 2 give 28, which
        // places it at the top edge.
        EXPECT_EQ(first.layer.y, 28);
        EXPECT_EQ(first.layer.visible, 1);
        EXPECT_EQ(first.layer.opacity, 100);
        EXPECT_EQ(first.layer.type, 0);
        EXPECT_EQ(pixelAt(OrloHandleFromField(first.layer.mask), 1, 1), 0u);
        const CompositionRecord& appended = b->records[1];  // index past the count appends
        EXPECT_STREQ(appended.layer.name, "layer2");
        EXPECT_EQ(appended.layer.type, ORLO_LAYER_TEXT);
        EXPECT_DOUBLE_EQ(appended.aspect, 2.5);
        for (BYTE byte : appended.reserved300)
            EXPECT_EQ(byte, 0);
    }
    // Two records are in already, so these 97 fill the block to 99. Each goes in at index 0 and
    // pushes the earlier ones down.
    for (int i = 2; i < 99; ++i)
        ASSERT_EQ(InsertCompositionLayer(block, OrloDibNew(1, 1, 8, 72, 0), nullptr, 0, 0, nullptr), 0) << i;
    HGLOBAL extra = OrloDibNew(1, 1, 24, 72, 0);
    EXPECT_EQ(InsertCompositionLayer(block, extra, nullptr, 0, 0, nullptr), -2);
    GlobalFree(extra);
    {
        BlockView b(block);
        EXPECT_EQ(b->count, 99);
        // Later records moved down; the first two are now the last two.
        EXPECT_STREQ(b->records[98].layer.name, "layer2");
        EXPECT_GT(b->active, 0) << "the active index followed the insertions";
    }
    FreeTextCompositionBlock(block);
    // The text object is still the test's own after the block is freed; the block only referred to
    // it, so it is deleted here.
    OrloTextDelete(text);
}

// The second argument fixes the depth of the block. A 24-bit picture put into an 8-bit block has
// to be stored as 8 bits.
TEST(TextCompositionBlock, ConvertsToTheBlocksDepth) {
    HGLOBAL block = NewTextCompositionBlock(OrloDibNew(8, 8, 24, 72, 0), 8);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(InsertCompositionLayer(block, OrloDibNew(4, 4, 24, 72, RGB(255, 255, 255)), nullptr, 0, 0, nullptr), 0);
    {
        BlockView b(block);
        auto* bi = static_cast<BITMAPINFOHEADER*>(GlobalLock(OrloHandleFromField(b->records[0].layer.image)));
        EXPECT_EQ(bi->biBitCount, 8);
        GlobalUnlock(OrloHandleFromField(b->records[0].layer.image));
    }
    FreeTextCompositionBlock(block);
}

// ---- shadow preview ----

struct ShadowPreviewTest : testing::Test {
    HWND parent = nullptr;
    // The preview is one shared object, so whatever a test sets would carry over to the next.
    // SetUp and TearDown both reset its style for that reason.
    TextShadowWnd& preview = TextShadowWnd::Instance();

    void SetUp() override {
        preview.ResetStyle();
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        // The preview goes before its parent, because destroying the parent window would take its
        // child windows with it.
        preview.DestroyPreview();
        preview.ResetStyle();
        // The percentages are put back by hand, next to the style, because the tests below change
        // them too.
        preview.horizontalPercent = 12;
        preview.verticalPercent = 0;
        DestroyWindow(parent);
    }
    // A 54 x 54 preview: side 18, the square at (18, 18).
    void open(const TextShadowWnd::ShadowParams& params) {
        // The point size is set before the shadow because offsets are measured against it: with 24
        // points an offset of 12 is 50 percent.
        preview.AccessStyle(TextShadowWnd::kSetPointSize, 24);
        preview.SetShadowParams(params, RGB(0, 0, 254));
        const RECT r{10, 10, 64, 64};
        ASSERT_EQ(preview.Create(parent, &r), 1);
    }
    // Plays a whole drag in one call. SendMessage returns only when the press has been handled,
    // and the tracking that follows the press takes its messages from the queue, so the move and
    // the release must be waiting there first. With the press sent first, the tracking would find
    // nothing to act on.
    void drag(POINT from, POINT to) {
        HWND w = preview.Window();
        PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    }
    // Reads the picture the preview has composed in memory, not the screen, so the result does not
    // depend on painting.
    COLORREF composed(int x, int y) {
        BlockView b(preview.Block());
        return pixelAt(OrloHandleFromField(b->picture), x, y);
    }
};

// An offset of 12 at 24 points is 50 percent, and half of the 18-pixel side is 9, so the shadow
// box runs from 27 to 45 while the text square runs from 18 to 36.
TEST_F(ShadowPreviewTest, HalfThePointSizeOffsetsTheBoxHalfASide) {
    open({12, 12, 0, 100});
    EXPECT_EQ(preview.Side(), 18);
    const RECT sq = preview.SampleSquare();
    EXPECT_EQ(sq.left, 18);
    EXPECT_EQ(sq.top, 18);
    const RECT box = preview.ShadowBox();
    EXPECT_EQ(box.left - sq.left, 9);
    EXPECT_EQ(box.top - sq.top, 9);
    EXPECT_EQ(preview.horizontalPercent, 50);
    EXPECT_EQ(preview.verticalPercent, 50);

    // The shadow (opacity 100: black) shows below and right of the text;
    // the background stays elsewhere.
    EXPECT_EQ(composed(sq.left + 5, sq.top + 5), RGB(0, 0, 254)) << "text";
    // (40, 40) is inside the shadow box but past the text square, so only the shadow can colour
    // it. The point before, (23, 23), is in the square and outside the box.
    EXPECT_EQ(composed(sq.right + 4, sq.bottom + 4), 0u) << "shadow";
    EXPECT_EQ(composed(2, 2), COLORREF(0xDFD7D3)) << "background";

    // Switching the shadow off must recompose the picture at once, with no further call.
    preview.SetShadowOn(0);
    const RECT off = preview.ShadowBox();
    EXPECT_TRUE(IsRectEmpty(&off));
    EXPECT_EQ(composed(sq.right + 4, sq.bottom + 4), COLORREF(0xDFD7D3)) << "no shadow while off";
}

TEST_F(ShadowPreviewTest, DraggedBoxStopsAtItsLimitsAndSetsTheOffsets) {
    open({0, 0, 0, 100});
    // Static so that the lambda can count without capturing anything. It is set to 0 again below
    // because a static is initialised only once, even if the test is repeated in one run.
    static int applied = 0;
    applied = 0;
    preview.SetOffsetsChanged([] { ++applied; });
    const RECT sq = preview.SampleSquare();
    const int side = preview.Side();
    const POINT inside{sq.left + 3, sq.top + 3};
    // The move asks for 200 pixels to the left, but the box stops one side, 18 pixels, from the
    // square. That is -100 percent, and 100 percent of 24 points makes the offset -24.
    drag(inside, {inside.x - 200, inside.y});
    EXPECT_EQ(preview.ShadowBox().left, sq.left - side);
    EXPECT_EQ(preview.horizontalPercent, -100);
    EXPECT_EQ(applied, 1);
    // The pointer refers to the live style, not to a copy: it is fetched once and must show the
    // new offsets after the next drag as well.
    const OrloTextObject* style = preview.AccessStyle(TextShadowWnd::kGetStyle, 0);
    EXPECT_EQ(style->shadowX, -24);

    const RECT at = preview.ShadowBox();
    // The grab point is taken from where the box is now, since a press counts only inside it. Both
    // directions are overshot, and the box stops with its corner on the square's lower right
    // corner, 18 pixels or 24 points away each way.
    drag({at.left + 3, at.top + 3}, {at.left + 300, at.top + 300});
    EXPECT_EQ(preview.ShadowBox().left, sq.right);
    EXPECT_EQ(preview.ShadowBox().top, sq.bottom);
    EXPECT_EQ(style->shadowX, 24);
    EXPECT_EQ(style->shadowY, 24) << "a positive y is below the text";
    EXPECT_EQ(applied, 2);

    // A press without movement changes nothing; a press outside the box neither.
    const RECT still = preview.ShadowBox();
    drag({still.left + 2, still.top + 2}, {still.left + 2, still.top + 2});
    drag({1, 1}, {40, 40});
    const RECT after = preview.ShadowBox();
    EXPECT_TRUE(EqualRect(&still, &after));
    EXPECT_EQ(applied, 2);
    // The preview outlives this test, so the callback is removed rather than left to fire in later
    // ones.
    preview.SetOffsetsChanged(nullptr);
}

TEST_F(ShadowPreviewTest, BlurAndOpacityChangeTheShadow) {
    open({12, 12, 0, 100});
    const RECT sq = preview.SampleSquare();
    const COLORREF hard = composed(sq.right + 4, sq.bottom + 4);
    preview.SetShadowIntensity(50);
    EXPECT_EQ(preview.AccessStyle(TextShadowWnd::kGetStyle, 0)->shadowDarkness, 50);
    // At 50 the black shadow lets the background through, so the same pixel can no longer be plain
    // black.
    EXPECT_NE(composed(sq.right + 4, sq.bottom + 4), hard);
    preview.SetShadowBlur(6);
    EXPECT_EQ(preview.AccessStyle(TextShadowWnd::kGetStyle, 0)->shadowSoftness, 6);
    // The blurred shadow reaches past the box's edge.
    EXPECT_NE(composed(sq.right + 9 + 2, sq.bottom + 4), COLORREF(0xDFD7D3));
}

TEST_F(ShadowPreviewTest, TheBoxOutlineIsHatchedInvertedAndErasesItself) {
    open({12, 12, 0, 100});
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's DC because a new memory DC holds a monochrome bitmap,
    // and one compatible with that would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT box{5, 5, 25, 25};
    auto edgeInverted = [&] {
        int dark = 0;
        for (int x = box.left; x < box.right; ++x)
            dark += GetPixel(dc, x, box.top) == RGB(0, 0, 0);
        return dark;
    };
    // The edge is 20 pixels long, and one in four inverted gives the 5 dark pixels expected.
    ShadowBoxTracker::DrawOutline(dc, box);
    // One pixel in four of the hatch inverts the white edge; inside and outside stay white.
    EXPECT_EQ(edgeInverted(), 5);
    EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 30, 30), RGB(255, 255, 255));
    int left = 0;
    for (int y = box.top; y < box.bottom; ++y)
        left += GetPixel(dc, box.left, y) == RGB(0, 0, 0);
    EXPECT_GT(left, 0);
    // Inverting the same pixels again restores them, so the outline is erased by drawing it once
    // more with exactly the same box. A different box would leave traces of the first.
    ShadowBoxTracker::DrawOutline(dc, box);
    EXPECT_EQ(edgeInverted(), 0) << "drawn twice, the outline is gone";
    ShadowBoxTracker::DrawOutline(dc, RECT{});
    EXPECT_EQ(edgeInverted(), 0);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// A third of a 2-pixel window rounds down to 0, so the window is created but has no side and no
// composition block. An empty rectangle is refused outright with 0.
TEST_F(ShadowPreviewTest, TinyWindowsAndAZeroPointSizeDrawNothingAndKeepThePercentages) {
    const RECT tiny{0, 0, 2, 2};
    ASSERT_EQ(preview.Create(parent, &tiny), 1);
    EXPECT_EQ(preview.Side(), 0);
    EXPECT_EQ(preview.Block(), nullptr);
    preview.SetShadowBlur(4);  // no crash without pictures
    const RECT empty{5, 5, 5, 5};
    EXPECT_EQ(preview.Create(parent, &empty), 0);

    preview.horizontalPercent = 40;
    preview.AccessStyle(TextShadowWnd::kSetPointSize, 0);
    // With a point size of 0 there is nothing to measure the offsets against, so the refresh must
    // keep the 40 percent set before it.
    preview.RefreshFromStyle();
    EXPECT_EQ(preview.horizontalPercent, 40) << "no division by a zero point size";
}

// ---- transfers between the panel and the layer ----

struct TextTransferTest : testing::Test {
    ProjectEditWnd view;
    HGLOBAL page = nullptr;

    void SetUp() override {
        // Answers each prompt with OK so that no test waits for a user. The recorded calls are
        // cleared next, because the failed-rendering test counts them.
        headless::setAnswerHook([](const headless::PromptCall&) { return IDOK; });
        headless::clearPromptCalls();
        TextShadowWnd::Instance().ResetStyle();
        TextFontState& state = TextFontState::Instance();
        // The panel's font state is shared by the whole program, so it is replaced as a whole
        // before the known face, weight and size are set.
        state = TextFontState{};
        std::strcpy(state.font.lfFaceName, "Arial");
        state.font.lfWeight = FW_NORMAL;
        state.SetPointSize(24, 1.0);
        page = page_fixture::makePage(1000, 800);
        page_fixture::addLayer(page, "background", 1000, 800);
        view.SetPage(page, nullptr);
        // ApplyTextPanelToLayer takes no window argument; it finds the page through the window
        // registered here. A delay of 0 then lets it apply at once.
        SetWorkspaceEditWnd(&view);
        SetTextDisplayDelay(0);
    }
    void TearDown() override {
        // The registered window is a member of this fixture and is about to be destroyed, so the
        // registration must go first.
        SetWorkspaceEditWnd(nullptr);
        SetTextDisplayDelay(0);
        headless::setAnswerHook({});
        TextShadowWnd::Instance().ResetStyle();
    }
    // A text layer "name" on top, current.
    tagLAYER& addText(const char* name, const char* string) { return text_fixture::addTextLayer(view, name, string); }
    tagLAYER& layer(int i) { return Locked(page)->layers[i]; }
    // Returns a copy so that the object is unlocked again before the checks. It needs a layer that
    // has a text object.
    OrloTextObject object(int i) {
        auto* o = static_cast<OrloTextObject*>(GlobalLock(OrloHandleFromField(layer(i).text)));
        OrloTextObject copy = *o;
        GlobalUnlock(OrloHandleFromField(layer(i).text));
        return copy;
    }
};

// Text, font, colour and shadow all travel from the panel to the object in one call, and the layer
// is rendered again. The panel counts y downwards and the object upwards, so 6 arrives as -6. With
// the shadow off, its softness and offset are stored as 0 instead of keeping the panel's values.
TEST_F(TextTransferTest, ApplyRendersTheLayerInThePanelsStyle) {
    addText("Text", "a");
    const int before = widthOf(layer(0).image);
    TextFontState::Instance().font.lfWeight = FW_BOLD;
    TextFontState::Instance().colour = RGB(200, 0, 0);
    TextShadowWnd::Instance().SetShadowParams({4, 6, 3, 80}, RGB(200, 0, 0));
    TextShadowWnd::Instance().SetShadowOn(1);
    ASSERT_EQ(ApplyTextPanelToLayer("Summer 2024"), 1);
    EXPECT_EQ(textOf(layer(0).text), "Summer 2024");
    EXPECT_GT(widthOf(layer(0).image), before);
    const OrloTextObject o = object(0);
    EXPECT_EQ(o.font.lfWeight, FW_BOLD);
    EXPECT_EQ(o.color, RGB(200, 0, 0));
    EXPECT_EQ(o.shadowOn, 1);
    EXPECT_EQ(o.shadowSoftness, 3);
    EXPECT_EQ(o.shadowDarkness, 80);
    EXPECT_EQ(o.shadowX, 4);
    EXPECT_EQ(o.shadowY, -6) << "objects count y up the page";
    EXPECT_EQ(o.flags & 0xF, 2u) << "right without a panel to ask";
    EXPECT_TRUE(view.IsPageChanged());

    TextShadowWnd::Instance().SetShadowOn(0);
    ASSERT_EQ(ApplyTextPanelToLayer("Summer 2024"), 1);
    const OrloTextObject plain = object(0);
    EXPECT_EQ(plain.shadowOn, 0);
    EXPECT_EQ(plain.shadowSoftness, 0);
    EXPECT_EQ(plain.shadowX, 0);
}

// While the delay is on, a plain call answers 0 and leaves the layer's text as it was; a second
// argument of 1 overrides the delay.
TEST_F(TextTransferTest, TheDisplayDelayWaitsForTheForcedApply) {
    addText("Text", "old");
    SetTextDisplayDelay(1);
    EXPECT_EQ(ApplyTextPanelToLayer("new"), 0);
    EXPECT_EQ(textOf(layer(0).text), "old");
    EXPECT_EQ(ApplyTextPanelToLayer("new", 1), 1);
    EXPECT_EQ(textOf(layer(0).text), "new");
}

// The new text and size are already chosen when the rendering fails, so all of it has to be
// undone: the object's words, its size, the panel's size and the layer's picture. The user gets
// exactly one warning, owned by the page window.
TEST_F(TextTransferTest, AFailedRenderingRestoresTextAndSize) {
    addText("Text", "fits");
    const uint32_t picture = layer(0).image;
    TextFontState::Instance().SetPointSize(30000, 1.0);
    EXPECT_EQ(ApplyTextPanelToLayer("an enormous line of text that cannot be drawn"), 0);
    EXPECT_EQ(textOf(layer(0).text), "fits");
    EXPECT_EQ(object(0).pointSize, 24);
    EXPECT_EQ(TextFontState::Instance().pointSize, 24);
    EXPECT_EQ(layer(0).image, picture) << "the old rendering stays";
    const auto calls = headless::promptCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, headless::PromptKind::MessageBox);
    EXPECT_EQ(calls[0].flags & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
    EXPECT_EQ(calls[0].owner, view.GetHwnd());
}

// A layer counts as a caption by its name. It moves left by half of what it gained, so its middle
// stays put: 100 pixels wider means x is 50 less. An odd growth is rounded down.
TEST_F(TextTransferTest, ACaptionStaysCentredWhenItGrows) {
    addText("Caption-1", "ab");
    ASSERT_TRUE(IsCaptionName(layer(0).name));
    const int x = layer(0).x, w = widthOf(layer(0).image);
    ASSERT_EQ(ApplyTextPanelToLayer("a much longer caption"), 1);
    const int grown = widthOf(layer(0).image) - w;
    ASSERT_GT(grown, 0);
    EXPECT_EQ(layer(0).x, x - grown / 2);
}

// The current layer is the background, which has no text object. The call answers 0 and must not
// create one, though the page still reads as changed.
TEST_F(TextTransferTest, ANonTextLayerIsLeftAlone) {
    view.SetCurrentLayer(0);
    EXPECT_EQ(ApplyTextPanelToLayer("x"), 0);
    EXPECT_EQ(layer(0).text, 0u);
    EXPECT_TRUE(view.IsPageChanged());
    SetWorkspaceEditWnd(nullptr);
    EXPECT_EQ(ApplyTextPanelToLayer("x"), 0) << "no page edit window";
}

TEST_F(TextTransferTest, LoadShowsTheLayersStyleInThePanel) {
    addText("Text", "Beach");
    HGLOBAL text = OrloHandleFromField(layer(0).text);
    LOGFONTA font{};
    OrloTextGetFont(text, &font);
    std::strcpy(font.lfFaceName, "Georgia");
    font.lfWeight = FW_BOLD;
    font.lfItalic = 1;
    // Character set 0 (ANSI) is expected to arrive in the panel as 1, the default set.
    font.lfCharSet = 0;
    OrloTextSetFont(text, &font);
    OrloTextSetPointSize(text, 72);
    OrloTextSetColor(text, RGB(1, 2, 3));
    // Of these values, 5 is the softness, 60 the opacity, and 8 and -10 the offsets, as the checks
    // below read them back.
    OrloTextSetShadow(text, 0, 5, 60, 8, -10, 100, 1);

    LoadPanelFromText(text);
    const TextFontState& state = TextFontState::Instance();
    EXPECT_EQ(state.pointSize, 72);
    EXPECT_STREQ(state.font.lfFaceName, "Georgia");
    EXPECT_EQ(state.font.lfWeight, FW_BOLD);
    EXPECT_EQ(state.font.lfItalic, 1);
    EXPECT_EQ(state.font.lfCharSet, 1);
    EXPECT_EQ(state.colour, RGB(1, 2, 3));
    TextShadowWnd::ShadowParams shadow{};
    EXPECT_EQ(TextShadowWnd::Instance().GetShadow(&shadow), 1);
    EXPECT_EQ(shadow.softness, 5);
    EXPECT_EQ(shadow.opacity, 60);
    EXPECT_EQ(shadow.offsetX, 8);
    EXPECT_EQ(shadow.offsetY, 10) << "the object's -10 (counted up the page) is 10 below the text";
    EXPECT_EQ(TextShadowWnd::Instance().AccessStyle(TextShadowWnd::kGetStyle, 0)->pointSize, 72);

    // And back: the layer keeps what it had.
    ASSERT_EQ(ApplyTextPanelToLayer("Beach"), 1);
    const OrloTextObject o = object(0);
    EXPECT_EQ(o.shadowX, 8);
    // The sign has been turned twice, -10 to 10 on loading and back on applying, so a round trip
    // leaves the shadow where it was.
    EXPECT_EQ(o.shadowY, -10);
    EXPECT_EQ(o.pointSize, 72);
    EXPECT_STREQ(o.font.lfFaceName, "Georgia");
}

}  // namespace
