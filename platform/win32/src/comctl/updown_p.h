// The up-down class's registration (user_controls.cpp registers the built-in classes).
#pragma once

namespace lh::win32 {

struct WindowManager;
void registerUpDownClass(WindowManager& m);

}  // namespace lh::win32
