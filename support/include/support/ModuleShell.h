// The module shell's services that the support library calls back into: the
// module's resource library (strings, fonts, instance), the host program's
// skin image, the progress hook of long bitmap operations, and the module-wide
// values the shell sets at start-up (text offset, hint anchor, layout file
// path, main window).
//
// Every module links its own copy of this state. The module wires the shell to
// the framework by giving it a sender for shared-object messages; without one
// the host's objects are taken as absent.
#pragma once

#include "win32.h"

#include <cstdarg>

// A dialog procedure of a resource library's dialog template.
using ResDialogProc = DLGPROC;

class ResLibrary {
public:
    // The seven entries a resource library exports, in this order.
    static constexpr int kEntryCount = 7;
    static const char* const kEntryNames[kEntryCount];
    // The photo book's library answers three more, looked up alongside.
    static constexpr int kExtraCount = 3;
    static const char* const kExtraNames[kExtraCount];
    // Which entries make a binding whole: the seven, the photo book's nine
    // (the seven and the extras, less "ResLogFont"), or the calendar's seven
    // (the seven less "ResLogFont", with "ResUIFontName").
    enum class Binding { Seven, PhotoBook, Calendar };

    // The module's resource library; null until the module sets or loads it.
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE Instance();
    // Loads the library at `path` (an absolute path), looks up its entries
    // and runs VerifyExports for the binding; 0, with no library kept, when it
    // cannot be loaded (a handle below 32 counts as a failure). A library
    // loaded before is freed first.
    static int Load(const char* path, Binding binding = Binding::Seven);
    // Frees a library that Load loaded and forgets the entries.
    static void Unload();
    // 1 when the binding's entries were all found; otherwise sends WM_CLOSE
    // to the module's main window (only when that window exists) and answers 0.
    static int VerifyExports(Binding binding = Binding::Seven);
    // Entry `index` of kEntryNames, or null.
    static FARPROC Entry(int index);
    // Entry `index` of kExtraNames, or null.
    static FARPROC ExtraEntry(int index);
    // "ResUIFontName"'s face name; "" without the entry.
    static const char* UIFontName();
    // "ResDragPhotoFontRatio"'s answer; 1 without the entry.
    static float DragPhotoFontRatio();
    // String `id` into the buffer; its length, 0 when missing.
    static int LoadString(int id, char* buffer, int size);
    // Fills `out` through the library's exported "ResLogFont" (font by index);
    // 0 when the library or the entry point is missing.
    static int GetLogFont(LOGFONTA* out, int index);
    // Menu, cursor and icon by number from the library; null without one. The
    // caller destroys the menu.
    static HMENU LoadMenu(int id);
    static HCURSOR LoadCursor(int id);
    static HICON LoadIcon(int id);
    // The dialog template `id` of the library, run modally (DialogBoxParamA);
    // -1 without a library or when it cannot run.
    static INT_PTR DialogBoxParam(int id, HWND owner, ResDialogProc procedure, LPARAM parameter);
    // Strings `textId` and `captionId` (up to 1024 bytes each) in a message
    // box of `style`, the owner disabled while it shows; the button pressed.
    static int MessageBox(int textId, HWND owner, int captionId, UINT style);
    // String `textId` taken as a printf format of the arguments (the result
    // cut at 1024 bytes), in a message box captioned by string `captionId`;
    // the owner stays enabled. The button pressed.
    static int MessageBoxV(int textId, HWND owner, int captionId, UINT style, va_list arguments);
    static int MessageBoxF(int textId, HWND owner, int captionId, UINT style, ...);
    // MessageBox with string 51 as caption and the exclamation icon.
    static int WarnBox(int textId, HWND owner);
};

// The resource library's font entry point: fills the record and answers it.
typedef LOGFONTA* (*ResLogFontFn)(LOGFONTA* out, int index);

// Sends a message to a shared object: object number, message, sub-code, first
// and second parameter; answers the object's result.
typedef long (*SharedObjectSender)(long object, unsigned long message, unsigned long subCode, long w, long l);
void SetSharedObjectSender(SharedObjectSender sender);
// The installed sender's answer, or the framework's "not handled" value
// (0x6E746578) without a sender.
long SendToSharedObject(long object, unsigned long message, unsigned long subCode, long w, long l);

inline constexpr long kNotHandled = 0x6E746578;

// The host program's skin image (object 8, message 1, sub-code 5); null when
// the host has none.
HBITMAP GetHostSkinHandle();

// Progress of long bitmap operations: percent done and a text ("Processing").
typedef void (*ModuleProgressHook)(int percent, const char* text);
// The create module's hook: does nothing.
void NoOperation(int percent, const char* text);
// The module's hook (NoOperation unless the module sets another); null restores it.
void SetModuleProgressHook(ModuleProgressHook hook);
void ReportModuleProgress(int percent, const char* text);

// Vertical adjustment of composite button captions, read from the host's
// object 10 (message 0x80000001, sub-code 5) by LoadModuleTextOffset.
int GetModuleTextOffset();
void SetModuleTextOffset(int offset);
// Asks the host; the offset stays as it is when the host does not answer.
void LoadModuleTextOffset();

// The control a hint explains, in screen coordinates.
const RECT* GetHintAnchorRect();
void SetHintAnchorRect(const RECT* rect);

// The module file's folder followed by the module's skin file
// ("UI_Create\udf_Create.ui" in the create module).
const char* GetModuleLayoutPath();
void SetModuleLayoutPath(const char* path);
// Builds the layout path from the module folder and the skin file name.
void SetModuleLayoutFile(const char* skinFile);

// Owner of the support library's message boxes.
HWND GetModuleMainWindow();
void SetModuleMainWindow(HWND window);

// Start of the user interface: opens "ui.ufz" in the button folder, fills the
// skin image and state tables from it and closes it again. Answers what
// SkinImageTable::LoadAll answers.
int LoadModuleSkinTables();
// After the host reports a change of skin style: asks object 8 (message 2,
// sub-code 6) for the four-character style, sets the image table's style flag
// (0 for "flat", else 1) and frees the tables' images so that they are read
// and built again.
void OnHostSkinStyleChanged();
