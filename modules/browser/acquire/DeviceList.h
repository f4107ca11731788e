// The devices photos can be taken from, as the device panel lists them: TWAIN
// sources (scanners, cameras) and removable drives holding a camera's "DCIM"
// folder; and the geometry of the panel's grid of device buttons.
#pragma once

#include "win32.h"

#include <memory>
#include <string>
#include <vector>

namespace browser {

enum : int { kDeviceTwain = 0, kDeviceDrive = 1 };

struct DeviceEntry {
    std::string name;  // source name, or the drive's photo folder ("G:\DCIM"); the radio's control name
    int kind = kDeviceTwain;
    // A source's own device name from the source manager's listing ("test:1"): it
    // tells apart devices of one make and model, which share the source name.
    std::string device;
    HWND radio = nullptr;
};

class DeviceList {
public:
    // 1 when added, 0 when an entry of that name (case-sensitive) exists already.
    int AddDevice(const char* name, int kind, const char* device = nullptr);
    int IndexOfDevice(const char* name) const;
    DeviceEntry* FindDevice(const char* name) const;
    DeviceEntry* At(int index) const;
    int Count() const { return static_cast<int>(devices_.size()); }
    // Destroys every radio button and empties the list.
    void ClearDevices();

private:
    std::vector<std::unique_ptr<DeviceEntry>> devices_;
};

inline constexpr int kDeviceCellWidth = 81;
inline constexpr int kDeviceCellHeight = 137;
inline constexpr int kDeviceRowHeight = 137;

// columns = (width - 20) / 120 (at least 1), rows = ceil(count / columns),
// visible rows = (height - 45) / rowHeight.
void DeviceGridSize(int* rows, int* columns, int* visibleRows, int count, const RECT& reference, int rowHeight);
// The k-th visible cell: left (k mod columns) x 120 + 10 + originX, top
// originY + (k div columns) x 160 + 8, width x height.
void DeviceCellRect(int k, const RECT& reference, RECT* out, int originX, int originY, int width, int height,
                    int columns);
// The scroll range's top: rows - visible rows, or 0 when every row fits.
int DeviceScrollMax(int rows, int visibleRows);
// A drive's label: `driveWord` + " (" + "G:" + ") ".
std::string DriveDeviceLabel(const char* driveWord, const char* photoFolder);

}  // namespace browser
