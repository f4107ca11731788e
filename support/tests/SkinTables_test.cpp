/*
 * Builds a skin archive out of small in-memory pictures, loads the skin tables from it and checks
 * what they hand back. A test first fills a map of named pictures and may then spoil or drop some
 * of them. It next writes the map to disk and loads the image and state tables in one step, and
 * after that it asks for pictures, composed buttons, layout parts or window regions. The tables
 * are shared by the whole process, so the fixture installs the module's tables before a test and
 * empties them afterwards. Each picture state has its own colour, so reading a single pixel tells
 * which picture a lookup chose.
 */
#include "support/SkinTables.h"

#include "CreateSkinTables.h"
#include "DibTest.h"
#include "support/ModuleShell.h"
#include "support/SkinPackage.h"
#include "support/UiSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The test program stands in for the module's resource library: font 0 is
// plain, font 1 bold.
extern "C" LH_EXPORT LOGFONTA* ResLogFont(LOGFONTA* out, int index) {
    // Clearing the structure first leaves the fields not set below at zero instead of stack
    // garbage, since callers pass an uninitialised LOGFONTA.
    std::memset(out, 0, sizeof *out);
    out->lfHeight = -12;
    out->lfWeight = index == 1 ? FW_BOLD : FW_NORMAL;
    std::strcpy(out->lfFaceName, "Arial");
    return out;
}

namespace {

using dibtest::at;

namespace fs = std::filesystem;

// Takes over the DIB: the block is copied and then freed, so the caller must not use the handle
// afterwards.
std::vector<unsigned char> bytesOf(HGLOBAL dib) {
    std::vector<unsigned char> out(GlobalSize(dib));
    std::memcpy(out.data(), GlobalLock(dib), out.size());
    GlobalUnlock(dib);
    GlobalFree(dib);
    return out;
}

// Colour of state s of a picture, so a test sees which one it got.
COLORREF stateColour(int s) { return RGB(10 + 40 * s, 20, 30); }

// Owns the pictures of one test and the process-wide settings the tables depend on. A test changes
// the pictures before it calls load(), because the archive is written at that moment.
class SkinTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSkinModuleTables(&CreateModuleSkinTables());
        // The null module handle means the running program itself, which is where the ResLogFont
        // exported above is found.
        ResLibrary::SetInstance(GetModuleHandleA(nullptr));
        SetModuleTextOffset(0);
    }
    // The tables outlive the fixture, so without the two FreeAll calls the next test would start
    // with this one's pictures.
    void TearDown() override {
        TheSkinImageTable().FreeAll();
        TheSkinStateTable().FreeAll();
        SetSkinModuleTables(nullptr);
        ResLibrary::SetInstance(nullptr);
    }

    void picture(const std::string& name, int w, int h, COLORREF c) { entries[name] = bytesOf(dibtest::solid24(w, h, c)); }
    void mask(const std::string& name, int w, int h, BYTE v = 255) { entries[name] = bytesOf(dibtest::solid8(w, h, v)); }
    // Adds a picture and its mask for each state. File numbers start at 1 while states start at 0:
    // "apply" with 3 states gives apply1.bmp and apply1m.bmp up to apply3.bmp and apply3m.bmp. A
    // single state has no number: fill-gra.bmp and fill-gram.bmp.
    void pair(const std::string& stem, int states, int w, int h) {
        for (int s = 0; s < states; ++s) {
            std::string n = states > 1 ? stem + std::to_string(s + 1) : stem;
            picture(n + ".bmp", w, h, stateColour(s));
            mask(n + "m.bmp", w, h);
        }
    }

    // The usual skin: every picture the tests look at.
    void standardSkin() {
        pair("apply", 3, 24, 20);
        pair("textnew", 4, 30, 22);
        pair("Checkbox", 3, 13, 13);
        pair("radiobutton", 3, 12, 12);
        pair("EffectIcon", 4, 16, 16);
        pair("fill-gra", 1, 20, 10);
        picture("fileablum.bmp", 5, 5, RGB(1, 2, 3));
        // RGB keeps the low byte of each channel, so red wraps for the later pictures: state 9
        // gives 10 + 360 = 370, stored as 114. The ten colours still differ from each other.
        for (int s = 0; s < 10; ++s)
            picture("Pastel" + std::to_string(s + 1) + ".bmp", 4, 4, stateColour(s));
        picture("pimmsgmask.bmp", 6, 6, RGB(9, 9, 9));
        for (int s = 0; s < 3; ++s)
            picture("dialogbutton" + std::to_string(s + 1) + ".bmp", 30, 24, stateColour(s));
        // An 8-bit region picture whose corner pixels are clear.
        entries["DialogRgn.bmp"] = bytesOf(dibtest::make(24, 24, 8, [](int x, int y) {
            return DWORD((x < 2 && y < 2) ? 0 : 255);
        }));
    }

    // Writes the archive and loads both tables from it.
    int load() {
        // The archive is a 120-byte header with the entry count at 108, then one 268-byte record
        // per entry, then the picture data. With two entries the records start at 120 and 388 and
        // the data at 656. The zero fill also terminates the names copied in below.
        std::vector<unsigned char> out(120 + entries.size() * 268, 0);
        // Stores a 32-bit number with its lowest byte first. It indexes the vector on each call,
        // so it keeps working after an insert has moved the storage.
        auto put32 = [&](std::size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
        };
        put32(108, uint32_t(entries.size()));
        std::size_t i = 0;
        for (const auto& [name, data] : entries) {
            std::size_t at = 120 + i++ * 268;
            std::memcpy(&out[at], name.c_str(), name.size());
            // The current end of the buffer is where this entry's data will land, so the offset
            // has to be taken before the insert below.
            put32(at + 260, uint32_t(out.size()));
            put32(at + 264, uint32_t(data.size()));
            out.insert(out.end(), data.begin(), data.end());
        }
        fs::path p = fs::path(std::getenv("LH_SANDBOX")) / "ui.ufz";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the package opens it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
        SkinPackage archive(("Z:" + p.string()).c_str());
        // The tables read from whichever archive is set here. The package is a local object, so
        // the pointer is cleared again before it goes out of scope.
        SetOpenSkinArchive(&archive);
        // Only the image table's result is returned; the state table's result is dropped.
        int loaded = TheSkinImageTable().LoadAll();
        TheSkinStateTable().LoadAll();
        SetOpenSkinArchive(nullptr);
        return loaded;
    }

    // Keyed by file name, so adding a name twice replaces the picture, and the records are written
    // in name order.
    std::map<std::string, std::vector<unsigned char>> entries;
};

