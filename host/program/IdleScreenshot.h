// The screen written to a PNG file once the suite has settled, from whichever
// message loop runs then: the main loop, or the modal loop of a dialog that
// the start opened (the start wizard, a message box). Settled means that the
// queue held nothing but timer ticks and paints for a while and no worker is
// busy for the screen, or that a few seconds went by with workers still
// posting. Once written, the thread is asked to quit, which ends every loop.
//
// One watch per thread at a time; it watches the thread that made it.
#pragma once

#include "win32.h"

#include <chrono>
#include <string>

namespace host {

class IdleScreenshot {
public:
    explicit IdleScreenshot(std::string hostPath);
    ~IdleScreenshot();
    IdleScreenshot(const IdleScreenshot&) = delete;
    IdleScreenshot& operator=(const IdleScreenshot&) = delete;

    // Writes the screen now, unless it was written already; true when the file was written.
    bool Take();
    bool Taken() const { return taken_; }
    bool Written() const { return written_; }

    static constexpr std::chrono::milliseconds kQuiet{400};
    // Messages that never stop: shot this long after the queue first ran dry,
    // unless work for the screen is under way; and, whatever is under way,
    // this long after the watch began.
    static constexpr std::chrono::seconds kLimit{8};
    static constexpr std::chrono::seconds kBusyLimit{60};
    static constexpr UINT kTickMs = 20;

private:
    static LRESULT CALLBACK OnGetMessage(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD);
    void Tick();
    bool PastLimit(std::chrono::steady_clock::time_point now) const;
    void Finish();

    std::string path_;
    HHOOK hook_ = nullptr;
    UINT_PTR timer_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point quietSince_;
    std::chrono::steady_clock::time_point firstTick_{};
    bool ticked_ = false;
    bool taken_ = false;
    bool written_ = false;
};

}  // namespace host
