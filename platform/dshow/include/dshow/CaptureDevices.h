// The capture devices the device enumerator lists: V4L2 capture devices, then
// the synthetic devices (on with LH_VIDGRAB_SOURCE=synthetic, or set by a test).
#pragma once

#include "dshow/dshow.h"

#include <string>
#include <vector>

namespace lh::dshow {

struct FrameSize {
    int width = 0, height = 0;
};

struct SyntheticDevice {
    std::string name;
    // false: the device is listed but cannot be bound (a device that went away).
    bool bindable = true;
    int width = 320, height = 240;  // the size it starts with
    std::vector<FrameSize> moreSizes{};  // further sizes its format page offers
    bool moving = false;  // the bars move one pixel right per frame
};

struct CaptureDevice {
    std::string name;      // the friendly name (a V4L2 device's card name)
    std::string path;      // "/dev/videoN"; empty for a synthetic device
    bool bindable = true;
    int width = 0, height = 0;  // synthetic devices: the picture size
    std::vector<FrameSize> moreSizes{};
    bool moving = false;
};

// The devices as the enumerator lists them now.
LHDSHOW_API std::vector<CaptureDevice> captureDevices();

// Replaces the synthetic device list (tests); nullptr goes back to the default
// ("Synthetic test pattern" when LH_VIDGRAB_SOURCE=synthetic, else none).
LHDSHOW_API void setSyntheticDevices(const std::vector<SyntheticDevice>* devices);

// The folder searched for "videoN" devices; "/dev" unless a test points it elsewhere.
LHDSHOW_API void setV4l2DeviceFolder(const std::string& folder);

}  // namespace lh::dshow
