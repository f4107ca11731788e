// The layout reader and the image code: what a layout may say, what it is
// refused for, nine-slice drawing and BMP reading.
#include "Layout.h"
#include "Pixmap.h"

#include <gtest/gtest.h>

namespace {

// Feeds markup strings to the layout parser, and small pixmaps and byte buffers to the drawing and
// BMP code, then checks what comes back in memory. A parse gives either a layout or an error text,
// so the tests check the result before they look inside it. Name clashes and the list of image
// files are worked out afterwards, from a layout that has already parsed. The pixmap tests share
// no state with the layout tests.
std::string skin(const std::string& body) { return "<skin>" + body + "</skin>"; }

}  // namespace

TEST(TrlLayout, ReadsScreensControlsImagesAndFlags) {
    std::string error;
    auto l = trl::parseLayout(skin(R"(<screen name="s" width="100" height="50" color="#102030">
        <button name="b" rect="1,2,30,22" caption="Go" flags="default disabled" color="#FF0000" tab="2">
          <image state="hover" file="h.bmp" slice="1,2,3,4"/></button>
        <radio name="r" rect="0,0,10,10" group="g"/>
        <scrollbar name="sc" rect="0,0,10,100" orientation="horizontal" button-length="8" thumb-length="5">
          <dec file="d.bmp"/><thumb state="pressed" file="t.bmp"/></scrollbar>
      </screen>)"),
                              error);
    ASSERT_TRUE(l) << error;
    // The screen is declared as "s" and looked up as "S": names match without regard to case.
    const trl::ScreenDef* s = l->findScreen("S");
    ASSERT_NE(s, nullptr);
    // Markup colours are written red first, but the parsed value keeps red in the low byte as a
    // COLORREF does: #102030 becomes 0x302010, and #FF0000 below becomes 0x0000FF.
    EXPECT_EQ(*s->colour, 0x302010u);
    ASSERT_EQ(s->controls.size(), 3u);
    const auto& b = s->controls[0];
    EXPECT_EQ(b.kind, trl::Kind::Button);
    // A rect is left, top, right, bottom, so the third number of "1,2,30,22" is the right edge and
    // not a width.
    EXPECT_EQ(b.rect.right, 30);
    EXPECT_TRUE(b.isDefault && b.disabled);
    EXPECT_EQ(*b.text[0], 0x0000FFu);
    EXPECT_EQ(b.images[trl::SlotHover].file, "h.bmp");
    EXPECT_EQ(b.images[trl::SlotHover].slice.bottom, 4);
    EXPECT_EQ(s->controls[1].group, "g");
    EXPECT_FALSE(s->controls[2].scroll.vertical);
    EXPECT_EQ(s->controls[2].scroll.thumbPressed.file, "t.bmp");
    // The files are listed in the order the layout mentions them: the button's, then the scroll
    // bar's dec and thumb.
    auto images = trl::referencedImages(*l);
    EXPECT_EQ(images, (std::vector<std::string>{"h.bmp", "d.bmp", "t.bmp"}));
}

