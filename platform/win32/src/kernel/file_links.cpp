// Whether a path names a symbolic link (LhIsSymbolicLinkA).
#include "file_p.h"

#include <sys/stat.h>

using namespace lh::win32;

extern "C" BOOL WINAPI LhIsSymbolicLinkA(LPCSTR path) {
    auto resolved = resolvePath(path);
    if (!resolved)
        return FALSE;
    struct stat st;
    return lstat(resolved->host.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? TRUE : FALSE;
}
