// Whether only the owner (the current user or root) can write a folder or
// file (LhIsFolderPrivateA).
#include "file_p.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace lh::win32;

extern "C" BOOL WINAPI LhIsFolderPrivateA(LPCSTR path) {
    auto resolved = resolvePath(path);
    if (!resolved)
        return FALSE;
    struct stat st;
    if (stat(resolved->host.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
        return FALSE;
    if (st.st_uid != getuid() && st.st_uid != 0)
        return FALSE;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 ? TRUE : FALSE;
}
