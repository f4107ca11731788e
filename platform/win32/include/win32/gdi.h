// Device contexts, bitmaps and DIB sections, blits, pens, brushes, shapes,
// regions, palettes, fonts and text, icons. Also the rectangle helpers.
//
// Calls fail as their Windows counterparts do: FALSE, 0, NULL or
// GDI_ERROR/CLR_INVALID for invalid handles, null pointers and impossible
// sizes. Text is UTF-8 (the ANSI code page).
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

// ---- constants --------------------------------------------------------------

#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
// The cast through LONG_PTR widens -1 to pointer size, which sets all 64 bits. GDI_ERROR has just
// the low 32 set, so the two don't compare equal in a handle.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
// Memory DCs have a type of their own; a check for "is this a DC" has to accept both OBJ_DC and
// this value.
#define OBJ_MEMDC 10

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
// The stock indices skip 9, so a loop from WHITE_BRUSH to DC_PEN meets one number with no name
// here.
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// Stock brush that paints in the colour set with SetDCBrushColor, so changing colours needs no new
// brush object; DC_PEN pairs with SetDCPenColor in the same way.
#define DC_BRUSH 18
#define DC_PEN 19

// Raster operations (ROP3 codes).
#define SRCCOPY 0x00CC0020u
// Bits 16 to 23 are the truth table of the operation, found by applying it to pattern 0xF0, source
// 0xCC and destination 0xAA. SRCPAINT is 0xCC | 0xAA = 0xEE, SRCAND is 0xCC & 0xAA = 0x88, and
// PATPAINT is 0xF0 | 0x33 | 0xAA = 0xFB, where 0x33 is the inverted source.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// This flag and CAPTUREBLT sit above the operation byte and are or-ed to a code. Mask them off
// before comparing: 0x40CC0020 & 0x00FFFFFF is SRCCOPY again.
#define NOMIRRORBITMAP 0x80000000u
#define CAPTUREBLT 0x40000000u

// ROP2 (SetROP2).
#define R2_BLACK 1
// A code less one is a four-bit truth table, with the pen as 1100 and the destination as 1010.
// R2_MASKPEN: 9 - 1 = 1000, pen and destination; R2_XORPEN: 7 - 1 = 0110; R2_COPYPEN: 13 - 1 =
// 1100, the pen alone. No code is 0, which leaves 0 free as the failure answer of SetROP2.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Background modes, fill modes, stretch modes, mapping modes.
#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
// The mode families reuse the same small numbers: 1 is TRANSPARENT, ALTERNATE, BLACKONWHITE and
// MM_TEXT. They are plain macros, so the compiler won't notice a mode passed to the wrong setter.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE
#define MM_TEXT 1
#define MM_ANISOTROPIC 8
#define MM_ISOTROPIC 7

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F

// Brushes.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Regions.
#define ERROR 0
// An empty region is a success and non-zero; failure is ERROR, 0. Code that wants to know whether
// anything is left must compare with NULLREGION instead of testing for zero.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// DIBs.
#define DIB_RGB_COLORS 0
// The colour table then holds WORD indices into the DC's selected palette in place of RGBQUADs, so
// 256 entries take 512 bytes, not 1024.
#define DIB_PAL_COLORS 1
// Without this flag CreateDIBitmap leaves the new bitmap's pixels unset and doesn't use its bits
// and info arguments for them.
#define CBM_INIT 0x04L

// GetDeviceCaps.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define DT_RASDISPLAY 1
#define RC_BITBLT 1
#define RC_BITMAP64 8
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// Fonts.
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// The family fills the high nibble of lfPitchAndFamily and the pitch the low bits: FF_MODERN |
// FIXED_PITCH is 0x31.
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)
// Reads backwards: in tmPitchAndFamily a set bit means the widths vary, a clear bit a fixed-pitch
// font. FIXED_PITCH has the same value but the opposite sense, and belongs to LOGFONTA.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TRUETYPE_FONTTYPE 0x0004
#define RASTER_FONTTYPE 0x0001

// Text alignment and ExtTextOut options.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit, as TA_BASELINE (24) contains TA_BOTTOM (8). Mask the horizontal part
// with TA_CENTER and the vertical part with TA_BASELINE, then compare for equality.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// DrawText.
#define DT_TOP 0x00000000
// Zero, like DT_TOP: these are what holds when no other alignment bit is set, and can't be tested
// for with &.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// Edges (DrawEdge).
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
// An edge is one outer and one inner line. Both raised give 5, both sunken 0x0A; mixing them gives
// the groove of EDGE_ETCHED (6) or the ridge of EDGE_BUMP (9).
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_ADJUST 0x2000

