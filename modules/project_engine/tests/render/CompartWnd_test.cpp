/*
 * Checks two ways to a picture in global memory: a child window loading its image from a skin
 * archive on disk, and a device bitmap turned into a packed DIB. The archive is built byte by byte
 * and written to the module's button folder, so the skin folder name has to be set before it is
 * written or read. Writing again replaces the archive, while the window keeps the image it has
 * already loaded. The DIBs returned by the conversion are freed by the test.
 */
#include "project_engine/CompartWnd.h"

#include "DibTest.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes a skin archive with one picture into the module's button folder.
// `cut` bytes are left off the picture's end.
void writeArchive(const char* name, HGLOBAL dib, size_t cut = 0) {
    std::vector<unsigned char> data(GlobalSize(dib));
    std::memcpy(data.data(), GlobalLock(dib), data.size());
    data.resize(data.size() - cut);
    GlobalUnlock(dib);
    // A 120-byte header with the entry count at 108, then one 268-byte record: name at 0, data
    // offset at 260, data size at 264. Numbers are stored low byte first.
    std::vector<unsigned char> out(120 + 268, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(108, 1);
    std::memcpy(&out[120], name, std::strlen(name));
    // The size is still 388 here, which is where the data will begin, so this has to come before
    // the data is appended.
    put32(120 + 260, uint32_t(out.size()));
    // The size after the cut: the entry itself fits the file, and only the picture's own header
    // claims more than is there.
    put32(120 + 264, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    char folder[MAX_PATH] = {};
    GetButtonFolder(folder);
    std::string path = folder;
    // Each folder of the path, then the file.
    for (size_t i = 3; i < path.size(); ++i)
        if (path[i] == '\\')
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    HANDLE f = CreateFileA((path + "ui.ufz").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, out.data(), DWORD(out.size()), &written, nullptr);
    CloseHandle(f);
}

TEST(CompartWnd, LoadsSkinImagesAtItsSizeAndRefusesMissingOnes) {
    SetModuleSkinFolderName("UI_CompartTest\\");
    HGLOBAL picture = dibtest::solid24(10, 10, RGB(30, 60, 90));
    writeArchive("back.bmp", picture);
    GlobalFree(picture);

    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    CCompartWnd compart;
    EXPECT_EQ(compart.Create(nullptr, nullptr), nullptr);
    RECT rect = {5, 5, 45, 25};
    HWND w = compart.Create(parent, &rect);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(DWORD(GetWindowLongA(w, GWL_STYLE)) & WS_CHILD);
    EXPECT_EQ(compart.LoadImage("missing.bmp"), 0);
    EXPECT_EQ(compart.Image(), nullptr);
    EXPECT_EQ(compart.LoadImage(nullptr), 0);
    // The picture is 10 x 10 but the window is 45 - 5 = 40 by 25 - 5 = 20, and the image takes the
    // window's size.
    ASSERT_EQ(compart.LoadImage("back.bmp"), 1);
    EXPECT_EQ(dibtest::size(compart.Image()).cx, 40);
    EXPECT_EQ(dibtest::size(compart.Image()).cy, 20);
    EXPECT_EQ(dibtest::at(compart.Image(), 39, 19), RGB(30, 60, 90));
    // An entry shorter than its header claims is refused; the image shown stays.
    HGLOBAL shortPicture = dibtest::solid24(10, 10, RGB(1, 1, 1));
    writeArchive("short.bmp", shortPicture, 40);
    GlobalFree(shortPicture);
    EXPECT_EQ(compart.LoadImage("short.bmp"), 0);
    EXPECT_EQ(dibtest::at(compart.Image(), 0, 0), RGB(30, 60, 90));
    DestroyWindow(parent);
}

TEST(DdbToPackedDib, DepthRuleAndRefusals) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 7, 3);
    HGLOBAL dib = DdbToPackedDib(bitmap, nullptr);
    ASSERT_NE(dib, nullptr);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(h->biWidth, 7);
    EXPECT_EQ(h->biHeight, 3);
    EXPECT_EQ(h->biBitCount, 24);  // the screen's 32 bits read as 24
    // Seven pixels of three bytes are 21, padded to a multiple of four: 24 bytes for each of the
    // three rows.
    EXPECT_EQ(h->biSizeImage, DWORD(3 * 24));
    // Dots per inch become dots per metre, rounded by adding half the divisor: 96 gives 960127 /
    // 254 = 3780.
    EXPECT_EQ(h->biXPelsPerMeter, (GetDeviceCaps(screen, LOGPIXELSX) * 10000 + 127) / 254);
    EXPECT_GE(GlobalSize(dib), SIZE_T(40 + 3 * 24 + 10));
    GlobalUnlock(dib);
    GlobalFree(dib);
    // An explicit depth replaces the rule above; one bit per pixel brings a colour table of two
    // entries.
    HGLOBAL mono = DdbToPackedDib(bitmap, nullptr, screen, 1);
    ASSERT_NE(mono, nullptr);
    h = static_cast<BITMAPINFOHEADER*>(GlobalLock(mono));
    EXPECT_EQ(h->biBitCount, 1);
    EXPECT_EQ(h->biClrUsed, 2u);
    GlobalUnlock(mono);
    GlobalFree(mono);
    EXPECT_EQ(DdbToPackedDib(nullptr, nullptr), nullptr);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
}

}  // namespace
