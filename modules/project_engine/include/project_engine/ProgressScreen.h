// The waiting window of long placements and exports: a skinned pop-up over
// the workspace with a title, a progress bar and a Cancel button. While it
// shows, the caller's loop pumps only its paint and mouse messages.
#pragma once

#include "support/SkinScreen.h"
#include "win32.h"

inline constexpr int kStringPleaseWait = 1606;
inline constexpr int kStringCancel = 1578;

// The part of the bar `bar` that a change from `from` to `to` percent paints:
// [left + w * from / 100, left + w * to / 100); empty when nothing grows.
RECT ProgressSpan(const RECT& bar, int from, int to);

class SkinProgressWnd : public SkinScreen {
public:
    explicit SkinProgressWnd(const char* name = "folivra_progress");
    ~SkinProgressWnd() override;

    // Shows the screen as a visible pop-up centred over `over`; its window
    // region comes from the skin's dialog region. The window, null when the
    // skin has no such screen.
    HWND Open(HWND over);
    // Paints the bar from the stored percentage up to `percent` and keeps it;
    // outside 0..100 nothing changes.
    void SetPercent(int percent);
    int Percent() const { return percent_; }
    // The span the last SetPercent painted.
    RECT LastSpan() const { return lastSpan_; }
    // Releases the mouse capture and dispatches the window's waiting paint
    // and mouse messages, nothing else.
    void Pump();
    // Set by the Cancel button (or a test); the running task stops.
    void Cancel() { cancelled_ = 1; }
    int Cancelled() const { return cancelled_; }
    void CloseWindow();
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;

private:
    void paintBar(const RECT& span);
    RECT bar_{};
    RECT lastSpan_{};
    int percent_ = 0;
    int cancelled_ = 0;
};
