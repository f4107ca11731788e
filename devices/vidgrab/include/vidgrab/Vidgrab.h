// "vidgrab": still photos from a video capture device.
//
// The devices are the video input devices of the system's device enumerator.
// A graph renders the chosen device through the decompressor and the
// frame-grab filter ("ezrgb24.ax", registered from this library's folder)
// into a video window inside the capture dialog. WDMHaveDevice answers the
// number of devices (0: none, or the filter cannot be registered).
// WDMShowDialog(owner) runs the capture dialog modally over the owner window;
// while it is open the owner is sent VGM_FRAME with a packed 24-bit DIB in
// movable global memory (the receiver frees it with GlobalFree) for every
// frame captured, and VGM_CLOSED when the dialog closes. It answers 1 when
// the dialog ran and 0 when it could not (no device that binds: string 3001
// in a message box with caption string 6001).
//
// The other exports drive the same steps for a host of its own. All of them
// run on the owner's window thread over one process-wide capture state.
#pragma once

#include "win32.h"

inline constexpr UINT VGM_FRAME = WM_USER + 10;   // 1034
inline constexpr UINT VGM_CLOSED = WM_USER + 11;  // 1035

// Ids of the capture dialog and its strings.
inline constexpr int kVidgrabDialog = 3010;
inline constexpr int kVidgrabDeviceList = 3002;
inline constexpr int kVidgrabSource = 3004;
inline constexpr int kVidgrabFormat = 3005;
inline constexpr int kVidgrabPreviewArea = 3006;
inline constexpr int kVidgrabPreview = 3007;
inline constexpr int kVidgrabCapture = 3008;
inline constexpr int kVidgrabNoDeviceText = 3001;
inline constexpr int kVidgrabCaption = 6001;

// The most devices listed, and the longest name kept (with its end).
inline constexpr int kVidgrabMaxDevices = 24;
inline constexpr int kVidgrabNameSize = 80;

extern "C" {
LH_EXPORT int GetCapDeviceCount();
// Device `index` (0-based); null when there is none such.
LH_EXPORT const char* GetNthCapDeviceName(int index);
LH_EXPORT void OnChoseDevice(int index);
// The 1-based number of the device the new graph bound, or 0.
LH_EXPORT int BuildRenderGraph();
LH_EXPORT int StartRender();
LH_EXPORT int StopRender();
// The current frame as a new DIB while the graph runs, else null.
LH_EXPORT HGLOBAL GetRenderDib();
LH_EXPORT int DestroyGraph();
LH_EXPORT int WDMHaveDevice();
LH_EXPORT int WDMShowDialog(HWND owner);
LH_EXPORT int OnInitDialog(HWND parent);
LH_EXPORT void OnDone();
LH_EXPORT void WDMSetVideoSource(HWND parent);
LH_EXPORT void WDMSetVideoFormat(HWND parent);
}
