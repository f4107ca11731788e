// The voice-note dialog "audio_capture" (browser screen slot 9): records a
// note from the default wave input, plays it, picks another recording format
// and saves the note file. Ends with 1 when the note file was written, else 0.
#pragma once

#include "slide_show/SlotDialogs.h"
#include "slide_show/VoiceNote.h"

#include "shell/BrowserSkinScreen.h"
#include "support/UserWnd.h"

#include <memory>

namespace browser {
class ScrollEdit;
}

namespace slide_show {

class VoiceNoteDialog : public AudioCaptureDialog<browser::SkinDialog>, public VoiceNoteView {
public:
    static constexpr int kLabels = 3;
    static constexpr int kStatusFieldId = 1101, kDeviceFieldId = 1102;

    VoiceNoteDialog();
    ~VoiceNoteDialog() override;

    HWND Create(HWND parent, const RECT* placement, DWORD style) override;
    int OnInit() override;
    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;

    // VoiceNoteView.
    HWND Window() const override { return window_; }
    void SetFieldText(int field, const char* text) override;
    void EnableButton(const char* name, bool on) override;
    void End(int result) override;

    VoiceRecorder* Recorder() const { return recorder_.get(); }
    // The edit window of text field 0 (time) or 1 (format).
    HWND FieldWindow(int field) const;

protected:
    void StopActivity() override;

private:
    struct Label {
        LayoutOffsets offsets{};
        SIZE size{};
        char text[256] = "";
    };
    void SetupControls();
    void DrawLabel(HDC dc, int index);

    Label labels_[kLabels];
    std::unique_ptr<browser::ScrollEdit> fields_[2];
    std::unique_ptr<VoiceRecorder> recorder_;
    bool initialised_ = false;
    bool ended_ = false;
};

// Registers the dialog for its slot of the browser's screen set.
void RegisterVoiceNoteDialog();

}  // namespace slide_show
