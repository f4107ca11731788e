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
        latest_ = Frame{};
    }
    // The newest frame the device has, without waiting on the dialog's thread:
    // when no new one has come, the last one again.
    bool frame(Frame& out) override {
        if (!running_)
            return false;
        lh::dshow::DriverFrame driver;
        std::vector<uint8_t> rows;
        if (stream_->next(driver, 0) && lh::dshow::convertDriverFrame(driver, rows)) {
            latest_.width = driver.format.width;
            latest_.height = driver.format.height;
            latest_.rows = std::move(rows);
        }
        if (latest_.width <= 0)
            return false;
        out = latest_;
        return true;
    }

private:
    std::string name_;
    std::unique_ptr<lh::dshow::DeviceStream> stream_;
    bool running_ = false;
    Frame latest_;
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
