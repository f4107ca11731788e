// Files over the platform's file calls: synchronous handles, reads that raise
// on failure, and folder listing through the find-first search.
#include "qim/qimpltfm.h"
#include "win32/file.h"
#include "win32/sync.h"

#include <cstring>

namespace {

// Wraps the system's file calls so that failures to open, create, read, write or seek are raised
// instead of returned. Handles from open or create belong to the caller, who passes them to the
// other calls and finally closes them. Closing, deleting and setting the end hand back the
// system's own result.
DWORD accessOf(uint32_t flags) { return (flags & 1 ? GENERIC_READ : 0) | (flags & 2 ? GENERIC_WRITE : 0); }

}  // namespace

extern "C" {

HANDLE qimFileOpen(const char* path, uint32_t flags) {
    // The same two bits serve as share mode, where 1 is read and 2 is write: a file opened for
    // reading only lets others read but not write.
    HANDLE h = CreateFileA(path, accessOf(flags), flags & 3, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        qimThrow(QERR_OPEN);
    return h;
}

HANDLE qimFileCreate(const char* path, uint32_t flags) {
    // CREATE_NEW fails when the file exists, so existing contents are not overwritten.
    HANDLE h = CreateFileA(path, accessOf(flags), flags & 3, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        qimThrow(QERR_CREATE);
    return h;
}

int qimFileClose(HANDLE h) { return CloseHandle(h); }

uint32_t qimFileRead(HANDLE h, void* buf, uint32_t n) {
    DWORD got = 0;
    if (!ReadFile(h, buf, n, &got, nullptr))
        qimThrow(QERR_READ);
    // May be less than n at the end of the file; qimFileReadEx turns that into a failure.
    return got;
}

uint32_t qimFileReadEx(HANDLE h, void* buf, uint32_t n) {
    if (qimFileRead(h, buf, n) != n)
        qimThrow(QERR_READ);
    return n;
}

uint32_t qimFileWrite(HANDLE h, const void* buf, uint32_t n) {
    DWORD put = 0;
    // A short write (a full disk) loses data just as a failed one does.
    if (!WriteFile(h, buf, n, &put, nullptr) || put != n)
        qimThrow(QERR_WRITE);
    return put;
}

uint32_t qimFileGetPos(HANDLE h, int32_t* high) {
    if (!high) {
        DWORD pos = SetFilePointer(h, 0, nullptr, FILE_CURRENT);
        // Without the high half, a position that does not fit in 32 bits cannot be reported and is
        // raised.
        if (pos == INVALID_SET_FILE_POINTER)
            qimThrow(QERR_OPEN);
        return pos;
    }
    *high = 0;
    // 0xFFFFFFFF is also a valid low half, so only the last error tells failure apart; a stale one
    // must be cleared first.
    SetLastError(NO_ERROR);
    DWORD pos = SetFilePointer(h, 0, reinterpret_cast<PLONG>(high), FILE_CURRENT);
    if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        qimThrow(QERR_OPEN);
    return pos;
}

uint16_t qimFileSetPos(HANDLE h, int32_t offset, uint32_t method) {
    SetLastError(NO_ERROR);
    DWORD pos = SetFilePointer(h, offset, nullptr, method);
    if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        qimThrow(QERR_OPEN);
    return 0;
}

uint32_t qimFileGetEOF(HANDLE h, int32_t* high) {
    DWORD hi = 0;
    SetLastError(NO_ERROR);
    DWORD size = GetFileSize(h, &hi);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        qimThrow(QERR_OPEN);
    if (high)
        *high = int32_t(hi);
    return size;
}

int qimFileSetEOF(HANDLE h) { return SetEndOfFile(h); }

int qimFileDelete(const char* path) { return path ? DeleteFileA(path) : 0; }

void qimFileEnum(const char* pattern, QimFileEnumProc proc, uintptr_t user) {
    if (!pattern || !proc)
        return;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA(pattern, &fd);
    if (find == INVALID_HANDLE_VALUE)
        return;
    QimFileEntry entry;
    // The callback may throw, and the search handle must be closed on that path too. A zero answer
    // from it ends the listing early.
    try {
        do {
            std::memset(&entry, 0, sizeof entry);
            std::memcpy(entry.name, fd.cFileName, sizeof entry.name);
            entry.name[MAX_PATH - 1] = 0;
            entry.attributes = fd.dwFileAttributes;
            entry.sizeHigh = fd.nFileSizeHigh;
            entry.sizeLow = fd.nFileSizeLow;
            if (!proc(&entry, user))
                break;
        } while (FindNextFileA(find, &fd));
    } catch (...) {
        FindClose(find);
        throw;
    }
    FindClose(find);
}

}  // extern "C"
