// Driver frames to bottom-up BGR rows: YUYV and MJPEG buffers made here from a
// known picture, padded rows, frames that do not fit their format, and the
// same buffers pushed through the capture graph's decompressor into the
// frame-grab filter.
#include "Filters_p.h"
#include "TestServers.h"
#include "dshow/FrameConvert.h"
#include "ezrgb24/FrameGrab.h"
#include "frame_fuzz.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <jpeglib.h>
#include <linux/videodev2.h>
#include <string>
#include <vector>

using lh::dshow::convertFrame;
using lh::dshow::FrameFormat;

namespace {

// Checks frame conversion against one picture computed by pixel, from which both the driver
// buffers and the wanted rows are made. The buffers go straight into convertFrame first, whole,
// damaged or wrongly described, and later through a filter graph fed by TestSource. Since YUYV and
// JPEG lose detail, difference measures closeness instead of equality. The width must stay even
// for YUYV and at 64 or less, because pixel has eight bars of 8 columns.
constexpr int kW = 64, kH = 32;

// Eight bars of 8 pixels; the lower half of the picture at half brightness, so
// that a frame turned upside down shows.
struct Rgb {
    int r, g, b;
};
// x must be 0 to 63 and y counts from the top. For example, pixel(8, 20) takes bar 1, {235, 235,
// 16}, and halves it to {117, 117, 8}, since row 20 is in the lower half.
Rgb pixel(int x, int y) {
    static const Rgb bars[8] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {128, 128, 128}};
    Rgb c = bars[x / 8];
    if (y >= kH / 2)
        c = {c.r / 2, c.g / 2, c.b / 2};
    return c;
}

// The picture as the layer's rows: BGR, bottom row first.
std::vector<uint8_t> expectedRows() {
    std::vector<uint8_t> out;
    // Counting down puts picture row 31 first. A row is 64 * 3 = 192 bytes, already a multiple of
    // four, so the bitmap rows need no padding.
    for (int y = kH - 1; y >= 0; --y)
        for (int x = 0; x < kW; ++x) {
            Rgb c = pixel(x, y);
            out.insert(out.end(), {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r)});
        }
    return out;
}

// Rounds to the nearest value by adding a half before the cast cuts off the fraction: 81.48 gives
// 81 and 237.46 gives 237. The limits come first, as casting a value out of range would be
// undefined.
uint8_t clamp8(double v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5);
}

// YUYV rows (full-range BT.601, as webcams send), top row first, each row
// followed by `pad` bytes.
std::vector<uint8_t> yuyv(size_t pad = 0) {
    std::vector<uint8_t> out;
    for (int y = 0; y < kH; ++y) {
        // Two pixels share one U and one V, so each step writes four bytes: Y, U, Y, V. The left
        // pixel serves for both, which loses nothing because bars start at multiples of 8.
        for (int x = 0; x < kW; x += 2) {
            Rgb c = pixel(x, y);
            // For the red bar {235, 16, 16}, Y is 81.48, U is 128 + 0.564 * (16 - 81.48) = 91.07
            // and V is 128 + 0.713 * (235 - 81.48) = 237.46, so the bytes are 81, 91, 81, 237.
            double Y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
            double U = 128 + 0.564 * (c.b - Y);
            double V = 128 + 0.713 * (c.r - Y);
            out.insert(out.end(), {clamp8(Y), clamp8(U), clamp8(Y), clamp8(V)});
        }
        // The filler is not zero, so a converter that ignores the stride would take it for pixels
        // and shift the rows after it.
        out.insert(out.end(), pad, 0xAB);
    }
    return out;
}

// Encodes the picture as one complete JPEG image, which is what a single MJPEG frame holds.
std::vector<uint8_t> mjpeg() {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error handler must be in place before jpeg_create_compress, which can already report
    // errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With mem null, the library allocates the buffer and grows it as needed. The pointer and size
    // are final only after jpeg_finish_compress, and the caller frees the buffer.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kW;
    c.image_height = kH;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, or the
    // defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(kW * 3);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            Rgb p = pixel(x, y);
            // libjpeg takes red first and the top row first, the opposite of expectedRows in both
            // respects.
            row[x * 3] = uint8_t(p.r), row[x * 3 + 1] = uint8_t(p.g), row[x * 3 + 2] = uint8_t(p.b);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    return out;
}

