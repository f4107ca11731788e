// Writes a create-module album (".fls") from a list of items, one a line:
//   item text | item name | flag | picture
// where the picture is "effect:N" (the drawn sample photo with effect N at
// level 50) or the path of a BMP or JPEG file, read as a thumbnail through
// the utility library. Lines starting with '#' and empty lines are skipped.
//
//   flsmake OUT.fls LIST [TITLE [PICTURES]]
//
// A picture path that is not absolute is looked up in the folder PICTURES.
//
// The picture "texture:N" is drawn texture N (0..3) at thumbnail size, and
//   flsmake --texture N OUT.bmp
// writes that texture as a 64 x 64 BMP picture for the pattern fill.
//
// Every item becomes one album record: the text at offset 8, the name at
// 136 (128 bytes each), the flag at 264 and the packed thumbnail from 288.
#include "CreateEffects.h"
#include "folioset/Folioset.h"
#include "orlo/OrloDLL.h"
#include "../fx/SamplePhoto.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kThumbWidth = 96;
constexpr int kThumbHeight = 72;
constexpr size_t kTextOffset = 8, kNameOffset = 136, kFlagOffset = 264, kPictureOffset = 288, kFieldBytes = 128;

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t bar = line.find('|', start);
        out.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return out;
        start = bar + 1;
    }
}

std::string windowsPath(const std::string& host) {
    std::string out = "Z:" + host;
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

// Texture n (0 weave, 1 bricks, 2 waves, 3 dots) as a 24-bit DIB.
HGLOBAL drawTexture(int n, int w, int h) {
    HGLOBAL dib = OrloDibNew(w, h, 24, 72, RGB(255, 255, 255));
    auto* bytes = dib ? static_cast<uint8_t*>(GlobalLock(dib)) : nullptr;
    if (!bytes)
        return dib;
    const int rowBytes = (w * 3 + 3) & ~3;
    uint8_t* bits = bytes + 40;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0;
            if (n == 0) {
                const bool across = ((x / 4) + (y / 4)) % 2 == 0;
                r = across ? 196 : 150, g = across ? 170 : 126, b = across ? 120 : 84;
            } else if (n == 1) {
                const int row = y / 8, shift = row % 2 ? 8 : 0;
                const bool mortar = y % 8 == 0 || (x + shift) % 16 == 0;
                r = mortar ? 210 : 168, g = mortar ? 205 : 64, b = mortar ? 195 : 40;
            } else if (n == 2) {
                const int wave = int(8 + 6 * std::sin(x * 0.39));
                const bool crest = (y + wave) % 12 < 4;
                r = crest ? 60 : 120, g = crest ? 120 : 180, b = crest ? 200 : 230;
            } else {
                const int dx = x % 8 - 4, dy = y % 8 - 4;
                const bool dot = dx * dx + dy * dy <= 4;
                r = dot ? 90 : 240, g = dot ? 40 : 220, b = dot ? 120 : 235;
            }
            uint8_t* p = bits + size_t(y) * rowBytes + 3 * x;
            p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r);
        }
    GlobalUnlock(dib);
    return dib;
}

// Where relative picture paths are looked up ("" : as given).
std::string g_pictures;

HGLOBAL picture(std::string spec) {
    if (spec.rfind("texture:", 0) == 0)
        return drawTexture(std::atoi(spec.c_str() + 8), kThumbWidth, kThumbHeight);
    if (spec.rfind("effect:", 0) == 0) {
        HGLOBAL sample = fxtool::MakeSamplePhoto(kThumbWidth, kThumbHeight);
        HGLOBAL out = sample ? RunEffect(sample, std::atoi(spec.c_str() + 7), 50, 0) : nullptr;
        if (sample)
            GlobalFree(sample);
        return out;
    }
    if (!spec.empty() && spec[0] != '/' && !g_pictures.empty())
        spec = g_pictures + "/" + spec;
    const std::string path = windowsPath(spec);
    const bool jpeg = spec.size() > 4 && (spec.ends_with(".jpg") || spec.ends_with(".jpeg"));
    return jpeg ? OrloLoadJpgFileThumbnail(path.c_str(), kThumbWidth, kThumbHeight)
                : OrloLoadBmpFileThumbnail(path.c_str(), kThumbWidth, kThumbHeight);
}

HGLOBAL record(const std::vector<std::string>& f, HGLOBAL thumb) {
    const size_t pictureBytes = thumb ? GlobalSize(thumb) : 0;
    HGLOBAL r = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kPictureOffset + pictureBytes);
    auto* bytes = r ? static_cast<uint8_t*>(GlobalLock(r)) : nullptr;
    if (!bytes)
        return nullptr;
    std::snprintf(reinterpret_cast<char*>(bytes + kTextOffset), kFieldBytes, "%s", f[0].c_str());
    std::snprintf(reinterpret_cast<char*>(bytes + kNameOffset), kFieldBytes, "%s", f[1].c_str());
    const int32_t flag = std::atoi(f[2].c_str());
    std::memcpy(bytes + kFlagOffset, &flag, 4);
    if (thumb) {
        std::memcpy(bytes + kPictureOffset, GlobalLock(thumb), pictureBytes);
        GlobalUnlock(thumb);
    }
    GlobalUnlock(r);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--texture") == 0) {
        HGLOBAL texture = drawTexture(std::atoi(argv[2]), 64, 64);
        const int saved = texture && OrloSaveFile(texture, windowsPath(argv[3]).c_str(), 2, nullptr);
        if (texture)
            GlobalFree(texture);
        if (!saved) {
            std::fprintf(stderr, "flsmake: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: flsmake OUT.fls LIST [TITLE [PICTURES]]\n");
        return 2;
    }
    if (argc > 4)
        g_pictures = argv[4];
    std::ifstream list(argv[2]);
    if (!list) {
        std::fprintf(stderr, "flsmake: cannot read the list %s\n", argv[2]);
        return 1;
    }
    std::vector<HGLOBAL> records;
    std::string line;
    int number = 0;
    while (std::getline(list, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f = split(line);
        if (f.size() != 4) {
            std::fprintf(stderr, "flsmake: %s:%d: want four fields separated by '|'\n", argv[2], number);
            return 1;
        }
        HGLOBAL thumb = picture(f[3]);
        if (!thumb)
            std::fprintf(stderr, "flsmake: %s:%d: no picture from \"%s\"; the item has none\n", argv[2], number,
                         f[3].c_str());
        HGLOBAL r = record(f, thumb);
        if (thumb)
            GlobalFree(thumb);
        if (!r) {
            std::fprintf(stderr, "flsmake: out of memory\n");
            return 1;
        }
        records.push_back(r);
    }
    AlbumFileInfo info{};
    std::snprintf(info.title, sizeof info.title, "%s", argc > 3 ? argv[3] : "Effects");
    info.count = static_cast<uint32_t>(records.size());
    info.records = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (records.size() + 10) * kAlbumRecordRefBytes);
    auto* refs = static_cast<uint32_t*>(GlobalLock(info.records));
    for (size_t i = 0; i < records.size(); ++i)
        refs[i] = FoliosetRecordRef(records[i]);
    GlobalUnlock(info.records);
    const std::string out = windowsPath(argv[1]);
    const int written = FoliosetWriteAlbum(0, out.c_str(), &info);
    for (HGLOBAL r : records)
        GlobalFree(r);
    GlobalFree(info.records);
    if (!written) {
        std::fprintf(stderr, "flsmake: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
