// The slide-show options dialog "bs_slideshowdlg" (browser screen slot 5):
// seconds per photo, transition, repeat and music; play, save to a folder or
// go on to the disc-writing dialog. Results: 1 played, 2 write a disc, 0 closed.
#pragma once

#include "slide_show/SlideShowSession.h"
#include "slide_show/SlotDialogs.h"

#include "shell/BrowserSkinScreen.h"
#include "support/UserWnd.h"

#include <memory>

class SkinCombo;
namespace browser {
class ScrollEdit;
}

namespace slide_show {

enum : int {
    kCmdSsClose = 2,
    kCmdSsSave = 6,
    kCmdSsCancel = 7,
    kCmdSsWriteDisc = 801,
    kCmdSsMusicToggle = 802,
    kCmdSsTransitionToggle = 803,
    kCmdSsBrowseMusic = 804,
    kCmdSsPlay = 805,
};

class SlideShowOptionsDialog : public SlideShowDialog<browser::SkinDialog> {
public:
    static constexpr int kLabels = 6;
    static constexpr int kDelayFieldId = 1001;

    SlideShowOptionsDialog();
    ~SlideShowOptionsDialog() override;

    int OnInit() override;
    HWND Create(HWND parent, const RECT* placement, DWORD style) override;
    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;

    // The seconds field's edit window; null before the dialog is set up.
    HWND DelayField() const;
    int DelayShift() const { return delayShift_; }
    SkinCombo* TransitionList() const { return transitions_.get(); }

    // Asks for a music file (the open-file dialog); refusals keep the old path.
    void BrowseMusic();

private:
    struct Label {
        LayoutOffsets offsets{};
        SIZE size{};
        char text[1024] = "";
    };

    void SetupControls();
    void FillTransitionList();
    void LoadButtonImages();
    void DrawLabel(HDC dc, int index);
    SlideShowOptions ReadControls() const;

    Label labels_[kLabels];
    std::unique_ptr<SkinCombo> transitions_;
    std::unique_ptr<browser::ScrollEdit> delay_;
    int delayShift_ = 0;
    int initialised_ = 0;
};

// Registers the dialog and the disc-writing dialog for their slots of the
// browser's screen set.
void RegisterSlideShowDialogs();
// The scripted run of the program's screenshot tests (LH_TEST_SLIDESHOW_SCRIPT).
void StartSlideShowScript();
// The capture dialog's, the voice-note dialog's and the scanner's scripted
// runs (LH_TEST_CAPTURE_SCRIPT, LH_TEST_VOICE_SCRIPT, LH_TEST_SCAN_SCRIPT).
void StartCaptureScript();
void StartVoiceNoteScript();
void StartScanScript();

}  // namespace slide_show
