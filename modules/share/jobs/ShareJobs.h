// The share module's long jobs (the upload and the memory-card copy): a panel
// fills a job record and runs the modal progress screen "sh_progressbar",
// which starts the job's worker thread when it is first shown, lets the user
// cancel, waits for the worker before it goes away and ends with the
// worker's result.
//
// The worker never sends to the screen's thread: it posts its percentages
// and its end, so a busy screen cannot hold it and it cannot hold the screen.
#pragma once

#include "support/SkinScreen.h"
#include "OptionPanel.h"
#include "win32.h"

#include <atomic>

namespace share {

inline constexpr const char* kProgressScreen = "sh_progressbar";
inline constexpr int kProgressSlot = 1;
// Posted by a worker to the owner window at its end; wParam the result.
inline constexpr UINT kMsgJobDone = 2520;
// Sent to the current screen when the progress screen's window goes.
inline constexpr UINT kMsgScreenClosing = 2521;
// Posted to the progress screen's window by SetJobPercent; wParam the percentage.
inline constexpr UINT kMsgJobPercent = WM_APP + 0x521;

// The results a job ends with.
inline constexpr int kJobFailed = 1;
inline constexpr int kJobDone = 10;

// The head of every job record. The screen fills the two events and the
// owner window just before it starts the worker.
struct ShareJobHead {
    HANDLE stopEvent = nullptr;  // auto-reset; set when the user cancels or the screen goes
    HANDLE doneEvent = nullptr;  // auto-reset; set by the worker when it has finished
    HWND owner = nullptr;        // the share window, which hears 2520
    // Latched once the worker saw the stop event (the event resets itself).
    std::atomic<int> stopSeen{0};
};

using ShareJobThread = void (*)(void* job);

// The job the next progress screen starts (a panel sets both before it runs it).
void SetShareJob(ShareJobThread thread, ShareJobHead* job);

// Runs the progress screen over the share window with that job and answers
// the worker's result (kJobFailed when it could not be started).
int RunShareJob(ShareJobThread thread, ShareJobHead* job);

// Worker side. 1 once the stop event was signalled (tested without waiting).
int JobStopped(ShareJobHead* job);
// Shows `percent` on the progress screen of the running job.
void SetJobPercent(int percent);
// Tests and scripted runs: hears every SetJobPercent on the worker's thread,
// after it was posted (null: none).
void SetJobPercentObserver(void (*observer)(int percent));
// The worker's last steps: the done event, then 2520 with the result.
void FinishJob(ShareJobHead* job, int result);

// How long the closing screen waits for a worker at a time before it tells
// the user that the job is still ending (tests shorten it).
void SetJobEndWait(DWORD milliseconds);

// The progress screen (slot 1 of the share screens).
class ShareProgressDialog : public SkinDialog {
public:
    explicit ShareProgressDialog(const char* name = kProgressScreen);
    ~ShareProgressDialog() override;

    HWND Attach(HWND window) override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Takes a percentage above the last one (0..100) and draws the bar's
    // growth; on the screen's own thread.
    void SetPercent(int percent);
    // Empties the bar: the last percentage back to 0 and a full repaint.
    void Reset();
    int Percent() const { return percent_; }
    int Started() const { return started_; }
    // The bar's rectangle and the right end of its filled part.
    RECT BarRect() const;
    int FilledRight() const;
    // The number of fills drawn (a SetPercent that draws nothing leaves it).
    int FillsDrawn() const { return fills_; }

private:
    static int hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context);
    void start();
    void drawBar(HDC dc, int from, int to);
    void closeEvents();
    void waitForWorker();

    create::LayoutRecord title_;
    create::LayoutRecord bar_;
    create::LayoutRecord cancel_;
    std::string titleText_;
    int started_ = 0;
    int percent_ = 0;
    int fills_ = 0;
    int closing_ = 0;
    HANDLE stopEvent_ = nullptr;
    HANDLE doneEvent_ = nullptr;
};

}  // namespace share