// Icons.
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003

// Built-in icons (LoadIconA with a null instance).
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
// These names are small integers carried in a pointer. They may be passed as a name but not read
// as a string.
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_ERROR IDI_HAND
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_INFORMATION IDI_ASTERISK
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)

// Palettes.
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// The high byte of a COLORREF tells how to read the rest: 2 asks for the nearest match in the DC's
// palette, 1 (PALETTEINDEX) for an entry by number. PALETTERGB(255, 0, 0) is 0x020000FF, since red
// is the low byte.
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
// The WORD cast keeps an oversized or negative index out of the type byte: 0x10005 is cut to 5 and
// gives 0x01000005.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))

// ---- structures ---------------------------------------------------------------

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Step from row to row by this, not by the pixel width, because rows are padded. In a DIB they
    // end on 4-byte boundaries: 3 pixels of 24 bits are 9 bytes, stored as 12.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    // Points at the pixels of a DIB section; for other bitmaps GetObjectA has no address to give,
    // and the field is null.
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

// Begins with a BITMAP, so GetObjectA can fill either structure for a DIB section. Asking for the
// full size and checking the returned count tells a DIB section from an ordinary bitmap.
typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION;

typedef struct tagLOGPEN {
    UINT lopnStyle;
    // A POINT, but just x is the width; y is unused. It still counts towards the size: 4 + 8 + 4 =
    // 16.
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Its meaning follows lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN. It
    // is pointer-sized so that the handle fits.
    ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

typedef struct tagLOGFONTA {
    // Negative asks for a character height, positive for a cell height that includes internal
    // leading, 0 for a default. A point size converts as -(points * LOGPIXELSY / 72): 9 points at
    // 96 dpi give -12.
    LONG lfHeight;
    LONG lfWidth;
    // In tenths of a degree, counter-clockwise: 900 makes the text run upwards.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The 32 bytes include the zero, leaving 31 for the name. A UTF-8 name can spend several bytes
    // on one character, so count bytes when cutting it.
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
static_assert(sizeof(LOGFONTA) == 60);
static_assert(offsetof(LOGFONTA, lfFaceName) == 28);

typedef struct tagTEXTMETRICA {
    // Ascent plus descent: 13 + 3 gives 16. The distance between lines of text is this plus
    // tmExternalLeading.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA, *LPTEXTMETRICA;

typedef struct tagABC {
    // The advance of a character is abcA + abcB + abcC. The outer two may be negative where a
    // glyph reaches beyond its cell: -1 + 9 + 1 = 9. abcB is unsigned, so cast it before comparing
    // a sum with a negative number.
    int abcA;
    UINT abcB;
    int abcC;
} ABC, *LPABC;

typedef struct tagENUMLOGFONTEXA {
    // Being first, it has the same address as the whole record; that lets an enumeration callback,
    // which is handed a LOGFONTA pointer, cast it to reach the full name and style.
    LOGFONTA elfLogFont;
    BYTE elfFullName[64];
    BYTE elfStyle[LF_FACESIZE];
    BYTE elfScript[LF_FACESIZE];
} ENUMLOGFONTEXA, *LPENUMLOGFONTEXA;
typedef TEXTMETRICA NEWTEXTMETRICA;
// The enumeration goes on while the callback returns non-zero and stops at 0; the enumerating call
// then answers the last value returned.
typedef int(CALLBACK* FONTENUMPROCA)(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM);

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    // First of palNumEntries entries; the caller allocates the rest behind it. 256 entries need
    // sizeof(LOGPALETTE) + 255 * 4 = 8 + 1020 = 1028 bytes.
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;

typedef struct _RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
} RGNDATAHEADER;
typedef struct _RGNDATA {
    RGNDATAHEADER rdh;
    // Start of nCount RECTs of 16 bytes. Three rectangles need 32 + 48 = 80 bytes; sizeof(RGNDATA)
    // is 36 because of this member and its padding, so size buffers from the header, not from the
    // whole struct.
    char Buffer[1];
} RGNDATA, *LPRGNDATA;
#define RDH_RECTANGLES 1

typedef struct _ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    // When hbmColor is null the mask is twice the icon's height, with the AND mask in the upper
    // half and the XOR mask in the lower: a 32 by 32 icon has a 32 by 64 mask.
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

typedef struct tagDRAWTEXTPARAMS {
    // The caller sets this to sizeof(DRAWTEXTPARAMS) before the call; uiLengthDrawn is the one
    // field that comes back.
    UINT cbSize;
    int iTabLength;
    int iLeftMargin;
    int iRightMargin;
    UINT uiLengthDrawn;
} DRAWTEXTPARAMS, *LPDRAWTEXTPARAMS;

typedef struct _BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    // With AC_SRC_ALPHA the source colours must already be multiplied by their alpha: full red at
    // alpha 128 is stored as 128, not 255. SourceConstantAlpha scales on top of that, and 255
    // leaves the per-pixel alpha unchanged.
    BYTE AlphaFormat;
} BLENDFUNCTION;
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

// Four LONGs and two WORDs make 20 bytes; four of padding put the 8-byte pointer at 24, which
// gives 32.
static_assert(sizeof(BITMAP) == 32);
static_assert(sizeof(LOGPEN) == 16);
static_assert(sizeof(PALETTEENTRY) == 4);

extern "C" {

// ---- device contexts ------------------------------------------------------------
LHW32_API HDC WINAPI CreateCompatibleDC(HDC hdc);
LHW32_API HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
LHW32_API BOOL WINAPI DeleteDC(HDC hdc);
// Answers the object it replaces. Keep that and select it back before deleting the new one, since
// an object should not be deleted while a DC holds it. For a region the answer is a region type
// such as SIMPLEREGION, not a handle.
LHW32_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ obj);
LHW32_API BOOL WINAPI DeleteObject(HGDIOBJ obj);
LHW32_API HGDIOBJ WINAPI GetStockObject(int index);
// With a null out it answers the size needed, which is how a caller sizes the buffer for records
// of varying length such as EXTLOGPEN.
LHW32_API int WINAPI GetObjectA(HGDIOBJ obj, int size, LPVOID out);
LHW32_API DWORD WINAPI GetObjectType(HGDIOBJ obj);
LHW32_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
LHW32_API int WINAPI GetDeviceCaps(HDC hdc, int index);
LHW32_API int WINAPI SaveDC(HDC hdc);
// A positive number is one that SaveDC answered; a negative one counts back from the top, so -1
// undoes the latest save. Restoring an older state also drops the ones saved after it.
LHW32_API BOOL WINAPI RestoreDC(HDC hdc, int saved);
LHW32_API int WINAPI SetMapMode(HDC hdc, int mode);
LHW32_API int WINAPI GetMapMode(HDC hdc);
LHW32_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
LHW32_API BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT out);
LHW32_API BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
LHW32_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
LHW32_API BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT out);
LHW32_API BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
LHW32_API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old);
LHW32_API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old);
// In the mapping modes with extents each axis goes through (logical - window origin) * viewport
// extent / window extent + viewport origin. With window origin 10, extents 200 over 100 and
// viewport origin 0, x = 60 becomes 100. DPtoLP runs the same mapping backwards.
LHW32_API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT pts, int count);
LHW32_API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT pts, int count);
LHW32_API BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old);
LHW32_API BOOL WINAPI GetDCOrgEx(HDC hdc, LPPOINT out);
// Call this before touching the pixels of a DIB section through their pointer, so that drawing
// still queued has reached them.
LHW32_API BOOL WINAPI GdiFlush(void);

