// The browser's progress dialog "bs_progressbar": a title, a bar that grows
// with the worker's reports and a cancel button. It starts the worker when it
// is first shown and ends with the worker's result (see shell/ProgressProtocol.h).
#pragma once

#include "shell/ProgressProtocol.h"
#include "support/UserWnd.h"

#include <atomic>

namespace browser {

class SkinProgressWnd : public ProgressDialogBase {
public:
    explicit SkinProgressWnd(const char* name);

    HWND Attach(HWND window) override;
    HWND Create(HWND parent, const RECT* placement, DWORD style) override;
    int OnInit() override;
    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Paints the bar's new band when `percent` is above the last one and within 0..100.
    void SetPercent(int percent) override;

    int LastPercent() const { return lastPercent_; }
    // The bar's rectangle in the client area.
    RECT BarRect();

private:
    void drawBar(HDC dc, int percent);
    void drawTitle(HDC dc);

    struct Place {
        LayoutOffsets offsets{};
        SIZE size{};
    };
    Place title_, bar_, cancel_;
    char titleText_[1024] = "";
    HWND cancelButton_ = nullptr;
    int buttonDirty_ = 1;
    std::atomic<int> lastPercent_{0};  // the worker reports while the host paints
    int initialised_ = 0;
};

// Registers the makers of the progress and save-to-album dialogs with the screen set.
void RegisterAlbumDialogs();

}  // namespace browser
