// Frame conversion through libv4lconvert, after every size, stride and length
// has been checked against the buffer the driver handed over.
#include "dshow/FrameConvert.h"

#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace lh::dshow {

namespace {

// The converter works on buffers only: it reaches no device. It asks for the
// device's capabilities when made, and gets those of a plain capture device.
int noIoctl(void*, int, unsigned long int request, void* arg) {
    if (request == VIDIOC_QUERYCAP && arg) {
        auto* cap = static_cast<v4l2_capability*>(arg);
        std::memset(cap, 0, sizeof *cap);
        std::memcpy(cap->driver, "lhdshow", 8);
        std::memcpy(cap->card, "frame buffer", 13);
        cap->capabilities = cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        return 0;
    }
    errno = ENOTTY;
    return -1;
}
ssize_t noRead(void*, int, void*, size_t) {
    errno = EINVAL;
    return -1;
}
ssize_t noWrite(void*, int, const void*, size_t) {
    errno = EINVAL;
    return -1;
}
const libv4l_dev_ops kNoDevice = {nullptr, nullptr, noIoctl, noRead, noWrite, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr};

// One converter per thread, made on first use. The converter keeps state
// from frame to frame (after a broken compressed frame it refuses good ones),
// so a failed conversion makes the next one start on a fresh converter.
struct ConverterHolder {
    v4lconvert_data* data = nullptr;
    v4lconvert_data* get() {
        if (!data)
            data = v4lconvert_create_with_dev_ops(-1, nullptr, &kNoDevice);
        return data;
    }
    void reset() {
        if (data)
            v4lconvert_destroy(data);
        data = nullptr;
    }
    ~ConverterHolder() { reset(); }
};

ConverterHolder& converter() {
    thread_local ConverterHolder holder;
    return holder;
}

// Bytes per pixel of the packed formats; 0 for compressed or unknown ones.
int packedBytes(uint32_t fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY: return 2;
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24: return 3;
    default: return 0;
    }
}

bool compressed(uint32_t fourcc) {
    return fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_JPEG;
}

}  // namespace

bool packFrameRows(const FrameFormat& f, const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
    out.clear();
    if (!data || f.width < 1 || f.height < 1 || f.width > kMaxFrameSide || f.height > kMaxFrameSide)
        return false;
    const size_t w = static_cast<size_t>(f.width), h = static_cast<size_t>(f.height);
    if (int bpp = packedBytes(f.fourcc)) {
        if (bpp == 2 && (w % 2) != 0)
            return false;
        const size_t row = w * static_cast<size_t>(bpp);
        const size_t stride = f.stride ? f.stride : row;
        if (stride < row || length < stride * (h - 1) + row)
            return false;
        out.resize(row * h);
        for (size_t y = 0; y < h; ++y)
            std::memcpy(out.data() + y * row, data + y * stride, row);
        return true;
    }
    if (compressed(f.fourcc)) {
        if (length < 4 || length > static_cast<size_t>(INT_MAX) || data[0] != 0xFF || data[1] != 0xD8)
            return false;
        out.assign(data, data + length);
        return true;
    }
    return false;
}

bool convertFrame(const FrameFormat& f, const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
    out.clear();
    std::vector<uint8_t> tight;
    if (!packFrameRows(f, data, length, tight))
        return false;
    const size_t w = static_cast<size_t>(f.width), h = static_cast<size_t>(f.height);
    const size_t outRow = w * 3;
    const uint8_t* src = tight.data();
    const size_t srcLength = tight.size();

    std::vector<uint8_t> topDown(outRow * h);
    if (f.fourcc == V4L2_PIX_FMT_BGR24) {
        std::memcpy(topDown.data(), src, topDown.size());
    } else {
        v4lconvert_data* conv = converter().get();
        if (!conv)
            return false;
        v4l2_format from{}, to{};
        from.type = to.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        from.fmt.pix.width = to.fmt.pix.width = static_cast<uint32_t>(w);
        from.fmt.pix.height = to.fmt.pix.height = static_cast<uint32_t>(h);
        from.fmt.pix.pixelformat = f.fourcc;
        from.fmt.pix.field = to.fmt.pix.field = V4L2_FIELD_NONE;
        from.fmt.pix.bytesperline = packedBytes(f.fourcc) ? static_cast<uint32_t>(w * packedBytes(f.fourcc)) : 0;
        from.fmt.pix.sizeimage = static_cast<uint32_t>(srcLength);
        to.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
        to.fmt.pix.bytesperline = static_cast<uint32_t>(outRow);
        to.fmt.pix.sizeimage = static_cast<uint32_t>(topDown.size());
        int n = v4lconvert_convert(conv, &from, &to, const_cast<uint8_t*>(src), static_cast<int>(srcLength),
                                   topDown.data(), static_cast<int>(topDown.size()));
        if (n != static_cast<int>(topDown.size())) {
            converter().reset();
            return false;
        }
    }

    out.resize(topDown.size());
    for (size_t y = 0; y < h; ++y)
        std::memcpy(out.data() + (h - 1 - y) * outRow, topDown.data() + y * outRow, outRow);
    return true;
}

}  // namespace lh::dshow
