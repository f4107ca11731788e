// A scripted effect run for the program's screenshot tests. The variable
// LH_TEST_CREATE_EFFECT = "CODE[,LEVEL[,HOLD,SHOTFILE]]" makes the module,
// once a photo is on its canvas, choose the effects panel, pick the album
// item of effect CODE and preview it at LEVEL. With HOLD the worker is held
// at its first rise after HOLD % while SHOTFILE (a host path) is written
// with the progress dialog up, then let go. Without the variable nothing
// happens.
#include "CreateDialogs.h"
#include "CreateEffects.h"
#include "CreateScript.h"
#include "EffectRunner.h"
#include "EffectsPanel.h"
#include "support/ScriptRun.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

namespace create {

namespace {

constexpr int kEffectsChoice = 2;

struct Script {
    int code = -1;
    int level = EffectsPanel::kDefaultLevel;
    int hold = -1;
    std::string shot;
};
Script g_script;
std::atomic<int> g_heldAt{0};
std::atomic<bool> g_holding{false};
HANDLE g_release = nullptr;

void holdWorker(int percent) {
    if (!g_heldAt.load()) {
        if (percent >= g_script.hold)
            g_heldAt = percent;
        return;
    }
    // The hook runs before a rise is posted: holding at the next rise keeps
    // the bar at the one shown.
    if (!g_holding.exchange(true))
        WaitForSingleObject(g_release, 30000);
}

void CALLBACK shootWhileHeld(HWND, UINT, UINT_PTR id, DWORD) {
    auto* dialog = dynamic_cast<ProgressDialog*>(ModuleFrame::Screen(kProgressSlot));
    if (!dialog || !g_holding.load() || dialog->Percent() < g_heldAt.load())
        return;
    KillTimer(nullptr, id);
    WriteScriptShot(dialog->GetHwnd(), g_script.shot.c_str(), "effect script");
    SetEvent(g_release);
}

int indexOf(const EffectsPanel& panel, int code) {
    for (int i = 0; i < panel.Album().Count(); ++i) {
        char name[MAX_PATH] = "";
        panel.Album().GetItemName(i, name);
        if (ParseEffectCode(name) == code)
            return i;
    }
    return -1;
}

void run(CreateScreen* screen) {
    DoWhatPanel* host = screen->ControlPanel();
    if (!ChooseListEntry(host, kEffectsChoice))
        return;
    auto* panel = dynamic_cast<EffectsPanel*>(host->CurrentPanel());
    const int index = panel ? indexOf(*panel, g_script.code) : -1;
    if (index < 0)
        return;
    panel->Grid()->ScrollToRow(std::min(index / 2, EffectsPanel::ScrollRangeFor(panel->Album().Count())));
    panel->Grid()->SelectItem(index, 1);
    if (g_script.hold >= 0) {
        g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        SetEffectProgressHook(&holdWorker);
        SetTimer(nullptr, 0, 20, shootWhileHeld);
    }
    panel->OnMessage(screen->GetHwnd(), kMsgEffectItemClicked, 0, index);
    SetEffectProgressHook(nullptr);
    if (g_script.level != EffectsPanel::kDefaultLevel)
        panel->OnScroll(3075, "scr_op_intentisy", g_script.level);
}

}  // namespace

void StartEffectScript() {
    const char* text = ScriptVariable("LH_TEST_CREATE_EFFECT");
    if (!text)
        return;
    char shot[1024] = "";
    Script s;
    const int fields = std::sscanf(text, "%d,%d,%d,%1023s", &s.code, &s.level, &s.hold, shot);
    if (fields < 1)
        return;
    if (fields < 4)
        s.hold = -1;
    s.shot = shot;
    g_script = s;
    WhenCreateReady(run);
}

}  // namespace create
