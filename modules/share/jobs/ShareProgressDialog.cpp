// The progress screen "sh_progressbar" and the job protocol its workers
// follow.
#include "ShareJobs.h"

#include "ShareIds.h"
#include "commons/SharedObjectIds.h"
#include "support/AppShell.h"
#include "support/DialogFrame.h"
#include "support/ModuleShell.h"
#include "support/ScopedResFont.h"
#include "support/SkinBar.h"
#include "support/SkinTables.h"
#include "support/UserWnd.h"

#include "CreateDialogs.h"
#include "orlo/OrloDLL.h"

namespace share {

namespace {

// Runs one job at a time behind a modal progress screen and keeps the screen and its worker thread
// in step. RunShareJob parks the thread and record in globals and opens the screen; its first 3037
// notification calls start(), which makes the two events, fills the record and launches the
// worker. Percentages come back as posted messages through the screen hook, and the end as the
// done event followed by kMsgJobDone, which closes the screen with the worker's result. Cancelling
// only sets the stop event, which the worker polls with JobStopped. If the window goes first,
// waitForWorker holds it until the done event is set.
constexpr int kDialogRegionPart = 2;
constexpr int kTitleFont = 4;
constexpr COLORREF kTitleColour = 0xFFFFFF;
constexpr int kBarImage = 4;     // "loadingbk": state 0 the fill, state 1 its right end
constexpr int kCancelImage = 6;  // the composed cancel button of the second store
constexpr int kCancelMargin = 12;
constexpr UINT kMsgJobReset = WM_APP + 0x522;
constexpr long kSharedScreenKind = 5;
constexpr long kScreenKindProgress = 11;

// Both are borrowed and set only around one run of the screen; start() reads them when the screen
// comes up.
ShareJobThread g_thread = nullptr;
ShareJobHead* g_job = nullptr;
// The window of the running job's screen: where the worker's percentages go.
std::atomic<HWND> g_progressWindow{nullptr};
// Milliseconds of a single wait, not a limit for the worker: waitForWorker starts another wait
// after each timeout.
std::atomic<DWORD> g_endWait{10000};
std::atomic<void (*)(int)> g_percentObserver{nullptr};

}  // namespace

void SetShareJob(ShareJobThread thread, ShareJobHead* job) {
    g_thread = thread;
    g_job = job;
}

int RunShareJob(ShareJobThread thread, ShareJobHead* job) {
    // Without the share window nobody would hear the worker's end.
    HWND owner = ShellModuleWindow();
    if (!owner)
        return kJobFailed;
    SetShareJob(thread, job);
    SelectModuleSkin();
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, kSharedScreenKind, kScreenKindProgress);
    // This returns only when the screen has ended, so the caller may keep the job record on its
    // stack.
    const int result = TrlRunDialog(owner, kProgressScreen);
    SetShareJob(nullptr, nullptr);
    return result;
}

int JobStopped(ShareJobHead* job) {
    if (!job)
        return 0;
    // The auto-reset event answers just one successful wait. Without this latch, a second call
    // after a cancel would report that the job may go on.
    if (job->stopSeen.load())
        return 1;
    if (!job->stopEvent || WaitForSingleObject(job->stopEvent, 0) != WAIT_OBJECT_0)
        return 0;
    job->stopSeen = 1;
    return 1;
}

void SetJobPercentObserver(void (*observer)(int)) { g_percentObserver = observer; }

void SetJobPercent(int percent) {
    // A negative percentage is turned into the reset message, the way to move the bar back, since
    // SetPercent ignores anything not above the current value.
    if (HWND window = g_progressWindow.load())
        PostMessageA(window, percent < 0 ? kMsgJobReset : kMsgJobPercent, static_cast<WPARAM>(percent < 0 ? 0 : percent), 0);
    if (auto* observer = g_percentObserver.load())
        observer(percent);
}

void FinishJob(ShareJobHead* job, int result) {
    if (!job)
        return;
    // The record may go as soon as the done event is seen: read it first.
    const HWND owner = job->owner;
    if (job->doneEvent)
        SetEvent(job->doneEvent);
    PostMessageA(owner, kMsgJobDone, static_cast<WPARAM>(result), 0);
}

