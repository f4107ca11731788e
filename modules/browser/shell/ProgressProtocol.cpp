/*
 * Runs one job on a worker thread while a modal screen shows its progress, and also provides a
 * timed hold of the Shift key. RunProgressJob parks the worker and its block in globals;
 * StartWorker picks them up, creates the cancel and done events and starts the thread. The worker
 * polls IsProgressCancelled and ends through FinishProgressWorker, which sets the done event and
 * posts the result to the main window. The events belong to the screen, which closes them in
 * EndWorker or, after waiting for the done event, in CancelWorker.
 */
#include "ProgressProtocol.h"

#include "BrowserCommands.h"
#include "BrowserScreenSet.h"
#include "util/ShellOps.h"

#include <atomic>

namespace browser {

namespace {

ProgressWorker g_worker = nullptr;
ProgressWorkerBlock* g_workerBlock = nullptr;
std::atomic<HANDLE> g_cancelEvent{nullptr};
std::atomic<int> g_cancelled{0};
std::atomic<int> g_shiftHolds{0};

void CALLBACK releaseShiftKey(UINT timerId, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    timeKillEvent(timerId);
    // fetch_sub gives the count before the decrement, so 1 means this was the last hold; with two
    // overlapping holds the first to expire sees 2 and leaves Shift down.
    if (g_shiftHolds.fetch_sub(1) == 1)
        keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
}

}  // namespace

void SetProgressWorker(ProgressWorker worker, ProgressWorkerBlock* block) {
    g_worker = worker;
    g_workerBlock = block;
}

void SetProgressCancelEvent(HANDLE event) {
    g_cancelled = 0;
    g_cancelEvent = event;
}

int IsProgressCancelled() {
    if (g_cancelled.load())
        return 1;
    HANDLE event = g_cancelEvent.load();
    // A zero timeout only polls. A successful wait also resets the auto-reset event, so the latch
    // below has to remember the cancel for later calls.
    if (!event || WaitForSingleObject(event, 0) != WAIT_OBJECT_0)
        return 0;
    g_cancelled = 1;
    return 1;
}

void ReportProgress(int percent) {
    auto* screen = dynamic_cast<SkinDialog*>(ScreenSet().GetScreen(-1));
    if (screen && screen->ScreenKind() == 2)
        static_cast<ProgressDialogBase*>(screen)->SetPercent(percent);
}

void FinishProgressWorker(ProgressWorkerBlock* block, int result) {
    if (!block)
        return;
    if (block->doneEvent)
        SetEvent(block->doneEvent);
    PostMessageA(block->mainWindow, kMsgWorkerDone, static_cast<WPARAM>(result), 0);
}

int RunProgressJob(const char* screen, ProgressWorker worker, ProgressWorkerBlock* block) {
    SetProgressWorker(worker, block);
    RunBrowserSkinDialog();
    int result = TrlRunDialog(g_BrowserFrame, screen);
    SetProgressCancelEvent(nullptr);
    SetProgressWorker(nullptr, nullptr);
    return result;
}

ProgressDialogBase::~ProgressDialogBase() { CancelWorker(); }

int ProgressDialogBase::StartWorker() {
    if (started_ || !g_worker || !g_workerBlock)
        return 0;
    started_ = 1;
    cancelEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    doneEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_workerBlock->cancelEvent = cancelEvent_;
    g_workerBlock->doneEvent = doneEvent_;
    g_workerBlock->mainWindow = g_BrowserFrame;
    if (_beginthread(g_worker, 0, g_workerBlock) == static_cast<uintptr_t>(-1)) {
        closeEvents();
        return 0;
    }
    return 1;
}

int ProgressDialogBase::EndWorker(int result) {
    closeEvents();
    return TrlEndDialogWith(Name(), result);
}

void ProgressDialogBase::SignalCancel() {
    if (cancelEvent_)
        SetEvent(cancelEvent_);
}

void ProgressDialogBase::CancelWorker() {
    // EndWorker leaves the done event null, so the destructor does not wait a second time for a
    // worker that has already finished.
    if (!doneEvent_)
        return;
    SignalCancel();
    WaitForSingleObject(doneEvent_, INFINITE);
    closeEvents();
}

void ProgressDialogBase::closeEvents() {
    if (cancelEvent_)
        CloseHandle(cancelEvent_);
    if (doneEvent_)
        CloseHandle(doneEvent_);
    cancelEvent_ = doneEvent_ = nullptr;
}

UINT HoldShiftKey(UINT milliseconds) {
    SetFocus(nullptr);
    keybd_event(VK_SHIFT, 0, 0, 0);
    g_shiftHolds.fetch_add(1);
    UINT id = timeSetEvent(milliseconds, 0, &releaseShiftKey, 0, TIME_PERIODIC);
    if (!id && g_shiftHolds.fetch_sub(1) == 1)
        keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    return id;
}

}  // namespace browser
