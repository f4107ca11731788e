// "Hook.dll": reports folder changes made by other programs to one window.
//
// HookDirectoryChange(1, window) watches every file-system folder that the
// shell namespace lists from then on (IShellFolder::EnumObjects) and sends the
// window WM_COPYDATA (wParam 0) for each folder that appears in one of them,
// vanishes, is renamed or is moved:
//
//   dwData 5 appeared, 2 vanished: lpData the folder's path;
//   dwData 4 renamed in its folder, 3 moved to another watched folder: lpData
//   the old path, "***" and the new path; cbData the text's length + 1.
//
// A notice whose text would exceed 259 characters is not sent: cut, it would
// name another folder. Changes made by the layer's own SHFileOperationA are
// left out (the copy hook reports those). HookDirectoryChange(0, 0) stops.
// Answers 1 on success, 0 when watching cannot start.
#pragma once

#include "win32.h"

inline constexpr ULONG_PTR kHookAppeared = 5;
inline constexpr ULONG_PTR kHookVanished = 2;
inline constexpr ULONG_PTR kHookMoved = 3;
inline constexpr ULONG_PTR kHookRenamed = 4;
// The longest notice text sent, without its end mark.
inline constexpr size_t kHookMaxText = 259;

extern "C" LH_EXPORT int HookDirectoryChange(int enable, HWND window);
