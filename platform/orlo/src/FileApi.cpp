// File calls: open, thumbnails and saves.
#include "Codecs.h"
#include "Document.h"
#include "Memory.h"
#include "MetafileImage.h"
#include "Progress.h"

#include "win32/memory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

using namespace orlo;

namespace {

// Reads the whole file and settles its format from the bytes, with the extension as a hint. format
// is set only on success, so callers must test the result before they look at it.
std::optional<Bytes> load(const char* path, FileFormat& format) {
    auto data = readFile(path);
    if (!data) return std::nullopt;
    format = sniffFormat(*data, formatFromExtension(path ? path : ""));
    return data;
}

// The flattened picture of a file's bytes (layered files composited over white).
std::optional<Decoded> flatOf(const Bytes& data, FileFormat format) {
    // A layered file has no single picture of its own: it is built into a document block, drawn
    // over white and the block dropped again.
    if (format == FileFormat::Vlf) {
        auto doc = readVlf(data);
        if (!doc) return std::nullopt;
        HGLOBAL h = documentOf(*doc);
        if (!h) return std::nullopt;
        auto flat = composite(h, -1, RGB(255, 255, 255));
        // Released before flat is tested, so both ways out free the document.
        OrloImageDelete(h);
        if (!flat) return std::nullopt;
        return Decoded{std::move(*flat), {}};
    }
    // sniffFormat has no answer that means metafile, so this test has to come ahead of readAny.
    if (looksLikeMetafile(data)) return readMetafile(data);
    return readAny(data, format);
}

std::optional<Decoded> openFlat(const char* path) {
    FileFormat format;
    auto data = load(path, format);
    if (!data) return std::nullopt;
    return flatOf(*data, format);
}

// Flat pictures with transparency come back composited over white.
Image flatImage(Decoded d) {
    // An empty alpha means the picture is opaque throughout, so it is passed on without a copy.
    if (d.alpha.empty()) return std::move(d.image);
    return flattenAlpha(d.image, d.alpha);
}

// The largest size within the box that keeps the aspect ratio.
Image fitted(Image im, int width, int height) {
    // A box side of 0 or less means no limit, and a picture that already fits is returned as it
    // is: this function never enlarges.
    if (width <= 0 || height <= 0 || (im.width <= width && im.height <= height)) return im;
    // Width is tried first, then height if the result is too tall. A 400 by 300 picture in a 100
    // by 50 box gives 100 by 75, which is too tall, so it becomes 66 by 50. The products are
    // 64-bit because two large sides could overflow an int.
    int64_t w = width, h = int64_t(im.height) * width / im.width;
    if (h > height) {
        h = height;
        // Very narrow or very flat pictures would round to 0 here or in the height, and a side of
        // 0 is not a picture, so both are held at 1 or more.
        w = std::max<int64_t>(1, int64_t(im.width) * height / im.height);
    }
    return resampleFiltered(im, int(w), int(std::max<int64_t>(h, 1)));
}

// Without options, quality and compression go to the writers as 0. An empty result means the
// format cannot be written or its writer failed.
std::optional<Bytes> encode(const Image& im, FileFormat format, const OrloSaveOptions* options) {
    int quality = options ? options->quality : 0;
    int compression = options ? options->compression : 0;
    switch (format) {
    case FileFormat::Bmp: return writeBmp(im);
    case FileFormat::Png: return writePng(im, nullptr, compression);
    case FileFormat::Gif: return writeGif(im);
    case FileFormat::Tiff: return writeTiff(im, compression);
    case FileFormat::Jpeg: return writeJpeg(im, quality);
    case FileFormat::Pcx: return writePcx(im);
    case FileFormat::Tga: return writeTga(im);
    case FileFormat::Vlf: {
        // im is const and singleLayer is given a picture it may take over, so the layer gets its
        // own copy.
        Image copy = im;
        return writeVlf(singleLayer(std::move(copy), {}));
    }
    default: return std::nullopt;  // Photoshop, FlashPix and Photo CD are not written
    }
}

// path matters only for ORLO_FMT_BY_EXTENSION. A code not listed becomes Unknown, which encode
// refuses, so the save ends with 0.
FileFormat formatOfCode(int code, const char* path) {
    switch (code) {
    case ORLO_FMT_BY_EXTENSION: return formatFromExtension(path);
    case ORLO_FMT_BMP: return FileFormat::Bmp;
    case ORLO_FMT_JPEG:
    case ORLO_FMT_JPEG_OPTIONS: return FileFormat::Jpeg;
    case ORLO_FMT_PNG: return FileFormat::Png;
    case ORLO_FMT_GIF: return FileFormat::Gif;
    case ORLO_FMT_PCX: return FileFormat::Pcx;
    case ORLO_FMT_TGA: return FileFormat::Tga;
    case ORLO_FMT_TIFF: return FileFormat::Tiff;
    case ORLO_FMT_VLF: return FileFormat::Vlf;
    default: return FileFormat::Unknown;
    }
}

// The file is written only after encoding has succeeded, so a picture that cannot be encoded
// leaves an existing file untouched.
int saveImage(const Image& im, const char* path, FileFormat format, const OrloSaveOptions* options) {
    auto bytes = encode(im, format, options);
    return bytes && writeFile(path, *bytes) ? 1 : 0;
}

// Declared ahead because saveDib calls it, while its body needs jpegRowsOf from further down.
int saveJpegDib(HGLOBAL dib, const char* path, const OrloSaveOptions* options);

int saveDib(HGLOBAL dib, const char* path, FileFormat format, const OrloSaveOptions* options) {
    // JPEG has its own route because its encoder can often read the block's rows in place, without
    // the picture imageOf builds.
    if (format == FileFormat::Jpeg) return saveJpegDib(dib, path, options);
    auto im = imageOf(dib);
    return im ? saveImage(*im, path, format, options) : 0;
}

// Decodes straight into a packed DIB block's rows: no picture in between, and
// no pass clearing the block, since every byte of it is written. The block
// stays locked, so in place, while the decode runs.
struct DibSink : JpegSink {
    // Null when the caller wants no word of the rows.
    OrloJpgRowFunc func = nullptr;
    // Set only while the block is locked: begin clears it on failure and take clears it on handing
    // over, so the destructor never unlocks twice.
    HGLOBAL block = nullptr;
    ~DibSink() override {
        if (block) GlobalUnlock(block);
    }
    // Returns the address of the picture's top row and a negative step. A DIB stores its bottom
    // row first while the decoder delivers from the top, so with 3 rows of 8 bytes the writes
    // start 16 bytes past the header and palette, then go to 8 and 0.
    uint8_t* begin(const JpegLayout& l, ptrdiff_t& step) override {
        const std::vector<Rgb> palette = l.bits == 8 ? greyPalette() : std::vector<Rgb>{};
        const size_t stride = size_t(rowBytesFor(l.width, l.bits));
        // This must match what writeDibHead lays down: 40 bytes of header, 4 for each palette
        // entry, then the padded rows. A 10 by 10 picture of 24 bits has rows of 32 bytes and
        // needs 40 + 320 = 360.
        block = newUnclearedBlock(40 + palette.size() * 4 + stride * size_t(l.height));
        auto* data = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
        if (!data) {
            freeBlock(block);
            // Cleared so that neither take nor the destructor touches the freed block.
            block = nullptr;
            return nullptr;
        }
        const size_t head = writeDibHead(data, l.width, l.height, l.bits, palette, l.resX, l.resY);
        step = -ptrdiff_t(stride);
        return data + head + size_t(l.height - 1) * stride;
    }
    // A 0 from the caller's function is passed to the decoder as false. The function sees the
    // locked block with the rows written so far.
    bool row(int fromTop) override { return !func || func(block, fromTop) != 0; }
    // The finished block, or null (and nothing left) when the decode failed.
    HGLOBAL take(bool decoded) {
        // Ownership leaves the sink here, whatever the outcome; the unlock has to come before the
        // block is freed or returned.
        HGLOBAL h = std::exchange(block, nullptr);
        if (h) GlobalUnlock(h);
        if (!decoded) {
            freeBlock(h);
            return nullptr;
        }
        return h;
    }
};

// Decodes at full size with a sink that lives for this call. take then either hands the block to
// the caller or frees it, so a half-decoded picture never gets out.
HGLOBAL jpegDib(std::span<const uint8_t> data, OrloJpgRowFunc func) {
    DibSink sink;
    sink.func = func;
    bool decoded = decodeJpeg(data, 1, sink);
    return sink.take(decoded);
}

// The rows of a packed DIB as the JPEG encoder takes them, when they need no
// conversion: 24 bits or the 8-bit grey ramp.
std::optional<JpegRows> jpegRowsOf(const Locked& l) {
    auto rows = rowsInPlace(l);
    // With a colour palette the bytes are indexes, not brightness, and the encoder would take them
    // for grey levels.
    if (!rows || (rows->bits == 8 && !rows->greyRamp)) return std::nullopt;
    // The result points into the locked block, so it is valid only while l lives.
    return JpegRows{rows->width, rows->height, rows->bits == 8, rows->resX, rows->resY, rows->top, rows->step};
}

int saveJpegDib(HGLOBAL dib, const char* path, const OrloSaveOptions* options) {
    {
        // The lock covers encoding, since the rows are read in place, and ends with this scope
        // before imageOf opens the block again.
        Locked l(dib);
        if (auto rows = jpegRowsOf(l)) {
            auto bytes = writeJpegRows(*rows, options ? options->quality : 0);
            return bytes && writeFile(path, *bytes) ? 1 : 0;
        }
    }
    // Reached for depths and palettes the encoder cannot take as they lie; the picture is copied
    // out and goes through encode.
    auto im = imageOf(dib);
    return im ? saveImage(*im, path, FileFormat::Jpeg, options) : 0;
}

// Bands of a JPEG through the caller's function: one band block, kept while
// bands have its height; the function's answers freed once encoded.
struct BlockBands : JpegBandFilter {
    OrloBandFunc func = nullptr;
    void* context = nullptr;
    HGLOBAL block = nullptr;
    // Rows the current block was made for, 0 when there is none.
    int bandHeight = 0;
    // Number of the first row of the band about to be filtered, as told to the caller's function.
    int nextRow = 0;
    // May be the same handle as block when the function changed the band in place and returned it.
    HGLOBAL answer = nullptr;
    std::unique_ptr<Locked> answerLock;
    // Holds the 24-bit copy that the rows returned by filter point into, so it must last until the
    // next band begins.
    std::optional<Image> converted;

