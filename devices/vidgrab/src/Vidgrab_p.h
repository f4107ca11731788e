// Inside the capture library: its instance and resources, the frame bitmap,
// the process-wide capture state and the graph steps behind the exports.
#pragma once

#include "vidgrab/Vidgrab.h"

#include "Filters_p.h"
#include "dshow/filters.h"

#include <cstdint>
#include <string>

namespace vidgrab {

template <class T>
using Ref = lh::dshow::ComRef<T>;

// Frames larger than this either way are refused.
inline constexpr int kMaxFrameSide = 8192;

HINSTANCE libraryInstance();
// The library the texts and the dialog come from: "ModuleRes", else
// "vidgrabRes", else this library.
HINSTANCE resourceLibrary();
std::string libraryString(int id);
// String 3001 in a message box over `owner` (caption string 6001, or the
// one given) with the icon given.
void showNoDevice(HWND owner, UINT icon, const char* caption = nullptr);

// Rows of width x 3 bytes (blue, green, red; unpadded, bottom row first) as a
// packed 24-bit DIB: rows padded to 4 bytes, 7874 pixels per metre, movable
// zero-filled memory. Null for an empty or oversize frame or a failed allocation.
HGLOBAL frameToDib(const uint8_t* rows, int width, int height);

struct CaptureState {
    char names[kVidgrabMaxDevices][kVidgrabNameSize] = {};
    int count = 0;          // 0: not enumerated
    int deviceNumber = 0;   // 1-based, the device BuildRenderGraph bound
    int selection = 0;      // 1-based, the device chosen in the dialog
    Ref<ICaptureGraphBuilder> builder;
    Ref<IGraphBuilder> graph;
    Ref<IBaseFilter> capture;
    Ref<IBaseFilter> grab;
    Ref<IBaseFilter> decompressor;
    Ref<IBaseFilter> colour;
    int running = 0;
    int sourceOpen = 0;
    int formatOpen = 0;
    int dialogActive = 0;
    HWND owner = nullptr;
    HWND parent = nullptr;
    HWND dialog = nullptr;  // the capture dialog while it runs
};
CaptureState& State();
// Tears down any graph and starts the state afresh, as when the library was
// loaded: the device list, the windows and the numbers are forgotten. For
// tests that share one process; the suite's own code never calls it.
LH_EXPORT void ResetStateForTests();

// The system's video input devices into the state (at most 24); false when
// the enumerator or the category cannot be had.
bool EnumerateCaptureDevices();
// Builds the graph on device `index` (0-based); the device number, or 0.
int BuildGraphForDevice(int index);
// Places the graph's video window over control 3006 of the capture dialog.
void PlaceVideoWindow();
// Registers "ezrgb24.ax" (and the capture classes it builds on) from this
// library's folder; false when that fails.
bool RegisterFilterFile();

}  // namespace vidgrab
