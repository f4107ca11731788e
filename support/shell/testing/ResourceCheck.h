// Checks of a module's resource library against the ids its code uses:
// strings present, menus with their entry ids, dialogs with their controls,
// cursors that load.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32.h"

namespace shell_test {

// The library beside the test program, loaded by its file name.
inline HINSTANCE LoadBeside(const char* name) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* slash = std::strrchr(path, '\\');
    lstrcpynA(slash ? slash + 1 : path, name, MAX_PATH - int((slash ? slash + 1 : path) - path));
    return LoadLibraryA(path);
}

inline std::string StringOf(HINSTANCE library, int id) {
    char text[1024] = "";
    LoadStringA(library, static_cast<UINT>(id), text, sizeof text);
    return text;
}

// The entry ids of a menu's first drop-down, 0 for a separator.
inline std::vector<UINT> MenuEntries(HINSTANCE library, int id) {
    std::vector<UINT> ids;
    HMENU menu = LoadMenuA(library, MAKEINTRESOURCEA(id));
    HMENU drop = menu ? GetSubMenu(menu, 0) : nullptr;
    for (int i = 0; drop && i < GetMenuItemCount(drop); ++i)
        ids.push_back(GetMenuItemID(drop, i));
    if (menu)
        DestroyMenu(menu);
    return ids;
}

inline INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// 1 when the dialog can be made from its template and has the control.
inline bool DialogHasControl(HINSTANCE library, int id, int control) {
    HWND dialog = CreateDialogParamA(library, MAKEINTRESOURCEA(id), nullptr, &QuietDialog, 0);
    bool found = dialog && GetDlgItem(dialog, control);
    if (dialog)
        DestroyWindow(dialog);
    return found;
}

}  // namespace shell_test
