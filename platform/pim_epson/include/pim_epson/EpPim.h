// The print-matching correction library ("EPPIM2") as the suite calls it.
//
// A photo is opened, its print-matching kind read, and its pixel lines
// written in and read back corrected. Status codes: 0 and 2..7 succeed, 1
// succeeds without print-matching data, anything else fails (negative).
// This library's correction is the identity on RGB lines and a YCC to RGB
// conversion on YCC lines (input announced by EpPimQuery 601).
#pragma once

#include <cstdint>

#define EPPIM_API extern "C" __attribute__((visibility("default")))

enum : int {
    kEpPimOk = 0,
    kEpPimNoData = 1,
    kEpPimErrorFile = -1001,
    kEpPimErrorHandle = -1003,
    kEpPimErrorState = -1005,
    kEpPimErrorNoLine = -1007,
    kEpPimErrorBuffer = -1009,
};

enum : int {
    kEpPimQueryYcc = 601,
    kEpPimQueryRgb = 602,
    // What EpPimQuery 601 answers before the input: the library takes lines.
    kEpPimReady = 4,
};

// The line record of EpPimBeginCorrection and EpPimBeginOutput: the caller
// names the line count and the pixels per line; the library may lower the
// count.
struct EpPimLines {
    int32_t lines;
    int32_t width;
};

struct EpPimInfo {
    int32_t kind;  // 2, 4 or 6 with print-matching data; 0 without
    int32_t version;
};

typedef void* EpPimHandle;

EPPIM_API int EpPimOpenImage(const char* path, EpPimHandle* handle);
EPPIM_API int EpPimCloseImage(EpPimHandle handle);
EPPIM_API int EpPimQuery(EpPimHandle handle, int what);
EPPIM_API int EpPimBeginCorrection(EpPimHandle handle, EpPimLines* lines, int quality);
EPPIM_API int EpPimWriteLine(EpPimHandle handle, const uint8_t* line);
EPPIM_API int EpPimEndInput(EpPimHandle handle);
EPPIM_API int EpPimBeginOutput(EpPimHandle handle, EpPimLines* lines, int quality);
// Lines ready after input line `line` (or an error).
EPPIM_API int EpPimReadLineCount(EpPimHandle handle, int line);
EPPIM_API int EpPimGetLine(EpPimHandle handle, uint8_t* row);
EPPIM_API int EpPimEndOutput(EpPimHandle handle);
EPPIM_API int EpPimGetInfo(EpPimHandle handle, EpPimInfo* info);
EPPIM_API int EpPimSetMode(EpPimHandle handle, int mode);

// Tests only: EpPimReadLineCount answers this many lines more than it has,
// as a faulty library would (0 restores the sound answer).
EPPIM_API void EpPimTestSetExtraLines(int extra);
