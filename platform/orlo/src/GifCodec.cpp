// GIF through giflib: the first frame, placed on the logical screen. Pixels
// outside the frame and transparent pixels get alpha 0. Writing keeps palette
// pictures as they are; true-colour pictures with at most 256 colours get an
// exact palette, others are quantised by giflib.
#include "Codecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace orlo {

namespace {

// A read position over memory it does not own. pos never passes the end, since readFn takes at
// most what is left.
struct MemRead {
    std::span<const uint8_t> data;
    size_t pos = 0;
};

int readFn(GifFileType* gif, GifByteType* out, int n) {
    auto* m = static_cast<MemRead*>(gif->UserData);
    // A negative count becomes 0, and near the end fewer bytes than asked are given; giflib takes
    // the short count as a failed read.
    size_t take = std::min(size_t(std::max(n, 0)), m->data.size() - m->pos);
    std::memcpy(out, m->data.data() + m->pos, take);
    m->pos += take;
    return int(take);
}

int writeFn(GifFileType* gif, const GifByteType* in, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), in, in + n);
    return n;
}

// Closes the decoder on every way out of readGif. It is declared after src there, so it goes
// first, while the decoder's source still exists.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int err = 0;
        if (gif) DGifCloseFile(gif, &err);
    }
};

}  // namespace

std::optional<Decoded> readGif(std::span<const uint8_t> data) {
    if (data.size() < 6 || std::memcmp(data.data(), "GIF", 3)) return std::nullopt;
    MemRead src{data, 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&src, readFn, &err);
    if (!gif) return std::nullopt;
    GifCloser closer{gif};
    // The logical screen, not the frame, sets the picture's size, so it is checked before the
    // pixels get memory.
    if (!sizeAllowed(gif->SWidth, gif->SHeight)) return std::nullopt;
    // -1 stands for no transparent colour; no pixel value can equal it.
    int transparent = -1;
    GifRecordType rec;
    // Walks the records up to the first image. Reaching the end of the file without one is a
    // failure.
    for (;;) {
        if (DGifGetRecordType(gif, &rec) == GIF_ERROR) return std::nullopt;
        if (rec == TERMINATE_RECORD_TYPE) return std::nullopt;
        if (rec == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return std::nullopt;
            // ext[0] is the length of the sub-block. Bit 0 of the flags in ext[1] says whether the
            // index in ext[4] counts.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
            // The remaining sub-blocks must be read through, or the next record type would be
            // taken from the middle of this extension.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return std::nullopt;
            }
            continue;
        }
        if (rec == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& d = gif->Image;
    ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || d.Width <= 0 || d.Height <= 0) return std::nullopt;
    // The copy loop below writes without clipping, so a frame that reaches past the screen is
    // refused here.
    if (int64_t(d.Left) + d.Width > gif->SWidth || int64_t(d.Top) + d.Height > gif->SHeight) return std::nullopt;
    auto made = makeImage(gif->SWidth, gif->SHeight, 8);
    if (!made) return std::nullopt;
    Decoded out;
    out.image = std::move(*made);
    Image& im = out.image;
    // All 256 entries exist even for a small colour table, so any byte a row holds finds one.
    im.palette.assign(256, Rgb{});
    for (int i = 0; i < map->ColorCount && i < 256; ++i)
        im.palette[size_t(i)] = Rgb{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
    // Around a frame smaller than the screen lies the screen's background colour;
    // a file with a transparent colour is transparent there instead.
    int background = transparent >= 0 ? transparent : gif->SBackGroundColor;
    if (transparent < 0 && d.ColorMap && gif->SColorMap && background < gif->SColorMap->ColorCount) {
        // The background colour is an entry of the screen's table, not of the frame's own:
        // it takes a free entry of the picture's palette, or the nearest one when none is free.
        const GifColorType bg = gif->SColorMap->Colors[background];
        if (map->ColorCount < 256) {
            // Entries count from 0, so a table of 16 colours has its first free entry at 16.
            background = map->ColorCount;
            im.palette[size_t(background)] = Rgb{bg.Blue, bg.Green, bg.Red, 0};
        } else {
            // The starting distance lies above the largest possible one, 3 * 255 * 255 = 195075,
            // so the first entry is always taken.
            int best = 0, bestDistance = 1 << 30;
            for (int i = 0; i < map->ColorCount; ++i) {
                const GifColorType& c = map->Colors[i];
                const int dr = c.Red - bg.Red, dg = c.Green - bg.Green, db = c.Blue - bg.Blue;
                if (dr * dr + dg * dg + db * db < bestDistance) {
                    bestDistance = dr * dr + dg * dg + db * db;
                    best = i;
                }
            }
            background = best;
        }
    }
    bool alpha = transparent >= 0;
    // Starts at 0, which leaves everything outside the frame transparent; the frame's own pixels
    // are set below.
    if (alpha) out.alpha.assign(size_t(im.width) * size_t(im.height), 0);
    for (int y = 0; y < im.height; ++y) std::memset(im.row(y), background & 0xFF, size_t(im.width));
    std::vector<GifPixelType> line(size_t(d.Width));
    // Interlaced frames store rows in four passes.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    // order[i] is the frame row that the i-th stored line belongs to. Ten interlaced rows arrive
    // as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    std::vector<int> order;
    if (d.Interlace) {
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < d.Height; y += step[p]) order.push_back(y);
    } else {
        for (int y = 0; y < d.Height; ++y) order.push_back(y);
    }
    for (size_t i = 0; i < order.size(); ++i) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return std::nullopt;
        int fy = d.Top + order[i];
        uint8_t* row = im.topRow(fy);
        // Alpha rows lie bottom first like the pixels, so the row fy from the top is found
        // counting back from the end.
        uint8_t* a = alpha ? out.alpha.data() + size_t(im.height - 1 - fy) * size_t(im.width) : nullptr;
        for (int x = 0; x < d.Width; ++x) {
            row[d.Left + x] = line[size_t(x)];
            if (a) a[d.Left + x] = line[size_t(x)] == transparent ? 0 : 255;
        }
        // Reports after every 128 lines: with 300 lines, 42 percent and then 85. An abort drops
        // the picture.
        if (i % 128 == 127 && !reportProgress(int(i * 100 / order.size()))) return std::nullopt;
    }
    return out;
}

