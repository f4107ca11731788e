// Writes a create-module album (".fls") from a list of items, one a line:
//   item text | item name | flag | picture
// where the picture is "effect:N" (the drawn sample photo with effect N at
// level 50) or the path of a BMP or JPEG file, read as a thumbnail through
// the utility library. Lines starting with '#' and empty lines are skipped.
//
//   flsmake OUT.fls LIST [TITLE]
//
// Every item becomes one album record: the text at offset 8, the name at
// 136 (128 bytes each), the flag at 264 and the packed thumbnail from 288.
#include "CreateEffects.h"
#include "folioset/Folioset.h"
#include "orlo/OrloDLL.h"
#include "../fx/SamplePhoto.h"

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

HGLOBAL picture(const std::string& spec) {
    if (spec.rfind("effect:", 0) == 0) {
        HGLOBAL sample = fxtool::MakeSamplePhoto(kThumbWidth, kThumbHeight);
        HGLOBAL out = sample ? RunEffect(sample, std::atoi(spec.c_str() + 7), 50, 0) : nullptr;
        if (sample)
            GlobalFree(sample);
        return out;
    }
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
    if (argc < 3) {
        std::fprintf(stderr, "usage: flsmake OUT.fls LIST [TITLE]\n");
        return 2;
    }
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
