// Photo drives and TWAIN sources: the device list's rebuild with the two
// tables of drives that held a "DCIM" folder (at the last look and now), and
// the walk of a card's folders for its photos.
#pragma once

#include "DeviceList.h"

#include <string>
#include <vector>

namespace browser {

// The most scanner sources listed: as many names as the old 0x41000-byte block held.
inline constexpr int kMostListedSources = 0x41000 / 260;

struct PhotoDriveTables {
    unsigned char oldFlags[26] = {};
    unsigned char newFlags[26] = {};
};

// The main screen's tables.
PhotoDriveTables& DriveTables();

// Rebuilds `devices` (TWAIN sources first, then every removable drive other
// than A: with a "DCIM" folder, named by that folder, "G:\DCIM"). With a
// `newDrive` buffer (MAX_PATH) it receives "" or the root ("G:\") of the
// first drive that arrived since the last look, or of any present one with
// `reportAll` set; only then does the old table follow the new one.
void RefreshDeviceList(DeviceList* devices, char* newDrive, int reportAll, PhotoDriveTables& tables);

// The photos below `folder` (recursively, in name order within each folder;
// links to folders are not entered, so a link loop cannot run forever).
std::vector<std::string> FindPhotosBelow(const char* folder);
int CountPhotosBelow(const char* folder);

// Only the drive part of a path ("G:"), or "" when it has none.
std::string DrivePart(const char* path);

}  // namespace browser
