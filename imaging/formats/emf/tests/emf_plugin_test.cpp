// QimEMFFile: metafiles written here byte by byte, imported and thumbnailed
// through the plug-in's entry points, checked at exact pixels of the layer and
// its mask.
#include "MetafileRender.h"

#include "qim/qimhelpr.h"
#include "qim/qimplugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern "C" {
// These must agree with the plug-in's definitions by hand: with C linkage the linker does not
// notice a difference in parameters.
QimPluginInfo* qimIOCompProc(QimPluginInfo* info);
int32_t qimImportProc(QimView* view, HANDLE file);
int32_t qimInfoProc(QimView* view, HANDLE file);
int32_t qimExportProc(QimView* view, HANDLE file);
}

namespace {

// Low byte first whatever the host's byte order, as both metafile kinds store numbers: 0x9AC6CDD7
// becomes D7 CD C6 9A.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// A Windows metafile of 16-bit records, optionally behind a placeable header.
struct Wmf {
    // Holds the standard header and the records; the placeable header is put in front by bytes().
    std::vector<uint8_t> b;
    // Nine header words: type, header length in words, version, file size in two words, object
    // count, largest record in two words, and an unused one. The size stays zero until bytes()
    // knows it.
    Wmf() {
        for (uint16_t v : {uint16_t(1), uint16_t(9), uint16_t(0x300), uint16_t(0), uint16_t(0), uint16_t(4),
                           uint16_t(0), uint16_t(0), uint16_t(0)})
            put16(b, v);
    }
    // A record's size counts 16-bit words, including its own two and the function's one: two
    // parameters give 5 words, or 10 bytes. Parameters go in as the file stores them, which is the
    // reverse of the GDI call's order.
    Wmf& rec(uint16_t fn, const std::vector<int>& params) {
        put32(b, static_cast<uint32_t>(3 + params.size()));
        put16(b, fn);
        for (int v : params)
            put16(b, static_cast<uint16_t>(v));
        return *this;
    }
    // Call this once, after the last record, since it appends the end record to b itself. The
    // 22-byte placeable header is written with a zero checksum, so the tests depend on the loader
    // accepting that.
    std::vector<uint8_t> bytes(RECT box, uint16_t inch) {
        rec(0, {});
        std::vector<uint8_t> out;
        put32(out, 0x9AC6CDD7u);
        put16(out, 0);
        for (LONG v : {box.left, box.top, box.right, box.bottom})
            put16(out, static_cast<uint16_t>(v));
        put16(out, inch);
        put32(out, 0);
        put16(out, 0);
        // The size field sits at byte 6 and counts words from the standard header on, without the
        // placeable header; it can be filled in now that the end record is there.
        uint32_t words = static_cast<uint32_t>(b.size() / 2);
        std::memcpy(b.data() + 6, &words, 4);
        out.insert(out.end(), b.begin(), b.end());
        return out;
    }
};

// Window (0, 0, extent), a rectangle filled with `colour` (COLORREF) without a pen.
Wmf squareOn(int extent, RECT square, COLORREF colour) {
    Wmf w;
    w.rec(0x020B, {0, 0}).rec(0x020C, {extent, extent});
    // The colour is split into its low and high word: blue, 0x00FF0000, becomes 0 and 0xFF.
    // Objects are numbered in order of creation, so the brush is 0 and the pen below is 1.
    w.rec(0x02FC, {BS_SOLID, int(colour & 0xFFFF), int(colour >> 16), 0}).rec(0x012D, {0});
    // Without the null pen the default black pen would outline the square and change pixels at its
    // edge.
    w.rec(0x02FA, {PS_NULL, 0, 0, 0, 0}).rec(0x012D, {1});
    w.rec(0x041B, {square.bottom, square.right, square.top, square.left});
    return w;
}

// LH_SANDBOX must be set, because a string cannot be made from a null pointer. The temporary
// stream is closed at the end of its statement, so the file is complete before the path is
// answered.
std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = std::string(std::getenv("LH_SANDBOX")) + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return "Z:" + path;
}

// Zero means that nothing was raised, so a comparison with an expected code also fails when the
// call returns normally. Exceptions of other types pass through.
uint32_t raised(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const lh::win32::StructuredException& e) {
        return e.code();
    }
    return 0;
}

struct Session {
    QimPicture* picture = qimCreatePicture();
    QimView* view = qimCreateView(nullptr, nullptr);
    explicit Session(const std::string& path) {
        qimSetViewPicture(view, picture);
        // The whole zeroed buffer is handed over, terminator included; a path longer than 259
        // characters would be cut.
        char p[260] = {};
        std::snprintf(p, sizeof p, "%s", path.c_str());
        qimSetPictureProperty(picture, QPP_PATH, p, sizeof p);
    }
    ~Session() {
        // The view refers to the picture, so it goes first.
        qimDestroyView(view);
        qimDeletePicture(picture);
    }
    int32_t property(int32_t id) {
        int32_t v = 0;
        qimGetPictureProperty(picture, id, &v, sizeof v);
        return v;
    }
};

