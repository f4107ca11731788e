// The freedesktop trash: where an item goes and how it gets there.
//
// An item goes to the home trash ($XDG_DATA_HOME/Trash) when it lies on the
// home trash's file system, else to the trash of its file system's top folder:
// $topdir/.Trash/$uid when $topdir/.Trash is a real folder with the sticky bit,
// else $topdir/.Trash-$uid (made with mode 0700, refused when it is a link or
// belongs to someone else). The ".trashinfo" file is created first (O_EXCL, so
// two deletions never share a name), then the item is renamed into files/.
#pragma once

#include "win32/base.h"

#include <string>

namespace lh::win32 {

enum class TrashResult { Trashed, Unavailable };

// Moves the host item (a symbolic link itself, never its target) into its trash.
// Unavailable when no trash on the item's file system can take it; the item is
// then untouched.
LHW32_API TrashResult moveToTrash(const std::string& hostPath);

// Percent-encodes a path for a ".trashinfo" Path= line (RFC 2396: everything
// but unreserved characters and '/').
LHW32_API std::string trashEscape(const std::string& path);

}  // namespace lh::win32
