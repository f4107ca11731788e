// The shell's test host with the share module attached as its entry does it,
// and what the share tests share: the main screen, the photo view and a
// photo written where the view can open it.
#pragma once

#include "ShellHost.h"

#include "ShareFrame.h"
#include "ShareValues.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <string>

namespace shell_test {

// A photo of `layers` layers in the test's temp folder; its Windows path.
std::string WriteSharePhoto(const std::string& name, int w, int h, COLORREF fill, int layers = 1);

class ShareTestHost : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        share::ResetPageCounters();
        share::ShareShellAttach(GetModuleHandleA(nullptr), &share::kValues);
        attached_ = true;
        director_->FinishLoad();
        Pump();
    }
    void TearDown() override {
        lh::win32::headless::setAnswerHook({});
        ShellHost::TearDown();
        ModuleFrame::SetScreenAnswersMessages(0);
        ModuleFrame::SetOpener(nullptr);
        create::FrameModuleId() = 10;
        share::ShareEmailPanel::SetHelperPath(nullptr);
    }
    share::ShareScreen* Main() { return dynamic_cast<share::ShareScreen*>(ModuleFrame::Screen(0)); }
    share::SharePhotoWnd* View() { return Main() ? Main()->View() : nullptr; }
};

}  // namespace shell_test
