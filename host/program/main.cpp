// lumenharbor: the host program. It chooses the display, creates the main
// window and the director, registers the host's shared objects, loads the
// shared-objects module and every other module library beside it, finishes
// loading, makes the first module current, hands over the files of the
// command line and runs the message loop; at the end it deletes the director,
// which takes the modules, the shared objects and the libraries with it.
#include "CommandLine.h"
#include "HostBackground.h"
#include "HostDataObj.h"
#include "IdleScreenshot.h"
#include "ModuleSwitcher.h"
#include "MainWindow.h"
#include "StartupClock.h"
#include "TransferFile.h"

#include "director/IDirector.h"
#include "host/HostObjects.h"
#include "presenter.h"
#include "support/Paths.h"
#include "win32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kCommonsLibrary[] = "Commons.mll";
constexpr UINT kTransferFileCommand = 1011;
// Asks a module to become current and take over pending work.
constexpr unsigned int kTakeOverMessage = 0x80000010;
constexpr long kPrintModule = 6;
constexpr long kProjectManager = 9;

// The host program's folder as a Windows path, without a final backslash.
std::string programFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    std::size_t slash = s.rfind('\\');
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

// The product version of the program's version information ("5.0.0.0").
std::string programVersion() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD size = GetFileVersionInfoSizeA(path, nullptr);
    std::vector<char> block(size);
    char* text = nullptr;
    UINT length = 0;
    if (!size || !GetFileVersionInfoA(path, 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\ProductVersion", reinterpret_cast<void**>(&text),
                        &length) ||
        !text)
        return "(unknown version)";
    return std::string(text, strnlen(text, length));
}

// Commons first (the bars must exist before the modules subscribe to them),
// then the other module libraries of the folder in name order.
std::vector<std::string> moduleLibraries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "\\*.mll").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.emplace_back(fd.cFileName);
        } while (FindNextFileA(find, &fd));
        FindClose(find);
    }
    std::sort(names.begin(), names.end());
    auto commons = std::find(names.begin(), names.end(), kCommonsLibrary);
    if (commons != names.end())
        std::rotate(names.begin(), commons, commons + 1);
    std::vector<std::string> paths;
    for (const std::string& n : names)
        paths.push_back(folder + "\\" + n);
    return paths;
}

host::HandOver handOverOf(const std::vector<std::string>& hostPaths) {
    std::vector<std::string> windows;
    std::vector<bool> folders;
    for (const std::string& p : hostPaths) {
        std::error_code ec;
        auto status = std::filesystem::status(p, ec);
        if (p.find_first_of("\r\n") != std::string::npos) {
            std::string shown = p;
            for (std::size_t at; (at = shown.find_first_of("\r\n")) != std::string::npos;)
                shown.replace(at, 1, shown[at] == '\n' ? "\\n" : "\\r");
            std::fprintf(stderr, "lumenharbor: a name with a line break cannot be handed over: %s\n", shown.c_str());
            continue;
        }
        if (ec || !std::filesystem::exists(status)) {
            std::fprintf(stderr, "lumenharbor: no such file or folder: %s\n", p.c_str());
            continue;
        }
        windows.push_back(host::windowsPathOf(p));
        folders.push_back(std::filesystem::is_directory(status));
    }
    return host::classifyPaths(windows, folders);
}

// The current module takes photos and folders through the main window's
// command; the project kinds go to the module that opens them.
void deliverHandOver(const host::HandOver& h, HWND mainWnd) {
    long module = h.kind == host::HandOverKind::PrintProject ? kPrintModule
                  : h.kind == host::HandOverKind::Project    ? kProjectManager
                                                             : 0;
    if (module && g_IDirector->GetModule(module) && InterfaceMOD(module, kTakeOverMessage, 0, 0, 0) != IFR_NOTHANDLED)
        return;
    SendMessageA(mainWnd, WM_COMMAND, kTransferFileCommand, 0);
}

// Handles what is queued now, without waiting for more.
void drainMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            return;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

int runMessageLoop() {
    MSG m;
    int rc;
    while ((rc = GetMessageA(&m, nullptr, 0, 0)) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return rc < 0 ? 1 : static_cast<int>(m.wParam);
}

}  // namespace

