// The disc-writing dialog "bs_write" (browser screen slot 6): the writers and
// their speeds, the disc label, what the disc will hold, and the write on a
// thread of its own with a progress bar. The thread shows no message box and
// ends no dialog: it posts its states, its progress, its questions and its
// end to the dialog's thread, which does all of that. Results: 2 back to the
// options dialog, 0 closed.
#pragma once

#include "slide_show/DiscBurn.h"
#include "slide_show/SlotDialogs.h"

#include "shell/BrowserSkinScreen.h"
#include "support/UserWnd.h"

#include <atomic>
#include <memory>
#include <string>

class SkinCombo;

namespace slide_show {

enum : int {
    kCmdBurnClose = 2,
    kCmdBurnWrite = 6,
    kCmdBurnCancel = 7,
};

class DiscWriteDialog : public BurnDiscDialog<browser::SkinDialog> {
public:
    static constexpr int kLabels = 9;

    DiscWriteDialog();
    ~DiscWriteDialog() override;

    // Keeps the window and cuts its outline from the skin's dialog region.
    HWND Attach(HWND window) override;
    HWND Create(HWND parent, const RECT* placement, DWORD style) override;
    int OnInit() override;
    int ScreenKind() override { return 1; }
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;

    // The bar and "w_precent"; 0..100, a value equal to the shown one is ignored.
    void SetProgress(int percent);
    // "w_state": preparing, writing or nothing.
    void SetState(int state);
    void EnableInputs(int on);
    void FillWriters();
    void FillSpeeds(int writer);

    int Progress() const { return progress_; }
    int State() const { return state_; }
    int Burning() const { return burning_.load(); }
    uint32_t NeededKb() const { return neededKb_; }
    const std::string& LabelText(int index) const { return labels_[index].text; }
    HWND LabelEdit() const;
    SkinCombo* Writers() const { return writers_.get(); }
    SkinCombo* Speeds() const { return speeds_.get(); }
    // The thread of the last write (null before one); tests wait for it.
    HANDLE BurnThread() const { return thread_; }

private:
    struct Label {
        LayoutOffsets offsets{};
        SIZE size{};
        std::string text;
    };

    static int hook(HWND window, UINT message, WPARAM wParam, LPARAM lParam, void* context);
    static unsigned WINAPI burnThread(void* dialog);
    static LRESULT CALLBACK labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void onDeviceChange(WPARAM event);
    void showSummary();
    void startWrite();
    void finishWrite(int end);
    void drawLabel(HDC dc, int index);
    void setLabel(int index, std::string text);

    Label labels_[kLabels];
    RECT bar_{};
    std::unique_ptr<SkinCombo> writers_;
    std::unique_ptr<SkinCombo> speeds_;
    std::unique_ptr<DiscBurn> burn_;
    std::string discLabel_;
    HANDLE thread_ = nullptr;
    int libraryReady_ = 0;
    int progress_ = 0;
    int state_ = kBurnIdle;
    int initialised_ = 0;
    int closing_ = 0;
    int shownWriter_ = -1;
    uint32_t neededKb_ = 0;
    std::atomic<int> burning_{0};
};

// Registers the dialog for slot 6 of the browser's screen set.
void RegisterDiscWriteDialog();

}  // namespace slide_show
