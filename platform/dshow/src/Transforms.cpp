// The decompressor (driver frames of any format convertFrame reads to RGB24)
// and the colour converter (RGB24 through unchanged).
#include "Filters_p.h"

#include "dshow/FrameConvert.h"

#include <cstring>
#include <linux/videodev2.h>
#include <new>

namespace lh::dshow {

namespace {

// Supplies the two transform filters, which differ in what they accept and in how they fill the
// output sample. The decompressor converts a driver frame into unpadded rows and then pads them;
// the colour converter copies an RGB24 sample as it is. In both, acceptsInput decides on the media
// type and transform returns false for a frame it can't use, leaving the output untouched.
constexpr uint32_t kDriverFormats[] = {V4L2_PIX_FMT_YUYV,  V4L2_PIX_FMT_UYVY,  V4L2_PIX_FMT_MJPEG,
                                       V4L2_PIX_FMT_JPEG,  V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24};

// Unpadded bottom-up rows into an RGB24 sample's padded rows.
void padRows(const std::vector<uint8_t>& rows, int width, int height, std::vector<uint8_t>& out) {
    // DIB rows are aligned to four bytes: a width of 3 has 9 bytes of pixels in a 12-byte row. The
    // assign below zeroes the whole buffer, so the 3 padding bytes hold nothing from an earlier
    // frame.
    const size_t row = size_t(width) * 3, stride = rgbStride(width);
    out.assign(stride * size_t(height), 0);
    for (size_t y = 0; y < size_t(height); ++y)
        std::memcpy(out.data() + y * stride, rows.data() + y * row, row);
}

class Decompressor final : public TransformFilter {
public:
    Decompressor() : TransformFilter(CLSID_AVIDec) {}

protected:
    bool acceptsInput(const VideoType& v) override {
        for (uint32_t f : kDriverFormats)
            if (v.subtype == lhFourccSubtype(f))
                return true;
        return false;
    }
    bool transform(const VideoType& in, const uint8_t* data, size_t length, std::vector<uint8_t>& out) override {
        // The first field of a subtype built from a four-character code is that code, which is how
        // the driver format gets back out of the media type.
        const FrameFormat f{in.subtype.Data1, in.width, in.height, 0};
        if (!convertFrame(f, data, length, rows_))
            return false;
        padRows(rows_, in.width, in.height, out);
        return true;
    }

private:
    // Kept between frames so that its storage can be reused.
    std::vector<uint8_t> rows_;
};

class ColourConverter final : public TransformFilter {
public:
    ColourConverter() : TransformFilter(CLSID_Colour) {}

protected:
    bool acceptsInput(const VideoType& v) override { return v.subtype == MEDIASUBTYPE_RGB24 && v.bitCount == 24; }
    bool transform(const VideoType& in, const uint8_t* data, size_t length, std::vector<uint8_t>& out) override {
        const size_t need = rgbStride(in.width) * size_t(in.height);
        if (length < need)
            return false;
        // Copies just the picture; bytes beyond it in a longer sample are dropped.
        out.assign(data, data + need);
        return true;
    }
};

}  // namespace

HRESULT createDecompressor(REFIID riid, void** out) { return handOut(new (std::nothrow) Decompressor, riid, out); }
HRESULT createColourConverter(REFIID riid, void** out) {
    return handOut(new (std::nothrow) ColourConverter, riid, out);
}

}  // namespace lh::dshow
