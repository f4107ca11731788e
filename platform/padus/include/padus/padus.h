// The disc-recording library "PadusDll": disc writers (the optical drives found
// on the machine, then a disc-image writer), their status, a layout of files and
// the burn. Every call works on the current writer; the library serves one
// caller thread at a time and one burn at a time (docs/platform-disc.md).
#pragma once

#include <cstdint>

#if defined(LH_PADUS_BUILD)
#define PADUS_API extern "C" __attribute__((visibility("default")))
#else
#define PADUS_API extern "C"
#endif

// Progress of a burn: percent 0..100 and the caller's context. Answering 0
// cancels the burn.
typedef int (*PadusProgressCallback)(float percent, void* context);

// Drive status (PadusGetDriveStatus).
enum : int {
    PADUS_DRIVE_NONE = 2,      // no drive at the current index, or it cannot be reached
    PADUS_DRIVE_NO_MEDIUM = 4,
    PADUS_DRIVE_READY = 5,
    PADUS_DRIVE_BUSY = 7,
};

// Disc status (PadusGetDiscStatus).
enum : int {
    PADUS_DISC_EMPTY = 0,
    PADUS_DISC_UNSUITABLE = 1,
    PADUS_DISC_APPENDABLE = 6,
    PADUS_DISC_NOT_GRABBED = 10,
    PADUS_DISC_FULL = 11,
    PADUS_DISC_BLANK = 12,
};

// The two texts handed over before a disc check (260 ANSI characters each).
struct PadusTexts {
    char caption[260];
    char text[260];
};

// Settings under HKCU\PADUS_SETTINGS_KEY:
//   "ImageFolder"  folder of the disc-image writer; absent: the pictures folder;
//                  empty: no image writer.
//   "ImageTargets" further image-file writers, file paths separated by ';'.
#define PADUS_SETTINGS_KEY "Software\\Lumenharbor\\Disc"

PADUS_API void PadusGetWriterCount(int* count);
PADUS_API int PadusSetCurrentWriter(int index);
PADUS_API void PadusRefreshWriters();
// Vendor, product and revision of the current writer (260 characters each).
PADUS_API void PadusGetWriterInfo(char* vendor, char* product, char* revision);
// The current writer's address (16 characters).
PADUS_API void PadusGetWriterText(char* address);
PADUS_API int PadusGetDriveStatus();
PADUS_API int PadusGetDiscStatus();
// 0 for every writer whose speeds can be listed.
PADUS_API int PadusGetDiscType();
// Nonzero when the disc in the current writer may be overwritten.
PADUS_API int PadusCheckSession();
// Nonzero when the current disc is blank and is taken as it is.
PADUS_API int PadusGetSessionState();
// Free space of the current writer in 2048-byte blocks.
PADUS_API uint64_t PadusGetCapacity();
PADUS_API int PadusGetSpeedCount(int reserved);
// Write speeds as multiples of the medium's base speed.
PADUS_API void PadusGetSpeedList(int* speeds, int reserved);
// index into the speed list, -1 the fastest.
PADUS_API void PadusSelectSpeed(int index, int reserved);
PADUS_API void PadusEndSession();
PADUS_API void PadusCloseDevice(int reserved);
// The flag's value at the call decides whether a disc that is not blank is overwritten.
PADUS_API void PadusSetOverwriteFlag(const int* flag);
PADUS_API void PadusSetText(const PadusTexts* texts);
PADUS_API int PadusInitialize();
PADUS_API void PadusRelease();
// Empties the layout after a burn.
PADUS_API void PadusCleanup();
PADUS_API void PadusSetProgressCallback(PadusProgressCallback callback, void* context);
// Adds the file at source (Windows or host path) as <folder>\<name> of the next
// burn; folder is "\" or a path below it such as "\Dat". 0 when the source is
// not a readable file or the name cannot be a file name.
PADUS_API int PadusAddFile(const char* source, const char* folder, const char* name, int reserved);
PADUS_API void PadusWaitReady();
// Writes the layout with the label as volume id; nonzero only when the write was good.
PADUS_API int PadusBurnDisc(const char* label, PadusProgressCallback callback, void* context);
