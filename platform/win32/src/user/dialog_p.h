// The dialog manager's interface inside the layer: dialogs built from a
// template model (dialog units, as the resource compiler writes them), the
// modal loop, and the answer hook that message boxes, dialogs and menus share.
// Areas that build their own dialogs (message boxes, common dialogs) fill a
// res::Dialog in code and hand it here.
#pragma once

#include "resource_format_p.h"
#include "win32/dialog.h"
#include "win32/headless_input.h"

#include <optional>

namespace lh::win32 {

// Creates the dialog as CreateDialogParamA does: hidden while WM_INITDIALOG
// runs, shown afterwards when the template has WS_VISIBLE. Null when the window
// or a control cannot be made (unless DS_NOFAILCREATE).
LHW32_API HWND createDialogFromModel(HINSTANCE instance, const res::Dialog& model, HWND parent, DLGPROC proc,
                                     LPARAM initParam);

// The pixels of four horizontal and eight vertical dialog units for the model's font.
LHW32_API SIZE dialogBaseUnits(const res::Dialog& model);

// Runs the dialog modally as DialogBoxParamA does, without asking the answer
// hook: the owner (the top-level window of `parent`) is disabled until
// EndDialog, the calling thread's messages go through IsDialogMessageA, and
// WM_ENTERIDLE (MSGF_DIALOGBOX) goes to the owner whenever the queue is empty.
// -1 when the dialog cannot be made.
LHW32_API INT_PTR dialogBoxFromModel(HINSTANCE instance, const res::Dialog& model, HWND parent, DLGPROC proc,
                                     LPARAM initParam);

// Converts a binary DLGTEMPLATE or DLGTEMPLATEEX into the model; nullopt when
// it is malformed. Reading stops at `limit` bytes when one is given.
LHW32_API std::optional<res::Dialog> dialogModelFromTemplate(const void* dialogTemplate, std::size_t limit = 0);

// The hook's answer to a call (nullopt when no hook is set). It runs unlocked.
std::optional<int> askAnswerHook(const headless::PromptCall& call);
// Adds the call, with its final answer, to the record.
void recordPrompt(const headless::PromptCall& call);

// Registers the "#32770" class (called with the built-in classes).
struct WindowManager;
void registerDialogClass(WindowManager& m);

}  // namespace lh::win32
