// The device panel "bs_camera": the devices photos can be taken from, as a
// grid of large radio buttons (a picture of a scanner or a memory card with
// the device's name under it). The panel only shows the list; the main
// screen fills it and reacts to the radio buttons (3114 with the name).
#pragma once

#include "BrowserSkinScreen.h"
#include "DeviceList.h"

namespace browser {

class DevicePanel : public SkinPanel {
public:
    explicit DevicePanel(DeviceList& devices);
    ~DevicePanel() override;

    int OnInit() override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;

    // Redraws the grid from that row; 0 without a window.
    int ScrollTo(int firstRow);
    int SelectDevice(const char* name, int select);
    int FirstRow() const { return firstRow_; }
    // The top of the grid (below the status text).
    int GridTop() const { return gridTop_; }

private:
    void drawDevice(int index, int columns);
    HGLOBAL face(const DeviceEntry& device, const RECT& cell, int state);

    DeviceList& devices_;
    HGLOBAL images_[7] = {};  // mask, three camera faces, three card faces
    int firstRow_ = 0;
    int gridTop_ = 0;
};

// The module's device list, shared by the device panel and the device scan.
DeviceList& ModuleDevices();

}  // namespace browser
