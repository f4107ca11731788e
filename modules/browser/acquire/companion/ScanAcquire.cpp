// ScanAcquire SOURCE FILETRANS FORMAT FOLDER PREFIX SHOWUI RESERVED MEMORYSCAN MULTISCAN
//
// The companion acquisition program beside the browser module: acquires from
// one scanner source through the source manager and writes each image into
// FOLDER as "<PREFIX or Sample>_<n>.<FORMAT>", as the browser does itself.
// SHOWUI 1 shows the source's own window (the browser passes 1); 0 scans at
// once with the source's settings. RESERVED, FILETRANS, MEMORYSCAN and
// MULTISCAN are read and kept for the source manager's choices to come.
// When the acquisition has ended the path of the last file written is left in
// the report file named by the program's process id, where the browser that
// started it reads it (processes share no windows, so the browser watches
// for the program's end rather than being sent a message).
// Exit code: 0 when at least one image was written, 1 when none, 2 for a bad
// command line, 3 when the source could not be opened.
#include "AcquiredImage.h"
#include "ScanAcquireCommand.h"
#include "ScanSession.h"
#include "slide_show/TwainAcquire.h"
#include "win32.h"

#include <cstdio>
#include <cstring>

namespace {

int g_written = 0;
browser::AcquireNaming g_naming;
browser::ScanSession* g_session = nullptr;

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
    if (message == browser::kMsgScanImage) {
        std::string path;
        if (browser::WriteAcquiredImage(reinterpret_cast<HGLOBAL>(wParam), g_naming, &path)) {
            ++g_written;
            std::printf("%s\n", path.c_str());
            if (g_session)
                g_session->NoteWritten(path.c_str());
        }
        return 0;
    }
    if (message == browser::kMsgScanFailed)
        return 0;
    if (message == browser::kMsgScanEnded) {
        writeReport(reinterpret_cast<const char*>(lParam));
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
    TwainDefaultIdentity(0, owner);
    browser::ScanOptions options;
    options.showUI = std::strcmp(argv[6], "0") != 0;
    browser::ScanSession session;
    g_session = &session;
    if (session.Start(owner, argv[1], options) != 1) {
        DestroyWindow(owner);
        return 3;
    }
    MSG msg;
    while (session.IsOpen() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (session.ProcessEvent(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    session.Close();
    g_session = nullptr;
    DestroyWindow(owner);
    return g_written > 0 ? 0 : 1;
}
