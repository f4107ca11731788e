/*
 * Runs the open and save dialogs for projects and page images and keeps what they share: last
 * folder, image type, quality, compression and preview. baseDialog fills the common fields; one
 * hook adds a preview to the open dialog, the other adds option controls to the image dialog and
 * stores the user's choices once the file is accepted. SaveImageFile reads those options, so it
 * belongs after BrowseSaveImage. LoadLastPhotoPath and SaveLastPhotoPath carry the last folder
 * between runs through an ini file. The state is plain static data without locks, so one dialog at
 * a time can use it.
 */
#include "project_engine/ProjectDialogs.h"

#include "FileOps_p.h"

#include "orlo/OrloDLL.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectUtils.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"
#include "win32/combobox.h"
#include "win32/commdlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr char kProjectSection[] = "Project";
constexpr char kLastPhotoKey[] = "LastPhotoPath";
constexpr int kMyPictures = 39;

char g_lastFolder[MAX_PATH] = {};
int g_lastImageFormat = kImageBmp;
int g_dialogQuality = 90;
int g_dialogCompress = 0;
ImageSaveOptions g_options;
// The quality the bar shows while the dialog is open; scrolling moves it, a
// type change shows it again.
int g_shownQuality = 90;
// Held for the open dialog's hook; it is released on a selection change, when the hook window is
// destroyed and after the dialog returns.
HGLOBAL g_preview = nullptr;
// Backs the pointer LoadDialogFilter returns, so the next load overwrites the previous filter.
char g_filter[520] = {};
// The default extensions by file type, handed to the dialog as its custom data.
const char* const kDefaultExtensions[] = {"BMP", "TIF", "PCX", "TGA", "JPG", "FPX", "VLF"};
// Types count from 1, as nFilterIndex does, so type 5 is entry 4, "JPG", and kTypeCount is itself
// the last valid type.
constexpr int kTypeCount = int(sizeof kDefaultExtensions / sizeof kDefaultExtensions[0]);

// A window that has been destroyed counts as none, so message boxes get a live owner or null.
HWND mainWindow() {
    HWND main = GetModuleMainWindow();
    return main && IsWindow(main) ? main : nullptr;
}

void invalidName() {
    ResLibrary::MessageBox(kStringInvalidFileName, mainWindow(), 51, MB_ICONWARNING);
}

// The chosen file's folder, with its backslash, becomes the last folder.
void rememberFolder(const char* path) {
    const char* name = FileNamePart(path);
    // For "C:\pics\a.bmp" the name starts at 8, so the 8 characters "C:\pics\" are kept. A bare
    // name or a folder too long for the buffer leaves the old folder in place.
    const std::size_t n = std::size_t(name - path);
    if (n == 0 || n >= MAX_PATH)
        return;
    std::memcpy(g_lastFolder, path, n);
    g_lastFolder[n] = '\0';
}

void show(HWND dialog, int id, bool visible) {
    if (HWND c = GetDlgItem(dialog, id))
        ShowWindow(c, visible ? SW_SHOW : SW_HIDE);
}

// Sets the label and the bar from one value, so that text and position agree, and makes both
// visible.
void showQuality(HWND hook, int quality) {
    char label[64] = {}, text[96];
    ResLibrary::LoadString(kStringQualityLabel, label, sizeof label);
    std::snprintf(text, sizeof text, "%s %d", label, quality);
    SetDlgItemTextA(hook, kControlQualityLabel, text);
    SetScrollPos(GetDlgItem(hook, kControlQuality), SB_CTL, quality, TRUE);
    show(hook, kControlQuality, true);
    show(hook, kControlQualityLabel, true);
}

