/*
 * Finds the address book library through its registry key and loads it once. A failed step ends
 * the constructor early with both members still null, so callers must test them before use.
 */
#include "AddressBookLibrary.h"

#include "util/PathTests.h"

namespace browser {

AddressBookLibrary::AddressBookLibrary() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\WAB\\DLLPath", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char path[MAX_PATH] = "";
    DWORD size = sizeof path;
    DWORD type = 0;
    LONG read = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return;
    // A registry string may be stored without its terminator, so one is forced before the text is
    // read as a path.
    path[MAX_PATH - 1] = '\0';
    if (!PathHasDrive(path) || path[2] != '\\')
        return;
    module_ = LoadLibraryA(path);
    if (module_)
        open_ = GetProcAddress(module_, "WABOpen");
}

AddressBookLibrary::~AddressBookLibrary() {
    if (module_)
        FreeLibrary(module_);
}

}  // namespace browser
