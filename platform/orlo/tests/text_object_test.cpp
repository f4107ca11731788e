// The text object's block as callers read it, and documents written before
// it took its present layout.
#include "orlo/OrloDLL.h"

#include "TestImages.h"

#include "win32/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Reads a value at a byte offset with memcpy, so the test checks the layout itself and not the
// struct declaration, and needs no alignment. The block is locked only for the copy.
template <typename T>
T field(HGLOBAL block, size_t offset) {
    T value{};
    std::memcpy(&value, static_cast<const uint8_t*>(GlobalLock(block)) + offset, sizeof value);
    GlobalUnlock(block);
    return value;
}

using orlo::test::winPath;

TEST(OrloTextBlock, EveryFieldAtItsOffset) {
    LOGFONTA font{};
    font.lfHeight = -32;
    font.lfWeight = 700;
    font.lfItalic = 1;
    std::strcpy(font.lfFaceName, "Arial");
    HGLOBAL t = OrloTextNew(7, 9, "Caption", 24, &font, RGB(0, 0, 254));
    ASSERT_NE(t, nullptr);
    // GlobalSize may answer more than was asked for, hence a lower bound here; the exact 176 is
    // checked in the size field below.
    ASSERT_GE(GlobalSize(t), 176u);
    // The six numbers after the colour all differ, so two fields written in each other's place
    // would be noticed.
    ASSERT_TRUE(OrloTextSetShadow(t, RGB(63, 63, 63), 8, 75, 3, -4, 100, 1));
    ASSERT_TRUE(OrloTextSetWrappingWidth(t, 321));

    EXPECT_EQ(field<uint32_t>(t, 0), 176u);
    EXPECT_EQ(field<int32_t>(t, 4), 8);  // "Caption" and its zero
    // The block keeps its string as a 32-bit value, which has to go through OrloHandleFromField
    // before it can be locked.
    HGLOBAL string = OrloHandleFromField(field<uint32_t>(t, 8));
    ASSERT_NE(string, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(string)), "Caption");
    GlobalUnlock(string);
    EXPECT_EQ(field<int32_t>(t, 12), 24);
    // The LOGFONTA starts at 16: its weight lies 16 bytes in, at 32, and its italic byte 20 bytes
    // in, at 36. It is 60 bytes long, so the colour follows at 76.
    EXPECT_EQ(field<int32_t>(t, 16), -32);
    EXPECT_EQ(field<int32_t>(t, 32), 700);
    EXPECT_EQ(field<uint8_t>(t, 36), 1);
    EXPECT_STREQ(field<LOGFONTA>(t, 16).lfFaceName, "Arial");
    EXPECT_EQ(field<COLORREF>(t, 76), RGB(0, 0, 254));
    // Masked, because other bits may be set in the same word.
    EXPECT_EQ(field<uint32_t>(t, 80) & kOrloTextSmooth, kOrloTextSmooth);
    EXPECT_EQ(field<int32_t>(t, 84), 8);
    EXPECT_EQ(field<int32_t>(t, 88), 75);
    EXPECT_EQ(field<int32_t>(t, 92), 3);
    EXPECT_EQ(field<int32_t>(t, 96), -4);
    EXPECT_EQ(field<int32_t>(t, 100), 100);
    EXPECT_EQ(field<COLORREF>(t, 104), RGB(63, 63, 63));
    EXPECT_EQ(field<int32_t>(t, 108), 1);
    EXPECT_EQ(field<int32_t>(t, 112), 7);
    EXPECT_EQ(field<int32_t>(t, 116), 9);
    EXPECT_EQ(field<int32_t>(t, 120), 321);
    // The four doubles of the transform start as the identity 1, 0, 0, 1, since nothing has scaled
    // or turned this text.
    EXPECT_EQ(field<double>(t, 128), 1.0);
    EXPECT_EQ(field<double>(t, 136), 0.0);
    EXPECT_EQ(field<double>(t, 144), 0.0);
    EXPECT_EQ(field<double>(t, 152), 1.0);

    // A string change grows the string block and its capacity with it.
    ASSERT_TRUE(OrloTextSetStringWithUndo(t, "A longer caption", 1));
    // 16 characters and the closing zero.
    EXPECT_EQ(field<int32_t>(t, 4), 17);
    EXPECT_NE(field<uint32_t>(t, 124), 0u);  // the string before, kept for undo
    OrloTextDelete(t);
}