// ---- attributes -------------------------------------------------------------------
LHW32_API int WINAPI SetROP2(HDC hdc, int mode);
LHW32_API int WINAPI GetROP2(HDC hdc);
LHW32_API int WINAPI SetBkMode(HDC hdc, int mode);
LHW32_API int WINAPI GetBkMode(HDC hdc);
LHW32_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF colour);
LHW32_API COLORREF WINAPI GetBkColor(HDC hdc);
LHW32_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF colour);
LHW32_API COLORREF WINAPI GetTextColor(HDC hdc);
LHW32_API int WINAPI SetPolyFillMode(HDC hdc, int mode);
LHW32_API int WINAPI GetPolyFillMode(HDC hdc);
LHW32_API int WINAPI SetStretchBltMode(HDC hdc, int mode);
LHW32_API int WINAPI GetStretchBltMode(HDC hdc);
LHW32_API COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF colour);
LHW32_API COLORREF WINAPI GetDCBrushColor(HDC hdc);
LHW32_API COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF colour);
LHW32_API UINT WINAPI SetTextAlign(HDC hdc, UINT align);
LHW32_API UINT WINAPI GetTextAlign(HDC hdc);
LHW32_API int WINAPI SetTextCharacterExtra(HDC hdc, int extra);
LHW32_API int WINAPI GetTextCharacterExtra(HDC hdc);

