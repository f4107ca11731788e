/*
 * Turns a list of paths into one hand-over and stores it as a section of a settings file.
 * classifyPaths decides the kind of hand-over; writeTransferFile checks that result and replaces
 * the section under a file lock. refuseOversizedSettings applies the same size limit separately,
 * by moving a file that is too large aside. windowsPathOf makes the drive Z: form of a host path,
 * and linuxPathOf turns Windows paths back into readable names for the failure messages.
 */
#include "TransferFile.h"

#include "paths_p.h"
#include "win32.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace host {

namespace {

constexpr char kSection[] = "TransferFile";

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// The extension to compare with must be in lower case and include its dot. A dot before the last
// separator belongs to a folder, so "C:\a.prj\photo" has no extension.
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

// The first folder and the first project file win. For a.jpg, b.ppd and c.prj, b.ppd becomes the
// project file, c.prj falls in with the plain files, and the list is then emptied: the result is a
// print project with b.ppd alone. A path without an entry in isFolder counts as a file.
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

// Every check that can refuse the hand-over comes before the write, so a refusal leaves the
// settings file as it was. The reason goes to why unless that is null.
bool writeTransferFile(const HandOver& h, const char* iniPath, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!iniPath || h.kind == HandOverKind::Nothing)
        return fail("nothing to hand over");
    // The section as one block of "key=value" strings, each ended by a NUL, the block by another.
    std::string block;
    auto put = [&](const std::string& key, const std::string& value) {
        block += key;
        block += '=';
        block += value;
        block += '\0';
    };
    // Two photos give TotalNum=2, 0=first and 1=second, so a reader can count from 0 to TotalNum -
    // 1. A project hand-over has TotalNum=0.
    put("TotalNum", std::to_string(h.files.size()));
    for (std::size_t i = 0; i < h.files.size(); ++i)
        put(std::to_string(i), h.files[i]);
    if (!h.directory.empty())
        put("Directory", h.directory);
    if (h.kind == HandOverKind::PrintProject) {
        put("HasPPD", "1");
        put("SpecFile", h.specFile);
    }
    if (h.kind == HandOverKind::Project) {
        put("HasPRJ", "1");
        put("SpecFile", h.specFile);
    }
    // Nothing here comes from a removable drive.
    put("RemoveDriver", "0");
    block += '\0';
    // A line break inside a value would end its entry early, and the rest of the name would be
    // read as a line of its own.
    for (const std::string* p : {&h.directory, &h.specFile})
        if (hasLineBreak(*p))
            return fail("the name " + linuxPathOf(*p) + " holds a line break, which a settings file cannot keep");
    for (const std::string& p : h.files)
        if (hasLineBreak(p))
            return fail("the name " + linuxPathOf(p) + " holds a line break, which a settings file cannot keep");

    std::optional<std::string> host = lh::win32::toHostPath(iniPath);
    if (!host)
        return fail(std::string(iniPath) + " is not on a drive of this system");
    std::string folder = std::filesystem::path(*host).parent_path().string();
    std::error_code ec;
    auto size = std::filesystem::file_size(*host, ec);
    // A settings file that does not exist yet sets ec and passes, so the first hand-over can
    // create it.
    if (!ec && static_cast<long long>(size) > kMaxSettingsFileSize)
        return fail(*host + " is larger than 16 MiB; it is not rewritten");

    // The lock file lies beside the settings file; flock ends with the descriptor.
    int lock = ::open((*host + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        // The access call below may overwrite errno, so the reason why open failed is kept first.
        int e = errno;
        if (::access(folder.c_str(), W_OK) != 0)
            return fail("the folder " + folder + " cannot be written: " + std::strerror(errno));
        return fail("the lock file " + *host + ".lock cannot be opened: " + std::strerror(e));
    }
    // This waits until another holder lets go, and starts again when a signal interrupts it. The
    // lock is advisory: it orders only programs that lock the same file.
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    // The call replaces the whole section, so keys of an earlier hand-over, such as HasPPD, do not
    // linger beside the new ones.
    BOOL ok = WritePrivateProfileSectionA(kSection, block.c_str(), iniPath);
    // Taken at once, before a later call can change the thread's last error.
    DWORD error = GetLastError();
    ::close(lock);
    if (!ok) {
        std::string reason = std::filesystem::is_directory(*host, ec)    ? "a folder has its name"
                             : ::access(folder.c_str(), W_OK) != 0        ? std::strerror(errno)
                             : error == ERROR_ACCESS_DENIED              ? "access is denied"
                                                                         : "error " + std::to_string(error);
        return fail(*host + " cannot be written in the folder " + folder + ": " + reason);
    }
    return true;
}

std::string linuxPathOf(const std::string& windowsPath) {
    // Line breaks are shown as \n and \r, so that a message stays one line.
    std::string marked = windowsPath;
    // Marker bytes stand in for the line breaks until the end. A written-out "\n" would lose its
    // backslash when the separators are turned round below. A name "a", line break, "b" in the
    // root of Z: thus comes out as "/a\nb".
    std::replace(marked.begin(), marked.end(), '\n', '\x01');
    std::replace(marked.begin(), marked.end(), '\r', '\x02');
    std::optional<std::string> host = lh::win32::toHostPath(marked.c_str());
    if (!host && marked.size() >= 2 && (marked[0] == 'Z' || marked[0] == 'z') && marked[1] == ':') {
        // The layer takes no control characters in a path; drive Z: is the root, as windowsPathOf writes it.
        host = marked.substr(2);
        std::replace(host->begin(), host->end(), '\\', '/');
    }
    std::string out;
    // A path that has no host form is shown as it was given, with its line breaks still spelled
    // out.
    for (char c : host ? *host : marked)
        out += c == '\x01' ? std::string("\\n") : c == '\x02' ? std::string("\\r") : std::string(1, c);
    return out;
}

// An empty answer means there is nothing to report: no usable path, no readable size, or a size
// within the limit. Otherwise the text says whether the file was moved.
std::string refuseOversizedSettings(const char* iniPath) {
    std::optional<std::string> host = iniPath ? lh::win32::toHostPath(iniPath) : std::nullopt;
    if (!host)
        return {};
    std::error_code ec;
    auto size = std::filesystem::file_size(*host, ec);
    if (ec || static_cast<long long>(size) <= kMaxSettingsFileSize)
        return {};
    std::string aside = *host + ".refused";
    // Whole MiB, rounded down: 20,000,000 bytes are reported as 19 MiB.
    std::string mib = std::to_string(size / (1024 * 1024));
    // The rename replaces a file set aside earlier under the same name.
    std::filesystem::rename(*host, aside, ec);
    if (ec)
        return *host + " is " + mib + " MiB, more than the 16 MiB a settings file may have, and cannot be moved aside (" +
               ec.message() + "): start without it";
    return *host + " is " + mib + " MiB, more than the 16 MiB a settings file may have: it was moved to " + aside +
           " and the suite starts with its defaults";
}

// A relative path is taken from the current directory, and "." and ".." are resolved in the text
// alone, so the file need not exist. From /data/in, "../pics/" becomes "Z:\data\pics".
std::string windowsPathOf(const std::string& hostPath) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(hostPath, ec);
    std::string s = (ec ? std::filesystem::path(hostPath) : p).lexically_normal().string();
    // Trailing slashes go, but the root keeps its one and becomes "Z:\".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    std::replace(s.begin(), s.end(), '/', '\\');
    return "Z:" + s;
}

}  // namespace host