void SetJobEndWait(DWORD milliseconds) { g_endWait = milliseconds; }

// ---- the screen ----

ShareProgressDialog::ShareProgressDialog(const char* name) : SkinDialog(name) {}

ShareProgressDialog::~ShareProgressDialog() {
    if (doneEvent_) {
        if (stopEvent_)
            SetEvent(stopEvent_);
        WaitForSingleObject(doneEvent_, g_endWait.load());
    }
    closeEvents();
}

HWND ShareProgressDialog::Attach(HWND window) {
    window_ = window;
    parent_ = DialogTopLevel(window);
    if (!window_)
        return nullptr;
    ShapeDialogRegion(window_, parent_, kDialogRegionPart);
    OnCreate();
    return parent_;
}

int ShareProgressDialog::OnCreate() {
    // Keeps the screen's own drawing from painting over its child controls, such as the cancel
    // button.
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPCHILDREN);
    title_.Capture(window_, "progresstitle", 5);
    bar_.Capture(window_, "progressbar", 6);
    titleText_ = create::LoadResText(kStrProgressTitle);
    if (cancel_.Capture(window_, "cancel", 6)) {
        // The button is as wide as its caption and a margin, right edge kept.
        const std::string caption = create::LoadResText(kStrCancel);
        HWND button = TrlFindControl(window_, "cancel");
        HDC dc = GetDC(window_);
        SIZE extent{};
        {
            const ScopedResFont font(dc, kTitleFont);
            GetTextExtentPoint32A(dc, caption.c_str(), lstrlenA(caption.c_str()), &extent);
        }
        ReleaseDC(window_, dc);
        if (button && extent.cx > 0) {
            RECT r = cancel_.rect;
            // With the right edge at 300 and a caption 58 wide, the left edge becomes 300 - (58 +
            // 12) = 230.
            r.left = r.right - (extent.cx + kCancelMargin);
            MoveWindowIfChanged(button, &r, 1);
        }
        for (int state = 0; state < 3; ++state)
            if (HGLOBAL image = TheSkinStateTable().Find(kCancelImage, state))
                SetButtonStateImage("cancel", state, 0, image);
    }
    // The hook is a static function, so the object travels along as its context; the worker's
    // posted percentages reach SetPercent this way.
    TrlSetScreenHook(name_, &ShareProgressDialog::hook, this);
    started_ = 0;
    percent_ = 0;
    stopEvent_ = doneEvent_ = nullptr;
    return 1;
}

int ShareProgressDialog::hook(HWND, UINT msg, WPARAM wParam, LPARAM, void* context) {
    auto* self = static_cast<ShareProgressDialog*>(context);
    if (msg == kMsgJobPercent) {
        self->SetPercent(static_cast<int>(wParam));
        return 1;
    }
    if (msg == kMsgJobReset) {
        self->Reset();
        return 1;
    }
    return 0;
}

