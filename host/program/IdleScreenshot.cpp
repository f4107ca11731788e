#include "IdleScreenshot.h"

#include "win32/headless.h"

#include <utility>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// The watch of this thread, reached from the hook and the timer procedure.
thread_local IdleScreenshot* t_watch = nullptr;

}  // namespace

IdleScreenshot::IdleScreenshot(std::string hostPath)
    : path_(std::move(hostPath)), started_(Clock::now()), quietSince_(started_) {
    t_watch = this;
    hook_ = SetWindowsHookExA(WH_GETMESSAGE, &IdleScreenshot::OnGetMessage, nullptr, GetCurrentThreadId());
    // A thread timer: every loop of the thread retrieves and dispatches it.
    timer_ = SetTimer(nullptr, 0, kTickMs, &IdleScreenshot::OnTick);
}

IdleScreenshot::~IdleScreenshot() {
    if (timer_)
        KillTimer(nullptr, timer_);
    if (hook_)
        UnhookWindowsHookEx(hook_);
    if (t_watch == this)
        t_watch = nullptr;
}

LRESULT CALLBACK IdleScreenshot::OnGetMessage(int code, WPARAM wParam, LPARAM lParam) {
    // Only what a loop takes counts: peeks leave the message for later.
    const auto* m = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && m && m->message != WM_TIMER && m->message != WM_PAINT &&
        t_watch && !t_watch->taken_) {
        const auto now = Clock::now();
        t_watch->quietSince_ = now;
        // Messages that never stop keep the timer from its turn.
        if (t_watch->PastLimit(now))
            t_watch->Finish();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK IdleScreenshot::OnTick(HWND, UINT, UINT_PTR, DWORD) {
    if (t_watch)
        t_watch->Tick();
}

void IdleScreenshot::Tick() {
    const auto now = Clock::now();
    if (!ticked_) {
        ticked_ = true;
        firstTick_ = now;
    }
    // A worker still decoding for the screen posts again when it is done.
    if (lh::win32::headless::screenWorkCount() > 0)
        quietSince_ = now;
    if (now - quietSince_ < kQuiet && !PastLimit(now))
        return;
    Finish();
}

bool IdleScreenshot::PastLimit(Clock::time_point now) const {
    // Work for the screen (a decoder, a scripted dialog) bounds itself; the
    // long limit only guards against work that never ends.
    if (now - started_ >= kBusyLimit)
        return true;
    return ticked_ && now - firstTick_ >= kLimit && lh::win32::headless::screenWorkCount() == 0;
}

void IdleScreenshot::Finish() {
    Take();
    PostQuitMessage(0);
}

bool IdleScreenshot::Take() {
    if (taken_)
        return written_;
    taken_ = true;
    if (timer_) {
        KillTimer(nullptr, timer_);
        timer_ = 0;
    }
    written_ = lh::win32::headless::writeScreenPng(path_.c_str());
    return written_;
}

}  // namespace host
