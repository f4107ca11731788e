// The anti-aliased drawing library: the flat calls (Gdip*) and the thin C++
// wrappers of namespace Gdiplus over them, drawn with cairo into GDI DCs.
//
// Every call answers a Status. Before GdiplusStartup, and after the last
// GdiplusShutdown, the drawing calls answer GdiplusNotInitialized. Start-up is
// counted: each successful GdiplusStartup gives a token of its own, and the
// library stays ready until every token has been shut down (an unknown or
// repeated token is ignored).
#pragma once

#include "win32.h"

#include <cstdint>

#define GDIPLUS_API extern "C" __attribute__((visibility("default")))

namespace Gdiplus {

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

enum DebugEventLevel { DebugEventLevelFatal, DebugEventLevelWarning };
typedef void(WINAPI* DebugEventProc)(DebugEventLevel level, CHAR* message);
typedef Status(WINAPI* NotificationHookProc)(ULONG_PTR* token);
typedef void(WINAPI* NotificationUnhookProc)(ULONG_PTR token);

struct GdiplusStartupInput {
    uint32_t GdiplusVersion;
    DebugEventProc DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;

    GdiplusStartupInput(DebugEventProc callback = nullptr, BOOL suppressBackgroundThread = FALSE,
                        BOOL suppressExternalCodecs = FALSE)
        : GdiplusVersion(1),
          DebugEventCallback(callback),
          SuppressBackgroundThread(suppressBackgroundThread),
          SuppressExternalCodecs(suppressExternalCodecs) {}
};

// Filled when the caller suppresses the background thread: the caller then runs
// the library's notification hook itself (here it does nothing and answers Ok).
struct GdiplusStartupOutput {
    NotificationHookProc NotificationHook;
    NotificationUnhookProc NotificationUnhook;
};

}  // namespace Gdiplus

// Starts the library (version 1 only). token and input must not be null.
GDIPLUS_API Gdiplus::Status WINAPI GdiplusStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input,
                                                  Gdiplus::GdiplusStartupOutput* output);
// Ends one start-up; the last one makes the library not ready again.
GDIPLUS_API void WINAPI GdiplusShutdown(ULONG_PTR token);
