// The capture device list: V4L2 capture devices found in the device folder,
// then the synthetic devices.
#include "dshow/CaptureDevices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lh::dshow {

namespace {

// Guards the two settings below, which setters may change while another thread lists devices.
std::mutex gLock;
// Unset means that the environment decides. A set but empty list is different: it means no
// synthetic devices at all.
std::optional<std::vector<SyntheticDevice>> gSynthetic;
std::string gV4l2Folder = "/dev";

// Reads gSynthetic without locking, so the caller must hold gLock.
std::vector<SyntheticDevice> syntheticDevices() {
    if (gSynthetic)
        return *gSynthetic;
    const char* v = std::getenv("LH_VIDGRAB_SOURCE");
    if (v && std::strcmp(v, "synthetic") == 0)
        return {SyntheticDevice{"Synthetic test pattern", true, 320, 240, {}, false}};
    return {};
}

// "video0" < "video2" < "video10".
bool byNumber(const std::string& a, const std::string& b) {
    // Length decides first, which gives number order without parsing, as long as the names share a
    // prefix and have no leading zeros.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// A V4L2 node that captures video by streaming, with its card name.
std::optional<CaptureDevice> probe(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    v4l2_capability cap{};
    bool ok = ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    close(fd);
    if (!ok)
        return std::nullopt;
    // The capabilities field describes the whole device and device_caps just this node. Without
    // the choice, a camera's metadata node would pass as a capture node.
    uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
        return std::nullopt;
    // One byte longer than the driver's field, so the name ends with a zero even if the driver
    // fills every byte.
    char card[sizeof cap.card + 1] = {};
    std::memcpy(card, cap.card, sizeof cap.card);
    return CaptureDevice{card[0] ? card : path, path, true, 0, 0, {}, false};
}

std::vector<CaptureDevice> v4l2Devices(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        // Index 5 is read only after the five letters matched, so it is at worst the closing zero,
        // and a bare "video" is left out.
        while (dirent* e = readdir(d))
            if (std::strncmp(e->d_name, "video", 5) == 0 && e->d_name[5] >= '0' && e->d_name[5] <= '9')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end(), byNumber);
    std::vector<CaptureDevice> out;
    for (const std::string& n : names)
        if (auto dev = probe(folder + "/" + n))
            out.push_back(*dev);
    return out;
}

}  // namespace

std::vector<CaptureDevice> captureDevices() {
    std::vector<SyntheticDevice> synthetic;
    std::string folder;
    {
        // Copies both settings and lets go of the lock before the probing, so slow devices do not
        // hold up the setters.
        std::lock_guard g(gLock);
        synthetic = syntheticDevices();
        folder = gV4l2Folder;
    }
    std::vector<CaptureDevice> out = v4l2Devices(folder);
    for (const SyntheticDevice& s : synthetic)
        out.push_back({s.name, std::string(), s.bindable, s.width, s.height, s.moreSizes, s.moving});
    return out;
}

// Null returns the choice to the environment; an empty list turns synthetic devices off.
void setSyntheticDevices(const std::vector<SyntheticDevice>* devices) {
    std::lock_guard g(gLock);
    if (devices)
        gSynthetic = *devices;
    else
        gSynthetic.reset();
}

void setV4l2DeviceFolder(const std::string& folder) {
    std::lock_guard g(gLock);
    gV4l2Folder = folder.empty() ? std::string("/dev") : folder;
}

}  // namespace lh::dshow