TEST(TrlLayout, RefusesMalformedLayoutsWithAMessageNamingTheElement) {
    // The second field is a piece of text that the error must contain. It may be an attribute, a
    // rejected value or the expected root element.
    struct Case {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"<skin><screen name='s' width='10' height='10'><button name='b' rect='1,2,3'/></screen></skin>", "rect"},
        {"<skin><screen name='s' width='10' height='10'><button name='b' rect='5,5,1,1'/></screen></skin>", "right"},
        {"<skin><screen name='s' width='0' height='10'/></skin>", "width"},
        {"<skin><screen width='10' height='10'/></skin>", "name"},
        {"<skin><screen name='s' width='10' height='10'><static rect='0,0,1,1'/></screen></skin>", "name"},
        {"<skin><screen name='s' width='10' height='10'><slider name='x' rect='0,0,1,1'/></screen></skin>", "kind"},
        {"<skin><screen name='s' width='10' height='10'><button name='b' rect='0,0,1,1' flags='shiny'/></screen></skin>",
         "shiny"},
        {"<skin><screen name='s' width='10' height='10' color='red'/></skin>", "colour"},
        {"<skin><screen name='s' width='10' height='10'><button name='b' rect='0,0,1,1'><image state='odd' file='a'/></button></screen></skin>",
         "odd"},
        {"<skin><screen name='s' width='99999' height='10'/></skin>", "range"},
        {"<panel/>", "<skin>"},
        {"<skin><screen name='s'", "XML"},
        {"", "XML"},
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(trl::parseLayout(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(TrlLayout, AControlMayBeNamedEmptyOnPurpose) {
    std::string error;
    auto l = trl::parseLayout(skin(R"(<screen name="s" width="10" height="10">
        <static name="" rect="0,0,5,5" caption="Maximize"/></screen>)"),
                              error);
    ASSERT_TRUE(l) << error;
    // An explicit empty name passes both the parser and the name check, whereas the table above
    // has a control with no name attribute at all being refused.
    EXPECT_TRUE(trl::checkNames(*l).empty());
}

TEST(TrlLayout, NamesMustBeUniqueInAScreenIncludingPartNames) {
    std::string error;
    // A scroll bar or combo also claims the names of its parts: "bar" takes bar_dec, which clashes
    // with BAR_dec, and "c" takes c_list. Screens "b" and "B" clash too, but "x" may appear in
    // both because control names only compete within one screen.
    auto l = trl::parseLayout(skin(R"(<screen name="a" width="10" height="10">
        <scrollbar name="bar" rect="0,0,1,1"/><button name="BAR_dec" rect="0,0,1,1"/>
        <combo name="c" rect="0,0,1,1"/><static name="c_list" rect="0,0,1,1"/></screen>
      <screen name="b" width="10" height="10"><button name="x" rect="0,0,1,1"/></screen>
      <screen name="B" width="10" height="10"><button name="x" rect="0,0,1,1"/></screen>)"),
                              error);
    // Duplicate names do not fail the parse; they are reported only by checkNames.
    ASSERT_TRUE(l) << error;
    auto problems = trl::checkNames(*l);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("BAR_dec"), std::string::npos);
    EXPECT_NE(problems[1].find("c_list"), std::string::npos);
    EXPECT_NE(problems[2].find("declared twice"), std::string::npos);
}

TEST(TrlPixmap, NineSliceKeepsCornersAndStretchesEdgesAndCentre) {
    // 5x5 source: corner pixels red, edges green, centre blue, with 2-pixel margins.
    trl::Pixmap src(5, 5, 0xFF0000FFu);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // Only index 2 lies between the two margins, so both flags true is a corner, one true
            // an edge, and neither the centre.
            bool ex = x != 2, ey = y != 2;
            src.at(x, y) = ex && ey ? 0xFFFF0000u : (ex || ey ? 0xFF00FF00u : 0xFF0000FFu);
        }
    trl::Pixmap dst(20, 12, 0);
    // With margins of 2 the corners cover columns 0-1 and 18-19 and rows 0-1 and 10-11. The probes
    // at 2,2 and 17,9 are the outermost centre pixels, so a margin scaled by mistake shows up
    // there.
    trl::drawNineSlice(dst, 0, 0, 20, 12, src, {2, 2, 2, 2});
    struct Probe {
        int x, y;
        uint32_t want;
    } probes[] = {{0, 0, 0xFFFF0000u},  {1, 1, 0xFFFF0000u},  {18, 10, 0xFFFF0000u}, {19, 11, 0xFFFF0000u},
                  {10, 0, 0xFF00FF00u}, {0, 6, 0xFF00FF00u},  {19, 6, 0xFF00FF00u},  {10, 11, 0xFF00FF00u},
                  {2, 2, 0xFF0000FFu},  {10, 6, 0xFF0000FFu}, {17, 9, 0xFF0000FFu}};
    for (auto& p : probes) EXPECT_EQ(dst.at(p.x, p.y), p.want) << p.x << "," << p.y;
    // Margins wider than the target shrink instead of overlapping.
    trl::Pixmap tiny(3, 3, 0);
    // Left and right margins need 2 + 2 = 4 pixels but only 3 exist, and the same holds for the
    // height.
    trl::drawNineSlice(tiny, 0, 0, 3, 3, src, {2, 2, 2, 2});
    EXPECT_EQ(tiny.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(tiny.at(2, 2), 0xFFFF0000u);
}

TEST(TrlPixmap, BmpRoundTripsAndDamagedFilesAreRefused) {
    trl::Pixmap p(3, 2);
    p.at(0, 0) = 0xFF112233u;
    // This pixel is in the opposite corner from the first, so a flipped or mirrored round trip
    // fails. Its alpha of 0x80 must survive as well.
    p.at(2, 1) = 0x80445566u;
    auto bytes = trl::encodeBmp(p);
    auto back = trl::decodeBmp(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at(0, 0), 0xFF112233u);
    EXPECT_EQ(back->at(2, 1), 0x80445566u);
    // Truncated pixel data, a width past the limit, a bad signature, a tiny file.
    auto cut = bytes;
    cut.resize(bytes.size() - 1);
    EXPECT_FALSE(trl::decodeBmp(cut.data(), cut.size()));
    auto wide = bytes;
    // A BMP header holds its width as a little-endian number at byte 18. Setting the two low bytes
    // turns 3 into 0xFFFF, or 65535.
    wide[18] = 0xFF;
    wide[19] = 0xFF;
    EXPECT_FALSE(trl::decodeBmp(wide.data(), wide.size()));
    auto sig = bytes;
    sig[0] = 'X';
    EXPECT_FALSE(trl::decodeBmp(sig.data(), sig.size()));
    // Twenty bytes end inside the headers, before any pixel data.
    EXPECT_FALSE(trl::decodeBmp(bytes.data(), 20));
    // A 32-bit file with no alpha at all is opaque.
    trl::Pixmap q(1, 1, 0x00ABCDEFu);
    auto qb = trl::encodeBmp(q);
    EXPECT_EQ(trl::decodeBmp(qb.data(), qb.size())->at(0, 0), 0xFFABCDEFu);
}
