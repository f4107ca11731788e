// The conversion entry of the capture layer's fuzz target.
#include "frame_fuzz.h"

#include "dshow/FrameConvert.h"

#include <cstdlib>
#include <linux/videodev2.h>
#include <vector>

namespace lh::dshow::fuzz {

int convertInput(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = 7;
    if (size < kHeader)
        return 0;
    static const uint32_t formats[] = {V4L2_PIX_FMT_YUYV,  V4L2_PIX_FMT_UYVY,  V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_JPEG,
                                       V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_NV12};
    auto word = [data](size_t at) { return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8; };
    FrameFormat f;
    f.fourcc = formats[data[0] % (sizeof formats / sizeof formats[0])];
    f.width = int(word(1));
    f.height = int(word(3));
    f.stride = word(5);
    std::vector<uint8_t> out;
    const bool converted = convertFrame(f, data + kHeader, size - kHeader, out);
    // A refusal leaves no rows; a conversion gives every row.
    if (converted ? out.size() != size_t(f.width) * size_t(f.height) * 3 : !out.empty())
        std::abort();
    return converted ? 1 : 0;
}

}  // namespace lh::dshow::fuzz