TEST(OrloTextBlock, AlignmentThreeIsLeftAsZeroIs) {
    // Two lines of unequal length, so the short one has room to move when the alignment changes.
    HGLOBAL t = OrloTextNew(0, 0, "ab\r\nabcdefgh", 20, nullptr, 0);
    // Writes the alignment bits straight into the locked block, renders, and returns the mask
    // block's bytes, header included. The other flags are kept, so alignment is the one thing that
    // differs between two calls.
    auto flagsTo = [&](uint32_t align) {
        auto* o = static_cast<OrloTextObject*>(GlobalLock(t));
        o->flags = (o->flags & ~kOrloTextAlignMask) | align;
        GlobalUnlock(t);
        RECT r{};
        HGLOBAL mask = OrloTextToMask(t, 0, &r);
        std::vector<uint8_t> bytes(GlobalSize(mask));
        std::memcpy(bytes.data(), GlobalLock(mask), bytes.size());
        GlobalUnlock(mask);
        GlobalFree(mask);
        return bytes;
    };
    EXPECT_EQ(flagsTo(kOrloTextAlignLeft), flagsTo(0));
    // Guards the equality above: if alignment had no effect on the mask, that check would pass for
    // the wrong reason.
    EXPECT_NE(flagsTo(kOrloTextAlignLeft), flagsTo(kOrloTextAlignRight));
    OrloTextDelete(t);
}

TEST(OrloTextBlock, AVersionOneDocumentOpensWithItsText) {
    HGLOBAL doc = OrloLoadVlfFileAsImage(winPath(fs::path(ORLO_TEST_DATA) / "text_v1.vlf").c_str());
    ASSERT_NE(doc, nullptr);
    auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
    // Stops the test before layers[1] is read from a document that has fewer layers.
    ASSERT_EQ(li->layerCount, 2);
    const tagLAYER& layer = li->layers[1];
    EXPECT_STREQ(layer.name, "caption");
    EXPECT_EQ(layer.type, ORLO_LAYER_LIVETEXT);
    HGLOBAL t = OrloHandleFromField(layer.text);
    ASSERT_NE(t, nullptr);
    // One buffer serves both the first reading and the reading of the saved copy.
    char text[32] = "";
    OrloTextGetString(t, text, sizeof text);
    EXPECT_STREQ(text, "Hello, v1");
    LOGFONTA font{};
    OrloTextGetFont(t, &font);
    EXPECT_STREQ(font.lfFaceName, "Times New Roman");
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(OrloTextGetPointSize(t), 18);
    EXPECT_EQ(OrloTextGetColor(t), RGB(200, 10, 20));
    COLORREF grey = 0;
    int soft = 0, dark = 0, dx = 0, dy = 0, intensity = 0, on = 0;
    ASSERT_TRUE(OrloTextGetShadow(t, &grey, &soft, &dark, &dx, &dy, &intensity, &on));
    EXPECT_EQ(grey, RGB(63, 63, 63));
    EXPECT_EQ(soft, 6);
    EXPECT_EQ(dark, 75);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, -2);
    EXPECT_EQ(intensity, 100);
    EXPECT_EQ(on, 1);
    auto* o = static_cast<OrloTextObject*>(GlobalLock(t));
    // The old text object must arrive in the present 176-byte form, with the fields checked below
    // filled in.
    EXPECT_EQ(o->size, 176u);
    EXPECT_EQ(o->flags & kOrloTextAlignMask, kOrloTextAlignRight);
    EXPECT_EQ(o->flags & kOrloTextSmooth, kOrloTextSmooth);
    // Elements 0 and 3 are the diagonal of the transform, 1 when the text is neither scaled nor
    // turned.
    EXPECT_EQ(o->transform[0], 1.0);
    EXPECT_EQ(o->transform[3], 1.0);
    EXPECT_EQ(o->x, 3);
    GlobalUnlock(t);
    GlobalUnlock(doc);

    // Written again it is a version-2 file that reads back the same.
    fs::path copy = fs::path(std::getenv("LH_SANDBOX")) / "text_v2.vlf";
    ASSERT_NE(OrloSaveFileAsImage(doc, winPath(copy).c_str(), 0, nullptr), 0);
    HGLOBAL back = OrloLoadVlfFileAsImage(winPath(copy).c_str());
    ASSERT_NE(back, nullptr);
    auto* bi = static_cast<LayeredImage*>(GlobalLock(back));
    // The handle is looked up afresh in the reloaded document, so these checks read the saved text
    // and not the first document's object.
    HGLOBAL bt = OrloHandleFromField(bi->layers[1].text);
    OrloTextGetString(bt, text, sizeof text);
    EXPECT_STREQ(text, "Hello, v1");
    EXPECT_EQ(OrloTextGetColor(bt), RGB(200, 10, 20));
    // The lock is given back before the document is deleted.
    GlobalUnlock(back);
    OrloImageDelete(back);
    OrloImageDelete(doc);
}

}  // namespace