// Mean difference per byte, and the largest at the middle of each bar in both
// halves (away from the edges that chroma subsampling blurs).
std::pair<double, int> difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    // Only the common length is summed, so callers compare the sizes first; a short buffer would
    // otherwise look closer than it is.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    int most = 0;
    // Rows count from the bottom here: row 4 is picture row 27, in the dim half, and row 28 is
    // picture row 3, in the bright one.
    for (int row : {4, kH - 4})
        for (int bar = 0; bar < 8; ++bar)
            for (int ch = 0; ch < 3; ++ch) {
                // Both buffers must hold the whole picture, as this index is not checked. Row 4,
                // bar 1, channel 0 gives (4 * 64 + 12) * 3 = 804.
                size_t i = (size_t(row) * kW + size_t(bar * 8 + 4)) * 3 + size_t(ch);
                most = std::max(most, std::abs(int(a[i]) - int(b[i])));
            }
    return {a.empty() ? 0 : sum / double(a.size()), most};
}

TEST(FrameConvertTest, DriverFormatsGiveThePictureBottomUp) {
    const std::vector<uint8_t> want = expectedRows();
    struct Case {
        const char* what;
        FrameFormat format;
        std::vector<uint8_t> data;
        double meanLimit;
    };
    // The last format field is the row stride in bytes, with 0 for rows without padding. The
    // padded case has 64 * 2 = 128 bytes of pixels and 32 of filler, so 160.
    const std::vector<Case> cases = {
        {"YUYV", {V4L2_PIX_FMT_YUYV, kW, kH, 0}, yuyv(), 8.0},
        {"YUYV with padded rows", {V4L2_PIX_FMT_YUYV, kW, kH, kW * 2 + 32}, yuyv(32), 8.0},
        {"MJPEG", {V4L2_PIX_FMT_MJPEG, kW, kH, 0}, mjpeg(), 8.0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> got;
        ASSERT_TRUE(convertFrame(c.format, c.data.data(), c.data.size(), got)) << c.what;
        ASSERT_EQ(got.size(), want.size()) << c.what;
        auto [mean, most] = difference(got, want);
        EXPECT_LT(mean, c.meanLimit) << c.what;
        // Tight enough to catch a wrong layout: an upside-down picture would differ by 235 - 117 =
        // 118 in the white bar, and swapped red and blue by 219 in the yellow one.
        EXPECT_LT(most, 24) << c.what;
    }
}

TEST(FrameConvertTest, FramesThatDoNotFitTheirFormatAreRefused) {
    const std::vector<uint8_t> good = yuyv();
    const std::vector<uint8_t> jpeg = mjpeg();
    const std::vector<uint8_t> big(8193 * 2 * 2, 0x80);
    struct Case {
        const char* what;
        FrameFormat format;
        const std::vector<uint8_t>* data;
        size_t length;
    };
    // The good YUYV buffer holds 64 * 32 * 2 = 4096 bytes. One byte less is too short, and so is
    // the whole buffer at a stride of 160, which needs about 5000. Its first byte is 235, so it
    // cannot pass for a JPEG, which starts with FF D8.
    const std::vector<Case> cases = {
        {"no width", {V4L2_PIX_FMT_YUYV, 0, kH, 0}, &good, good.size()},
        {"negative height", {V4L2_PIX_FMT_YUYV, kW, -1, 0}, &good, good.size()},
        {"wider than a bitmap", {V4L2_PIX_FMT_YUYV, 8194, 2, 0}, &big, big.size()},
        {"odd YUYV width", {V4L2_PIX_FMT_YUYV, kW - 1, kH, 0}, &good, good.size()},
        {"stride shorter than a row", {V4L2_PIX_FMT_YUYV, kW, kH, kW * 2 - 2}, &good, good.size()},
        {"buffer one byte short", {V4L2_PIX_FMT_YUYV, kW, kH, 0}, &good, good.size() - 1},
        {"padded stride past the buffer", {V4L2_PIX_FMT_YUYV, kW, kH, kW * 2 + 32}, &good, good.size()},
        {"unknown format", {v4l2_fourcc('X', 'X', 'X', 'X'), kW, kH, 0}, &good, good.size()},
        {"MJPEG without a start marker", {V4L2_PIX_FMT_MJPEG, kW, kH, 0}, &good, good.size()},
        {"MJPEG of three bytes", {V4L2_PIX_FMT_MJPEG, kW, kH, 0}, &jpeg, 3},
    };
    for (const Case& c : cases) {
        // Seven old bytes go in, so an empty vector afterwards proves that a refusal clears the
        // output and leaves no stale picture.
        std::vector<uint8_t> got(7, 1);
        EXPECT_FALSE(convertFrame(c.format, c.data->data(), c.length, got)) << c.what;
        EXPECT_TRUE(got.empty()) << c.what;
    }
    std::vector<uint8_t> got;
    EXPECT_FALSE(convertFrame({V4L2_PIX_FMT_YUYV, kW, kH, 0}, nullptr, good.size(), got));
}

TEST(FrameConvertTest, BrokenCompressedFramesNeverGiveAWrongSize) {
    const std::vector<uint8_t> jpeg = mjpeg();
    // The cuts run from a few header bytes to a file lacking just its two-byte end marker. A
    // decoder may fill in missing rows or give up, so both outcomes pass, but a success must give
    // all 6144 bytes.
    for (size_t cut : {size_t(4), jpeg.size() / 4, jpeg.size() / 2, jpeg.size() - 2}) {
        std::vector<uint8_t> data(jpeg.begin(), jpeg.begin() + long(cut));
        std::vector<uint8_t> got;
        if (convertFrame({V4L2_PIX_FMT_MJPEG, kW, kH, 0}, data.data(), data.size(), got))
            EXPECT_EQ(got.size(), size_t(kW * kH * 3)) << cut;
        else
            EXPECT_TRUE(got.empty()) << cut;
    }
    // A frame claiming another size than the picture it holds.
    std::vector<uint8_t> got;
    // Claims 128 by 64 for a 64 by 32 picture. If accepted, the output must have the claimed size,
    // 24576 bytes, because callers size their buffers by the format.
    if (convertFrame({V4L2_PIX_FMT_MJPEG, kW * 2, kH * 2, 0}, jpeg.data(), jpeg.size(), got))
        EXPECT_EQ(got.size(), size_t(kW * 2 * kH * 2 * 3));
    else
        EXPECT_TRUE(got.empty());
    // The broken frames before it do not cost the next good one.
    ASSERT_TRUE(convertFrame({V4L2_PIX_FMT_MJPEG, kW, kH, 0}, jpeg.data(), jpeg.size(), got));
    EXPECT_EQ(got.size(), size_t(kW * kH * 3));
}

}  // namespace

