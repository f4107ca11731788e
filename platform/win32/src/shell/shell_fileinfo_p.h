// The system image lists behind SHGetFileInfoA.
#pragma once

#include "win32/commctrl.h"


namespace lh::win32 {

// The icons drawn in code, at these indexes of both system lists.
enum class SystemIcon : int {
    File = 0,
    Folder,
    FolderOpen,
    DriveFixed,
    DriveRemovable,
    DriveCdrom,
    DriveNetwork,
    Desktop,
    Documents,
    Computer,
    Pictures,
    Network,
    RecycleBin,
    Picture,
    Count
};

// The small (16) or large (32) system list; made on first use, never destroyed.
HIMAGELIST systemImageList(bool small);

}  // namespace lh::win32
