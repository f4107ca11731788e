// The camera folder on a memory card that takes the next photos, and the
// names of camera folders and files.
#pragma once

#include "win32.h"

#include <string>

namespace share {

// Where the photos go: the folder (empty when the card has no folder number
// left) and the highest file number already used in it.
struct DcfTarget {
    std::string folder;
    int lastNumber = 0;
};

// Picks (and makes, when a new one is needed) the folder under
// "<drive>:\DCIM" that takes `count` more photos.
DcfTarget ChooseDcfFolder(char drive, int count);

// "IMGA" and the number in four digits; "" outside 0..9999.
std::string FormatDcfName(int number);
// The file number of a camera file name ("P1010007.JPG" → 7): twelve
// characters whose fifth to eighth are digits; -1 for any other name.
int DcfFileNumber(const char* name);
// The folder number of a DCF folder name ("101_PANA" → 101): eight
// characters that begin with three digits; -1 for any other name.
int DcfFolderNumber(const char* name);

}  // namespace share