void ShareProgressDialog::start() {
    // Set before anything can fail, so that a later 3037 cannot start a second worker.
    started_ = 1;
    ShareJobThread thread = g_thread;
    ShareJobHead* job = g_job;
    if (thread && job) {
        // Auto-reset and not signalled: one wait takes the signal, so each event must have a
        // single place that consumes it.
        stopEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        doneEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    if (stopEvent_ && doneEvent_) {
        // The record and the target window must be complete before the thread starts, because the
        // worker may test for a stop or post a percentage at once.
        job->stopEvent = stopEvent_;
        job->doneEvent = doneEvent_;
        job->owner = ShellModuleWindow();
        job->stopSeen = 0;
        g_progressWindow = window_;
        if (_beginthread(thread, 0, job) != static_cast<uintptr_t>(-1))
            return;
        g_progressWindow = nullptr;
    }
    // No worker runs: nothing will post the end, so the screen ends here.
    closeEvents();
    TrlEndDialogWith(name_, kJobFailed);
}

RECT ShareProgressDialog::BarRect() const { return bar_.Anchored(window_); }

int ShareProgressDialog::FilledRight() const {
    const RECT r = BarRect();
    // A bar from 20 to 220 at 35 percent is filled up to 20 + 200 * 35 / 100 = 90.
    return r.left + (r.right - r.left) * percent_ / 100;
}

void ShareProgressDialog::drawBar(HDC dc, int from, int to) {
    // Both ends of the span are percentages, not pixels.
    if (DrawSkinBarSpan(dc, BarRect(), kBarImage, from, to))
        ++fills_;
}

void ShareProgressDialog::SetPercent(int percent) {
    // The bar only grows: a repeated or lower value draws nothing, and Reset is the one way back.
    if (percent <= percent_ || percent < 0 || percent > 100)
        return;
    if (IsAlive()) {
        HDC dc = GetDC(window_);
        drawBar(dc, percent_, percent);
        ReleaseDC(window_, dc);
    }
    // Kept even when no window is alive to draw on, so that the next full paint shows it.
    percent_ = percent;
}

void ShareProgressDialog::Reset() {
    // Zero it before the repaint, which fills the bar from 0 to percent_.
    percent_ = 0;
    if (IsAlive())
        InvalidateRect(window_, nullptr, TRUE);
}

int ShareProgressDialog::OnNotify(HWND, UINT code, const char*, LPARAM param) {
    // Code 3035 brings the device context to paint on in param. The whole bar is drawn again here,
    // while SetPercent adds only the new piece.
    if (code == 3035 && param) {
        auto dc = reinterpret_cast<HDC>(param);
        const RECT r = title_.Anchored(window_);
        create::DrawDialogLabel(dc, r, titleText_.c_str(), kTitleFont, kTitleColour);
        drawBar(dc, 0, percent_);
    } else if (code == 3037 && !started_) {
        start();
    }
    return 1;
}

int ShareProgressDialog::OnCommand(int id, int, int) {
    // Close and Cancel only ask: the screen ends when the worker reports.
    if ((id == 2 || id == 7) && stopEvent_)
        SetEvent(stopEvent_);
    return 1;
}

void ShareProgressDialog::closeEvents() {
    // Cleared first, so that SetJobPercent finds no window once the screen has let go of its job.
    g_progressWindow = nullptr;
    if (stopEvent_)
        CloseHandle(stopEvent_);
    if (doneEvent_)
        CloseHandle(doneEvent_);
    stopEvent_ = doneEvent_ = nullptr;
}

void ShareProgressDialog::waitForWorker() {
    // The worker is asked to stop before the wait; otherwise the screen would sit through the rest
    // of the job.
    if (stopEvent_)
        SetEvent(stopEvent_);
    if (!doneEvent_)
        return;
    // A worker in a slow call ends when that call returns; meanwhile the
    // user hears why the screen is still there instead of facing a hang.
    closing_ = 1;
    // The message box below runs its own message loop, which can deliver kMsgJobDone. With
    // closing_ set, OnMessage leaves it alone; otherwise it would take the auto-reset signal this
    // loop waits for and close the handle.
    HANDLE done = doneEvent_;
    while (WaitForSingleObject(done, g_endWait.load()) == WAIT_TIMEOUT) {
        const std::string textLine = create::LoadResText(kStrJobEnding);
        const std::string caption = create::LoadResText(kStrShare);
        MessageBoxA(ShellModuleWindow(), textLine.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
    }
    closing_ = 0;
    closeEvents();
}

int ShareProgressDialog::OnMessage(HWND, UINT msg, WPARAM wParam, LPARAM) {
    // After closeEvents the done event is null, so an end message that arrives late is ignored and
    // the screen is not ended twice.
    if (msg == kMsgJobDone && started_ && doneEvent_ && !closing_) {
        // The worker set the done event before it posted: it has finished.
        WaitForSingleObject(doneEvent_, INFINITE);
        closeEvents();
        // The worker's result travels in wParam and becomes what RunShareJob returns.
        TrlEndDialogWith(name_, static_cast<int>(wParam));
    } else if (msg == kMsgScreenClosing) {
        waitForWorker();
    }
    return 1;
}

}  // namespace share