// CB_GETCURSEL counts from 0 and the file types from 1, hence the added one. Without the combo box
// or a selection, the last saved type stands in.
int selectedType(HWND hook) {
    HWND combo = GetDlgItem(GetDialogParent(hook), cmb1);
    const LRESULT sel = combo ? SendMessageA(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    return sel >= 0 ? int(sel) + 1 : g_lastImageFormat;
}

void centreOnScreen(HWND dialog) {
    RECT r{};
    GetWindowRect(dialog, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The handle is cleared after freeing, so calling this again does nothing.
void freePreview() {
    if (g_preview)
        GlobalFree(g_preview);
    g_preview = nullptr;
}

// Hook of the template window inside the open dialog; the dialog itself is reached through
// GetDialogParent. A selection change loads the preview and invalidates, and the following
// WM_PAINT draws it.
UINT_PTR CALLBACK openHook(HWND hook, UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        centreOnScreen(GetDialogParent(hook));
        return TRUE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
        if (n && n->hdr.code == CDN_SELCHANGE) {
            freePreview();
            char path[MAX_PATH] = {};
            // A negative result means there is no path to read; the preview then stays empty, as
            // it does when LoadProjectPreview returns null.
            if (SendMessageA(GetDialogParent(hook), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path)) > 0)
                g_preview = LoadProjectPreview(path);
            // Erasing the background removes what an earlier, larger preview left around the new
            // one.
            InvalidateRect(hook, nullptr, TRUE);
        }
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hook, &ps);
        int w = 0, h = 0;
        if (g_preview && OrloDibGetSize(g_preview, &w, &h) && w > 0 && h > 0) {
            // Centred in the template's area, below the standard controls.
            RECT area{};
            GetClientRect(hook, &area);
            // A picture 120 wide in an area of 200 starts at 40; one wider than the area starts
            // below zero and is cut evenly on both sides.
            const int x = (area.right - w) / 2, y = (area.bottom - h) / 2;
            RECT at{x, y, x + w, y + h};
            OrloDibDisplay(dc, &at, g_preview, 0, 0, 0);
        }
        EndPaint(hook, &ps);
        return TRUE;
    }
    case WM_DESTROY: freePreview(); return FALSE;
    default: return FALSE;
    }
}

// Shows the controls the type uses: compression for TGA, quality for JPG and FPX. The bar is
// filled from g_shownQuality, so a value scrolled earlier survives switching to another type and
// back.
void onTypeChange(HWND hook) {
    const int type = selectedType(hook);
    show(hook, kControlCompress, type == kImageTga);
    if (type == kImageJpg || type == kImageFpx) {
        showQuality(hook, g_shownQuality);
    } else {
        show(hook, kControlQuality, false);
        show(hook, kControlQualityLabel, false);
    }
    // The dialog appends this extension to a name typed without one, so it has to follow the type.
    SendMessageA(GetDialogParent(hook), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(GetDefaultExtension(type)));
}

