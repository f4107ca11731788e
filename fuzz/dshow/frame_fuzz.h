// Driver frames of any format, size, stride and length through the capture
// layer's conversion, as one entry shared by the libFuzzer target and the
// test that replays its seed corpus. Must not crash, hang or read out of
// bounds.
//
// Input: a format byte (YUYV, UYVY, MJPEG, JPEG, RGB24, BGR24, or an unknown
// one), width and height (16 bits each, little-endian), bytes per row (16
// bits), then the frame's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lh::dshow::fuzz {

// 1 when the frame converted (and the rows have the size it must), 0 when it
// was refused; any other outcome aborts.
int convertInput(const uint8_t* data, size_t size);

}  // namespace lh::dshow::fuzz
