// A scripted run for the program's screenshot tests. The variable
// LH_TEST_SLIDESHOW_SCRIPT = "OPTIONSSHOT,BURNSHOT" makes the browser, once
// its photo list holds a photo, open the slide-show options dialog (screen
// to OPTIONSSHOT, then closed) and the disc-writing dialog (screen to
// BURNSHOT, then closed). Shots are host paths. Without the variable nothing
// happens.
#include "slide_show/DiscWriteDialog.h"
#include "slide_show/SlideShowOptionsDialog.h"
#include "slide_show/SlideShowSession.h"

#include "shell/BrowserCommands.h"
#include "shell/BrowserScreenSet.h"
#include "support/ScriptRun.h"
#include "util/ShellOps.h"

#include <cstring>
#include <string>

namespace slide_show {

namespace {

constexpr int kOptionsSlot = 5, kBurnSlot = 6;
std::string g_optionsShot, g_burnShot;

bool photosShown() {
    if (!browser::g_BrowserFrame)
        return false;
    SlideShowSession* session = SlideShowSession::Instance();
    session->ClearPhotoList();
    return session->EnsurePhotoList() == 1;
}

// Shoots the dialog of `slot` once it is the active screen, then closes it.
void runDialog(int slot, const char* screen, const std::string& shot) {
    RunWhenReady(
        [slot] { return browser::ScreenSet().GetScreen(slot) && browser::ScreenSet().ActiveIndex() == slot; },
        [slot, shot] {
            if (browser::SkinScreen* dialog = browser::ScreenSet().GetScreen(slot))
                WriteScriptShot(dialog->Window(), shot.c_str(), "slide-show script");
            browser::ScreenSet().SendCommand(slot, 2, 0, 0);
        },
        [slot] { browser::ScreenSet().SendCommand(slot, 2, 0, 0); });
    browser::RunBrowserSkinDialog();
    TrlRunDialog(browser::g_BrowserFrame, screen);
}

}  // namespace

void StartSlideShowScript() {
    const char* text = ScriptVariable("LH_TEST_SLIDESHOW_SCRIPT");
    const char* comma = text ? std::strchr(text, ',') : nullptr;
    if (!comma || !comma[1])
        return;
    g_optionsShot.assign(text, comma);
    g_burnShot = comma + 1;
    RunWhenReady(photosShown, [] {
        runDialog(kOptionsSlot, kSlideShowScreen, g_optionsShot);
        runDialog(kBurnSlot, kBurnDiscScreen, g_burnShot);
    });
}

}  // namespace slide_show