// Sends the message the combo box itself would send, so that imageHook handles a notification, a
// repaint and a real selection in one place.
void resendTypeChange(HWND hook) {
    HWND combo = GetDlgItem(GetDialogParent(hook), cmb1);
    SendMessageA(hook, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

UINT_PTR CALLBACK imageHook(HWND hook, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* ofn = reinterpret_cast<const OPENFILENAMEA*>(lParam);
        SetScrollRange(GetDlgItem(hook, kControlQuality), SB_CTL, 1, 100, FALSE);
        // Starts from the last accepted quality, so scrolling done in a cancelled dialog is
        // forgotten.
        g_shownQuality = g_dialogQuality;
        switch (ofn ? int(ofn->nFilterIndex) : 0) {
        case kImageBmp:
        case kImageTif:
        case kImagePcx:
        case kImageFpx:
            for (int id : {kControlCompress, kControlQuality, kControlQualityLabel})
                show(hook, id, false);
            break;
        case kImageTga:
            CheckDlgButton(hook, kControlCompress, g_dialogCompress ? BST_CHECKED : BST_UNCHECKED);
            show(hook, kControlQuality, false);
            show(hook, kControlQualityLabel, false);
            break;
        case kImageJpg:
            showQuality(hook, g_dialogQuality);
            show(hook, kControlCompress, false);
            break;
        default: break;
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == cmb1 && HIWORD(wParam) == CBN_SELCHANGE)
            onTypeChange(hook);
        return TRUE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
        if (!n)
            return FALSE;
        if (n->hdr.code == CDN_TYPECHANGE) {
            resendTypeChange(hook);
        } else if (n->hdr.code == CDN_FILEOK) {
            // An nFilterIndex of 0 names no type, so the combo box decides then.
            const int type = n->lpOFN && n->lpOFN->nFilterIndex ? int(n->lpOFN->nFilterIndex) : selectedType(hook);
            g_lastImageFormat = std::clamp(type, 1, kTypeCount);
            // Options are taken over just for the types that use them; after saving a BMP, for
            // example, the quality and compression keep their earlier values.
            if (type == kImageTga) {
                g_dialogCompress = IsDlgButtonChecked(hook, kControlCompress) == BST_CHECKED ? 1 : 0;
                g_options.compress = g_dialogCompress;
            } else if (type == kImageJpg || type == kImageFpx) {
                g_dialogQuality = std::clamp(GetScrollPos(GetDlgItem(hook, kControlQuality), SB_CTL), 1, 100);
                g_options.quality = g_dialogQuality;
            }
            // With TRUE returned, this value is the answer to CDN_FILEOK: 0 lets the dialog close,
            // anything else would keep it open.
            SetWindowLongPtrA(hook, DWLP_MSGRESULT, 0);
        }
        return TRUE;
    }
    case WM_HSCROLL: {
        if (reinterpret_cast<HWND>(lParam) != GetDlgItem(hook, kControlQuality))
            return FALSE;
        // A scroll bar control does not move its own thumb, so the new position is worked out here
        // and set by showQuality.
        int q = g_shownQuality;
        switch (LOWORD(wParam)) {
        case SB_LINELEFT: q -= 1; break;
        case SB_LINERIGHT: q += 1; break;
        case SB_PAGELEFT: q -= 10; break;
        case SB_PAGERIGHT: q += 10; break;
        case SB_LEFT: q = 1; break;
        case SB_RIGHT: q = 100; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: q = HIWORD(wParam); break;
        default: return TRUE;
        }
        // A page step to the right from 95 gives 105 and ends at 100.
        g_shownQuality = std::clamp(q, 1, 100);
        showQuality(hook, g_shownQuality);
        return TRUE;
    }
    case WM_PAINT:
        // The controls follow the type on every paint, as a type change does.
        resendTypeChange(hook);
        // FALSE leaves the painting itself to the dialog's own procedure.
        return FALSE;
    default: return FALSE;
    }
}

// `path` must hold MAX_PATH bytes, since the dialog writes its result there. The filter points
// into g_filter and the start folder into g_lastFolder, so neither may be changed before the
// dialog has run.
OPENFILENAMEA baseDialog(HWND owner, char* path, int filter) {
    OPENFILENAMEA o{};
    o.lStructSize = sizeof o;
    o.hwndOwner = owner;
    o.hInstance = ResLibrary::Instance();
    o.lpstrFilter = LoadDialogFilter(filter);
    o.nFilterIndex = 1;
    o.lpstrFile = path;
    o.nMaxFile = MAX_PATH;
    o.lpstrInitialDir = g_lastFolder;
    o.Flags = (IsNewShell() ? OFN_EXPLORER : 0) | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    return o;
}

// The extension of the path's name: from its last dot, or "" without one.
const char* extensionOf(const char* path) {
    const char* name = FileNamePart(path);
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : "";
}

}  // namespace

// The dialog wants pairs of zero-ended strings closed by an empty one, and the string resource
// separates them by newlines instead. "Text\n*.txt\n" becomes two strings, and the cleared buffer
// supplies the closing zero. Loading one byte less than the buffer keeps its last byte zero.
const char* LoadDialogFilter(int id) {
    std::memset(g_filter, 0, sizeof g_filter);
    ResLibrary::LoadString(id, g_filter, sizeof g_filter - 1);
    for (char& c : g_filter)
        if (c == '\n')
            c = '\0';
    return g_filter;
}

int IsNewShell() {
    const DWORD v = GetVersion();
    const int major = int(v & 0xFF), minor = int((v >> 8) & 0xFF);
    return major > 3 || minor > 94 ? 1 : 0;
}

