// The ".ico" reader: entries it accepts, files it refuses, and the icons and
// system image lists built on it.
#include "ico_p.h"
#include "paths_p.h"
#include "gdi_test_util.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using lh::win32::decodeIco;

namespace {

// Stores x low byte first, the order in which icon files keep their numbers: put16(v, 4, 4000)
// writes 0xA0 at 4 and 0x0F at 5. The index is not checked, so v must already hold at + 2 bytes.
void put16(std::vector<uint8_t>& v, std::size_t at, uint16_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void put32(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

// A one-entry icon with a BMP image of side x side at `bpp` bits: every pixel colour
// index 1 (or 0xFF0000FF-ish for 24/32), the top-left pixel masked out.
std::vector<uint8_t> bmpIcon(int side, int bpp) {
    // Only depths up to 8 carry a palette, with 2, 16 or 256 entries for 1, 4 and 8 bits. At 24
    // and 32 bits the pixels follow the header directly.
    int colours = bpp <= 8 ? (1 << bpp) : 0;
    // Rows of both bitmaps are padded to whole 4-byte units. With side 16 and 24 bits, (384 + 31)
    // / 32 = 12 units give 48 bytes a colour row, and the 16 mask bits still take 4 bytes.
    int xorStride = ((side * bpp + 31) / 32) * 4, andStride = ((side + 31) / 32) * 4;
    // For side 16 at 8 bits this is 40 + 1024 + (16 + 4) * 16 = 1384 bytes, and the whole file has
    // 1406.
    std::size_t image = 40 + static_cast<std::size_t>(colours) * 4 + static_cast<std::size_t>(xorStride + andStride) * side;
    // The zero fill matters: header fields not written below, such as the compression at 22 + 16
    // and the colour count at 22 + 32, must read as 0 for a plain image.
    std::vector<uint8_t> v(6 + 16 + image, 0);
    put16(v, 2, 1);
    put16(v, 4, 1);
    v[6] = static_cast<uint8_t>(side);
    v[7] = static_cast<uint8_t>(side);
    put16(v, 10, 1);
    put16(v, 12, static_cast<uint16_t>(bpp));
    put32(v, 14, static_cast<uint32_t>(image));
    // The image starts right after the 6-byte file header and the single 16-byte directory entry.
    // The tests below reach header fields as 22 plus their offset, so they depend on this layout.
    put32(v, 18, 22);
    std::size_t h = 22;
    put32(v, h, 40);
    put32(v, h + 4, static_cast<uint32_t>(side));
    // The height in an icon's bitmap header counts the colour rows and the mask rows together,
    // hence twice the side.
    put32(v, h + 8, static_cast<uint32_t>(side * 2));
    put16(v, h + 12, 1);
    put16(v, h + 14, static_cast<uint16_t>(bpp));
    std::size_t pal = h + 40;
    if (colours >= 2) {
        v[pal + 4 + 2] = 0xFF;  // colour 1: red (B, G, R, 0)
    }
    std::size_t xorAt = pal + static_cast<std::size_t>(colours) * 4;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* row = &v[xorAt + static_cast<std::size_t>(y) * xorStride];
            // Pixels are packed from the high end of each byte. At 1 bit, x = 9 sets 0x40 in byte
            // 1; at 4 bits, x = 5 sets the low half of byte 2. The |= keeps the neighbours already
            // written to the same byte.
            if (bpp == 1)
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            else if (bpp == 4)
                row[x / 2] |= static_cast<uint8_t>(x % 2 ? 0x01 : 0x10);
            else if (bpp == 8)
                row[x] = 1;
            else if (bpp == 24)
                row[x * 3 + 2] = 0xFF;
            else
                row[x * 4 + 2] = 0xFF;
        }
    // The AND mask: bottom-up rows, so the top-left pixel is in the last row.
    std::size_t andAt = xorAt + static_cast<std::size_t>(xorStride) * side;
    // 0x80 is the leftmost pixel of the row. The other mask bits stay 0, so the rest of the icon
    // is drawn.
    v[andAt + static_cast<std::size_t>(side - 1) * andStride] = 0x80;
    return v;
}

}  // namespace

TEST(IcoReader, ReadsBmpEntriesOfEveryDepth) {
    for (int bpp : {1, 4, 8, 24, 32}) {
        auto bytes = bmpIcon(16, bpp);
        auto img = decodeIco(bytes.data(), bytes.size(), 16);
        ASSERT_TRUE(img) << bpp;
        EXPECT_EQ(img->width, 16);
        EXPECT_EQ(img->height, 16);
        // The file stores red for this pixel too, so a result of 0 shows that the mask clears the
        // colour as well as the alpha.
        EXPECT_EQ(img->argb[0], 0u) << "masked pixel, " << bpp << " bits";
        // bmpIcon leaves the alpha byte of 32-bit pixels at 0, yet opaque red is expected: with no
        // alpha in the image, the mask alone decides what shows.
        EXPECT_EQ(img->argb[1], 0xFFFF0000u) << bpp;
        EXPECT_EQ(img->argb[16 * 15 + 15], 0xFFFF0000u) << bpp;
    }
}

TEST(IcoReader, RefusesMalformedDirectoriesAndImages) {
    auto good = bmpIcon(16, 8);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each case breaks one rule of a file of 1406 bytes that is otherwise well formed. A count of
    // 4000 would need 6 + 4000 * 16 = 64006 bytes of directory. The size 0xFFFFFFF0 plus the
    // offset 22 wraps to 6 in 32 bits, so a bounds check by plain 32-bit addition would let it
    // through. An odd height cannot be split into colour and mask rows, and 300 colours exceed the
    // 256 that 8 bits can index.
    const Case cases[] = {
        {"cursor type", [](auto& v) { put16(v, 2, 2); }},
        {"no entries", [](auto& v) { put16(v, 4, 0); }},
        {"count past the end", [](auto& v) { put16(v, 4, 4000); }},
        {"offset past the end", [](auto& v) { put32(v, 18, 1u << 30); }},
        {"size past the end", [](auto& v) { put32(v, 14, 0xFFFFFFF0u); }},
        {"offset inside the directory", [](auto& v) { put32(v, 18, 4); }},
        {"truncated image", [](auto& v) { v.resize(v.size() - 40); }},
        {"huge width", [](auto& v) { put32(v, 22 + 4, 100000); }},
        {"negative height", [](auto& v) { put32(v, 22 + 8, static_cast<uint32_t>(-32)); }},
        {"odd height", [](auto& v) { put32(v, 22 + 8, 31); }},
        {"two planes", [](auto& v) { put16(v, 22 + 12, 2); }},
        {"run-length", [](auto& v) { put32(v, 22 + 16, 1); }},
        {"odd depth", [](auto& v) { put16(v, 22 + 14, 7); }},
        {"palette larger than the depth", [](auto& v) { put32(v, 22 + 32, 300); }},
        {"header longer than the entry", [](auto& v) { put32(v, 22, 0x7FFFFFFF); }},
        {"broken png", [](auto& v) {
             // Only the signature is replaced, so the image announces itself as PNG while the
             // bytes after it are still the bitmap header and pixels.
             const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
             std::memcpy(&v[22], sig, 8);
         }},
    };
    for (const Case& c : cases) {
        // Damage goes to a fresh copy, so that a refusal comes from this case and not from an
        // earlier one.
        auto v = good;
        c.damage(v);
        EXPECT_FALSE(decodeIco(v.data(), v.size(), 16)) << c.what;
    }
    EXPECT_FALSE(decodeIco(nullptr, 0, 16));
    // Five bytes are one short of the file header, so not even the entry count can be read.
    EXPECT_FALSE(decodeIco(good.data(), 5, 16));
    // Indexes past a short palette fail rather than read past it.
    auto shortPal = bmpIcon(16, 8);
    put32(shortPal, 22 + 32, 1);  // one colour, but the pixels say 1
    EXPECT_FALSE(decodeIco(shortPal.data(), shortPal.size(), 16));
}

TEST(IcoReader, SeedCorpusDecodesAndPicksTheNearestSize) {
    fs::path dir;
    // Searches upward from the working directory, so the test can start in any folder below the
    // one that holds the corpus.
    for (fs::path p = fs::current_path(); !p.empty(); p = p.parent_path()) {
        if (fs::is_directory(p / "fuzz" / "ico" / "corpus")) {
            dir = p / "fuzz" / "ico" / "corpus";
            break;
        }
        // The parent of the root is the root itself, so an absolute path never becomes empty and
        // the loop needs this exit.
        if (p == p.root_path())
            break;
    }
    ASSERT_FALSE(dir.empty()) << "fuzz/ico/corpus not found above " << fs::current_path();
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A size the file does not hold must still decode, from another of its images.
        for (int side : {16, 32, 256})
            EXPECT_TRUE(decodeIco(data.data(), data.size(), side)) << e.path() << " at " << side;
        ++files;
    }
    // Keeps an empty or thinned-out folder from passing because the loop had nothing to check.
    EXPECT_GE(files, 5);
    std::ifstream in(dir / "multi.ico", std::ios::binary);
    std::vector<uint8_t> multi((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(decodeIco(multi.data(), multi.size(), 16)->width, 16);
    EXPECT_EQ(decodeIco(multi.data(), multi.size(), 24)->width, 32) << "the smallest larger one";
    EXPECT_EQ(decodeIco(multi.data(), multi.size(), 48)->width, 32) << "else the largest";
    std::ifstream pin(dir / "png256.ico", std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(pin)), std::istreambuf_iterator<char>());
    auto big = decodeIco(png.data(), png.size(), 256);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width, 256);
    EXPECT_EQ(big->argb[0], 0xFFFFA500u) << "orange corner";
    // Pixels are stored row by row from the top, so row 128, column 128 is at 128 * 256 + 128 =
    // 32896.
    EXPECT_EQ(big->argb[128 * 256 + 128], 0xFF000080u) << "navy centre";
}

