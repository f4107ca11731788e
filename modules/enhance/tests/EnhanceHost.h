// The enhance module started in the shell tests' host with its main screen
// active, for the tests of its screen, panels and canvas.
#pragma once

#include "ShellHost.h"

#include "EnhanceControlPanel.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "EnhanceValues.h"

namespace shell_test {

class EnhanceHost : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        enhance::InstallEnhanceFrame();
        StartHost(enhance::kValues);
        ASSERT_EQ(Activate(), 1);
    }
    void TearDown() override {
        ShellHost::TearDown();
        ModuleFrame::SetScreenAnswersMessages(0);
        ModuleFrame::SetOpener(nullptr);
        ModuleFrame::SetScreenMaker(nullptr);
        create::FrameModuleId() = 10;
    }
    enhance::EnhanceScreen* Main() { return dynamic_cast<enhance::EnhanceScreen*>(ModuleFrame::Screen(0)); }
    enhance::EnhanceControlPanel* Panel() { return Main() ? Main()->EnhancePanel() : nullptr; }
    enhance::EnhancePhotoWnd* Canvas() { return Main()->EnhanceCanvas(); }
    LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) {
        return ModuleFrame::RouteScreenMessage(ModuleWindow(), message, w, l);
    }
};

}  // namespace shell_test
