// The command line of the companion acquisition program "ScanAcquire.exe":
// the program's path and nine fields, each quoted, so that a "|", a blank or
// a quote inside a source name cannot shift the fields after it.
#pragma once

#include <string>
#include <vector>

namespace browser {

struct ScanAcquireRequest {
    std::string source;
    int fileTransfer = 0;
    std::string format, folder, prefix;
    int showUI = 1;     // the source's own window (0: scan at once with its settings)
    int reserved = 0;
    int memoryScan = 0, multiScan = 0;
};

// Sources acquired through the companion program rather than in process.
bool NeedsCompanionAcquire(const char* source);

// "<folder>ScanAcquire.exe" followed by the quoted fields; "" when the line
// would reach 260 characters (the program is then not started).
std::string BuildScanAcquireCommandLine(const char* moduleFolder, const ScanAcquireRequest& request);

// Where the program leaves the path of the last file it wrote, for the
// browser to read once it has ended: "<temp folder>ScanAcquire-<process id>.txt";
// "" when there is no temp folder. Only the browser's own child writes under its id.
std::string CompanionReportPath(unsigned long processId);

// The fields of a command line as the program receives them (its path first).
std::vector<std::string> SplitCommandLine(const char* line);

}  // namespace browser
