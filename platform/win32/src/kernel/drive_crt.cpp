// _getdrive and _chdrive over the current directory and the drive table.
#include "crt/direct.h"
#include "win32.h"

#include <cerrno>

int _getdrive(void) {
    char folder[MAX_PATH] = "";
    DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    if (length < 2 || length >= MAX_PATH || folder[1] != ':')
        return 0;
    char letter = folder[0];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
}

int _chdrive(int drive) {
    if (drive < 1 || drive > 26) {
        errno = EACCES;
        return -1;
    }
    if (_getdrive() == drive)
        return 0;
    // Entering the root fails for a letter without a drive and for a drive
    // whose folder is not there (no medium).
    const char root[4] = {static_cast<char>('A' + drive - 1), ':', '\\', '\0'};
    if (!SetCurrentDirectoryA(root)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}
