// Text blocks: records, references, properties, layout and rendering. A fixed
// test rasteriser stands in for the system's fonts, so metrics are exact.
#include "engine_test_util.h"
#include "engin/compose_p.h"
#include "engin/textrender_p.h"

#include <cstring>
#include <string>

using namespace qimtest;

// The system's font lookup keeps a configuration cache for the life of the
// process; the leak checker would report it at exit.
extern "C" LH_EXPORT const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Every character is 6 x 10 pixels of ink ('W' is 14 wide), in a cell with
// margins of 2; line feed, space and carriage return get their kinds.
qim::QimGlyph fakeGlyph(qim::QimTextRecord*, uint16_t ch) {
    qim::QimGlyph g{};
    if (ch == '\n') {
        g.kind = qim::QGK_LINEFEED;
        return g;
    }
    const int cx = ch == 'W' ? 14 : 6, cy = 10, m = 2;
    g.kind = ch == ' ' ? qim::QGK_SPACE : ch == '\r' ? qim::QGK_RETURN : qim::QGK_CHAR;
    g.advance = cx;
    g.cellW = (2 * m + g.advance + cx + 3) & ~3;
    g.cellH = cy + 2 * m;
    g.marginTop = g.marginBottom = g.marginLeft = uint8_t(m);
    g.marginRight = uint8_t(g.cellW - m - cx);
    g.block = qim::makePixelBlock(g.cellW, g.cellH, 8);
    if (g.kind == qim::QGK_CHAR)
        for (int y = m; y < m + cy; ++y)
            std::memset(qimBlockPixels(g.block) + y * g.cellW + m, 255, size_t(cx));
    return g;
}

struct FakeFonts {
    qim::GlyphRasterizer saved = qim::glyphRasterizer();
    FakeFonts() { qim::setGlyphRasterizer(fakeGlyph); }
    ~FakeFonts() { qim::setGlyphRasterizer(saved); }
};

std::vector<uint16_t> qstr(const std::string& s) {
    std::vector<uint16_t> v{uint16_t(s.size())};
    for (char c : s)
        v.push_back(uint16_t(uint8_t(c)));
    v.push_back(0);
    return v;
}

void setText(QimBlockInfo* b, const std::string& s) {
    auto v = qstr(s);
    EXPECT_EQ(qimSetTextBlkProperty(b, 64, v.data(), int32_t(v.size() * 2)), 0);
}

int32_t getWord(QimBlockInfo* b, int32_t id) {
    int32_t v = -1;
    qimGetTextBlkProperty(b, id, &v, 4);
    return v;
}

void setWord(QimBlockInfo* b, int32_t id, int32_t v) { qimSetTextBlkProperty(b, id, &v, 4); }

qim::QimTextRecord* rec(QimBlockInfo* b) { return qim::recordOf(b); }

}  // namespace

