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

// Writes the section into the ini file; false when the file cannot be written.
bool writeTransferFile(const HandOver& handOver, const char* iniPath);

// The Windows path of a host path (made absolute first): drive Z: is the root.
std::string windowsPathOf(const std::string& hostPath);

}  // namespace host
