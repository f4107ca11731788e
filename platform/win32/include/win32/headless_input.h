// The headless display's driver API: input injected as if a person used the
// mouse and keyboard, and the answer hook of message boxes, help calls and
// beeps, with the record of every call. Tests and tools use it; the suite's
// own code never does.
//
// Injected input is queued to the thread of the window it goes to (the window
// with the mouse capture or the one under the pointer; the focus window for
// keys) and turns into window messages when that thread retrieves it, as on
// Windows: hit-testing, WM_SETCURSOR, WM_MOUSEACTIVATE and activation, hooks,
// double clicks on the layer's clock.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

#include <functional>
#include <string>
#include <vector>

namespace lh::win32::headless {

enum class MouseButton { Left, Right, Middle };

// The pointer moves to (x, y) in screen coordinates (kept inside ClipCursor's rectangle and the screen).
LHW32_API void mouseMove(int x, int y);
LHW32_API void mouseDown(MouseButton button = MouseButton::Left);
LHW32_API void mouseUp(MouseButton button = MouseButton::Left);
// Move to (x, y), then press or release.
LHW32_API void mouseDown(int x, int y, MouseButton button = MouseButton::Left);
LHW32_API void mouseUp(int x, int y, MouseButton button = MouseButton::Left);
// Move, press and release.
LHW32_API void click(int x, int y, MouseButton button = MouseButton::Left);
// One wheel step is WHEEL_DELTA (120); positive turns away from the user.
LHW32_API void mouseWheel(int delta);

// Virtual-key codes (VK_*, 'A'..'Z', '0'..'9').
LHW32_API void keyDown(UINT vk);
LHW32_API void keyUp(UINT vk);
LHW32_API void keyPress(UINT vk);
// A character with no key behind it (WM_CHAR to the focus window).
LHW32_API void typeChar(unsigned char ch);
// Releases every key and button that is held (without messages); tests call it to start clean.
LHW32_API void resetInputState();

// What MessageBoxA, MessageBeep, WinHelpA, the modal dialogs (DialogBoxParamA
// and friends) and the pop-up menus (TrackPopupMenu, TrackPopupMenuEx) were asked.
enum class PromptKind { MessageBox, Beep, Help, Dialog, Menu };

struct PromptCall {
    PromptKind kind = PromptKind::MessageBox;
    HWND owner = nullptr;  // the owner window; a menu's window
    // Message box text; help file for WinHelpA; a dialog's template ("#1001" or
    // its name, "" for an in-memory template); a menu's items, one per line.
    std::string text;
    std::string caption;  // message box or dialog caption
    UINT flags = 0;       // MB_* flags, the beep type, the help command, TPM_* flags
    ULONG_PTR data = 0;   // WinHelpA's data, a dialog's init parameter, the HMENU
    int answer = 0;       // what the call answered
};

// The answer that shows the message box, dialog or menu for real, to be driven
// by injected input (for dialogs and menus 0 does the same).
inline constexpr int kShowPrompt = -1;

// Answers a message box (an ID* value; 0 means "the default button"), a help
// call (nonzero for success), a modal dialog (what DialogBoxParamA answers,
// without creating it) or a pop-up menu (the command id chosen: an id that no
// enabled item of the menu carries closes it with nothing chosen). Beeps are
// only recorded.
using AnswerHook = std::function<int(const PromptCall&)>;

// Sets the process's answer hook (an empty function removes it). Without a
// hook a message box answers its default button on the headless display and
// shows a real box on X11, help calls succeed, and dialogs and menus are shown.
LHW32_API void setAnswerHook(AnswerHook hook);
// Every call so far, oldest first.
LHW32_API std::vector<PromptCall> promptCalls();
LHW32_API void clearPromptCalls();

}  // namespace lh::win32::headless

// ---- file drops ----
namespace lh::win32::headless {

// Drops files (Windows paths) at (x, y) in screen coordinates, as a file
// manager would: the window under the point that accepts files, or its nearest
// accepting ancestor, gets WM_DROPFILES posted. Answers that window, or null.
LHW32_API HWND dropFiles(int x, int y, const std::vector<std::string>& windowsPaths);

}  // namespace lh::win32::headless
