// shell_demo: the common dialogs over a small drive table on the headless
// display. Writes the open dialog over a folder of photos and the folder
// browser with My Computer open as PNGs.
//
//   shell_demo [output folder]     (default: the current folder)
//   shell_demo --type-check        (under an X server: types a name into the open
//                                   dialog through xdotool and checks it comes back)
#include "win32.h"
#include "win32/commdlg.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;

namespace {

std::string g_png;  // the next screenshot's host path

// Photos on drive C:, an empty memory card as a removable drive E:.
std::string makeDrives() {
    const fs::path root = fs::temp_directory_path() / ("shell_demo-" + std::to_string(getpid()));
    for (const char* f : {"Photos/Beach at dusk.jpg", "Photos/Birthday cake.jpg", "Photos/Cat on the sofa.png",
                          "Photos/Harbour.jpg", "Photos/Lighthouse.jpg", "Photos/Snow.jpg", "Photos/list.txt",
                          "Photos/2023/a.jpg", "Photos/2024/b.jpg", "Documents/letter.txt"}) {
        fs::create_directories((root / "c" / f).parent_path());
        std::ofstream(root / "c" / f) << f;
    }
    fs::create_directories(root / "HOLIDAY");
    const std::string drives = "C=" + (root / "c").string() + ";E=" + (root / "HOLIDAY").string() + ":removable";
    setenv("LH_DRIVES", drives.c_str(), 1);
    return root.string();
}

// Writes the dialog on screen to g_png, then closes it with Esc.
void CALLBACK snapAndClose(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (HWND dialog = FindWindowA(WC_DIALOGA, nullptr)) {
        UpdateWindow(dialog);
        if (!hl::writeWindowPng(dialog, g_png.c_str()))
            std::fprintf(stderr, "shell_demo: cannot write %s\n", g_png.c_str());
        else
            std::printf("%s\n", g_png.c_str());
    }
    hl::keyPress(VK_ESCAPE);
}

int CALLBACK openMyComputer(HWND hwnd, UINT msg, LPARAM, LPARAM) {
    if (msg == BFFM_INITIALIZED) {
        LPITEMIDLIST drives = nullptr;
        if (SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives) == S_OK) {
            SendMessageA(hwnd, BFFM_SETSELECTIONA, FALSE, reinterpret_cast<LPARAM>(drives));
            CoTaskMemFree(drives);
        }
        hl::keyPress(VK_RIGHT);  // opens My Computer
        SetTimer(nullptr, 0, 50, snapAndClose);
    }
    return 0;
}

const char kFilter[] = "Pictures (*.jpg;*.png)\0*.jpg;*.png\0All files (*.*)\0*.*\0";

int screenshots(const std::string& out) {
    fs::create_directories(out);
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = "C:\\Photos";
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    g_png = (fs::path(out) / "shell_demo_open.png").string();
    SetTimer(nullptr, 0, 50, snapAndClose);
    GetOpenFileNameA(&ofn);

    char name[MAX_PATH] = "";
    BROWSEINFOA bi{};
    bi.pszDisplayName = name;
    bi.lpszTitle = "Choose the folder for your photos:";
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = openMyComputer;
    g_png = (fs::path(out) / "shell_demo_browse.png").string();
    if (LPITEMIDLIST chosen = SHBrowseForFolderA(&bi))
        CoTaskMemFree(chosen);
    return 0;
}

// Under X: xdotool types into the open dialog; the name typed must come back.
int typeCheck() {
    setenv("LH_DISPLAY", "x11", 1);
    std::thread typist([] {
        HWND dialog = nullptr;
        for (int i = 0; i < 1000 && !(dialog && IsWindowVisible(dialog)); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            dialog = FindWindowA(WC_DIALOGA, nullptr);
        }
        // Once the X window is there and mapped, type into it.
        std::system("xdotool search --sync --onlyvisible --name '^Open$' >/dev/null && sleep 0.3 && "
                    "xdotool type --delay 30 'Harbour.jpg' && xdotool key Return");
    });
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = "C:\\Photos";
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
    const BOOL ok = GetOpenFileNameA(&ofn);
    typist.join();
    std::printf("answered %d: %s\n", ok, file);
    return ok && std::string(file) == "C:\\Photos\\Harbour.jpg" ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = makeDrives();
    CoInitialize(nullptr);
    const int rc = argc > 1 && std::string(argv[1]) == "--type-check" ? typeCheck() : screenshots(argc > 1 ? argv[1] : ".");
    CoUninitialize();
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
