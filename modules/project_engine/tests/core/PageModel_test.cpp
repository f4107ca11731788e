/*
 * Checks the page model on small pages built in memory: how layer names split into fields, how
 * slots are found by number, how layers go in and out, which layers may be selected, and how names
 * and pictures are normalised or transformed. Index 0 is the top layer, and the order of the
 * addLayer calls fixes the indices that the checks rely on. Where a test also builds a
 * LayerInfoList, its entries are appended in the same order as the layers, so both must change
 * together. Pages and DIBs are global memory handles that need an explicit free.
 */
#include "PageFixture.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/ModuleFolders.h"
#include "project_engine/PageModel.h"

#include <gtest/gtest.h>

#include <string>

using namespace page_fixture;

// Fields are parted by "//" and may be missing or empty. In "a//0//b//c//d//e" the first four are
// a, 0, b and c, and the rest, "d//e", stays whole as the fifth.
TEST(LayerName, SplitsAtEachSeparatorAndReadsTheNumber) {
    struct Case {
        const char* name;
        const char* f1;
        const char* f4;
        const char* f5;
        int number;
    } cases[] = {
        {"My Photo-3//2//r//Type_NoDel//1,2,3,4", "My Photo-3", "Type_NoDel", "1,2,3,4", 2},
        {"background", "background", "", "", -1},
        {"Mask-1////////", "Mask-1", "", "", -1},
        // The fifth field keeps any further separators.
        {"a//0//b//c//d//e", "a", "c", "d//e", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerNameFields f = SplitLayerName(c.name);
        EXPECT_EQ(f[0], c.f1);
        EXPECT_EQ(f[3], c.f4);
        EXPECT_EQ(f[4], c.f5);
        // Field two may hold a real 0, so a missing or empty number has to come back as -1
        // instead.
        EXPECT_EQ(GetLayerNameNumber(c.name), c.number);
    }
}

TEST(LayerName, NumberIsWrittenIntoFieldTwoAndEmptiedByMinusOne) {
    // The name is edited in place and can grow, as 7 becoming 12 adds a character, so the buffer
    // has the full layer name size.
    char name[kLayerNameSize] = "My Photo-1//7//x//Type_NoDel//0,0,10,10";
    SetLayerNameNumber(name, 12);
    EXPECT_STREQ(name, "My Photo-1//12//x//Type_NoDel//0,0,10,10");
    SetLayerNameNumber(name, -1);
    // Emptying the number leaves its separators standing. Without them "x" would slide into field
    // two and later fields would be read from the wrong place.
    EXPECT_STREQ(name, "My Photo-1////x//Type_NoDel//0,0,10,10");
    EXPECT_EQ(GetLayerNameNumber(name), -1);
}

// Family prefixes match in any case. A background must match as a whole first field, so a "//" may
// follow it but a further letter may not.
TEST(SlotFamilies, PrefixesNumbersAndCase) {
    EXPECT_TRUE(IsPhotoSlotName("my photo-2"));
    EXPECT_TRUE(IsMaskName("Mask-12"));
    EXPECT_TRUE(IsCaptionName("Caption-3"));
    EXPECT_TRUE(IsBackgroundName("Background//x"));
    EXPECT_FALSE(IsBackgroundName("backgrounds"));
    EXPECT_EQ(SlotNumberOf("Mask-12"), 12);
    EXPECT_EQ(SlotNumberOf("My Photo-12//3"), 12);
    // Reading the number stops at the first character that is not a digit, so "4x" gives 4.
    EXPECT_EQ(SlotNumberOf("My Photo-4x"), 4);
    EXPECT_EQ(SlotNumberOf("Caption-7"), 7);
    EXPECT_EQ(SlotNumberOf("Other"), -1);
}

// "Mask-1" is also the start of "Mask-12", so a plain prefix search would return the wrong slot.
// The whole number has to be compared.
TEST(SlotFamilies, SlotOneIsNotFoundInSlotTwelve) {
    HGLOBAL page = makePage(100, 100);
    addLayer(page, "Mask-12", 10, 10);
    addLayer(page, "My Photo-12", 10, 10);
    addLayer(page, "Caption-12", 10, 10);
    EXPECT_EQ(FindPhotoSlot(page, 1), -1);
    EXPECT_EQ(FindMask(page, 1), -1);
    EXPECT_EQ(FindCaption(page, 1), -1);
    EXPECT_EQ(FindMask(page, 12), 0);
    EXPECT_EQ(FindPhotoSlot(page, 12), 1);
    EXPECT_EQ(FindCaption(page, 12), 2);
    addLayer(page, "My Photo-1//0", 10, 10);
    // Fields after the slot name don't hinder the match. The layer was appended fourth, hence
    // index 3.
    EXPECT_EQ(FindPhotoSlot(page, 1), 3);
    OrloImageDelete(page);
}

TEST(PageLayers, BoundsAreTopDown) {
    HGLOBAL page = makePage(400, 300);
    addLayer(page, "a", 100, 50, 10, 0);
    RECT r{};
    // A layer's y is stored from the bottom of the page, while the RECT counts from the top: 300 -
    // 0 - 50 gives top 250, and bottom is 300.
    ASSERT_TRUE(GetLayerBounds(page, &r, 0));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 250);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 300);
    // An index outside the page means the active layer.
    RECT active{};
    // makePage zeroes the block, so the active layer is 0 and the bounds of "a" come back.
    ASSERT_TRUE(GetLayerBounds(page, &active, 9));
    EXPECT_EQ(active.left, 10);
    OrloImageDelete(page);
}

