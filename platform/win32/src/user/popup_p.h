// Pop-up menus inside the layer (popup_menu.cpp).
#pragma once

namespace lh::win32 {

struct WindowManager;
// Registers the menu window class "#32768" (called with the built-in classes).
void registerPopupMenuClass(WindowManager& m);

}  // namespace lh::win32
