// The byte layouts that callers read and write directly: every documented
// offset of the document, the layer slot and the text object, checked
// through raw bytes of real blocks made by the library.
#include "orlo/OrloDLL.h"

#include "win32/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies the bytes instead of casting the pointer, so an offset needs no particular alignment and
// the read does not depend on the struct under test.
int32_t at32(const uint8_t* base, size_t offset) {
    int32_t v;
    std::memcpy(&v, base + offset, 4);
    return v;
}

TEST(OrloLayout, DocumentAndSlotFieldsSitAtTheirOffsets) {
    HGLOBAL dib = OrloDibNew(7, 5, 24, 72, RGB(1, 2, 3));
    HGLOBAL doc = OrloDibConvertToImage(dib);
    ASSERT_TRUE(doc);
    // 92 bytes of fields, 101 slots of 300 bytes and 32 bytes of selection fields at the end: 92 +
    // 30300 + 32 = 30424.
    ASSERT_EQ(GlobalSize(doc), 30424u);
    auto* p = static_cast<uint8_t*>(GlobalLock(doc));
    auto* li = reinterpret_cast<LayeredImage*>(p);
    EXPECT_EQ(at32(p, 0), 40);
    EXPECT_EQ(at32(p, 4), 7);
    EXPECT_EQ(at32(p, 8), 5);
    EXPECT_EQ(at32(p, 12), 24);
    EXPECT_EQ(at32(p, 16), 2835);  // 72 dpi in pixels per metre
    EXPECT_EQ(at32(p, 88), 1);
    const uint8_t* slot = p + 92;
    EXPECT_EQ(uint32_t(at32(slot, 0)), OrloFieldFromHandle(dib));  // the DIB was taken over
    EXPECT_NE(at32(slot, 4), 0);
    EXPECT_EQ(at32(slot, 8), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(slot + 20), "layer-1");
    EXPECT_EQ(at32(slot, 280), 1);
    EXPECT_EQ(at32(slot, 292), 100);
    EXPECT_EQ(at32(slot, 296), 0);

    // Writes through the struct land on the documented bytes.
    struct Field {
        // Slot n starts at 92 + 300 * n. The type of slot 100 is at 92 + 30000 + 296 = 30388,
        // directly before activeLayer at 30392, so these two entries check both ends of that
        // border.
        size_t offset;
        int32_t* field;
    } fields[] = {
        {4, &li->width},
        {8, &li->height},
        {12, &li->depth},
        {16, &li->resX},
        {20, &li->resY},
        {40, &li->zoom},
        {84, &li->modified},
        {88, &li->layerCount},
        {92 + 300 * 3 + 12, &li->layers[3].x},
        {92 + 300 * 3 + 16, &li->layers[3].y},
        {92 + 300 * 3 + 276, &li->layers[3].flag276},
        {92 + 300 * 3 + 280, &li->layers[3].visible},
        {92 + 300 * 3 + 284, &li->layers[3].imageOnly},
        {92 + 300 * 3 + 288, &li->layers[3].flag288},
        {92 + 300 * 3 + 292, &li->layers[3].opacity},
        {92 + 300 * 3 + 296, &li->layers[3].type},
        {92 + 300 * 100 + 296, &li->layers[100].type},
        {30392, &li->activeLayer},
        {30396, &li->selectionLayer},
        {30400, &li->selectionKind},
        {30404, &li->selectionRect.left},
        {30416, &li->selectionRect.bottom},
    };
    // The loop overwrites live values such as the layer count, and later lines overwrite a handle.
    // The copy is put back before the document is deleted, which needs the real values.
    LayeredImage saved = *li;
    for (const Field& f : fields) {
        SCOPED_TRACE(f.offset);
        *f.field = 0x5A5A0000 + int32_t(f.offset);
        // The offset is part of the value, so each field gets its own number and one that lands in
        // another's place cannot match by chance.
        EXPECT_EQ(at32(p, f.offset), 0x5A5A0000 + int32_t(f.offset));
    }
    li->selectionMask = 0x01020304;
    EXPECT_EQ(at32(p, 30420), 0x01020304);
    li->layers[2].image = 0x0A0B0C0D;
    EXPECT_EQ(at32(p, 92 + 600), 0x0A0B0C0D);
    std::strcpy(li->layers[2].name, "name");
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 92 + 600 + 20), "name");
    *li = saved;
    GlobalUnlock(doc);
    OrloImageDelete(doc);
}