// In an Explorer-style dialog the hook gets a child window with the template, and the standard
// controls sit in its parent. An old-style dialog passes itself, so `hook` is already the answer.
HWND GetDialogParent(HWND hook) {
    HWND parent = IsNewShell() ? GetParent(hook) : nullptr;
    return parent ? parent : hook;
}

void ShowWarningString(int id) {
    ResLibrary::MessageBox(id, TrlFindScreen("folivra_screenproject"), 51, MB_ICONWARNING);
}

// Returns 1 with the chosen path, or 0 with `path` emptied when the user cancels; `path` needs
// MAX_PATH bytes.
int BrowseOpenProject(HWND owner, char* path) {
    if (!path)
        return 0;
    path[0] = '\0';
    OPENFILENAMEA o = baseDialog(owner, path, kStringProjectFilter);
    o.Flags |= OFN_FILEMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    o.lpfnHook = openHook;
    o.lpTemplateName = MAKEINTRESOURCEA(kDialogProjectPreview);
    const BOOL chosen = GetOpenFileNameA(&o);
    freePreview();
    if (HWND main = mainWindow())
        UpdateWindow(main);
    if (!chosen) {
        path[0] = '\0';
        return 0;
    }
    rememberFolder(path);
    return 1;
}

int BrowseSaveProject(HWND owner, char* path) {
    if (!path)
        return 0;
    path[0] = '\0';
    OPENFILENAMEA o = baseDialog(owner, path, kStringProjectFilter);
    o.lpstrDefExt = "prj";
    // A save dialog asks for an existing folder; a file that must exist would refuse every new name.
    o.Flags |= OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameA(&o)) {
        path[0] = '\0';
        return 0;
    }
    rememberFolder(path);
    // The extension must have four characters with its dot and end in j or J, as ".prj" does.
    const char* ext = extensionOf(path);
    const char* folder = FolderPart(path);
    // The path, the folder part and ten more characters must stay within MAX_PATH, which is 260:
    // lengths 120 and 100 give 230 and pass, 150 and 120 give 280 and are refused.
    const std::size_t folderLength = folder ? std::strlen(folder) : 0;
    // The companion folder and its files' names must still fit a path.
    const bool ok = std::strlen(ext) == 4 && (ext[3] == 'j' || ext[3] == 'J') &&
                    std::strlen(path) + folderLength + 10 <= MAX_PATH;
    if (!ok) {
        path[0] = '\0';
        invalidName();
        return 0;
    }
    return 1;
}

int BrowseSaveImage(HWND owner, char* path, int noOverwritePrompt) {
    if (!path)
        return 0;
    path[0] = '\0';
    OPENFILENAMEA o = baseDialog(owner, path, kStringImageFilter);
    // The dialog opens on the last accepted type; the clamp keeps the index inside the extension
    // table.
    o.nFilterIndex = DWORD(std::clamp(g_lastImageFormat, 1, kTypeCount));
    o.lCustData = reinterpret_cast<LPARAM>(kDefaultExtensions);
    o.lpstrDefExt = GetDefaultExtension(int(o.nFilterIndex));
    o.lpfnHook = imageHook;
    o.lpTemplateName = MAKEINTRESOURCEA(kDialogImageOptions);
    o.Flags |= OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | (noOverwritePrompt ? 0 : OFN_OVERWRITEPROMPT);
    if (!GetSaveFileNameA(&o)) {
        path[0] = '\0';
        return 0;
    }
    rememberFolder(path);
    const char* ext = extensionOf(path);
    // The third letter must lie between 'A' and 'z': ".jpg" and ".jpeg" pass, ".jp2" and the
    // shorter ".ps" do not.
    if (std::strlen(ext) < 4 || ext[3] < 'A' || ext[3] > 'z') {
        path[0] = '\0';
        invalidName();
        return 0;
    }
    return 1;
}