// ---- bitmaps ------------------------------------------------------------------------
LHW32_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height);
LHW32_API HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// The pixels behind bits belong to the bitmap and go away with DeleteObject, unless they lie in a
// section that the caller supplied. A positive height in info stores the bottom row first, a
// negative one the top row first.
LHW32_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                          DWORD offset);
LHW32_API HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                        const BITMAPINFO* info, UINT usage);
// With null bits it fills in the header and copies no pixels; a second call with a buffer of the
// size found then fetches them. The bitmap must not be selected into a DC meanwhile.
LHW32_API int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                               UINT usage);
LHW32_API int WINAPI SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                               const BITMAPINFO* info, UINT usage);
LHW32_API int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                                   int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                                   DWORD rop);
LHW32_API int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                                       UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                                       UINT usage);
LHW32_API LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
LHW32_API LONG WINAPI SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
// Works on the DIB section selected into the DC, so select the bitmap first; that is why it takes
// no bitmap handle.
LHW32_API UINT WINAPI GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colours);
LHW32_API UINT WINAPI SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colours);
LHW32_API BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
LHW32_API BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                                 int srcWidth, int srcHeight, DWORD rop);
// There is no source here, so rop must not depend on one: PATCOPY, PATINVERT, DSTINVERT, BLACKNESS
// and WHITENESS qualify, SRCCOPY doesn't.
LHW32_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
LHW32_API BOOL WINAPI TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                                     int srcWidth, int srcHeight, UINT transparent);
LHW32_API BOOL WINAPI AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                                 int srcWidth, int srcHeight, BLENDFUNCTION blend);
// CLR_INVALID marks a point outside the clip region or a bad DC. It can't be mistaken for a pixel,
// as an RGB colour has a zero high byte.
LHW32_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
LHW32_API COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF colour);
LHW32_API BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF colour);

// ---- pens and brushes -------------------------------------------------------------------
LHW32_API HPEN WINAPI CreatePen(int style, int width, COLORREF colour);
LHW32_API HPEN WINAPI CreatePenIndirect(const LOGPEN* pen);
LHW32_API HBRUSH WINAPI CreateSolidBrush(COLORREF colour);
LHW32_API HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF colour);
LHW32_API HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);
LHW32_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);

// ---- shapes ---------------------------------------------------------------------------------
LHW32_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old);
LHW32_API BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT out);
// The end point itself is not drawn: from (0,0) to (5,0) a one-pixel pen paints x = 0 to 4. The
// current position still moves to the end, so the next line starts with the pixel left out.
LHW32_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
LHW32_API BOOL WINAPI Polyline(HDC hdc, const POINT* pts, int count);
LHW32_API BOOL WINAPI PolylineTo(HDC hdc, const POINT* pts, DWORD count);
// Needs one start point and three more for each curve: two curves take 7 points. PolyBezierTo
// starts at the current position and takes 6 for the same two.
LHW32_API BOOL WINAPI PolyBezier(HDC hdc, const POINT* pts, DWORD count);
LHW32_API BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* pts, DWORD count);
LHW32_API BOOL WINAPI Polygon(HDC hdc, const POINT* pts, int count);
// pts holds the polygons end to end, and counts splits them: {3, 4} reads seven points. Nothing
// else tells the call how long pts is.
LHW32_API BOOL WINAPI PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polygons);
LHW32_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
LHW32_API BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
LHW32_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
LHW32_API BOOL WINAPI Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                          int yEnd);
LHW32_API BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                          int yEnd);
LHW32_API BOOL WINAPI Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                            int yEnd);
LHW32_API int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
LHW32_API int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
LHW32_API BOOL WINAPI InvertRect(HDC hdc, const RECT* rect);
// Drawn by XOR, so a second call with the same rectangle removes it. Calls must come in pairs, or
// a stray frame remains.
LHW32_API BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect);
// rect is not const because BF_ADJUST shrinks it to the area inside the edges, ready for drawing
// the content.
LHW32_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags);

