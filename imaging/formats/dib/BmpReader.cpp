/*
 * Turns a BMP file into a tiled picture layer or a thumbnail. Both entry points read the headers
 * from position 0 and check them before anything is sized from them. An import joins a buffered
 * forward reader to a writer that keeps one row of tiles locked, and the compression and bit count
 * choose the decoder between them. Layers of 8 bits or fewer then become greyscale or true colour.
 * For a thumbnail, a 24-bit file without run-length compression is sampled straight from disk;
 * other depths are imported first and sampled from the layer.
 */
#include "BmpFormat.h"

#include "qim/qimhelpr.h"

#include <algorithm>
#include <cstring>
#include <vector>

using lh::win32::StructuredException;

namespace dib {

// One instance is shared by the whole process, so a change made through the reference applies to
// every later header check.
DibLimits& dibLimits() {
    static DibLimits limits;
    return limits;
}

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The bytes are widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Reads exactly n bytes from the current position or raises QERR_READ.
void readExactly(HANDLE file, void* buf, uint32_t n) {
    if (n && qimFileRead(file, buf, n) != n)
        qimThrow(QERR_READ);
}

// The file read forwards through a 1,000-byte buffer; past the end every
// byte reads as -1.
class FileBuffer {
public:
    FileBuffer(HANDLE file, uint32_t start) : file_(file) {
        // The engine's seek is signed: a pixel offset past 2 GiB holds nothing.
        if (start > 0x7FFFFFFFu)
            ended_ = true;
        else
            qimFileSetPos(file_, int32_t(start), 0);
    }
    // Answers 0 to 255, or -1 at the end, so a stored 0xFF stays distinct from the end of the
    // file.
    int get() {
        if (at_ == length_ && !refill())
            return -1;
        return buf_[at_++];
    }
    // Copies up to n bytes; answers how many the file still had.
    uint32_t read(uint8_t* out, uint32_t n) {
        uint32_t done = 0;
        // A request may span several refills: 2,500 bytes from a fresh buffer are copied as 1,000,
        // 1,000 and 500 when each refill is full. Fewer than n come back only at the end of the
        // file.
        while (done < n) {
            if (at_ == length_ && !refill())
                break;
            const uint32_t take = std::min(n - done, length_ - at_);
            std::memcpy(out + done, buf_ + at_, take);
            at_ += take;
            done += take;
        }
        return done;
    }
    void skip(uint32_t n) {
        while (n--)
            if (get() < 0)
                return;
    }
    bool atEnd() { return at_ == length_ && !refill(); }

private:
    // Called only when the buffer is used up, so no unread byte is lost. A short read is still
    // served; a read of nothing sets ended_, and the file is not asked again.
    bool refill() {
        if (ended_)
            return false;
        length_ = qimFileRead(file_, buf_, sizeof buf_);
        at_ = 0;
        ended_ = length_ == 0;
        return length_ > 0;
    }
    HANDLE file_;
    uint8_t buf_[1000];
    uint32_t at_ = 0, length_ = 0;
    bool ended_ = false;
};

// Writes pixels (x, y), y from the top, into the layer's tiles, keeping one
// row of tiles locked. Positions outside the image are dropped.
class TileWriter {
public:
    TileWriter(QimLayer* layer, int32_t width, int32_t height, int32_t tileW, int32_t tileH, int32_t bytesPerPixel)
        : layer_(layer), width_(width), height_(height), tileW_(tileW), tileH_(tileH), bpp_(bytesPerPixel),
          columns_((width + tileW - 1) / tileW), locked_(size_t(columns_), nullptr) {}
    // Also runs when a decoder raises, so no tile stays locked behind an error.
    ~TileWriter() { unlockRow(); }
    // A copy would unlock the same tiles a second time.
    TileWriter(const TileWriter&) = delete;
    TileWriter& operator=(const TileWriter&) = delete;

