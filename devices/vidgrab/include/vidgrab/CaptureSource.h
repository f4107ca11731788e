// Capture devices behind the capture dialog. A device delivers frames as rows
// of width x 3 bytes (blue, green, red; no padding), bottom row first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vidgrab {

// Frames larger than this either way are refused.
inline constexpr int kMaxFrameSide = 8192;

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rows;  // height rows of width * 3 bytes, bottom row first
};

class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    // The device's friendly name (at most 79 bytes).
    virtual std::string name() const = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    // The latest frame; false before the first one or when the device stopped.
    virtual bool frame(Frame& out) = 0;
};

// The capture layer's devices that can be opened, in its order (V4L2 devices,
// then the synthetic test pattern when LH_VIDGRAB_SOURCE=synthetic).
std::vector<std::unique_ptr<CaptureDevice>> enumerateCaptureDevices();

}  // namespace vidgrab