// ---- regions and clipping -------------------------------------------------------------------
LHW32_API HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
LHW32_API HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
LHW32_API HRGN WINAPI CreateEllipticRgn(int left, int top, int right, int bottom);
LHW32_API HRGN WINAPI CreateEllipticRgnIndirect(const RECT* rect);
LHW32_API HRGN WINAPI CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
LHW32_API HRGN WINAPI CreatePolygonRgn(const POINT* pts, int count, int fillMode);
LHW32_API HRGN WINAPI CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polygons, int fillMode);
// dest must be an existing region, whose old content is replaced; it may be one of the sources.
// RGN_DIFF takes src2 away from src1, so their order matters, and RGN_COPY doesn't use src2.
LHW32_API int WINAPI CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
LHW32_API int WINAPI OffsetRgn(HRGN rgn, int dx, int dy);
LHW32_API BOOL WINAPI PtInRegion(HRGN rgn, int x, int y);
LHW32_API BOOL WINAPI RectInRegion(HRGN rgn, const RECT* rect);
LHW32_API BOOL WINAPI EqualRgn(HRGN a, HRGN b);
LHW32_API int WINAPI GetRgnBox(HRGN rgn, LPRECT out);
LHW32_API BOOL WINAPI SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
LHW32_API DWORD WINAPI GetRegionData(HRGN rgn, DWORD size, LPRGNDATA data);
LHW32_API HRGN WINAPI ExtCreateRegion(const void* xform, DWORD size, const RGNDATA* data);
LHW32_API BOOL WINAPI FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
LHW32_API BOOL WINAPI PaintRgn(HDC hdc, HRGN rgn);
LHW32_API BOOL WINAPI FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height);
LHW32_API BOOL WINAPI InvertRgn(HDC hdc, HRGN rgn);
// The DC takes a copy, so the caller keeps the region and still has to delete it. A null region
// removes the clipping.
LHW32_API int WINAPI SelectClipRgn(HDC hdc, HRGN rgn);
LHW32_API int WINAPI ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode);
LHW32_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
LHW32_API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
LHW32_API int WINAPI OffsetClipRgn(HDC hdc, int dx, int dy);
LHW32_API int WINAPI GetClipBox(HDC hdc, LPRECT out);
// Answers 1 when a clip region was copied to out, 0 when the DC has none and -1 on failure; these
// are not the region types that GetClipBox gives.
LHW32_API int WINAPI GetClipRgn(HDC hdc, HRGN out);
LHW32_API BOOL WINAPI PtVisible(HDC hdc, int x, int y);

// ---- palettes ------------------------------------------------------------------------------------
LHW32_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
LHW32_API HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
// Comes after SelectPalette on the same DC; selecting alone doesn't map the palette's entries to
// the device.
LHW32_API UINT WINAPI RealizePalette(HDC hdc);
LHW32_API UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY out);
LHW32_API UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
LHW32_API UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
LHW32_API COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF colour);

// ---- fonts and text ---------------------------------------------------------------------------------
LHW32_API HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font);
LHW32_API HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                   DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                   DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
LHW32_API BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
LHW32_API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length);
LHW32_API BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                                  const INT* dx);
LHW32_API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length,
                                  const INT* dx);
// With DT_CALCRECT nothing is drawn: rect is resized to fit the text, which is why it isn't const.
// The usual order is one call to measure and a second, without the flag, to draw.
LHW32_API int WINAPI DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format);
// text is writable because DT_MODIFYSTRING stores the shortened string with its ellipsis in it.
// The buffer then needs room beyond the text, and a string literal must not be passed.
LHW32_API int WINAPI DrawTextExA(HDC hdc, LPSTR text, int length, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params);
LHW32_API BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE out);
LHW32_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, LPSIZE out);
LHW32_API BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR text, int length, LPSIZE out);
// dx receives running totals, not single widths, and fit how much of the text stays within
// maxExtent. For characters 20 wide and a limit of 50, fit is 2 and dx starts 20, 40.
LHW32_API BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR text, int length, int maxExtent, LPINT fit, LPINT dx,
                                            LPSIZE out);
LHW32_API BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA out);
LHW32_API int WINAPI GetTextFaceA(HDC hdc, int size, LPSTR out);
// Both ends count, so out needs last - first + 1 elements: 26 for 65 to 90.
LHW32_API BOOL WINAPI GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT out);
LHW32_API BOOL WINAPI GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT out);
LHW32_API BOOL WINAPI GetCharABCWidthsA(HDC hdc, UINT first, UINT last, LPABC out);
LHW32_API int WINAPI EnumFontFamiliesExA(HDC hdc, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM param, DWORD flags);
LHW32_API int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR family, FONTENUMPROCA proc, LPARAM param);
LHW32_API int WINAPI AddFontResourceA(LPCSTR file);

