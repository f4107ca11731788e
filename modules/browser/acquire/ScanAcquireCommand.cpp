/*
 * Builds and splits the command line for a separate scanning program, names its report file and
 * decides which sources need it.
 */
#include "ScanAcquireCommand.h"

#include "win32.h"
#include "win32/process.h"

#include <cstring>

namespace browser {

namespace {

void appendQuoted(std::string& line, const std::string& field) {
    line += ' ';
    line += lh::win32::quoteArgument(field);
}

}  // namespace

bool NeedsCompanionAcquire(const char* source) {
    static const char* const kNames[] = {"CanoScan", "EPSON", "iON50", "Velquor"};
    if (!source)
        return false;
    // A name may stand anywhere in the source's text, but case counts: "EPSON Scan" matches and
    // "Epson Scan" does not.
    for (const char* name : kNames)
        if (std::strstr(source, name))
            return true;
    return false;
}

std::string BuildScanAcquireCommandLine(const char* moduleFolder, const ScanAcquireRequest& r) {
    std::string line = "\"";
    // The folder must end in a backslash, since the program's name is joined directly to it.
    line += moduleFolder ? moduleFolder : "";
    line += "ScanAcquire.exe\"";
    appendQuoted(line, r.source);
    appendQuoted(line, r.fileTransfer ? "1" : "0");
    appendQuoted(line, r.format);
    appendQuoted(line, r.folder);
    appendQuoted(line, r.prefix);
    appendQuoted(line, r.showUI ? "1" : "0");
    appendQuoted(line, r.reserved ? "1" : "0");
    appendQuoted(line, r.memoryScan ? "1" : "0");
    appendQuoted(line, r.multiScan ? "1" : "0");
    // A line of 259 characters still passes; one of 260 yields the empty string.
    return line.size() >= 260 ? std::string() : line;
}

std::string CompanionReportPath(unsigned long processId) {
    char temp[MAX_PATH] = "";
    if (!GetTempPathA(MAX_PATH, temp) || !temp[0])
        return {};
    // GetTempPathA ends its path with a backslash, so process 4321 gives "ScanAcquire-4321.txt"
    // inside the temp folder.
    return std::string(temp) + "ScanAcquire-" + std::to_string(processId) + ".txt";
}

std::vector<std::string> SplitCommandLine(const char* line) {
    return line ? lh::win32::splitCommandLine(line) : std::vector<std::string>();
}

}  // namespace browser