// The fuzz target's seeds through its entry: the good ones convert, the
// broken ones are refused, none crashes.
TEST(FrameConvertTest, FuzzSeedsConvertOrAreRefused) {
    // 1 means the seed converts, 0 that it is refused, and -1 that either will do.
    const std::map<std::string, int> expect = {
        {"yuyv_4x2", 1},       {"uyvy_padded", 1},    {"rgb24_3x1", 1},  {"mjpeg_8x8", 1},
        {"bgr24_short", 0},    {"unknown_format", 0}, {"odd_yuyv", 0},   {"mjpeg_truncated", -1},
    };
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LH_DSHOW_FUZZ_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int got = lh::dshow::fuzz::convertInput(bytes.data(), bytes.size());
        const auto want = expect.find(entry.path().filename().string());
        // A seed without an entry fails here, and an entry without a seed fails the count at the
        // end, so the table and the folder must change together.
        ASSERT_NE(want, expect.end()) << entry.path();
        if (want->second >= 0) {  // a truncated JPEG may decode in part or be refused
            EXPECT_EQ(got, want->second) << entry.path();
        }
        ++seen;
    }
    EXPECT_EQ(seen, expect.size());
}

namespace {

// A source of one driver format whose frames the test pushes itself.
class TestSource final : public lh::dshow::Filter {
public:
    explicit TestSource(uint32_t fourcc) : Filter(CLSID_SystemDeviceEnum) {
        const bool packed = fourcc != V4L2_PIX_FMT_MJPEG;
        // YUYV has 16 bits a pixel and a fixed frame of 4096 bytes. A JPEG frame varies in length,
        // so MJPEG gives 24 bits, those of the decoded picture, and a size of 0.
        type_ = {lhFourccSubtype(fourcc), kW, kH, WORD(packed ? 16 : 24), fourcc, DWORD(packed ? kW * kH * 2 : 0)};
        pin_ = addPin(new Out(*this));
    }
    IPin* pin() { return pin_; }
    HRESULT push(const std::vector<uint8_t>& frame) { return pin_->deliver(frame.data(), frame.size()); }
    // This filter has only an output pin, so no samples should arrive; the override is there
    // because the base class calls for one.
    HRESULT receive(lh::dshow::InputPin&, const uint8_t*, size_t) override { return E_UNEXPECTED; }

private:
    class Out final : public lh::dshow::Pin {
    public:
        explicit Out(TestSource& s) : Pin(s, PINDIR_OUTPUT, u"Capture"), source_(s) {}