// ---- icons ------------------------------------------------------------------------------------------
LHW32_API BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step,
                                 HBRUSH flickerFree, UINT flags);
LHW32_API BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon);
LHW32_API BOOL WINAPI DestroyIcon(HICON icon);
LHW32_API HICON WINAPI CreateIconIndirect(PICONINFO info);
// The two bitmaps in out are copies made for the caller, who deletes both; the icon keeps its own.
LHW32_API BOOL WINAPI GetIconInfo(HICON icon, PICONINFO out);
LHW32_API HICON WINAPI ExtractAssociatedIconA(HINSTANCE instance, LPSTR path, LPWORD index);
// Icons and bitmaps from a module's resources; a null instance with an IDI_* name gives a built-in icon.
LHW32_API HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
LHW32_API HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);

// ---- rectangles ------------------------------------------------------------------------------------
LHW32_API BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
LHW32_API BOOL WINAPI SetRectEmpty(LPRECT rect);
LHW32_API BOOL WINAPI CopyRect(LPRECT dest, const RECT* src);
LHW32_API BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
LHW32_API BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
// Rectangles exclude their right and bottom edges, so 0 to 10 and 10 to 20 touch without
// overlapping: the call answers FALSE and empties dest.
LHW32_API BOOL WINAPI IntersectRect(LPRECT dest, const RECT* a, const RECT* b);
LHW32_API BOOL WINAPI UnionRect(LPRECT dest, const RECT* a, const RECT* b);
// The result has to be a rectangle, so something is removed just when b covers a completely in one
// direction. Taking the right half off works; cutting out a corner leaves a as it was.
LHW32_API BOOL WINAPI SubtractRect(LPRECT dest, const RECT* a, const RECT* b);
LHW32_API BOOL WINAPI EqualRect(const RECT* a, const RECT* b);
LHW32_API BOOL WINAPI IsRectEmpty(const RECT* rect);
// Left and top are inside, right and bottom outside: in a rectangle from 0 to 10, x = 9 hits and x
// = 10 doesn't. Neighbouring rectangles therefore don't both claim a point.
LHW32_API BOOL WINAPI PtInRect(const RECT* rect, POINT pt);
}

// These macros replace the bare word everywhere after this header, including class members named
// GetObject or DrawText. Code that declares such a member and code that calls it must agree on
// whether the header is included.
#define GetObject GetObjectA
#define CreateFontIndirect CreateFontIndirectA
#define TextOut TextOutA
#define ExtTextOut ExtTextOutA
#define DrawText DrawTextA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextMetrics GetTextMetricsA
#define LOGFONT LOGFONTA
#define TEXTMETRIC TEXTMETRICA

// ---- LoadImageA (icon.cpp) ----

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
// A shared icon stays with the system; the caller must not destroy it, unlike one loaded without
// this flag.
#define LR_SHARED 0x00008000

extern "C" {

// IMAGE_ICON from an ".ico" file (LR_LOADFROMFILE; the entry nearest cx, 32 when 0) or
// from the module's resources (as LoadIconA), IMAGE_BITMAP from the resources (as
// LoadBitmapA). Null for a file that is no readable icon file; other kinds are not
// supported (ERROR_NOT_SUPPORTED).
LHW32_API HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);

}  // extern "C"

// ---- paths, world transforms, extended pens (gdi_path.cpp, gdi_xform.cpp) ----------------------
//
// A path bracket (BeginPath .. EndPath) records the shapes drawn meanwhile instead of drawing
// them; GetPath answers its points in logical coordinates with ellipses and arcs as Béziers.
// FillPath, StrokePath, StrokeAndFillPath and PathToRegion use the ended path and discard it.

#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
// Equals PT_LINETO | PT_BEZIERTO, so strip PT_CLOSEFIGURE and compare for equality rather than
// testing bits. 0x03 is a line that also closes its figure; PT_BEZIERTO points come in threes, two
// controls and an end.
#define PT_MOVETO 0x06

#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

