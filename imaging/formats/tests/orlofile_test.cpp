// The utility-library plug-in through its entry points: every format the
// library writes, files made by ImageMagick, layered documents with masks and
// text, the GIF gate, thumbnails and failures.
#include "OrloFile.h"
#include "formats_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace fmttest;

namespace {

// ImageMagick is optional in the round trip, which skips the outside check without it. The tests
// that need reference files from it assert that it is there.
const char* const kConvert = "/usr/bin/convert";

// Eight colours, so that palette formats keep every pixel exactly.
uint8_t blocks(int x, int y, int c) {
    // Cells are 3 pixels wide and 2 high, and each bit of k switches one channel. At (4, 3) k is 1
    // + 1 = 2, so channel 1 is 200 and the other two are 40.
    const int k = (x / 3 + y / 2) % 8;
    return uint8_t(((k >> c) & 1) ? 200 : 40);
}

void setInt(QimLayer* l, int32_t id, int32_t v) { qimSetLayerProperty(l, id, &v, 4); }

// A picture of w x h with one 24-bit layer of the block pattern.
void patternPicture(Session& s, int w, int h) { useLayer(s, makeLayer(w, h, 24, blocks), 24); }

// A failed ASSERT in a void helper returns from the helper only, so the calling test carries on.
// The size is checked before the pixel loop so that a wrong layer is reported once and not read
// out of range.
void expectPattern(QimLayer* l, int w, int h) {
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(layerInt(l, QLP_WIDTH), w);
    ASSERT_EQ(layerInt(l, QLP_HEIGHT), h);
    ASSERT_EQ(layerInt(l, QLP_DEPTH), 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(layerPixel(l, x, y), (Bytes{blocks(x, y, 0), blocks(x, y, 1), blocks(x, y, 2)})) << x << "," << y;
}

// The layered document of a file, read through the library itself.
struct OpenedDocument {
    HGLOBAL h = nullptr;
    LayeredImage* d = nullptr;
    // The document stays locked for the lifetime of this object, so references into d->layers hold
    // until it goes out of scope. If the open fails, d stays null, which is why the tests assert
    // doc.d before using it.
    explicit OpenedDocument(const std::string& name) {
        h = OrloOpenFileAsImage(winPath(name).c_str(), 0, nullptr);
        if (h)
            d = static_cast<LayeredImage*>(BrxMemLock(h));
    }
    // The lock is released before the image is deleted. Both steps are guarded, so an open that
    // failed leaves nothing to undo.
    ~OpenedDocument() {
        if (d)
            BrxMemUnlock(h);
        if (h)
            OrloImageDelete(h);
    }
};

// Builds a bold text block from numbered properties. The caller owns the result: it either
// attaches it to a layer or frees it with qimDeleteTextBlock.
QimBlockInfo* textBlock(const char* text, int32_t layout, int16_t softness) {
    const RECT r{0, 0, 200, 60};
    QimBlockInfo* b = qimCreateTextBlock(&r);
    // Braces matter here: they make a vector of one element that holds the length, where
    // parentheses would make that many zero elements. "Hi" becomes 2, 'H', 'i', 0, which is four
    // units and so 8 bytes for property 64.
    std::vector<qimStr> s{uint16_t(std::strlen(text))};
    for (const char* p = text; *p; ++p)
        s.push_back(uint8_t(*p));
    s.push_back(0);
    qimSetTextBlkProperty(b, 64, s.data(), int32_t(s.size() * 2));
    qimSetTextBlkProperty(b, 1, "DejaVu Sans", 11);
    const int32_t height = -24, weight = 700, colour = 0x0000FF;
    qimSetTextBlkProperty(b, 2, &height, 4);
    qimSetTextBlkProperty(b, 4, &weight, 4);
    qimSetTextBlkProperty(b, 36, &layout, 4);
    qimSetTextBlkProperty(b, 40, &colour, 4);
    // The first value comes back from the text object as the horizontal shadow offset and the
    // third as its softness. With a softness of 0 the property is not set at all, so the block has
    // no shadow to convert.
    const int16_t shadow[4] = {3, 2, softness, 0};
    if (softness)
        qimSetTextBlkProperty(b, 38, shadow, 8);
    return b;
}

}  // namespace

TEST(OrloFileRoundTrip, EveryWritableFormatKeepsThePixels) {
    // Only formats that return the pixels exactly belong in this list. JPEG is lossy and would
    // fail the comparison, so it has a test of its own below.
    for (const char* ext : {"png", "gif", "tif", "tiff", "pcx", "tga", "bmp", "vlf"}) {
        SCOPED_TRACE(ext);
        const std::string name = std::string("round.") + ext;
        Session out;
        // A width of 23 makes a 24-bit row 69 bytes long, which is not a multiple of four, so a
        // mistake in row padding shows up as shifted pixels.
        patternPicture(out, 23, 9);
        ASSERT_EQ(out.exportTo(name), 0u);
        Session in;
        // Four zero bytes are a 32-bit 0, which lets GIF files through. Without it the import of
        // round.gif would stop with QERR_LAYOUT; the other formats do not depend on it.
        qimSetPictureProperty(in.picture, QPP_REFUSE_GIF, "\0\0\0\0", 4);
        ASSERT_EQ(in.import(name), 0u);
        EXPECT_EQ(in.pictureInt(QPP_WIDTH), 23);
        EXPECT_EQ(in.pictureInt(QPP_HEIGHT), 9);
        expectPattern(in.layer(), 23, 9);
        ASSERT_NE(in.layer()->mask, nullptr);
        EXPECT_EQ(layerPixel(in.layer()->mask, 4, 4), Bytes{255}) << "a layer without a mask is written opaque";
        // Reading back with the same library would miss an error that writer and reader share, so
        // a second program has to agree on the size. The vlf format is left out because
        // ImageMagick does not read it.
        if (haveTool(kConvert) && std::string(ext) != "vlf") {
            std::string shown;
            EXPECT_EQ(run("/usr/bin/identify '" + hostPath(name) + "'", &shown), 0) << shown;
            EXPECT_NE(shown.find("23x9"), std::string::npos) << shown;
        }
    }
}

TEST(OrloFileImport, FilesWrittenByImageMagick) {
    ASSERT_TRUE(haveTool(kConvert)) << "ImageMagick is part of the setup";
    // Layer pixels are stored blue first, while a PPM holds red first, hence 2 - c. Pixel (3, 0)
    // has k = 1, so the file gets 40, 40, 200 and the imported layer must show 200, 40, 40.
    writeFile("ref.ppm", netpbm(17, 6, 3, [](int x, int y, int c) { return blocks(x, y, 2 - c); }));
    for (const char* target : {"a.png", "a.gif", "a.tif", "a.pcx", "-orient TopLeft TGA:a.tga", "-compress RLE -orient TopLeft TGA:r.tga", "a.bmp", "BMP3:b.bmp", "BMP2:c.bmp"}) {
        SCOPED_TRACE(target);
        std::string t(target);
        // Everything up to the colon is a prefix for the command line, and the rest is the file
        // name. The prefix goes in unquoted so that the shell splits its options, while the path
        // is quoted: "BMP3:b.bmp" gives BMP3: followed directly by the quoted path of b.bmp.
        const size_t colon = t.find(':');
        const std::string name = colon == std::string::npos ? t : t.substr(colon + 1);
        const std::string prefix = colon == std::string::npos ? "" : t.substr(0, colon + 1);
        ASSERT_EQ(run(std::string(kConvert) + " '" + hostPath("ref.ppm") + "' " + prefix + "'" + hostPath(name) + "'"), 0);
        Session s;
        qimSetPictureProperty(s.picture, QPP_REFUSE_GIF, "\0\0\0\0", 4);
        ASSERT_EQ(s.import(name), 0u);
        expectPattern(s.layer(), 17, 6);
    }
}

// Checks one export from three sides: the stored layers as the library opens them, the stored text
// turned back into a text block, and the flattened picture that the plug-in's import gives.
TEST(OrloFileExport, LayeredDocumentKeepsLayersMasksAndText) {
    Session s;
    const int W = 60, H = 40;
    qimSetPictureProperty(s.picture, QPP_WIDTH, &W, 4);
    qimSetPictureProperty(s.picture, QPP_HEIGHT, &H, 4);
    // Layer 3: background; layer 2: a patch with a mask, half opaque; layer 1: text with a shadow.
    QimLayer* back = makeLayer(W, H, 24, [](int, int, int c) { return uint8_t(c == 1 ? 180 : 20); });
    qimSetLayerProperty(back, QLP_NAME, "back", 5);
    QimLayer* patch = makeLayer(10, 8, 24, [](int x, int, int) { return uint8_t(x * 10); });
    // The mask depends on x only, so the check further down may look at any row and does not care
    // whether rows are stored from the top or the bottom.
    QimLayer* mask = makeLayer(10, 8, 8, [](int x, int, int) { return uint8_t(x < 5 ? 255 : 0); });
    // The value of this property is the layer pointer itself, so the call passes the address of
    // the pointer and the size of a pointer.
    qimSetLayerProperty(patch, QLP_MASK, &mask, int32_t(sizeof mask));
    qimSetLayerProperty(patch, QLP_NAME, "patch", 6);
    setInt(patch, QLP_OPACITY, 128);
    setInt(patch, QLP_ORIGIN_X, 7);
    setInt(patch, QLP_ORIGIN_Y, 5);
    // These two numbers are arbitrary but different, so that a mix-up of the fields they are saved
    // in, imageOnly and flag288, would be noticed.
    setInt(patch, QLP_AUX7, 11);
    setInt(patch, QLP_AUX2, 22);
    QimLayer* text = qimCreateLayer();
    setInt(text, QLP_WIDTH, 200);
    setInt(text, QLP_HEIGHT, 60);
    setInt(text, QLP_DEPTH, 24);
    qimAttachBlock(textBlock("Hi", 0x40, 4), text);
    qimSetLayerProperty(text, QLP_NAME, "title", 6);
    // Each insert at position 1 pushes the earlier layers down, so the order of the calls is
    // bottom to top. The file then lists title, patch and back as layers 0, 1 and 2.
    qimInsertLayer(s.picture, back, 1);
    qimInsertLayer(s.picture, patch, 1);
    qimInsertLayer(s.picture, text, 1);
    ASSERT_EQ(s.pictureInt(QPP_LAYERS), 3);
    ASSERT_EQ(s.exportTo("doc.vlf"), 0u);

    OpenedDocument doc("doc.vlf");
    ASSERT_NE(doc.d, nullptr);
    ASSERT_EQ(doc.d->layerCount, 3);
    EXPECT_EQ(doc.d->width, W);
    const tagLAYER& t = doc.d->layers[0];
    const tagLAYER& p = doc.d->layers[1];
    const tagLAYER& b = doc.d->layers[2];
    EXPECT_STREQ(t.name, "title");
    EXPECT_STREQ(p.name, "patch");
    EXPECT_STREQ(b.name, "back");
    EXPECT_EQ(t.type, ORLO_LAYER_TEXT);
    EXPECT_EQ(p.type, ORLO_LAYER_BITMAP);
    // The plug-in counts opacity to 255 and the file in percent: 128 * 100 / 255 is 50 after
    // rounding.
    EXPECT_EQ(p.opacity, 50);
    EXPECT_EQ(p.x, 7);
    // The file measures y from the opposite edge to the plug-in's origin, so the layer's height
    // comes into it: 40 - 8 - 5 = 27.
    EXPECT_EQ(p.y, H - 8 - 5);
    EXPECT_EQ(p.imageOnly, 11);
    EXPECT_EQ(p.flag288, 22);
    EXPECT_EQ(b.opacity, 100);
    {
        HGLOBAL m = OrloHandleFromField(p.mask);
        ASSERT_NE(m, nullptr);
        auto* bits = static_cast<uint8_t*>(BrxMemLock(m));
        const auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(bits);
        // The pixels follow the header and a colour table of four bytes per entry. Columns 2 and 7
        // lie on either side of the mask's step at column 5.
        const uint8_t* row = bits + hdr->biSize + hdr->biClrUsed * 4;
        EXPECT_EQ(row[2], 255);
        EXPECT_EQ(row[7], 0);
        BrxMemUnlock(m);
    }
    {
        HGLOBAL obj = OrloHandleFromField(t.text);
        ASSERT_NE(obj, nullptr);
        char str[16] = {};
        OrloTextGetString(obj, str, sizeof str);
        EXPECT_STREQ(str, "Hi");
        int soft = 0, dx = 0, dy = 0, on = 0;
        OrloTextGetShadow(obj, nullptr, &soft, nullptr, &dx, &dy, nullptr, &on);
        EXPECT_EQ(on, 1);
        EXPECT_EQ(soft, 4);
        EXPECT_EQ(dx, 3);
        auto* o = static_cast<OrloTextObject*>(BrxMemLock(obj));
        EXPECT_EQ(o->flags & kOrloTextAlignMask, 1u);
        EXPECT_EQ(o->font.lfWeight, 700);
        EXPECT_EQ(o->color, 0x0000FFu);
        BrxMemUnlock(obj);
        // The shadow is merged into the text slot's image: it is wider than the text's mask.
        RECT r{};
        HGLOBAL alone = OrloTextToMask(obj, H, &r);
        int iw = 0;
        OrloDibGetSize(OrloHandleFromField(t.image), &iw, nullptr);
        EXPECT_GT(iw, r.right - r.left);
        // The rendered mask is a separate block that the test has to free. The text object is
        // still part of the opened document and must not be deleted here.
        BrxMemFree(alone);
        // Back into a text block: centred, bold, with the shadow.
        QimBlockInfo* again = orlofile::TextBlockFromObject(obj, W, H);
        int32_t layout = 0;
        qimGetTextBlkProperty(again, 36, &layout, 4);
        EXPECT_EQ(layout, 0x40);
        int16_t shadow[4] = {};
        qimGetTextBlkProperty(again, 38, shadow, 8);
        EXPECT_EQ(shadow[0], 3);
        EXPECT_EQ(shadow[2], 4);
        qimDeleteTextBlock(again);
    }

    // The plug-in's own import flattens the document into one layer.
    Session in;
    ASSERT_EQ(in.import("doc.vlf"), 0u);
    EXPECT_EQ(in.pictureInt(QPP_LAYERS), 1);
    // The patch covers columns 7 to 16, so column 50 is clear of it and must show the background
    // colour unchanged.
    EXPECT_EQ(layerPixel(in.layer(), 50, 35), (Bytes{20, 180, 20}));
}

// Converts block to object and back for each layout value, to pin down which layout flags survive
// the trip and which are folded into another.
TEST(OrloFileText, AlignmentWrapAndShadowBetweenBlockAndObject) {
    struct Case {
        int32_t layout;
        int16_t softness;
        uint32_t align;    // written
        bool wrap;
        int32_t readBack;  // layout flags of the block made from the object
    };
    // The mapping is not one to one: 0x20 and 0x1000 are both written as alignment 2, and both
    // come back as 0x20. Bit 0 asks for wrapping and survives next to the alignment, so 0x41
    // returns as 0x41.
    const Case cases[] = {
        {0x10, 0, 0, false, 0x10}, {0x40, 0, 1, false, 0x40}, {0x20, 0, 2, false, 0x20},
        {0x1000, 0, 2, false, 0x20}, {0x41, 5, 1, true, 0x41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        QimBlockInfo* b = textBlock("Text", c.layout, c.softness);
        // The wrap length must survive even in the cases where wrapping is off, so the same 150 is
        // expected for all of them.
        const int32_t wrapLength = 150;
        qimSetTextBlkProperty(b, 48, &wrapLength, 4);
        HGLOBAL obj = orlofile::TextObjectFromBlock(b);
        ASSERT_NE(obj, nullptr);
        auto* o = static_cast<OrloTextObject*>(BrxMemLock(obj));
        EXPECT_EQ(o->flags & kOrloTextAlignMask, c.align);
        EXPECT_EQ((o->flags & kOrloTextWrap) != 0, c.wrap);
        EXPECT_EQ(o->shadowOn, c.softness ? 1 : 0);
        EXPECT_EQ(o->wrapWidth, 150);
        BrxMemUnlock(obj);
        QimBlockInfo* back = orlofile::TextBlockFromObject(obj, 100, 50);
        int32_t layout = 0, wrap = 0;
        qimGetTextBlkProperty(back, 36, &layout, 4);
        qimGetTextBlkProperty(back, 48, &wrap, 4);
        EXPECT_EQ(layout, c.readBack);
        EXPECT_EQ(wrap, 150);
        qimDeleteTextBlock(back);
        OrloTextDelete(obj);
        qimDeleteTextBlock(b);
    }
    // Going through percent loses precision: 128 becomes 50 percent, and 50 * 255 / 100 = 127.5 is
    // cut to 127.
    EXPECT_EQ(orlofile::PercentToOpacity(orlofile::OpacityToPercent(128)), 127);
    // The sample has UTF-8 sequences of one, two, three and four bytes. The last one does not fit
    // in 16 bits and has to travel as a surrogate pair.
    EXPECT_EQ(orlofile::Utf16ToUtf8(orlofile::Utf8ToUtf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")),
              "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// The same valid GIF bytes are stored under different names, which shows that the gate goes by the
// file extension and not by the content.
TEST(OrloFileImport, GifGate) {
    Session out;
    patternPicture(out, 6, 4);
    ASSERT_EQ(out.exportTo("g.gif"), 0u);
    const Bytes gif = readFile("g.gif");
    struct Case {
        const char* name;
        int property;  // -1: absent
        uint32_t code;
    };
    // Refusal is the default: an absent property acts like 1, and only an explicit 0 opens the
    // gate. The extension is matched in any case but must be the whole last one, so e.gifx and
    // f.gif.backup are imported.
    const Case cases[] = {
        {"a.gif", -1, QERR_LAYOUT},  {"b.GIF", -1, QERR_LAYOUT}, {"c.Gif", 1, QERR_LAYOUT},
        {"d.gif", 0, 0},             {"e.gifx", -1, 0},          {"f.gif.backup", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The GIF names in the table are those that are refused plus the one that the property
        // lets through. A new row has to keep to this, or the expectation will be wrong.
        EXPECT_EQ(orlofile::IsGifPath(c.name), c.code != 0 || c.property == 0);
        writeFile(c.name, gif);
        Session s;
        if (c.property >= 0)
            qimSetPictureProperty(s.picture, QPP_REFUSE_GIF, &c.property, 4);
        EXPECT_EQ(s.import(c.name), c.code);
        EXPECT_EQ(s.layer() != nullptr, c.code == 0);
    }
}

TEST(OrloFileImport, BrokenAndTruncatedFilesRaiseFormat) {
    std::vector<std::pair<std::string, Bytes>> cases = {{"empty.png", {}}, {"noise.tif", Bytes(300, 0x5A)}};
    for (const char* ext : {"png", "gif", "tif", "pcx", "tga", "bmp", "vlf"}) {
        Session out;
        patternPicture(out, 30, 20);
        const std::string name = std::string("whole.") + ext;
        ASSERT_EQ(out.exportTo(name), 0u);
        const Bytes whole = readFile(name);
        // Twelve bytes end the file inside or just after its header, while the half file below has
        // a sound start and breaks off later, so both early and late read failures are covered.
        cases.push_back({std::string("head.") + ext, Bytes(whole.begin(), whole.begin() + 12)});
        cases.push_back({std::string("half.") + ext, Bytes(whole.begin(), whole.begin() + long(whole.size() / 2))});
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeFile(name, bytes);
        Session s;
        // With the gate closed, the broken GIF files would report QERR_LAYOUT before their content
        // was looked at.
        qimSetPictureProperty(s.picture, QPP_REFUSE_GIF, "\0\0\0\0", 4);
        EXPECT_EQ(s.import(name), QERR_FORMAT);
        // A failed import must not leave a partly read layer in the picture.
        EXPECT_EQ(s.layer(), nullptr);
    }
}

TEST(OrloFileExport, RefusalsAndFailedSaves) {
    {
        Session s;
        patternPicture(s, 4, 4);
        // With the pattern layer already there, this makes 101 layers, which the export has to
        // refuse before it writes any data.
        for (int i = 0; i < 100; ++i)
            qimInsertLayer(s.picture, makeLayer(2, 2, 24, blocks), 1);
        ASSERT_EQ(s.pictureInt(QPP_LAYERS), 101);
        EXPECT_EQ(s.exportTo("many.vlf"), QERR_LAYOUT);
        EXPECT_TRUE(readFile("many.vlf").empty());
    }
    {
        Session s;
        patternPicture(s, 4, 4);
        const std::string nowhere = winPath("no-such-folder\\x.png");
        qimSetPictureProperty(s.picture, QPP_PATH, nowhere.c_str(), int32_t(nowhere.size() + 1));
        // The path is set by hand and the export procedure is called without an open file, so the
        // error comes from the library's own attempt to create the file.
        EXPECT_EQ(raised([&] { qimExportProc(s.view, nullptr); }), QERR_WRITE);
        EXPECT_EQ(s.exportTo("x.xyz"), QERR_WRITE) << "no format for the extension";
    }
}

TEST(OrloFileExport, JpegOptionsWriteTheMergedPicture) {
    Session s;
    patternPicture(s, 16, 8);
    const int32_t options[5] = {2048, 95, 0, 0, 0};
    qimSetPictureProperty(s.picture, QPP_EXPORT, options, int32_t(sizeof options));
    ASSERT_EQ(s.exportTo("opt.jpg"), 0u);
    const Bytes file = readFile("opt.jpg");
    ASSERT_GT(file.size(), 4u);
    // FF D8 is the marker that starts every JPEG stream. The pixels are not compared, because the
    // compression changes them.
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
}

TEST(OrloFileInfo, ThumbnailFitsTheBox) {
    struct Case {
        int w, h, tw, th;
    };
    // The box is 160 x 120 and the tighter side sets the scale. 400 x 100 is limited by its width,
    // 160 / 400 = 0.4, and becomes 160 x 40; 100 x 600 is limited by its height and becomes 20 x
    // 120. A smaller picture is not enlarged.
    const Case cases[] = {{640, 480, 160, 120}, {100, 50, 100, 50}, {400, 100, 160, 40}, {100, 600, 20, 120}};
    for (const Case& c : cases) {
        int32_t w = c.w, h = c.h;
        orlofile::FitThumbnail(w, h);
        EXPECT_EQ(w, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.th) << c.w << "x" << c.h;
    }
    Session out;
    // The colour changes at column 160, which is column 80 of the halved thumbnail. The samples at
    // 20 and 140 stay well away from it, so blending at the edge cannot affect them.
    useLayer(out, makeLayer(320, 240, 24, [](int x, int, int c) { return uint8_t(x < 160 ? (c == 0 ? 255 : 0) : (c == 2 ? 255 : 0)); }), 24);
    ASSERT_EQ(out.exportTo("big.png"), 0u);
    Session s;
    ASSERT_EQ(s.info("big.png"), 0u);
    ASSERT_NE(s.layer(), nullptr);
    QimBlockInfo* t = s.thumbnail();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rect.right, 160);
    EXPECT_EQ(t->rect.bottom, 120);
    EXPECT_EQ(thumbPixel(t, 20, 60), (Bytes{255, 0, 0}));
    EXPECT_EQ(thumbPixel(t, 140, 60), (Bytes{0, 0, 255}));

    Session grey;  // an 8-bit grey picture gives a 24-bit grey thumbnail
    // At 8 x 4 the picture fits the box and is not scaled, so thumbnail column 3 is source column
    // 3 with grey 3 * 30 = 90.
    useLayer(grey, makeLayer(8, 4, 8, [](int x, int, int) { return uint8_t(x * 30); }), 8);
    ASSERT_EQ(grey.exportTo("grey.png"), 0u);
    Session g;
    ASSERT_EQ(g.info("grey.png"), 0u);
    ASSERT_NE(g.thumbnail(), nullptr);
    EXPECT_EQ(g.thumbnail()->depth, 24u);
    EXPECT_EQ(thumbPixel(g.thumbnail(), 3, 1), (Bytes{90, 90, 90}));
}

// The library reads and writes by path; the caller's open file stays open.
TEST(OrloFileEntryPoints, LeaveTheCallersFileOpen) {
    Session out;
    patternPicture(out, 4, 4);
    ASSERT_EQ(out.exportTo("open.png"), 0u);
    for (auto entry : {qimImportProc, qimInfoProc, qimExportProc}) {
        Session s;
        patternPicture(s, 4, 4);
        const std::string name = entry == qimExportProc ? "open2.png" : "open.png";
        s.setPath(name);
        HANDLE f = entry == qimExportProc ? qimFileCreate(winPath(name).c_str(), 14)
                                          : qimFileOpen(winPath(name).c_str(), 5);
        EXPECT_EQ(raised([&] { entry(s.view, f); }), 0u);
        EXPECT_NE(qimFileClose(f), 0) << "the plug-in closed the caller's file";
    }
    QimPluginInfo info{};
    ASSERT_EQ(qimIOCompProc(&info), &info);
    // The string is compared as a whole, order included, so a change to the supported extensions
    // has to be made here too.
    EXPECT_STREQ(info.extensions, "bmp gif vlf png pcx tga fpx psd pcd tif tiff");
}

// Softness outside 2..32 casts no shadow: the text slot keeps its own image.
TEST(OrloFileExport, TextShadowNeedsASoftnessOfTwoOrMore) {
    for (int16_t softness : {int16_t(1), int16_t(6)}) {
        SCOPED_TRACE(softness);
        Session s;
        const int W = 120, H = 50;
        qimSetPictureProperty(s.picture, QPP_WIDTH, &W, 4);
        qimSetPictureProperty(s.picture, QPP_HEIGHT, &H, 4);
        QimLayer* text = qimCreateLayer();
        setInt(text, QLP_WIDTH, W);
        setInt(text, QLP_HEIGHT, H);
        setInt(text, QLP_DEPTH, 24);
        qimAttachBlock(textBlock("Ab", 0x10, softness), text);
        qimInsertLayer(s.picture, text, 1);
        ASSERT_EQ(s.exportTo("shadow.vlf"), 0u);
        OpenedDocument doc("shadow.vlf");
        ASSERT_NE(doc.d, nullptr);
        ASSERT_EQ(doc.d->layerCount, 1);
        const tagLAYER& t = doc.d->layers[0];
        RECT r{};
        // Rendering the text alone gives the size to compare with: the slot's image must match it
        // without a shadow and be wider with one.
        HGLOBAL alone = OrloTextToMask(OrloHandleFromField(t.text), H, &r);
        ASSERT_NE(alone, nullptr);
        BrxMemFree(alone);
        int iw = 0, ih = 0;
        OrloDibGetSize(OrloHandleFromField(t.image), &iw, &ih);
        if (softness < 2) {
            EXPECT_EQ(iw, r.right - r.left);
            EXPECT_EQ(ih, r.bottom - r.top);
        } else {
            EXPECT_GT(iw, r.right - r.left);
            EXPECT_EQ(t.opacity, 100);
        }
    }
}

// Files made by other tools that the library once read wrongly.
TEST(OrloFileImport, RgbaTiffFlattensLikeThePngOfTheSamePixels) {
    ASSERT_TRUE(haveTool(kConvert)) << "ImageMagick is part of the setup";
    for (const char* name : {"alpha.tif", "alpha.png"})
        ASSERT_EQ(run(std::string(kConvert) + " -size 6x4 'xc:rgba(255,0,0,0.50196)' -depth 8 '" + hostPath(name) + "'"), 0);
    Session tiff, png;
    ASSERT_EQ(tiff.import("alpha.tif"), 0u);
    ASSERT_EQ(png.import("alpha.png"), 0u);
    // Red at alpha 128 over white: the full red channel, half of green and blue.
    const Bytes p = layerPixel(png.layer(), 2, 1);
    // The alpha of 0.50196 is 128 of 255, so white shows through with 255 - 128 = 127. The TIFF is
    // then held to the same pixel as the PNG.
    EXPECT_EQ(p[1], 127);
    EXPECT_EQ(layerPixel(tiff.layer(), 2, 1), p);
}

TEST(OrloFileImport, UncompressedTilesOfAnySize) {
    REQUIRE_TOOL("vips");
    writeFile("tiles.ppm", netpbm(40, 20, 3, [](int x, int y, int c) { return blocks(x, y, 2 - c); }));
    // Tiles of 16 x 16 hold 768 bytes each.
    std::string out;
    // A picture of 40 x 20 needs three by two tiles of 16 x 16, and those at the right and bottom
    // edges reach past the picture, so their surplus pixels must be dropped.
    ASSERT_EQ(run("vips copy '" + hostPath("tiles.ppm") + "' '" + hostPath("tiles.tif") +
                  "[tile,tile-width=16,tile-height=16,compression=none]'", &out), 0) << out;
    Session s;
    ASSERT_EQ(s.import("tiles.tif"), 0u);
    expectPattern(s.layer(), 40, 20);
}

TEST(OrloFileImport, GifFrameSmallerThanItsScreenShowsTheBackgroundAround) {
    // A screen of 8 x 8 whose table is blue, green with background index 1 (green), and a
    // 4 x 4 frame of index 0 at (2, 2), with or without a table of its own (red, yellow).
    for (bool ownTable : {false, true}) {
        SCOPED_TRACE(ownTable ? "frame with its own table" : "frame on the screen's table");
        // The 0x80 after the screen size announces a table of two colours, and the 1 after it is
        // the background index. The same flag in the last byte of the frame's descriptor announces
        // the frame's own table.
        Bytes gif{'G', 'I', 'F', '8', '9', 'a', 8, 0, 8, 0, 0x80, 1, 0, 0, 0, 255, 0, 255, 0,
                  ',', 2, 0, 2, 0, 4, 0, 4, 0, uint8_t(ownTable ? 0x80 : 0)};
        if (ownTable)
            gif.insert(gif.end(), {255, 0, 0, 255, 255, 0});
        gif.push_back(2);  // LZW minimum code size
        // Sixteen pixels of index 0, each after a clear code, so every code keeps 3 bits.
        std::vector<int> codes;
        // With a minimum code size of 2, code 4 is the clear code and 5 ends the data. Clearing
        // before each pixel keeps the decoder's table from growing.
        for (int i = 0; i < 16; ++i)
            codes.insert(codes.end(), {4, 0});
        codes.push_back(5);
        Bytes packed;
        uint32_t acc = 0;
        int bits = 0;
        // GIF packs codes from the lowest bit up. The first three codes 4, 0, 4 make 0x104 in nine
        // bits: byte 0x04 is written and one bit stays for the next code.
        for (int c : codes) {
            acc |= uint32_t(c) << bits;
            bits += 3;
            while (bits >= 8) {
                packed.push_back(uint8_t(acc));
                acc >>= 8;
                bits -= 8;
            }
        }
        if (bits)
            packed.push_back(uint8_t(acc));
        // The 33 codes of 3 bits make 99 bits, or 13 bytes, so one sub-block with a single length
        // byte is enough. The 0 added later ends the sub-blocks and ';' ends the file.
        gif.push_back(uint8_t(packed.size()));
        gif.insert(gif.end(), packed.begin(), packed.end());
        gif.insert(gif.end(), {0, ';'});
        writeFile("small_frame.gif", gif);
        Session s;
        qimSetPictureProperty(s.picture, QPP_REFUSE_GIF, "\0\0\0\0", 4);
        ASSERT_EQ(s.import("small_frame.gif"), 0u);
        // Expected values are blue first, whereas the file's tables are red first: red is 0, 0,
        // 255 here and blue is 255, 0, 0.
        const Bytes green{0, 255, 0}, frame = ownTable ? Bytes{0, 0, 255} : Bytes{255, 0, 0};
        // The frame covers columns and rows 2 to 5, so (3, 3) is inside it and the two corners are
        // outside.
        EXPECT_EQ(layerPixel(s.layer(), 3, 3), frame);
        EXPECT_EQ(layerPixel(s.layer(), 0, 0), green);
        EXPECT_EQ(layerPixel(s.layer(), 7, 7), green);
    }
}

TEST(OrloFileExport, TiffWithoutAResolutionSays72Dpi) {
    REQUIRE_TOOL("tiffinfo");
    Session s;
    patternPicture(s, 9, 5);
    // A resolution of 0 stands for none given, and the export must then write 72 for both
    // directions instead of the zeros.
    for (int32_t id : {QLP_RES_X, QLP_RES_Y})
        setInt(s.layer(), id, 0);
    ASSERT_EQ(s.exportTo("nores.tif"), 0u);
    std::string info;
    ASSERT_EQ(run("tiffinfo '" + hostPath("nores.tif") + "'", &info), 0) << info;
    EXPECT_NE(info.find("Resolution: 72, 72 pixels/inch"), std::string::npos) << info;
}
