// Helpers of the album tests: photo folders in the sandbox made with the
// JPEG and Exif tools, shortcuts built byte by byte, albums opened by path.
#pragma once

#include "qim/qimalbum.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace albumtest {

namespace fs = std::filesystem;

inline std::string sandbox() { return std::getenv("LH_SANDBOX"); }

// The Windows path of a host path (drive Z: is "/").
inline std::string win(const std::string& host) {
    std::string w = "Z:" + host;
    for (char& c : w)
        if (c == '/')
            c = '\\';
    return w;
}

inline int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A PPM of one colour with a darker left half, so orientation shows.
inline void writePpm(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> data(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool dark = x < w / 2;
            data.insert(data.end(), {uint8_t(dark ? r / 2 : r), uint8_t(dark ? g / 2 : g), uint8_t(dark ? b / 2 : b)});
        }
    writeBytes(path, data);
}

// A baseline JPEG; with `exifThumb`, an Exif block with a 160 × 120 thumbnail.
inline void makeJpeg(const std::string& path, int w, int h, bool exifThumb, uint8_t r = 200, uint8_t g = 40,
                     uint8_t b = 40) {
    const std::string ppm = path + ".ppm";
    writePpm(ppm, w, h, r, g, b);
    ASSERT_EQ(run("cjpeg -quality 90 -outfile '" + path + "' '" + ppm + "'"), 0);
    fs::remove(ppm);
    if (exifThumb) {
        const std::string stem = path.substr(0, path.rfind('.'));
        const std::string thumb = stem + "-thumb.jpg";
        writePpm(ppm, 160, 120, r, g, b);
        ASSERT_EQ(run("cjpeg -quality 90 -outfile '" + thumb + "' '" + ppm + "'"), 0);
        fs::remove(ppm);
        ASSERT_EQ(run("exiv2 -M'set Exif.Image.Make Lumenharbor' '" + path + "'"), 0);
        ASSERT_EQ(run("exiv2 -it '" + path + "'"), 0);
        fs::remove(thumb);
    }
}

// A ".lnk" whose link information names `target` as its local base path.
inline std::vector<uint8_t> shellLinkBytes(const std::string& target) {
    std::vector<uint8_t> d(0x4C, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(0, 0x4C);
    const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    std::memcpy(d.data() + 4, clsid, 16);
    put32(20, 0x2);  // link information only
    const uint32_t header = 28, volume = 17;
    const uint32_t base = header + volume, suffix = base + uint32_t(target.size()) + 1;
    const uint32_t size = suffix + 1;
    const size_t at = d.size();
    d.resize(at + size, 0);
    auto put = [&](size_t off, uint32_t v) { put32(at + off, v); };
    put(0, size);
    put(4, header);
    put(8, 1);
    put(12, header);
    put(16, base);
    put(20, 0);
    put(24, suffix);
    put(header, volume);
    std::memcpy(d.data() + at + base, target.c_str(), target.size());
    return d;
}

inline Album* open(const std::string& hostFolder) {
    AlbumPath p{};
    std::strncpy(p.text, win(hostFolder).c_str(), MAX_PATH - 1);
    return myOpenAlbum(p);
}

inline int count(Album* a) {
    int32_t n = 0, size = 4;
    EXPECT_EQ(myGetAlbumProperty(a, ALBUM_PROP_COUNT, &n, &size), 1);
    return n;
}

inline std::string itemPath(Album* a, int index, int32_t id = ALBUM_ITEM_PATH) {
    char buf[MAX_PATH] = {};
    if (!myGetAlbumItemProperty(a, index, id, buf, MAX_PATH))
        return {};
    return buf;
}

inline uint16_t itemWord(Album* a, int index, int32_t id) {
    uint16_t v = 0xFFFF;
    EXPECT_EQ(myGetAlbumItemProperty(a, index, id, &v, 2), 1);
    return v;
}

inline std::string nameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

// Modification times at full precision.
using FileTime = fs::file_time_type;
inline void setTime(const std::string& path, FileTime t) { fs::last_write_time(path, t); }
inline FileTime mtime(const std::string& path) { return fs::last_write_time(path); }

// The host path of the cache folder.
inline std::string cacheFolder() {
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Brelvix/Brelvix Lumenharbor 5/Cache/1.0.0.21";
}

// Clears what earlier cases of the same process left behind: the album cache
// and every folder the cases made in the sandbox, keeping the sandbox's own
// home, temp and registry folders.
inline void clearLeftovers() {
    std::error_code ec;
    fs::remove_all(fs::path(cacheFolder()).parent_path(), ec);
    static const char* const kept[] = {"home", "temp", "tmp", "registry", "sane.d", "mountinfo"};
    for (const auto& entry : fs::directory_iterator(sandbox(), ec)) {
        const std::string name = entry.path().filename().string();
        if (std::find(std::begin(kept), std::end(kept), name) == std::end(kept))
            fs::remove_all(entry.path(), ec);
    }
}

}  // namespace albumtest
