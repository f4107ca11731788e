// RunEffect, the cancel latch, progress forwarding and the two workers.
#include "EffectRunner.h"

#include "Effects_p.h"

#include "fxcore/fxcore.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace createfx;

const EffectFunction kEffectTable[kBuiltInEffectCount] = {
    AgedPhotoEffect, HoneycombEffect, EdgeBleedEffect,   WindEffect,        WashToWhiteEffect,  HighLowKeyEffect,
    OilPaintEffect,  PencilSketchEffect, CrystallizeEffect, PointillismEffect, CrossStrokesEffect,
};

namespace {

// There is a single job, so only one threaded run can be in progress at a time.
EffectJob g_job{};
std::atomic<EffectWorker> g_worker{nullptr};
std::atomic<HANDLE> g_cancelEvent{nullptr};
// Latch for the cancel event, which resets itself once a wait has seen it.
std::atomic<int> g_cancelled{0};

std::atomic<bool> g_progressAttached{false};
std::atomic<int> g_progress{0};
std::atomic<HWND> g_progressTarget{nullptr};
std::atomic<EffectProgressHook> g_progressHook{nullptr};

EffectProgressScreen g_screen = nullptr;
HWND g_notifyWindow = nullptr;
EffectEngineEntry g_engine = nullptr;

void* CallEngine(HGLOBAL dib, int code, int level) {
    EffectEngineEntry entry = g_engine ? g_engine : DoEnhanceAndEffect;
    return entry(dib, code, &level, 1, nullptr);
}

// Fills the job and the worker before the screen starts, since the screen fetches both through
// CurrentEffectJob and CurrentEffectWorker. The call returns only after the run, and ownership of
// the result moves from the job to the caller.
HGLOBAL RunThreaded(HGLOBAL dib, int code, int level, EffectWorker worker) {
    g_worker = worker;
    g_job = EffectJob{};
    g_job.image = dib;
    g_job.code = code;
    g_job.level = level;
    if (g_screen)
        g_screen(g_notifyWindow);
    else
        RunCurrentEffectJobInPlace();
    HGLOBAL result = g_job.result;
    g_job.result = nullptr;
    // Drops the event handle, which may be closed by now, and the latch. A latch left set would
    // make the next unthreaded run see itself as cancelled.
    g_cancelEvent = nullptr;
    g_cancelled = 0;
    return result;
}

// The result is stored before the event is signalled, because the waiting thread reads it next.
// The window is read before that too: once signalled, the job may be reset for another run.
void FinishJob(EffectJob* job, HGLOBAL result) {
    job->result = result;
    HWND notify = job->notifyWindow;
    SetEvent(job->doneEvent);
    if (notify)
        PostMessageA(notify, kMsgEffectDone, result != nullptr, 0);
}

}  // namespace

HGLOBAL RunEffect(HGLOBAL dib, int code, int level, int threaded) {
    if (!dib)
        return nullptr;
    if (code >= kFirstBuiltInEffect && code <= kLastBuiltInEffect) {
        level = std::clamp(level, 0, 100);
        if (threaded)
            return RunThreaded(dib, code, level, EffectWorkerBuiltIn);
        // The table index is the distance from 101, so code 104 runs entry 3.
        return kEffectTable[code - kFirstBuiltInEffect](dib, level);
    }
    if (code == 100 && DibAccessor(dib).BitsPerPixel() != 24)
        return nullptr;
    // The engine receives this code's level reversed: 30 becomes 70.
    if (code == 88)
        level = 100 - level;
    if (threaded && (code == 85 || code == 12))
        return RunThreaded(dib, code, level, EffectWorkerEngine);
    // At level 0 these two codes skip the engine and return a plain copy, so the caller still gets
    // a block of its own to free.
    if ((code == 89 || code == 91) && level == 0)
        return CopyDib(dib);
    return static_cast<HGLOBAL>(CallEngine(dib, code, level));
}

