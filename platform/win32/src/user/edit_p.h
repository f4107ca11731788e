// The "Edit" control's hook point for cut, copy and paste. Until the system
// clipboard exists the control keeps its text in a process-wide buffer; the
// clipboard installs its own pair of functions here.
#pragma once

#include <string>

namespace lh::win32 {

struct EditClipboard {
    bool (*put)(const std::string& text) = nullptr;  // true when taken
    bool (*get)(std::string& text) = nullptr;        // false when it holds no text
};

// Installs the pair (nulls restore the built-in buffer).
void setEditClipboard(const EditClipboard& hooks);

struct WindowManager;
void registerEditClass(WindowManager& m);

}  // namespace lh::win32
