// The capture filter over one device: one output pin offering the device's
// formats and frame sizes (IAMStreamConfig, and a format property page), the
// device's controls (IAMVideoProcAmp, and a controls property page), and a
// streaming thread that pushes each driver frame downstream while running.
#include "Filters_p.h"

#include "dshow/DeviceStream.h"

#include <atomic>
#include <cstring>
#include <linux/videodev2.h>
#include <new>
#include <thread>

namespace lh::dshow {

namespace {

// The wait given to each next() call. The streaming thread looks at running_ between waits, so
// this also affects how long stopping() has to wait for it.
constexpr int kWaitMs = 100;

// The capture filter's own class id (it is made by binding a device moniker).
constexpr CLSID kCaptureFilterClass = {0x6D1A2F3C, 0x8B41, 0x4E7A, {0x9C, 0x55, 0x3E, 0x2B, 0x71, 0x0D, 0xA4, 0x19}};

VideoType driverType(const StreamFormat& f) {
    // A 640 x 480 YUYV frame gives 640 * 480 * 2 = 614,400 bytes, and RGB24 gives 921,600.
    // Compressed formats get a size of 0 because their frames vary. The size counts rows without
    // padding, which is why pump() packs padded ones.
    const int bytes = (f.fourcc == V4L2_PIX_FMT_RGB24 || f.fourcc == V4L2_PIX_FMT_BGR24) ? 3 : 2;
    const bool packed = f.fourcc != V4L2_PIX_FMT_MJPEG && f.fourcc != V4L2_PIX_FMT_JPEG;
    return VideoType{lhFourccSubtype(f.fourcc), f.width, f.height, WORD(bytes * 8), f.fourcc,
                     packed ? DWORD(size_t(f.width) * size_t(f.height) * size_t(bytes)) : 0};
}

CAUUID onePage(const CLSID& page) {
    // The count stays 0 until the block exists, so a failed allocation leaves an empty list, which
    // GetPages turns into E_OUTOFMEMORY.
    CAUUID list{0, static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)))};
    if (list.pElems) {
        list.pElems[0] = page;
        list.cElems = 1;
    }
    return list;
}

class CaptureFilter;

class CapturePin final : public Pin, public IAMStreamConfig, public ISpecifyPropertyPages {
public:
    CapturePin(Filter& f, DeviceStream& stream) : Pin(f, PINDIR_OUTPUT, u"Capture"), stream_(stream) {}

    // Each interface base brings its own IUnknown methods. These three overrides send them all to
    // Pin, so there is a single reference count whichever pointer the caller holds.
    HRESULT QueryInterface(REFIID riid, void** out) override { return Pin::QueryInterface(riid, out); }
    ULONG AddRef() override { return Pin::AddRef(); }
    ULONG Release() override { return Pin::Release(); }

