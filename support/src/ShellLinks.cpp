/*
 * Replaces the path of a shell shortcut with the path of its target, in the caller's own buffer,
 * by loading the link through COM and asking it where it points. The buffer changes only when 1 is
 * returned, and COM must already be initialised on the thread.
 */
#include "support/ShellLinks.h"

#include "win32/shelllink.h"

#include <cstring>

int ResolveShortcut(char* path) {
    if (!path || !*path)
        return 0;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))) ||
        !link)
        return 0;
    int resolved = 0;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file) {
        WCHAR wide[MAX_PATH];
        if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) > 0 && SUCCEEDED(file->Load(wide, STGM_READ))) {
            char target[MAX_PATH] = "";
            if (SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) && target[0]) {
                // The target can be longer than the path it overwrites, so the caller's buffer
                // needs room for MAX_PATH characters.
                std::strcpy(path, target);
                resolved = 1;
            }
        }
        file->Release();
    }
    link->Release();
    return resolved;
}
