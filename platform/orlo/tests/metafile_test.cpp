// Metafiles open as one layer: the picture played on white, masked where it drew.
#include "emf_writer.h"
#include "orlo/OrloDLL.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace lh::emftest;

namespace {

// TEST_TMPDIR must be set. The file is written under its Unix path and the result names it in
// Windows form: /tmp/half.emf becomes Z:\tmp\half.emf. The stream is a temporary, so the file is
// closed before the name is returned.
std::string writeFile(const char* name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path p = std::filesystem::path(std::getenv("TEST_TMPDIR")) / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string s = "Z:" + p.string();
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

struct Pixel {
    COLORREF colour;
    int mask;
};

// Positions are fractions from 0 up to but not including 1, measured from the top left, so the
// test does not depend on the pixel size the metafile is played at.
Pixel at(const LayeredImage& doc, double fx, double fy) {
    const tagLAYER& l = doc.layers[0];
    auto* img = static_cast<BITMAPINFOHEADER*>(GlobalLock(OrloHandleFromField(l.image)));
    auto* msk = static_cast<BITMAPINFOHEADER*>(GlobalLock(OrloHandleFromField(l.mask)));
    const int x = int(fx * img->biWidth), y = int(fy * img->biHeight);
    // Rows are stored bottom first and padded to 4 bytes: at a width of 10, 30 bytes become 32.
    // The mask below has one byte per pixel and a palette to skip before its rows.
    const BYTE* p = reinterpret_cast<BYTE*>(img) + 40 + std::size_t(img->biHeight - 1 - y) * ((img->biWidth * 3 + 3) & ~3) + 3 * x;
    const BYTE* m = reinterpret_cast<BYTE*>(msk) + 40 + msk->biClrUsed * 4 +
                    std::size_t(msk->biHeight - 1 - y) * ((msk->biWidth + 3) & ~3) + x;
    // The bytes are stored blue first, so they are turned round for RGB. The values are copied
    // here, before the blocks are unlocked.
    Pixel out{RGB(p[2], p[1], p[0]), *m};
    GlobalUnlock(OrloHandleFromField(l.image));
    GlobalUnlock(OrloHandleFromField(l.mask));
    return out;
}

}  // namespace

TEST(OrloMetafile, OpensAsOneLayerOnWhiteWithAMaskOfTheDrawing) {
    EmfWriter w(64, 64);
    // Colours are written with red in the low byte, so 0x0000FF is red. Pen and brush share it,
    // and outline and filling look the same.
    w.rec(CREATEPEN, {1, PS_SOLID, 1, 0, 0x0000FF}).rec(SELECTOBJECT, {1});
    w.rec(CREATEBRUSHINDIRECT, {2, BS_SOLID, 0x0000FF, 0}).rec(SELECTOBJECT, {2});
    // Covers the left half of the 64 by 64 area, so 0.2 across falls inside the drawing and 0.8
    // outside it.
    w.rec(RECTANGLE, {0, 0, 32, 64});
    const std::string path = writeFile("half.emf", w.finish());
    HGLOBAL doc = OrloOpenFileAsImage(path.c_str(), 0, nullptr);
    ASSERT_TRUE(doc);
    {
        auto* d = static_cast<LayeredImage*>(GlobalLock(doc));
        ASSERT_EQ(d->layerCount, 1);
        EXPECT_GT(d->width, 0);
        const Pixel drawn = at(*d, 0.2, 0.5);
        EXPECT_EQ(drawn.colour, RGB(255, 0, 0));
        EXPECT_EQ(drawn.mask, 255);
        const Pixel clear = at(*d, 0.8, 0.5);
        EXPECT_EQ(clear.colour, RGB(255, 255, 255));
        EXPECT_EQ(clear.mask, 0);
        GlobalUnlock(doc);
    }
    OrloImageDelete(doc);
    // The flat open gives the same picture on white.
    HGLOBAL flat = OrloOpenFile(path.c_str(), 0, 0);
    EXPECT_TRUE(flat);
    GlobalFree(flat);
    // A file that only starts like a metafile is refused.
    std::vector<uint8_t> broken = w.finish();
    // 60 bytes keep the start of the file but are less than the 88 bytes of the smallest metafile
    // header.
    broken.resize(60);
    EXPECT_EQ(OrloOpenFileAsImage(writeFile("broken.emf", broken).c_str(), 0, nullptr), nullptr);
}
