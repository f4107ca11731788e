/*
 * Checks how skin pictures are loaded from an archive and turned into button images and stretched
 * elements. Each test queues synthetic bitmaps in the fixture, which writes them as an archive
 * file, opens it and runs the loader. The lookups and drawing calls then read the shared skin
 * tables, and pixel colours tell which state was used. Those tables outlive a test, so the fixture
 * installs and empties them around each one.
 */
#include "project_engine/SkinElements.h"

#include "DibTest.h"
#include "project_engine/ProjectSkinTables.h"
#include "support/ModuleShell.h"
#include "support/SkinPackage.h"
#include "support/SkinTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The test program stands in for the module's resource library's fonts.
extern "C" LH_EXPORT LOGFONTA* ResLogFont(LOGFONTA* out, int) {
    // The index is ignored, so every font request gets the same 12 pixel Arial. Clearing the
    // structure first leaves the fields not set here at their defaults.
    std::memset(out, 0, sizeof *out);
    out->lfHeight = -12;
    out->lfWeight = FW_NORMAL;
    std::strcpy(out->lfFaceName, "Arial");
    return out;
}

namespace {

using dibtest::at;

// Red carries the state: 10, 50, 90, 130 for states 0 to 3. States above 6 would overflow the
// colour byte.
COLORREF stateColour(int s) { return RGB(10 + 40 * s, 20, 30); }

class ProjectSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseProjectSkinTables();
        ResLibrary::SetInstance(GetModuleHandleA(nullptr));
    }
    // Pictures are freed while the tables are still installed; only then are the module pointers
    // cleared.
    void TearDown() override {
        TheSkinImageTable().FreeAll();
        TheSkinStateTable().FreeAll();
        SetSkinModuleTables(nullptr);
        ResLibrary::SetInstance(nullptr);
    }
    // Takes over the handle: the whole memory block is copied into the entry and then freed.
    // Adding the same name again replaces the earlier entry.
    void add(const std::string& name, HGLOBAL dib) {
        std::vector<unsigned char> bytes(GlobalSize(dib));
        std::memcpy(bytes.data(), GlobalLock(dib), bytes.size());
        GlobalUnlock(dib);
        GlobalFree(dib);
        entries[name] = std::move(bytes);
    }
    // Queues a picture and a fully opaque mask for each state. Several states are numbered from 1,
    // as in checkbox1.bmp and checkbox1m.bmp; a single state has no number, as in linevert.bmp and
    // linevertm.bmp.
    void pair(const std::string& stem, int states, int w, int h) {
        for (int s = 0; s < states; ++s) {
            const std::string n = states > 1 ? stem + std::to_string(s + 1) : stem;
            add(n + ".bmp", dibtest::solid24(w, h, stateColour(s)));
            add(n + "m.bmp", dibtest::solid8(w, h, 255));
        }
    }
    // Writes the skin archive and loads the button images from it.
    int load() {
        // Layout: a 120 byte header with the entry count at 108, then one 268 byte record per
        // entry, then the data. Eight entries put the first data byte at 120 + 8 * 268 = 2264.
        std::vector<unsigned char> out(120 + entries.size() * 268, 0);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out[at + i] = static_cast<unsigned char>(v >> (8 * i));
        };
        put32(108, uint32_t(entries.size()));
        size_t i = 0;
        // A record holds the name at 0, the data offset at 260 and the size at 264. The offset has
        // to be taken before the data is appended, when the end of the buffer is where the data
        // will start. The name's closing zero comes from the initial fill.
        for (const auto& [name, data] : entries) {
            const size_t at = 120 + i++ * 268;
            std::memcpy(&out[at], name.c_str(), name.size());
            put32(at + 260, uint32_t(out.size()));
            put32(at + 264, uint32_t(data.size()));
            out.insert(out.end(), data.begin(), data.end());
        }
        // The LH_SANDBOX environment variable must be set. The file name is fixed, so each load
        // replaces the previous archive.
        const std::filesystem::path p = std::filesystem::path(std::getenv("LH_SANDBOX")) / "ui.ufz";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the archive is opened.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        SkinPackage archive(("Z:" + p.string()).c_str());
        SetOpenSkinArchive(&archive);
        const int loaded = LoadSkinButtonImages();
        // The archive is a local object, so the global pointer to it must be cleared before it
        // goes out of scope.
        SetOpenSkinArchive(nullptr);
        return loaded;
    }
    std::map<std::string, std::vector<unsigned char>> entries;
};

