// Device-change broadcasts: what WM_DEVICECHANGE carries when a removable
// volume arrives or goes (wParam DBT_*, lParam a DEV_BROADCAST_HDR record).
#pragma once

#include "win32/base.h"

#define DBT_DEVICEARRIVAL 0x8000u
#define DBT_DEVICEQUERYREMOVE 0x8001u
#define DBT_DEVICEQUERYREMOVEFAILED 0x8002u
#define DBT_DEVICEREMOVEPENDING 0x8003u
#define DBT_DEVICEREMOVECOMPLETE 0x8004u
#define DBT_DEVICETYPESPECIFIC 0x8005u

#define DBT_DEVTYP_OEM 0x00000000u
#define DBT_DEVTYP_VOLUME 0x00000002u
#define DBT_DEVTYP_PORT 0x00000003u

// dbcv_flags: media in a drive (a card or a disc) rather than the drive itself.
#define DBTF_MEDIA 0x0001u
#define DBTF_NET 0x0002u

typedef struct _DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
} DEV_BROADCAST_HDR, *PDEV_BROADCAST_HDR;
static_assert(sizeof(DEV_BROADCAST_HDR) == 12);

typedef struct _DEV_BROADCAST_VOLUME {
    DWORD dbcv_size;
    DWORD dbcv_devicetype;
    DWORD dbcv_reserved;
    DWORD dbcv_unitmask;  // bit 0 A:, bit 3 D:, ...
    WORD dbcv_flags;
} DEV_BROADCAST_VOLUME, *PDEV_BROADCAST_VOLUME;
static_assert(sizeof(DEV_BROADCAST_VOLUME) == 20);
static_assert(offsetof(DEV_BROADCAST_VOLUME, dbcv_unitmask) == 12);
static_assert(offsetof(DEV_BROADCAST_VOLUME, dbcv_flags) == 16);

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001u
#define FILE_CASE_PRESERVED_NAMES 0x00000002u
#define FILE_UNICODE_ON_DISK 0x00000004u
#define FILE_READ_ONLY_VOLUME 0x00080000u

extern "C" {

// The volume of a drive root ("D:\"): its label (removable volumes: the file
// system's label, else the name of their mount folder; other drives: empty),
// a serial number, 255 as the longest name, the flags above and the file
// system's name ("FAT32", "NTFS", "CDFS", "UDF", "EXT4", ...).
LHW32_API BOOL WINAPI GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                            LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                                            LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                                            DWORD nFileSystemNameSize);

}  // extern "C"
