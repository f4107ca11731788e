// The waiting window of one long task of the workspace screen.
#pragma once

#include "project_engine/ProgressScreen.h"
#include "project_engine/ProjectScreen.h"

// The waiting window of one long task: screen 1 of the screen set while it
// runs, or the test's progress callback when one is set.
class ProjectScreen::TaskProgress {
public:
    explicit TaskProgress(ProjectScreen& screen) : screen_(screen) {
        if (screen_.progress_ || !screen_.window_ || !IsWindowVisible(screen_.window_))
            return;
        auto* wnd = new SkinProgressWnd;
        ProjectScreenSet& set = ProjectScreenSet::Instance();
        set.Set(1, wnd);
        if (!wnd->Open(screen_.window_)) {
            set.Set(1, nullptr);
            return;
        }
        wnd_ = wnd;
        set.SwitchTo(1, screen_.window_);
    }
    ~TaskProgress() {
        if (!wnd_)
            return;
        ProjectScreenSet& set = ProjectScreenSet::Instance();
        set.SwitchTo(0, nullptr);
        set.Set(1, nullptr);
        // What the waiting window covered is drawn again at once.
        if (HWND top = GetAncestor(screen_.window_, GA_ROOT))
            RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    // The task reached `percent`; false when the user cancelled.
    bool Step(int percent) {
        if (screen_.progress_)
            return screen_.progress_(percent);
        if (!wnd_)
            return true;
        wnd_->SetPercent(percent);
        wnd_->Pump();
        return !wnd_->Cancelled();
    }

private:
    ProjectScreen& screen_;
    SkinProgressWnd* wnd_ = nullptr;
};

