// Scanning through SANE: the device list, one open device, and one scan run on
// a worker. Every size SANE reports is checked against the limits below
// before anything is allocated.
#pragma once

#include <sane/sane.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lhtwain {

// The platform layer's bitmap limits: a scan larger than these is refused.
inline constexpr int kMaxScanSide = 1 << 15;
inline constexpr uint64_t kMaxScanBytes = uint64_t(1) << 31;

struct DeviceInfo {
    std::string saneName;  // "test:0"
    std::string vendor;
    std::string model;
    std::string type;
};

// SANE is started while at least one session lives.
class SaneSession {
public:
    SaneSession();
    ~SaneSession();
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;
    bool ok() const { return ok_; }
    // The local devices, in SANE's order.
    std::vector<DeviceInfo> devices() const;

private:
    bool ok_ = false;
};

enum class ScanMode { Colour, Grey, LineArt };

struct ScanSettings {
    ScanMode mode = ScanMode::Colour;
    int resolution = 100;  // dots per inch
};

// One scanned picture, top row first, rows unpadded: 24 bits (red, green,
// blue), 8 bits (0 black) or 1 bit (1 black, the leftmost pixel in the high bit).
struct ScannedImage {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int resolution = 0;
    std::vector<uint8_t> rows;
    size_t rowBytes() const { return (size_t(width) * size_t(bitsPerPixel) + 7) / 8; }
};

class Scanner {
public:
    ~Scanner();
    bool open(const std::string& saneName);
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    // Scans on a worker; `done` runs on the worker with the picture, or with
    // nothing when the scan failed or was cancelled.
    bool start(const ScanSettings& settings, std::function<void(std::optional<ScannedImage>)> done);
    void cancel();
    bool busy() const { return busy_; }
    // Waits for a running scan to end.
    void join();

private:
    std::optional<ScannedImage> scan(const ScanSettings& settings);
    void applySettings(const ScanSettings& settings);

    SANE_Handle handle_ = nullptr;
    std::thread worker_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> cancelled_{false};
};

}  // namespace lhtwain
