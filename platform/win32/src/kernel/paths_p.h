// Windows paths over the host file system.
//
// The drive table: Z: is "/"; further letters come from the environment
// variable LH_DRIVES, a ';'-separated list of LETTER=HOSTPATH[:TYPE] entries,
// e.g. "C=/srv/c;E=/media/card:removable". TYPE is fixed (the default),
// removable or cdrom. Entries with a bad letter, a relative path or an unknown
// type are ignored; Z: cannot be redefined. The table is read again whenever
// the variable changes.
//
// Windows paths use '\' (a '/' is accepted too), a drive letter in either case,
// "." and ".." (resolved lexically, never above the drive's root). A path of
// kMaxWindowsPath bytes or more, before or after resolution, is refused with
// ERROR_FILENAME_EXCED_RANGE and never truncated. Relative paths ("a\b",
// "\a", "C:a") resolve against the current directory.
#pragma once

#include "win32/base.h"

#include <optional>
#include <string>
#include <vector>

namespace lh::win32 {

// A Windows path must be shorter than this (it has room for the terminating zero).
constexpr std::size_t kMaxWindowsPath = MAX_PATH;

enum class DriveKind { Fixed, Removable, CdRom };

struct Drive {
    char letter;       // 'A'..'Z'
    std::string root;  // host folder, absolute, no trailing '/' except for "/"
    DriveKind kind;
};

// The current drive table, in letter order.
LHW32_API std::vector<Drive> driveTable();
// The drive of a letter (either case), or nullopt.
LHW32_API std::optional<Drive> findDrive(char letter);

// Host path of a Windows path ("Z:\home\ann\a.jpg" -> "/home/ann/a.jpg"); each component that
// does not exist in the exact case is looked up without regard to case; relative paths resolve
// against the current directory. nullopt (and SetLastError) for paths of 260 bytes or more,
// unknown drives, bad syntax.
LHW32_API std::optional<std::string> toHostPath(const char* windowsPath);

// Windows path of a host path: the longest drive-table prefix that contains it, else Z:.
// A relative host path is taken against the process's host working folder.
LHW32_API std::string toWindowsPath(const std::string& hostPath);

// The full Windows path of a path ("z:/a/./b/../c" -> "Z:\a\c"): separators made '\',
// "." and ".." resolved, the drive letter upper case, no trailing '\' except after
// the drive. Does not look at the disk or the drive table. nullopt (and SetLastError)
// when too long or malformed (wildcards and other characters Windows refuses in names).
LHW32_API std::optional<std::string> fullWindowsPath(const char* windowsPath);
// The same string work, with "*" and "?" taken as name characters: the full
// path name of a pattern, as GetFullPathNameA answers it.
std::optional<std::string> fullWindowsPathOfPattern(const char* windowsPath);

// Splits a full Windows path into its folder part and last component
// ("Z:\a\b" -> {"Z:\a", "b"}; "Z:\" -> {"Z:\", ""}).
LHW32_API std::pair<std::string, std::string> splitLastComponent(const std::string& fullPath);

// Whether a file name matches a search pattern of the last path component, by
// Windows' rules: '*' any run, '?' one character (or none at the end of the name or
// before a '.'), "*.*" and a trailing ".*" also match names without a dot, a
// trailing '.' matches names without one; case-insensitive.
LHW32_API bool matchesWildcard(const std::string& pattern, const std::string& name);

// Orders names as a folder listing does: by their upper-case form, then by bytes.
LHW32_API bool nameLessIgnoringCase(const std::string& a, const std::string& b);

// ASCII case-insensitive comparison of names, as the layer's file system folds case.
LHW32_API bool namesEqualIgnoringCase(const std::string& a, const std::string& b);

}  // namespace lh::win32
