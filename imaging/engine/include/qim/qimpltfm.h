// qimpltfm: the imaging engine's platform library. Errors, page memory, the
// handle/lock heap, files, registry, dynamic libraries, the engine's strings,
// byte order, drawing primitives, rectangles and regions.
//
// Nothing here reports failure through a result: an operation that cannot do
// its job raises a structured exception (lh::win32::StructuredException) with
// one of the QERR_ codes below. Heap refusals raise the system's own
// out-of-memory code (STATUS_NO_MEMORY).
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

#define QIMPLTFM_API LH_EXPORT

// Error codes used across the engine, its plug-ins and the album cache.
#define QERR_OPEN 0x80001000u
#define QERR_CREATE 0x80001001u
#define QERR_READ 0x80001004u
#define QERR_WRITE 0x80001008u
#define QERR_DECODE 0x80002010u
#define QERR_LAYOUT 0x80002011u
#define QERR_FORMAT 0x80002012u
#define QERR_DEPTH 0x80002021u
#define QERR_FAIL 0x80004000u
#define QERR_NOMEMORY 0x80004001u
#define QERR_NOOBJECT 0x80004002u
#define QERR_EXPORT 0x80004003u
#define QERR_INTERNAL 0x80004004u
#define QERR_REGISTRY 0x80004008u
#define QERR_NOPLUGIN 0x80008000u
#define QERR_REGION 0x00004888u

// Largest buffer or block the engine allocates in one piece. Sizes computed
// from dimensions (which may come from a file) are checked against it in
// 64 bits before anything is allocated.
constexpr uint64_t QIM_MAX_ALLOC_BYTES = 0x40000000u;  // 1 GiB

// The engine's string: a u16 count, that many UTF-16 units, one u16 zero.
typedef uint16_t qimStr;
// A heap block's handle: in this layer the block's own address.
typedef void* QHANDLE;

// One found file, handed to the callback of qimFileEnum.
struct QimFileEntry {
    char name[MAX_PATH];
    uint32_t attributes;
    uint32_t sizeHigh;
    uint32_t sizeLow;
    uint32_t spare[2];
};
static_assert(sizeof(QimFileEntry) == 280);
static_assert(offsetof(QimFileEntry, attributes) == 260);
static_assert(offsetof(QimFileEntry, sizeHigh) == 264);
static_assert(offsetof(QimFileEntry, sizeLow) == 268);
static_assert(offsetof(QimFileEntry, spare) == 272);

typedef int (*QimFileEnumProc)(QimFileEntry* entry, uintptr_t user);

// A region: count, then count rectangles; rects[0] is the bounding box.
// Regions are heap blocks whose size grows with the count: reach the
// rectangles through qimRegionRects, never past count.
struct QimRegion {
    int32_t count;
    RECT first;
};
static_assert(sizeof(QimRegion) == 20);
static_assert(offsetof(QimRegion, first) == 4);
typedef QimRegion* QRGN;

inline RECT* qimRegionRects(QimRegion* r) { return &r->first; }