// A layer's pixels through a packed DIB: (blue, green, red) or the 8-bit value at (x, y) from the top.
struct Pixels {
    std::vector<uint8_t> dib;
    BITMAPINFOHEADER h{};
    // ASSERT macros return from the function and cannot be used in a constructor, hence EXPECT
    // with a return of its own. The bytes are copied out so that the DIB can be freed at once.
    explicit Pixels(QimLayer* layer) {
        HGLOBAL g = qimLayerToDib(layer);
        EXPECT_NE(g, nullptr);
        if (!g)
            return;
        auto* p = static_cast<const uint8_t*>(GlobalLock(g));
        dib.assign(p, p + GlobalSize(g));
        GlobalUnlock(g);
        GlobalFree(g);
        std::memcpy(&h, dib.data(), sizeof h);
    }
    uint32_t at(int x, int y) const {
        int c = h.biBitCount / 8;
        std::size_t stride = ((std::size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
        // Row 0 is the top one, but the DIB starts with the bottom one: at a height of 37, y = 0
        // reads stored row 36. The colour table's length is taken from biClrUsed.
        const uint8_t* row = dib.data() + h.biSize + h.biClrUsed * 4 + stride * std::size_t(h.biHeight - 1 - y);
        if (c == 1)
            return row[x];
        // Red lands in the third byte, the reverse of a COLORREF: a square drawn with 0x000000FF
        // reads back as 0x00FF0000.
        return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
    }
};

TEST(EmfPlugin, Information) {
    QimPluginInfo info{};
    ASSERT_EQ(qimIOCompProc(&info), &info);
    EXPECT_EQ(info.version, 1);
    EXPECT_STREQ(info.extensions, "wmf emf");
}

TEST(EmfPlugin, NaturalSizeOfPlaceableMetafiles) {
    struct Case {
        const char* name;
        RECT box;
        uint16_t inch;
        LONG w, h;
    };
    // 2880 units at 1440 per inch are 2 inches, or 192 pixels at 96 per inch. The second box has
    // the same extent, 2980 - 100. The last one spans 64000 units, more than a signed 16-bit
    // number holds, though each edge fits.
    const Case cases[] = {
        {"1440 units per inch, 2880 x 1440", {0, 0, 2880, 1440}, 1440, 192, 96},
        {"a box away from the origin", {100, 100, 2980, 1540}, 1440, 192, 96},
        {"an absurd box is cut to the largest side", {-32000, 0, 32000, 100}, 1, emf::kMaxMetafileSide, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeFile("size.wmf", squareOn(100, {0, 0, 10, 10}, 0xFF).bytes(c.box, c.inch));
        auto mf = emf::loadMetafile(path.c_str());
        ASSERT_TRUE(mf.has_value());
        EXPECT_EQ(mf->width, c.w);
        // A zero in the table leaves the exact height unchecked; the upper bound below still
        // applies.
        if (c.h) {
            EXPECT_EQ(mf->height, c.h);
        }
        EXPECT_LE(mf->height, emf::kMaxMetafileSide);
        DeleteEnhMetaFile(mf->metafile);
    }
    // Without units per inch the size comes from the converted header: the window in screen pixels.
    std::string path = writeFile("noinch.wmf", squareOn(100, {0, 0, 10, 10}, 0xFF).bytes({0, 0, 2880, 1440}, 0));
    auto mf = emf::loadMetafile(path.c_str());
    ASSERT_TRUE(mf.has_value());
    EXPECT_NEAR(mf->width, 100, 1);
    EXPECT_NEAR(mf->height, 100, 1);
    DeleteEnhMetaFile(mf->metafile);
}

TEST(EmfPlugin, ImportGivesGreyLayerAndMask) {
    struct Case {
        const char* name;
        COLORREF colour;
        uint32_t pixel;  // 0x00RRGGBB as read back
    };
    // Pure red and pure black still count as drawn: each background is compared with the other.
    const Case cases[] = {{"red square", 0x000000FF, 0x00FF0000},
                          {"black square", 0x00000000, 0x00000000},
                          {"blue square", 0x00FF0000, 0x000000FF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 254 units per inch: 100 units are 100 x 254 / 254 x 0.3785 = 37 pixels.
        std::string path = writeFile("pic.wmf", squareOn(100, {20, 20, 60, 60}, c.colour).bytes({0, 0, 100, 100}, 254));
        Session s(path);
        EXPECT_EQ(qimImportProc(s.view, nullptr), 0);
        EXPECT_EQ(s.property(QPP_WIDTH), 37);
        EXPECT_EQ(s.property(QPP_HEIGHT), 37);
        EXPECT_EQ(s.property(QPP_DEPTH), 24);
        // 96 pixels per inch in pixels per metre, rounded by adding half of the divisor: 960127 /
        // 254 = 3780.
        EXPECT_EQ(s.property(QPP_RES_X), (96 * 10000 + 127) / 254);
        QimLayer* layer = qimGetLayer(s.picture, 1);
        ASSERT_NE(layer, nullptr);
        Pixels px(layer);
        // The square from 20 to 60 of 100 units covers about pixels 7 to 22 of 37, so (12, 12)
        // lies inside it, while (2, 2) and the last pixel (36, 36) lie outside.
        EXPECT_EQ(px.at(2, 2), 0x00E6E6E6u);
        EXPECT_EQ(px.at(12, 12), c.pixel);
        EXPECT_EQ(px.at(36, 36), 0x00E6E6E6u);
        QimLayer* mask = nullptr;
        qimGetLayerProperty(layer, QLP_MASK, &mask, sizeof mask);
        ASSERT_NE(mask, nullptr);
        Pixels m(mask);
        EXPECT_EQ(m.h.biBitCount, 8);
        EXPECT_EQ(m.at(2, 2), 0u);
        EXPECT_EQ(m.at(12, 12), 255u);
        EXPECT_EQ(m.at(36, 36), 0u);
    }
}

TEST(EmfPlugin, ImportOfAnEnhancedMetafile) {
    for (bool openGl : {false, true}) {
        SCOPED_TRACE(openGl ? "with OpenGL records: played without OpenGL" : "plain");
        // Frame of 50 x 40 screen pixels: the screen's millimetres per pixel, in 0.01 mm.
        HDC screen = GetDC(nullptr);
        double mmX = GetDeviceCaps(screen, HORZSIZE) * 100.0 / GetDeviceCaps(screen, HORZRES);
        double mmY = GetDeviceCaps(screen, VERTSIZE) * 100.0 / GetDeviceCaps(screen, VERTRES);
        SIZEL device{GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
        SIZEL mm{GetDeviceCaps(screen, HORZSIZE), GetDeviceCaps(screen, VERTSIZE)};
        ReleaseDC(nullptr, screen);
        std::vector<uint8_t> e;
        // Adding 0.99 before the cut rounds up, so the frame does not fall short of the 50 x 40
        // pixels wanted.
        uint32_t fw = static_cast<uint32_t>(50 * mmX + 0.99), fh = static_cast<uint32_t>(40 * mmY + 0.99);
        // The 27 values make up the 108-byte header. Bounds are inclusive, hence 49 and 39 for 50
        // x 40 pixels, and the pixel format's size and offset are both zero.
        for (uint32_t v : {1u, 108u, 0u, 0u, 49u, 39u, 0u, 0u, fw, fh, ENHMETA_SIGNATURE, 0x10000u, 0u, 0u, 4u, 0u, 0u,
                           0u, uint32_t(device.cx), uint32_t(device.cy), uint32_t(mm.cx), uint32_t(mm.cy), 0u, 0u,
                           uint32_t(openGl), uint32_t(mm.cx * 1000), uint32_t(mm.cy * 1000)})
            put32(e, v);
        // Sizes here count bytes, unlike the words of a Windows metafile: the type is f[0], so
        // {37, 1} makes 4 + 2 x 4 = 12 bytes.
        auto rec = [&](std::vector<uint32_t> f) {
            put32(e, f[0]);
            put32(e, static_cast<uint32_t>(4 + f.size() * 4));
            for (std::size_t i = 1; i < f.size(); ++i)
                put32(e, f[i]);
        };
        rec({39, 1, BS_SOLID, 0x000000FF, 0});  // red brush
        rec({37, 1});
        // The high bit marks a stock object, which needs no create record.
        rec({37, 0x80000000u | NULL_PEN});
        rec({43, 10, 10, 30, 30});  // rectangle in reference pixels
        rec({14, 0, 16, 20});
        uint32_t n = static_cast<uint32_t>(e.size());
        // The file's total size stands at byte 48 of the header and is known once the end record
        // is written.
        std::memcpy(e.data() + 48, &n, 4);
        Session s(writeFile("pic.emf", e));
        EXPECT_EQ(qimImportProc(s.view, nullptr), 0);
        EXPECT_EQ(s.property(QPP_WIDTH), 50);
        EXPECT_EQ(s.property(QPP_HEIGHT), 40);
        QimLayer* layer = qimGetLayer(s.picture, 1);
        ASSERT_NE(layer, nullptr);
        Pixels px(layer);
        EXPECT_EQ(px.at(5, 5), 0x00E6E6E6u);
        EXPECT_EQ(px.at(15, 15), 0x00FF0000u);
        QimLayer* mask = nullptr;
        qimGetLayerProperty(layer, QLP_MASK, &mask, sizeof mask);
        ASSERT_NE(mask, nullptr);
        Pixels m(mask);
        EXPECT_EQ(m.at(5, 5), 0u);
        EXPECT_EQ(m.at(15, 15), 255u);
        // The answer belongs to the last render, which is the mask's. Only the header's flag asks
        // for OpenGL here; the file holds no OpenGL record.
        EXPECT_EQ(emf::lastRenderLackedPixelFormat(), openGl);
    }
}

TEST(EmfPlugin, ThumbnailSizes) {
    struct Case {
        int32_t w, h;
        LONG tw, th;
    };
    // 1000 x 130 is scaled by 160 / 1000, and the height of 20.8 is cut to 20, not rounded. 100 x
    // 240 is limited by its height, and 100 x 100 already fits and is not enlarged.
    const Case cases[] = {{400, 300, 160, 120}, {1000, 130, 160, 20}, {320, 100, 160, 50},
                          {100, 240, 50, 120},  {100, 100, 100, 100}};
    for (const Case& c : cases) {
        SIZE t = emf::thumbnailSize(c.w, c.h);
        EXPECT_EQ(t.cx, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(t.cy, c.th) << c.w << "x" << c.h;
    }
}

TEST(EmfPlugin, InformationRendersTheThumbnail) {
    // 1057 x 793 units at 254 per inch: a natural size of 400 x 300.
    std::string path = writeFile("big.wmf", squareOn(1000, {0, 0, 500, 1000}, 0xFF).bytes({0, 0, 1057, 793}, 254));
    Session s(path);
    EXPECT_EQ(qimInfoProc(s.view, nullptr), 0);
    EXPECT_EQ(s.property(QPP_WIDTH), 160);
    EXPECT_EQ(s.property(QPP_HEIGHT), 120);
    QimBlockInfo* thumb = nullptr;
    ASSERT_EQ(qimGetPictureProperty(s.picture, QPP_THUMB, &thumb, sizeof thumb), int32_t(sizeof thumb));
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->depth, 24u);
    EXPECT_EQ(thumb->rect.right, 160);
    EXPECT_EQ(thumb->rect.bottom, 120);
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(thumb + 1);
    // Top row first: the left half is red, the right half grey.
    EXPECT_EQ(rows[10 * 3 + 2], 255);
    EXPECT_EQ(rows[10 * 3 + 0], 0);
    EXPECT_EQ(rows[150 * 3], 0xE6);
    // The thumbnail belongs to the caller.
    qimSetPictureProperty(s.picture, QPP_THUMB, nullptr, 0);
    // The property was cleared first, so the picture no longer refers to the block when it is
    // deleted.
    qimDeleteBlock(thumb);
}

TEST(EmfPlugin, FailuresRaiseTheirCodes) {
    std::string notMetafile = writeFile("not.wmf", std::vector<uint8_t>(64, 7));
    Session bad(notMetafile);
    EXPECT_EQ(raised([&] { qimImportProc(bad.view, nullptr); }), QERR_NOMEMORY);
    EXPECT_EQ(raised([&] { qimInfoProc(bad.view, nullptr); }), QERR_NOMEMORY);
    // A failed import must not leave a half-made layer in the picture.
    EXPECT_EQ(qimGetLayer(bad.picture, 1), nullptr);
    Session missing("Z:/nowhere/at/all.emf");
    EXPECT_EQ(raised([&] { qimImportProc(missing.view, nullptr); }), QERR_NOMEMORY);
    Session empty("");
    EXPECT_EQ(raised([&] { qimImportProc(empty.view, nullptr); }), QERR_NOMEMORY);
    // A cut Windows metafile whose size field claims more than the file holds still loads.
    std::vector<uint8_t> cut = squareOn(100, {20, 20, 60, 60}, 0xFF).bytes({0, 0, 100, 100}, 254);
    // The last 8 bytes are the 6-byte end record and the rectangle's last parameter, so the
    // drawing record itself is cut too.
    cut.resize(cut.size() - 8);
    Session shortFile(writeFile("cut.wmf", cut));
    EXPECT_EQ(qimImportProc(shortFile.view, nullptr), 0);
    // Export refuses: it cannot write a metafile, so it must not report success.
    std::string path = writeFile("out.wmf", squareOn(100, {20, 20, 60, 60}, 0xFF).bytes({0, 0, 100, 100}, 254));
    Session out(path);
    EXPECT_EQ(raised([&] { qimExportProc(out.view, nullptr); }), QERR_FORMAT);
    EXPECT_EQ(raised([&] { qimImportProc(nullptr, nullptr); }), QERR_NOOBJECT);
}

}  // namespace
