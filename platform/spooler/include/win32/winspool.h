// The print spooler: printers, their DEVMODEs, paper capabilities and driver
// information, over libcups, with the built-in "Print to PDF" printer listed
// last. Loading this library also makes CreateDCA answer printers (printer
// device contexts on cairo PDF pages, win32/print.h). Records keep Windows'
// field order with pointer-sized pointers. See docs/platform-printing.md.
#pragma once

#include "win32/base.h"
#include "win32/print.h"
#include "win32/structs.h"

#include <cstddef>

#if defined(LH_SPOOLER_BUILD)
#define LHSPL_API __attribute__((visibility("default")))
#else
#define LHSPL_API
#endif

typedef struct _PRINTER_INFO_1A {
    DWORD Flags;
    LPSTR pDescription;
    LPSTR pName;
    LPSTR pComment;
} PRINTER_INFO_1A, *LPPRINTER_INFO_1A;

typedef struct _PRINTER_INFO_2A {
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;  // the device URI; "PDF:" for "Print to PDF"
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    LPDEVMODEA pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2A, *LPPRINTER_INFO_2A;

static_assert(offsetof(PRINTER_INFO_2A, pPortName) == 3 * sizeof(void*));
static_assert(offsetof(PRINTER_INFO_2A, pDevMode) == 7 * sizeof(void*));
static_assert(offsetof(PRINTER_INFO_2A, Attributes) == 13 * sizeof(void*));
static_assert(sizeof(PRINTER_INFO_2A) == 13 * sizeof(void*) + 8 * sizeof(DWORD));

typedef struct _DRIVER_INFO_2A {
    DWORD cVersion;
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDriverPath;  // "<driver folder>\<library>"; the folder exists
    LPSTR pDataFile;
    LPSTR pConfigFile;
} DRIVER_INFO_2A, *LPDRIVER_INFO_2A;

static_assert(offsetof(DRIVER_INFO_2A, pName) == sizeof(void*));
static_assert(offsetof(DRIVER_INFO_2A, pDriverPath) == 3 * sizeof(void*));
static_assert(sizeof(DRIVER_INFO_2A) == 6 * sizeof(void*));

typedef struct _PRINTER_DEFAULTSA {
    LPSTR pDatatype;
    LPDEVMODEA pDevMode;
    DWORD DesiredAccess;
} PRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008

#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_OFFLINE 0x00000080

// DeviceCapabilitiesA.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_COLORDEVICE 32

// A paper name of DC_PAPERNAMES: 64 bytes, not terminated when the name fills them.
#define LH_PAPERNAME_SIZE 64

// Where the files of "Print to PDF" go and a printer's stand-in driver library are
// settings: values under HKEY_CURRENT_USER\<kPrintingKey> (see docs/platform-printing.md).
#define LH_PRINTING_KEY "Software\\Lumenharbor\\Printing"
#define LH_PDF_PRINTER_NAME "Print to PDF"

extern "C" {

// Level 1 or 2. With too small a buffer: FALSE, ERROR_INSUFFICIENT_BUFFER and the size in *needed.
LHSPL_API BOOL WINAPI EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                                    LPDWORD returned);
LHSPL_API BOOL WINAPI OpenPrinterA(LPCSTR name, HANDLE* printer, LPPRINTER_DEFAULTSA defaults);
LHSPL_API BOOL WINAPI ClosePrinter(HANDLE printer);
LHSPL_API BOOL WINAPI GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
LHSPL_API BOOL WINAPI GetPrinterDriverA(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                        LPDWORD needed);
// mode 0: the size of the whole DEVMODE. DM_OUT_BUFFER writes the printer's DEVMODE (merged
// with `in` under DM_IN_BUFFER) to `out`; DM_IN_PROMPT shows the properties dialog over
// `owner` first. IDOK, IDCANCEL (nothing written) or a negative value on failure.
LHSPL_API LONG WINAPI DocumentPropertiesA(HWND owner, HANDLE printer, LPSTR device, PDEVMODEA out, PDEVMODEA in,
                                          DWORD mode);
// The count of entries (and the entries, when `output` is given), or -1.
LHSPL_API int WINAPI DeviceCapabilitiesA(LPCSTR device, LPCSTR port, WORD capability, LPSTR output,
                                         const DEVMODEA* devmode);

}  // extern "C"
