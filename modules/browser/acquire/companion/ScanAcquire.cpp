// ScanAcquire SOURCE FILETRANS FORMAT FOLDER PREFIX SHOWUI RESERVED MEMORYSCAN MULTISCAN
//
// The companion acquisition program beside the browser module: acquires from
// one scanner source through the source manager and writes each image into
// FOLDER as "<PREFIX or Sample>_<n>.<FORMAT>", as the browser does itself.
// SHOWUI 1 shows the source's own window (the browser passes 1); 0 scans at
// once with the source's settings. FILETRANS 1 asks for file transfer,
// MEMORYSCAN 1 for memory transfer, MULTISCAN is the multi-scan mode; RESERVED
// is read and not used.
// When the acquisition has ended the path of the last file written is left in
// the report file named by the program's process id, where the browser that
// started it reads it (processes share no windows, so the browser watches
// for the program's end rather than being sent a message).
// Exit code: 0 when at least one image was written, 1 when none, 2 for a bad
// command line, 3 when the source could not be opened.
#include "AcquiredImage.h"
#include "ScanAcquireCommand.h"
#include "slide_show/TwainAcquire.h"
#include "win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int g_written = 0;
browser::AcquireNaming g_naming;
bool g_ended = false;

// An existing report (a process of the same id before us) is replaced; with no file there is none.
void writeReport(const char* lastFile) {
    std::string report = browser::CompanionReportPath(GetCurrentProcessId());
    if (report.empty())
        return;
    DeleteFileA(report.c_str());
    if (!lastFile || !*lastFile)
        return;
    HANDLE file = CreateFileA(report.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD done = 0;
    WriteFile(file, lastFile, static_cast<DWORD>(std::strlen(lastFile)), &done, nullptr);
    CloseHandle(file);
}

LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTwainMsgImage) {
        std::string path;
        if (browser::WriteAcquiredResult(reinterpret_cast<HGLOBAL>(wParam), reinterpret_cast<HGLOBAL>(lParam),
                                         g_naming, &path)) {
            ++g_written;
            std::printf("%s\n", path.c_str());
            TwainNoteWritten(path.c_str());
        }
        return 0;
    }
    if (message == kTwainMsgNoMemory)
        return 0;
    if (message == kTwainMsgEnded) {
        writeReport(reinterpret_cast<const char*>(lParam));
        g_ended = true;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr,
                     "usage: ScanAcquire SOURCE FILETRANS FORMAT FOLDER PREFIX SHOWUI RESERVED MEMORYSCAN MULTISCAN\n");
        return 2;
    }
    writeReport(nullptr);
    lstrcpynA(g_naming.format, argv[3], MAX_PATH);
    lstrcpynA(g_naming.folder, argv[4], MAX_PATH);
    lstrcpynA(g_naming.prefix, argv[5], MAX_PATH);
    WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "ScanAcquireOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, wc.lpszClassName, "ScanAcquire", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    SetTwainDefaultIdentity(0, owner);
    TwainScanSettings settings;
    settings.showUI = std::strcmp(argv[6], "0") != 0;
    SetTwainScanSettings(settings);
    SetTwainScanOptions(std::atoi(argv[8]), std::atoi(argv[9]));
    if (TwainAcquire(owner, argv[1], std::atoi(argv[2])) != 1) {
        DestroyWindow(owner);
        return 3;
    }
    MSG msg;
    while (!g_ended && IsTwainManagerOpen() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (TwainProcessMessage(&msg, owner))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    CloseTwainAcquisition();
    DestroyWindow(owner);
    return g_written > 0 ? 0 : 1;
}
