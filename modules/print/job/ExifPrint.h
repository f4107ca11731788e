// Exif Print correction: photos whose Exif header carries print-correction
// data are corrected by the outside library "BJEPMAN.dll" before they are
// printed. The library is looked for in the print module's folder and
// loaded for each call; without it every photo prints unchanged and nothing
// is reported.
#pragma once

#include "win32.h"

#include <string>

namespace print {

// The module folder + "BJEPMAN.dll".
std::string ExifPrintLibraryPath();

// 1 when the file carries Exif Print data, else 0.
int HasExifPrintData(const char* path);
// A new corrected 24-bit bitmap (the caller owns it; `bitmap` is not
// changed), or null when no correction was made.
HGLOBAL ExifPrintCorrect(const char* path, HGLOBAL bitmap);

// The same with the library at `library`.
int HasExifPrintDataWith(const char* library, const char* path);
HGLOBAL ExifPrintCorrectWith(const char* library, const char* path, HGLOBAL bitmap);

}  // namespace print
