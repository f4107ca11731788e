// Registry keys, dynamic libraries and the drawing primitives.
#include "qim/qimpltfm.h"
#include "qim/records.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// Runs fn and answers the code of the structured exception it raised, or 0 when it returned
// normally. Exceptions of other types pass through to the test.
uint32_t raised(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const lh::win32::StructuredException& e) {
        return e.code();
    }
    return 0;
}

// The Windows path of a file next to the test binary.
std::string besideTests(const std::string& name) {
    char self[PATH_MAX] = {};
    // readlink writes no terminating zero, so the length comes from its result; a failure gives an
    // empty folder.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir(self, size_t(n > 0 ? n : 0));
    dir = dir.substr(0, dir.rfind('/'));
    // The host path /opt/t/tests with the name x.dll becomes Z:\opt\t\x.dll.
    std::string p = "Z:" + dir + "/" + name;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

// Builds a counted string: the count, one unit for each byte, then a zero. Going through uint8_t
// keeps bytes above 0x7F from being sign-extended. The vector owns the units and must outlive the
// call that reads them.
std::vector<uint16_t> qstr(const std::string& s) {
    std::vector<uint16_t> v{uint16_t(s.size())};
    for (char c : s)
        v.push_back(uint8_t(c));
    v.push_back(0);
    return v;
}

// A 32-bit top-down memory bitmap selected into a memory context.
struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    uint32_t* bits = nullptr;
    HBITMAP bmp;
    // The bitmap the context came with. It has to be selected back before bmp is deleted, because
    // GDI does not delete a bitmap that is still selected.
    HGDIOBJ old;
    int w, h;
    Canvas(int width, int height) : w(width), h(height) {
        BITMAPINFO bi;
        std::memset(&bi, 0, sizeof bi);
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A negative height makes the rows run from the top, so at() can index them as y * w + x.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        // The pixels belong to the bitmap and go away with it; they are not freed separately.
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bmp);
        std::memset(bits, 0, size_t(w * h) * 4);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // Masks off the unused top byte. Pixels read as 0xRRGGBB while RGB() packs red lowest, so
    // RGB(0, 0, 255) appears here as 0x0000FF.
    uint32_t at(int x, int y) const { return bits[y * w + x] & 0xFFFFFF; }
};

}  // namespace

TEST(QimIni, KeysAndValues) {
    HKEY k = qimIniCreateKey(HKEY_CURRENT_USER, "Software\\Lumenharbor\\QimTest");
    const char text[] = "hello";
    // The size includes the terminating zero, so 6 bytes go in and the read below answers 6.
    EXPECT_EQ(qimIniSetValue(k, nullptr, REG_SZ, text, sizeof text), 0);
    char buf[32] = {};
    EXPECT_EQ(qimIniGetValue(k, nullptr, buf, sizeof buf), int32_t(sizeof text));
    EXPECT_STREQ(buf, "hello");
    HKEY again = qimIniOpenKey(HKEY_CURRENT_USER, "Software\\Lumenharbor\\QimTest");
    qimIniCloseKey(again);
    qimIniCloseKey(k);
    HKEY parent = qimIniOpenKey(HKEY_CURRENT_USER, "Software\\Lumenharbor");
    // Deleted by name through its parent, once both handles to the key itself are closed.
    EXPECT_EQ(qimIniDeleteKey(parent, "QimTest"), 0);
    qimIniCloseKey(parent);
    EXPECT_EQ(raised([] { qimIniOpenKey(HKEY_CURRENT_USER, "Software\\Lumenharbor\\QimTest"); }), QERR_REGISTRY);
}

TEST(QimComp, LibrariesAndEntries) {
    HMODULE m = qimCompOpen(besideTests("qimtestcomp.dll").c_str());
    auto name = qstr("qimTestEntry");
    // The library path is a C string, but entry names are counted strings. The entry may be called
    // only while m is open.
    auto fn = reinterpret_cast<int (*)(int)>(qimCompProc(m, name.data()));
    // The entry computes v * 2 + 1, so 20 gives 41.
    EXPECT_EQ(fn(20), 41);
    auto missing = qstr("qimNoSuchEntry");
    EXPECT_EQ(raised([&] { qimCompProc(m, missing.data()); }), QERR_FAIL);
    EXPECT_NE(qimCompClose(m), 0);
    EXPECT_EQ(raised([] { qimCompOpen(besideTests("nothing-here.dll").c_str()); }), QERR_FAIL);
}

