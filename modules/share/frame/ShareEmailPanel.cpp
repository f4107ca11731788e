// The e-mail panel "share_email": the picture size, the mail program of the
// registry's list and the summary lines; sending writes the copies and hands
// them to the chosen program as the attachments of a new message.
#include "ShareFrame.h"

#include "ShareIds.h"
#include "crt/crt.h"
#include "editing/DocLock.h"
#include "MailMessage.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "win32/process.h"

#include <cstdio>
#include <cstring>

namespace share {

namespace {

constexpr const char* kMailKey = "Software\\Clients\\mail\\";
constexpr const char* kAolCommandKey = "SOFTWARE\\Clients\\Mail\\AOL\\shell\\open\\command\\";
constexpr const char* kLabels[3] = {"email_discription1", "email_discription2", "email_discription3"};
constexpr const char* kSizeButtons[3] = {"email_original", "email_middle", "email_small"};
// The controls that follow whether the list holds a photo.
constexpr const char* kListControls[5] = {"email_original", "email_middle", "email_small", "email_send",
                                          "email_server"};
constexpr COLORREF kSummaryColour = 0x6B615E;
constexpr UINT kMsgSizeCopy = 2118;

std::string g_helperPath;

std::string text(int id) {
    char buffer[1024] = "";
    ResLibrary::LoadString(id, buffer, sizeof buffer);
    return buffer;
}

// A resource format of ours with one number in it.
template <typename T>
std::string formatted(int id, T value) {
    // The resource text is itself the format, so its conversion must suit the type passed: int for
    // the photo count and the minutes, double for the estimate. A mismatch is undefined behaviour.
    const std::string format = text(id);
    char buffer[1024] = "";
    std::snprintf(buffer, sizeof buffer, format.c_str(), value);
    return buffer;
}

HWND mainWindow() { return g_IDirector ? g_IDirector->GetMainWnd() : nullptr; }

// The mail helper's path: beside the module unless a test named one.
std::string helperPath() {
    if (!g_helperPath.empty())
        return g_helperPath;
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    return std::string(folder) + "Sendmail.exe";
}

}  // namespace

std::vector<std::string> ShareSummaryLines(const SharePhotoWnd* view, int size) {
    // Without a view the three lines are still made, with zeros, so Update can index them without
    // a check.
    const int count = view ? view->DocumentCount() : 0;
    const double estimate = view ? view->EstimateSendSize(size) : 0;
    return {formatted(kStrPhotoCount, count), formatted(kStrEstimate, estimate),
            formatted(kStrMinutes, TransferMinutes(estimate))};
}

void ShareEmailPanel::SetHelperPath(const char* path) { g_helperPath = path ? path : ""; }

ShareEmailPanel::~ShareEmailPanel() {
    for (create::LabelWnd*& label : labels_) {
        delete label;
        label = nullptr;
    }
}

int ShareEmailPanel::OnCreate() {
    const struct {
        const char* name;
        int id;
    } captions[] = {{"email_title", kStrEmailTitle},   {"email_application", kStrMailProgram},
                    {"email_size", kStrPictureSize},   {"email_summary", kStrSummary},
                    {"email_small", kStrSmall},        {"email_middle", kStrMiddle},
                    {"email_original", kStrOriginal},  {"email_send", kStrSend}};
    for (const auto& c : captions)
        TrlSetControlText(window_, c.name, text(c.id).c_str());
    // The send button grows to the left when its caption needs more room.
    RECT send = {};
    if (HWND button = TrlFindControl(window_, "email_send"); button && TrlGetControlRect(window_, "email_send", &send)) {
        LOGFONTA font = {};
        ResLibrary::GetLogFont(&font, 4);
        // 45 pixels are added to the width of the text. A text 80 wide needs 125, so a button from
        // 300 to 400 is moved to 275 and keeps its right edge at 400.
        const int need = MeasureTextWidth(text(kStrSend).c_str(), &font) + 45;
        if (need > send.right - send.left)
            MoveWindow(button, send.right - need, send.top, need, send.bottom - send.top, TRUE);
    }
    // The named controls only mark the places: each is hidden and a label window takes over its
    // rectangle. Where a control is missing no label is made, which is why the other methods test
    // labels_ before use.
    for (int i = 0; i < 3; ++i) {
        RECT r = {};
        if (!TrlGetControlRect(window_, kLabels[i], &r))
            continue;
        if (HWND place = TrlFindControl(window_, kLabels[i]))
            ShowWindow(place, SW_HIDE);
        labels_[i] = new create::LabelWnd();
        labels_[i]->Create(window_, r, 5, kSummaryColour);
        labels_[i]->Show(SW_SHOW);
    }
    // The combo's look beyond the module's common one: a white edit part and
    // the resource library's combo font.
    TrlSetComboEditColor(window_, "email_server", 0xFFFFFF);
    LOGFONTA font = {};
    if (ResLibrary::GetLogFont(&font, 0))
        TrlSetComboFont(window_, "email_server", font);
    TrlCheckRadio(window_, kSizeButtons[size_]);
    FillClientList();
    // Comes last, since it writes into the labels and enables or disables the combo filled above.
    Update();
    return 1;
}

// Each label gets the piece that lies under its own rectangle, cut after the base class has been
// given the new background; labels not made yet are skipped.
void ShareEmailPanel::NewBackground(HGLOBAL background) {
    OptionPanel::NewBackground(background);
    for (create::LabelWnd* label : labels_)
        if (label && label->GetHwnd()) {
            RECT r = {};
            GetChildRect(label->GetHwnd(), &r);
            label->SetBackdrop(backgroundCrop(r));
        }
}

void ShareEmailPanel::FillClientList() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMailKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char name[101];
    for (DWORD i = 0;; ++i) {
        // RegEnumKeyEx overwrites the length with that of the name it found, so it is set anew
        // each round; otherwise a longer name after a short one would fail.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (!std::strstr(name, "MSN"))
            TrlComboAddString(window_, "email_server", name);
    }
    TrlComboFinishFill(window_, "email_server");
    char chosen[MAX_PATH] = "";
    // One byte is held back because a registry string may be stored without its final zero; the
    // zero-filled buffer then still ends it.
    DWORD size = sizeof chosen - 1, type = 0;
    if (RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<LPBYTE>(chosen), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        // Names with "MSN" were left out of the list, so as the default they give way to the first
        // item. The check below selects nothing when the list is empty or the answer is negative.
        const int item = std::strstr(chosen, "MSN") ? 0 : TrlComboFindString(window_, "email_server", chosen);
        if (item >= 0 && item < TrlComboGetCount(window_, "email_server"))
            TrlComboSetItemSelected(window_, "email_server", item, 1);
    }
    RegCloseKey(key);
}

