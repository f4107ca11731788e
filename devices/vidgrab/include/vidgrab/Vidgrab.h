// "vidgrab": still photos from a video capture device.
//
// WDMHaveDevice answers the number of capture devices (0: none).
// WDMShowDialog(owner) runs the capture dialog modally over the owner window
// and answers 1; while it is open the owner is sent VGM_FRAME with a packed
// 24-bit DIB in movable global memory (the receiver frees it with GlobalFree)
// for every frame captured, and VGM_CLOSED when the dialog closes. Without a
// device it shows string 3001 in a message box with caption string 6001
// instead, and answers 0: no dialog ran.
//
// Devices come from the capture sources (CaptureSource.h). The synthetic
// source, a test pattern, is on when LH_VIDGRAB_SOURCE is "synthetic".
#pragma once

#include "win32.h"

inline constexpr UINT VGM_FRAME = WM_USER + 10;   // 1034
inline constexpr UINT VGM_CLOSED = WM_USER + 11;  // 1035

// Ids of the capture dialog and its strings.
inline constexpr int kVidgrabDialog = 3010;
inline constexpr int kVidgrabDeviceName = 3002;
inline constexpr int kVidgrabPreviewArea = 3006;
inline constexpr int kVidgrabPreview = 3007;
inline constexpr int kVidgrabCapture = 3008;
inline constexpr int kVidgrabNoDeviceText = 3001;
inline constexpr int kVidgrabCaption = 6001;

extern "C" {
LH_EXPORT int WDMHaveDevice();
LH_EXPORT int WDMShowDialog(HWND owner);
}
