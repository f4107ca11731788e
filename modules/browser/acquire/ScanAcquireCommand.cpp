#include "ScanAcquireCommand.h"

#include <cstring>

namespace browser {

namespace {

void appendQuoted(std::string& line, const std::string& field) {
    line += " \"";
    for (char c : field) {
        if (c == '"' || c == '\\')
            line += '\\';
        line += c;
    }
    line += '"';
}

}  // namespace

bool NeedsCompanionAcquire(const char* source) {
    static const char* const kNames[] = {"CanoScan", "EPSON", "iON50", "Velquor"};
    if (!source)
        return false;
    for (const char* name : kNames)
        if (std::strstr(source, name))
            return true;
    return false;
}

std::string BuildScanAcquireCommandLine(const char* moduleFolder, const ScanAcquireRequest& r) {
    std::string line = "\"";
    line += moduleFolder ? moduleFolder : "";
    line += "ScanAcquire.exe\"";
    appendQuoted(line, r.source);
    appendQuoted(line, r.fileTransfer ? "1" : "0");
    appendQuoted(line, r.format);
    appendQuoted(line, r.folder);
    appendQuoted(line, r.prefix);
    appendQuoted(line, r.flagA ? "1" : "0");
    appendQuoted(line, r.flagB ? "1" : "0");
    appendQuoted(line, r.memoryScan ? "1" : "0");
    appendQuoted(line, r.multiScan ? "1" : "0");
    return line.size() >= 260 ? std::string() : line;
}

std::vector<std::string> SplitCommandLine(const char* line) {
    std::vector<std::string> fields;
    if (!line)
        return fields;
    const char* p = line;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string field;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '"') {
                quoted = !quoted;
            } else if (quoted && *p == '\\' && (p[1] == '"' || p[1] == '\\')) {
                field += p[1];
                ++p;
            } else {
                field += *p;
            }
            ++p;
        }
        fields.push_back(field);
    }
    return fields;
}

}  // namespace browser
