#include "AcquireOptionsPanel.h"

#include "BrowserIds.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"

#include <string>

namespace browser {

namespace {

constexpr int kCmdAutoHide = 1001, kCmdUseDate = 1002, kCmdUseDescription = 1003, kCmdBrowse = 1004,
              kCmdCustomName = 1005;
constexpr unsigned kMsgAcquireAreaLayout = 2036;
constexpr const char* kFormats[] = {"JPEG", "BMP", "TIF", "PNG"};

AcquireOptionsPanel* g_current = nullptr;

std::string windowText(HWND window) {
    char text[MAX_PATH] = "";
    if (window)
        GetWindowTextA(window, text, MAX_PATH);
    return text;
}

// The edits sit at their layout controls when the skin has them, else in a row below the options.
RECT editRect(HWND panel, const char* control, int row) {
    RECT r = {12, 92 + row * 26, 350, 114 + row * 26};
    TrlGetControlRect(panel, control, &r);
    return r;
}

int CALLBACK browseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    } else if (message == BFFM_SELCHANGED) {
        SendMessageA(dialog, BFFM_ENABLEOK, 0, 0);
        char path[MAX_PATH] = "";
        if (lParam && SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) {
            ResolveNetworkPlace(path);
            if (IsFolderWritable(path))
                SendMessageA(dialog, BFFM_ENABLEOK, 0, 1);
        }
    }
    return 0;
}

}  // namespace

LRESULT CALLBACK PrefixEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_CHAR && IsInvalidFileNameChar(static_cast<int>(wParam)))
        return 1;
    return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                    : DefWindowProcA(window, message, wParam, lParam);
}

std::string BrowseForTargetFolder(HWND owner, const char* start, UINT flags) {
    std::string startPath = start ? start : "";
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.ulFlags = flags;
    info.lpfn = &browseCallback;
    info.lParam = reinterpret_cast<LPARAM>(startPath.c_str());
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return "";
    char path[MAX_PATH] = "";
    std::string folder;
    if (SHGetPathFromIDListA(chosen, path)) {
        ResolveNetworkPlace(path);
        folder = path;
        if (!folder.empty() && folder.back() != '\\')
            folder += '\\';
    }
    CoTaskMemFree(chosen);
    return folder.size() < MAX_PATH ? folder : "";
}

AcquireOptionsPanel* CurrentAcquireOptions() { return g_current; }

AcquireOptionsPanel::AcquireOptionsPanel() : SkinPanel(kScreenAcquireOption) {}

AcquireOptionsPanel::~AcquireOptionsPanel() {
    if (ready_)
        SaveSettings();
    if (g_current == this)
        g_current = nullptr;
}

int AcquireOptionsPanel::OnInit() {
    ReadAcquireSettings(&ModuleAcquireSettings());
    HWND panel = window_;
    RECT folder = editRect(panel, "fileposition", 0), prefix = editRect(panel, "w_filediscription", 1);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    folderEdit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, folder.left, folder.top,
                                  folder.right - folder.left, folder.bottom - folder.top, panel, nullptr, instance,
                                  nullptr);
    prefixEdit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, prefix.left, prefix.top,
                                  prefix.right - prefix.left, prefix.bottom - prefix.top, panel, nullptr, instance,
                                  nullptr);
    if (folderEdit_)
        SendMessageA(folderEdit_, EM_LIMITTEXT, 210, 0);
    if (prefixEdit_) {
        SendMessageA(prefixEdit_, EM_LIMITTEXT, 130, 0);
        // The edit's own procedure is kept in its user data for the filter to call.
        LONG_PTR own = SetWindowLongPtrA(prefixEdit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PrefixEditProc));
        SetWindowLongPtrA(prefixEdit_, GWLP_USERDATA, own);
    }
    TrlComboResetContent(panel, "cmb_fileformat");
    for (const char* format : kFormats)
        TrlComboAddString(panel, "cmb_fileformat", format);
    TrlComboFinishFill(panel, "cmb_fileformat");
    TrlSetComboText(panel, "cmb_fileformat", ShownFormat(ModuleAcquireSettings().Extend));
    for (const char* name : {"b_browser", "b_fileprefix", "b_usedate", "b_usedescription", "b_autohide"})
        TrlSetCaptionFormat(panel, name, 4);
    TrlSetCheck(panel, "b_fileprefix", 1);
    g_current = this;
    // The options show at once: the acquisition may ask for a naming record next.
    ApplySettings();
    return 1;
}