TEST_F(SkinTablesTest, WithoutAnArchiveNothingLoads) {
    EXPECT_EQ(TheSkinImageTable().LoadAll(), 0);
    EXPECT_EQ(TheSkinStateTable().LoadAll(), 0);
    // Stops at 92: the tests below show ids such as 93, 97 and 99 being composed at lookup rather
    // than read from the archive.
    for (int id = 0; id < 93; ++id)
        EXPECT_EQ(TheSkinImageTable().Find(id, 0), nullptr) << id;
    for (int e = 0; e < 20; ++e)
        EXPECT_EQ(TheSkinStateTable().Find(e, 0), nullptr) << e;
}

TEST_F(SkinTablesTest, FindClampsTheStateAndFallsBackToLowerStates) {
    standardSkin();
    ASSERT_EQ(load(), 1);
    SkinImageTable& t = TheSkinImageTable();
    struct Case {
        int id, state;
        COLORREF colour;
    };
    // Id 0 has three states, so a request for 7 ends at 2 and one for -3 at 0. Id 74 answers state
    // 2 with its state 0 picture.
    for (const Case& c : {Case{0, 0, stateColour(0)}, Case{0, 2, stateColour(2)}, Case{0, 7, stateColour(2)},
                          Case{0, -3, stateColour(0)}, Case{28, 3, stateColour(3)}, Case{74, 2, stateColour(0)}}) {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.state));
        ImagePair* p = t.Find(c.id, c.state);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(at(p->image, 0, 0), c.colour);
    }
    EXPECT_EQ(t.Find(0, 5), t.Find(0, 2));  // the table keeps one pair per state
    EXPECT_EQ(t.Find(7, 0), nullptr);       // not in the archive
    EXPECT_EQ(t.Find(-1, 0), nullptr);
    EXPECT_EQ(t.Find(103, 0), nullptr);
}

