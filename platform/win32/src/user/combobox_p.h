// The combo-box class's registration (user_controls.cpp registers the built-in classes).
#pragma once

namespace lh::win32 {

struct WindowManager;
void registerComboBoxClass(WindowManager& m);

}  // namespace lh::win32