int main(int argc, char** argv) {
    host::StartupClock clock;
    host::CommandLine cmd = host::parseCommandLine(argc, argv);
    if (!cmd.error.empty()) {
        std::fprintf(stderr, "lumenharbor: %s\n%s", cmd.error.c_str(), host::kUsage);
        return 2;
    }
    if (cmd.help) {
        std::printf("%s\n%s", host::kUsage, host::kHelp);
        return 0;
    }
    if (cmd.version) {
        std::printf("%s %s\n", host::kProductTitle, programVersion().c_str());
        return 0;
    }
    const char* display = lh::win32::chooseDisplay(cmd.headless ? "headless" : nullptr);
    if (int rc = host::checkDisplay(cmd, display, std::getenv("LH_DISPLAY"), std::getenv("DISPLAY")); rc != 0)
        return rc;

    if (std::string refused = host::refuseOversizedSettings(GetIniFilePath()); !refused.empty())
        std::fprintf(stderr, "lumenharbor: %s\n", refused.c_str());

    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND mainWnd = host::createMainWindow(instance);
    if (!mainWnd) {
        std::fprintf(stderr, "lumenharbor: cannot create the main window\n");
        return 1;
    }
    // Said at the paint itself: a modal dialog the start opens may hold the
    // start up for as long as it is open.
    bool timingSaid = false;
    host::onFirstPaint([&] {
        clock.firstPaint();
        if (cmd.timing && !timingSaid) {
            timingSaid = true;
            clock.report(lh::win32::chooseDisplay(nullptr));
        }
    });

    std::string folder = programFolder();
    auto* director = new IDirector(mainWnd, instance);
    host::paintEmptyWorkArea(director->GetWorkWnd());
    HostObjects objects = RegisterHostObjects();
    host::setMessageObject(objects.wndMsg);
    // The bars compose themselves over the main window's background, which
    // object 8 lends them; the modules cut their screens' backgrounds from it.
    // It spans the screen, so every main window lies inside it.
    if (objects.skin)
        objects.skin->SetBackground(host::makeHostBackground(
            folder + "\\UI_Framework", SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
    // Object 8 was not there when the director first measured the work area.
    // The work area starts below the caption strip; the bars set their own margins once they have windows.
    RECT margins{0, host::kCaptionHeight, 0, 0};
    director->SetWorkWndBnd(&margins);
    auto* data = new HostDataObj(folder);
    if (!data->Register())
        delete data;

    host::HandOver handOver = handOverOf(cmd.paths);
    std::string why;
    if (handOver.kind != host::HandOverKind::Nothing && !host::writeTransferFile(handOver, GetIniFilePath(), &why)) {
        std::fprintf(stderr, "lumenharbor: the files are not handed over: %s\n", why.c_str());
        handOver = host::HandOver{};
    }

    for (const std::string& library : moduleLibraries(folder))
        if (!director->LoadModule(library.c_str()))
            std::fprintf(stderr, "lumenharbor: %s registered nothing\n", library.c_str());
    host::RegisterModuleSwitcher();
    director->FinishLoad();
    // The module asked for, else the first; one that is missing or refuses to
    // start is said, and the first one starts instead.
    Module* first = director->GetModuleByIndex(0);
    Module* asked = cmd.module ? director->GetModule(cmd.module) : first;
    if (cmd.module && !asked)
        std::fprintf(stderr, "lumenharbor: there is no module %ld; starting in the first one\n", cmd.module);
    if (asked && !director->SwitchModule(asked) && asked != first) {
        std::fprintf(stderr, "lumenharbor: module %ld cannot start; starting in the first one\n", cmd.module);
        asked = nullptr;
    }
    if (!asked && first)
        director->SwitchModule(first);

    // Watched from before the first paint: the shot is taken in whichever
    // loop runs once the start has settled, a modal one included.
    std::unique_ptr<host::IdleScreenshot> shot;
    if (!cmd.screenshot.empty())
        shot = std::make_unique<host::IdleScreenshot>(cmd.screenshot);
    ShowWindow(mainWnd, SW_SHOW);
    UpdateWindow(mainWnd);
    if (handOver.kind != host::HandOverKind::Nothing)
        deliverHandOver(handOver, mainWnd);

    int rc = runMessageLoop();
    if (cmd.timing && !timingSaid) {
        timingSaid = true;
        clock.report(lh::win32::chooseDisplay(nullptr));
    }
    if (shot) {
        rc = 0;
        if (!shot->Take()) {
            std::fprintf(stderr, "lumenharbor: cannot write %s\n", cmd.screenshot.c_str());
            rc = 1;
        }
        shot.reset();
        if (IsWindow(mainWnd))
            DestroyWindow(mainWnd);
        drainMessages();
    }

    if (IsWindow(mainWnd))
        DestroyWindow(mainWnd);
    host::setMessageObject(nullptr);
    delete director;
    lh::win32::installPresenter(nullptr);
    return rc;
}