void ShareEmailPanel::Update() {
    // Everything is read afresh from the active screen; without a screen or view the count is 0,
    // so the controls are disabled and the lines show zeros. It has to run again whenever the
    // photos or the size change.
    ShareScreen* screen = ActiveShareScreen();
    SharePhotoWnd* view = screen ? screen->View() : nullptr;
    const int count = view ? view->DocumentCount() : 0;
    for (const char* name : kListControls)
        if (HWND control = TrlFindControl(window_, name))
            EnableWindow(control, count > 0 ? TRUE : FALSE);
    lines_ = ShareSummaryLines(view, size_);
    for (int i = 0; i < 3; ++i)
        if (labels_[i])
            labels_[i]->SetText(lines_[size_t(i)]);
}

int ShareEmailPanel::OnCommand(int id, int, int) {
    // The three ids follow the order of PictureSize: 201 stores kSizeMiddle and passes message
    // 2119 to the screen. The size is stored first because the message and Update both use it.
    if (id >= 200 && id <= 202) {
        size_ = id - 200;
        if (ShareScreen* screen = ActiveShareScreen())
            screen->OnMessage(screen->GetHwnd(), kMsgSizeCopy + size_, 0, 0);
        Update();
        return 1;
    }
    if (id == 203) {
        SendMail();
        return 1;
    }
    return 1;
}