    void put(int32_t x, int32_t y, const uint8_t* pixel) {
        if (x < 0 || x >= width_ || y < 0 || y >= height_)
            return;
        QimBlockInfo* b = rowBlock(y, x / tileW_);
        // The width comes from the tile's own rectangle, since the last column can be narrower
        // than tileW_.
        const int32_t bw = b->rect.right - b->rect.left;
        // Tile rows are packed without padding. In a tile with left 64, top 0 and width 36, pixel
        // (70, 2) is number 2 * 36 + 6 = 78, at byte 234 for three bytes per pixel.
        std::memcpy(qimBlockPixels(b) + (size_t(y - b->rect.top) * bw + (x - b->rect.left)) * bpp_, pixel, bpp_);
    }
    void putByte(int32_t x, int32_t y, uint8_t v) { put(x, y, &v); }
    // A whole image row of width x bytesPerPixel bytes.
    void putRow(int32_t y, const uint8_t* row) {
        if (y < 0 || y >= height_)
            return;
        for (int32_t c = 0; c < columns_; ++c) {
            QimBlockInfo* b = rowBlock(y, c);
            const int32_t bw = b->rect.right - b->rect.left;
            // Cuts the tile's share out of the row, starting at its left edge. The rectangles of a
            // tile row must lie within the image width, or this would read past the row.
            std::memcpy(qimBlockPixels(b) + size_t(y - b->rect.top) * bw * bpp_, row + size_t(b->rect.left) * bpp_,
                        size_t(bw) * bpp_);
        }
    }

private:
    // Tiles are numbered row by row: with tiles 64 high and 2 columns, y = 130 falls in tile row
    // 2, blocks 4 and 5. Moving to another tile row unlocks the old one first, so decoders that go
    // row by row lock each tile once.
    QimBlockInfo* rowBlock(int32_t y, int32_t column) {
        const int32_t tileRow = y / tileH_;
        if (tileRow != lockedRow_) {
            unlockRow();
            for (int32_t c = 0; c < columns_; ++c) {
                locked_[size_t(c)] = qimLockBlockByIndex(layer_, tileRow * columns_ + c);
                // The tiles locked so far are already in locked_, so the destructor releases them
                // when this raises.
                if (!locked_[size_t(c)])
                    qimThrow(QERR_INTERNAL);
            }
            lockedRow_ = tileRow;
        }
        return locked_[size_t(column)];
    }
    void unlockRow() {
        for (QimBlockInfo*& b : locked_)
            if (b) {
                qimUnlockBlock(b);
                // Cleared so that a repeated call, such as the destructor's, finds nothing left to
                // unlock.
                b = nullptr;
            }
        lockedRow_ = -1;
    }
    QimLayer* layer_;
    // columns_ must stay declared ahead of locked_, whose size is computed from it, and behind the
    // other sizes: members are initialised in declaration order.
    int32_t width_, height_, tileW_, tileH_, bpp_, columns_;
    std::vector<QimBlockInfo*> locked_;
    int32_t lockedRow_ = -1;
};

// A channel's shift down to its lowest bit and up to bring its top bit to
// bit 7. A zero mask selects nothing: the channel is always 0.
struct Channel {
    uint32_t mask = 0;
    int down = 0, up = 0;
    explicit Channel(uint32_t m) : mask(m) {
        if (!m)
            return;
        // Both searches end because the mask has at least one bit set.
        while (!((m >> down) & 1u))
            ++down;
        int top = 31;
        while (!((m >> top) & 1u))
            --top;
        // For the mask 0x7C00 the lowest bit is 10 and the top bit 14, so up = 7 - 4 = 3 and a
        // full channel of 31 becomes 248.
        up = std::max(0, 7 - (top - down));
    }
    uint8_t of(uint32_t v) const { return mask ? uint8_t(((v & mask) >> down) << up) : 0; }
};

// Holds references only, so the header, reader and writer must outlive it.
struct Decode {
    const BmpHeader& h;
    FileBuffer& in;
    TileWriter& out;
    // Image row of the n-th stored row.
    int32_t rowOf(int32_t n) const { return h.topDown ? n : h.height - 1 - n; }
};

void decodeIndexed(Decode& d) {
    const int bits = d.h.bitCount;
    // Rows are padded to 4 bytes: 5 pixels of 4 bits are 20 bits, (20 + 31) / 32 = 1 group, 4
    // bytes.
    const uint32_t rowBytes = uint32_t((uint64_t(bits) * d.h.width + 31) / 32 * 4);
    std::vector<uint8_t> stored(rowBytes), row(size_t(d.h.width));
    const uint8_t mask = uint8_t((1u << bits) - 1);
    for (int32_t n = 0; n < d.h.height; ++n) {
        const uint32_t got = d.in.read(stored.data(), rowBytes);
        // Without this, the missing end of a cut-off row would repeat the row before it.
        if (got < rowBytes)
            std::fill(stored.begin() + got, stored.end(), 0);
        for (int32_t x = 0; x < d.h.width; ++x) {
            const uint64_t bit = uint64_t(x) * bits;
            // The leftmost pixel sits in the highest bits. For 2 bits and x = 5, bit is 10: byte
            // 1, shifted down by 8 - 2 - 2 = 4.
            const int shift = 8 - bits - int(bit % 8);
            row[size_t(x)] = uint8_t((stored[size_t(bit / 8)] >> shift) & mask);
        }
        d.out.putRow(d.rowOf(n), row.data());
        // The partial row has been written; later rows keep what their tiles were created with.
        if (got < rowBytes)
            return;
    }
}

// The masks are read for two-byte pixels only and may be null otherwise.
void decodeTrueColor(Decode& d, int bytesIn, const Channel* masks) {
    // Four-byte pixels need no padding; the others do: 5 pixels of 3 bytes take 15 bytes, stored
    // as 16.
    const uint32_t rowBytes = bytesIn == 4 ? uint32_t(d.h.width) * 4 : (uint32_t(d.h.width) * bytesIn + 3) & ~3u;
    std::vector<uint8_t> stored(rowBytes), row(size_t(d.h.width) * 3);
    for (int32_t n = 0; n < d.h.height; ++n) {
        const uint32_t got = d.in.read(stored.data(), rowBytes);
        if (got < rowBytes)
            std::fill(stored.begin() + got, stored.end(), 0);
        for (int32_t x = 0; x < d.h.width; ++x) {
            const uint8_t* s = stored.data() + size_t(x) * bytesIn;
            uint8_t* o = row.data() + size_t(x) * 3;
            if (bytesIn == 2) {
                const uint32_t v = le16(s);
                // The masks come in the order red, green, blue, while the layer stores blue first.
                o[0] = masks[2].of(v);
                o[1] = masks[1].of(v);
                o[2] = masks[0].of(v);
            } else {
                // The file already has blue, green, red; the fourth byte of a 32-bit pixel is
                // dropped.
                std::memcpy(o, s, 3);
            }
        }
        d.out.putRow(d.rowOf(n), row.data());
        if (got < rowBytes)
            return;
    }
}

// RLE8 and RLE4 streams of (count, value) pairs with escapes for end of
// line, end of bitmap, delta and absolute runs.
void decodeRle(Decode& d, bool four) {
    // The stream starts at the bottom row and moves up. x may run past the width, because the
    // writer drops pixels outside the image.
    int32_t x = 0, y = d.h.height - 1;
    auto clearFrom = [&](int32_t fromX, int32_t row) {
        for (int32_t i = fromX; i < d.h.width; ++i)
            d.out.putByte(i, row, 0);
    };
    for (;;) {
        // Two separate statements keep the order of the bytes: the count first, then the value.
        const int count = d.in.get();
        const int value = d.in.get();
        if (count < 0 || value < 0)
            return;
        if (count > 0) {
            for (int i = 0; i < count; ++i, ++x) {
                // A 4-bit run alternates the two halves of the value, high half first: count 3
                // with 0x5A gives 5, 10, 5.
                const int v = four ? ((i & 1) ? value & 0x0F : value >> 4) : value;
                d.out.putByte(x, y, uint8_t(v));
            }
            continue;
        }
        if (value == 0) {
            // An 8-bit line that ends early is filled with index 0; a 4-bit one leaves the rest of
            // its tiles as they were.
            if (!four)
                clearFrom(x, y);
            --y;
            x = 0;
        } else if (value == 1) {
            if (!four) {
                clearFrom(x, y);
                // Covers the rows the stream did not reach, up to image row 0.
                for (int32_t r = y - 1; r >= 0; --r)
                    clearFrom(0, r);
            }
            return;
        } else if (value == 2) {
            const int dx = d.in.get(), dy = d.in.get();
            if (dx < 0 || dy < 0)
                return;
            // A delta moves right and up, so y falls. The pixels it jumps over are not written.
            x += dx;
            y -= dy;
        } else {
            // Absolute runs take an even number of bytes: 5 pixels of 4 bits need 3, so one
            // padding byte is skipped after the run.
            const int bytes = four ? (value + 1) / 2 : value;
            int held = 0;
            for (int i = 0; i < value; ++i, ++x) {
                int v;
                if (four) {
                    // A byte is fetched for every even pixel and held for the odd one that uses
                    // its low half.
                    if (!(i & 1))
                        held = d.in.get();
                    v = held < 0 ? 0 : (i & 1) ? held & 0x0F : held >> 4;
                } else {
                    v = d.in.get();
                    // A run cut off by the end of the file is completed with zeros; the next pair
                    // then reads as -1 and ends the loop.
                    v = v < 0 ? 0 : v;
                }
                d.out.putByte(x, y, uint8_t(v));
            }
            if (bytes & 1)
                d.in.skip(1);
        }
        // Rows above the top cannot be reached again: the stream is done.
        if (y < 0)
            return;
    }
}

QimPicture* pictureOf(QimView* view) {
    QimPicture* picture = view ? qimGetViewPicture(view) : nullptr;
    if (!picture)
        qimThrow(QERR_NOOBJECT);
    return picture;
}

int32_t getLayerInt(QimLayer* layer, int32_t id) {
    int32_t v = 0;
    qimGetLayerProperty(layer, id, &v, 4);
    return v;
}
void setLayerInt(QimLayer* layer, int32_t id, int32_t v) { qimSetLayerProperty(layer, id, &v, 4); }
int32_t getPictureInt(QimPicture* picture, int32_t id) {
    int32_t v = 0;
    // A property that is missing or not 4 bytes long counts as 0.
    return qimGetPictureProperty(picture, id, &v, 4) == 4 ? v : 0;
}
void setPictureInt(QimPicture* picture, int32_t id, int32_t v) { qimSetPictureProperty(picture, id, &v, 4); }

bool knownBitCount(uint16_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

void decodePixels(const BmpHeader& h, HANDLE file, QimLayer* layer, int32_t tileW, int32_t tileH,
                  const uint32_t masks[3]) {
    FileBuffer in(file, h.pixelOffset);
    // One byte for palette indexes and three for colours, which must match the depth of 8 or 24
    // that BmpImport gives the layer. The writer is destroyed on return, so all tiles are unlocked
    // before the layer is converted.
    TileWriter out(layer, h.width, h.height, tileW, tileH, h.bitCount < 16 ? 1 : 3);
    Decode d{h, in, out};
    if (h.compression == kRle4 || h.compression == kRle8) {
        // Run-length data is decoded only when the bit count fits the method; otherwise the tiles
        // keep their initial contents.
        if ((h.compression == kRle4 && h.bitCount == 4) || (h.compression == kRle8 && h.bitCount == 8))
            decodeRle(d, h.compression == kRle4);
        return;
    }
    if (h.compression != kRgb && h.compression != kBitFields)
        return;
    if (h.bitCount < 16) {
        decodeIndexed(d);
    } else if (h.bitCount == 16) {
        const bool fields = h.compression == kBitFields;
        // Without masks in the file, 16-bit pixels are read as five bits each of red, green and
        // blue.
        const Channel channels[3] = {Channel(fields ? masks[0] : 0x7C00u), Channel(fields ? masks[1] : 0x03E0u),
                                     Channel(fields ? masks[2] : 0x001Fu)};
        decodeTrueColor(d, 2, channels);
    } else {
        decodeTrueColor(d, h.bitCount / 8, nullptr);
    }
}

}  // namespace

BmpHeader ReadBmpHeader(HANDLE file) {
    qimFileSetPos(file, 0, 0);
    uint8_t head[14] = {};
    const uint32_t got = qimFileRead(file, head, sizeof head);
    // Another kind of file raises QERR_FORMAT, whereas one that starts as a BMP but is cut short
    // raises QERR_READ.
    if (got < 2 || head[0] != 'B' || head[1] != 'M')
        qimThrow(QERR_FORMAT);
    if (got < sizeof head)
        qimThrow(QERR_READ);
    BmpHeader h;
    h.pixelOffset = le32(head + 10);
    uint8_t info[40] = {};
    // The size field is read alone because it decides how much follows: 36 more bytes for the
    // 40-byte form, 8 for the 12-byte one.
    readExactly(file, info, 4);
    h.headerSize = le32(info);
    if (h.headerSize == 40) {
        readExactly(file, info + 4, 36);
        const int32_t width = int32_t(le32(info + 4));
        const int32_t height = int32_t(le32(info + 8));
        h.width = width;
        h.topDown = height < 0;
        // INT32_MIN has no positive counterpart and is no real height.
        h.height = height == INT32_MIN ? 0 : height < 0 ? -height : height;
        h.bitCount = le16(info + 14);
        h.compression = le32(info + 16);
        h.colorsUsed = le32(info + 32);
    } else if (h.headerSize == 12) {
        readExactly(file, info + 4, 8);
        // The short form has unsigned 16-bit sizes and no compression field, so the defaults
        // stand: uncompressed, bottom row first, full palette.
        h.width = le16(info + 4);
        h.height = le16(info + 6);
        h.bitCount = le16(info + 10);
    } else {
        qimThrow(QERR_FORMAT);
    }
    return h;
}

namespace {

// Refuses what the decoders cannot read safely.
void checkHeader(const BmpHeader& h) {
    const DibLimits& l = dibLimits();
    // The sides are known to be positive before they are multiplied, and the product is taken in
    // 64 bits because 65535 * 65535 does not fit a signed 32-bit number.
    if (h.width <= 0 || h.height <= 0 || h.width > l.maxSide || h.height > l.maxSide ||
        uint64_t(h.width) * uint64_t(h.height) > l.maxPixels)
        qimThrow(QERR_FORMAT);
    if (!knownBitCount(h.bitCount))
        qimThrow(QERR_FORMAT);
    // Bounds the palette read in BmpImport: 256 entries at most for 8 bits.
    if (h.bitCount < 16 && h.colorsUsed > (1u << h.bitCount))
        qimThrow(QERR_FORMAT);
    // Run-length streams are stored bottom row first only.
    if (h.topDown && (h.compression == kRle4 || h.compression == kRle8))
        qimThrow(QERR_FORMAT);
}

}  // namespace

void BmpImport(QimView* view, HANDLE file) {
    QimPicture* picture = pictureOf(view);
    const BmpHeader h = ReadBmpHeader(file);
    checkHeader(h);
    // What these pointers hold belongs to this function, and the handlers below release it. A
    // pointer is cleared as soon as its object is handed on.
    QimLayer* layer = nullptr;
    QimLayer* copy = nullptr;
    QimPalette* palette = nullptr;
    try {
        layer = qimCreateLayer();
        uint32_t masks[3] = {};
        // The masks follow the header directly and come before any palette, so they must be read
        // here, while the file still stands behind the header.
        if (h.compression == kBitFields) {
            uint8_t m[12];
            readExactly(file, m, sizeof m);
            for (int i = 0; i < 3; ++i)
                masks[i] = le32(m + 4 * i);
        }
        if (h.bitCount < 16) {
            // Zero colours used means a full table, 16 entries for 4 bits. Entries have 3 bytes
            // behind the short header and 4 behind the long one.
            const uint32_t count = h.colorsUsed ? h.colorsUsed : 1u << h.bitCount;
            const uint32_t entry = h.headerSize == 12 ? 3 : 4;
            std::vector<uint8_t> table(count * entry);
            readExactly(file, table.data(), uint32_t(table.size()));
            palette = static_cast<QimPalette*>(qimMemAlloc(4 + 4 * count));
            palette->count = int32_t(count);
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* e = table.data() + i * entry;
                palette->entries[i] = {e[0], e[1], e[2], 0};
            }
            qimSetLayerProperty(layer, QLP_PALETTE, &palette, int32_t(sizeof palette));
            // The layer holds the palette from here on; clearing the pointer keeps the handlers
            // from freeing it again.
            palette = nullptr;
        }
        int32_t tileW = getLayerInt(layer, QLP_TILE_W), tileH = getLayerInt(layer, QLP_TILE_H);
        // Without a tile size the whole image becomes one tile.
        if (tileW <= 0 || tileH <= 0) {
            tileW = h.width;
            tileH = h.height;
        }
        const int32_t depth = h.bitCount < 16 ? 8 : 24;
        setLayerInt(layer, QLP_WIDTH, h.width);
        setLayerInt(layer, QLP_HEIGHT, h.height);
        setLayerInt(layer, QLP_DEPTH, depth);
        qhpCreateTiledBlocks(layer, uint32_t(depth), h.width, h.height, uint32_t(tileW), uint32_t(tileH));
        decodePixels(h, file, layer, tileW, tileH, masks);

        // Done after decoding, so a file that fails before this point never reaches the picture.
        qimInsertLayer(picture, layer, 1);
        setPictureInt(picture, QPP_WIDTH, h.width);
        setPictureInt(picture, QPP_HEIGHT, h.height);
        // A depth that is already set is kept.
        if (!getPictureInt(picture, QPP_DEPTH))
            setPictureInt(picture, QPP_DEPTH, h.bitCount);
        if (h.bitCount <= 8) {
            const QimPalette* p = layer->palette;
            // Stays true when there is no palette; one entry with unequal parts is enough to
            // choose true colour.
            bool grey = true;
            for (int32_t i = 0; p && i < p->count; ++i)
                grey = grey && p->entries[i].rgbBlue == p->entries[i].rgbGreen &&
                       p->entries[i].rgbGreen == p->entries[i].rgbRed;
            if (grey) {
                qimLayerToGrayScale(layer);
            } else {
                // The new layer stays in copy until the old one is deleted, so a failing
                // conversion releases both. Then it moves to layer, which leaves one pointer for
                // one object.
                copy = qimCreateLayer();
                qimLayerToTrueColor(layer, copy);
                qimDeleteLayer(layer);
                layer = copy;
                copy = nullptr;
                qimInsertLayer(picture, layer, 1);
            }
        }
    } catch (const StructuredException& e) {
        const uint32_t code = e.code();
        qimMemFree(palette);
        qimDeleteLayer(copy);
        qimDeleteLayer(layer);
        qimThrow(code);
    } catch (const std::bad_alloc&) {
        // The vectors report lack of memory as a C++ exception; here it becomes an engine code
        // like the other failures.
        qimMemFree(palette);
        qimDeleteLayer(copy);
        qimDeleteLayer(layer);
        qimThrow(QERR_NOMEMORY);
    }
}