TEST(PageLayers, InsertAndRemoveKeepTheOrder) {
    HGLOBAL page = makePage(50, 50);
    addLayer(page, "top", 5, 5);
    addLayer(page, "middle", 5, 5);
    addLayer(page, "bottom", 5, 5);
    // Removing index 7 of three clamps to the bottom layer.
    ASSERT_EQ(RemoveImageLayer(page, 7), 1);
    {
        Locked p(page);
        ASSERT_EQ(p->layerCount, 2);
        EXPECT_STREQ(p->layers[1].name, "middle");
        // The entry just past the new count must be cleared, or it would still hold a handle that
        // belongs to a removed or moved layer.
        EXPECT_EQ(p->layers[2].image, 0u);
    }
    EXPECT_EQ(InsertImageLayer(makeLayer("front", 5, 5, 0, 0, 0), page, -3), 0);
    // Indices are clamped to the range 0 to layerCount. The page holds three layers by now, so 99
    // becomes 3, and the return value is the index really used.
    EXPECT_EQ(InsertImageLayer(makeLayer("back", 5, 5, 0, 0, 0), page, 99), 3);
    {
        Locked p(page);
        EXPECT_STREQ(p->layers[0].name, "front");
        EXPECT_STREQ(p->layers[1].name, "top");
        EXPECT_STREQ(p->layers[3].name, "back");
    }
    OrloImageDelete(page);
}

TEST(PageLayers, AFullPageRefusesAnotherLayer) {
    HGLOBAL page = makePage(20, 20);
    for (int i = 0; i < kOrloMaxLayers; ++i)
        addLayer(page, "l", 1, 1);
    tagLAYER extra = makeLayer("extra", 1, 1, 0, 0, 0);
    // The layer array has a fixed size, so a full page answers -1 and keeps its count.
    EXPECT_EQ(InsertImageLayer(extra, page, 0), -1);
    EXPECT_EQ(Locked(page)->layerCount, kOrloMaxLayers);
    // After a refused insert the image and mask still belong to the caller, who has to free them.
    GlobalFree(OrloHandleFromField(extra.image));
    GlobalFree(OrloHandleFromField(extra.mask));
    OrloImageDelete(page);
}

