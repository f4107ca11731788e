// Enhanced and Windows metafiles: loading, playback onto a DC.
//
// Metafiles come from files and memory that strangers wrote: every record is
// read within the metafile's bytes and its own size. Records the player does
// not know are skipped; a damaged record stream ends the playback early, never
// with a read past the data. A Windows metafile is kept as it is and played by
// the same player (SetWinMetaFileBits); its header is made up from the bytes.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

typedef RECT RECTL;
typedef SIZE SIZEL;
typedef POINT POINTL;

#define ENHMETA_SIGNATURE 0x464D4520u
#define EMR_HEADER 1
#define EMR_EOF 14

// Mapping modes beyond the ones gdi.h declares.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6

typedef struct tagENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECTL rclBounds;
    RECTL rclFrame;
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZEL szlDevice;
    SIZEL szlMillimeters;
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    SIZEL szlMicrometers;
} ENHMETAHEADER, *LPENHMETAHEADER;
static_assert(sizeof(ENHMETAHEADER) == 108);
static_assert(offsetof(ENHMETAHEADER, rclFrame) == 24);
static_assert(offsetof(ENHMETAHEADER, nHandles) == 56);
static_assert(offsetof(ENHMETAHEADER, szlDevice) == 72);
static_assert(offsetof(ENHMETAHEADER, cbPixelFormat) == 88);
static_assert(offsetof(ENHMETAHEADER, szlMicrometers) == 100);

typedef struct tagMETAFILEPICT {
    LONG mm;
    LONG xExt;
    LONG yExt;
    HMETAFILE hMF;
} METAFILEPICT, *LPMETAFILEPICT;

typedef struct tagPIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR, *LPPIXELFORMATDESCRIPTOR;
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_TYPE_RGBA 0

extern "C" {

// Opens an enhanced metafile file; null (ERROR_INVALID_DATA) when it is not one.
LHW32_API HENHMETAFILE WINAPI GetEnhMetaFileA(LPCSTR path);
// An enhanced metafile from its bytes (copied).
LHW32_API HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT size, const BYTE* data);
// A Windows metafile from its bytes (copied; a leading placeable header is
// accepted). picture, when given with MM_ANISOTROPIC or MM_ISOTROPIC and
// positive extents (0.01 mm), sets the frame; otherwise the frame comes from
// the placeable box, else the metafile's own window extent, else the screen.
LHW32_API HENHMETAFILE WINAPI SetWinMetaFileBits(UINT size, const BYTE* data, HDC reference,
                                                 const METAFILEPICT* picture);
LHW32_API BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE metafile);
// Copies up to `size` bytes of the header; with a null buffer answers the header's size.
LHW32_API UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, LPENHMETAHEADER out);
// Copies up to `size` bytes of the metafile; with a null buffer answers its size.
// Windows metafiles answer 0: they are not kept as enhanced records.
LHW32_API UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE out);
// The pixel format the metafile's header carries: its size (0 when none), copied up to `size` bytes.
LHW32_API UINT WINAPI GetEnhMetaFilePixelFormat(HENHMETAFILE metafile, UINT size, PIXELFORMATDESCRIPTOR* out);
// Plays the metafile with its frame mapped onto `rect` (logical coordinates of the DC).
// The DC's state is as before afterwards.
LHW32_API BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT* rect);

// ---- playing record by record (metafile_enum.cpp) ----

typedef struct tagENHMETARECORD {
    DWORD iType;
    DWORD nSize;
    DWORD dParm[1];
} ENHMETARECORD, *LPENHMETARECORD;

typedef struct tagHANDLETABLE {
    HGDIOBJ objectHandle[1];
} HANDLETABLE, *LPHANDLETABLE;

// Called with each record in order (header and end record included); 0 ends the enumeration.
typedef int(CALLBACK* ENHMFENUMPROC)(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects,
                                     LPARAM data);

// Offers every record of the metafile, mapped onto `rect`, to `proc`, which plays the ones it
// wants with PlayEnhMetaFileRecord. Between records the DC carries the playback's state (the
// metafile's objects selected, its mapping, position, attributes, miter limit, open path), so
// the callback can read it and draw with GDI calls in the record's coordinates; what it
// changes is what later records see. The DC's own state is restored at the end. Of a Windows
// metafile only the shape records are offered, as the enhanced records that draw the same;
// its other records play between them.
LHW32_API BOOL WINAPI EnumEnhMetaFile(HDC hdc, HENHMETAFILE metafile, ENHMFENUMPROC proc, LPVOID data,
                                      const RECT* rect);
// Plays one record inside an enumeration (its DC and handle table); FALSE elsewhere or for a
// record that is too short for its own fields.
LHW32_API BOOL WINAPI PlayEnhMetaFileRecord(HDC hdc, LPHANDLETABLE table, const ENHMETARECORD* record, UINT objects);
}
