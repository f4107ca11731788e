/*
 * Reads TIFF images into a picture's layer or a small thumbnail, and writes pictures back as TIFF.
 * Both readers fill one Image record in a fixed order, parseIfd, pixelKind, computeRows and then
 * readPixels, which passes decoded rows to a RowTarget made of tiles or of a sampled block. The
 * strip tables stay in the file and are walked by positions kept in that record, so an Image
 * serves a single pass. Export runs the other way: the directory is written first with room for
 * its strip tables, a StripSource yields rows in file order, and the tables are rewritten once the
 * strips have their places.
 */
#include "TiffPath.h"

#include "ExifModel.h"
#include "FileIo_p.h"
#include "Helpers_p.h"
#include "JpegPath.h"
#include "TiffLzw.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qimexif {

// Hands out a reference to one shared object, so a caller that changes it changes the pixel limit
// for each later TiffImport.
TiffLimits& tiffLimits() {
    static TiffLimits limits;
    return limits;
}

namespace {

// Rows decoded per step. computeRows refuses an image whose 128 rows exceed the allocation limit,
// and both readers size their buffers by this number.
constexpr uint32_t kChunkRows = 128;
constexpr int32_t kBoxW = 160, kBoxH = 120;

using lh::win32::StructuredException;

// How the file's pixels land in tiles or thumbnail blocks.
struct PixelKind {
    uint32_t fileBpp = 0;    // samples x bits per sample
    uint32_t tileDepth = 0;  // 1, 4, 8, 24 or 48
    uint32_t tileBytes = 0;  // bytes per pixel in tiles: 1, 3 or 6
};

// Samples stored in separate planes are not read: such a file is refused, never
// shown with the wrong pixels.
bool separatePlanes(const TiffImageInfo& info) { return info.planarConfiguration == 2 && info.samplesPerPixel > 1; }

// Decides which sample layouts can be read. Samples of 1, 4 and 8 bits take a whole byte per pixel
// in tiles, while four samples of 8 bits give fileBpp 32 but tileDepth 24, because convertRow
// folds in or drops the fourth. Other layouts, such as 2 bits per sample, answer false.
bool pixelKind(const TiffImageInfo& info, PixelKind& k) {
    const uint32_t bits = info.bitsPerSample, spp = info.samplesPerPixel;
    k.fileBpp = bits * spp;
    if (spp == 1 && (bits == 1 || bits == 4 || bits == 8)) {
        k.tileDepth = bits;
        k.tileBytes = 1;
    } else if (bits == 8 && (spp == 3 || spp == 4)) {
        k.tileDepth = 24;
        k.tileBytes = 3;
    } else if (bits == 16 && spp == 3) {
        k.tileDepth = 48;
        k.tileBytes = 6;
    } else {
        return false;
    }
    return true;
}

// Takes the first value in host byte order without swapping. A 2-byte type is read as such, a
// 1-byte type is masked down to its low byte, and an entry with no value counts as 0.
uint32_t firstValue(const CTiffEntry& e) {
    if (!e.HasValue())
        return 0;
    if (tiffTypeSize(e.Type()) == 2) {
        uint16_t v;
        std::memcpy(&v, e.Value(), 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, e.Value(), 4);
    return tiffTypeSize(e.Type()) == 1 ? (v & 0xFF) : v;
}

bool isShort(const CTiffEntry& e) { return e.Type() == TT_SHORT; }
bool isShortOrLong(const CTiffEntry& e) { return e.Type() == TT_SHORT || e.Type() == TT_LONG; }

// Divides and drops the fraction, so 7250/100 gives 72; a zero denominator gives 0 instead of a
// division fault. The caller must have checked that the entry is a rational with at least one
// value, since 8 bytes are read.
uint32_t rational(const CTiffEntry& e) {
    uint32_t v[2];
    std::memcpy(v, e.Value(), 8);
    return v[1] ? v[0] / v[1] : 0;
}

// Resets both records, then fills them from the tags in whatever order the directory holds them. A
// known tag of the wrong type or an entry without a value refuses the whole directory, while
// unknown tags are passed over. Missing tags leave the reset values, so callers must still check
// sizes and strip count.
bool parseIfd(const CTiffIfd& d, bool littleEndian, TiffImageInfo& info, TiffStripLayout& lay, bool forThumbnail) {
    info = TiffImageInfo{};
    lay = TiffStripLayout{};
    lay.littleEndian = littleEndian;
    // Thumbnail directories may leave out these tags, so they start as one sample of 1 bit with no
    // predictor. A tag found below replaces its default.
    if (forThumbnail) {
        info.bitsPerSample = 1;
        info.photometric = 1;
        info.samplesPerPixel = 1;
        info.planarConfiguration = 1;
        lay.predictor = 1;
    }
    for (const auto& p : d.Entries()) {
        const CTiffEntry& e = *p;
        if (!e.HasValue())
            return false;
        switch (e.Tag()) {
        case 256:
        case 257:
            if (!isShortOrLong(e))
                return false;
            (e.Tag() == 256 ? info.width : info.height) = firstValue(e);
            break;
        case 258:
            info.bitsPerSample = uint16_t(firstValue(e));
            break;
        case 259: case 262: case 277: case 284: case 296: case 317: {
            if (!isShort(e))
                return false;
            const uint16_t v = uint16_t(firstValue(e));
            if (e.Tag() == 259) info.compression = v;
            if (e.Tag() == 262) info.photometric = v;
            if (e.Tag() == 277) info.samplesPerPixel = v;
            if (e.Tag() == 284) info.planarConfiguration = v;
            if (e.Tag() == 296) info.resolutionUnit = v;
            if (e.Tag() == 317) lay.predictor = v;
            break;
        }
        case 282:
        case 283:
            if (e.Type() != TT_RATIONAL || e.Count() == 0)
                return false;
            (e.Tag() == 282 ? info.xResolution : info.yResolution) = rational(e);
            break;
        // The strip tables are not loaded. Their type and place are noted, and locateStrip later
        // reads one value at a time, so a huge strip count costs no memory here.
        case 273:
            if (!isShortOrLong(e))
                return false;
            lay.stripCount = e.Count();
            lay.offsetsType = e.Type();
            lay.offsetsPosition = e.ValuePosition();
            break;
        case 278:
            if (!isShortOrLong(e))
                return false;
            lay.rowsPerStrip = firstValue(e);
            break;
        case 279:
            if (!isShortOrLong(e))
                return false;
            lay.countsType = e.Type();
            lay.countsPosition = e.ValuePosition();
            break;
        // A colour map that is not made of shorts is ignored rather than refused; buildPalette
        // then decides whether the image can do without one.
        case 320:
            if (isShort(e)) {
                lay.colorMapPosition = e.ValuePosition();
                lay.colorMapCount = e.Count();
            }
            break;
        case 271:
            // The count decides which bytes may be compared: 5 means the bare name, 6 the name
            // with its closing zero. The flag matters for 24-bit images alone, where computeRows
            // and convertRow switch to a layout of two bytes per pixel.
            lay.ricoh = e.Type() == TT_ASCII && e.Count() >= 5 && e.Count() <= 6 &&
                        std::memcmp(e.Value(), "RICOH", 5) == 0 && (e.Count() == 5 || e.Value()[5] == 0);
            break;
        default:
            break;
        }
    }
    // This runs after the loop because the height tag may come later than the others. A directory
    // without rows per strip holds the image in one strip.
    if (forThumbnail && lay.rowsPerStrip == 0)
        lay.rowsPerStrip = info.height;
    return true;
}

// Unit 3 is dots per centimetre, and 10000/3937 is about 2.54. Adding 3936 rounds up, so 118 dots
// per centimetre become 300 and not 299. The product is formed in 64 bits because v can be any
// 32-bit value. Other units pass through unchanged.
uint32_t dotsPerInch(uint32_t v, uint16_t unit) {
    return unit == 3 ? uint32_t((uint64_t(v) * 10000 + 3936) / 3937) : v;
}

// Everything a strip reader needs about one image of one file.
struct Image {
    HANDLE file = nullptr;
    // Positions stored in the file count from here: 0 when a whole file is imported, or the place
    // of the TIFF header when a thumbnail is read from the current position.
    uint32_t base = 0;
    uint64_t limit = 0;  // absolute end of readable data
    TiffImageInfo info;
    TiffStripLayout lay;
    PixelKind kind;
    QimView* view = nullptr;
};

// Derives the row size from info and kind, so both must be filled first. Ten pixels of 1 bit take
// 2 bytes, rounded to 4 in roundedRow. The readers divide by bytesPerRow, which is why a zero here
// must stop the caller.
bool computeRows(Image& im) {
    im.lay.bytesPerRow = (uint64_t(im.kind.fileBpp) * im.info.width + 7) / 8;
    im.lay.roundedRow = (im.lay.bytesPerRow + 3) & ~uint64_t(3);
    // These rows hold two bytes per pixel although the tags say three. A width of 160 gives 480
    // bytes, a multiple of 4 already, and 480 / 3 * 2 leaves 320.
    if (im.lay.ricoh && im.kind.fileBpp == 24)
        im.lay.bytesPerRow = im.lay.roundedRow / 3 * 2;
    return im.lay.bytesPerRow > 0 && im.lay.bytesPerRow * kChunkRows <= QIM_MAX_ALLOC_BYTES;
}

// Reads one table value and moves position past it, so passing the field of the layout itself
// makes the next call read the next value. It also moves the file pointer, which is why the
// readers seek to the strip's data afterwards. Values come in the file's byte order and are
// swapped for big-endian files.
bool readTableValue(Image& im, uint16_t type, uint32_t& position, uint64_t& out) {
    const uint32_t size = type == TT_SHORT ? 2 : 4;
    const uint64_t at = uint64_t(im.base) + position;
    uint8_t b[4];
    if (at + size > im.limit || !fileSeek(im.file, at) || !fileReadAll(im.file, b, size))
        return false;
    position += size;
    if (size == 2) {
        uint16_t v;
        std::memcpy(&v, b, 2);
        out = im.lay.littleEndian ? v : swap16(v);
    } else {
        uint32_t v;
        std::memcpy(&v, b, 4);
        out = im.lay.littleEndian ? v : swap32(v);
    }
    return true;
}

// The next strip's absolute offset and byte count; false when the tables
// or the strip itself lie outside the data.
bool locateStrip(Image& im, uint64_t& offset, uint64_t& count) {
    // Each call uses up one value of the tables, so it must run once per strip in order, also for
    // strips that are then skipped. Without a count table the size follows from the row size and
    // the rows per strip. Only the start of the strip is tested against limit here; the readers
    // test its end before they read.
    const uint64_t rps = im.lay.rowsPerStrip ? im.lay.rowsPerStrip : im.info.height;
    if (im.lay.countsPosition) {
        if (!readTableValue(im, im.lay.countsType, im.lay.countsPosition, count))
            return false;
    } else {
        count = im.lay.bytesPerRow * rps;
    }
    if (!readTableValue(im, im.lay.offsetsType, im.lay.offsetsPosition, offset))
        return false;
    offset += im.base;
    return offset <= im.limit;
}

// Builds the palette for images of up to 8 bits; the caller owns the result. Null means that the
// colour map could not be read, or that the image needs one and has none that fits.
QimPalette* buildPalette(Image& im) {
    const uint32_t bits = im.kind.fileBpp;
    // For 1-bit images the photometric value alone decides: 0 makes index 0 white and index 1
    // black, any other value the reverse.
    if (bits == 1) {
        QimPalette* p = hlp::newPalette(2);
        const uint8_t zero = im.info.photometric == 0 ? 255 : 0;
        p->entries[0] = {zero, zero, zero, 0};
        p->entries[1] = {uint8_t(~zero), uint8_t(~zero), uint8_t(~zero), 0};
        return p;
    }
    const int32_t n = 1 << bits;
    // Spreads the indexes over the full range: with 4 bits the last index is 15, and 15 * 17 is
    // 255.
    const uint8_t step = bits == 4 ? 17 : 1;
    auto ramp = [&](bool inverted) {
        QimPalette* p = hlp::newPalette(n);
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t v = uint8_t(inverted ? 255 - i * step : i * step);
            p->entries[i] = {v, v, v, 0};
        }
        return p;
    };
    if (im.info.photometric == 1)
        return ramp(false);
    // A colour map is used only when it has an entry for every index.
    if (im.lay.colorMapPosition && im.lay.colorMapCount == uint32_t(3 * n)) {
        // The map holds all reds, then all greens, then all blues, 2 bytes each: 96 bytes for 16
        // colours. Palette entries start with blue, so the last third is read first. The high byte
        // of each value is kept.
        std::vector<uint16_t> v(size_t(3 * n));
        const uint64_t at = uint64_t(im.base) + im.lay.colorMapPosition;
        if (at + 6 * uint64_t(n) > im.limit || !fileSeek(im.file, at) ||
            !fileReadAll(im.file, v.data(), uint32_t(6 * n)))
            return nullptr;
        QimPalette* p = hlp::newPalette(n);
        for (int32_t i = 0; i < n; ++i) {
            auto hi = [&](uint16_t x) { return uint8_t((im.lay.littleEndian ? x : swap16(x)) >> 8); };
            p->entries[i] = {hi(v[size_t(2 * n + i)]), hi(v[size_t(n + i)]), hi(v[size_t(i)]), 0};
        }
        return p;
    }
    // Indexes into a colour map have no meaning without it, so a grey ramp would show wrong
    // colours. The remaining kinds get a ramp, inverted when 0 stands for white.
    if (im.info.photometric == 3)
        return nullptr;
    return ramp(im.info.photometric == 0);
}

uint8_t clampByte(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// One file row into tile pixels: blue, green, red (16-bit samples high byte
// first) or one byte per pixel.
void convertRow(const Image& im, const uint8_t* s, uint8_t* d) {
    const uint32_t w = im.info.width;
    // Pixel x lies in block x / 2, and its own luma is b[x & 1]. For x = 5 that is the block at
    // byte 8 and its second luma, sharing both chroma bytes with x = 4.
    if (im.lay.ricoh && im.kind.fileBpp == 24) {
        // Two bytes per pixel: blocks of two luma samples, then Cb and Cr.
        std::memset(d, 0, size_t(w) * 3);
        for (uint64_t x = 0; x < w && (x / 2) * 4 + 4 <= im.lay.bytesPerRow; ++x) {
            const uint8_t* b = s + (x / 2) * 4;
            const int32_t y = b[x & 1], cb = b[2] - 128, cr = b[3] - 128;
            // The factors are scaled by 65536, so 91881 stands for about 1.402 and 116130 for
            // about 1.772; the shift takes the scale out again. Sums can leave 0 to 255 and are
            // clamped.
            d[3 * x + 2] = clampByte(y + (91881 * cr >> 16));
            d[3 * x + 1] = clampByte(y - ((22554 * cb + 46802 * cr) >> 16));
            d[3 * x] = clampByte(y + (116130 * cb >> 16));
        }
        return;
    }
    switch (im.kind.fileBpp) {
    case 32:
        for (uint32_t x = 0; x < w; ++x, s += 4, d += 3) {
            // Photometric 5 stores inks, where 0 means none. Each colour is the paper left by its
            // ink times that left by black: the samples 0, 255, 255, 0 give red 255, green 0 and
            // blue 0. For other images the fourth sample is dropped.
            if (im.info.photometric == 5) {
                const uint32_t k = 255u - s[3];
                d[0] = uint8_t((255u - s[2]) * k / 255);
                d[1] = uint8_t((255u - s[1]) * k / 255);
                d[2] = uint8_t((255u - s[0]) * k / 255);
            } else {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
        break;
    case 48:
        for (uint32_t x = 0; x < w; ++x, s += 6, d += 6) {
            // Reversing all six bytes turns red, green, blue into blue, green, red and at the same
            // time puts the high byte of each sample first. Big-endian samples have their high
            // byte first already, so there just the sample order changes.
            if (im.lay.littleEndian) {
                for (int i = 0; i < 6; ++i)
                    d[i] = s[5 - i];
            } else {
                const uint8_t t[6] = {s[4], s[5], s[2], s[3], s[0], s[1]};
                std::memcpy(d, t, 6);
            }
        }
        break;
    case 24:
        for (uint32_t x = 0; x < w; ++x, s += 3, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
        break;
    case 8:
        std::memcpy(d, s, w);
        break;
    // Unpacks 1-bit and 4-bit pixels, the first in the highest bits. At 4 bits, pixel 1 starts at
    // bit 4, so the shift is 8 - 4 - 4 = 0 and the mask keeps the low half of the byte.
    default: {
        const uint32_t bits = im.kind.fileBpp, mask = (1u << bits) - 1;
        for (uint32_t x = 0; x < w; ++x) {
            const uint64_t bit = uint64_t(x) * bits;
            d[x] = uint8_t((s[bit / 8] >> (8 - bits - bit % 8)) & mask);
        }
        break;
    }
    }
}

// Predictor 2 stores each sample as the difference from the same sample one pixel to the left.
// Going left to right, each sum uses a neighbour that is already restored, and it wraps:
// one-sample pixels 10, 5, 251 become 10, 15, 10. This must run before convertRow, which changes
// the sample order.
void undoPredictor(const Image& im, uint8_t* row) {
    if (im.lay.predictor != 2)
        return;
    const uint32_t spp = im.info.samplesPerPixel, w = im.info.width;
    if (im.info.bitsPerSample == 8) {
        for (uint64_t i = spp; i < uint64_t(w) * spp; ++i)
            row[i] = uint8_t(row[i] + row[i - spp]);
    } else if (im.info.bitsPerSample == 16) {
        // 16-bit sums need host order, but the result goes back in the file's order because
        // convertRow still expects that.
        auto get = [&](uint64_t i) {
            uint16_t v;
            std::memcpy(&v, row + 2 * i, 2);
            return im.lay.littleEndian ? v : swap16(v);
        };
        for (uint64_t i = spp; i < uint64_t(w) * spp; ++i) {
            uint16_t v = uint16_t(get(i) + get(i - spp));
            if (!im.lay.littleEndian)
                v = swap16(v);
            std::memcpy(row + 2 * i, &v, 2);
        }
    }
}

// Where decoded rows go: tiles of a layer, or a sampled thumbnail.
class RowTarget {
public:
    virtual ~RowTarget() = default;
    // Receives rows as they are packed in the file, starting at image row first. Calls must come
    // with rising rows: both targets below keep state that moves downwards only.
    virtual void Store(const uint8_t* rows, uint32_t first, uint32_t count) = 0;
    // Lets a reader pass over a strip without reading its pixels when no row of it is needed.
    virtual bool WantsAny(uint32_t first, uint32_t count) const = 0;
};

enum class Mode { Import, Thumbnail };
// Stopped means that the user broke off. TiffImport accepts it and keeps the rows stored so far,
// while the thumbnail reader gives up on anything but Complete. Complete means that the strips ran
// out, not that each row of the image was found.
enum class Outcome { Complete, Stopped, Failed };

uint32_t percentOf(uint64_t done, uint64_t total) { return total ? uint32_t(done * 100 / total) : 100; }

// Reads strips in pieces of at most 128 rows and passes each piece on directly. Needs computeRows
// to have succeeded, since it divides by the row size.
Outcome readUncompressed(Image& im, RowTarget& target, Mode mode) {
    const uint64_t bpr = im.lay.bytesPerRow, chunk = bpr * kChunkRows;
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
    const uint32_t height = im.info.height;
    // Counts image rows stored or skipped so far, across strips. It is the row number given to the
    // target, so skipped strips must be added too.
    uint32_t& done = im.lay.rowsDone;
    for (uint32_t s = 0; s < im.lay.stripCount && done < height; ++s) {
        if (hlp::getAbortFlag(im.view))
            return Outcome::Stopped;
        if (mode == Mode::Thumbnail)
            hlp::showPercentage(im.view, int32_t(percentOf(done, height)));
        uint64_t offset, count;
        if (!locateStrip(im, offset, count))
            return Outcome::Failed;
        // With one strip of 48-bit pixels the stored count is set aside and the size is worked out
        // from the image itself.
        if (im.lay.stripCount == 1 && im.kind.fileBpp == 48)
            count = uint64_t(height) * bpr;
        const uint64_t stripRows = std::min<uint64_t>(im.lay.rowsPerStrip ? im.lay.rowsPerStrip : height, height - done);
        if (mode == Mode::Thumbnail && !target.WantsAny(done, uint32_t(stripRows))) {
            done += uint32_t(stripRows);
            continue;
        }
        if (!fileSeek(im.file, offset))
            return Outcome::Failed;
        uint64_t remaining = count;
        while (remaining > 0 && done < height) {
            // An abort inside a strip counts as a failure for an import, unlike one noticed
            // between strips.
            if (hlp::getAbortFlag(im.view))
                return mode == Mode::Import ? Outcome::Failed : Outcome::Stopped;
            const uint64_t n = std::min(remaining, chunk);
            // Only whole rows are used. With 300 bytes per row and a strip of 50000 bytes, the
            // first step takes 38400 bytes or 128 rows; the second has 11600 bytes, takes 38 rows
            // and leaves 200 bytes over. The limit is still tested for the full piece.
            uint32_t rows = uint32_t(n / bpr);
            if (rows == 0)
                break;
            if (offset + n > im.limit || !fileReadAll(im.file, buffer.data(), uint32_t(rows * bpr)))
                return Outcome::Failed;
            offset += n;
            // Steps over bytes that did not make up a whole row.
            if (n != rows * bpr && !fileSeek(im.file, offset))
                return Outcome::Failed;
            // A strip may hold more rows than the image has left; the surplus was read but is not
            // stored.
            rows = std::min(rows, height - done);
            target.Store(buffer.data(), done, rows);
            done += rows;
            remaining -= n;
            if (mode == Mode::Thumbnail)
                hlp::showPercentage(im.view, int32_t(percentOf(done, height)));
        }
    }
    if (mode == Mode::Import)
        hlp::showPercentage(im.view, 100);
    return Outcome::Complete;
}

// Loads each packed strip whole, then decodes it in pieces of up to 128 rows, undoing the
// predictor before the rows go to the target.
Outcome readLzw(Image& im, RowTarget& target, Mode mode) {
    const uint64_t bpr = im.lay.bytesPerRow;
    std::vector<uint8_t> out(size_t(bpr * kChunkRows));
    std::vector<uint8_t> packed;
    // The decoder carries about 20 KB of tables, so it lives on the heap and is started anew for
    // each strip.
    auto decoder = std::make_unique<LzwDecoder>();
    const uint32_t height = im.info.height;
    uint32_t& done = im.lay.rowsDone;
    for (uint32_t s = 0; s < im.lay.stripCount && done < height; ++s) {
        if (hlp::getAbortFlag(im.view))
            return Outcome::Stopped;
        hlp::showPercentage(im.view, int32_t(percentOf(done, height)));
        uint64_t offset, count;
        if (!locateStrip(im, offset, count))
            return Outcome::Failed;
        const uint32_t stripRows =
            uint32_t(std::min<uint64_t>(im.lay.rowsPerStrip ? im.lay.rowsPerStrip : height, height - done));
        if (mode == Mode::Thumbnail && !target.WantsAny(done, stripRows)) {
            done += stripRows;
            continue;
        }
        // The count comes from the file, so it is checked against the readable data and the
        // allocation limit before memory is taken for it.
        if (offset + count > im.limit || count > QIM_MAX_ALLOC_BYTES)
            return Outcome::Failed;
        packed.resize(size_t(count));
        if (!fileSeek(im.file, offset) || !fileReadAll(im.file, packed.data(), uint32_t(count)))
            return Outcome::Failed;
        decoder->Start(packed.data(), packed.size());
        uint32_t left = stripRows;
        while (left > 0) {
            const uint32_t want = std::min(left, kChunkRows);
            const size_t got = decoder->Read(out.data(), size_t(want * bpr));
            if (decoder->Failed())
                return Outcome::Failed;
            // Bytes of an unfinished last row are dropped.
            const uint32_t rows = uint32_t(got / bpr);
            for (uint32_t r = 0; r < rows; ++r)
                undoPredictor(im, out.data() + r * bpr);
            if (rows) {
                if (rows == kChunkRows && hlp::getAbortFlag(im.view))
                    return mode == Mode::Import ? Outcome::Failed : Outcome::Stopped;
                target.Store(out.data(), done, rows);
                done += rows;
                left -= rows;
                hlp::showPercentage(im.view, int32_t(percentOf(done, height)));
            }
            // The strip ended before all its rows came. The loop goes on with the next strip,
            // whose rows are placed directly after those already stored.
            if (got < want * bpr)
                break;
        }
    }
    if (mode == Mode::Import)
        hlp::showPercentage(im.view, 100);
    return Outcome::Complete;
}

// Treats each compression other than 1 as LZW; both callers have refused all but 1 and 5 before
// they get here.
Outcome readPixels(Image& im, RowTarget& target, Mode mode) {
    if (im.info.compression == 1)
        return readUncompressed(im, target, mode);
    return readLzw(im, target, mode);
}

// Writes rows into the tiles of a layer and keeps one tile locked per column, so a tile is locked
// once for all its rows and not once per row. The destructor releases what is still locked, also
// when reading throws.
class TileTarget : public RowTarget {
public:
    TileTarget(const Image& im, QimLayer* layer, uint32_t tileW, uint32_t tileH)
        : im_(im), layer_(layer), tileW_(tileW), tileH_(tileH),
          row_(size_t(im.info.width) * im.kind.tileBytes) {}
    ~TileTarget() override { UnlockAll(); }

    void Store(const uint8_t* rows, uint32_t first, uint32_t count) override {
        const uint32_t w = im_.info.width, bytes = im_.kind.tileBytes;
        for (uint32_t r = 0; r < count; ++r) {
            const uint32_t y = first + r;
            convertRow(im_, rows + r * im_.lay.bytesPerRow, row_.data());
            size_t column = 0;
            for (uint32_t x = 0; x < w; x += tileW_, ++column) {
                if (column >= locked_.size())
                    locked_.push_back(nullptr);
                QimBlockInfo*& b = locked_[column];
                // The row has passed the bottom of this tile, so it is released and the tile below
                // it in the same column is locked instead.
                if (b && uint32_t(b->rect.bottom) <= y) {
                    qimUnlockBlock(b);
                    b = nullptr;
                }
                if (!b)
                    b = qimLockBlockByPos(layer_, int32_t(x), int32_t(y), 0);
                // The width comes from the tile itself, not from tileW_, so a narrower tile at the
                // right edge gets just its own pixels. Tile rows follow each other without
                // padding, unlike the rows of a thumbnail block.
                const uint32_t tw = uint32_t(b->rect.right - b->rect.left);
                std::memcpy(qimBlockPixels(b) + uint64_t(y - uint32_t(b->rect.top)) * tw * bytes,
                            row_.data() + uint64_t(x) * bytes, size_t(tw) * bytes);
            }
        }
        hlp::drawLayerToView(layer_, im_.view, 0, int32_t(first), int32_t(w), int32_t(first + count),
                             int32_t(percentOf(first + count, im_.info.height)));
    }
    bool WantsAny(uint32_t, uint32_t) const override { return true; }

private:
    void UnlockAll() {
        for (QimBlockInfo* b : locked_)
            qimUnlockBlock(b);
        locked_.clear();
    }
    const Image& im_;
    QimLayer* layer_;
    uint32_t tileW_, tileH_;
    std::vector<uint8_t> row_;
    std::vector<QimBlockInfo*> locked_;
};

// Shrinks an image by picking pixels, without averaging: each thumbnail row and column takes the
// one source row or column that it maps to.
class SampleTarget : public RowTarget {
public:
    SampleTarget(const Image& im, QimBlockInfo* block, uint32_t tw, uint32_t th)
        : im_(im), block_(block), tw_(tw), th_(th), row_(size_t(im.info.width) * im.kind.tileBytes) {}

    // Rounds down: for a height of 3000 and 100 thumbnail rows, row k comes from source row 30 *
    // k. The product needs 64 bits for tall images.
    uint32_t SourceRow(uint32_t k) const { return uint32_t(uint64_t(k) * im_.info.height / th_); }

    bool WantsAny(uint32_t first, uint32_t count) const override {
        // Source rows grow with k: find the first wanted row at or after first.
        uint32_t lo = 0, hi = th_;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (SourceRow(mid) < first)
                lo = mid + 1;
            else
                hi = mid;
        }
        // With that example, a strip of rows 32 to 47 is not wanted: the first source row at or
        // after 32 is 60, which lies past its end.
        return lo < th_ && SourceRow(lo) < uint64_t(first) + count;
    }

    void Store(const uint8_t* rows, uint32_t first, uint32_t count) override {
        const uint32_t bytes = im_.kind.tileBytes;
        const uint32_t stride = hlp::paddedRow(uint64_t(tw_) * bytes);
        for (uint32_t r = 0; r < count; ++r) {
            const uint32_t y = first + r;
            // next_ moves on past rows that lie above this one. Source rows that no thumbnail row
            // maps to are left without being converted.
            while (next_ < th_ && SourceRow(next_) < y)
                ++next_;
            if (next_ >= th_ || SourceRow(next_) != y)
                continue;
            convertRow(im_, rows + r * im_.lay.bytesPerRow, row_.data());
            // Several thumbnail rows can map to one source row, so the converted row is used until
            // the mapping moves on.
            for (; next_ < th_ && SourceRow(next_) == y; ++next_) {
                uint8_t* d = qimBlockPixels(block_) + uint64_t(next_) * stride;
                for (uint32_t j = 0; j < tw_; ++j) {
                    const uint64_t sx = uint64_t(j) * im_.info.width / tw_;
                    std::memcpy(d + uint64_t(j) * bytes, row_.data() + sx * bytes, bytes);
                }
            }
        }
    }
    // Reaches th_ once the last thumbnail row has been dealt with; a smaller value tells the
    // caller that the data ended early.
    uint32_t Produced() const { return next_; }

private:
    const Image& im_;
    QimBlockInfo* block_;
    uint32_t tw_, th_;
    uint32_t next_ = 0;
    std::vector<uint8_t> row_;
};

// The property holds the block's pointer, not its pixels, so the block must stay alive after this
// call. dropThumbProperty is what deletes it.
void setThumbProperty(QimPicture* picture, QimBlockInfo* block) {
    qimSetPictureProperty(picture, QPP_THUMB, &block, int32_t(sizeof block));
}

// Deletes the block first and then empties the property, so that the picture does not keep a
// pointer to freed memory. An answer of another size means that there is no block to delete.
void dropThumbProperty(QimPicture* picture) {
    QimBlockInfo* block = nullptr;
    if (qimGetPictureProperty(picture, QPP_THUMB, &block, int32_t(sizeof block)) == int32_t(sizeof block))
        qimDeleteBlock(block);
    qimSetPictureProperty(picture, QPP_THUMB, nullptr, 0);
}

QimPicture* requirePicture(QimView* view, HANDLE file) {
    QimPicture* picture = view ? qimGetViewPicture(view) : nullptr;
    if (!picture || !file)
        qimThrow(QERR_NOOBJECT);
    return picture;
}

// Reads the model at base 0 and the records of IFD0.
void readModel(HANDLE file, CExifTiff& model, Image& im) {
    fileSeek(file, 0);
    model.base = 0;
    if (!model.Read(file, true))
        qimThrow(QERR_FORMAT);
    im.file = file;
    im.base = 0;
    im.limit = fileSize(file);
}

}  // namespace

// Directory 0 is the main image and any other number the thumbnail. Answers false when the model
// has no such directory.
bool TiffParseImageDirectory(const CExifTiff& model, int directory, TiffImageInfo& info, TiffStripLayout& layout,
                             bool forThumbnail) {
    const CTiffIfd* d = directory == 0 ? model.ifd0.get() : model.thumb.get();
    return d && parseIfd(*d, model.littleEndian, info, layout, forThumbnail);
}

// Applies the metadata and thumbnail first, then checks the layout, creates a layer with empty
// tiles, fills them row by row and last turns palette images into grey or true colour. On an
// engine error in the pixel part, the layer, the palette and the thumbnail property are removed
// before the error is raised again.
void TiffImport(QimView* view, HANDLE file) {
    QimPicture* picture = requirePicture(view, file);
    CExifTiff model;
    Image im;
    im.view = view;
    readModel(file, model, im);
    model.ApplyToPicture(picture);
    if (QimBlockInfo* t = model.GetThumbnail())
        setThumbProperty(picture, t);
    // This check lies outside the try block, so it has to drop the thumbnail property itself.
    if (!TiffParseImageDirectory(model, 0, im.info, im.lay, false)) {
        dropThumbProperty(picture);
        qimThrow(QERR_FORMAT);
    }
    QimLayer* layer = nullptr;
    QimPalette* palette = nullptr;
    try {
        if (im.lay.stripCount == 0 || separatePlanes(im.info))
            qimThrow(QERR_FORMAT);
        if (!pixelKind(im.info, im.kind))
            qimThrow(QERR_LAYOUT);
        if (im.info.compression != 1 && im.info.compression != 5)
            qimThrow(QERR_LAYOUT);
        // Width and height come from the file. The product is formed in 64 bits and tested before
        // anything is allocated for pixels.
        if (uint64_t(im.info.width) * im.info.height > tiffLimits().maxImagePixels)
            qimThrow(QERR_NOMEMORY);
        if (im.info.width == 0 || im.info.height == 0 || !computeRows(im))
            qimThrow(QERR_FORMAT);
        const int32_t w = int32_t(im.info.width), h = int32_t(im.info.height);
        const int32_t xr = int32_t(dotsPerInch(im.info.xResolution, im.info.resolutionUnit));
        const int32_t yr = int32_t(dotsPerInch(im.info.yResolution, im.info.resolutionUnit));
        // Four-sample pixels are stored in three, so the picture is given depth 24 and not 32.
        const int32_t bpp = int32_t(im.kind.fileBpp == 32 ? 24 : im.kind.fileBpp);
        if (im.kind.tileDepth <= 8 && !(palette = buildPalette(im)))
            qimThrow(QERR_FORMAT);
        hlp::setPictureInt(picture, QPP_WIDTH, w);
        hlp::setPictureInt(picture, QPP_HEIGHT, h);
        hlp::setPictureInt(picture, QPP_RES_X, xr);
        hlp::setPictureInt(picture, QPP_RES_Y, yr);
        hlp::setPictureInt(picture, QPP_DEPTH, bpp);
        layer = qimCreateLayer();
        qimInsertLayer(picture, layer, 1);
        hlp::setLayerInt(layer, QLP_WIDTH, w);
        hlp::setLayerInt(layer, QLP_HEIGHT, h);
        hlp::setLayerInt(layer, QLP_OPACITY, 255);
        hlp::setLayerInt(layer, QLP_RES_X, xr);
        hlp::setLayerInt(layer, QLP_RES_Y, yr);
        hlp::setLayerInt(layer, QLP_DEPTH, int32_t(im.kind.tileDepth));
        if (palette) {
            qimSetLayerProperty(layer, QLP_PALETTE, &palette, int32_t(sizeof palette));
            // The layer has the palette from here on. Clearing the pointer keeps the handlers
            // below from freeing it a second time.
            palette = nullptr;
        }
        uint32_t tw = uint32_t(hlp::getLayerInt(layer, QLP_TILE_W)), th = uint32_t(hlp::getLayerInt(layer, QLP_TILE_H));
        // A layer without a tile size gets one tile as large as the image.
        if (tw == 0 || th == 0) {
            tw = im.info.width;
            th = im.info.height;
        }
        hlp::createTiledBlocks(layer, im.kind.tileDepth, w, h, tw, th);
        {
            // The inner block ends the target's life here, which unlocks the last tiles before the
            // layer is converted or deleted.
            TileTarget target(im, layer, tw, th);
            if (readPixels(im, target, Mode::Import) == Outcome::Failed)
                qimThrow(QERR_FORMAT);
        }
        // Grey means that each entry has equal red, green and blue, in any order of brightness.
        // Such a layer becomes a grey one; with even one coloured entry the pixels are turned into
        // true colour in a second layer.
        if (im.kind.tileDepth <= 8) {
            const QimPalette* p = layer->palette;
            bool grey = true;
            for (int32_t i = 0; p && i < p->count; ++i)
                grey = grey && p->entries[i].rgbBlue == p->entries[i].rgbGreen &&
                       p->entries[i].rgbGreen == p->entries[i].rgbRed;
            if (grey) {
                hlp::layerToGrayScale(layer);
            } else {
                QimLayer* copy = qimCreateLayer();
                try {
                    hlp::layerToTrueColor(layer, copy);
                } catch (...) {
                    qimDeleteLayer(copy);
                    throw;
                }
                qimDeleteLayer(layer);
                // layer is switched to the copy before the insert, so if that throws, the handler
                // deletes the copy and not the layer that is already gone.
                layer = copy;
                qimInsertLayer(picture, layer, 1);
                // The picture is true colour now, and is exported as such.
                hlp::setPictureInt(picture, QPP_DEPTH, 24);
            }
        }
    } catch (const StructuredException& e) {
        // The code is saved first, because it has to be raised again after the clean-up.
        const uint32_t code = e.code();
        qimMemFree(palette);
        qimDeleteLayer(layer);
        dropThumbProperty(picture);
        qimThrow(code);
    } catch (const std::bad_alloc&) {
        qimMemFree(palette);
        qimDeleteLayer(layer);
        dropThumbProperty(picture);
        qimThrow(QERR_NOMEMORY);
    }
}

// Sets the picture's size, resolution and depth without creating a layer, and always leaves a
// thumbnail or raises an error. Unlike TiffImport it reports the depth as stored, so four samples
// of 8 bits give 32.
void TiffInfo(QimView* view, HANDLE file) {
    QimPicture* picture = requirePicture(view, file);
    CExifTiff model;
    Image im;
    readModel(file, model, im);
    model.ApplyToPicture(picture);
    if (!TiffParseImageDirectory(model, 0, im.info, im.lay, false))
        qimThrow(QERR_FORMAT);
    const uint32_t bpp = uint32_t(im.info.bitsPerSample) * im.info.samplesPerPixel;
    hlp::setPictureInt(picture, QPP_WIDTH, int32_t(im.info.width));
    hlp::setPictureInt(picture, QPP_HEIGHT, int32_t(im.info.height));
    hlp::setPictureInt(picture, QPP_RES_X, int32_t(dotsPerInch(im.info.xResolution, im.info.resolutionUnit)));
    hlp::setPictureInt(picture, QPP_RES_Y, int32_t(dotsPerInch(im.info.yResolution, im.info.resolutionUnit)));
    hlp::setPictureInt(picture, QPP_DEPTH, int32_t(bpp));
    QimBlockInfo* thumb = model.GetThumbnail();
    if (thumb) {
        ThumbnailCropToAspect(thumb, int32_t(im.info.width), int32_t(im.info.height));
    } else {
        // The thumbnail reader takes the current file position as the start of the TIFF data, so
        // the file must be back at 0. It then scales the main image down, since no stored
        // thumbnail was found.
        fileSeek(file, 0);
        thumb = TiffReadThumbnail(view, file, true);
        if (!thumb)
            qimThrow(QERR_FORMAT);
    }
    setThumbProperty(picture, thumb);
}

QimBlockInfo* TiffReadThumbnail(QimView* view, HANDLE file, bool fit) {
    return TiffReadThumbnailBounded(view, file, fit, fileSize(file));
}

// Expects the file pointer at a TIFF header, which becomes the base for all positions. With fit
// the first directory is read and scaled into the 160 by 120 box; without it the second directory
// is read at its own size. Null means data that is missing, damaged or of an unsupported kind; the
// caller owns a returned block.
QimBlockInfo* TiffReadThumbnailBounded(QimView* view, HANDLE file, bool fit, uint64_t limit) {
    Image im;
    im.file = file;
    im.view = view;
    im.base = fileTell(file);
    im.limit = std::min<uint64_t>(limit, fileSize(file));
    uint8_t header[8];
    if (uint64_t(im.base) + 8 > im.limit || !fileReadAll(file, header, 8))
        return nullptr;
    const bool le = header[0] == 'I' && header[1] == 'I';
    if (!le && !(header[0] == 'M' && header[1] == 'M'))
        return nullptr;
    uint16_t version;
    uint32_t offset;
    std::memcpy(&version, header + 2, 2);
    std::memcpy(&offset, header + 4, 4);
    if (!le) {
        version = swap16(version);
        offset = swap32(offset);
    }
    if (version != 42 || offset == 0)
        return nullptr;
    CTiffIfd dir;
    const int wanted = fit ? 0 : 1;
    // Each directory gives the place of the next one, so the second can be reached only through
    // the first. An offset of 0 ends the chain.
    for (int i = 0; i <= wanted; ++i) {
        if (offset == 0)
            return nullptr;
        dir.offset = offset;
        if (!dir.Read(file, !le, im.base, im.limit))
            return nullptr;
        offset = dir.nextOffset;
    }
    if (!parseIfd(dir, le, im.info, im.lay, true) || separatePlanes(im.info) || !pixelKind(im.info, im.kind))
        return nullptr;
    const uint32_t w = im.info.width, h = im.info.height;
    if (w == 0 || h == 0 || !computeRows(im))
        return nullptr;
    if (im.info.compression != 1 && im.info.compression != 5)
        return nullptr;
    uint32_t tw = w, th = h;
    if (fit && (w > uint32_t(kBoxW) || h > uint32_t(kBoxH))) {
        // Compares the shapes by cross-multiplying, without fractions. For 3000 by 2000, 320000 is
        // less than 360000, so the width becomes 160 and the height 320000 / 3000 = 106. The lower
        // bound of 1 keeps a very long, thin image from losing a side.
        if (uint64_t(h) * kBoxW < uint64_t(w) * kBoxH) {
            tw = kBoxW;
            th = uint32_t(std::max<uint64_t>(uint64_t(h) * kBoxW / w, 1));
        } else {
            tw = uint32_t(std::max<uint64_t>(uint64_t(w) * kBoxH / h, 1));
            th = kBoxH;
        }
    }
    // Without fit nothing is scaled, so an oversized directory is refused before a block is made
    // for it.
    if (!fit && (w > uint32_t(kMaxThumbnailSide) || h > uint32_t(kMaxThumbnailSide)))
        return nullptr;
    QimPalette* palette = nullptr;
    QimBlockInfo* block = nullptr;
    try {
        if (im.kind.tileDepth <= 8 && !(palette = buildPalette(im)))
            return nullptr;
        // Pixels of 1 and 4 bits come out of convertRow as one byte each, so their block needs a
        // depth of 8.
        block = hlp::newThumbnailBlock(int32_t(tw), int32_t(th), im.kind.tileDepth <= 8 ? 8 : im.kind.tileDepth);
        if (!block) {
            qimMemFree(palette);
            return nullptr;
        }
        SampleTarget target(im, block, tw, th);
        const Outcome outcome = readPixels(im, target, Mode::Thumbnail);
        // A stopped read or too few rows would leave part of the block unfilled, so no thumbnail
        // is returned.
        if (outcome != Outcome::Complete || target.Produced() < th) {
            qimDeleteBlock(block);
            qimMemFree(palette);
            return nullptr;
        }
    } catch (...) {
        qimDeleteBlock(block);
        qimMemFree(palette);
        throw;
    }
    // Callers get 24-bit blocks. The palette is needed for this step, which is why it is freed
    // only afterwards.
    if (block->depth != 24) {
        QimBlockInfo* full = hlp::thumbToTrueColor(block, palette);
        qimDeleteBlock(block);
        block = full;
    }
    qimMemFree(palette);
    return block;
}

// ---- writing

namespace {

void putShort(CTiffIfd& d, uint16_t tag, uint16_t v) { d.Add(tag, TT_SHORT, 1, &v); }
void putLong(CTiffIfd& d, uint16_t tag, uint32_t v) { d.Add(tag, TT_LONG, 1, &v); }
void putRational(CTiffIfd& d, uint16_t tag, uint32_t num, uint32_t den) {
    const uint32_t v[2] = {num, den};
    d.Add(tag, TT_RATIONAL, 1, v);
}

// True for exactly 256 entries where entry i is the grey value i. Then the indexes are brightness
// values already, and TiffExport can mark the image as plain grey.
bool isGreyRamp(const QimPalette* p) {
    if (!p || p->count != 256)
        return false;
    for (int i = 0; i < 256; ++i)
        if (p->entries[i].rgbRed != i || p->entries[i].rgbGreen != i || p->entries[i].rgbBlue != i)
            return false;
    return true;
}

// Rows of the picture for one strip, in file order.
class StripSource {
public:
    virtual ~StripSource() = default;
    virtual void Rows(uint32_t first, uint32_t count, uint8_t* out) = 0;
};

// Serves pictures with more than one layer: merges the wanted rows of all layers into a temporary
// 24-bit block, then swaps blue and red, as TIFF stores red first. The block lives for one call
// and is deleted on both ways out.
class ComposedSource : public StripSource {
public:
    ComposedSource(QimView* view, uint32_t width) : view_(view), width_(width) {}
    void Rows(uint32_t first, uint32_t count, uint8_t* out) override {
        const uint64_t bytes = uint64_t(width_) * 3 * count;
        QimBlockInfo* b = qimCreateBlock(int32_t(48 + bytes), 0);
        try {
            b->kind = QBK_PIXELS;
            b->rect = {0, int32_t(first), int32_t(width_), int32_t(first + count)};
            b->depth = 24;
            qimMergeLayers(b, nullptr, view_, &b->rect);
        } catch (...) {
            qimDeleteBlock(b);
            throw;
        }
        const uint8_t* s = qimBlockPixels(b);
        for (uint64_t i = 0; i < bytes; i += 3) {
            out[i] = s[i + 2];
            out[i + 1] = s[i + 1];
            out[i + 2] = s[i];
        }
        qimDeleteBlock(b);
    }

private:
    QimView* view_;
    uint32_t width_;
};

// Serves pictures with a single layer and keeps that layer's depth. A row is first gathered from
// the tiles it crosses, one or more bytes per pixel, and then packed into the file's form.
class LayerSource : public StripSource {
public:
    LayerSource(QimLayer* layer, uint32_t width, uint32_t depth, uint64_t bytesPerRow)
        : layer_(layer), width_(width), depth_(depth), bpr_(bytesPerRow),
          tileBytes_(depth <= 8 ? 1 : depth / 8), row_(size_t(width) * tileBytes_) {}
    void Rows(uint32_t first, uint32_t count, uint8_t* out) override {
        for (uint32_t r = 0; r < count; ++r) {
            const int32_t y = int32_t(first + r);
            for (uint32_t x = 0; x < width_;) {
                QimBlockInfo* b = qimLockBlockByPos(layer_, int32_t(x), y, 0);
                const uint32_t tw = uint32_t(b->rect.right - b->rect.left);
                // Takes what is left of this tile or of the row, whichever is less. With tiles of
                // 64 and a width of 100, the steps are 64 and then 36 pixels.
                const uint32_t n = std::min(tw - (x - uint32_t(b->rect.left)), width_ - x);
                const uint32_t blockBytes = b->depth <= 8 ? 1 : b->depth / 8;
                if (blockBytes == tileBytes_)
                    std::memcpy(row_.data() + uint64_t(x) * tileBytes_,
                                qimBlockPixels(b) + (uint64_t(y - b->rect.top) * tw + (x - uint32_t(b->rect.left))) * tileBytes_,
                                size_t(n) * tileBytes_);
                qimUnlockBlock(b);
                x += n;
            }
            Pack(out + r * bpr_);
        }
    }

private:
    void Pack(uint8_t* d) {
        const uint8_t* s = row_.data();
        if (depth_ == 24) {
            for (uint32_t x = 0; x < width_; ++x, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        } else if (depth_ == 48) {
            // Turns blue, green, red with the high byte first into red, green, blue with the low
            // byte first, as TiffExport writes little-endian files. It is the mirror of the
            // little-endian case in convertRow.
            for (uint32_t x = 0; x < width_; ++x, s += 6, d += 6)
                for (int i = 0; i < 6; ++i)
                    d[i] = s[5 - i];
        } else if (depth_ == 8) {
            std::memcpy(d, s, width_);
        } else {
            // Pixels are merged into the bytes with OR, so the row must start at zero. At 4 bits
            // the pixels 3 and 10 give the byte 0x3A; at 1 bit any index other than 0 counts as 1.
            std::memset(d, 0, size_t(bpr_));
            const uint32_t bits = depth_, mask = (1u << bits) - 1;
            for (uint32_t x = 0; x < width_; ++x) {
                const uint32_t v = bits == 1 ? (s[x] != 0) : (s[x] & mask);
                const uint64_t bit = uint64_t(x) * bits;
                d[bit / 8] |= uint8_t(v << (8 - bits - bit % 8));
            }
        }
    }
    QimLayer* layer_;
    uint32_t width_, depth_;
    uint64_t bpr_;
    uint32_t tileBytes_;
    std::vector<uint8_t> row_;
};

}  // namespace

// Settles depth and layout, writes the directories, then the strips behind them, and finally fills
// in where the strips went. Each failure is raised as an error, and the file may be partly written
// by then. Compression 1 selects LZW; other values store plain rows.
int TiffExport(HANDLE file, QimPicture* picture, int compression, QimView* view) {
    QimLayer* layer = picture ? qimGetLayer(picture, 1) : nullptr;
    if (!layer || !file)
        qimThrow(QERR_NOOBJECT);
    CExifTiff model;
    model.base = 0;
    model.littleEndian = true;
    model.BuildFromPicture(picture);
    if (!model.ifd0)
        model.ifd0 = std::make_unique<CTiffIfd>();
    QimBlockInfo* thumb = nullptr;
    if (qimGetPictureProperty(picture, QPP_THUMB, &thumb, int32_t(sizeof thumb)) == int32_t(sizeof thumb) && thumb)
        model.SetThumbnail(thumb);

    int32_t depth = hlp::getPictureInt(picture, QPP_DEPTH, 24);
    if (depth == 0)
        depth = 24;
    // One layer is written in its own depth. Several layers have to be merged first, and that
    // yields 24 bits.
    const bool single = hlp::getPictureInt(picture, QPP_LAYERS, 0) == 1;
    if (!single)
        depth = 24;
    // The layer's own depth wins over a stale picture depth: indexes are never read
    // out of a true-colour layer.
    if (single && depth <= 8 && hlp::getLayerInt(layer, QLP_DEPTH) > 8)
        depth = hlp::getLayerInt(layer, QLP_DEPTH);
    const uint32_t width = uint32_t(single ? hlp::getLayerInt(layer, QLP_WIDTH) : hlp::getPictureInt(picture, QPP_WIDTH, 0));
    const uint32_t height =
        uint32_t(single ? hlp::getLayerInt(layer, QLP_HEIGHT) : hlp::getPictureInt(picture, QPP_HEIGHT, 0));
    if (width == 0 || height == 0 || int32_t(width) < 0 || int32_t(height) < 0)
        qimThrow(QERR_EXPORT);
    uint16_t samples, bits, photometric;
    uint64_t bpr;
    const QimPalette* palette = nullptr;
    if (depth == 24 || depth == 48) {
        samples = 3;
        bits = uint16_t(depth / 3);
        photometric = 2;
        bpr = uint64_t(width) * depth / 8;
    } else if (depth >= 1 && depth <= 8 && single) {
        samples = 1;
        bits = uint16_t(depth);
        bpr = (uint64_t(bits) * width + 7) / 8;
        palette = layer->palette;
        // Photometric 1 means that index 0 is black and the highest index white; 3 sends the
        // reader to the colour map written below.
        photometric = !palette || palette->count == 2 || isGreyRamp(palette) ? 1 : 3;
    } else {
        qimThrow(QERR_DEPTH);
    }
    if (bpr * 2 > QIM_MAX_ALLOC_BYTES)
        qimThrow(QERR_NOMEMORY);
    // Aims at strips of about 8 KB but at least one row. A width of 1000 at 24 bits takes 3000
    // bytes per row, so a strip has 2 rows, and a height of 601 needs 301 strips.
    const uint32_t rowsPerStrip = uint32_t(std::max<uint64_t>(8192 / bpr, 1));
    const uint32_t strips = uint32_t((uint64_t(height) + rowsPerStrip - 1) / rowsPerStrip);
    int32_t resX = single ? hlp::getLayerInt(layer, QLP_RES_X) : hlp::getPictureInt(picture, QPP_RES_X, 72);
    int32_t resY = single ? hlp::getLayerInt(layer, QLP_RES_Y) : hlp::getPictureInt(picture, QPP_RES_Y, 72);
    // Baseline TIFF requires a resolution: a picture without one is 72 dpi.
    if (resX <= 0 || resY <= 0)
        resX = resY = 72;

    CTiffIfd& d = *model.ifd0;
    putLong(d, 256, width);
    putLong(d, 257, height);
    putShort(d, 277, samples);
    const uint16_t bitsList[3] = {bits, bits, bits};
    d.Add(258, TT_SHORT, samples, bitsList);
    putShort(d, 259, compression == 1 ? 5 : 1);
    putShort(d, 262, photometric);
    putShort(d, 317, 1);
    putShort(d, 296, 2);
    putRational(d, 282, uint32_t(resX) & 0xFFFF, 1);
    putRational(d, 283, uint32_t(resY) & 0xFFFF, 1);
    putLong(d, 278, rowsPerStrip);
    // The tables are added without values so that they already count in the directory's size.
    // Their contents are known only after the strips are written, as packed sizes cannot be told
    // beforehand.
    d.Add(273, TT_LONG, strips, nullptr);
    d.Add(279, TT_LONG, strips, nullptr);
    if (palette) {
        // The map always covers every index of the depth, so readers that
        // require a full map accept it; missing entries are black.
        const uint32_t n = 1u << bits;
        std::vector<uint16_t> map(3 * n, 0);
        for (uint32_t i = 0; i < n && int32_t(i) < palette->count; ++i) {
            // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and
            // buildPalette gets the same value back from the high byte.
            map[i] = uint16_t(palette->entries[i].rgbRed * 257);
            map[n + i] = uint16_t(palette->entries[i].rgbGreen * 257);
            map[2 * n + i] = uint16_t(palette->entries[i].rgbBlue * 257);
        }
        d.Add(320, TT_SHORT, 3 * n, map.data());
    }
    if (!model.Write(file, view))
        qimThrow(QERR_WRITE);

    std::unique_ptr<StripSource> source;
    if (single)
        source = std::make_unique<LayerSource>(layer, width, uint32_t(depth), bpr);
    else
        source = std::make_unique<ComposedSource>(view, width);
    std::vector<uint8_t> rows(size_t(bpr * rowsPerStrip));
    std::vector<uint8_t> packed;
    std::vector<uint32_t> offsets(strips), counts(strips);
    // Strips start directly behind the directories, so tags must not be added or resized after
    // model.Write.
    uint64_t position = model.Size();
    for (uint32_t s = 0; s < strips; ++s) {
        if (hlp::getAbortFlag(view))
            qimThrow(QERR_EXPORT);
        hlp::showPercentage(view, int32_t(uint64_t(s) * 100 / strips));
        // The last strip may have fewer rows than the others.
        const uint32_t first = s * rowsPerStrip, count = std::min(rowsPerStrip, height - first);
        source->Rows(first, count, rows.data());
        const uint8_t* data = rows.data();
        uint64_t size = bpr * count;
        if (compression == 1) {
            LzwEncode(rows.data(), size_t(size), packed);
            data = packed.data();
            size = packed.size();
        }
        // Strip offsets are 32-bit values, so a file that would grow past 4 GB is refused before
        // the strip is written.
        if (position + size > 0xFFFFFFFFu || !fileSeek(file, position))
            qimThrow(QERR_WRITE);
        if (!fileWriteAll(file, data, uint32_t(size)))
            qimThrow(QERR_WRITE);
        offsets[s] = uint32_t(position);
        counts[s] = uint32_t(size);
        position += size;
    }
    // Replaces the reserved tables by the real ones. The number of values is the same as before,
    // so the tags can be rewritten in place over those already in the file.
    d.SetTagValue(273, strips, offsets.data());
    d.SetTagValue(279, strips, counts.data());
    if (!model.RewriteTag(273, file) || !model.RewriteTag(279, file))
        qimThrow(QERR_WRITE);
    hlp::showPercentage(view, 100);
    return 1;
}

// Writes a directory at the current position and one uncompressed strip behind it. Answers the
// bytes taken by both, or 0 when the block is missing, empty or not 24 bits deep, the user broke
// off, or a write failed.
uint32_t TiffWriteThumbnail(QimView* view, HANDLE file, QimBlockInfo* block, uint32_t base) {
    if (!block || block->depth != 24)
        return 0;
    const int32_t w = block->rect.right - block->rect.left, h = block->rect.bottom - block->rect.top;
    if (w <= 0 || h <= 0)
        return 0;
    CTiffIfd dir;
    // Offsets inside the data count from base, so the file position is made relative to it.
    dir.offset = fileTell(file) - base;
    putLong(dir, 256, uint32_t(w));
    putLong(dir, 257, uint32_t(h));
    putShort(dir, 277, 3);
    const uint16_t bits[3] = {8, 8, 8};
    dir.Add(258, TT_SHORT, 3, bits);
    putShort(dir, 259, 1);
    putShort(dir, 262, 2);
    putShort(dir, 317, 2);
    putShort(dir, 296, 2);
    putRational(dir, 282, 72, 1);
    putRational(dir, 283, 72, 1);
    putLong(dir, 278, uint32_t(h));
    // Both tags are added with 0 first so that dir.Size() below is final; the strip's place
    // depends on it.
    putLong(dir, 273, 0);
    putLong(dir, 279, 0);
    const uint32_t stripOffset = dir.offset + dir.Size();
    if (hlp::getAbortFlag(view))
        return 0;
    // Block rows are padded while the strip's rows are not, so each row is copied on its own, with
    // red and blue swapped.
    const uint32_t rowBytes = uint32_t(w) * 3, stride = hlp::paddedRow(rowBytes);
    std::vector<uint8_t> strip(size_t(rowBytes) * h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = qimBlockPixels(block) + uint64_t(y) * stride;
        uint8_t* d = strip.data() + uint64_t(y) * rowBytes;
        for (uint32_t i = 0; i < rowBytes; i += 3) {
            d[i] = s[i + 2];
            d[i + 1] = s[i + 1];
            d[i + 2] = s[i];
        }
    }
    // The pixels go out first, behind the room left for the directory. The directory follows once
    // its two strip tags hold their real values.
    if (!fileSeek(file, uint64_t(base) + stripOffset) || !fileWriteAll(file, strip.data(), uint32_t(strip.size())))
        return 0;
    const uint32_t count = uint32_t(strip.size());
    dir.SetTagValue(273, 1, &stripOffset);
    dir.SetTagValue(279, 1, &count);
    if (!dir.Write(file, false, base))
        return 0;
    return dir.Size() + count;
}

}  // namespace qimexif