// Layers 0 and 2 carry the same frame path and differ only in lying above or below Mask-1, so the
// position decides whether a frame can be selected.
TEST(Selectable, FramesOnlyUnderASlotMask) {
    char program[MAX_PATH];
    ASSERT_TRUE(GetProgramDir(program));
    const std::string frame = std::string(program) + "Contents\\Project\\Frames\\f.png";
    HGLOBAL page = makePage(100, 100);
    addLayer(page, "frame on top", 10, 10);
    addLayer(page, "Mask-1", 10, 10, 0, 0, 0, 1);
    addLayer(page, "frame under mask", 10, 10);
    addLayer(page, "My Photo-1", 10, 10);
    addLayer(page, "background", 10, 10);
    LayerInfoList list;
    for (const char* path : {frame.c_str(), "", frame.c_str(), "", ""})
        list.Append(path, -1, false);
    EXPECT_EQ(IsUnselectableLayer(page, &list, 0), 1);
    EXPECT_EQ(IsUnselectableLayer(page, &list, 1), 1);  // a clipping mask
    EXPECT_EQ(IsUnselectableLayer(page, &list, 2), 0);
    EXPECT_EQ(IsUnselectableLayer(page, &list, 3), 0);
    EXPECT_EQ(IsUnselectableLayer(page, &list, 4), 1);
    OrloImageDelete(page);
}

TEST(Selectable, ContentPathMustMatchTheWholeProgramFolder) {
    char program[MAX_PATH];
    ASSERT_TRUE(GetProgramDir(program));
    std::string shorter = program;
    shorter.pop_back();  // the folder without its backslash, then more text
    EXPECT_TRUE(IsFramePath((std::string(program) + "Contents\\Project\\Frames\\a.png").c_str()));
    EXPECT_TRUE(IsEdgePath((std::string(program) + "contents\\project\\edges\\a.png").c_str()));
    // If the program folder were compared without its closing backslash, a sibling folder whose
    // name merely starts the same way would pass as program content.
    EXPECT_FALSE(IsFramePath((shorter + "XContents\\Project\\Frames\\a.png").c_str()));
    EXPECT_FALSE(IsFramePath(nullptr));
}

TEST(SlotEmpty, ComparesWithTheLayoutFileOfTheSlotMasks) {
    HGLOBAL page = makePage(100, 100);
    addLayer(page, "Mask-1", 10, 10, 0, 0, 0, 1);
    addLayer(page, "My Photo-1", 10, 10);
    addLayer(page, "background", 10, 10);
    LayerInfoList list;
    list.Append("C:\\layout.vlf", 0, false);
    list.Append("C:\\layout.vlf", 1, false);
    list.Append("C:\\layout.vlf", 2, false);
    // The photo at layer 1 counts as empty while its source path equals that of its slot mask,
    // meaning that only the layout has filled it.
    EXPECT_EQ(IsSlotEmpty(page, &list, 1), 1);
    std::strcpy(list.GetAt(2)->sourcePath, "C:\\photo.jpg");
    EXPECT_EQ(IsSlotEmpty(page, &list, 1), 0);
    // No slot mask, or no page: empty.
    HGLOBAL bare = makePage(10, 10);
    addLayer(bare, "My Photo-1", 1, 1);
    EXPECT_EQ(IsSlotEmpty(bare, &list, 0), 1);
    EXPECT_EQ(IsSlotEmpty(nullptr, &list, 0), 1);
    OrloImageDelete(bare);
    OrloImageDelete(page);
}

