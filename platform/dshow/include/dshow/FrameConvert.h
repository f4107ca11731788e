// Frames from capture drivers to the layer's picture rows: width × 3 bytes of
// blue, green, red, bottom row first, no padding.
#pragma once

#include "dshow/dshow.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lh::dshow {

// The largest side of a frame the layer's bitmaps hold.
constexpr int kMaxFrameSide = 8192;

struct FrameFormat {
    uint32_t fourcc = 0;  // V4L2 pixel format: YUYV, UYVY, MJPEG, JPEG, RGB24, BGR24
    int width = 0;
    int height = 0;
    uint32_t stride = 0;  // bytes per row of packed formats; 0 means rows without padding
};

// Converts one frame; false, with `out` emptied, when the size is outside
// 1..kMaxFrameSide, the format is unknown, the stride is shorter than a row,
// the buffer is shorter than the rows it must hold, or the data cannot be decoded.
LHDSHOW_API bool convertFrame(const FrameFormat& format, const uint8_t* data, size_t length, std::vector<uint8_t>& out);

// The frame with its rows packed (no padding between them) and as many bytes
// as its rows hold; a compressed frame is copied as it is. False, with `out`
// emptied, on the same faults convertFrame refuses before converting.
LHDSHOW_API bool packFrameRows(const FrameFormat& format, const uint8_t* data, size_t length, std::vector<uint8_t>& out);

}  // namespace lh::dshow
