// Removable volumes from the host's mount table, as drive letters.
//
// The table is /proc/self/mountinfo, or the file LH_MOUNTINFO names (in the
// same form; tests use their own). A mount under one of the media folders
// (/media and /run/media, or the ':'-separated list LH_MEDIA_DIRS), or of a
// removable or optical block device, is a removable volume; optical devices and
// ISO 9660 / UDF file systems are CD-ROM drives. Each takes the first free
// letter from D: on and keeps it while it stays mounted. When volumes come or
// go, every top-level window gets WM_DEVICECHANGE on its own thread.
#pragma once

#include "paths_p.h"

#include <string>
#include <vector>

namespace lh::win32 {

struct Volume {
    char letter = 0;
    std::string root;    // host mount point
    DriveKind kind = DriveKind::Removable;
    std::string label;
    std::string fsType;  // as the mount table names it ("vfat", "iso9660", ...)
};

// Adds the removable volumes to a drive table made from LH_DRIVES (letters it
// uses are not given out) and starts watching the mount table on first use.
void addRemovableDrives(std::vector<Drive>& drives);

// The removable volumes as the last call to addRemovableDrives gave them letters.
std::vector<Volume> removableVolumes();

// The file system type of the mount that holds a host folder ("" when unknown).
std::string fileSystemOf(const std::string& hostFolder);

}  // namespace lh::win32