extern "C" {

// Errors
[[noreturn]] QIMPLTFM_API void qimThrow(uint32_t code);

// Page-granular memory, zero-filled
QIMPLTFM_API void* qimMemAlloc(uint32_t size);
QIMPLTFM_API void qimMemFree(void* p);
QIMPLTFM_API uint32_t qimMemSize(void* p);
QIMPLTFM_API void* qimMemReAlloc(void* p, uint32_t size);
QIMPLTFM_API void qimMemZero(void* p, uint32_t n);
QIMPLTFM_API void* qimMemCopy(void* dst, const void* src, uint32_t n);

// Heap (a null heap is the process heap)
QIMPLTFM_API QHANDLE qimHeapAlloc(HANDLE heap, uint32_t size);
QIMPLTFM_API int qimHeapFree(HANDLE heap, QHANDLE h);
QIMPLTFM_API uint32_t qimHeapSize(HANDLE heap, QHANDLE h);
QIMPLTFM_API QHANDLE qimHeapReAlloc(HANDLE heap, QHANDLE h, uint32_t size);
QIMPLTFM_API void* qimHeapLock(HANDLE heap, QHANDLE h);
QIMPLTFM_API void qimHeapUnlock(HANDLE heap, QHANDLE h);
QIMPLTFM_API void qimHeapUnregisterNotify(HANDLE heap, QHANDLE h);
QIMPLTFM_API int qimHeapSection(HANDLE heap, QHANDLE h);
QIMPLTFM_API int qimHeapRegisterNotify(HANDLE heap, QHANDLE h);

// Files (Windows paths; flags bit 0 read, bit 1 write, both also the share mode)
QIMPLTFM_API HANDLE qimFileOpen(const char* path, uint32_t flags);
QIMPLTFM_API HANDLE qimFileCreate(const char* path, uint32_t flags);
QIMPLTFM_API int qimFileClose(HANDLE h);
QIMPLTFM_API uint32_t qimFileRead(HANDLE h, void* buf, uint32_t n);
QIMPLTFM_API uint32_t qimFileReadEx(HANDLE h, void* buf, uint32_t n);
QIMPLTFM_API uint32_t qimFileWrite(HANDLE h, const void* buf, uint32_t n);
QIMPLTFM_API uint32_t qimFileGetPos(HANDLE h, int32_t* high);
QIMPLTFM_API uint16_t qimFileSetPos(HANDLE h, int32_t offset, uint32_t method);
QIMPLTFM_API uint32_t qimFileGetEOF(HANDLE h, int32_t* high);
QIMPLTFM_API int qimFileSetEOF(HANDLE h);
QIMPLTFM_API int qimFileDelete(const char* path);
QIMPLTFM_API void qimFileEnum(const char* pattern, QimFileEnumProc proc, uintptr_t user);

// Registry (every failure raises QERR_REGISTRY)
QIMPLTFM_API HKEY qimIniOpenKey(HKEY key, const char* subKey);
QIMPLTFM_API HKEY qimIniCreateKey(HKEY key, const char* subKey);
QIMPLTFM_API int32_t qimIniCloseKey(HKEY key);
QIMPLTFM_API int32_t qimIniDeleteKey(HKEY key, const char* subKey);
QIMPLTFM_API int32_t qimIniGetValue(HKEY key, const char* subKey, char* buf, int32_t size);
QIMPLTFM_API int32_t qimIniSetValue(HKEY key, const char* valueName, uint32_t type, const void* data, uint32_t size);

// Dynamic libraries (QERR_FAIL when a library or entry point is missing)
QIMPLTFM_API HMODULE qimCompOpen(const char* path);
QIMPLTFM_API void* qimCompProc(HMODULE module, const qimStr* name);
QIMPLTFM_API int qimCompClose(HMODULE module);

// Drawing on a device context (each answers the system call's result)
struct QimBlockInfo;
QIMPLTFM_API HGDIOBJ qimDrawSetForeColor(HDC dc, COLORREF colour);
QIMPLTFM_API int qimDrawSetMixMode(HDC dc, int mode);
QIMPLTFM_API int qimDrawSetPattern(HDC dc, int pattern);
QIMPLTFM_API int qimDrawBlock(HDC dc, QimBlockInfo* block);
QIMPLTFM_API int qimDrawBlockEx(HDC dc, QimBlockInfo* block, int32_t width, int32_t height);
QIMPLTFM_API int qimDrawRect(HDC dc, const RECT* r);
QIMPLTFM_API int qimDrawPolyline(HDC dc, const POINT* pts, int n);
QIMPLTFM_API int qimDrawPolyBezier(HDC dc, const POINT* pts, int n);
QIMPLTFM_API int qimDrawPolygon(HDC dc, const POINT* pts, int n);
QIMPLTFM_API int qimFillPolygon(HDC dc, const POINT* pts, int n);
QIMPLTFM_API int qimDrawEllipse(HDC dc, const RECT* r, const POINT* start, const POINT* end);
QIMPLTFM_API int qimFillRect(HDC dc, const RECT* r);
QIMPLTFM_API int qimFillRectRnd(HDC dc, const RECT* r, int32_t cornerW, int32_t cornerH);
QIMPLTFM_API int qimFillEllipse(HDC dc, const RECT* r);
QIMPLTFM_API int qimDrawRegion(HDC dc, QRGN region, int flag);

// Strings
QIMPLTFM_API QHANDLE qimCreateStr(uint16_t n);
QIMPLTFM_API uint16_t qimStrLen(const qimStr* s);
QIMPLTFM_API void qimStrCat(qimStr* dst, const qimStr* src);
QIMPLTFM_API void qimStrnCpy(qimStr* dst, const qimStr* src, int32_t index, int32_t n);
QIMPLTFM_API int32_t qimStrnCmp(const qimStr* a, const qimStr* b, int32_t index);
QIMPLTFM_API int qimStrFind(const qimStr* pattern, const qimStr* text, int32_t* pos, int reverse);
QIMPLTFM_API int32_t qimStrToNum(const qimStr* s);
QIMPLTFM_API void qimStrFromNum(qimStr* out, int32_t value);
QIMPLTFM_API char* qimStrToCStr(const qimStr* s, char* out);
QIMPLTFM_API char16_t* qimStrToCUStr(const qimStr* s, char16_t* out);
QIMPLTFM_API uint8_t* qimStrToPStr(const qimStr* s, uint8_t* out);
QIMPLTFM_API uint16_t* qimStrToPUStr(const qimStr* s, uint16_t* out);
QIMPLTFM_API qimStr* qimStrFromCStr(qimStr* out, const char* c);
QIMPLTFM_API qimStr* qimStrFromCUStr(qimStr* out, const char16_t* w);
QIMPLTFM_API qimStr* qimStrFromPStr(qimStr* out, const uint8_t* p);
QIMPLTFM_API qimStr* qimStrFromPUStr(qimStr* out, const uint16_t* pu);

// Byte order
QIMPLTFM_API uint32_t qimEndianLit16toInt(uint32_t v);
QIMPLTFM_API uint32_t qimEndianLit32toInt(uint32_t v);
QIMPLTFM_API uint32_t qimEndianBig16toInt(uint32_t v);
QIMPLTFM_API uint32_t qimEndianConvert16(uint32_t v);
QIMPLTFM_API uint32_t qimEndianBig32toInt(uint32_t v);
QIMPLTFM_API uint32_t qimEndianConvert32(uint32_t v);
QIMPLTFM_API void* MacRepackValueS(void* p);
QIMPLTFM_API void* MacRepackValueUS(void* p);
QIMPLTFM_API void* MacRepackValueL(void* p);
QIMPLTFM_API void* MacRepackValueUL(void* p);

// Rectangles (right and bottom exclusive, except for point tests)
QIMPLTFM_API RECT* qimRectOffset(RECT* r, int32_t dx, int32_t dy);
QIMPLTFM_API int qimPtInRect(const RECT* r, int32_t x, int32_t y);
QIMPLTFM_API uint32_t qimIsRectEmpty(const RECT* r);
QIMPLTFM_API int qimSetRectEmpty(RECT* r);
QIMPLTFM_API int qimIntersectRect(RECT* out, const RECT* a, const RECT* b);
QIMPLTFM_API int qimUnionRect(RECT* out, const RECT* a, const RECT* b);

// Regions
QIMPLTFM_API QRGN qimRegionCreateRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
QIMPLTFM_API void qimRegionDelete(QRGN* r);
QIMPLTFM_API QRGN qimRegionDuplicate(QRGN r);
QIMPLTFM_API int qimRegionIsEmpty(QRGN r);
QIMPLTFM_API void qimRegionGetRect(QRGN r, RECT** rects, int32_t* count);
QIMPLTFM_API void qimRegionOffset(QRGN* r, int32_t dx, int32_t dy);
QIMPLTFM_API uint32_t qimRegionIsPtInside(QRGN r, int32_t x, int32_t y);
QIMPLTFM_API void qimRegionCombine(QRGN* a, QRGN b);
QIMPLTFM_API void qimRegionSubtract(QRGN* a, QRGN* b);
QIMPLTFM_API void GetRegionAnd(QRGN* a, QRGN b);

}  // extern "C"
