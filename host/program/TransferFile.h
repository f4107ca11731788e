// The hand-over of files and folders from the command line to the suite: the
// section "TransferFile" of the per-user "Lumenharbor.ini".
//
// Files go under "TotalNum" and the keys "0", "1", ...; the first folder
// under "Directory"; a print project (".ppd") or a project (".prj") under
// "HasPPD" or "HasPRJ" with "SpecFile". The section is replaced as a whole,
// so nothing of an earlier hand-over stays behind.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class HandOverKind { Nothing, Photos, PrintProject, Project };

struct HandOver {
    HandOverKind kind = HandOverKind::Nothing;
    std::vector<std::string> files;  // Windows paths
    std::string directory;           // Windows path, empty when none
    std::string specFile;            // the project file, for the project kinds
};

// Sorts the given paths (Windows paths; `isFolder` says which name folders).
HandOver classifyPaths(const std::vector<std::string>& windowsPaths, const std::vector<bool>& isFolder);

// The largest settings file the program reads or rewrites.
inline constexpr long long kMaxSettingsFileSize = 16ll * 1024 * 1024;

// Writes the whole section into the ini file at once (the file is replaced
// atomically), holding a lock beside it so that a hand-over of another
// instance never mixes with this one: the later replaces the earlier whole.
// False when nothing was written; `why` then says why, with Linux paths: a
// name with a line break, a settings file above kMaxSettingsFileSize, a folder
// that cannot be written.
bool writeTransferFile(const HandOver& handOver, const char* iniPath, std::string* why = nullptr);

// The Linux path of a Windows path, for messages (the path itself when it has none).
std::string linuxPathOf(const std::string& windowsPath);

// A settings file above kMaxSettingsFileSize is not read: it is moved aside to
// "<name>.refused", so nothing of it is lost. Answers the message to show, or
// an empty text when the file is within bounds or missing.
std::string refuseOversizedSettings(const char* iniPath);

// The Windows path of a host path (made absolute first): drive Z: is the root.
std::string windowsPathOf(const std::string& hostPath);

}  // namespace host