void AcquireOptionsPanel::showNaming(int show) {
    int command = show ? SW_SHOW : SW_HIDE;
    if (prefixEdit_)
        ShowWindow(prefixEdit_, command);
    for (const char* name : {"b_usedate", "b_usedescription"})
        if (HWND radio = TrlFindControl(window_, name))
            ShowWindow(radio, command);
}

void AcquireOptionsPanel::ApplySettings() {
    AcquireSettings& s = ModuleAcquireSettings();
    if (!s.FilePath[0])
        GetMyPicturesPath(s.FilePath);
    if (folderEdit_)
        SetWindowTextA(folderEdit_, s.FilePath);
    if (prefixEdit_)
        SetWindowTextA(prefixEdit_, s.Prefix);
    TrlSetCheck(window_, "b_fileprefix", s.UseCustomName ? 1 : 0);
    showNaming(s.UseCustomName);
    if (s.UseCustomName) {
        TrlCheckRadio(window_, s.UseTodayDate ? "b_usedate" : "b_usedescription");
        TrlUncheckRadio(window_, s.UseTodayDate ? "b_usedescription" : "b_usedate");
        if (prefixEdit_)
            EnableWindow(prefixEdit_, s.UseTodayDate ? FALSE : TRUE);
    }
    ready_ = 1;
}

int AcquireOptionsPanel::GetNaming(AcquireNaming* record) {
    if (!ready_ || !record)
        return 0;
    lstrcpynA(record->folder, windowText(folderEdit_).c_str(), MAX_PATH);
    if (TrlIsRadioChecked(window_, "b_usedate"))
        FormatTodayDate(record->prefix);
    else
        lstrcpynA(record->prefix, windowText(prefixEdit_).c_str(), MAX_PATH);
    record->format[0] = '\0';
    TrlGetComboText(window_, "cmb_fileformat", record->format, MAX_PATH);
    return 1;
}

void AcquireOptionsPanel::RefreshSettings() {
    AcquireNaming naming;
    if (!GetNaming(&naming))
        return;
    AcquireSettings& s = ModuleAcquireSettings();
    lstrcpynA(s.Extend, naming.format, MAX_PATH);
    lstrcpynA(s.FilePath, naming.folder, MAX_PATH);
    lstrcpynA(s.Prefix, naming.prefix, MAX_PATH);
}

void AcquireOptionsPanel::SaveSettings() {
    AcquireSettings& s = ModuleAcquireSettings();
    char format[MAX_PATH] = "";
    if (window_ && IsWindow(window_) && TrlGetComboText(window_, "cmb_fileformat", format, MAX_PATH) && format[0])
        lstrcpynA(s.Extend, format, MAX_PATH);
    if (prefixEdit_ && IsWindow(prefixEdit_))
        lstrcpynA(s.Prefix, windowText(prefixEdit_).c_str(), MAX_PATH);
    WriteAcquireSettings(s);
}

void AcquireOptionsPanel::FocusTargetFolder() {
    if (folderEdit_)
        SetFocus(folderEdit_);
}

int AcquireOptionsPanel::OnCommand(int command, WPARAM, LPARAM lParam) {
    AcquireSettings& s = ModuleAcquireSettings();
    switch (command) {
    case kCmdAutoHide: {
        bool pinned = state_ & kStateAutoHide;
        HWND box = TrlFindControl(window_, "b_autohide");
        if (pinned && box && GetCapture() == box)
            ReleaseCapture();
        state_ ^= kStateAutoHide;
        if (parent_)
            SendMessageA(parent_, kMsgAcquireAreaLayout, 0, 0);
        return 1;
    }
    case kCmdUseDate:
        if (prefixEdit_)
            EnableWindow(prefixEdit_, FALSE);
        s.UseTodayDate = 1;
        return 1;
    case kCmdUseDescription:
        if (prefixEdit_)
            EnableWindow(prefixEdit_, TRUE);
        s.UseTodayDate = 0;
        return 1;
    case kCmdBrowse: {
        std::string old = windowText(folderEdit_);
        std::string chosen = BrowseForTargetFolder(window_, old.c_str(), BIF_RETURNONLYFSDIRS);
        lstrcpynA(s.FilePath, chosen.empty() ? old.c_str() : chosen.c_str(), MAX_PATH);
        if (folderEdit_)
            SetWindowTextA(folderEdit_, s.FilePath);
        return 1;
    }
    case kCmdCustomName:
        showNaming(lParam ? 1 : 0);
        s.UseCustomName = lParam ? 1 : 0;
        return 1;
    default:
        return 1;
    }
}

}  // namespace browser
