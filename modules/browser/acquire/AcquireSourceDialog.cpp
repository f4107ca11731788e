#include "AcquireSourceDialog.h"

#include "BrowserSettings.h"
#include "slide_show/TwainAcquire.h"
#include "support/ModuleShell.h"
#include "util/PathTests.h"

namespace browser {

namespace {

constexpr const char* kSourceButtons[5] = {"b_folder", "b_camera", "b_video", "b_media", "b_album"};
// The source labels' texts, and the result text each choice leaves (album, card and camera have their own).
constexpr int kSourceResultText[5] = {1518, 7015, 1522, 7014, 7013};
constexpr int kClose = 2, kFirstSource = 815, kLastSource = 819;
constexpr unsigned kMsgRecentChosen = 2101, kMsgCloseRequest = 2521;
constexpr int kSourceTwain = 1;

int g_choice = -1;
char g_text[MAX_PATH] = "";

}  // namespace

int AcquireSourceChoice() { return g_choice; }
const char* AcquireSourceText() { return g_text; }

AcquireSourceDialog::AcquireSourceDialog() : SkinDialog("bs_wizard") {}

void AcquireSourceDialog::end(int result) {
    if (window_)
        TrlEndDialogWith(Name(), result);
}

void AcquireSourceDialog::EnableSource(int index, int enable) {
    if (index < 0 || index > 4 || !window_)
        return;
    if (HWND button = TrlFindControl(window_, kSourceButtons[index]))
        EnableWindow(button, enable ? TRUE : FALSE);
}

HWND AcquireSourceDialog::Attach(HWND window) {
    HWND result = SkinDialog::Attach(window);
    g_choice = -1;
    g_text[0] = '\0';
    BrowserSettings& settings = Settings();
    // A flag of 2 means "available when a scanner is there": it is counted now.
    if (settings.GetSourceFlag(kSourceTwain) == 2 && IsWindowsNt()) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0x41000);
        char defaultSource[MAX_PATH] = "";
        int count = block ? ListTwainSources(block, 260, defaultSource) : 0;
        if (block)
            GlobalFree(block);
        EnableSource(kSourceTwain, count > 0);
    }
    for (int i = 0; i < 5; ++i)
        if (settings.GetSourceFlag(i) == 0)
            EnableSource(i, 0);
    if (window_) {
        TrlSetCheck(window_, "nevershow", settings.showWizard == 0 ? 1 : 0);
        char close[MAX_PATH] = "";
        if (ResLibrary::LoadString(1506, close, MAX_PATH))
            TrlSetControlText(window_, "b_close", close);
    }
    return result;
}

int AcquireSourceDialog::OnCommand(int command, WPARAM, LPARAM) {
    if (command == kClose) {
        end(0);
        return 1;
    }
    if (command >= kFirstSource && command <= kLastSource) {
        g_choice = command - 814;
        ResLibrary::LoadString(kSourceResultText[g_choice - 1], g_text, MAX_PATH);
        end(1);
    }
    // 400..499 page the strip of recent photos, which this dialog does not show yet.
    return 1;
}

int AcquireSourceDialog::OnBrowserMessage(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == kMsgRecentChosen) {
        char path[MAX_PATH] = "";
        if (Settings().GetRecentPhoto(static_cast<int>(lParam), path)) {
            lstrcpynA(g_text, path, MAX_PATH);
            end(2);
        }
        return 1;
    }
    if (message == kMsgCloseRequest && window_ && IsWindow(window_))
        Settings().SetShowWizard(TrlGetCheck(window_, "nevershow") ? 0 : 1);
    return 1;
}

}  // namespace browser
