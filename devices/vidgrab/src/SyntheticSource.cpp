// The synthetic capture device: a fixed test pattern, for tests and for
// machines without a camera.
#include "vidgrab/CaptureSource.h"

#include <cstdlib>
#include <cstring>

namespace vidgrab {

namespace {

// Draws a fixed 320 x 240 picture, eight colour bars above a grey ramp, and offers it as a capture
// device when the environment asks for it. Frames come only between start and stop, and each call
// draws the picture anew into the caller's Frame.
constexpr int kWidth = 320, kHeight = 240;

class SyntheticDevice final : public CaptureDevice {
public:
    std::string name() const override { return "Synthetic test pattern"; }
    bool start() override {
        running_ = true;
        return true;
    }
    void stop() override { running_ = false; }
    bool frame(Frame& out) override {
        if (!running_)
            return false;
        // Blue, green, red of the bars, left to right.
        static const uint8_t bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                           {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
        out.width = kWidth;
        out.height = kHeight;
        out.rows.assign(size_t(kWidth) * kHeight * 3, 0);
        for (int y = 0; y < kHeight; ++y) {  // y counts from the top
            // Rows are stored bottom first, so y = 0 goes to row 239, the last in the buffer.
            uint8_t* row = out.rows.data() + size_t(kHeight - 1 - y) * kWidth * 3;
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* px = row + x * 3;
                if (y < kHeight * 3 / 4) {
                    // Each bar is 40 pixels wide: x = 39 gives bar 0 and x = 40 bar 1.
                    std::memcpy(px, bars[x * 8 / kWidth], 3);
                } else {
                    // Dividing by 319 lets the last column reach exactly 255.
                    const uint8_t grey = uint8_t(x * 255 / (kWidth - 1));
                    px[0] = px[1] = px[2] = grey;
                }
            }
        }
        return true;
    }

private:
    bool running_ = false;
};

bool syntheticOn() {
    // An unset variable gives null, which must not reach strcmp.
    const char* v = std::getenv("LH_VIDGRAB_SOURCE");
    return v && std::strcmp(v, "synthetic") == 0;
}

}  // namespace

std::unique_ptr<CaptureDevice> makeSyntheticDevice() { return std::make_unique<SyntheticDevice>(); }

std::vector<std::unique_ptr<CaptureDevice>> enumerateCaptureDevices() {
    std::vector<std::unique_ptr<CaptureDevice>> devices;
    if (syntheticOn())
        devices.push_back(makeSyntheticDevice());
    return devices;
}

}  // namespace vidgrab
