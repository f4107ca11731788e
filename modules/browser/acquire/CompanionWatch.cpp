#include "CompanionWatch.h"

#include "ScanAcquireCommand.h"
#include "AcquireActions.h"

#include <string>
#include <vector>

namespace browser {

namespace {

constexpr UINT kPollMs = 200;
// The program's exit codes for "nothing could be acquired".
constexpr DWORD kExitBadLine = 2, kExitNoSource = 3;

struct Watch {
    HWND owner;
    HANDLE process;
    DWORD id;
};

std::vector<Watch>& watches() {
    static std::vector<Watch> list;
    return list;
}

UINT_PTR g_timer = 0;

void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) { PollCompanions(); }

void updateTimer() {
    if (!watches().empty() && !g_timer) {
        g_timer = SetTimer(nullptr, 0, kPollMs, &onTimer);
    } else if (watches().empty() && g_timer) {
        KillTimer(nullptr, g_timer);
        g_timer = 0;
    }
}

// The program's report, read and removed: a path shorter than MAX_PATH that
// names an existing file, else "".
std::string takeReport(DWORD id) {
    std::string report = CompanionReportPath(id);
    if (report.empty())
        return {};
    std::string path;
    HANDLE file =
        CreateFileA(report.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char text[MAX_PATH + 1] = "";
        DWORD got = 0;
        if (ReadFile(file, text, sizeof text, &got, nullptr) && got < MAX_PATH)
            path.assign(text, got);
        CloseHandle(file);
    }
    DeleteFileA(report.c_str());
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return path;
}

}  // namespace

void WatchCompanion(HWND owner, HANDLE process) {
    if (!process)
        return;
    watches().push_back({owner, process, GetProcessId(process)});
    updateTimer();
}

int PollCompanions() {
    std::vector<Watch> ended;
    std::vector<Watch>& list = watches();
    for (auto it = list.begin(); it != list.end();) {
        if (WaitForSingleObject(it->process, 0) == WAIT_OBJECT_0) {
            ended.push_back(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    updateTimer();
    // The list is settled before anything is sent: a receiver's message box
    // runs a loop in which the timer comes again.
    for (const Watch& w : ended) {
        DWORD code = 0;
        GetExitCodeProcess(w.process, &code);
        CloseHandle(w.process);
        // Held here for the synchronous send, so the receiver reads a live text.
        std::string last = takeReport(w.id);
        if (!w.owner || !IsWindow(w.owner))
            continue;
        if (code == kExitBadLine || code == kExitNoSource)
            SendMessageA(w.owner, kMsgScanFailed, 0, 0);
        else
            SendMessageA(w.owner, kMsgScanEnded, 0, last.empty() ? 0 : reinterpret_cast<LPARAM>(last.c_str()));
    }
    return static_cast<int>(list.size());
}

void StopWatchingCompanions() {
    for (const Watch& w : watches())
        CloseHandle(w.process);
    watches().clear();
    updateTimer();
}

}  // namespace browser