int ShareEmailPanel::SendMail() {
    char program[MAX_PATH] = "";
    if (TrlComboGetSelection(window_, "email_server", program, sizeof program) < 0 || !program[0])
        return 0;
    ShareScreen* screen = ActiveShareScreen();
    SharePhotoWnd* view = screen ? screen->View() : nullptr;
    if (!view)
        return 0;
    int sent = 0;
    {
        editing::WaitCursor wait;
        // Both ways of sending work from files on disk, so the copies are made first and a count
        // of 0 ends the send. The result is 1 once the helper has started or the MAPI call has
        // succeeded.
        const int count = view->PrepareSendCopies(size_);
        if (count > 0) {
            // Programs named like "Outlook" take the folder through our helper;
            // every other program is called directly, so the system's default
            // mail program stays what it was.
            if (std::strstr(program, "Outlook"))
                sent = sendThroughHelper(view->SendFolder() + "\\");
            else
                sent = sendThroughMapi(program, view->SendFolder(), count);
        }
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return sent;
}

int ShareEmailPanel::sendThroughHelper(const std::string& folder) {
    // The folder is one argument of the program, never read by a shell.
    const std::string helper = helperPath();
    // The helper's path is given twice: as the program to run and as the first word of the command
    // line, where a program expects its own name. CreateProcess takes a writable line, hence the
    // named string.
    std::string line = lh::win32::quoteArgument(helper) + " " + lh::win32::quoteArgument(folder);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(helper.c_str(), line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                        &startup, &process)) {
        ResLibrary::MessageBox(kStrHelperFailed, GetParent(window_), kStrCaption, MB_ICONHAND);
        return 0;
    }
    // Closing the handles does not end the helper. The code does not wait for it, so 1 means that
    // it started, not that a message went out.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}

int ShareEmailPanel::sendThroughMapi(const std::string& program, const std::string& folder, int count) {
    HMODULE library = nullptr;
    if (_stricmp(program.c_str(), "AOL") == 0) {
        // The AOL program's own MAPI library lies beside its command line.
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAolCommandKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            char command[MAX_PATH] = "";
            DWORD size = sizeof command - 1, type = 0;
            if (RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<LPBYTE>(command), &size) == ERROR_SUCCESS &&
                type == REG_SZ) {
                std::string path = command;
                const size_t slash = path.find_last_of('\\');
                if (slash != std::string::npos) {
                    // Everything after the last backslash is replaced: "C:\AOL\aol.exe" leads to
                    // "C:\AOL\MIPMAPI.DLL".
                    path = path.substr(0, slash) + "\\MIPMAPI.DLL";
                    library = LoadLibraryA(path.c_str());
                }
            }
            RegCloseKey(key);
        }
    } else {
        library = LoadLibraryA("MAPI32.DLL");
    }
    if (!library)
        return 0;
    auto send = reinterpret_cast<decltype(&MAPISendMail)>(GetProcAddress(library, "MAPISendMail"));
    // An optional export: when the library lacks it the pointer is null and both calls are
    // skipped. Otherwise it gets the program's name before the send and null afterwards, so the
    // choice is not left set.
    auto setClient = reinterpret_cast<decltype(&LhMapiSetClient)>(GetProcAddress(library, "LhMapiSetClient"));
    int sent = 0;
    if (send) {
        std::vector<std::string> paths;
        const std::string base = !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
        // These names must match the ones CopyPath makes, counted from 1. `mail` takes the paths
        // over and has to live until the send returns.
        for (int k = 1; k <= count; ++k)
            paths.push_back(base + "LH5Send" + std::to_string(k) + ".Jpg");
        MailMessage mail(std::move(paths));
        if (setClient)
            setClient(program.c_str());
        HWND host = mainWindow();
        // The main window takes no input while the mail call runs. It is enabled again before any
        // error box appears.
        if (host)
            EnableWindow(host, FALSE);
        const ULONG answer = send(0, reinterpret_cast<ULONG_PTR>(window_), &mail.message, kMailFlags, 0);
        if (host)
            EnableWindow(host, TRUE);
        if (setClient)
            setClient(nullptr);
        sent = answer == SUCCESS_SUCCESS ? 1 : 0;
        // Cancelling the message is the user's choice: it answers 0 but shows no error.
        if (answer != SUCCESS_SUCCESS && answer != MAPI_USER_ABORT)
            ResLibrary::MessageBoxF(kStrMailFailed, GetParent(window_), kStrCaption, MB_ICONHAND,
                                    static_cast<int>(answer));
    }
    FreeLibrary(library);
    return sent;
}

}  // namespace share
