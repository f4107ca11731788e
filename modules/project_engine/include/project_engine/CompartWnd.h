// The compartment window: a child window that shows one skin image over its
// whole client area, and the read-back of device-dependent bitmaps.
#pragma once

#include "editing/MetafileShape.h"  // DdbToPackedDib: one body for every caller
#include "support/UserWnd.h"
#include "win32.h"

inline constexpr char kCompartWndClass[] = "CCompartWnd";

class CCompartWnd : public UserWnd {
public:
    CCompartWnd() = default;
    ~CCompartWnd() override;

    // A visible child window of the class in the module instance; null without a parent.
    HWND Create(HWND parent, const RECT* rect);
    // The entry of the skin archive "ui.ufz" in the module's button folder,
    // resampled to the client size: 1, or 0 (the old image kept) for a null
    // name, a missing or unsound entry or a failed resample.
    int LoadImage(const char* name);
    int OnPaint(WPARAM wParam, LPARAM lParam) override;
    HGLOBAL Image() const { return image_; }

private:
    HGLOBAL image_ = nullptr;
};
