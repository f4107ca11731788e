// Scripted capture runs for the program's screenshot tests; shots are host
// paths, and without their variables nothing happens.
// - LH_TEST_CAPTURE_SCRIPT = "SHOT": once the photo list holds a photo the
//   video entry of the tree's source list is chosen; the capture dialog opens over
//   the tree, its preview is started, the screen goes to SHOT once the
//   preview shows a picture, one frame is captured into the shown folder and
//   the dialog is closed.
// - LH_TEST_VOICE_SCRIPT = "SHOT": once the photo list holds a photo the
//   voice-note dialog opens, a recording starts, the screen goes to SHOT
//   while it records, and the dialog is stopped and cancelled.
// - LH_TEST_SCAN_SCRIPT = "SOURCE,SHOT": once the photo list holds a photo
//   an acquisition from the scanner SOURCE starts over the browser; the
//   screen goes to SHOT once the scanner's window shows, and that window is
//   cancelled.
#include "slide_show/SlideShowOptionsDialog.h"
#include "slide_show/SlideShowSession.h"
#include "slide_show/TwainAcquire.h"
#include "slide_show/VoiceNote.h"
#include "slide_show/VoiceNoteDialog.h"

#include "shell/BrowserCommands.h"
#include "shell/BrowserScreenSet.h"
#include "support/ScriptRun.h"
#include "tree/FolderTree.h"
#include "tree/TreeIds.h"
#include "util/ShellOps.h"

#include <cstring>
#include <string>

namespace slide_show {

namespace {

constexpr int kCaptureDialogPreview = 3007, kCaptureDialogCapture = 3008, kCaptureDialogArea = 3006;
constexpr int kVoiceSlot = 9;
std::string g_shot, g_voiceShot, g_scanSource, g_scanShot;

HWND captureDialog() {
    HWND dialog = FindWindowA("#32770", "Video Capture");
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

// The video window over the preview area shows something other than black.
bool previewShows() {
    HWND dialog = captureDialog();
    HWND area = dialog ? GetDlgItem(dialog, kCaptureDialogArea) : nullptr;
    if (!area)
        return false;
    RECT r = {};
    GetWindowRect(area, &r);
    POINT at = {(r.left + r.right) / 2, r.top + (r.bottom - r.top) / 4};
    HWND shown = WindowFromPoint(at);
    if (!shown || shown == dialog || shown == area)
        return false;
    ScreenToClient(shown, &at);
    HDC dc = GetDC(shown);
    const COLORREF seen = GetPixel(dc, at.x, at.y);
    ReleaseDC(shown, dc);
    return seen != CLR_INVALID && seen != RGB(0, 0, 0);
}

void closeDialog() {
    if (HWND dialog = captureDialog())
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

bool photosShown() {
    if (!browser::g_BrowserFrame)
        return false;
    SlideShowSession* session = SlideShowSession::Instance();
    session->ClearPhotoList();
    return session->EnsurePhotoList() == 1;
}

HWND scannerWindow() {
    HWND window = FindWindowA("LhTwainSourceDialog", nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

void cancelScanner() {
    if (HWND window = scannerWindow())
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
}

VoiceNoteDialog* voiceDialog() {
    browser::BrowserScreenSet& set = browser::ScreenSet();
    return set.ActiveIndex() == kVoiceSlot ? dynamic_cast<VoiceNoteDialog*>(set.GetScreen(kVoiceSlot)) : nullptr;
}

void endVoiceDialog() {
    browser::ScreenSet().SendCommand(kVoiceSlot, kCmdVoiceStop, 0, 0);
    browser::ScreenSet().SendCommand(kVoiceSlot, kCmdVoiceCancel, 0, 0);
}

}  // namespace

void StartVoiceNoteScript() {
    const char* shot = ScriptVariable("LH_TEST_VOICE_SCRIPT");
    if (!shot)
        return;
    g_voiceShot = shot;
    RunWhenReady(
        photosShown,
        [] {
            RunWhenReady([] { return voiceDialog() != nullptr; },
                         [] {
                             browser::ScreenSet().SendCommand(kVoiceSlot, kCmdVoiceRecord, 0, 0);
                             RunWhenReady(
                                 [] {
                                     VoiceNoteDialog* dialog = voiceDialog();
                                     return dialog && dialog->Recorder() &&
                                            dialog->Recorder()->GetState() == VoiceRecorder::Recording;
                                 },
                                 [] {
                                     if (VoiceNoteDialog* dialog = voiceDialog())
                                         WriteScriptShot(dialog->Window(), g_voiceShot.c_str(), "voice-note script");
                                     endVoiceDialog();
                                 },
                                 endVoiceDialog);
                         });
            browser::RunBrowserSkinDialog();
            TrlRunDialog(browser::g_BrowserFrame, kAudioCaptureScreen);
        });
}

void StartScanScript() {
    const char* text = ScriptVariable("LH_TEST_SCAN_SCRIPT");
    const char* comma = text ? std::strchr(text, ',') : nullptr;
    if (!comma || !comma[1])
        return;
    g_scanSource.assign(text, comma);
    g_scanShot = comma + 1;
    RunWhenReady(photosShown, [] {
        RunWhenReady(
            [] { return scannerWindow() != nullptr; },
            [] {
                WriteScriptShot(scannerWindow(), g_scanShot.c_str(), "scan script");
                cancelScanner();
            });
        TwainAcquire(browser::g_BrowserFrame, g_scanSource.c_str(), 0);
    });
}

void StartCaptureScript() {
    const char* shot = ScriptVariable("LH_TEST_CAPTURE_SCRIPT");
    if (!shot)
        return;
    g_shot = shot;
    RunWhenReady([] { return photosShown() && browser::CurrentFolderTree(); },
                 [] {
                     // The dialog is modal: the rest runs on the timers inside its loop.
                     RunWhenReady(
                         [] { return captureDialog() != nullptr; },
                         [] {
                             PostMessageA(captureDialog(), WM_COMMAND, kCaptureDialogPreview, 0);
                             RunWhenReady(
                                 previewShows,
                                 [] {
                                     HWND dialog = captureDialog();
                                     WriteScriptShot(dialog, g_shot.c_str(), "capture script");
                                     SendMessageA(dialog, WM_COMMAND, kCaptureDialogCapture, 0);
                                     closeDialog();
                                 },
                                 closeDialog);
                         });
                     if (browser::FolderTree* tree = browser::CurrentFolderTree())
                         tree->SelectSource(browser::TreeString(browser::kStrVideoSource));
                 });
}

}  // namespace slide_show
