// The window that covers the host's main window while an option pop-up is
// open: it shows a still picture of the main window, so the screen looks
// unchanged, and a click outside the pop-up closes the pop-up and itself.
#pragma once

#include "support/UserWnd.h"
#include "win32.h"

namespace folivra {

// A packed 24-bit DIB of what the window shows now; null when it cannot be read.
HGLOBAL CaptureWindowDib(HWND window);

class CTransDisableWnd : public UserWnd {
public:
    CTransDisableWnd() = default;
    ~CTransDisableWnd() override;

    // A visible pop-up exactly over `mainWindow`, owned by `owner`; null when not made.
    HWND Create(HWND mainWindow, HWND owner);
    HWND Owner() const { return owner_; }
    HGLOBAL Picture() const { return picture_; }

    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    const MessageMap* GetMessageMap() const override;
    LRESULT OnButtonDown(WPARAM wParam, LPARAM lParam);
    static const MessageMap messageMap;

private:
    HWND owner_ = nullptr;
    HGLOBAL picture_ = nullptr;
};

// The open pop-up's screen name: the background pop-up while backgrounds
// are chosen, else the custom pop-up.
const char* OpenPopupName();

// Deletes an overlay still open and puts a new one over the host's main
// window, owned by `owner`; its window, or null.
HWND OpenPopupOverlay(HWND owner);
// Deletes the overlay (when there is one) and repaints its owner.
void ClosePopupOverlay();
CTransDisableWnd* PopupOverlay();

}  // namespace folivra