    HRESULT SetFormat(AM_MEDIA_TYPE* mt) override {
        if (!mt)
            return E_POINTER;
        VideoType v;
        if (!readVideoType(*mt, v))
            return VFW_E_TYPE_NOT_ACCEPTED;
        // The first field of the subtype is the driver's four-character code, the reverse of what
        // lhFourccSubtype builds.
        const StreamFormat want{v.subtype.Data1, v.width, v.height};
        // Tested before the connection and state checks, so setting the current format again
        // succeeds even while connected or running.
        if (want == stream_.format())
            return S_OK;
        if (connected())
            return VFW_E_ALREADY_CONNECTED;
        if (filter_.state() != State_Stopped)
            return VFW_E_NOT_STOPPED;
        return stream_.setFormat(want) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetFormat(AM_MEDIA_TYPE** mt) override {
        if (!mt)
            return E_POINTER;
        *mt = newMediaType(driverType(stream_.format()));
        return *mt ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetNumberOfCapabilities(int* count, int* size) override {
        if (!count || !size)
            return E_POINTER;
        *count = int(stream_.formats().size());
        *size = 0;  // no capability blocks: the media types carry the sizes
        return S_OK;
    }
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE*) override {
        if (!mt)
            return E_POINTER;
        *mt = nullptr;
        // One copy of the list serves both the range check and the lookup, so the index stays
        // valid between them.
        const auto formats = stream_.formats();
        if (index < 0 || size_t(index) >= formats.size())
            return S_FALSE;
        *mt = newMediaType(driverType(formats[size_t(index)]));
        return *mt ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetPages(CAUUID* pages) override {
        if (!pages)
            return E_POINTER;
        *pages = onePage(CLSID_VideoStreamConfigPropertyPage);
        return pages->cElems ? S_OK : E_OUTOFMEMORY;
    }

protected:
    // It connects with the format the device is set to.
    std::vector<VideoType> offered() override {
        std::vector<VideoType> out{driverType(stream_.format())};
        // Adds the other formats after the current one, leaving out the current one so that it is
        // not offered twice.
        for (const StreamFormat& f : stream_.formats())
            if (!(f == stream_.format()))
                out.push_back(driverType(f));
        return out;
    }
    bool accepts(const AM_MEDIA_TYPE& mt) override {
        VideoType v;
        // Only the format the device is set to now passes. Another size or pixel format has to go
        // through SetFormat before the pin is connected.
        return readVideoType(mt, v) && StreamFormat{v.subtype.Data1, v.width, v.height} == stream_.format();
    }
    void* extraInterface(REFIID riid) override {
        if (riid == IID_IAMStreamConfig)
            return static_cast<IAMStreamConfig*>(this);
        if (riid == IID_ISpecifyPropertyPages)
            return static_cast<ISpecifyPropertyPages*>(this);
        return nullptr;
    }

private:
    // Belongs to the CaptureFilter that made this pin.
    DeviceStream& stream_;
};

class CaptureFilter final : public Filter, public IAMVideoProcAmp, public ISpecifyPropertyPages {
public:
    // The stream must not be null, since the pin is given a reference to it right away;
    // createCaptureFilter checks this first.
    explicit CaptureFilter(std::unique_ptr<DeviceStream> stream) : Filter(kCaptureFilterClass), stream_(std::move(stream)) {
        pin_ = static_cast<CapturePin*>(addPin(new CapturePin(*this, *stream_)));
    }
    // The thread has to be joined before the members go, as destroying a joinable std::thread ends
    // the program. It is done here because a virtual call from the base destructor would no longer
    // reach this class.
    ~CaptureFilter() override { stopping(); }

    HRESULT QueryInterface(REFIID riid, void** out) override { return Filter::QueryInterface(riid, out); }
    ULONG AddRef() override { return Filter::AddRef(); }
    ULONG Release() override { return Filter::Release(); }

    HRESULT GetRange(LONG property, LONG* min, LONG* max, LONG* step, LONG* def, LONG* flags) override {
        if (!min || !max || !step || !def || !flags)
            return E_POINTER;
        for (const StreamControl& c : stream_->controls())
            if (c.property == property) {
                *min = LONG(c.min), *max = LONG(c.max), *step = LONG(c.step), *def = LONG(c.def);
                *flags = VideoProcAmp_Flags_Manual;
                return S_OK;
            }
        return E_PROP_ID_UNSUPPORTED;
    }
    // The flags argument is ignored: controls are reported as manual only, and the value is set
    // the same way whatever the caller passes.
    HRESULT Set(LONG property, LONG value, LONG) override {
        return stream_->setControl(property, value) ? S_OK : E_PROP_ID_UNSUPPORTED;
    }
    HRESULT Get(LONG property, LONG* value, LONG* flags) override {
        if (!value || !flags)
            return E_POINTER;
        for (const StreamControl& c : stream_->controls())
            if (c.property == property) {
                *value = LONG(c.value);
                *flags = VideoProcAmp_Flags_Manual;
                return S_OK;
            }
        return E_PROP_ID_UNSUPPORTED;
    }
    HRESULT GetPages(CAUUID* pages) override {
        if (!pages)
            return E_POINTER;
        *pages = onePage(CLSID_VideoProcAmpPropertyPage);
        return pages->cElems ? S_OK : E_OUTOFMEMORY;
    }

    // The constructor adds just an output pin, so no samples are expected to arrive here.
    HRESULT receive(InputPin&, const uint8_t*, size_t) override { return E_UNEXPECTED; }

protected:
    void* extraInterface(REFIID riid) override {
        if (riid == IID_IAMVideoProcAmp)
            return static_cast<IAMVideoProcAmp*>(this);
        if (riid == IID_ISpecifyPropertyPages)
            return static_cast<ISpecifyPropertyPages*>(this);
        return nullptr;
    }
    HRESULT starting() override {
        if (!stream_->start())
            return E_FAIL;
        // Set before the thread is created; otherwise pump() could see false on its first test and
        // end at once.
        running_ = true;
        thread_ = std::thread([this] { pump(); });
        return S_OK;
    }
    void stopping() override {
        // The order matters: clear the flag, wait for the thread, then stop the stream, so pump()
        // is no longer using the stream when it stops. The destructor also comes here, perhaps
        // without a start or after an earlier stop, so stop() must bear being called then.
        running_ = false;
        if (thread_.joinable())
            thread_.join();
        stream_->stop();
    }

private:
    void pump() {
        DriverFrame frame;
        std::vector<uint8_t> packed;
        while (running_) {
            // The second test of running_ drops a frame that arrived while stopping() was already
            // waiting.
            if (!stream_->next(frame, kWaitMs) || !running_)
                continue;
            // Padded driver rows are packed after their sizes were checked; the
            // decompressor takes the frame as the connection's type says.
            const uint8_t* data = frame.bytes.data();
            size_t length = frame.bytes.size();
            // A YUYV row of 322 pixels holds 644 bytes; with a stride of 656 the 12 spare bytes
            // per row are removed. With a stride of 0 the driver's bytes go on as they are. A
            // frame that fails the checks is skipped and the loop carries on.
            if (frame.format.stride) {
                if (!packFrameRows(frame.format, frame.bytes.data(), frame.bytes.size(), packed))
                    continue;
                data = packed.data();
                length = packed.size();
            }
            // Runs the downstream filters on this thread, with data pointing into buffers that the
            // next round reuses. stopping() must not be reached from inside this call, as the
            // thread would be joining itself.
            pin_->deliver(data, length);
        }
    }

    std::unique_ptr<DeviceStream> stream_;
    CapturePin* pin_;
    // Atomic because stopping() writes it on the caller's thread while pump() reads it on its own.
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace

HRESULT createCaptureFilter(const CaptureDevice& device, REFIID riid, void** out) {
    // Opens the device before the filter is made, so a filter exists only with a stream, and a
    // device that cannot be opened answers VFW_E_NOT_FOUND.
    std::unique_ptr<DeviceStream> stream = openDevice(device);
    if (!stream)
        return VFW_E_NOT_FOUND;
    return handOut(new (std::nothrow) CaptureFilter(std::move(stream)), riid, out);
}

}  // namespace lh::dshow
