/*
 * Checks text rendering through the DType engine: the font table, line layout, font fallback, the
 * setting that turns it on and the code mapping for symbol fonts. The fixture starts the engine
 * and supplies text objects; a render returns a mask the caller frees and leaves its details in a
 * shared record of the last render. The switch that sends text layers through the engine is
 * global, so tests that turn it on turn it off again.
 */
#include "project_engine/TextDType.h"

#include "DibTest.h"
#include "project_engine/TextLayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class TextDTypeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitDTypeEngine()); }
    void TearDown() override {
        for (HGLOBAL t : texts)
            OrloTextDelete(t);
    }
    // A locked text object in "Arial" at 24 points, left aligned.
    const OrloTextObject* object(const char* string, const char* face = "Arial") {
        // 24 points at 96 dpi are 24 * 96 / 72 = 32 pixels; the minus sign asks for character
        // height.
        LOGFONTA font{};
        font.lfHeight = -32;
        font.lfWeight = 400;
        std::strcpy(font.lfFaceName, face);
        HGLOBAL t = OrloTextNew(0, 0, string, 24, &font, 0);
        auto* o = static_cast<OrloTextObject*>(GlobalLock(t));
        // The old alignment bits are cleared before the new ones are set, and the other flags
        // survive.
        o->flags = (o->flags & ~kOrloTextAlignMask) | kOrloTextAlignLeft;
        GlobalUnlock(t);
        texts.push_back(t);
        // This lock is kept on purpose, so the returned pointer stays valid until TearDown deletes
        // the object.
        return static_cast<OrloTextObject*>(GlobalLock(t));
    }
    std::vector<HGLOBAL> texts;
};

TEST_F(TextDTypeTest, TableListsTheFontsFolderSorted) {
    const auto& table = GetTextFontTable();
    ASSERT_FALSE(table.empty());
    bool arial = false;
    for (size_t i = 0; i < table.size(); ++i) {
        if (i) {
            // Equal neighbours are allowed, since several files can share a family name.
            EXPECT_LE(lstrcmpiA(table[i - 1].family, table[i].family), 0);
        }
        // The family differs from the file name here, so a lookup by one cannot stand in for the
        // other.
        arial = arial || (lstrcmpiA(table[i].file, "arial.ttf") == 0 && std::strcmp(table[i].family, "Liberation Sans") == 0);
    }
    EXPECT_TRUE(arial);
    EXPECT_TRUE(InitDTypeEngine());  // once started it answers at once
}

TEST_F(TextDTypeTest, LinesOverlapByAFifthInABitmapOfBothHeights) {
    HGLOBAL empty = RenderTextDType(object(""), 0, 0);
    ASSERT_NE(empty, nullptr);
    // Copied now, because the next render overwrites the shared record.
    const int lineHeight = LastDTypeRender().lineHeight;
    EXPECT_EQ(LastDTypeRender().lines, 1);
    EXPECT_EQ(dibtest::size(empty).cy, lineHeight);
    GlobalFree(empty);

    HGLOBAL two = RenderTextDType(object("A\r\nB"), 0, 0);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(LastDTypeRender().lines, 2);
    EXPECT_EQ(dibtest::size(two).cy, 2 * lineHeight);
    // B's ink ends 0.8 of a line lower than A's would: the last fifth of the bitmap stays empty.
    const SIZE s = dibtest::size(two);
    // Stays at -1 when nothing is drawn, which fails the lower bound. With a line height of 40 the
    // second line starts at 32 and ends at 72 of 80 rows, so the last ink must lie between 32 and
    // 72.
    int lastInk = -1;
    for (int y = 0; y < s.cy; ++y)
        for (int x = 0; x < s.cx; ++x)
            if (dibtest::at(two, x, y))
                lastInk = y;
    EXPECT_GT(lastInk, lineHeight * 8 / 10);
    EXPECT_LT(lastInk, lineHeight * 18 / 10);
    GlobalFree(two);
}

TEST_F(TextDTypeTest, UntitledFallsBackToArial) {
    for (const char* face : {"Untitled", "@Untitled", "No Such Family"}) {
        HGLOBAL mask = RenderTextDType(object("Hello", face), 0, 0);
        ASSERT_NE(mask, nullptr) << face;
        EXPECT_STREQ(LastDTypeRender().file.c_str(), "arial.ttf") << face;
        EXPECT_FALSE(LastDTypeRender().symbolShift);
        GlobalFree(mask);
    }
}

TEST_F(TextDTypeTest, TheSettingSwitchesThePathOn) {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    // A full path matters: the profile functions look for a bare file name in the Windows
    // directory.
    const std::string set = std::string(temp) + "Folivra.set";
    WritePrivateProfileStringA("USER", "UseDType", "0", set.c_str());
    EXPECT_FALSE(UseDTypeFromSettings(set.c_str()));
    WritePrivateProfileStringA("USER", "UseDType", "1", set.c_str());
    EXPECT_TRUE(UseDTypeFromSettings(set.c_str()));
    EXPECT_TRUE(IsTextDTypePath());
    // Reading the setting also changed the global switch, so it is put back for the tests that
    // follow.
    SetTextDTypePath(false);
}

TEST(DTypeText, SymbolFontsMoveLatinCodesUnlessCjkIsPresent) {
    // Latin codes move up by 0xF000, so A goes from 0x41 to 0xF041, while the line break keeps its
    // codes.
    EXPECT_EQ(PrepareDTypeText(u"Ab\r\n", true), std::u16string(u"\xF041\xF062\r\n"));
    EXPECT_EQ(PrepareDTypeText(u"Ab", false), u"Ab");
    EXPECT_EQ(PrepareDTypeText(u"A\x4E2D", true), u"A\x4E2D");  // a CJK character keeps every code
    EXPECT_TRUE(DTypeTextHasCjk(u"\x3042"));
    EXPECT_FALSE(DTypeTextHasCjk(u"\xA0\x2FFF\xA000"));
}

TEST_F(TextDTypeTest, TextLayersRenderThroughTheEngine) {
    SetTextDTypePath(true);
    LOGFONTA font{};
    font.lfHeight = -32;
    std::strcpy(font.lfFaceName, "Arial");
    tagLAYER layer{};
    layer.text = OrloFieldFromHandle(OrloTextNew(0, 0, "Hi", 24, &font, RGB(0, 0, 200)));
    layer.type = ORLO_LAYER_TEXT;
    EXPECT_EQ(RenderTextLayer(&layer, 500), 1);
    SetTextDTypePath(false);
    // A mask exactly as high as the engine's last line shows that the layer really went through
    // it.
    EXPECT_EQ(dibtest::size(OrloHandleFromField(layer.mask)).cy, LastDTypeRender().lineHeight);
    EXPECT_EQ(dibtest::bitCount(OrloHandleFromField(layer.mask)), 8);
    GlobalFree(OrloHandleFromField(layer.image));
    GlobalFree(OrloHandleFromField(layer.mask));
    OrloTextDelete(OrloHandleFromField(layer.text));
}

}  // namespace
