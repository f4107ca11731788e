// File codecs of the library. Every reader takes the whole file in memory and
// answers nullopt for anything it cannot read completely and safely; sizes and
// counts from the file are checked against its length and the library's
// limits first. Writers answer the file's bytes, or nullopt when the picture
// cannot be written in that format.
#pragma once

#include "Image.h"

#include <cstddef>
#include <string_view>

namespace orlo {

enum class FileFormat { Unknown, Bmp, Png, Gif, Tiff, Jpeg, Pcx, Tga, Psd, Vlf, FlashPix, PhotoCd };

FileFormat formatFromExtension(std::string_view path);
// By content; TGA has no signature, so it is told by the extension hint.
FileFormat sniffFormat(std::span<const uint8_t> data, FileFormat hint);

// Progress of long reads and writes: reports the percentage to the installed
// callback and answers false when the abort callback asks to stop.
bool reportProgress(int percent);

std::optional<Decoded> readBmp(std::span<const uint8_t> data);
std::optional<Bytes> writeBmp(const Image& image);

std::optional<Decoded> readPng(std::span<const uint8_t> data);
std::optional<Bytes> writePng(const Image& image, const Bytes* alpha, int compression);
// The picture at 1/factor of its size each way (rounded up), each pixel the
// mean of its factor x factor block. Only one source row is held, so this
// reads pictures above the pixel limit; interlaced files are refused.
std::optional<Decoded> readPngReduced(std::span<const uint8_t> data, int factor);
// Width and height from the header, within the dimension limit.
bool pngSize(std::span<const uint8_t> data, int& width, int& height);

std::optional<Decoded> readGif(std::span<const uint8_t> data);
std::optional<Bytes> writeGif(const Image& image);

std::optional<Decoded> readTiff(std::span<const uint8_t> data);
std::optional<Bytes> writeTiff(const Image& image, int compression);

// scaleDenom 1, 2, 4 or 8 decodes at that fraction of the size. The row hook,
// when set, sees each decoded row (top-down index) and may stop the decode
// (false), leaving the rest of the picture white.
struct JpegRowHook {
    virtual ~JpegRowHook() = default;
    virtual bool row(const Image& partial, int rowFromTop) = 0;
};
std::optional<Decoded> readJpeg(std::span<const uint8_t> data, int scaleDenom = 1, JpegRowHook* hook = nullptr);

// The decoded picture's size, depth (8: grey ramp, 24: B, G, R) and resolution
// in pixels per metre.
struct JpegLayout {
    int width = 0, height = 0, bits = 24;
    int32_t resX = 0, resY = 0;
};
// Where a decode puts its rows, so a caller's own buffer is filled in place.
class JpegSink {
public:
    virtual ~JpegSink() = default;
    // Once the size is known: the top row's address and the bytes from one row
    // to the next (negative for bottom-up rows), or null to refuse.
    virtual uint8_t* begin(const JpegLayout& layout, ptrdiff_t& step) = 0;
    // After each decoded row; false stops the decode, leaving the rest white.
    virtual bool row(int rowFromTop) { return rowFromTop >= 0; }
};
// readJpeg into the sink's rows: the same bytes, pads after each row's pixels
// white. False when the file cannot be read completely.
bool decodeJpeg(std::span<const uint8_t> data, int scaleDenom, JpegSink& sink);
bool jpegSize(std::span<const uint8_t> data, int& width, int& height);

// Rows to encode.
using JpegRows = RowsView;
std::optional<Bytes> writeJpegRows(const JpegRows& rows, int quality);
std::optional<Bytes> writeJpeg(const Image& image, int quality);

// Decodes a JPEG a band of rows at a time into the filter's band and encodes
// what the filter answers for it, so neither picture is ever held whole.
class JpegBandFilter {
public:
    virtual ~JpegBandFilter() = default;
    // Room for the next `rows` decoded rows, as JpegSink::begin.
    virtual uint8_t* band(const JpegLayout& layout, int rows, ptrdiff_t& step) = 0;
    // The rows to encode for the band just decoded; nullopt fails the whole file.
    // Every band answers the same width, its own height and the first band's kind.
    virtual std::optional<JpegRows> filter(int rows) = 0;
};
std::optional<Bytes> filterJpeg(std::span<const uint8_t> data, int bandRows, int quality, JpegBandFilter& filter);

std::optional<Decoded> readPcx(std::span<const uint8_t> data);
std::optional<Bytes> writePcx(const Image& image);

std::optional<Decoded> readTga(std::span<const uint8_t> data);
std::optional<Bytes> writeTga(const Image& image);

std::optional<Decoded> readPsd(std::span<const uint8_t> data);

// Any format by content (flattened picture; alpha where the file has it).
std::optional<Decoded> readAny(std::span<const uint8_t> data, FileFormat hint);

// Little- and big-endian readers over a checked span.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> d) : d_(d) {}
    size_t pos() const { return pos_; }
    size_t size() const { return d_.size(); }
    size_t left() const { return pos_ <= d_.size() ? d_.size() - pos_ : 0; }
    bool ok() const { return ok_; }
    bool seek(size_t p) {
        if (p > d_.size()) return ok_ = false;
        pos_ = p;
        return true;
    }
    bool skip(size_t n) {
        if (n > left()) return ok_ = false;
        pos_ += n;
        return true;
    }
    const uint8_t* take(size_t n) {
        if (n > left()) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t* p = d_.data() + pos_;
        pos_ += n;
        return p;
    }
    uint8_t u8() {
        const uint8_t* p = take(1);
        return p ? p[0] : 0;
    }
    uint16_t le16() {
        const uint8_t* p = take(2);
        return p ? uint16_t(p[0] | p[1] << 8) : 0;
    }
    uint32_t le32() {
        const uint8_t* p = take(4);
        return p ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24 : 0;
    }
    uint16_t be16() {
        const uint8_t* p = take(2);
        return p ? uint16_t(p[0] << 8 | p[1]) : 0;
    }
    uint32_t be32() {
        const uint8_t* p = take(4);
        return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]) : 0;
    }

private:
    std::span<const uint8_t> d_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Appending little-endian writer.
struct Writer {
    Bytes out;
    void u8(uint8_t v) { out.push_back(v); }
    void le16(uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    void le32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    }
    void bytes(const void* p, size_t n) {
        auto b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
};

}  // namespace orlo
