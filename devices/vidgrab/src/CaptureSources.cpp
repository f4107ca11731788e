// The capture devices of the platform's capture layer (V4L2 devices, and the
// synthetic source when it is on), each opened for streaming.
#include "vidgrab/CaptureSource.h"

#include "dshow/DeviceStream.h"

namespace vidgrab {

namespace {

class LayerDevice final : public CaptureDevice {
public:
    LayerDevice(std::string name, std::unique_ptr<lh::dshow::DeviceStream> stream)
        : name_(std::move(name)), stream_(std::move(stream)) {}
    ~LayerDevice() override { stop(); }

    std::string name() const override { return name_.substr(0, 79); }
    bool start() override { return running_ || (running_ = stream_->start()); }
    void stop() override {
        if (running_)
            stream_->stop();
        running_ = false;
    }
    bool frame(Frame& out) override {
        lh::dshow::DriverFrame driver;
        if (!running_ || !stream_->next(driver, kWaitMs) || !lh::dshow::convertDriverFrame(driver, out.rows))
            return false;
        out.width = driver.format.width;
        out.height = driver.format.height;
        return true;
    }

private:
    static constexpr int kWaitMs = 500;
    std::string name_;
    std::unique_ptr<lh::dshow::DeviceStream> stream_;
    bool running_ = false;
};

}  // namespace

std::vector<std::unique_ptr<CaptureDevice>> enumerateCaptureDevices() {
    std::vector<std::unique_ptr<CaptureDevice>> devices;
    for (const lh::dshow::CaptureDevice& d : lh::dshow::captureDevices())
        if (auto stream = lh::dshow::openDevice(d))
            devices.push_back(std::make_unique<LayerDevice>(d.name, std::move(stream)));
    return devices;
}

}  // namespace vidgrab