// Returns 0 on success and 1 on failure, the reverse of the Browse functions. `page` must be a
// LayeredImage block, and the text objects in it are moved before saving.
int SaveImageFile(const char* path, HGLOBAL page) {
    if (!path || !*path || !page)
        return 1;
    if (g_options.quality == 0)
        g_options.quality = 90;
    auto* image = static_cast<LayeredImage*>(GlobalLock(page));
    if (!image)
        return 1;
    // Text objects count from the top; layers from the bottom.
    const int count = std::clamp(image->layerCount, 0, kOrloMaxLayers);
    for (int i = 0; i < count; ++i) {
        const tagLAYER& l = image->layers[i];
        if (l.type != ORLO_LAYER_TEXT || !l.text)
            continue;
        int w = 0, h = 0;
        OrloDibGetSize(OrloHandleFromField(l.image), &w, &h);
        // In a page 1000 high, a text 50 high whose layer y is 100 goes to 1000 - 100 - 50 = 850
        // from the top.
        OrloTextMove(OrloHandleFromField(l.text), l.x, image->height - l.y - h);
    }
    g_options.bitDepth = image->depth;
    GlobalUnlock(page);
    // The fixed quality for ".vlf" holds for this one save; the user's value is put back
    // afterwards.
    const int kept = g_options.quality;
    if (strcasecmp(extensionOf(path), ".vlf") == 0)
        g_options.quality = 90;
    OrloSaveOptions options{g_options.quality, g_options.reserved, g_options.compress};
    const int saved = OrloSaveFileAsImage(page, path, ORLO_FMT_BY_EXTENSION, &options);
    g_options.quality = kept;
    return saved ? 0 : 1;
}

void LoadLastPhotoPath() {
    char ini[MAX_PATH] = {};
    GetProjectsIniPath(ini);
    char folder[MAX_PATH] = {};
    GetPrivateProfileStringA(kProjectSection, kLastPhotoKey, "", folder, MAX_PATH, ini);
    // Nothing stored yet, so the shell's folder for kMyPictures is the starting point.
    if (!folder[0])
        GetShellFolderPath(folder, kMyPictures, 1);
    SetLastPhotoFolder(folder);
}

void SaveLastPhotoPath() {
    char ini[MAX_PATH] = {};
    GetProjectsIniPath(ini);
    WritePrivateProfileStringA(kProjectSection, kLastPhotoKey, g_lastFolder, ini);
}

const char* GetLastPhotoFolder() { return g_lastFolder; }

void SetLastPhotoFolder(const char* folder) {
    // One byte less than the buffer is offered, so the backslash added below still fits: 258
    // characters, the backslash and the zero make 260.
    project_files::CopyText(g_lastFolder, MAX_PATH - 1, folder ? folder : "");
    const std::size_t n = std::strlen(g_lastFolder);
    if (n && g_lastFolder[n - 1] != '\\')
        std::strcat(g_lastFolder, "\\");
}

int GetLastImageFormat() { return g_lastImageFormat; }
void SetLastImageFormat(int type) { g_lastImageFormat = std::clamp(type, 1, kTypeCount); }
int GetDialogQuality() { return g_dialogQuality; }
int GetDialogCompress() { return g_dialogCompress; }
ImageSaveOptions& GetImageSaveOptions() { return g_options; }

const char* GetDefaultExtension(int type) { return type >= 1 && type <= kTypeCount ? kDefaultExtensions[type - 1] : ""; }

// `out` needs MAX_PATH bytes. It first holds the folder, so that CreateFolderChain can make it,
// and is then overwritten with the full ini path.
void GetModuleIniPath(char* out) {
    char data[MAX_PATH] = {};
    BuildUserDataFolder(data);
    std::size_t n = std::strlen(data);
    std::string folder = std::string(data) + (n && data[n - 1] == '\\' ? "" : "\\") + GetProjectModuleNames().workFolder;
    project_files::CopyText(out, MAX_PATH, folder);
    CreateFolderChain(out);
    std::string ini = GetProjectModuleNames().setFile;
    const std::size_t dot = ini.rfind('.');
    // A set file "set.dat" gives "set.ini"; a name without a dot just gets ".ini" added.
    ini = (dot == std::string::npos ? ini : ini.substr(0, dot)) + ".ini";
    project_files::CopyText(out, MAX_PATH, folder + "\\" + ini);
}
