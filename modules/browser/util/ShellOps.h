// Shell file operations with the main window held modal, shortcuts, icons
// and window placement, as the browser's parts use them.
#pragma once

#include "support/ShellLinks.h"
#include "win32.h"

#include <atomic>

namespace browser {

// The browser frame (the module window); set by the frame when it is created.
// Browser parts post their window messages to it.
extern HWND g_BrowserFrame;

// 1 while ShellCopyFiles or ShellMoveFiles runs.
extern std::atomic<int> g_ShellOpInProgress;
// Set when a watched folder changed while a shell copy or move ran, with that
// folder's path; the folder tree's watcher sets both through
// NoteShellOpFolderChange, which may be called on any thread.
extern std::atomic<int> g_ShellOpFolderChanged;
extern char g_ShellOpChangedFolder[MAX_PATH];
void NoteShellOpFolderChange(const char* folder);

// The director's main window (null without a director).
HWND BrowserMainWindow();
// Before a shell operation (0): the main window is disabled and made topmost.
// After it (non-zero): enabled, brought to the foreground when it is not, and
// made not topmost again.
void EnableMainWindow(int enable);

// Deletes a double-zero-ended list (to the recycle bin when asked) with the
// main window held modal, restoring the focus afterwards; 1 unless aborted.
int ShellDeleteFiles(HWND window, const char* list, int toRecycleBin);
// Copies or moves a double-zero-ended list into the folder with the given
// FOF_* flags, the main window held modal. A folder change the watcher
// reported meanwhile is sent to the frame as 2038 (w 0, l = the folder)
// once, afterwards. The shell's answer.
int ShellCopyFiles(HWND window, const char* list, const char* targetFolder, unsigned flags);
int ShellMoveFiles(HWND window, const char* list, const char* targetFolder, unsigned flags);

// Writes a shell link to `target` under `fileName` (hot key 0x352); 1, or 0
// when the link cannot be made or written.
int CreateShortcut(const char* target, const char* fileName);
// The support library's: a shortcut's path replaced by its target.
using ::ResolveShortcut;
// The system image list index of the path's icon (SHGetFileInfoA with the flags).
int GetShellIconIndex(const char* path, unsigned flags);
// Moves the window to the centre of the primary screen, keeping its size.
void CenterWindowOnScreen(HWND window);

}  // namespace browser

namespace browser_testing {
// Tests stand in for the shell's file operation: owner, operation (1 move,
// 2 copy, 3 delete), double-zero-ended list, target folder, FOF_* flags and
// the user-aborted flag out; the shell's answer (0 when all went well).
using ShellFileOperationFn = int (*)(HWND owner, unsigned operation, const char* from, const char* to, unsigned flags,
                                     int* aborted);
// Null restores the shell's own.
void SetShellFileOperation(ShellFileOperationFn operation);
}  // namespace browser_testing