TEST(OrloLayout, TextObjectFieldsSitAtTheirOffsets) {
    // The font is stored as a whole LOGFONTA from offset 16: the weight is 16 bytes into it, at
    // 32, and the face name 28 bytes in, at 44. Its 60 bytes end at 76, where the colour follows.
    LOGFONTA font{};
    font.lfHeight = -30;
    font.lfWidth = 11;
    font.lfWeight = 700;
    font.lfItalic = 1;
    std::strcpy(font.lfFaceName, "Serif");
    HGLOBAL text = OrloTextNew(0, 0, "Hello", 24, &font, RGB(10, 20, 30));
    ASSERT_TRUE(text);
    ASSERT_TRUE(OrloTextSetWrapping(text, 1));
    ASSERT_TRUE(OrloTextSetWrappingWidth(text, 123));
    ASSERT_TRUE(OrloTextSetShadow(text, RGB(1, 1, 1), 6, 40, -4, 5, 70, 1));
    auto* p = static_cast<uint8_t*>(GlobalLock(text));
    EXPECT_EQ(at32(p, 16), -30);
    EXPECT_EQ(at32(p, 20), 11);
    EXPECT_EQ(at32(p, 32), 700);
    EXPECT_EQ(p[36], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 44), "Serif");
    EXPECT_EQ(uint32_t(at32(p, 76)), RGB(10, 20, 30));
    EXPECT_EQ(at32(p, 80) & 0x200, 0x200);
    EXPECT_EQ(at32(p, 84), 6);
    EXPECT_EQ(at32(p, 88), 40);
    EXPECT_EQ(at32(p, 92), -4);
    EXPECT_EQ(at32(p, 96), 5);
    EXPECT_EQ(at32(p, 100), 70);
    EXPECT_EQ(at32(p, 108), 1);
    EXPECT_EQ(at32(p, 120), 123);
    // Callers set the alignment bits directly; the object reads them back.
    uint32_t flags = uint32_t(at32(p, 80));
    // Only the low four bits are replaced. The others must survive, which the wrapping check after
    // the unlock confirms.
    flags = (flags & ~0x0Fu) | 1;
    std::memcpy(p + 80, &flags, 4);
    GlobalUnlock(text);
    EXPECT_EQ(OrloTextGetWrapping(text), 1);
    char buf[16];
    // The returned length leaves out the terminating zero.
    EXPECT_EQ(OrloTextGetString(text, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Hello");
    OrloTextDelete(text);
}

TEST(OrloLayout, HeaderHelpers) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biBitCount = 8;
    EXPECT_EQ(DibNumColors(&h), 256);
    h.biClrUsed = 17;
    EXPECT_EQ(DibNumColors(&h), 17);
    // 17 entries of 4 bytes each.
    EXPECT_EQ(OrloDibPaletteSize(&h), 68);
    h.biBitCount = 24;
    // biClrUsed is still 17 here, but it does not count at 24 bits.
    EXPECT_EQ(DibNumColors(&h), 0);
    // The old core header has no field for the number of colours, so it follows from the depth: 4
    // bits give 16. Its palette entries have 3 bytes, which makes 48.
    BITMAPCOREHEADER core{12, 4, 4, 1, 4};
    EXPECT_EQ(DibNumColors(&core), 16);
    EXPECT_EQ(OrloDibPaletteSize(&core), 48);
    core.bcBitCount = 1;
    EXPECT_EQ(DibNumColors(&core), 2);

    // The document takes over the new DIB, so deleting the document at the end is the only
    // release.
    HGLOBAL doc = OrloDibConvertToImage(OrloDibNew(9, 4, 24, 0, 0));
    int w = 0, hgt = 0;
    // Height comes before width in this call. The sides differ, so swapped results would be
    // noticed.
    EXPECT_EQ(GetLayeredImageSize(doc, &hgt, &w), 1);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(hgt, 4);
    EXPECT_EQ(GetLayeredImageSize(doc, nullptr, nullptr), 1);
    EXPECT_EQ(GetLayeredImageSize(nullptr, &hgt, &w), 0);
    OrloImageDelete(doc);
}

}  // namespace
