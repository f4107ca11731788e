// The file information dialog (dialog 1001 of the resource library) and the
// folder chooser over the shell's folder browser.
#pragma once

#include "model/PhotoList.h"
#include "win32.h"

namespace browser {

inline constexpr int kFileInfoDialog = 1001;
inline constexpr int kFileInfoFolder = 1101;
inline constexpr int kFileInfoName = 1102;
inline constexpr int kFileInfoType = 1103;
inline constexpr int kFileInfoSize = 1104;
inline constexpr int kFileInfoDate = 1105;
inline constexpr int kFileInfoDimensions = 1106;

// Runs dialog 1001 modally over `owner` for the record, the module window
// disabled meanwhile. The dialog's result: 1 OK, 0 Cancel, and 0 at once
// for a null record, an empty path, a file that is gone or a picture that
// cannot be measured. The record's file size is set from the file (its
// 32-bit field; the text shows the whole size).
INT_PTR ShowFileInfoDialog(HWND owner, ItemInfo* info);
INT_PTR CALLBACK FileInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The shell's folder browser opened at `start` (My Pictures when empty),
// offering OK only on folders that can be written. 1 with the chosen folder
// in `out` (MAX_PATH bytes); 0 when cancelled, `out` then a copy of `start`.
int ChooseFolder(HWND owner, const char* start, char* out);
int CALLBACK ChooseFolderCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data);

}  // namespace browser
