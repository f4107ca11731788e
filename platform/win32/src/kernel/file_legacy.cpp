// OpenFile and _lclose over CreateFileA, and the short/long path names.
#include "file_p.h"

#include <cstring>

using namespace lh::win32;

namespace {

// Provides the old OpenFile interface on top of CreateFileA and DeleteFileA, along with path-name
// calls that return an existing path unchanged. OpenFile resolves the path first, then lets
// OF_PARSE win over OF_DELETE and both over opening. The HFILE it returns for an opened file is
// the handle's low 32 bits, which _lclose widens again to find the handle.
DWORD shareOf(UINT style) {
    // These bits form one value, not separate flags: deny-read (0x30) contains the bits of both
    // exclusive (0x10) and deny-write (0x20). The result lists what others may still do, hence
    // deny-write gives FILE_SHARE_READ.
    switch (style & 0x70u) {
    case OF_SHARE_EXCLUSIVE:
        return 0;
    case OF_SHARE_DENY_WRITE:
        return FILE_SHARE_READ;
    case OF_SHARE_DENY_READ:
        return FILE_SHARE_WRITE;
    default:  // compatibility mode and deny-none
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

HFILE failOpen(LPOFSTRUCT of, DWORD error) {
    if (of)
        of->nErrCode = static_cast<WORD>(error);
    SetLastError(error);
    return HFILE_ERROR;
}

// The path as given when it names an existing file or folder.
DWORD samePathName(LPCSTR in, LPSTR out, DWORD cch) {
    if (!in) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The failed attribute query has already set the last error.
    if (GetFileAttributesA(in) == INVALID_FILE_ATTRIBUTES)
        return 0;
    return copyOutString(in, cch, out);
}

}  // namespace

extern "C" {

HFILE WINAPI OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT uStyle) {
    if (lpReOpenBuff) {
        std::memset(lpReOpenBuff, 0, sizeof *lpReOpenBuff);
        lpReOpenBuff->cBytes = sizeof *lpReOpenBuff;
        lpReOpenBuff->fFixedDisk = 1;
    }
    auto full = fullWindowsPath(lpFileName);
    if (!full)
        return failOpen(lpReOpenBuff, GetLastError());
    // At most 127 characters pass, which leaves room for the terminator in the 128-byte
    // szPathName. The limit holds even without a buffer.
    if (full->size() >= OFS_MAXPATHNAME)
        return failOpen(lpReOpenBuff, ERROR_FILENAME_EXCED_RANGE);
    if (lpReOpenBuff)
        std::memcpy(lpReOpenBuff->szPathName, full->c_str(), full->size() + 1);
    if (uStyle & OF_PARSE)
        return 0;
    if (uStyle & OF_DELETE)
        return DeleteFileA(full->c_str()) ? 1 : failOpen(lpReOpenBuff, GetLastError());
    // The low two bits select the access; the value 3 falls through to reading.
    DWORD access = (uStyle & 3) == OF_WRITE ? GENERIC_WRITE : (uStyle & 3) == OF_READWRITE ? GENERIC_READ | GENERIC_WRITE
                                                                                          : GENERIC_READ;
    DWORD disposition = (uStyle & OF_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE h = CreateFileA(full->c_str(), access, shareOf(uStyle), nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failOpen(lpReOpenBuff, GetLastError());
    // The file is really opened, then closed again, so with OF_CREATE it is still created or
    // emptied. The 1 returned is a success mark, not a handle.
    if (uStyle & OF_EXIST) {
        handles().remove(h, HandleKind::File);
        return 1;
    }
    return static_cast<HFILE>(reinterpret_cast<uintptr_t>(h));
}

HFILE WINAPI _lclose(HFILE hFile) {
    // Going through uint32_t prevents sign extension of a negative HFILE, which would give a
    // different handle value.
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(hFile)));
    if (!handles().remove(h, HandleKind::File)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return HFILE_ERROR;
    }
    return 0;
}

DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
    return samePathName(lpszLongPath, lpszShortPath, cchBuffer);
}

DWORD WINAPI GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
    return samePathName(lpszShortPath, lpszLongPath, cchBuffer);
}

}  // extern "C"
