// The browser's slide-show, disc-writing and audio-note dialogs (screen set
// slots 5, 6 and 9), written over the module's own dialog screen class
// `Dialog` (constructed with the skin screen name; it provides Attach,
// Create, OnCommand, OnScreenNotice, OnFrameMessage, OnSkinNotify,
// OnBrowserMessage, FreeBackground and a `window_` member). Each dialog
// handles the close request (message 2521) before it is deleted: whatever it
// runs stops, its cached images go and it forgets its window.
#pragma once

#include "win32.h"

namespace slide_show {

inline constexpr UINT kMsgCloseRequest = 2521;
inline constexpr const char kSlideShowScreen[] = "bs_slideshowdlg";
inline constexpr const char kBurnDiscScreen[] = "bs_write";
inline constexpr const char kAudioCaptureScreen[] = "audio_capture";

// What a slot dialog is doing.
enum class DialogActivity { Idle, Running, Closed };

template <class Dialog>
class SlotDialog : public Dialog {
public:
    explicit SlotDialog(const char* screenName) : Dialog(screenName) {}

    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kMsgCloseRequest)
            return CloseRequest();
        return Dialog::OnBrowserMessage(window, message, wParam, lParam);
    }

    DialogActivity Activity() const { return activity_; }

protected:
    // Stops the dialog's work (a playing show, a recording, a disc being written).
    virtual void StopActivity() {}

    void SetRunning() { activity_ = DialogActivity::Running; }

private:
    int CloseRequest() {
        if (activity_ == DialogActivity::Running)
            StopActivity();
        activity_ = DialogActivity::Closed;
        this->FreeBackground();
        this->window_ = nullptr;
        return 1;
    }

    DialogActivity activity_ = DialogActivity::Idle;
};

// Slot 5.
template <class Dialog>
class SlideShowDialog : public SlotDialog<Dialog> {
public:
    SlideShowDialog() : SlotDialog<Dialog>(kSlideShowScreen) {}
};

// Slot 6.
template <class Dialog>
class BurnDiscDialog : public SlotDialog<Dialog> {
public:
    BurnDiscDialog() : SlotDialog<Dialog>(kBurnDiscScreen) {}
};

// Slot 9.
template <class Dialog>
class AudioCaptureDialog : public SlotDialog<Dialog> {
public:
    AudioCaptureDialog() : SlotDialog<Dialog>(kAudioCaptureScreen) {}
};

}  // namespace slide_show
