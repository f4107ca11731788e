// Where and how acquired photos are stored: the record kept in section
// "Share Module" of the per-user settings file, the naming record the
// acquisition reads, and today's date as a name prefix.
#pragma once

#include "win32.h"

namespace browser {

struct AcquireSettings {
    char Extend[MAX_PATH] = "";    // "JPEG", "BMP", "TIF" or "PNG"
    char FilePath[MAX_PATH] = "";  // target folder
    char Prefix[MAX_PATH] = "";
    int UseCustomName = 0;
    int UseTodayDate = 0;
};

struct AcquireNaming {
    char format[MAX_PATH] = "";
    char folder[MAX_PATH] = "";
    char prefix[MAX_PATH] = "";
};

// The module's record (zero until first read).
AcquireSettings& ModuleAcquireSettings();

// Reads the record: a missing folder becomes "My Pictures" (with a trailing
// backslash, created when missing); a format other than the four (compared
// without case) becomes "JPEG"; the flags default to 1.
void ReadAcquireSettings(AcquireSettings* settings);
// Writes the record's five keys (the flags as "1" / "0").
void WriteAcquireSettings(const AcquireSettings& settings);
// The format the format chooser shows for a stored one: exact match of the four, else "JPEG".
const char* ShownFormat(const char* stored);

// "MM_DD" of the given day (today when null).
void FormatTodayDate(char* buffer, const SYSTEMTIME* day = nullptr);

// The target folder for an acquisition (the check before it starts): at
// least two characters, short enough for the longest file name, created when
// missing (`created` then 1) or else writable. 0 when refused.
int CheckAcquireTarget(const AcquireNaming& naming, int* created);
// Creates a folder and the folders above it that are missing; 1 when it exists afterwards.
int CreateFolderPath(const char* folder);

}  // namespace browser
