#include "views/FileInfoDialog.h"

#include "crt/crt.h"
#include "orlo/OrloDLL.h"
#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"
#include "views/DetailTexts.h"
#include "win32/commdlg.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace browser {

namespace {

constexpr int kStrDimensions = 62;

// Holds the module window disabled for a modal run.
class ModuleWindowHeld {
public:
    ModuleWindowHeld() : window_(g_BrowserFrame && IsWindow(g_BrowserFrame) ? g_BrowserFrame : nullptr) {
        if (window_)
            EnableWindow(window_, FALSE);
    }
    ~ModuleWindowHeld() {
        if (window_)
            EnableWindow(window_, TRUE);
    }
    ModuleWindowHeld(const ModuleWindowHeld&) = delete;
    ModuleWindowHeld& operator=(const ModuleWindowHeld&) = delete;

private:
    HWND window_;
};

// The dialog stands in the middle of the window it belongs to.
void centreOverOwner(HWND dialog) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (top)
        GetWindowRect(top, &area);
    RECT mine = {};
    GetWindowRect(dialog, &mine);
    const int w = mine.right - mine.left, h = mine.bottom - mine.top;
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL initDialog(HWND dialog, ItemInfo* info) {
    centreOverOwner(dialog);
    if (!info || !info->path[0]) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    char drive[MAX_PATH] = "", dir[MAX_PATH] = "", name[MAX_PATH] = "", ext[MAX_PATH] = "";
    _splitpath(info->path, drive, dir, name, ext);
    SetDlgItemTextA(dialog, kFileInfoFolder, (std::string(drive) + dir).c_str());
    SetDlgItemTextA(dialog, kFileInfoName, name);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(info->path, &data);
    if (find == INVALID_HANDLE_VALUE) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    FindClose(find);
    info->fileSize = data.nFileSizeLow;
    std::string type = ext[0] == '.' ? ext + 1 : ext;
    for (char& c : type)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    SetDlgItemTextA(dialog, kFileInfoType, type.c_str());
    // The text shows the whole size; the record's field holds only its low 32 bits.
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    SetDlgItemTextA(dialog, kFileInfoSize, FormatSizeText(size).c_str());
    SetDlgItemTextA(dialog, kFileInfoDate, FormatDateText(data.ftLastWriteTime).c_str());
    int width = info->width, height = info->height;
    if (width == 0) {
        HGLOBAL picture = OrloOpenFile(info->path, 0, 0);
        if (!picture) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        OrloDibGetSize(picture, &width, &height);
        GlobalFree(picture);
    }
    char format[256] = "", text[320] = "";
    ResLibrary::LoadString(kStrDimensions, format, sizeof format);
    std::snprintf(text, sizeof text, format[0] ? format : "%d x %d", width, height);
    SetDlgItemTextA(dialog, kFileInfoDimensions, text);
    return TRUE;
}

std::string startFolder(const char* start) {
    std::string path = start ? start : "";
    if (path.empty()) {
        char pictures[MAX_PATH] = "";
        if (GetMyPicturesPath(pictures))
            path = pictures;
    }
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    // A bare drive is its root.
    if (path.size() == 2 && path[1] == ':')
        path.push_back('\\');
    return path;
}

}  // namespace

INT_PTR CALLBACK FileInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return initDialog(dialog, reinterpret_cast<ItemInfo*>(lParam));
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

INT_PTR ShowFileInfoDialog(HWND owner, ItemInfo* info) {
    INT_PTR result = 0;
    {
        ModuleWindowHeld held;
        result = ResLibrary::DialogBoxParam(kFileInfoDialog, owner, &FileInfoDialogProc, reinterpret_cast<LPARAM>(info));
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return result;
}

int CALLBACK ChooseFolderCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        const std::string path = startFolder(reinterpret_cast<const char*>(data));
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
        return 0;
    }
    if (message == BFFM_SELCHANGED) {
        char path[MAX_PATH] = "";
        int writable = 0;
        if (lParam && SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path) && path[0]) {
            ResolveNetworkPlace(path);
            writable = IsFolderWritable(path);
        }
        SendMessageA(browser, BFFM_ENABLEOK, 0, writable);
    }
    return 0;
}

int ChooseFolder(HWND owner, const char* start, char* out) {
    if (!out)
        return 0;
    // The display name lands in `out`, which may be the caller's start text too.
    const std::string startCopy = start ? start : "";
    BROWSEINFOA bi = {};
    bi.hwndOwner = owner;
    bi.pszDisplayName = out;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = &ChooseFolderCallback;
    bi.lParam = reinterpret_cast<LPARAM>(startCopy.c_str());
    LPITEMIDLIST chosen = nullptr;
    {
        ModuleWindowHeld held;
        chosen = SHBrowseForFolderA(&bi);
    }
    if (chosen) {
        char path[MAX_PATH] = "";
        const BOOL ok = SHGetPathFromIDListA(chosen, path);
        CoTaskMemFree(chosen);
        if (ok) {
            lstrcpynA(out, path, MAX_PATH);
            return 1;
        }
    }
    lstrcpynA(out, startCopy.c_str(), MAX_PATH);
    return 0;
}

}  // namespace browser