// Brings the picture to 8-bit indexes and a palette in one of three ways, then encodes it as a
// single frame that fills the screen.
std::optional<Bytes> writeGif(const Image& src) {
    Image im;
    std::vector<Rgb> palette;
    if (src.bits <= 8) {
        im = src.bits == 8 ? src : *makeImage(src.width, src.height, 8);
        // giflib takes one byte for each pixel, so 1-bit and 4-bit indexes are spread out.
        if (src.bits < 8)
            for (int y = 0; y < src.height; ++y)
                for (int x = 0; x < src.width; ++x) im.row(y)[x] = uint8_t(src.index(x, y));
        palette = src.palette;
    } else {
        Image tc = toTrueColor(src);
        im = *makeImage(src.width, src.height, 8);
        // Maps a packed colour to its index, numbered in the order first met, which is also its
        // place in palette.
        std::map<uint32_t, int> colors;
        bool exact = true;
        // The break below leaves just the inner loop; testing exact here ends the outer one.
        for (int y = 0; y < tc.height && exact; ++y)
            for (int x = 0; x < tc.width; ++x) {
                const uint8_t* p = tc.row(y) + 3 * x;
                uint32_t key = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                auto it = colors.find(key);
                if (it == colors.end()) {
                    // Exactly 256 colours still fit. The 257th ends the exact attempt.
                    if (colors.size() == 256) {
                        exact = false;
                        break;
                    }
                    it = colors.emplace(key, int(colors.size())).first;
                    palette.push_back(Rgb{p[0], p[1], p[2], 0});
                }
                im.row(y)[x] = uint8_t(it->second);
            }
        if (!exact) {
            size_t n = size_t(tc.width) * size_t(tc.height);
            Bytes r(n), g(n), b(n), outIdx(n);
            for (int y = 0; y < tc.height; ++y)
                for (int x = 0; x < tc.width; ++x) {
                    // The planes are filled top row first, the reverse of the picture's storage;
                    // topRow turns the indexes back below.
                    size_t i = size_t(tc.height - 1 - y) * size_t(tc.width) + size_t(x);
                    const uint8_t* p = tc.row(y) + 3 * x;
                    b[i] = p[0];
                    g[i] = p[1];
                    r[i] = p[2];
                }
            // Goes in as the most colours allowed and comes back as the number used.
            int size = 256;
            std::vector<GifColorType> map(256);
            if (GifQuantizeBuffer(unsigned(tc.width), unsigned(tc.height), &size, r.data(), g.data(), b.data(),
                                  outIdx.data(), map.data()) == GIF_ERROR)
                return std::nullopt;
            // Holds the colours of the abandoned exact attempt.
            palette.clear();
            for (int i = 0; i < size; ++i) palette.push_back(Rgb{map[size_t(i)].Blue, map[size_t(i)].Green, map[size_t(i)].Red, 0});
            for (int y = 0; y < tc.height; ++y)
                std::memcpy(im.topRow(y), outIdx.data() + size_t(y) * size_t(tc.width), size_t(tc.width));
        }
    }
    // A GIF colour table has a power of two entries, so 5 colours get a table of 8 and one colour
    // a table of 2. The spare entries are black.
    int mapSize = 2;
    while (mapSize < int(palette.size())) mapSize *= 2;
    std::vector<GifColorType> colors(size_t(mapSize), GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size() && i < 256; ++i) colors[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
    ColorMapObject* map = GifMakeMapObject(mapSize, colors.data());
    if (!map) return std::nullopt;
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, writeFn, &err);
    // After the first failure ok skips the remaining steps, while the closing and freeing below
    // still run.
    bool ok = gif != nullptr;
    ok = ok && EGifPutScreenDesc(gif, im.width, im.height, 8, 0, map) != GIF_ERROR;
    // No table of its own for the frame, so its indexes refer to the screen's table.
    ok = ok && EGifPutImageDesc(gif, 0, 0, im.width, im.height, false, nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < im.height; ++y) ok = EGifPutLine(gif, im.topRow(y), im.width) != GIF_ERROR;
    // Closing writes the end of the file, so a failure here spoils the result even if each line
    // went well.
    if (gif && EGifCloseFile(gif, &err) == GIF_ERROR) ok = false;
    GifFreeMapObject(map);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace orlo