TEST(QimDraw, ShapesInTheForeColour) {
    Canvas c(40, 40);
    qimDrawSetForeColor(c.dc, RGB(255, 0, 0));
    qimDrawSetForeColor(c.dc, RGB(0, 0, 255));  // replaces (and frees) the first brush and pen
    RECT r{5, 5, 15, 15};
    qimFillRect(c.dc, &r);
    EXPECT_EQ(c.at(10, 10), 0x0000FFu);
    EXPECT_EQ(c.at(5, 5), 0x0000FFu);
    // The fill leaves out the right and bottom edges: it covers 5 to 14 in both directions.
    EXPECT_EQ(c.at(15, 15), 0u);
    RECT outline{20, 20, 30, 30};
    qimDrawRect(c.dc, &outline);
    EXPECT_EQ(c.at(20, 25), 0x0000FFu);
    EXPECT_EQ(c.at(25, 30), 0x0000FFu);  // the outline reaches the bottom edge
    EXPECT_EQ(c.at(25, 25), 0u);
    EXPECT_EQ(qimDrawSetPattern(c.dc, 3), 0);
    EXPECT_EQ(qimDrawRegion(c.dc, nullptr, 0), 0);
    EXPECT_EQ(qimDrawSetMixMode(c.dc, 7), 0);
    qimDrawSetMixMode(c.dc, 2);  // xor: drawing twice erases
    qimFillRect(c.dc, &r);
    // The square already holds the fore colour, and 0x0000FF xor 0x0000FF is 0.
    EXPECT_EQ(c.at(10, 10), 0u);
}

TEST(QimDraw, PixelBlocksAtTheirRectangle) {
    Canvas c(16, 16);
    // A 3 x 2 block of 24 bits with unpadded rows, first row drawn at the top.
    const uint32_t size = 48 + 3 * 2 * 3;
    // 64 bytes for the header, then the 66 counted by dataSize: 48 in front of the pixels and 18
    // for six pixels of 3 bytes.
    auto* mem = static_cast<uint8_t*>(qimHeapAlloc(nullptr, 64 + size));
    std::memset(mem, 0, 64 + size);
    auto* h = reinterpret_cast<QimBlockHeader*>(mem);
    h->dataSize = size;
    QimBlockInfo* b = qimBlockPointer(h);
    // Gives both the place and the size: 7 - 4 = 3 columns and 8 - 6 = 2 rows.
    b->rect = RECT{4, 6, 7, 8};
    b->depth = 24;
    uint8_t* px = qimBlockPixels(b);
    // Bytes are stored blue first, so 0x11, 0x22, 0x33 read back as 0x332211. With no padding the
    // second row starts at byte 3 * 3 = 9.
    px[0] = 0x11, px[1] = 0x22, px[2] = 0x33;      // (0, 0)
    px[9] = 0x44, px[10] = 0x55, px[11] = 0x66;    // (0, 1)
    qimDrawBlock(c.dc, b);
    EXPECT_EQ(c.at(4, 6), 0x332211u);
    EXPECT_EQ(c.at(4, 7), 0x665544u);
    EXPECT_EQ(c.at(3, 6), 0u);
    // Going from 3 x 2 to 6 x 4 makes each pixel 2 x 2: the first covers rows 6 and 7, the one
    // below it rows 8 and 9.
    qimDrawBlockEx(c.dc, b, 6, 4);  // stretched from the same corner
    EXPECT_EQ(c.at(5, 7), 0x332211u);
    EXPECT_EQ(c.at(5, 8), 0x665544u);
    // 100 x 100 pixels would need 30,000 bytes where the block has 18, so drawing must raise
    // rather than read on.
    b->rect = RECT{0, 0, 100, 100};  // claims more rows than it holds
    EXPECT_EQ(raised([&] { qimDrawBlock(c.dc, b); }), QERR_FAIL);
    qimHeapFree(nullptr, mem);
}
