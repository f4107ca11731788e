// A scripted run for the program's screenshot tests. The variable
// LH_TEST_SHARE_SCRIPT makes the module, once a photo is in its list, act once:
//   "upload,SETFILE,PANELSHOT,PROGRESSSHOT": the upload panel with the sites of
//     SETFILE, a member name and password typed (screen to PANELSHOT), then the
//     upload; the worker is held once the second file's bar passed 40 % while
//     the screen goes to PROGRESSSHOT, and the upload then runs to its end.
//   "card,SHOT": the memory-card panel (screen to SHOT).
//   "sites,SETFILE": the upload panel offers the sites of SETFILE; nothing else.
// Shots are host paths. Without the variable nothing happens.
#include "ShareFrame.h"
#include "ShareJobs.h"
#include "ShareUploadPanel.h"
#include "support/ScriptRun.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace share {

namespace {

constexpr int kUploadPanel = 1, kCardPanel = 2;
constexpr int kUploadCommand = 206;
constexpr DWORD kHoldLimitMs = 20000;

std::vector<std::string> g_parts;
std::atomic<int> g_resets{0};
std::atomic<int> g_heldPercent{-1};
HANDLE g_release = nullptr;

std::vector<std::string> split(const char* text) {
    std::vector<std::string> parts;
    for (const char* p = text;;) {
        const char* comma = std::strchr(p, ',');
        parts.emplace_back(p, comma ? comma : p + std::strlen(p));
        if (!comma)
            break;
        p = comma + 1;
    }
    return parts;
}

bool listReady() {
    ShareScreen* screen = ActiveShareScreen();
    return screen && screen->View() && screen->View()->DocumentCount() > 0 && screen->SharePanel();
}

// Runs on the worker's thread: holds it once, inside the second file.
void holdHalfway(int percent) {
    if (percent < 0) {
        ++g_resets;
        return;
    }
    if (g_resets.load() == 1 && percent >= 40 && percent < 100 && g_heldPercent.load() < 0) {
        g_heldPercent = percent;
        WaitForSingleObject(g_release, kHoldLimitMs);
    }
}

ShareProgressDialog* progressScreen() {
    return dynamic_cast<ShareProgressDialog*>(ModuleFrame::Screen(kProgressSlot));
}

void runUpload() {
    ShareScreen* screen = ActiveShareScreen();
    ShareUploadPanel::SetSiteFile(g_parts[1].c_str());
    screen->SharePanel()->SelectPanel(kUploadPanel);
    auto* panel = dynamic_cast<ShareUploadPanel*>(screen->SharePanel()->CurrentPanel());
    if (!panel)
        return;
    SetWindowTextA(panel->AccountBox(), "ann");
    SetWindowTextA(panel->PasswordBox(), "s3cret");
    WriteScriptShot(screen->GetHwnd(), g_parts[2].c_str(), "share script");
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetJobPercentObserver(&holdHalfway);
    RunWhenReady(
        [] {
            ShareProgressDialog* dialog = progressScreen();
            return dialog && g_heldPercent.load() >= 0 && dialog->Percent() == g_heldPercent.load();
        },
        [] {
            WriteScriptShot(progressScreen()->GetHwnd(), g_parts[3].c_str(), "share script");
            SetEvent(g_release);
        },
        [] { SetEvent(g_release); });
    panel->OnCommand(kUploadCommand, 0, 0);
    SetJobPercentObserver(nullptr);
}

void runCard() {
    ShareScreen* screen = ActiveShareScreen();
    screen->SharePanel()->SelectPanel(kCardPanel);
    WriteScriptShot(screen->GetHwnd(), g_parts[1].c_str(), "share script");
}

}  // namespace

void StartShareScript() {
    const char* text = ScriptVariable("LH_TEST_SHARE_SCRIPT");
    if (!text)
        return;
    g_parts = split(text);
    if (g_parts[0] == "upload" && g_parts.size() == 4)
        RunWhenReady(listReady, runUpload);
    else if (g_parts[0] == "card" && g_parts.size() == 2)
        RunWhenReady(listReady, runCard);
    else if (g_parts[0] == "sites" && g_parts.size() == 2)
        ShareUploadPanel::SetSiteFile(g_parts[1].c_str());
}

}  // namespace share
