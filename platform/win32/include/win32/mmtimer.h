// Synthesised key strokes and multimedia timers.
//
// keybd_event presses or releases a key as if the user did: the layer's key
// state changes (GetAsyncKeyState, GetKeyState of the thread that reads it)
// and the stroke goes to the focus window, or to the active one.
//
// timeSetEvent runs a callback on the layer's timer thread after `delay`
// milliseconds of the layer's clock (a test's virtual clock included), once
// or every `delay` milliseconds; timeKillEvent stops it. A callback may kill
// its own timer or start others; timeKillEvent called from another thread
// waits until a running callback of that timer has returned.
#pragma once

#include "win32/base.h"

extern "C" {

#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002

LHW32_API void WINAPI keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extraInfo);

typedef UINT MMRESULT;
typedef void(CALLBACK* LPTIMECALLBACK)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                        DWORD_PTR reserved2);

#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
#define MMSYSERR_INVALPARAM 11

// The timer's id (non-zero), or 0 when a delay of 0 or a null callback is asked for.
LHW32_API MMRESULT WINAPI timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user,
                                       UINT flags);
// TIMERR_NOERROR, or MMSYSERR_INVALPARAM for an id that is not running.
LHW32_API MMRESULT WINAPI timeKillEvent(UINT timerId);

}  // extern "C"
