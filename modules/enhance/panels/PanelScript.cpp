// A scripted choice of an option panel for the program's screenshot tests.
// LH_TEST_ENHANCE_PANEL = "INDEX[,SLIDER,VALUE]" makes the module, once a
// photo is on its canvas, choose the tool whose option panel is INDEX as a
// click on its entry does and, with SLIDER, let that slider settle at VALUE.
// Without the variable nothing happens.
#include "EnhanceControlPanel.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "support/ScriptRun.h"

#include <cstdio>
#include <string>

namespace enhance {

namespace {

struct Script {
    int index = -1;
    std::string slider;
    int value = 0;
};
Script g_script;

const ControlPanelItem* entryOf(ControlPanelXml* list, int index) {
    for (ControlPanelItem* item = list ? list->Root() : nullptr; item; item = list->NextItem(item, 1))
        if (item->level == 3 && item->lParam2 == index)
            return item;
    for (ControlPanelItem* item = list ? list->Root() : nullptr; item; item = list->NextItem(item, 1))
        if (item->level == 2 && item->lParam2 == index)
            return item;
    return nullptr;
}

// Where the panel's buttons and slider parts are on the screen, for a
// test that drives them with the pointer.
void report(EnhanceOptionPanel* option) {
    if (!option)
        return;
    auto line = [](const char* what, HWND w) {
        RECT r{};
        if (w && GetWindowRect(w, &r))
            std::fprintf(stderr, "enhance panel script: %s %d %d %d %d\n", what, int(r.left), int(r.top), int(r.right), int(r.bottom));
    };
    for (const char* button : {"apply", "seevariation", "lighten", "darken"})
        line(button, TrlFindControl(option->GetHwnd(), button));
    for (const char* slider : {"scr_op_brightness", "scr_op_contrast", "scr_op_hue", "scr_op_blur"})
        if (PanelSlider* s = option->FindSlider(slider)) {
            line((std::string(slider) + "_track").c_str(), s->bar.GetPart(kPartTrack));
            line((std::string(slider) + "_thumb").c_str(), s->bar.GetPart(kPartSlider));
        }
    std::fflush(stderr);
}

EnhanceControlPanel* readyPanel() {
    EnhanceScreen* screen = ActiveEnhanceScreen();
    EnhanceControlPanel* panel = screen ? screen->EnhancePanel() : nullptr;
    return panel && screen->EnhanceCanvas() && screen->EnhanceCanvas()->CurrentImage() ? panel : nullptr;
}

void run() {
    EnhanceControlPanel* panel = readyPanel();
    if (!panel)
        return;
    const ControlPanelItem* entry = entryOf(panel->Description(), g_script.index);
    if (!entry)
        return;
    // A tool's group opens first, as the user opens it before clicking the tool.
    if (entry->level == 3 && entry->parent && !(entry->parent->state & ControlPanelItem::kExpanded))
        panel->Command(EnhanceControlPanel::kKindRadio, entry->parent->name, 0);
    panel->Command(EnhanceControlPanel::kKindRadio, entry->name, 0);
    TrlCheckRadio(panel->GetHwnd(), entry->name);
    if (!g_script.slider.empty())
        panel->Slider(g_script.slider.c_str(), g_script.value, 3075);
    report(panel->CurrentPanel());
}

}  // namespace

void StartPanelScript() {
    const char* text = ScriptVariable("LH_TEST_ENHANCE_PANEL");
    if (!text)
        return;
    Script s;
    char slider[128] = "";
    const int fields = std::sscanf(text, "%d,%127[^,],%d", &s.index, slider, &s.value);
    if (fields < 1)
        return;
    if (fields == 3)
        s.slider = slider;
    g_script = s;
    RunWhenReady([] { return readyPanel() != nullptr; }, run);
}

}  // namespace enhance
