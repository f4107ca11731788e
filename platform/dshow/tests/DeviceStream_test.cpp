// Synthetic devices opened for streaming: the moving pattern, controls held to
// their ranges, formats fixed while streaming, and devices that cannot open.
#include "dshow/DeviceStream.h"
#include "dshow/filters.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

using lh::dshow::CaptureDevice;
using lh::dshow::DriverFrame;
using lh::dshow::StreamFormat;

namespace {

constexpr int kWaitMs = 2000;

CaptureDevice synthetic(bool moving) {
    return CaptureDevice{"Synthetic", "", true, 320, 240, {{160, 120}, {0, 10}, {9000, 10}}, moving};
}

}  // namespace

TEST(DeviceStreamTest, MovingBarsShiftFromFrameToFrameOverAStillRamp) {
    auto stream = lh::dshow::openDevice(synthetic(true));
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->start());
    DriverFrame a, b;
    ASSERT_TRUE(stream->next(a, kWaitMs));
    ASSERT_TRUE(stream->next(b, kWaitMs));
    EXPECT_EQ(a.format.fourcc, uint32_t(V4L2_PIX_FMT_BGR24));
    ASSERT_EQ(a.bytes.size(), size_t(320) * 240 * 3);
    // Top-down rows: the bars' edge one pixel further right, the ramp unchanged.
    auto at = [](const DriverFrame& f, int x, int y) { return f.bytes[(size_t(y) * 320 + size_t(x)) * 3]; };
    EXPECT_EQ(at(a, 40, 10), 0);    // the yellow bar's first column (blue 0)
    EXPECT_EQ(at(b, 40, 10), 255);  // white, the bars one pixel further right
    EXPECT_EQ(at(a, 41, 10), at(b, 41, 10));
    EXPECT_EQ(at(a, 100, 230), at(b, 100, 230));
    stream->stop();
    EXPECT_FALSE(stream->next(a, 10));
}

TEST(DeviceStreamTest, ControlsAndFormatsKeepToWhatTheDeviceTakes) {
    auto stream = lh::dshow::openDevice(synthetic(false));
    ASSERT_NE(stream, nullptr);
    // Sizes outside the layer's limits are not offered.
    EXPECT_EQ(stream->formats(), (std::vector<StreamFormat>{{V4L2_PIX_FMT_BGR24, 320, 240},
                                                            {V4L2_PIX_FMT_BGR24, 160, 120}}));
    EXPECT_FALSE(stream->setFormat({V4L2_PIX_FMT_YUYV, 160, 120}));
    EXPECT_TRUE(stream->setFormat({V4L2_PIX_FMT_BGR24, 160, 120}));

    struct Case {
        long property, value, kept;
    } cases[] = {{VideoProcAmp_Brightness, 500, 100}, {VideoProcAmp_Brightness, -500, -100},
                 {VideoProcAmp_Contrast, 150, 150}};
    for (const Case& c : cases) {
        ASSERT_TRUE(stream->setControl(c.property, c.value));
        for (const auto& control : stream->controls()) {
            if (control.property == c.property) {
                EXPECT_EQ(control.value, c.kept) << control.name;
            }
        }
    }
    EXPECT_FALSE(stream->setControl(VideoProcAmp_Gain, 1));

    ASSERT_TRUE(stream->start());
    EXPECT_FALSE(stream->setFormat({V4L2_PIX_FMT_BGR24, 320, 240}));
    DriverFrame f;
    ASSERT_TRUE(stream->next(f, kWaitMs));
    EXPECT_EQ(f.format.width, 160);
    // White at brightness -100 is 155; contrast 150 spreads it from mid-grey: 128 + 27 * 1.5.
    EXPECT_EQ(f.bytes[0], 168);
}