TEST_F(SkinTablesTest, AMissingMaskFallsBackToTheStateBelow) {
    standardSkin();
    // The picture apply3.bmp stays, but without its mask state 2 is not used. The request for 7 is
    // clamped to 2 and then steps down to state 1.
    entries.erase("apply3m.bmp");
    load();
    ImagePair* p = TheSkinImageTable().Find(0, 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(at(p->image, 0, 0), stateColour(1));
}

TEST_F(SkinTablesTest, BrokenPicturesInTheArchiveCountAsMissing) {
    standardSkin();
    // The header claims more rows than the entry holds.
    auto& bytes = entries["apply2.bmp"];
    // A row of 24 pixels takes 72 bytes, so the entry holds 1440 bytes for its 20 rows while 40
    // rows would need 2880. The pair survives through its mask and has a null image, so there is
    // no step down to state 0.
    reinterpret_cast<BITMAPINFOHEADER*>(bytes.data())->biHeight = 40;
    // 30 bytes is less than the 40-byte bitmap header.
    entries["fileablum.bmp"].resize(30);
    load();
    ASSERT_NE(TheSkinImageTable().Find(0, 1), nullptr);  // the mask is sound
    EXPECT_EQ(TheSkinImageTable().Find(0, 1)->image, nullptr);
    EXPECT_EQ(TheSkinStateTable().Find(0, 0), nullptr);
}

// Nothing is loaded here: the counts come from the module's tables, not from the pictures present.
// Ids outside the table count 0.
TEST_F(SkinTablesTest, StateCounts) {
    SkinImageTable& t = TheSkinImageTable();
    struct Case {
        int id, count;
    };
    for (const Case& c : {Case{0, 3}, Case{28, 4}, Case{30, 3}, Case{99, 3}, Case{100, 3}, Case{94, 4}, Case{93, 3},
                          Case{97, 3}, Case{103, 0}, Case{-1, 0}}) {
        EXPECT_EQ(t.GetStateCount(c.id), c.count) << c.id;
    }
}

TEST_F(SkinTablesTest, MeasureButtonKeepsItsFirstAnswer) {
    standardSkin();
    load();
    SkinImageTable& t = TheSkinImageTable();
    LOGFONTA bold;
    ResLogFont(&bold, 1);
    int cw = 0, ch = 0;
    COrloExtention::GetStringSize("Apply", &bold, &cw, &ch, -1);
    // An empty caption would make the width check below pass on the frame alone.
    ASSERT_GT(cw, 0);
    SIZE first = t.MeasureButton(93, 10, 10);
    // Caption plus the frame's left and right content margins; at least the frame.
    EXPECT_EQ(first.cx, std::max(24, cw + 12));
    // The 12 and 10 match the margins ButtonLayoutParts finds for part 0: 6 + 6 across and 4 + 6
    // down. The requested 10 x 10 is too small to matter.
    EXPECT_EQ(first.cy, std::max(20, ch + 10));
    SIZE second = t.MeasureButton(93, 300, 300);
    EXPECT_EQ(second.cx, first.cx);
    EXPECT_EQ(second.cy, first.cy);
    // The first request for this id is larger than its content needs, so the request itself
    // becomes the size.
    SIZE wide = t.MeasureButton(96, 300, 40);
    EXPECT_EQ(wide.cx, 300);
    EXPECT_EQ(wide.cy, 40);
    EXPECT_EQ(t.MeasureButton(5, 10, 10).cx, 0);  // not a composite button
}

TEST_F(SkinTablesTest, CompositeButtonOnItsFrameWithItsCaption) {
    standardSkin();
    load();
    SkinImageTable& t = TheSkinImageTable();
    SIZE size = t.MeasureButton(93, 80, 20);
    ImagePair* built = t.Find(93, 0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(dibtest::size(built->image).cx, size.cx);
    EXPECT_EQ(dibtest::size(built->mask).cy, size.cy);
    EXPECT_EQ(t.Find(93, 0), built);  // built once
    EXPECT_EQ(at(built->image, 0, 0), stateColour(0));  // the frame
    // Counts pixels of the caption's colour over the whole button, so the check does not depend on
    // glyph shapes or on where the text sits. A COLORREF has red in its low byte: red 5E, green
    // 61, blue 6B.
    int caption = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            if (at(built->image, x, y) == COLORREF(0x6B615E))
                ++caption;
    EXPECT_GT(caption, 0);
    ImagePair* pressed = t.Find(93, 2);
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(at(pressed->image, 0, 0), stateColour(2));
    // State 3 has no part: a plain white pair with the caption on it.
    ImagePair* none = t.Find(93, 3);
    // A composed button does not clamp its state: id 93 counts three states, yet state 3 gets a
    // pair of its own instead of that of state 2.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(at(none->image, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(at(none->mask, 0, 0), 0u);
}

TEST_F(SkinTablesTest, CompositeButtonWithoutFrameCarriesItsIconAtTheTop) {
    standardSkin();
    load();
    SkinImageTable& t = TheSkinImageTable();
    SIZE size = t.MeasureButton(97, 60, 30);
    EXPECT_EQ(size.cy, 30);
    ImagePair* built = t.Find(97, 1);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(at(built->image, 0, 0), stateColour(1));  // Checkbox2 at the top-left
    // The icon is 13 x 13, so 12,12 is its last opaque pixel, while row 20 lies below it and stays
    // clear.
    EXPECT_EQ(at(built->mask, 12, 12), 255u);
    EXPECT_EQ(at(built->mask, 0, 20), 0u);
    // Ids 99 and 100 put image 30 before their icon, 4 pixels apart.
    ImagePair* grad = t.Find(99, 0);
    ASSERT_NE(grad, nullptr);
    EXPECT_EQ(at(grad->image, 0, 0), stateColour(0));
    // The first picture is 12 pixels wide and covers columns 0 to 11. The gap takes 12 to 15, so
    // the icon begins at 16.
    EXPECT_EQ(at(grad->mask, 13, 0), 0u);
    EXPECT_EQ(at(grad->mask, 16, 0), 255u);
}

TEST_F(SkinTablesTest, FreeAllDropsImagesButKeepsSizes) {
    standardSkin();
    load();
    SkinImageTable& t = TheSkinImageTable();
    SIZE size = t.MeasureButton(93, 0, 0);
    ASSERT_NE(t.Find(93, 0), nullptr);
    t.FreeAll();
    EXPECT_EQ(t.Find(0, 0), nullptr);
    // The width measured before FreeAll still wins over the new request for 500.
    EXPECT_EQ(t.MeasureButton(93, 500, 500).cx, size.cx);
    // Returns the previous value, so the second call both checks that 0 was stored and puts 1 back
    // for later tests.
    EXPECT_EQ(t.SetStyleFlag(0), 1);
    EXPECT_EQ(t.SetStyleFlag(1), 0);
}

TEST_F(SkinTablesTest, ModuleDetachFreesTheImages) {
    standardSkin();
    load();
    SupportModuleAttach();
    // Attaching must leave loaded pictures in place; otherwise the null results after the detach
    // would prove nothing.
    ASSERT_NE(TheSkinImageTable().Find(0, 0), nullptr);
    ASSERT_NE(TheSkinStateTable().Find(0, 0), nullptr);
    SupportModuleDetach();
    EXPECT_EQ(TheSkinImageTable().Find(0, 0), nullptr);
    EXPECT_EQ(TheSkinStateTable().Find(0, 0), nullptr);
}

TEST_F(SkinTablesTest, ButtonLayoutParts) {
    standardSkin();
    load();
    SkinButtonLayout& b = TheSkinButtonLayout();
    RECT in = {0, 0, 100, 50}, out = {-1, -1, -1, -1};
    b.GetContentRect(&out, &in, 0);
    EXPECT_EQ(out.left, 6);
    EXPECT_EQ(out.top, 4);
    EXPECT_EQ(out.right, 94);
    EXPECT_EQ(out.bottom, 44);
    // The content of part 2 sits one pixel further right and down than that of part 0.
    b.GetContentRect(&out, &in, 2);
    EXPECT_EQ(out.left, 7);
    EXPECT_EQ(out.top, 5);
    RECT untouched = {1, 2, 3, 4};
    b.GetContentRect(&untouched, &in, 52);
    EXPECT_EQ(untouched.left, 1);
    int w = 0, h = 0;
    b.GetImageSize(&w, &h, 40);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 22);
    EXPECT_EQ(b.GetPartPair(40), TheSkinImageTable().Find(28, 1));
    EXPECT_EQ(b.GetPartPair(-1), nullptr);

    SIZE size = {50, 40};
    // The caller owns the resized bitmap, and likewise the one from RenderPart below.
    // DrawPartStretched instead returns the destination it was given.
    HGLOBAL big = b.ResizePartImage(0, &size, 0);
    EXPECT_EQ(dibtest::size(big).cx, 50);
    GlobalFree(big);
    HGLOBAL dst = dibtest::solid24(60, 50, RGB(0, 0, 0));
    RECT where = {5, 5, 55, 45};
    EXPECT_EQ(b.DrawPartStretched(dst, &where, 1), dst);
    EXPECT_EQ(at(dst, 5, 5), stateColour(1));
    EXPECT_EQ(at(dst, 4, 5), RGB(0, 0, 0));
    EXPECT_EQ(b.DrawPartStretched(dst, &where, 44), dst);  // no picture: dst as it was
    HGLOBAL rendered = b.RenderPart(dst, &where, 0);
    // The result starts at the rectangle's corner: its pixel 0,0 shows the part, although dst is
    // black at 0,0.
    EXPECT_EQ(at(rendered, 0, 0), stateColour(0));
    GlobalFree(rendered);
    GlobalFree(dst);
}

// A part whose top band (5 rows) differs from its bottom band (2 rows): rendered,
// drawn in place and resized, each keeps the same bands at the same edges.
TEST_F(SkinTablesTest, PartBandsKeepTheirEdgesInEveryDrawing) {
    static const SkinNameRecord images[] = {{"band", 1}};
    // In the first group of numbers the bottom band of 2 rows comes second and the top band of 5
    // rows last.
    static const SkinPartRow parts[] = {{0, 0, {0, 2, 0, 5}, {0, 0, 0, 0}}};
    // Static because TearDown runs after this body's locals are gone and the tables are still
    // installed then.
    static const SkinModuleTables tables{images, 1, parts, 1, nullptr, 0, nullptr, 0,
                                         nullptr, 0, nullptr, 0, nullptr, 0};
    SetSkinModuleTables(&tables);
    // Row y of the picture carries y in its green.
    entries["band.bmp"] = bytesOf(dibtest::make(10, 10, 24, [](int, int y) { return DWORD(RGB(0, y, 7)); }));
    mask("bandm.bmp", 10, 10);
    load();
    auto rows = [](HGLOBAL dib) {
        std::vector<int> out;
        for (int y = 0; y < dibtest::size(dib).cy; ++y)
            out.push_back(GetGValue(at(dib, 0, y)));
        return out;
    };
    // Of the 16 rows, the first 5 and the last 2 are copied unscaled. The 3 source rows between
    // them, 5 to 7, fill the remaining 9 rows, three times each.
    const std::vector<int> expected{0, 1, 2, 3, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 9};
    SkinButtonLayout& b = TheSkinButtonLayout();
    HGLOBAL background = dibtest::solid24(10, 16, RGB(255, 0, 0));
    RECT whole = {0, 0, 10, 16};
    // Comes before DrawPartStretched, which paints over the same background.
    HGLOBAL rendered = b.RenderPart(background, &whole, 0);
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(rows(rendered), expected) << "RenderPart";
    ASSERT_EQ(b.DrawPartStretched(background, &whole, 0), background);
    EXPECT_EQ(rows(background), expected) << "DrawPartStretched";
    SIZE size = {10, 16};
    HGLOBAL resized = b.ResizePartImage(0, &size, 0);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(rows(resized), expected) << "ResizePartImage";
    GlobalFree(rendered);
    GlobalFree(resized);
    GlobalFree(background);
}

TEST_F(SkinTablesTest, StateTableNamesAndItems) {
    standardSkin();
    load();
    SkinStateTable& s = TheSkinStateTable();
    EXPECT_EQ(at(s.Find(0, 0), 0, 0), RGB(1, 2, 3));                // fileablum.bmp
    // State 12 is clamped to 9, the last of the ten pictures.
    EXPECT_EQ(at(s.Find(6, 12), 0, 0), stateColour(9));             // Pastel10.bmp
    EXPECT_EQ(at(s.Find(12, 0), 0, 0), RGB(9, 9, 9));               // pimmsgmask.bmp as named
    EXPECT_EQ(s.Find(25, 0), nullptr);
    SIZE size = s.MeasureItem(20, 70, 10);
    EXPECT_EQ(size.cx, 70);
    // The height comes from the 30 x 24 button picture, which is taller than the requested 10; the
    // requested width of 70 exceeds its 30.
    EXPECT_EQ(size.cy, 24);
    HGLOBAL item = s.Find(20, 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(dibtest::size(item).cx, 70);
    EXPECT_EQ(at(item, 0, 0), stateColour(1));
    EXPECT_EQ(s.Find(20, 1), item);
}

TEST_F(SkinTablesTest, RegionTableShapesWindows) {
    standardSkin();
    load();
    SkinRegionTable& r = TheSkinRegionTable();
    int w = 0, h = 0;
    r.GetPartImageSize(&w, &h, 14);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 24);
    SIZE size = {60, 40};
    HRGN rgn = r.CreateRegion(14, &size);
    ASSERT_NE(rgn, nullptr);
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));  // the clear corner stays clear
    // The corner keeps its 2 pixels. Plain scaling from 24 to 60 would widen it to 5 and leave
    // this point outside.
    EXPECT_TRUE(PtInRegion(rgn, 2, 0));
    EXPECT_TRUE(PtInRegion(rgn, 59, 39));
    RECT box;
    GetRgnBox(rgn, &box);
    EXPECT_EQ(box.right, 60);
    EXPECT_EQ(box.bottom, 40);
    DeleteObject(rgn);
    EXPECT_EQ(r.CreateRegion(13, &size), nullptr);  // no picture for entry 1
    EXPECT_EQ(r.ResizePart(18, &size), nullptr);
}

}  // namespace
