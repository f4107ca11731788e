// Capture devices opened for streaming: the synthetic picture generator, and
// V4L2 devices streaming through mmap buffers.
#include "dshow/DeviceStream.h"
#include "dshow/filters.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace lh::dshow {

std::vector<uint8_t> syntheticPicture(int width, int height, int brightness, int shift) {
    // Blue, green, red of the bars, left to right.
    static const uint8_t bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                       {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 3);
    auto adjust = [brightness](int v) { return uint8_t(std::clamp(v + brightness, 0, 255)); };
    const int barsEnd = height * 3 / 4;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            uint8_t* px = row + size_t(x) * 3;
            if (y < barsEnd) {
                const int at = ((x - shift) % width + width) % width;
                const uint8_t* c = bars[size_t(at) * 8 / size_t(width)];
                px[0] = adjust(c[0]), px[1] = adjust(c[1]), px[2] = adjust(c[2]);
            } else {
                const int grey = width > 1 ? x * 255 / (width - 1) : 0;
                px[0] = px[1] = px[2] = adjust(grey);
            }
        }
    }
    return rows;
}

bool convertDriverFrame(const DriverFrame& frame, std::vector<uint8_t>& out) {
    return convertFrame(frame.format, frame.bytes.data(), frame.bytes.size(), out);
}

namespace {

constexpr int kFrameIntervalMs = 33;

// ---- the synthetic device ----

class SyntheticStream final : public DeviceStream {
public:
    explicit SyntheticStream(const CaptureDevice& d) : moving_(d.moving) {
        formats_.push_back({V4L2_PIX_FMT_BGR24, d.width, d.height});
        for (const FrameSize& s : d.moreSizes)
            if (s.width >= 1 && s.height >= 1 && s.width <= kMaxFrameSide && s.height <= kMaxFrameSide)
                formats_.push_back({V4L2_PIX_FMT_BGR24, s.width, s.height});
        format_ = formats_.front();
        controls_.push_back({VideoProcAmp_Brightness, "Brightness", -100, 100, 1, 0, 0});
        controls_.push_back({VideoProcAmp_Contrast, "Contrast", 0, 200, 1, 100, 100});
    }

    std::vector<StreamFormat> formats() const override { return formats_; }
    StreamFormat format() const override {
        std::lock_guard g(lock_);
        return format_;
    }
    bool setFormat(const StreamFormat& f) override {
        std::lock_guard g(lock_);
        if (running_ || std::find(formats_.begin(), formats_.end(), f) == formats_.end())
            return false;
        format_ = f;
        return true;
    }
    std::vector<StreamControl> controls() const override {
        std::lock_guard g(lock_);
        return controls_;
    }
    bool setControl(long property, long value) override {
        std::lock_guard g(lock_);
        for (StreamControl& c : controls_)
            if (c.property == property) {
                c.value = std::clamp(value, c.min, c.max);
                return true;
            }
        return false;
    }
    bool start() override {
        std::lock_guard g(lock_);
        running_ = true;
        due_ = std::chrono::steady_clock::now();
        return true;
    }
    void stop() override {
        std::lock_guard g(lock_);
        running_ = false;
    }
    bool next(DriverFrame& out, int timeoutMs) override {
        std::chrono::steady_clock::time_point due;
        {
            std::lock_guard g(lock_);
            if (!running_)
                return false;
            due = due_;
        }
        // Frames come at the device's rate; a wait longer than the caller's is a timeout.
        auto now = std::chrono::steady_clock::now();
        if (due - now > std::chrono::milliseconds(timeoutMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return false;
        }
        std::this_thread::sleep_until(due);
        std::lock_guard g(lock_);
        if (!running_)
            return false;
        due_ = std::max(due + std::chrono::milliseconds(kFrameIntervalMs), std::chrono::steady_clock::now());
        const long brightness = controls_[0].value, contrast = controls_[1].value;
        out.format = {V4L2_PIX_FMT_BGR24, format_.width, format_.height, 0};
        out.bytes = syntheticPicture(format_.width, format_.height, int(brightness), moving_ ? int(count_) : 0);
        if (contrast != 100)
            for (uint8_t& v : out.bytes)
                v = uint8_t(std::clamp(128 + (int(v) - 128) * int(contrast) / 100, 0, 255));
        ++count_;
        return true;
    }

private:
    mutable std::mutex lock_;
    std::vector<StreamFormat> formats_;
    StreamFormat format_;
    std::vector<StreamControl> controls_;
    bool moving_;
    bool running_ = false;
    uint64_t count_ = 0;
    std::chrono::steady_clock::time_point due_;
};

// ---- V4L2 devices ----

int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do
        r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

bool convertible(uint32_t fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24: return true;
    default: return false;
    }
}

// V4L2 user controls as VideoProcAmp properties.
struct ControlName {
    uint32_t cid;
    long property;
    const char* name;
};
const ControlName kControls[] = {
    {V4L2_CID_BRIGHTNESS, VideoProcAmp_Brightness, "Brightness"},
    {V4L2_CID_CONTRAST, VideoProcAmp_Contrast, "Contrast"},
    {V4L2_CID_HUE, VideoProcAmp_Hue, "Hue"},
    {V4L2_CID_SATURATION, VideoProcAmp_Saturation, "Saturation"},
    {V4L2_CID_SHARPNESS, VideoProcAmp_Sharpness, "Sharpness"},
    {V4L2_CID_GAMMA, VideoProcAmp_Gamma, "Gamma"},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, VideoProcAmp_WhiteBalance, "White Balance"},
    {V4L2_CID_BACKLIGHT_COMPENSATION, VideoProcAmp_BacklightCompensation, "Backlight Comp"},
    {V4L2_CID_GAIN, VideoProcAmp_Gain, "Gain"},
};

