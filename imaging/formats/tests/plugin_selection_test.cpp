// The scheduler picks the plug-ins of the dist folder by extension: the BMP,
// utility-library and JPEG plug-ins side by side, through qimImport and
// qimExport.
#include "qim/qimschdr.h"
// QimPluginInfo comes from the scheduler's header here.
#define QIM_PLUGIN_INFO_DEFINED
#include "bmp_builder.h"
#include "formats_test_util.h"

#include <gtest/gtest.h>

using namespace fmttest;

namespace {

// Channel 0 steps by 40 a column and channel 1 by 50 a row, kept to a byte: pixel (9, 5) is 360 -
// 256 = 104, then 250, then 90.
uint8_t tone(int x, int y, int c) { return uint8_t(c == 0 ? x * 40 : c == 1 ? y * 50 : 90); }

// Gives the code raised by qimImport, or 0 when nothing was raised. The path has to be set first
// because the call takes just the view.
uint32_t importVia(Session& s, const std::string& name) {
    s.setPath(name);
    return raised([&] { qimImport(s.view); });
}

}  // namespace

TEST(PluginSelection, ImportPicksAPluginByExtension) {
    bmptest::Bmp b;
    b.width = 3;
    b.height = 2;
    b.bits = 24;
    // Three pixels take 9 bytes, padded to 12 a row, and the bottom row comes first: 1, 2, 3 is
    // pixel (0, 1) and 17, 18, 19 is pixel (2, 0).
    b.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    const Bytes bmp = b.build();
    Bytes v5 = bmp;  // a 124-byte header: only the utility library reads it
    // The 40-byte header grows to 124: 84 zero bytes go in at 14 + 40 = 54, and the pixel offset
    // at byte 10 becomes 54 + 84 = 138, which still fits one byte.
    v5[14] = 124;
    v5.insert(v5.begin() + 54, 84, 0);
    v5[10] = uint8_t(v5[10] + 84);
    for (const char* name : {"a.bmp", "A.BMP", "a.bm"})
        writeFile(name, bmp);
    writeFile("v5.bmp", v5);
    writeFile("a.dib", bmp);
    writeFile("a.xyz", bmp);
    struct Case {
        const char* name;
        uint32_t code;
    };
    // The same bytes load as .bmp or .bm and are refused as .dib or .xyz, so the name decides
    // here, not the content.
    const Case cases[] = {{"a.bmp", 0}, {"A.BMP", 0}, {"a.bm", 0}, {"v5.bmp", 0}, {"a.dib", QERR_NOPLUGIN},
                          {"a.xyz", QERR_NOPLUGIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_EQ(importVia(s, c.name), c.code);
        if (c.code)
            continue;
        ASSERT_NE(s.layer(), nullptr);
        EXPECT_EQ(layerPixel(s.layer(), 0, 1), (Bytes{1, 2, 3}));
        EXPECT_EQ(layerPixel(s.layer(), 2, 0), (Bytes{17, 18, 19}));
    }
}

TEST(PluginSelection, ExportAndImportEachFamily) {
    for (const char* name : {"out.bmp", "out.png", "out.tif", "out.jpg", "out.vlf", "out.pcx"}) {
        SCOPED_TRACE(name);
        Session s;
        useLayer(s, makeLayer(10, 6, 24, tone), 24);
        ASSERT_EQ(raised([&] { qimExport(s.view, winPath(name).c_str()); }), 0u);
        Session back;
        ASSERT_EQ(importVia(back, name), 0u);
        ASSERT_NE(back.layer(), nullptr);
        EXPECT_EQ(layerInt(back.layer(), QLP_WIDTH), 10);
        EXPECT_EQ(layerInt(back.layer(), QLP_HEIGHT), 6);
        // JPEG is lossy, so its pixel values are not compared.
        if (std::string(name) != "out.jpg") {
            EXPECT_EQ(layerPixel(back.layer(), 9, 5), (Bytes{tone(9, 5, 0), tone(9, 5, 1), tone(9, 5, 2)}));
        }
        if (std::string(name) != "out.vlf" && haveTool("/usr/bin/identify")) {
            std::string shown;
            EXPECT_EQ(run("/usr/bin/identify '" + hostPath(name) + "'", &shown), 0) << shown;
        }
    }
    Session gif;
    useLayer(gif, makeLayer(4, 4, 24, tone), 24);
    ASSERT_EQ(raised([&] { qimExport(gif.view, winPath("g.gif").c_str()); }), 0u);
    Session in;
    EXPECT_EQ(importVia(in, "g.gif"), QERR_LAYOUT) << "GIF files are refused unless asked for";
}
