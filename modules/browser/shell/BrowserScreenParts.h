// The panels of the main screen come from makers registered by their skin
// screen name ("bs_treeview", "bs_dowhat", "bs_acquireoption",
// "bs_importfilestatus", "bs_internetfilestatus", "bs_thumbtitle",
// "bs_toolbar", "bs_camera"). A panel whose maker is not registered is not
// made; one whose window cannot be created stays without one. The screen
// skips both in its layout and repainting, so a panel plugs in by
// registering its maker and nothing else changes.
#pragma once

#include "BrowserSkinScreen.h"

namespace browser {

typedef SkinPanel* (*PanelMaker)(const char* screenName);

// Registers (or, with null, removes) the maker of a panel screen.
void SetPanelMaker(const char* screenName, PanelMaker maker);
// A new panel object of that screen (not yet created), or null without a maker.
SkinPanel* MakePanel(const char* screenName);

}  // namespace browser
