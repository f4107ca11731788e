// A capture device opened for streaming: its formats and frame sizes, its
// controls, and its frames as the driver hands them over.
#pragma once

#include "dshow/CaptureDevices.h"
#include "dshow/FrameConvert.h"

#include <memory>
#include <string>
#include <vector>

namespace lh::dshow {

struct StreamFormat {
    uint32_t fourcc = 0;  // one of the formats convertFrame takes
    int width = 0, height = 0;
    bool operator==(const StreamFormat&) const = default;
};

// A device control on the VideoProcAmp properties' scale (VideoProcAmpProperty).
struct StreamControl {
    long property = 0;
    std::string name;
    long min = 0, max = 0, step = 1, def = 0, value = 0;
};

// One driver buffer: its bytes and the layout convertFrame checks them against.
struct DriverFrame {
    FrameFormat format;
    std::vector<uint8_t> bytes;
};

class DeviceStream {
public:
    virtual ~DeviceStream() = default;
    virtual std::vector<StreamFormat> formats() const = 0;
    virtual StreamFormat format() const = 0;
    // Only while not streaming, and only to one of formats().
    virtual bool setFormat(const StreamFormat& f) = 0;
    virtual std::vector<StreamControl> controls() const = 0;
    // Values are clamped to the control's range; false for an unknown control.
    virtual bool setControl(long property, long value) = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    // The next frame, waiting at most timeoutMs; false on a timeout or a device error.
    virtual bool next(DriverFrame& out, int timeoutMs) = 0;
};

// Opens the device; null when it cannot be opened (a device that went away).
LHDSHOW_API std::unique_ptr<DeviceStream> openDevice(const CaptureDevice& device);

// A device's frame as the layer's rows (width x 3 bytes BGR, bottom row first).
LHDSHOW_API bool convertDriverFrame(const DriverFrame& frame, std::vector<uint8_t>& out);

// The synthetic picture: eight colour bars (white, yellow, cyan, green, magenta,
// red, blue, black) over the top three quarters and a grey ramp below, as
// top-down BGR rows; `brightness` (-100..100) is added to every channel and
// `shift` moves the bars right by that many pixels.
LHDSHOW_API std::vector<uint8_t> syntheticPicture(int width, int height, int brightness, int shift);

}  // namespace lh::dshow
