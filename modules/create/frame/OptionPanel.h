// The option panels the create module's option host shows under its list of
// choices, one per index: 0 "cr_paintopt", 1 "cr_frame", 2 "cr_effect",
// 3 "cr_clipart", 4 "cr_text".
//
// A panel is made the first time its choice is selected. Its maker comes from
// the registration for its screen name; a screen without one gets a plain
// `OptionPanel` of that screen (an empty skin panel). To plug a panel in:
//
//     class EffectPanel : public create::OptionPanel { ... };
//     create::RegisterOptionPanel("cr_effect", [] () -> create::OptionPanel* { return new EffectPanel(); });
//
// once before the option host makes the panel (from the module's entry, next
// to `InstallCreateFrame()`, or in a test's set-up). A later registration for
// the same name replaces the earlier one; a null maker removes it.
//
// What the host calls on a panel, in this order of its life: the host makes
// it and calls `CreateScreen(host window, x, y)`; then on each selection
// `PanelHeight()`, `Place(rect)`, `Reset(0, 0)`, `Show(SW_SHOW)`; `Show(SW_HIDE)`
// when another choice is selected. Commands 200 (`Apply`) and 201..299
// (`OnCommand`), edit and combo notices (`OnNotify`), the host's own radio
// and check notices for "tool_" names (`OnNotify` with code 3114 or 3104), the
// slider notices of "scr_op_" controls (`OnControlNotify`) and the module
// messages 2107, 2111, 2130 (`OnPanelMessage`) and 2112 (`OnDocumentChanged`)
// reach the current panel only.
#pragma once

#include "support/SkinScreen.h"

namespace create {

inline constexpr int kOptionPanelCount = 5;
// The screen name of option panel `index` (0..4), or null.
const char* OptionPanelScreen(int index);

class OptionPanel : public SkinPanel {
public:
    explicit OptionPanel(const char* screen) : SkinPanel(screen) {}

    // Command 200 of the host's list: apply the panel's choice.
    virtual int Apply() { return 0; }
    // A slider notice of the panel's "scr_op_" controls (3074, 3075, 3078).
    virtual int OnControlNotify(UINT /*code*/, const char* /*name*/, LPARAM /*value*/) { return 0; }
    // The height the panel wants inside the host (its skin height by default).
    virtual int PanelHeight();
    // Places the panel in `rect` (the host's client coordinates).
    virtual void Place(const RECT& rect) { MoveTo(&rect, 1); }
    // The panel becomes current: it starts from its defaults.
    virtual void Reset(int /*a*/, int /*b*/) {}
    // The canvas's current photo changed (2112).
    virtual void OnDocumentChanged() {}
    // The canvas changed something the panel shows (it reads the canvas again).
    virtual void OnCanvasChanged() {}
    // Module messages for the current panel (2107, 2111, 2130): (screen window, message, w, l).
    virtual int OnPanelMessage(HWND /*screen*/, UINT /*message*/, WPARAM /*w*/, LPARAM /*l*/) { return 0; }
};

using OptionPanelMaker = OptionPanel* (*)();
void RegisterOptionPanel(const char* screen, OptionPanelMaker maker);
// A new panel for the screen: its registered maker's, else a plain one.
OptionPanel* MakeOptionPanel(const char* screen);

}  // namespace create