class V4l2Stream final : public DeviceStream {
public:
    static std::unique_ptr<V4l2Stream> open(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        auto s = std::unique_ptr<V4l2Stream>(new V4l2Stream(fd));
        s->probe();
        if (s->formats_.empty())
            return nullptr;
        return s;
    }
    ~V4l2Stream() override {
        stop();
        ::close(fd_);
    }

    std::vector<StreamFormat> formats() const override { return formats_; }
    StreamFormat format() const override { return format_; }
    bool setFormat(const StreamFormat& f) override {
        if (streaming_ || std::find(formats_.begin(), formats_.end(), f) == formats_.end())
            return false;
        format_ = f;
        return true;
    }
    std::vector<StreamControl> controls() const override {
        std::vector<StreamControl> out = controls_;
        for (StreamControl& c : out) {
            v4l2_control ctl{cidOf(c.property), 0};
            if (xioctl(fd_, VIDIOC_G_CTRL, &ctl) == 0)
                c.value = ctl.value;
        }
        return out;
    }
    bool setControl(long property, long value) override {
        for (const StreamControl& c : controls_)
            if (c.property == property) {
                v4l2_control ctl{cidOf(property), int32_t(std::clamp(value, c.min, c.max))};
                return xioctl(fd_, VIDIOC_S_CTRL, &ctl) == 0;
            }
        return false;
    }

    bool start() override {
        if (streaming_)
            return true;
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = uint32_t(format_.width);
        f.fmt.pix.height = uint32_t(format_.height);
        f.fmt.pix.pixelformat = format_.fourcc;
        f.fmt.pix.field = V4L2_FIELD_NONE;
        if (xioctl(fd_, VIDIOC_S_FMT, &f) < 0 || f.fmt.pix.pixelformat != format_.fourcc)
            return false;
        // The driver may round the size; frames are checked against what it answered.
        active_ = {f.fmt.pix.pixelformat, int(f.fmt.pix.width), int(f.fmt.pix.height), f.fmt.pix.bytesperline};
        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_REQBUFS, &req) < 0 || req.count < 1)
            return false;
        for (uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (xioctl(fd_, VIDIOC_QUERYBUF, &b) < 0)
                return release(), false;
            void* p = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
            if (p == MAP_FAILED)
                return release(), false;
            buffers_.push_back({p, b.length});
            if (xioctl(fd_, VIDIOC_QBUF, &b) < 0)
                return release(), false;
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0)
            return release(), false;
        streaming_ = true;
        return true;
    }
    void stop() override {
        if (streaming_) {
            int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_, VIDIOC_STREAMOFF, &type);
            streaming_ = false;
        }
        release();
    }

    bool next(DriverFrame& out, int timeoutMs) override {
        if (!streaming_)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_DQBUF, &b) < 0)
            return false;
        bool ok = b.index < buffers_.size() && !(b.flags & V4L2_BUF_FLAG_ERROR);
        if (ok) {
            // The driver's byte count is held to the buffer it mapped.
            const size_t used = std::min<size_t>(b.bytesused ? b.bytesused : buffers_[b.index].length,
                                                 buffers_[b.index].length);
            const auto* data = static_cast<const uint8_t*>(buffers_[b.index].data);
            out.format = active_;
            out.bytes.assign(data, data + used);
        }
        xioctl(fd_, VIDIOC_QBUF, &b);
        return ok;
    }

