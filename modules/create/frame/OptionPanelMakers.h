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
// What the host calls on a panel (the `OptionPanel` base of panels/), in this
// order of its life: the host makes it and calls `CreateScreen(host window, 0, y)`;
// then on each selection it moves it under the list (its skin height at most)
// and calls `Relayout()`, `Activate()`, `Show(SW_SHOW)`; `Show(SW_HIDE)` when
// another choice is selected. Commands 200 (`Apply`) and 201..299
// (`OnCommand`), edit and combo notices (`OnNotify`), the host's own radio
// and check notices for "tool_" names (`OnNotify` with code 3114 or 3104), the
// slider notices of "scr_op_" controls (`OnScroll`), the module messages 2107,
// 2111, 2130 (`OnMessage` with the screen window) and 2112 (`PanelOperation`)
// reach the current panel only; a canvas change reaches it as `CanvasChanged`.
#pragma once

#include "OptionPanel.h"

namespace create {

inline constexpr int kOptionPanelCount = 5;
// The screen name of option panel `index` (0..4), or null.
const char* OptionPanelScreen(int index);


using OptionPanelMaker = OptionPanel* (*)();
void RegisterOptionPanel(const char* screen, OptionPanelMaker maker);
// A new panel for the screen: its registered maker's, else a plain one.
OptionPanel* MakeOptionPanel(const char* screen);

}  // namespace create