// The zero timeout makes this a poll that never blocks. A successful wait uses up the auto-reset
// signal, so the latch is what lets later polls of the same run still answer 1.
int IsEffectCancelled() {
    if (g_cancelled.load())
        return 1;
    HANDLE event = g_cancelEvent.load();
    if (!event || WaitForSingleObject(event, 0) != WAIT_OBJECT_0)
        return 0;
    g_cancelled = 1;
    return 1;
}

void SetEffectProgress(int percent) {
    if (!g_progressAttached.load() || percent < 0 || percent > 100)
        return;
    int shown = g_progress.load();
    // A failed exchange reloads shown, so the loop ends either when this call raises the value or
    // when another thread has already reached it. Only the call that raised it runs the hook and
    // posts.
    while (percent > shown) {
        if (g_progress.compare_exchange_weak(shown, percent)) {
            if (EffectProgressHook hook = g_progressHook.load())
                hook(percent);
            if (HWND target = g_progressTarget.load())
                PostMessageA(target, kMsgEffectProgress, WPARAM(percent), 0);
            return;
        }
    }
}

int ParseEffectCode(const char* itemName) {
    if (!itemName || !*itemName)
        return -1;
    int code = -1;
    // "104//x" gives 104; a name that does not start with a number gives -1.
    if (std::sscanf(itemName, "%d//", &code) != 1)
        return -1;
    return code;
}

void EffectWorkerBuiltIn(void* arg) {
    auto* job = static_cast<EffectJob*>(arg);
    // The latch is cleared before the new event is published, so an earlier cancel cannot end this
    // run.
    g_cancelled = 0;
    g_cancelEvent = job->cancelEvent;
    // Passing 0 for threaded makes RunEffect call the effect directly on this thread instead of
    // starting another worker.
    FinishJob(job, RunEffect(job->image, job->code, job->level, 0));
}

void EffectWorkerEngine(void* arg) {
    auto* job = static_cast<EffectJob*>(arg);
    SetEffectProgress(70);
    g_cancelEvent = job->cancelEvent;
    g_cancelled = 0;
    HGLOBAL result = static_cast<HGLOBAL>(CallEngine(job->image, job->code, job->level));
    SetEffectProgress(100);
    FinishJob(job, result);
}

EffectJob* CurrentEffectJob() { return &g_job; }
EffectWorker CurrentEffectWorker() { return g_worker.load(); }
void SetEffectProgressScreen(EffectProgressScreen screen) { g_screen = screen; }
void SetEffectNotifyWindow(HWND window) { g_notifyWindow = window; }
HWND EffectNotifyWindow() { return g_notifyWindow; }

void RunCurrentEffectJobInPlace() {
    EffectJob* job = CurrentEffectJob();
    job->cancelEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    job->doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // With no window FinishJob posts nothing; the wait on doneEvent below is the only notice
    // needed.
    job->notifyWindow = nullptr;
    if (!job->cancelEvent || !job->doneEvent || !_beginthread(CurrentEffectWorker(), 0, job)) {
        job->result = nullptr;
    } else {
        WaitForSingleObject(job->doneEvent, INFINITE);
    }
    if (job->cancelEvent)
        CloseHandle(job->cancelEvent);
    if (job->doneEvent)
        CloseHandle(job->doneEvent);
    job->cancelEvent = job->doneEvent = nullptr;
}

// The attached flag is set last, so SetEffectProgress accepts nothing until the percentage and the
// target are ready.
void AttachEffectProgress(HWND target) {
    g_progress = 0;
    g_progressTarget = target;
    g_progressAttached = true;
}

void DetachEffectProgress() {
    g_progressAttached = false;
    g_progressTarget = nullptr;
}

int EffectProgressPercent() { return g_progress.load(); }

void SetEffectProgressHook(EffectProgressHook hook) { g_progressHook = hook; }

void SignalEffectCancel() {
    if (HANDLE event = g_job.cancelEvent)
        SetEvent(event);
}

void SetEffectEngineEntry(EffectEngineEntry entry) { g_engine = entry; }
