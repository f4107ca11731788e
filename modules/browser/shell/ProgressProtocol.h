// Long jobs of the browser run on a worker thread under a modal progress
// screen. The screen starts the worker when it is shown, signals the cancel
// event when the user cancels or the screen goes, and ends with the worker's
// result when the worker posts 2520. Workers poll IsProgressCancelled and
// report their percentage with ReportProgress, which paints whatever progress
// screen is active. One progress job runs at a time.
#pragma once

#include "BrowserSkinScreen.h"
#include "win32.h"

namespace browser {

// Worker ended (wParam: its result), posted to the block's main window.
inline constexpr unsigned kMsgWorkerDone = 2520;
// The wizard's transfer: photo wParam of the job lParam is being copied.
inline constexpr unsigned kMsgWizardTransfer = 2129;

// Filled by the progress screen when it starts the worker; the code that runs
// the screen owns it and sets the request.
struct ProgressWorkerBlock {
    HANDLE cancelEvent;  // auto-reset; signalled when the user cancels or the screen goes
    HANDLE doneEvent;    // auto-reset; signalled by the worker when it has finished
    HWND mainWindow;     // where the worker posts 2520
    void* request;       // what the worker is to do
};

typedef void (*ProgressWorker)(void* block);

// The worker and block the next progress screen starts (set by the code that runs it).
void SetProgressWorker(ProgressWorker worker, ProgressWorkerBlock* block);

// Worker side, any thread.
// The cancel event workers poll (null detaches it); clears the latch.
void SetProgressCancelEvent(HANDLE event);
// 1 once the cancel event was seen signalled (latched: the event resets itself), else 0.
int IsProgressCancelled();
// Shows the percentage on the active screen when it is a progress screen.
void ReportProgress(int percent);
// The worker's last steps: done event, then 2520 with the result to the main window.
void FinishProgressWorker(ProgressWorkerBlock* block, int result);

// Caller side: runs `screen` modally over the module window with the worker,
// detaches the cancel event afterwards and answers the screen's result.
int RunProgressJob(const char* screen, ProgressWorker worker, ProgressWorkerBlock* block);

// A screen that shows progress (ScreenKind 2). It owns the two events of a
// running worker: StartWorker on its first showing, EndWorker when 2520 came,
// CancelWorker when it is closed while the worker runs (waits for it).
class ProgressDialogBase : public SkinDialog {
public:
    explicit ProgressDialogBase(const char* name) : SkinDialog(name) {}
    ~ProgressDialogBase() override;
    int ScreenKind() override { return 2; }
    virtual void SetPercent(int percent) { (void)percent; }

    // Starts the worker set by SetProgressWorker; 0 when there is none or it cannot start.
    int StartWorker();
    // 2520 arrived: the events are closed and the dialog ends with the result.
    int EndWorker(int result);
    // Signals cancel, waits for a running worker to finish and closes the events.
    void CancelWorker();
    // Signals the cancel event of a running worker.
    void SignalCancel();
    int Started() const { return started_; }

protected:
    int started_ = 0;
    HANDLE cancelEvent_ = nullptr;
    HANDLE doneEvent_ = nullptr;

private:
    void closeEvents();
};

// Keeps Shift pressed for `milliseconds` (nested holds: until the last ends);
// the multimedia timer's id.
UINT HoldShiftKey(UINT milliseconds);

}  // namespace browser