// Pens made by ExtCreatePen report this type, so a check for OBJ_PEN alone misses them. Their
// GetObjectA record is an EXTLOGPEN, not a LOGPEN.
#define OBJ_EXTPEN 11
#ifndef ERROR_CAN_NOT_COMPLETE
#define ERROR_CAN_NOT_COMPLETE 1003L
#endif

#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
// A pen style packs four fields, each with its own mask. 0x00012201 is PS_GEOMETRIC,
// PS_JOIN_MITER, PS_ENDCAP_FLAT and PS_DASH; the round cap and join are zero and can be recognised
// just by masking.
#define PS_TYPE_MASK 0x000F0000

// Points are mapped as x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. With
// eM11 = 2, eM21 = 0 and eDx = 10, x = 5 gives 20.
typedef struct tagXFORM {
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
} XFORM, *LPXFORM;
static_assert(sizeof(XFORM) == 24);

typedef struct tagEXTLOGPEN {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    ULONG_PTR elpHatch;
    DWORD elpNumEntries;
    // First of elpNumEntries dash and gap lengths. Three entries need 28 + 12 = 40 bytes, more
    // than sizeof(EXTLOGPEN), so ask GetObjectA for the size first.
    DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;
static_assert(offsetof(EXTLOGPEN, elpHatch) == 16);
static_assert(offsetof(EXTLOGPEN, elpStyleEntry) == 28);

extern "C" {

LHW32_API BOOL WINAPI BeginPath(HDC hdc);
LHW32_API BOOL WINAPI EndPath(HDC hdc);
LHW32_API BOOL WINAPI AbortPath(HDC hdc);
// Joins the last point to the figure's start with the pen's join. A LineTo back to the start would
// leave two end caps there instead. It belongs inside the bracket, before EndPath.
LHW32_API BOOL WINAPI CloseFigure(HDC hdc);
// With count 0 answers the number of points; -1 when the buffer is too small or no ended path.
LHW32_API int WINAPI GetPath(HDC hdc, LPPOINT pts, LPBYTE types, int count);
LHW32_API BOOL WINAPI FillPath(HDC hdc);
LHW32_API BOOL WINAPI StrokePath(HDC hdc);
// Not the same as FillPath followed by StrokePath: the first of those discards the path, and the
// second would find none.
LHW32_API BOOL WINAPI StrokeAndFillPath(HDC hdc);
LHW32_API HRGN WINAPI PathToRegion(HDC hdc);
LHW32_API BOOL WINAPI PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polylines);
LHW32_API BOOL WINAPI ArcTo(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                            int yEnd);
// Angles are in degrees, counter-clockwise from the x axis. A line from the current position to
// the start of the arc is drawn first, and the position ends at the arc's end.
LHW32_API BOOL WINAPI AngleArc(HDC hdc, int x, int y, DWORD radius, FLOAT startAngle, FLOAT sweepAngle);
LHW32_API BOOL WINAPI PolyDraw(HDC hdc, const POINT* pts, const BYTE* types, int count);
// Geometric pens (any width, a brush's colour or hatch, end caps, joins, dashes) and
// cosmetic ones (one pixel). GetObjectA answers the EXTLOGPEN, 0 when the buffer is smaller.
LHW32_API HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                                   const DWORD* styles);
// Limits how far a mitred corner may reach, as the ratio of the miter's length to the pen's width;
// a sharper corner is drawn bevelled.
LHW32_API BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, PFLOAT old);
LHW32_API BOOL WINAPI GetMiterLimit(HDC hdc, PFLOAT out);
LHW32_API BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE out);
LHW32_API BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE out);
// World transforms apply in GM_ADVANCED only; a DC goes back to GM_COMPATIBLE only with an
// identity transform. Transforms that cannot be inverted or hold non-finite values are refused.
LHW32_API int WINAPI SetGraphicsMode(HDC hdc, int mode);
LHW32_API int WINAPI GetGraphicsMode(HDC hdc);
// Call SetGraphicsMode with GM_ADVANCED first. To leave that mode later, set the identity here or
// through MWT_IDENTITY beforehand.
LHW32_API BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* xform);
// MWT_LEFTMULTIPLY applies xform before the current transform, MWT_RIGHTMULTIPLY after it. With a
// current shift of 10 and an xform that doubles, x = 5 becomes 5 * 2 + 10 = 20 on the left and (5
// + 10) * 2 = 30 on the right. MWT_IDENTITY resets the transform and doesn't use xform.
LHW32_API BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode);
LHW32_API BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM out);

}  // extern "C"
