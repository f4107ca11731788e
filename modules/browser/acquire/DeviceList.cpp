/*
 * Keeps the devices in the order they were added, found by exact name or by position, and works
 * out the panel's grid. The list owns its entries and also destroys their radio buttons when
 * cleared. The geometry functions keep no state: they compute only from the numbers passed in.
 */
#include "DeviceList.h"

#include <cstring>

namespace browser {

int DeviceList::AddDevice(const char* name, int kind, const char* device) {
    if (!name || !*name || FindDevice(name))
        return 0;
    // Each entry is allocated on its own, so pointers handed out by FindDevice and At survive
    // growth of the vector; ClearDevices ends them.
    auto entry = std::make_unique<DeviceEntry>();
    entry->name = name;
    entry->kind = kind;
    entry->device = device ? device : "";
    devices_.push_back(std::move(entry));
    return 1;
}

int DeviceList::IndexOfDevice(const char* name) const {
    if (!name)
        return -1;
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

DeviceEntry* DeviceList::FindDevice(const char* name) const {
    int index = IndexOfDevice(name);
    return index < 0 ? nullptr : devices_[static_cast<std::size_t>(index)].get();
}

DeviceEntry* DeviceList::At(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return devices_[static_cast<std::size_t>(index)].get();
}

void DeviceList::ClearDevices() {
    // A radio button may already be gone along with its parent window, hence the IsWindow test
    // before destroying it.
    for (auto& entry : devices_)
        if (entry->radio && IsWindow(entry->radio))
            DestroyWindow(entry->radio);
    devices_.clear();
}

void DeviceGridSize(int* rows, int* columns, int* visibleRows, int count, const RECT& reference, int rowHeight) {
    int width = reference.right - reference.left;
    int height = reference.bottom - reference.top;
    // A panel narrower than one cell still shows one column rather than dividing by zero.
    int c = (width - 20) / 120;
    if (c < 1)
        c = 1;
    if (columns)
        *columns = c;
    // Rounds up: a width of 400 gives 3 columns, and 7 devices then need (7 + 2) / 3 = 3 rows.
    if (rows)
        *rows = count > 0 ? (count + c - 1) / c : 0;
    if (visibleRows)
        *visibleRows = rowHeight > 0 && height > 45 ? (height - 45) / rowHeight : 0;
}

void DeviceCellRect(int k, const RECT& reference, RECT* out, int originX, int originY, int width, int height,
                    int columns) {
    if (!out)
        return;
    if (columns < 1)
        columns = 1;
    // Cells of devices above the first visible row lie above the grid (k < 0).
    int column = ((k % columns) + columns) % columns;
    // For k = -1 and 3 columns the remainder is -1, which becomes column 2, and the row is (-1 -
    // 2) / 3 = -1: the last cell of the row just above.
    int row = (k - column) / columns;
    out->left = reference.left + originX + column * 120 + 10;
    out->top = originY + row * 160 + 8;
    out->right = out->left + width;
    out->bottom = out->top + height;
}

int DeviceScrollMax(int rows, int visibleRows) { return rows - visibleRows < 1 ? 0 : rows - visibleRows; }

std::string DriveDeviceLabel(const char* driveWord, const char* photoFolder) {
    std::string label = driveWord ? driveWord : "";
    label += " (";
    // Takes only the two characters of the drive; a folder without a drive leaves the brackets
    // empty.
    if (photoFolder && photoFolder[0] && photoFolder[1] == ':')
        label.append(photoFolder, 2);
    label += ") ";
    return label;
}

}  // namespace browser