    // The answer goes first: dropping it compares its handle with block, which must still be valid
    // then.
    ~BlockBands() override {
        dropAnswer();
        freeBlock(block);
    }
    void dropAnswer() {
        // The lock is let go before its block is freed.
        answerLock.reset();
        // An answer that is the band block itself is kept, because the next band reuses it.
        if (answer != block) freeBlock(answer);
        answer = nullptr;
        converted.reset();
    }
    // Prepares the block for the next band, so by now the previous answer has been encoded and can
    // go. As in DibSink, the top row's address and a negative step are given back.
    uint8_t* band(const JpegLayout& l, int rows, ptrdiff_t& step) override {
        dropAnswer();
        const std::vector<Rgb> palette = l.bits == 8 ? greyPalette() : std::vector<Rgb>{};
        const size_t stride = size_t(rowBytesFor(l.width, l.bits));
        // Bands of 32, 32, 32 and 4 rows need a new block for the first and the fourth; the two
        // between write over the old one.
        if (rows != bandHeight) {
            freeBlock(block);
            block = newUnclearedBlock(40 + palette.size() * 4 + stride * size_t(rows));
            // After a failed allocation the height is 0, so the next call tries again instead of
            // taking the null block for a fitting one.
            bandHeight = block ? rows : 0;
        }
        Locked lock(block);
        if (!lock) return nullptr;
        // The header again each time: the function may have changed it.
        const size_t head = writeDibHead(lock.data, l.width, rows, l.bits, palette, l.resX, l.resY);
        step = -ptrdiff_t(stride);
        // Unlocked at once: the platform's blocks do not move unless reallocated.
        return lock.data + head + size_t(rows - 1) * stride;
    }
    // Runs after band has been filled with pixels. The size passed on is that of the answer, not
    // the rows argument.
    std::optional<JpegRows> filter(int rows) override {
        answer = func(block, nextRow, context);
        nextRow += rows;
        if (!answer) return std::nullopt;
        // Kept in a member because the returned rows may point into the answer after this method
        // ends; dropAnswer releases it.
        answerLock = std::make_unique<Locked>(answer);
        if (auto direct = jpegRowsOf(*answerLock)) return direct;
        // Other depths are encoded as the whole-picture save does them, as 24 bits.
        auto im = unpackDib(std::span<const uint8_t>(answerLock->data, answerLock->size));
        if (!im) return std::nullopt;
        converted = toTrueColor(*im);
        return JpegRows{converted->width, converted->height, false, converted->resX, converted->resY,
                        converted->topRow(0), -ptrdiff_t(converted->stride())};
    }
};

}  // namespace

