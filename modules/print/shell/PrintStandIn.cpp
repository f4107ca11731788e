// The stand-in main screen of the print window.
#include "PrintStandIn.h"

#include "PrintIds.h"

#include "support/AppShell.h"

namespace print {

namespace {

std::vector<std::string> g_projects;
std::vector<std::string> g_photos;
std::vector<unsigned> g_messages;
std::vector<int> g_commands;

constexpr int32_t kMenuGreyed = 2;

std::string textOf(LPARAM l) { return l ? reinterpret_cast<const char*>(l) : ""; }

class StandInScreen : public SkinDialog {
public:
    explicit StandInScreen(const char* name) : SkinDialog(name) {}

    // An answer of 0 ends the window message there; anything else lets the
    // default procedure run.
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg >= 2024 && msg <= 2523)
            g_messages.push_back(msg);
        switch (msg) {
        case kPwLeftOffset:
            return 0;
        case kPwItemState:
            if (auto* state = reinterpret_cast<int32_t*>(lParam))
                *state = kMenuGreyed;
            return 1;
        case kPwItemCommand:
            g_commands.push_back(static_cast<int>(wParam));
            return 1;
        case kPwOpenProject:
            g_projects.push_back(textOf(lParam));
            return 1;
        case kPwAddPhoto:
            g_photos.push_back(textOf(lParam));
            return 1;
        case kPwAllowLeave:
        case kPwCloseLayout:
            return 1;
        case kPwSkinBackground:
            if (GetHwnd())
                InvalidateRect(GetHwnd(), nullptr, TRUE);
            return 1;
        default:
            return msg >= 2024 && msg <= 2523 ? 0 : SkinDialog::OnMessage(hwnd, msg, wParam, lParam);
        }
    }
};

// Dialog screens are plain skin dialogs until the print frame has its own.
SkinScreen* makeScreen(int slot, const char* name) {
    return slot == 0 ? new StandInScreen(name) : new SkinDialog(name);
}

}  // namespace

void InstallPrintStandIn() {
    g_projects.clear();
    g_photos.clear();
    g_messages.clear();
    g_commands.clear();
    ModuleFrame::SetScreenMaker(&makeScreen);
    ModuleFrame::SetScreenAnswersMessages(1);
}

void RemovePrintStandIn() {
    ModuleFrame::SetScreenMaker(nullptr);
    ModuleFrame::SetScreenAnswersMessages(0);
}

const std::vector<std::string>& StandInProjects() { return g_projects; }
const std::vector<std::string>& StandInPhotos() { return g_photos; }
const std::vector<unsigned>& StandInMessages() { return g_messages; }
const std::vector<int>& StandInCommands() { return g_commands; }

}  // namespace print