namespace {

// Writes the bytes to the temp folder through the Win32 calls and returns the Windows path. A file
// of the same name is replaced, so tests that need two files at once must name them differently.
std::string sandboxFile(const char* name, const std::vector<uint8_t>& bytes) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string path = std::string(tmp) + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
    return path;
}

// Draws at 32 x 32 whatever the icon's own size, on white, so a masked pixel comes back as white
// and icons of different sizes can be compared.
COLORREF iconPixel(HICON icon, int x, int y) {
    lh::gditest::Canvas c(32, 32, 0x00FFFFFF);
    DrawIconEx(c.dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
    uint32_t v = c.at(x, y);
    // The canvas keeps red in the high byte, a COLORREF in the low one: 0xFF0000 becomes RGB(255,
    // 0, 0), which is 0x0000FF.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

}  // namespace

TEST(IcoFiles, IconsOfGoodBadAndOddFiles) {
    std::string good = sandboxFile("good.ico", bmpIcon(32, 24));
    auto bad = bmpIcon(32, 24);
    // The directory entry still claims 40 + (96 + 4) * 32 = 3240 bytes of image, but only 78 are
    // left after offset 22.
    bad.resize(100);
    std::string broken = sandboxFile("broken.ico", bad);
    HICON a = ExtractAssociatedIconA(nullptr, good.data(), nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(iconPixel(a, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(iconPixel(a, 0, 0), RGB(255, 255, 255)) << "the masked corner";
    // A broken icon file gets the generic document icon, as any other file does.
    HICON b = ExtractAssociatedIconA(nullptr, broken.data(), nullptr);
    std::string text = sandboxFile("notes.txt", {'h', 'i'});
    HICON c = ExtractAssociatedIconA(nullptr, text.data(), nullptr);
    ASSERT_TRUE(b && c);
    // Every third pixel in both directions, 121 in all, is enough to tell the two pictures apart.
    for (int y = 0; y < 32; y += 3)
        for (int x = 0; x < 32; x += 3)
            EXPECT_EQ(iconPixel(b, x, y), iconPixel(c, x, y));
    EXPECT_TRUE(ExtractIconA(nullptr, good.c_str(), 0));
    EXPECT_EQ(ExtractIconA(nullptr, broken.c_str(), 0), nullptr);
    // The index -1 asks for the number of icons, which comes back in place of a handle. It must
    // not be drawn or destroyed.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(ExtractIconA(nullptr, good.c_str(), 0xFFFFFFFFu)), 1u);
    HANDLE loaded = LoadImageA(nullptr, good.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(iconPixel(static_cast<HICON>(loaded), 5, 5), RGB(255, 0, 0));
    DestroyIcon(static_cast<HICON>(loaded));
    EXPECT_EQ(LoadImageA(nullptr, broken.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, good.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE), nullptr);
    // Only regular files are read: a FIFO named like an icon is refused without blocking.
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string fifoWin = std::string(tmp) + "pipe.ico";
    // mkfifo needs the host's path while the shell calls take the Windows one, so both forms of
    // the same name are kept.
    std::optional<std::string> fifoHost = lh::win32::toHostPath(fifoWin.c_str());
    ASSERT_TRUE(fifoHost);
    ASSERT_EQ(mkfifo(fifoHost->c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so the kind
    // of file has to be checked without a blocking open.
    EXPECT_EQ(ExtractIconA(nullptr, fifoWin.c_str(), 0), nullptr);
    EXPECT_FALSE(lh::win32::readIcoFile(*fifoHost, 32));
    DestroyIcon(a);
    DestroyIcon(b);
    DestroyIcon(c);
}

TEST(ShellFileInfo, SystemListsAnswerIndexesByKind) {
    SHFILEINFOA fi{};
    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, MAX_PATH);
    std::string root = std::string(sys, 2) + "\\";
    auto small = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(root.c_str(), 0, &fi, sizeof fi, 0x4001));
    ASSERT_TRUE(small) << "the system drive's root gives the small list";
    int cx = 0, cy = 0;
    ImageList_GetIconSize(small, &cx, &cy);
    EXPECT_EQ(cx, 16);
    // Each call overwrites fi, so an index is copied out before the next query.
    int rootIcon = fi.iIcon;
    auto large = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(root.c_str(), 0, &fi, sizeof fi, SHGFI_SYSICONINDEX));
    ASSERT_TRUE(large);
    EXPECT_NE(large, small);
    ImageList_GetIconSize(large, &cx, &cy);
    EXPECT_EQ(cx, 32);
    // The handle stays in use below for the image counts, so the refused call must also leave the
    // list intact.
    EXPECT_FALSE(ImageList_Destroy(small)) << "the system list is lent, not given";

    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string folder = std::string(tmp) + "album";
    CreateDirectoryA(folder.c_str(), nullptr);
    SHGetFileInfoA(folder.c_str(), 0, &fi, sizeof fi, 0x4001);
    int closed = fi.iIcon;
    SHGetFileInfoA(folder.c_str(), 0, &fi, sizeof fi, 0x4003);
    int open = fi.iIcon;
    // Three arbitrary bytes are no picture: the kind and the type name follow from the file name.
    std::string photo = sandboxFile("a.jpg", {1, 2, 3});
    SHGetFileInfoA(photo.c_str(), 0, &fi, sizeof fi, 0x4001 | SHGFI_DISPLAYNAME | SHGFI_TYPENAME);
    int picture = fi.iIcon;
    EXPECT_STREQ(fi.szDisplayName, "a.jpg");
    EXPECT_STREQ(fi.szTypeName, "JPG File");
    std::string text = sandboxFile("b.txt", {1});
    SHGetFileInfoA(text.c_str(), 0, &fi, sizeof fi, 0x4001);
    int file = fi.iIcon;
    // A set drops duplicates, so five elements mean that no two kinds share an index.
    std::set<int> distinct{rootIcon, closed, open, picture, file};
    EXPECT_EQ(distinct.size(), 5u);
    // Each ".ico" file gets its own index, once.
    std::string ico = sandboxFile("mine.ico", bmpIcon(16, 32));
    // A new icon is appended, so its index equals the count before. Both lists must grow together,
    // since one index has to find the same file in the small and the large list; the second query
    // adds nothing.
    int before = ImageList_GetImageCount(small);
    SHGetFileInfoA(ico.c_str(), 0, &fi, sizeof fi, 0x4001);
    int first = fi.iIcon;
    SHGetFileInfoA(ico.c_str(), 0, &fi, sizeof fi, 0x4001);
    EXPECT_EQ(fi.iIcon, first);
    EXPECT_EQ(first, before);
    EXPECT_EQ(ImageList_GetImageCount(small), before + 1);
    EXPECT_EQ(ImageList_GetImageCount(large), before + 1);
    // Nothing for what does not exist, unless the caller vouches for it.
    EXPECT_EQ(SHGetFileInfoA((folder + "\\missing").c_str(), 0, &fi, sizeof fi, 0x4001), 0u);
    EXPECT_NE(SHGetFileInfoA("C:\\nowhere\\x.png", FILE_ATTRIBUTE_NORMAL, &fi, sizeof fi, 0x4001 | SHGFI_USEFILEATTRIBUTES),
              0u);
    // The .png that exists nowhere gets the index of the .jpg, as both count as pictures by name.
    EXPECT_EQ(fi.iIcon, picture);
    EXPECT_EQ(SHGetFileInfoA(folder.c_str(), 0, &fi, sizeof fi - 1, 0x4001), 0u) << "short record";
}

TEST(ShellFileInfo, ItemIdListsOfVirtualAndFileSystemFolders) {
    SHFILEINFOA fi{};
    // Fetches the folder's item id list and passes it where a path normally goes; flags must
    // therefore include the bit 8, as 0x4009 does. The list is the caller's to free. The answer
    // lands in the shared fi, so read it before the next call.
    auto byPidl = [&](int csidl, UINT flags) {
        LPITEMIDLIST pidl = nullptr;
        EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, csidl, &pidl), S_OK) << csidl;
        DWORD_PTR r = pidl ? SHGetFileInfoA(reinterpret_cast<LPCSTR>(pidl), 0, &fi, sizeof fi, flags) : 0;
        CoTaskMemFree(pidl);
        return r;
    };
    ASSERT_NE(byPidl(CSIDL_DRIVES, 0x4009 | SHGFI_DISPLAYNAME), 0u);
    int computer = fi.iIcon;
    EXPECT_STRNE(fi.szDisplayName, "") << "named by the namespace";
    ASSERT_NE(byPidl(CSIDL_BITBUCKET, 0x4009), 0u);
    int bin = fi.iIcon;
    ASSERT_NE(byPidl(CSIDL_DESKTOP, 0x4009), 0u);
    int desktop = fi.iIcon;
    EXPECT_EQ(std::set<int>({computer, bin, desktop}).size(), 3u);
    // A file-system folder's list answers as its path does, open or not.
    char pictures[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, pictures, CSIDL_MYPICTURES, TRUE));
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string plain = std::string(tmp) + "plain";
    CreateDirectoryA(plain.c_str(), nullptr);
    SHGetFileInfoA(plain.c_str(), 0, &fi, sizeof fi, 0x4003);
    int openByPath = fi.iIcon;
    LPITEMIDLIST pidl = nullptr;
    IShellFolder* desk = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desk), S_OK);
    // The interface takes 16-bit characters, whatever the width of wchar_t on the host. Widening
    // char by char is right for ASCII paths only.
    std::u16string wide;
    for (char c : plain)
        wide.push_back(static_cast<char16_t>(c));
    ULONG eaten = 0;
    ASSERT_EQ(desk->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(wide.data()), &eaten, &pidl, nullptr), S_OK);
    desk->Release();
    // 0x400B is 0x4003, the flags of the query by path, plus the bit 8 for an item id list, so
    // both indexes stand for the open folder.
    EXPECT_NE(SHGetFileInfoA(reinterpret_cast<LPCSTR>(pidl), 0, &fi, sizeof fi, 0x400B), 0u);
    EXPECT_EQ(fi.iIcon, openByPath);
    CoTaskMemFree(pidl);
}