TEST(QimText, NewBlockDefaults) {
    RECT r{0, 0, 100, 20};
    QimBlockInfo* b = qimCreateTextBlock(&r);
    EXPECT_EQ(b->kind, QBK_TEXT);
    struct Case {
        int32_t id, value;
    } cases[] = {{36, 3}, {48, 800}, {54, 255}, {33, 0}, {34, 0}, {35, 0}, {40, 0}, {53, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(getWord(b, c.id), c.value) << c.id;
    int32_t shadow[2] = {-1, -1};
    EXPECT_EQ(qimGetTextBlkProperty(b, 38, shadow, 8), 8);
    EXPECT_EQ(shadow[0], 0);
    EXPECT_EQ(shadow[1], 0);
    EXPECT_EQ(qimGetTextBlkProperty(b, 32, nullptr, 0), 0);  // unknown id
    QimBlockInfo* pixels = qimCreateBlock(48, 0);
    EXPECT_EQ(qimGetTextBlkProperty(pixels, 36, nullptr, 0), -1);
    EXPECT_EQ(qimSetTextBlkProperty(pixels, 36, nullptr, 0), 0);
    qimDeleteBlock(pixels);
    qimDeleteBlock(b);  // goes through the text-block delete
}

TEST(QimText, PropertyRules) {
    RECT r{0, 0, 100, 20};
    QimBlockInfo* b = qimCreateTextBlock(&r);
    setText(b, "abc");
    EXPECT_EQ(qimGetTextBlkProperty(b, 64, nullptr, 0), 10);
    setWord(b, 54, 300);
    EXPECT_EQ(getWord(b, 54), 255);
    setWord(b, 54, -5);
    EXPECT_EQ(getWord(b, 54), 0);
    setWord(b, 49, 10);
    EXPECT_RECT_EQ(b->rect, 10, 0, 100, 20);
    setWord(b, 51, 50);
    EXPECT_EQ(b->rect.right, 60);
    setWord(b, 52, 7);
    EXPECT_EQ(b->rect.bottom, 7);
    EXPECT_EQ(getWord(b, 51), 50);
    setWord(b, 5, 9);
    EXPECT_EQ(getWord(b, 5), 1);
    EXPECT_EQ(qimSetTextBlkProperty(b, 1, "Sans", 4), 4);
    char face[8] = {};
    EXPECT_EQ(qimGetTextBlkProperty(b, 1, face, 8), 4);
    EXPECT_EQ(std::string(face), "Sans");
    // A face longer than the font record keeps its terminator.
    const std::string longFace(40, 'f');
    qimSetTextBlkProperty(b, 1, longFace.c_str(), 40);
    EXPECT_EQ(qimGetTextBlkProperty(b, 1, nullptr, 0), 31);
    qimDeleteBlock(b);
}

TEST(QimText, GetCopiesNoMoreThanTheBuffer) {
    RECT r{0, 0, 10, 10};
    QimBlockInfo* b = qimCreateTextBlock(&r);
    setText(b, std::string(512, 'x'));
    // The caller's buffer holds 1,026 bytes; the text needs 1,028.
    std::vector<uint8_t> buf(1026 + 16, 0xAB);
    EXPECT_EQ(qimGetTextBlkProperty(b, 64, buf.data(), 1026), 1028);
    EXPECT_EQ(buf[1025], 0);  // high byte of the last 'x'
    for (size_t i = 1026; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0xAB) << i;
    uint16_t count;
    std::memcpy(&count, buf.data(), 2);
    EXPECT_EQ(count, 512);
    int8_t one = 0x11;
    EXPECT_EQ(qimGetTextBlkProperty(b, 36, &one, 1), 4);  // a word into one byte
    EXPECT_EQ(one, 3);
    // A set never reads more units than the value's size holds.
    std::vector<uint16_t> lying{500, 'a', 'b'};
    qimSetTextBlkProperty(b, 64, lying.data(), 6);
    EXPECT_EQ(qimGetTextBlkProperty(b, 64, nullptr, 0), 6);
    qimDeleteBlock(b);
}

TEST(QimText, SharedRecordLivesUntilTheLastReference) {
    RECT r{0, 0, 10, 10};
    QimBlockInfo* b = qimCreateTextBlock(&r);
    setText(b, "hi");
    std::vector<QimBlockInfo*> refs{b};
    for (int i = 0; i < 10; ++i)
        refs.push_back(qimReferenceTextBlock(b));
    qim::QimTextRecord* r0 = rec(b);
    EXPECT_EQ(r0->refCount, 11);
    for (size_t i = 0; i + 1 < refs.size(); ++i) {
        qimDeleteTextBlock(refs[i]);
        EXPECT_EQ(r0->refCount, int32_t(10 - i));
    }
    EXPECT_EQ(rec(refs.back()), r0);
    qimDeleteTextBlock(refs.back());  // frees the record (the leak checker watches)

    QimBlockInfo* a = qimCreateTextBlock(&r);
    setText(a, "copy");
    QimBlockInfo* d = qimTextBlkDuplicate(a);
    EXPECT_NE(rec(d), rec(a));
    EXPECT_EQ(qimGetTextBlkProperty(d, 64, nullptr, 0), 12);
    qimDeleteTextBlock(a);
    EXPECT_EQ(qimGetTextBlkProperty(d, 64, nullptr, 0), 12);
    // A block missing from its record's reference list.
    QimBlockInfo* stray = qimCreateBlock(48, 0);
    std::memcpy(stray, d, sizeof(qim::QimTextBlockData));
    EXPECT_EQ(raised([&] { qimDeleteTextBlock(stray); }), QERR_INTERNAL);
    reinterpret_cast<qim::QimTextBlockData*>(stray)->record = nullptr;
    qimDeleteBlock(stray);
    qimDeleteTextBlock(d);
}

TEST(QimText, RenderCacheRules) {
    FakeFonts fonts;
    RECT r{0, 0, 100, 20};
    QimBlockInfo* b = qimCreateTextBlock(&r);
    setText(b, "ab");
    setWord(b, 36, 0);  // horizontal, no wrap
    EXPECT_GT(getWord(b, 55), 0);  // renders first
    ASSERT_NE(rec(b)->renderCache, nullptr);
    setWord(b, 2, 0);  // a font property set to its value keeps the cache
    EXPECT_NE(rec(b)->renderCache, nullptr);
    setText(b, "ab");  // so does the same text
    EXPECT_NE(rec(b)->renderCache, nullptr);
    setWord(b, 40, 0);  // any other property drops it, even unchanged
    EXPECT_EQ(rec(b)->renderCache, nullptr);
    getWord(b, 56);
    qimSetTextBlkProperty(b, 32, nullptr, 0);  // an unknown id drops it too
    EXPECT_EQ(rec(b)->renderCache, nullptr);
    qimDeleteBlock(b);
}

TEST(QimText, LayoutWrapsAtSpacesAndKeepsLongGlyphsAlone) {
    FakeFonts fonts;
    auto layout = [](const std::string& text, int32_t flags, int32_t wrap) {
        RECT r{0, 0, 10, 10};
        QimBlockInfo* b = qimCreateTextBlock(&r);
        setText(b, text);
        qim::QimTextRecord* tr = rec(b);
        std::vector<qim::QimGlyph> glyphs;
        for (char c : text)
            glyphs.push_back(fakeGlyph(tr, uint16_t(uint8_t(c))));
        qim::Layout l = qim::layoutGlyphs(glyphs.data(), int32_t(glyphs.size()), flags, wrap, 0);
        for (auto& g : glyphs)
            qimDeleteBlock(g.block);
        qimDeleteBlock(b);
        return l;
    };
    // Ink advances 6 per character from x = 2: "ab cd" is 32 wide on one line.
    qim::Layout one = layout("ab cd", 0, 0);
    EXPECT_EQ(one.pos[3].x, 20);
    EXPECT_EQ(one.pos[3].y, one.pos[0].y);
    qim::Layout wrapped = layout("ab cd", qim::QTF_WRAP, 20);  // wider than "ab", narrower than all
    EXPECT_EQ(wrapped.pos[3].x, 2);                            // "cd" starts the second line
    EXPECT_GT(wrapped.pos[3].y, wrapped.pos[0].y);
    EXPECT_FALSE(wrapped.placed[2]);  // the space is dropped
    EXPECT_EQ(wrapped.height, one.height + 10);

    qim::Layout alone = layout("Wa", qim::QTF_WRAP, 10);  // 'W' alone is wider than the wrap
    EXPECT_EQ(alone.pos[0].x, 2);
    EXPECT_EQ(alone.pos[1].x, 2);
    EXPECT_GT(alone.pos[1].y, alone.pos[0].y);

    qim::Layout plain = layout("ab", 0, 0), fed = layout("ab\n", 0, 0);
    EXPECT_EQ(fed.height, plain.height + 10);  // one line more
    EXPECT_EQ(plain.width, (14 + 8) & ~3);
    EXPECT_EQ(plain.height, 2 + 10 + 5);

    qim::Layout right = layout("ab\nabcd", qim::QTF_RIGHT, 0);
    EXPECT_EQ(right.pos[0].x, 2 + (26 - 14 - 2));  // moved by layout width - end pen - 2
    qim::Layout vertical = layout("ab", qim::QTF_VERTICAL, 0);
    EXPECT_EQ(vertical.pos[1].y, 12);  // characters flow downwards
    EXPECT_EQ(vertical.pos[1].x, vertical.pos[0].x);
}

TEST(QimText, ShadowGrowsTheRenderedSize) {
    FakeFonts fonts;
    RECT r{0, 0, 100, 20};
    QimBlockInfo* b = qimCreateTextBlock(&r);
    setText(b, "a");
    setWord(b, 36, 0);
    const int32_t w = getWord(b, 55), h = getWord(b, 56);
    int16_t shadow[4] = {-3, 4, 0, 0};
    qimSetTextBlkProperty(b, 38, shadow, 8);
    EXPECT_EQ(getWord(b, 55), w + 3);
    EXPECT_EQ(getWord(b, 56), h + 4);
    // The text mask sits 3 pixels right of the shadow's left edge.
    QimLayer* mask = rec(b)->renderCache->mask;
    QimBlockInfo* m = qimLockBlockByIndex(mask, 0);
    const int mw = m->rect.right;
    int firstInk = -1;
    for (int x = 0; x < mw && firstInk < 0; ++x)
        if (qimBlockPixels(m)[4 * mw + x])
            firstInk = x;
    EXPECT_EQ(firstInk, 2 + 2 + 3);  // pen 2, left margin 2, shift 3
    qimUnlockBlock(m);
    qimDeleteBlock(b);
}

TEST(QimText, BoxFilter) {
    QimBlockInfo* src = qim::makePixelBlock(4, 1, 8);
    qimBlockPixels(src)[1] = 255;
    QimBlockInfo* copy = qim::boxFilter(src, 0, 0, 2, 1);  // radius 0: placed unchanged
    EXPECT_EQ(copy->rect.right, 6);
    EXPECT_EQ(copy->rect.bottom, 2);
    EXPECT_EQ(qimBlockPixels(copy)[6 + 3], 255);
    QimBlockInfo* soft = qim::boxFilter(src, 1, 1, 0, 0);
    // Horizontal: (1 + sum of x-1..x) / 2; vertical with self weight 1: f = 3.
    EXPECT_EQ(qimBlockPixels(soft)[1], uint8_t((1 + (2 * 128 + 255)) / 3));
    EXPECT_EQ(qimBlockPixels(soft)[3], 0);
    for (QimBlockInfo* b : {src, copy, soft})
        qimDeleteBlock(b);
}

TEST(QimText, ComposedInTheTextColourAtEveryLevel) {
    FakeFonts fonts;
    QimPicture* pic = qimCreatePicture();
    int32_t v = 64;
    qimSetPictureProperty(pic, QPP_WIDTH, &v, 4);
    qimSetPictureProperty(pic, QPP_HEIGHT, &v, 4);
    QimLayer* l = qimCreateLayer();
    setInt(l, QLP_WIDTH, 64);
    setInt(l, QLP_HEIGHT, 64);
    setInt(l, QLP_ORIGIN_X, 10);
    RECT r{0, 0, 40, 20};
    QimBlockInfo* t = qimCreateTextBlock(&r);
    setText(t, "a");
    setWord(t, 36, 0);
    setWord(t, 40, RGB(255, 0, 0));
    qimAttachBlock(t, l);
    qimInsertLayer(pic, l, 0);
    QimView* view = qimCreateView(nullptr, nullptr);
    qimSetViewPicture(view, pic);
    QimBlockInfo* out = qim::makePixelBlock(64, 64, 24);
    RECT all{0, 0, 64, 64};
    qimMergeLayers(out, nullptr, view, &all);
    // Ink of 'a' spans cell x 2..8 at pen 2: picture x 10 + 4 .. 10 + 10.
    const uint8_t* p = qimBlockPixels(out) + (8 * 64 + 16) * 3;
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[0], 0);
    const uint8_t* outside = qimBlockPixels(out) + (8 * 64 + 30) * 3;
    EXPECT_EQ(outside[2], 0);  // the ground
    // The layer's reduced copies share the text and render it at their level.
    QimLayer* c1 = qim::GetReducedCopy(l, 1);
    ASSERT_NE(c1->lastBlock, nullptr);
    EXPECT_EQ(rec(qimBlockPointer(c1->lastBlock)), rec(t));
    qimSetZoomFact(view, 1, 2, nullptr);
    qimSetViewSize(view, 32, 32);
    QimBlockInfo* half = qim::makePixelBlock(32, 32, 24);
    RECT vr{0, 0, 32, 32};
    qimRegionDelete(&view->invalid);
    qim::ComposeRect(half, nullptr, 0xFFFFFF, 0, view, &vr);
    EXPECT_EQ(qimBlockPixels(half)[(4 * 32 + 8) * 3 + 2], 255);
    qimDeleteBlock(out);
    qimDeleteBlock(half);
    qimDestroyView(view);
    qimDeletePicture(pic);
}

// Text reaching past its layer is cut at the layer's edge, as the layer's pixels are.
TEST(QimText, ClippedToItsLayersRectangle) {
    FakeFonts fonts;
    QimPicture* pic = qimCreatePicture();
    int32_t v = 64;
    qimSetPictureProperty(pic, QPP_WIDTH, &v, 4);
    qimSetPictureProperty(pic, QPP_HEIGHT, &v, 4);
    QimLayer* l = qimCreateLayer();
    setInt(l, QLP_WIDTH, 12);
    setInt(l, QLP_HEIGHT, 64);
    setInt(l, QLP_ORIGIN_X, 10);
    RECT r{0, 0, 40, 20};
    QimBlockInfo* t = qimCreateTextBlock(&r);
    setText(t, "aaaa");
    setWord(t, 36, 0);
    setWord(t, 40, RGB(255, 0, 0));
    qimAttachBlock(t, l);
    qimInsertLayer(pic, l, 0);
    QimView* view = qimCreateView(nullptr, nullptr);
    qimSetViewPicture(view, pic);
    QimBlockInfo* out = qim::makePixelBlock(64, 64, 24);
    RECT all{0, 0, 64, 64};
    qimMergeLayers(out, nullptr, view, &all);
    auto red = [&](int x, int y) { return qimBlockPixels(out)[(y * 64 + x) * 3 + 2]; };
    EXPECT_EQ(red(16, 8), 255);  // the first glyph, inside the layer (x 10 .. 21)
    EXPECT_EQ(red(21, 8), 255);
    EXPECT_EQ(red(22, 8), 0);    // the rest of the text lies past the layer's right edge
    EXPECT_EQ(red(28, 8), 0);
    qimDeleteBlock(out);
    qimDestroyView(view);
    qimDeletePicture(pic);
}

TEST(QimText, SystemFontsRasteriseInk) {
    RECT r{0, 0, 200, 40};
    QimBlockInfo* b = qimCreateTextBlock(&r);
    qimSetTextBlkProperty(b, 1, "Arial", 5);
    setWord(b, 2, 24);
    setWord(b, 36, 0);
    setText(b, "Hi");
    const int32_t narrow = getWord(b, 55);
    EXPECT_GT(narrow, 0);
    EXPECT_GT(getWord(b, 56), 10);
    QimLayer* mask = rec(b)->renderCache->mask;
    QimBlockInfo* m = qimLockBlockByIndex(mask, 0);
    const size_t n = size_t(m->rect.right) * size_t(m->rect.bottom);
    int ink = 0;
    for (size_t i = 0; i < n; ++i)
        ink += qimBlockPixels(m)[i] > 128;
    qimUnlockBlock(m);
    EXPECT_GT(ink, 20);
    setText(b, "Hi there");
    EXPECT_GT(getWord(b, 55), narrow);
    EXPECT_EQ(rec(b)->cachedChars[0], 7);  // H i space t h e r: each character rasterised once
    qimDeleteBlock(b);
}
