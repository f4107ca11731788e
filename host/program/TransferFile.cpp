#include "TransferFile.h"

#include "win32.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace host {

namespace {

constexpr char kSection[] = "TransferFile";

bool hasExtension(const std::string& path, const char* ext) {
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string e = path.substr(dot);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e == ext;
}

}  // namespace

HandOver classifyPaths(const std::vector<std::string>& windowsPaths, const std::vector<bool>& isFolder) {
    HandOver h;
    for (std::size_t i = 0; i < windowsPaths.size(); ++i) {
        const std::string& p = windowsPaths[i];
        bool folder = i < isFolder.size() && isFolder[i];
        if (folder) {
            if (h.directory.empty())
                h.directory = p;
        } else if (h.specFile.empty() && hasExtension(p, ".ppd")) {
            h.specFile = p;
            h.kind = HandOverKind::PrintProject;
        } else if (h.specFile.empty() && hasExtension(p, ".prj")) {
            h.specFile = p;
            h.kind = HandOverKind::Project;
        } else {
            h.files.push_back(p);
        }
    }
    // A project file is handed over alone: the project modules read nothing else.
    if (!h.specFile.empty()) {
        h.files.clear();
        h.directory.clear();
    } else if (!h.files.empty() || !h.directory.empty()) {
        h.kind = HandOverKind::Photos;
    }
    return h;
}

bool writeTransferFile(const HandOver& h, const char* iniPath) {
    if (!iniPath || h.kind == HandOverKind::Nothing)
        return false;
    WritePrivateProfileStringA(kSection, nullptr, nullptr, iniPath);
    auto put = [&](const char* key, const std::string& value) {
        return WritePrivateProfileStringA(kSection, key, value.c_str(), iniPath) != 0;
    };
    bool ok = put("TotalNum", std::to_string(h.files.size()));
    for (std::size_t i = 0; i < h.files.size(); ++i)
        ok = put(std::to_string(i).c_str(), h.files[i]) && ok;
    if (!h.directory.empty())
        ok = put("Directory", h.directory) && ok;
    if (h.kind == HandOverKind::PrintProject)
        ok = put("HasPPD", "1") && put("SpecFile", h.specFile) && ok;
    if (h.kind == HandOverKind::Project)
        ok = put("HasPRJ", "1") && put("SpecFile", h.specFile) && ok;
    // Nothing here comes from a removable drive.
    ok = put("RemoveDriver", "0") && ok;
    return ok;
}

std::string windowsPathOf(const std::string& hostPath) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(hostPath, ec);
    std::string s = (ec ? std::filesystem::path(hostPath) : p).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    std::replace(s.begin(), s.end(), '/', '\\');
    return "Z:" + s;
}

}  // namespace host
