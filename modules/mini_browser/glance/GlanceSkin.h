// The mini browser's skin: the 20-row event table that routes the panes'
// notices to the panel, and the loading of "ui_Glance\udf_Glance.ui".
#pragma once

#include "trellui/Trellui.h"

#include <string>

namespace glance {

inline constexpr int kEventRows = 20;
const TrlEventRow* GlanceEventTable();

// The skin folder under the library's folder ("...\ui_Glance\").
std::string SkinFolder();
// The panes' layout file, "ui_Glance\udf_Glance.ui" beside the library.
std::string PanelLayoutPath();
// Loads the layout and image files of the panes' skin; 1 on success, which
// PanelSkinLoaded answers from then on.
int PanelSkinLoaded();
int LoadPanelSkin();
// Forgets that the skin was loaded, as the library's unload does.
void ForgetPanelSkin();
// Fills the panes' image table from "UI_Glance\BUTTON\Default\ui.ufz" and
// draws entry 57 with the host's text offset; 1 on success.
int LoadImageTable(long textOffset);
inline constexpr int kImageTreeTab = 49;
inline constexpr int kImageAlbumTab = 50;
inline constexpr int kImageClose = 27;
inline constexpr int kImageAutoHide = 43;
inline constexpr int kImageDrives = 57;

inline constexpr const char* kAlbumScreen = "mb_minialbum";
inline constexpr const char* kTreeScreen = "mb_treeview";

}  // namespace glance