void ThumbnailSize(int32_t w, int32_t h, int32_t& tw, int32_t& th) {
    if (w > kThumbBoxW && h > kThumbBoxH) {
        // The smaller ratio makes both sides fit: 1600 x 900 gives min(0.1, 0.133), so 160 x 90.
        const float scale = std::min(float(kThumbBoxW) / float(w), float(kThumbBoxH) / float(h));
        tw = int32_t(float(w) * scale);
        th = int32_t(float(h) * scale);
    } else if (w > kThumbBoxW) {
        // Multiplies in 64 bits before dividing, to keep precision: 400 x 100 gives 100 * 160 /
        // 400 = 40 rows.
        th = int32_t(int64_t(h) * kThumbBoxW / w);
        tw = kThumbBoxW;
    } else if (h > kThumbBoxH) {
        tw = int32_t(int64_t(w) * kThumbBoxH / h);
        th = kThumbBoxH;
    } else {
        tw = w;
        th = h;
    }
    // A sliver of an image still gets one row or column.
    tw = std::max(tw, 1);
    // A 10000 x 20 image would otherwise get 20 * 160 / 10000 = 0 rows, and the samplers divide by
    // this size.
    th = std::max(th, 1);
}

namespace {

QimBlockInfo* newThumbBlock(int32_t tw, int32_t th, uint32_t depth) {
    const uint64_t row = (uint64_t(tw) * (depth == 24 ? 3 : 1) + 3) & ~uint64_t(3);
    const uint64_t size = sizeof(QimBlockInfo) + row * uint64_t(th);
    QimBlockInfo* b = qimCreateBlock(int32_t(size), 0);
    // Zeroed because the samplers skip pixels they cannot read, which then stay black.
    std::memset(b, 0, size_t(size));
    b->kind = QBK_PIXELS;
    b->rect = {0, 0, tw, th};
    b->depth = depth;
    return b;
}

// Nearest-pixel samples of a 24-bit file, one seek and one read per pixel.
void sampleFile(const BmpHeader& h, HANDLE file, QimBlockInfo* b, int32_t tw, int32_t th) {
    const uint32_t rowBytes = (uint32_t(h.width) * 3 + 3) & ~3u;
    const uint32_t stride = (uint32_t(tw) * 3 + 3) & ~3u;
    const uint64_t end = qimFileGetEOF(file, nullptr);
    const float rx = float(h.width) / float(tw), ry = float(h.height) / float(th);
    for (int32_t i = 0; i < th; ++i) {
        // The thumbnail is filled from the top, so for bottom-up files the row is counted from the
        // other end: with 240 rows reduced to 120, i = 0 reads stored row 238.
        const int32_t stored =
            h.topDown ? int32_t(float(i) * ry) : int32_t(float(th - 1 - i) * ry);
        for (int32_t j = 0; j < tw; ++j) {
            // The limit keeps float rounding from reaching one column past the edge.
            const int32_t column = std::min(int32_t(float(j) * rx), h.width - 1);
            const uint64_t at = h.pixelOffset + uint64_t(std::min(stored, h.height - 1)) * rowBytes + uint64_t(column) * 3;
            // The offset is computed in 64 bits and compared with both the file's end and the
            // largest position the signed seek takes.
            if (at + 3 > end || at > 0x7FFFFFFFu)
                continue;
            qimFileSetPos(file, int32_t(at), 0);
            qimFileRead(file, qimBlockPixels(b) + size_t(i) * stride + size_t(j) * 3, 3);
        }
    }
}

void sampleLayer(QimLayer* layer, QimBlockInfo* b, int32_t w, int32_t h, int32_t tw, int32_t th) {
    const int bpp = b->depth == 24 ? 3 : 1;
    const uint32_t stride = (uint32_t(tw) * bpp + 3) & ~3u;
    const float rx = float(w) / float(tw), ry = float(h) / float(th);
    for (int32_t i = 0; i < th; ++i)
        for (int32_t j = 0; j < tw; ++j) {
            const int32_t x = std::min(int32_t(float(j) * rx), w - 1), y = std::min(int32_t(float(i) * ry), h - 1);
            QimBlockInfo* t = qimLockBlockByPos(layer, x, y, 0);
            if (!t)
                continue;
            const int32_t bw = t->rect.right - t->rect.left;
            // Thumbnail rows are padded to 4 bytes but tile rows are packed, so the two offsets
            // are computed differently.
            std::memcpy(qimBlockPixels(b) + size_t(i) * stride + size_t(j) * bpp,
                        qimBlockPixels(t) + (size_t(y - t->rect.top) * bw + (x - t->rect.left)) * bpp, size_t(bpp));
            qimUnlockBlock(t);
        }
}

}  // namespace