private:
    struct Mapped {
        void* data;
        size_t length;
    };

    explicit V4l2Stream(int fd) : fd_(fd) {}

    static uint32_t cidOf(long property) {
        for (const ControlName& n : kControls)
            if (n.property == property)
                return n.cid;
        return 0;
    }

    void probe() {
        for (uint32_t i = 0;; ++i) {
            v4l2_fmtdesc d{};
            d.index = i;
            d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (xioctl(fd_, VIDIOC_ENUM_FMT, &d) < 0)
                break;
            if (!convertible(d.pixelformat))
                continue;
            for (uint32_t j = 0;; ++j) {
                v4l2_frmsizeenum s{};
                s.index = j;
                s.pixel_format = d.pixelformat;
                if (xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &s) < 0)
                    break;
                int w = 0, h = 0;
                if (s.type == V4L2_FRMSIZE_TYPE_DISCRETE)
                    w = int(s.discrete.width), h = int(s.discrete.height);
                else
                    w = int(s.stepwise.max_width), h = int(s.stepwise.max_height);
                if (w >= 1 && h >= 1 && w <= kMaxFrameSide && h <= kMaxFrameSide)
                    formats_.push_back({d.pixelformat, w, h});
                if (s.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                    break;
            }
        }
        // Start with the size the device is set to, when it is one of those listed.
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        StreamFormat now{};
        if (xioctl(fd_, VIDIOC_G_FMT, &f) == 0)
            now = {f.fmt.pix.pixelformat, int(f.fmt.pix.width), int(f.fmt.pix.height)};
        format_ = std::find(formats_.begin(), formats_.end(), now) != formats_.end() ? now
                  : formats_.empty()                                                  ? StreamFormat{}
                                                                                      : formats_.front();
        for (const ControlName& n : kControls) {
            v4l2_queryctrl q{};
            q.id = n.cid;
            if (xioctl(fd_, VIDIOC_QUERYCTRL, &q) < 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED) ||
                q.type != V4L2_CTRL_TYPE_INTEGER)
                continue;
            controls_.push_back({n.property, n.name, q.minimum, q.maximum, std::max(1, q.step), q.default_value,
                                 q.default_value});
        }
    }

    void release() {
        for (const Mapped& m : buffers_)
            munmap(m.data, m.length);
        buffers_.clear();
        v4l2_requestbuffers req{};
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        xioctl(fd_, VIDIOC_REQBUFS, &req);
    }

    int fd_;
    std::vector<StreamFormat> formats_;
    StreamFormat format_;
    FrameFormat active_;
    std::vector<StreamControl> controls_;
    std::vector<Mapped> buffers_;
    bool streaming_ = false;
};

}  // namespace

std::unique_ptr<DeviceStream> openDevice(const CaptureDevice& device) {
    if (!device.bindable)
        return nullptr;
    if (device.path.empty()) {
        if (device.width < 1 || device.height < 1 || device.width > kMaxFrameSide || device.height > kMaxFrameSide)
            return nullptr;
        return std::make_unique<SyntheticStream>(device);
    }
    return V4l2Stream::open(device.path);
}

}  // namespace lh::dshow
