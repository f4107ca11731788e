// The system image lists behind SHGetFileInfoA and the hook through which the
// shell namespace answers for item-id lists (SHGFI_PIDL).
#pragma once

#include "win32/commctrl.h"

#include <string>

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

// What an item-id list stands for: a Windows path (a file-system item), or, for a
// virtual folder, its icon. False when the list means nothing to the namespace.
struct PidlTarget {
    std::string path;
    bool isVirtual = false;
    SystemIcon icon = SystemIcon::Folder;
    std::string displayName;
};
using PidlResolver = bool (*)(const void* pidl, PidlTarget& out);
// The shell namespace installs its resolver here; without one SHGFI_PIDL fails.
void setPidlResolver(PidlResolver resolver);

}  // namespace lh::win32
