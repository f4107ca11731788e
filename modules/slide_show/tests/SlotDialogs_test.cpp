#include "slide_show/SlotDialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace slide_show;

// The parts of a module's dialog screen class the slot dialogs build on.
class TestDialog {
public:
    explicit TestDialog(const char* name) : name_(name) {}
    virtual ~TestDialog() { ++destroyed; }
    virtual HWND Attach(HWND window) { return window_ = window; }
    virtual void FreeBackground() { backgroundFreed = true; }
    virtual int OnBrowserMessage(HWND, UINT message, WPARAM, LPARAM) {
        lastPassedOn = message;
        return 7;
    }
    const std::string& Name() const { return name_; }
    HWND Window() const { return window_; }

    static inline int destroyed = 0;
    bool backgroundFreed = false;
    UINT lastPassedOn = 0;

protected:
    std::string name_;
    HWND window_ = nullptr;
};

// A dialog whose work is running, to see the close request stop it.
class RunningShow : public SlideShowDialog<TestDialog> {
public:
    RunningShow() { SetRunning(); }
    bool stopped = false;

protected:
    void StopActivity() override { stopped = true; }
};

template <class D>
void expectClosesOnRequest(const char* screen) {
    SCOPED_TRACE(screen);
    auto dialog = std::make_unique<D>();
    EXPECT_EQ(dialog->Name(), screen);
    dialog->Attach(reinterpret_cast<HWND>(uintptr_t(0x1234)));
    // Other browser messages go on to the screen class.
    EXPECT_EQ(dialog->OnBrowserMessage(nullptr, 2038, 0, 0), 7);
    EXPECT_EQ(dialog->lastPassedOn, 2038u);
    EXPECT_EQ(dialog->Activity(), DialogActivity::Idle);

    EXPECT_EQ(dialog->OnBrowserMessage(nullptr, kMsgCloseRequest, 0, 0), 1);
    EXPECT_EQ(dialog->lastPassedOn, 2038u);  // not passed on
    EXPECT_EQ(dialog->Activity(), DialogActivity::Closed);
    EXPECT_TRUE(dialog->backgroundFreed);
    EXPECT_EQ(dialog->Window(), nullptr);
    // A second request (the set deletes right after) is harmless.
    EXPECT_EQ(dialog->OnBrowserMessage(nullptr, kMsgCloseRequest, 0, 0), 1);
    int before = TestDialog::destroyed;
    TestDialog* base = dialog.release();
    delete base;  // the set deletes through the screen class
    EXPECT_EQ(TestDialog::destroyed, before + 1);
}

TEST(SlotDialogs, EachClosesOnTheCloseRequest) {
    expectClosesOnRequest<SlideShowDialog<TestDialog>>("bs_slideshowdlg");
    expectClosesOnRequest<BurnDiscDialog<TestDialog>>("bs_write");
    expectClosesOnRequest<AudioCaptureDialog<TestDialog>>("audio_capture");
}

TEST(SlotDialogs, TheCloseRequestStopsRunningWork) {
    RunningShow show;
    EXPECT_EQ(show.Activity(), DialogActivity::Running);
    EXPECT_EQ(show.OnBrowserMessage(nullptr, kMsgCloseRequest, 0, 0), 1);
    EXPECT_TRUE(show.stopped);
    EXPECT_EQ(show.Activity(), DialogActivity::Closed);
}

}  // namespace
