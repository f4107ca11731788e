// The effect runner's shared state, for the progress screen that drives a
// threaded run and for the tests.
//
// A threaded run fills the one EffectJob and hands it to the progress
// screen's runner. That runner creates the two auto-reset events, stores
// them with the notify window in the job, starts the current worker with
// _beginthread on the job and returns when the worker has posted its end.
// The cancel latch and the percentage are atomics: the worker writes them,
// the screen reads the percentage on its own thread after a post.
#pragma once

#include "CreateEffects.h"

// Sent to the notify window when a worker ends: wParam 1 with an image, else 0.
inline constexpr UINT kMsgEffectDone = 2520;
// Posted to the progress target when the percentage rose; wParam the percentage.
inline constexpr UINT kMsgEffectProgress = WM_APP + 0x520;

struct EffectJob {
    HANDLE cancelEvent;
    HANDLE doneEvent;
    HWND notifyWindow;
    HGLOBAL image;
    int code;
    int level;
    HGLOBAL result;
};

using EffectWorker = void (*)(void* job);
void EffectWorkerBuiltIn(void* job);
void EffectWorkerEngine(void* job);

// The job and worker of the threaded run in progress (or the last one).
EffectJob* CurrentEffectJob();
EffectWorker CurrentEffectWorker();

// Runs the modal progress screen for the current job, owned by `owner`.
// Without one (no module frame), the run waits for the worker in place.
using EffectProgressScreen = void (*)(HWND owner);
void SetEffectProgressScreen(EffectProgressScreen screen);
// The module's main window: owner of the progress screen and receiver of 2520.
void SetEffectNotifyWindow(HWND window);
HWND EffectNotifyWindow();

// Creates the job's events, starts the current worker and waits for its
// done event, then closes the events: the run without a screen.
void RunCurrentEffectJobInPlace();

// The progress screen attaches while it is up; SetEffectProgress only
// counts then. `target` (may be null) gets kMsgEffectProgress posts.
void AttachEffectProgress(HWND target);
void DetachEffectProgress();
// The percentage last accepted, 0 right after attaching.
int EffectProgressPercent();
// Called on the effect's thread after each accepted rise, before the post;
// a test uses it to cancel in a given pass or to hold a worker. Null clears.
using EffectProgressHook = void (*)(int percent);
void SetEffectProgressHook(EffectProgressHook hook);
// Signals the current job's cancel event, if there is one.
void SignalEffectCancel();

// The engine entry RunEffect calls for codes other than 101..111; null
// restores the effects engine.
using EffectEngineEntry = void* (*)(void* dib, int code, const int* values, int count, void* params);
void SetEffectEngineEntry(EffectEngineEntry entry);