// Empty fields are filled in and the type field is rewritten. Caption-1 at 5,6 sized 80 x 20 gets
// "5,6,80,20", while the mask keeps its own "9,9,9,9" but has "c" replaced by Type_Cont. Layers
// outside the slot families keep their names.
TEST(Normalise, LayoutNamesBecomeSlots) {
    HGLOBAL page = makePage(400, 300);
    addLayer(page, "Caption-1", 80, 20, 5, 6);
    addLayer(page, "Mask-1//a//b//c//9,9,9,9", 50, 40, 0, 0, 0, 1);
    addLayer(page, "My Photo-1//3//keep", 50, 40, 11, 12);
    addLayer(page, "clip art", 5, 5);
    addLayer(page, "background", 400, 300);
    {
        Locked p(page);
        // makeLayer creates visible layers, so both are hidden first; otherwise the visibility
        // checks at the end would prove nothing.
        p->layers[1].visible = 0;
        p->layers[2].visible = 0;
    }
    ASSERT_EQ(NormalizeLayerNames(page), 1);
    Locked p(page);
    EXPECT_EQ(p->reserved44, -1);
    EXPECT_EQ(p->activeLayer, 2);
    EXPECT_STREQ(p->layers[0].name, "Caption-1//////Type_NoDel//5,6,80,20");
    EXPECT_STREQ(p->layers[1].name, "Mask-1//a//b//Type_Cont//9,9,9,9");
    EXPECT_STREQ(p->layers[2].name, "My Photo-1//3//keep//Type_NoDel//11,12,50,40");
    EXPECT_STREQ(p->layers[3].name, "clip art");
    EXPECT_STREQ(p->layers[4].name, "background//////Type_Cont//");
    EXPECT_EQ(p->layers[1].visible, 1);
    EXPECT_EQ(p->layers[2].visible, 1);
}

TEST(Normalise, APageWithoutSlotOneKeepsItsNames) {
    HGLOBAL page = makePage(40, 30);
    addLayer(page, "My Photo-2", 5, 5);
    addLayer(page, "background", 40, 30);
    {
        Locked p(page);
        // Starting from 1 shows that the 0 expected below is not just the old active index.
        p->activeLayer = 1;
    }
    EXPECT_EQ(NormalizeLayerNames(page), 0);
    EXPECT_EQ(SetDefaultActiveLayer(page), 0);
    Locked p(page);
    EXPECT_STREQ(p->layers[0].name, "My Photo-2");
    EXPECT_NE(p->reserved44, -1);
}

TEST(Transform, MirrorZoomAndRotateInThatOrder) {
    // A 4 x 2 picture, left half red, right half blue.
    HGLOBAL pic = OrloDibNew(4, 2, 24, 0, RGB(0, 0, 255));
    HGLOBAL red = OrloDibNew(2, 2, 24, 0, RGB(255, 0, 0));
    {
        // The pixels follow the 40-byte header directly, as 24-bit DIBs made here have no palette.
        // Rows are padded to four bytes: 4 pixels take 12, 2 pixels take 6 padded to 8, so only 6
        // bytes are copied per row.
        auto* dst = static_cast<BYTE*>(GlobalLock(pic)) + 40;
        auto* src = static_cast<BYTE*>(GlobalLock(red)) + 40;
        for (int y = 0; y < 2; ++y)
            std::memcpy(dst + y * 12, src + y * 8, 6);
        GlobalUnlock(red);
        GlobalUnlock(pic);
    }
    GlobalFree(red);
    LayerInfoNode node;
    node.mirrored = 1;
    node.zoom = 2.0;
    node.rotation = 90;
    HGLOBAL out = nullptr, mask = nullptr;
    ASSERT_TRUE(TransformLayerDib(node, pic, nullptr, &out, &mask));
    // No mask went in, so none comes out.
    EXPECT_EQ(mask, nullptr);
    int w = 0, h = 0;
    OrloDibGetSize(out, &w, &h);
    // Zoomed to 8 x 4, then turned a quarter: 4 x 8.
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 8);
    // Mirrored, blue was on the left; a counter-clockwise turn brings the
    // left edge to the bottom.
    EXPECT_EQ(pixelAt(out, 1, 7), RGB(0, 0, 255));
    EXPECT_EQ(pixelAt(out, 1, 0), RGB(255, 0, 0));
    GlobalFree(out);
    // The caller's picture is untouched.
    EXPECT_EQ(pixelAt(pic, 0, 0), RGB(255, 0, 0));
    GlobalFree(pic);
}