extern "C" {

// JPEG data is decoded straight into the block that is returned. Other formats become a picture
// first, are laid over white where they have alpha, and are then copied to a block.
HGLOBAL OrloOpenFile(const char* path, int, int) {
    FileFormat format;
    auto data = load(path, format);
    if (!data) return nullptr;
    if (format == FileFormat::Jpeg && !looksLikeMetafile(*data)) return jpegDib(*data, nullptr);
    auto d = flatOf(*data, format);
    return d ? dibOf(flatImage(std::move(*d))) : nullptr;
}

HGLOBAL OrloOpenFileAsImage(const char* path, int, const OrloOpenOptions* options) {
    FileFormat format;
    auto data = load(path, format);
    if (!data) return nullptr;
    // A layered file keeps its layers here, where OrloOpenFile would merge them.
    if (format == FileFormat::Vlf) {
        auto doc = readVlf(*data);
        return doc ? documentOf(*doc) : nullptr;
    }
    // A metafile is one layer: the picture played on white, masked where it drew.
    auto d = looksLikeMetafile(*data) ? readMetafile(*data) : readAny(*data, format);
    if (!d) return nullptr;
    // Without options the alpha becomes the layer's mask. A 0 in this word drops the alpha, and
    // the stored colours then show at full strength.
    const bool maskFromAlpha = !options || options->words[kOrloOpenMaskWord] != 0;
    const bool keepGrey = options && options->words[kOrloOpenDepthWord] == 1;
    return documentOf(singleLayer(std::move(d->image), maskFromAlpha ? d->alpha : Bytes{}, keepGrey));
}

// Takes no account of the extension or sniffFormat: readVlf alone decides whether the bytes will
// do.
HGLOBAL OrloLoadVlfFileAsImage(const char* path) {
    auto data = readFile(path);
    if (!data) return nullptr;
    auto doc = readVlf(*data);
    return doc ? documentOf(*doc) : nullptr;
}

// Picks a cheap reduced read where the format offers one, then fitted makes the final size. With a
// width or height of 0 or less the picture is not fitted to a box.
HGLOBAL OrloOpenFileThumbnail(const char* path, int width, int height, int, int) {
    FileFormat format;
    auto data = load(path, format);
    if (!data) return nullptr;
    std::optional<Decoded> d;
    int w = 0, h = 0;
    if (format == FileFormat::Jpeg) {
        // JPEGs decode at the smallest fraction that still covers the box,
        // and small enough to stay within the pixel limit.
        int denom = 1;
        // For 4000 by 3000 in a 400 by 300 box denom goes 1, 2, 4, 8, as 500 by 375 still covers
        // the box, and fitted does the rest. If the size cannot be read, denom stays 1 and
        // readJpeg gives the verdict.
        if (jpegSize(*data, w, h))
            while (denom < 8 && ((width > 0 && height > 0 && w / (denom * 2) >= width && h / (denom * 2) >= height) ||
                                 !sizeAllowed((w + denom - 1) / denom, (h + denom - 1) / denom)))
                denom *= 2;
        d = readJpeg(*data, denom);
    } else if (format == FileFormat::Png && pngSize(*data, w, h) && !sizeAllowed(w, h)) {
        // Too many pixels to hold whole: read averaged down by the largest
        // factor that still covers the box, at least enough to fit the limit.
        int factor = 2;
        while (!sizeAllowed((w + factor - 1) / factor, (h + factor - 1) / factor)) ++factor;
        // The smaller ratio keeps both sides covering the box: 40000 by 20000 for 200 by 200 gives
        // min(200, 100) = 100, so 400 by 200 is read. The factor the limit demands wins if it is
        // larger.
        if (width > 0 && height > 0) factor = std::max(factor, std::min(w / width, h / height));
        d = readPngReduced(*data, factor);
    } else if (format == FileFormat::Vlf) {
        // readAny has no reader for layered files, so openFlat composites them, loading the path
        // anew.
        d = openFlat(path);
    } else {
        d = readAny(*data, format);
    }
    return d ? dibOf(fitted(flatImage(std::move(*d)), width, height)) : nullptr;
}

// The content picks the decoder, so a path to another format works as well.
HGLOBAL OrloLoadBmpFileThumbnail(const char* path, int width, int height) {
    return OrloOpenFileThumbnail(path, width, height, 0, 0);
}

HGLOBAL OrloLoadJpgFileThumbnail(const char* path, int width, int height) {
    return OrloOpenFileThumbnail(path, width, height, 0, 0);
}

// With a row function the picture is decoded at full size, and the function sees that full block,
// not the thumbnail.
HGLOBAL OrloLoadJpgFileThumbnailEx(const char* path, int width, int height, OrloJpgRowFunc rowFunc, int) {
    if (!rowFunc) return OrloOpenFileThumbnail(path, width, height, 0, 0);
    auto data = readFile(path);
    if (!data) return nullptr;
    HGLOBAL block = jpegDib(*data, rowFunc);
    if (!block || (width <= 0 && height <= 0)) return block;
    // The Image owns a copy of the pixels, so the full-size block can go before the smaller one is
    // made.
    auto im = imageOf(block);
    freeBlock(block);
    return im ? dibOf(fitted(std::move(*im), width, height)) : nullptr;
}

// Answers for PNG and JPEG only, without decoding pixels. On 0 the caller's variables are
// untouched, and either pointer may be null.
int OrloGetFileImageSize(const char* path, int* width, int* height) {
    FileFormat format;
    auto data = load(path, format);
    int w = 0, h = 0;
    // data is tested first because load leaves format unset when it fails.
    if (!data || !((format == FileFormat::Png && pngSize(*data, w, h)) || (format == FileFormat::Jpeg && jpegSize(*data, w, h))))
        return 0;
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

int GetJpgSize(const char* path, int* width, int* height) {
    auto data = readFile(path);
    int w = 0, h = 0;
    if (!data || !jpegSize(*data, w, h)) return 0;
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

int OrloSaveFile(HGLOBAL dib, const char* path, int format, const OrloSaveOptions* options) {
    return saveDib(dib, path, formatOfCode(format, path), options);
}

// Returns -1 for a request it does not take, 0 when reading, filtering or writing fails, and 1 on
// success. The output is judged by its extension, the input by its bytes.
int OrloFilterJpegFile(const char* in, const char* out, int quality, int bandRows, OrloBandFunc func, void* context) {
    if (!func || bandRows <= 0 || formatFromExtension(out ? out : "") != FileFormat::Jpeg) return -1;
    FileFormat format;
    auto data = load(in, format);
    if (!data) return 0;
    if (format != FileFormat::Jpeg || looksLikeMetafile(*data)) return -1;
    BlockBands bands;
    bands.func = func;
    bands.context = context;
    // The output is written after the last band, so a filter that gives up midway leaves an
    // existing file alone.
    auto bytes = filterJpeg(*data, bandRows, quality, bands);
    return bytes && writeFile(out, *bytes) ? 1 : 0;
}

int OrloSaveFileAsImage(HGLOBAL image, const char* path, int format, const OrloSaveOptions* options) {
    FileFormat f = formatOfCode(format, path);
    // VLF keeps the layers; the other formats hold one picture, so the document is merged over
    // white first.
    if (f == FileFormat::Vlf) {
        auto doc = dataOf(image);
        if (!doc) return 0;
        auto bytes = writeVlf(*doc);
        return bytes && writeFile(path, *bytes) ? 1 : 0;
    }
    auto flat = composite(image, -1, RGB(255, 255, 255));
    return flat ? saveImage(*flat, path, f, options) : 0;
}

// The format is fixed here, whatever extension the path has.
int OrloDumpBmpFile(const char* path, HGLOBAL dib, int) { return saveDib(dib, path, FileFormat::Bmp, nullptr); }

int OrloDumpJpgFile(const char* path, HGLOBAL dib, int quality, int) {
    OrloSaveOptions o{quality, 0, 0};
    return saveDib(dib, path, FileFormat::Jpeg, &o);
}

int OrloDumpTifFile(const char* path, HGLOBAL dib, int) { return saveDib(dib, path, FileFormat::Tiff, nullptr); }
int OrloDumpPngFile(const char* path, HGLOBAL dib, int, int) { return saveDib(dib, path, FileFormat::Png, nullptr); }

// Returns the callback set before, so a caller can put it back afterwards.
OrloProgressFunc SetProgressFunc(OrloProgressFunc callback) { return setProgress(callback); }
OrloAbortFunc SetAbortFunc(OrloAbortFunc callback) { return setAbort(callback); }

}  // extern "C"