    protected:
        std::vector<lh::dshow::VideoType> offered() override { return {source_.type_}; }
        // Only the subtype is compared, so a type of another picture size would also be accepted.
        bool accepts(const AM_MEDIA_TYPE& mt) override {
            lh::dshow::VideoType v;
            return lh::dshow::readVideoType(mt, v) && v.subtype == source_.type_.subtype;
        }

    private:
        TestSource& source_;
    };
    lh::dshow::VideoType type_;
    lh::dshow::Pin* pin_;
};

}  // namespace

TEST(FrameConvertTest, DriverFramesThroughTheDecompressorReachTheGrabFilter) {
    // A fatal failure inside a helper only returns from the helper; the macro makes it end this
    // test too.
    ASSERT_NO_FATAL_FAILURE(lh::dshow::testing::registerCaptureServers());
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const std::vector<uint8_t> want = expectedRows();
    struct Case {
        const char* what;
        uint32_t fourcc;
        std::vector<uint8_t> frame;
    };
    const std::vector<Case> cases = {{"YUYV", V4L2_PIX_FMT_YUYV, yuyv()}, {"MJPEG", V4L2_PIX_FMT_MJPEG, mjpeg()}};
    for (const Case& c : cases) {
        // Created with new but let go through Release in the loop at the end, like the two filters
        // from COM; it must not be deleted.
        auto* source = new TestSource(c.fourcc);
        IGraphBuilder* graph = nullptr;
        IBaseFilter *grab = nullptr, *decompressor = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_FrameGrabFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&grab)),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_AVIDec, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&decompressor)),
                  S_OK);
        graph->AddFilter(source, reinterpret_cast<LPCWSTR>(u"Video Device"));
        graph->AddFilter(grab, reinterpret_cast<LPCWSTR>(u"Dib Filter"));
        graph->AddFilter(decompressor, reinterpret_cast<LPCWSTR>(u"AVI Decompress"));
        // Only the source's pin is named. The other two filters must already be in the graph for
        // Render to join them behind it.
        ASSERT_EQ(graph->Render(source->pin()), S_OK) << c.what;
        IMediaControl* control = nullptr;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        // A broken frame is dropped; the good one after it arrives.
        std::vector<uint8_t> broken(c.frame.begin(), c.frame.begin() + long(c.frame.size() / 3));
        // Both pushes answer S_OK, so the result does not tell a dropped frame from a converted
        // one; the comparison of the grabbed picture does.
        EXPECT_EQ(source->push(broken), S_OK) << c.what;
        EXPECT_EQ(source->push(c.frame), S_OK) << c.what;

        IFrameGrab* frames = nullptr;
        ASSERT_EQ(grab->QueryInterface(IID_IFrameGrab, reinterpret_cast<void**>(&frames)), S_OK);
        HGLOBAL block = nullptr;
        LONG width = 0, height = 0;
        // Nothing waits between the push and this call, so the test relies on a frame having
        // passed the whole graph when push returns.
        ASSERT_EQ(frames->GetFrame(&block, &width, &height), S_OK);
        ASSERT_NE(block, nullptr) << c.what;
        EXPECT_EQ(width, kW);
        EXPECT_EQ(height, kH);
        frames->Lock(1);
        const auto* bits = static_cast<const uint8_t*>(GlobalLock(block));
        // The block starts directly with pixel rows, without a bitmap header. It is copied while
        // locked and compared afterwards, and the test does not free it.
        const std::vector<uint8_t> got(bits, bits + want.size());
        GlobalUnlock(block);
        frames->Lock(0);
        auto [mean, most] = difference(got, want);
        EXPECT_LT(mean, 8.0) << c.what;
        EXPECT_LT(most, 24) << c.what;

        // The graph is stopped before its filters are taken out. Each case builds a new graph, so
        // no frame from YUYV can pass for one from MJPEG.
        control->Stop();
        control->Release();
        frames->Release();
        // The cast gives the three pointers one common type, which the braced list needs.
        for (IBaseFilter* f : {static_cast<IBaseFilter*>(source), grab, decompressor}) {
            graph->RemoveFilter(f);
            f->Release();
        }
        graph->Release();
    }
    CoUninitialize();
}
