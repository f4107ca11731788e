// Global, local, heap and virtual memory.
//
// Every HGLOBAL (fixed or movable) is a handle of the layer's handle table,
// so it fits a 32-bit field and a freed one is refused. Heap blocks are
// their own addresses. Virtual memory is page-granular and zero-filled.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

#include <cstring>

// GlobalAlloc / LocalAlloc flags.
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_DISCARDED 0x4000u
#define GMEM_INVALID_HANDLE 0x8000u
#define GMEM_LOCKCOUNT 0x00FFu
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LMEM_MODIFY 0x0080u
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Heap flags.
#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

// Virtual memory.
#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define MEM_FREE 0x00010000u
#define MEM_PRIVATE 0x00020000u
#define MEM_RESET 0x00080000u
#define MEM_TOP_DOWN 0x00100000u
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define PAGE_EXECUTE 0x10u
#define PAGE_EXECUTE_READ 0x20u
#define PAGE_EXECUTE_READWRITE 0x40u
#define PAGE_GUARD 0x100u

#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157L
#endif
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

typedef struct _MEMORY_BASIC_INFORMATION {
    void* BaseAddress;
    void* AllocationBase;
    DWORD AllocationProtect;
    SIZE_T RegionSize;
    DWORD State;
    DWORD Protect;
    DWORD Type;
} MEMORY_BASIC_INFORMATION, *PMEMORY_BASIC_INFORMATION;

#define CopyMemory(dest, src, n) std::memcpy((dest), (src), (n))
#define MoveMemory(dest, src, n) std::memmove((dest), (src), (n))
#define FillMemory(dest, n, fill) std::memset((dest), (fill), (n))
#define ZeroMemory(dest, n) std::memset((dest), 0, (n))

extern "C" {

// Global memory. A movable block allocated with size 0 is discarded: it has
// a handle but GlobalLock answers null. Lock counts nest; fixed blocks keep
// a lock count of 0.
LHW32_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
LHW32_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LHW32_API HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
LHW32_API LPVOID WINAPI GlobalLock(HGLOBAL mem);
LHW32_API BOOL WINAPI GlobalUnlock(HGLOBAL mem);
LHW32_API SIZE_T WINAPI GlobalSize(HGLOBAL mem);
LHW32_API UINT WINAPI GlobalFlags(HGLOBAL mem);
LHW32_API HGLOBAL WINAPI GlobalHandle(LPCVOID pointer);

// Local memory: the same blocks as global memory.
LHW32_API HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
LHW32_API HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags);
LHW32_API HLOCAL WINAPI LocalFree(HLOCAL mem);
LHW32_API LPVOID WINAPI LocalLock(HLOCAL mem);
LHW32_API BOOL WINAPI LocalUnlock(HLOCAL mem);
LHW32_API SIZE_T WINAPI LocalSize(HLOCAL mem);

// Heaps. A heap created with a maximum size refuses allocations beyond it;
// with HEAP_GENERATE_EXCEPTIONS (at creation or per call) a refusal raises
// STATUS_NO_MEMORY as lh::win32::StructuredException instead of answering null.
LHW32_API HANDLE WINAPI GetProcessHeap(void);
LHW32_API HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
LHW32_API BOOL WINAPI HeapDestroy(HANDLE heap);
LHW32_API LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LHW32_API LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
LHW32_API BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
LHW32_API SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID mem);
LHW32_API BOOL WINAPI HeapValidate(HANDLE heap, DWORD flags, LPCVOID mem);

// Virtual memory: reservations are aligned to 64 KiB, pages are 4 KiB.
LHW32_API LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
LHW32_API BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
LHW32_API BOOL WINAPI VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect);
LHW32_API SIZE_T WINAPI VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length);

// Whether the range is not fully mapped readable / writable in this process.
LHW32_API BOOL WINAPI IsBadReadPtr(const void* pointer, UINT_PTR bytes);
LHW32_API BOOL WINAPI IsBadWritePtr(LPVOID pointer, UINT_PTR bytes);
}