void BmpInfo(QimView* view, HANDLE file) {
    QimPicture* picture = pictureOf(view);
    const BmpHeader h = ReadBmpHeader(file);
    checkHeader(h);
    if (h.bitCount != 24)
        BmpImport(view, file);
    int32_t tw = 0, th = 0;
    ThumbnailSize(h.width, h.height, tw, th);
    // Position 1 is where BmpImport inserts its layer.
    QimLayer* layer = qimGetLayer(picture, 1);
    const uint32_t depth = layer && getLayerInt(layer, QLP_DEPTH) == 8 ? 8 : 24;
    QimBlockInfo* block = nullptr;
    try {
        block = newThumbBlock(tw, th, depth);
        if (h.bitCount == 24 && h.compression != kRle4 && h.compression != kRle8)
            sampleFile(h, file, block, tw, th);
        else if (layer)
            sampleLayer(layer, block, h.width, h.height, tw, th);
        if (depth == 8) {
            QimBlockInfo* colour = nullptr;
            try {
                // A failure here leaves colour null and is reported as QERR_FORMAT below, whatever
                // its own code was; the outer handler then deletes block.
                colour = qimThumbToTrueColor(block, nullptr);
            } catch (const StructuredException&) {
            }
            if (!colour)
                qimThrow(QERR_FORMAT);
            // The 8-bit block is released only once its replacement exists, and block again names
            // the one to hand over.
            qimDeleteBlock(block);
            block = colour;
        }
    } catch (const StructuredException& e) {
        const uint32_t code = e.code();
        qimDeleteBlock(block);
        qimThrow(code);
    }
    // Stands outside the try block: the thumbnail is handed to the picture here and is no longer
    // deleted by the handler.
    qimSetPictureProperty(picture, QPP_THUMB, &block, int32_t(sizeof block));
    setPictureInt(picture, QPP_WIDTH, h.width);
    setPictureInt(picture, QPP_HEIGHT, h.height);
    setPictureInt(picture, QPP_DEPTH, h.bitCount);
}

}  // namespace dib
