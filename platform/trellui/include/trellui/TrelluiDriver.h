// Driver calls of the skinned-UI library for tests and tools; the suite's own
// code never uses them.
#pragma once

#include "trellui/Trellui.h"

#include <functional>

namespace lh::trellui {

// Runs each time a modal dialog's loop starts (the dialog is shown and has
// had its 3037 notice); it may inject input or end the dialog. An empty
// function removes the hook.
using ModalLoopHook = std::function<void(HWND dialog, const char* screenName)>;
TRL_API void setModalLoopHook(ModalLoopHook hook);

// Closes every screen and drop-down and forgets every skin, so one process can run many tests.
TRL_API void resetForTests();

}  // namespace lh::trellui
