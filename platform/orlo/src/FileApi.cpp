// File calls: open, thumbnails and saves.
#include "Codecs.h"
#include "Document.h"
#include "Memory.h"
#include "MetafileImage.h"
#include "Progress.h"

#include "win32/memory.h"

#include <algorithm>
#include <cstring>

using namespace orlo;

namespace {

std::optional<Bytes> load(const char* path, FileFormat& format) {
    auto data = readFile(path);
    if (!data) return std::nullopt;
    format = sniffFormat(*data, formatFromExtension(path ? path : ""));
    return data;
}

// The flattened picture of a file (layered files composited over white).
std::optional<Decoded> openFlat(const char* path) {
    FileFormat format;
    auto data = load(path, format);
    if (!data) return std::nullopt;
    if (format == FileFormat::Vlf) {
        auto doc = readVlf(*data);
        if (!doc) return std::nullopt;
        HGLOBAL h = documentOf(*doc);
        if (!h) return std::nullopt;
        auto flat = composite(h, -1, RGB(255, 255, 255));
        OrloImageDelete(h);
        if (!flat) return std::nullopt;
        return Decoded{std::move(*flat), {}};
    }
    if (looksLikeMetafile(*data)) return readMetafile(*data);
    return readAny(*data, format);
}

// Flat pictures with transparency come back composited over white.
Image flatImage(Decoded d) {
    if (d.alpha.empty()) return std::move(d.image);
    return flattenAlpha(d.image, d.alpha);
}

// The largest size within the box that keeps the aspect ratio.
Image fitted(Image im, int width, int height) {
    if (width <= 0 || height <= 0 || (im.width <= width && im.height <= height)) return im;
    int64_t w = width, h = int64_t(im.height) * width / im.width;
    if (h > height) {
        h = height;
        w = std::max<int64_t>(1, int64_t(im.width) * height / im.height);
    }
    return resampleFiltered(im, int(w), int(std::max<int64_t>(h, 1)));
}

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
        Image copy = im;
        return writeVlf(singleLayer(std::move(copy), {}));
    }
    default: return std::nullopt;  // Photoshop, FlashPix and Photo CD are not written
    }
}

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

int saveImage(const Image& im, const char* path, FileFormat format, const OrloSaveOptions* options) {
    auto bytes = encode(im, format, options);
    return bytes && writeFile(path, *bytes) ? 1 : 0;
}

int saveDib(HGLOBAL dib, const char* path, FileFormat format, const OrloSaveOptions* options) {
    auto im = imageOf(dib);
    return im ? saveImage(*im, path, format, options) : 0;
}

// Hands each decoded row to the caller's callback through the block being built.
struct BlockRows : JpegRowHook {
    OrloJpgRowFunc func;
    HGLOBAL block = nullptr;
    bool row(const Image& partial, int fromTop) override {
        if (!block) block = dibOf(partial);
        if (!block) return false;
        {
            Locked l(block);
            if (!l) return false;
            size_t offset = 40 + partial.palette.size() * 4 + size_t(partial.height - 1 - fromTop) * size_t(partial.stride());
            if (offset + size_t(partial.stride()) > l.size) return false;
            std::memcpy(l.data + offset, partial.topRow(fromTop), size_t(partial.stride()));
        }
        return func(block, fromTop) != 0;
    }
};

}  // namespace

extern "C" {

HGLOBAL OrloOpenFile(const char* path, int, int) {
    auto d = openFlat(path);
    return d ? dibOf(flatImage(std::move(*d))) : nullptr;
}

HGLOBAL OrloOpenFileAsImage(const char* path, int, const OrloOpenOptions* options) {
    FileFormat format;
    auto data = load(path, format);
    if (!data) return nullptr;
    if (format == FileFormat::Vlf) {
        auto doc = readVlf(*data);
        return doc ? documentOf(*doc) : nullptr;
    }
    // A metafile is one layer: the picture played on white, masked where it drew.
    auto d = looksLikeMetafile(*data) ? readMetafile(*data) : readAny(*data, format);
    if (!d) return nullptr;
    const bool maskFromAlpha = !options || options->words[kOrloOpenMaskWord] != 0;
    const bool keepGrey = options && options->words[kOrloOpenDepthWord] == 1;
    return documentOf(singleLayer(std::move(d->image), maskFromAlpha ? d->alpha : Bytes{}, keepGrey));
}

HGLOBAL OrloLoadVlfFileAsImage(const char* path) {
    auto data = readFile(path);
    if (!data) return nullptr;
    auto doc = readVlf(*data);
    return doc ? documentOf(*doc) : nullptr;
}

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
        if (width > 0 && height > 0) factor = std::max(factor, std::min(w / width, h / height));
        d = readPngReduced(*data, factor);
    } else if (format == FileFormat::Vlf) {
        d = openFlat(path);
    } else {
        d = readAny(*data, format);
    }
    return d ? dibOf(fitted(flatImage(std::move(*d)), width, height)) : nullptr;
}

HGLOBAL OrloLoadBmpFileThumbnail(const char* path, int width, int height) {
    return OrloOpenFileThumbnail(path, width, height, 0, 0);
}

HGLOBAL OrloLoadJpgFileThumbnail(const char* path, int width, int height) {
    return OrloOpenFileThumbnail(path, width, height, 0, 0);
}

HGLOBAL OrloLoadJpgFileThumbnailEx(const char* path, int width, int height, OrloJpgRowFunc rowFunc, int) {
    if (!rowFunc) return OrloOpenFileThumbnail(path, width, height, 0, 0);
    auto data = readFile(path);
    if (!data) return nullptr;
    BlockRows hook;
    hook.func = rowFunc;
    auto d = readJpeg(*data, 1, &hook);
    if (!d) {
        freeBlock(hook.block);
        return nullptr;
    }
    if (hook.block && width <= 0 && height <= 0) return hook.block;
    freeBlock(hook.block);
    return dibOf(fitted(std::move(d->image), width, height));
}

int OrloGetFileImageSize(const char* path, int* width, int* height) {
    FileFormat format;
    auto data = load(path, format);
    int w = 0, h = 0;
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

int OrloSaveFileAsImage(HGLOBAL image, const char* path, int format, const OrloSaveOptions* options) {
    FileFormat f = formatOfCode(format, path);
    if (f == FileFormat::Vlf) {
        auto doc = dataOf(image);
        if (!doc) return 0;
        auto bytes = writeVlf(*doc);
        return bytes && writeFile(path, *bytes) ? 1 : 0;
    }
    auto flat = composite(image, -1, RGB(255, 255, 255));
    return flat ? saveImage(*flat, path, f, options) : 0;
}

int OrloDumpBmpFile(const char* path, HGLOBAL dib, int) { return saveDib(dib, path, FileFormat::Bmp, nullptr); }

int OrloDumpJpgFile(const char* path, HGLOBAL dib, int quality, int) {
    OrloSaveOptions o{quality, 0, 0};
    return saveDib(dib, path, FileFormat::Jpeg, &o);
}

int OrloDumpTifFile(const char* path, HGLOBAL dib, int) { return saveDib(dib, path, FileFormat::Tiff, nullptr); }
int OrloDumpPngFile(const char* path, HGLOBAL dib, int, int) { return saveDib(dib, path, FileFormat::Png, nullptr); }

OrloProgressFunc SetProgressFunc(OrloProgressFunc callback) { return setProgress(callback); }
OrloAbortFunc SetAbortFunc(OrloAbortFunc callback) { return setAbort(callback); }

}  // extern "C"