TEST_F(ProjectSkinTest, ButtonImagesStepDownToTheirLastState) {
    EXPECT_EQ(LoadSkinButtonImages(), 0);  // no archive open
    pair("checkbox", 3, 13, 13);
    pair("linevert", 1, 2, 30);
    ASSERT_EQ(load(), 1);
    // A state beyond the last picture shows the last one: id 25 has three, so state 5 gives index
    // 2, and id 0 has one, so state 3 gives index 0.
    struct Case {
        int id, state, shown;
    } cases[] = {{25, 5, 2}, {25, 1, 1}, {25, 0, 0}, {0, 3, 0}};
    for (const Case& c : cases) {
        ImagePair* p = GetSkinButtonImage(c.id, c.state);
        ASSERT_NE(p, nullptr) << c.id << "/" << c.state;
        EXPECT_EQ(at(p->image, 0, 0), stateColour(c.shown)) << c.id << "/" << c.state;
    }
    EXPECT_EQ(GetSkinButtonImage(26, 0), nullptr);  // not in the archive
    EXPECT_EQ(GetSkinButtonImage(49, 0), nullptr);
    EXPECT_EQ(GetSkinButtonImage(-1, 0), nullptr);
}

TEST_F(ProjectSkinTest, CompositeButtonsOnTheirElementsOrIcons) {
    pair("photo-", 3, 60, 24);
    // The fourth picture is there to be ignored: its red of 130 must not turn up for state 3.
    pair("AddClip_button-", 4, 70, 24);
    pair("checkbox", 3, 13, 13);
    ASSERT_EQ(load(), 1);
    // 45 and 46 sit on elements 24..26 / 27..29: image states 0, 1, 2, and 0 again for state 3.
    for (int id : {45, 46})
        for (int s = 0; s < 4; ++s) {
            ImagePair* p = GetSkinButtonImage(id, s);
            ASSERT_NE(p, nullptr) << id << "/" << s;
            EXPECT_EQ(at(p->image, 0, 0), stateColour(s == 3 ? 0 : s)) << id << "/" << s;
            EXPECT_EQ(at(p->mask, 0, 0), 255u);
            EXPECT_EQ(GetSkinButtonImage(id, s), p);  // built once and kept
        }
    // Measuring and building must agree on the width, which is never less than the 60 pixels of
    // the element's own picture.
    const SIZE measured = MeasureSkinButton(45, 0, 0);
    EXPECT_EQ(dibtest::size(GetSkinButtonImage(45, 0)->image).cx, measured.cx);
    EXPECT_GE(measured.cx, 60);
    // 47 and 48 have no element: the check box icon at the top-left on a clear pair.
    for (int id : {47, 48})
        for (int s = 0; s < 3; ++s) {
            ImagePair* p = GetSkinButtonImage(id, s);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(at(p->image, 0, 0), stateColour(s)) << id << "/" << s;
            // The far corner lies outside the 13 x 13 icon, so a zero there shows that the rest of
            // the pair stays transparent.
            const SIZE size = dibtest::size(p->mask);
            EXPECT_EQ(at(p->mask, size.cx - 1, size.cy - 1), 0u);
        }
    EXPECT_EQ(MeasureSkinButton(44, 0, 0).cx, 0);
}

TEST_F(ProjectSkinTest, ElementsDrawTheirImagesNineGrid) {
    pair("photo-", 3, 30, 20);
    ASSERT_EQ(load(), 1);
    int w = 0, h = 0;
    ASSERT_NE(GetSkinElementSize(&w, &h, 25), nullptr);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    RECT inner{}, box = {0, 0, 100, 40};
    // For element 26 the insets are 9 left, 4 top, 2 right and 0 bottom, so a 100 x 40 box ends at
    // 98 and 40.
    GetSkinInnerRect(&inner, &box, 26);
    EXPECT_EQ(inner.left, 9);
    EXPECT_EQ(inner.top, 4);
    EXPECT_EQ(inner.right, 98);
    EXPECT_EQ(inner.bottom, 40);
    ImagePair resized{};
    SIZE size = {80, 30};
    ASSERT_EQ(ResizeSkinElement(&resized, 24, &size), 1);
    EXPECT_EQ(dibtest::size(resized.image).cx, 80);
    EXPECT_EQ(at(resized.image, 79, 29), stateColour(0));
    // The resized pair belongs to the caller and is freed before the variable is used again.
    FreeImagePair(&resized);
    SIZE tooSmall = {10, 30};  // below the 8 + 5 side bands
    EXPECT_EQ(ResizeSkinElement(&resized, 24, &tooSmall), 0);
    HGLOBAL base = dibtest::solid24(120, 50, RGB(1, 1, 1));
    RECT r = {10, 10, 110, 40};
    // Returns a separate picture that the caller frees, while the in-place call below returns the
    // base handle itself.
    HGLOBAL drawn = DrawSkinElement(base, &r, 25);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(at(drawn, 50, 15), stateColour(1));
    GlobalFree(drawn);
    ASSERT_EQ(DrawSkinElementInPlace(base, &r, 26), base);
    EXPECT_EQ(at(base, 10, 10), stateColour(2));
    // One pixel left of the rectangle, to show that drawing stays within it.
    EXPECT_EQ(at(base, 9, 10), RGB(1, 1, 1));
    EXPECT_EQ(DrawSkinElement(base, &r, 33), nullptr);
    EXPECT_EQ(GetSkinElementImage(-1), nullptr);
    GlobalFree(base);
}

}  // namespace
