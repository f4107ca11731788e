// The device panel "bs_camera": the devices photos can be taken from, as a
// grid of large radio buttons (a picture of a scanner or a memory card with
// the device's name under it). The panel only shows the list; the main
// screen fills it and reacts to the radio buttons (3114 with the name).
#pragma once

#include "BrowserSkinScreen.h"
#include "DeviceList.h"
#include "views/PictureWnd.h"
#include "views/SkinScroller.h"

#include <string>

namespace browser {

class DevicePanel : public SkinPanel {
public:
    explicit DevicePanel(DeviceList& devices);
    ~DevicePanel() override;

    int OnInit() override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;

    // Redraws the grid from that row; 0 without a window. The status text
    // and the scroll bar stay as they are.
    int ScrollTo(int firstRow);
    // Repaints the scroll bar's slider over the panel's background.
    void PaintScrollSlider(int flag);
    int SelectDevice(const char* name, int select);
    int FirstRow() const { return firstRow_; }
    // The top of the grid (below the status text).
    int GridTop() const { return gridTop_; }
    HWND StatusWindow() const { return status_ ? status_->GetHwnd() : nullptr; }
    HWND MessageWindow() const { return message_ ? message_->GetHwnd() : nullptr; }
    SkinScroller& Scroller() { return scroller_; }
    // The status line's text (string 103 from OnInit); shown at the next drawing.
    void SetStatusText(const char* text) { statusText_ = text ? text : ""; }

private:
    void drawDevice(int index, int columns);
    HGLOBAL face(const DeviceEntry& device, const RECT& cell, int state);
    // Places the status window and draws the text on it; answers how much
    // higher the text is than its layout control.
    int showStatus(const RECT& client);
    void showNoDevice(int overflow);
    void dropMessage();

    DeviceList& devices_;
    HGLOBAL images_[7] = {};  // mask, three camera faces, three card faces
    std::string statusText_;
    PictureWnd* status_ = nullptr;
    PictureWnd* message_ = nullptr;
    SkinScroller scroller_;
    int firstRow_ = 0;
    int gridTop_ = 0;
    int columns_ = 1, rows_ = 0, visibleRows_ = 0;
};

// The module's device list, shared by the device panel and the device scan.
DeviceList& ModuleDevices();

}  // namespace browser
