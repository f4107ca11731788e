// The upload panel and the upload worker.
#include "ShareUploadPanel.h"

#include "PasswordText.h"
#include "ShareFrame.h"
#include "ShareIds.h"
#include "editing/DocLock.h"
#include "nvapi/NvApi.h"
#include "support/EditControl.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace share {

namespace {

constexpr const char* kSiteSection = "www";
// One index ties a radio button to its site: button i shows sites_[i], read from key "website<i>",
// and SignUp reads "linkURL<i>". Reordering these names breaks that pairing.
constexpr const char* kSiteRadios[kMaxSites] = {"upload_site1", "upload_site2", "upload_site3"};
constexpr const char* kLabels[3] = {"upload_discription1", "upload_discription2", "upload_discription3"};
constexpr const char* kRemember = "upload_passwd_rem";
constexpr const char* kUploadButton = "upload_upload";
constexpr const char* kSignButton = "upload_sign";
constexpr const char* kIntro = "upload_start";
constexpr COLORREF kSummaryColour = 0x6B615E;
constexpr int kIntroHeight = 20;
constexpr int kButtonFont = 4;
constexpr int kEditFont = 0;
constexpr int kAccountId = 1301, kPasswordId = 1302;
constexpr char kLoginAgent[] = "LH5 Test";
constexpr char kUploadAgent[] = "LH5 Upload";

// Empty means "share.set" in the module's folder. OnCreate copies the resolved path into setFile_,
// so a change here reaches only panels created afterwards.
std::string g_siteFile;
// The running upload, for the client's cancel check (one upload at a time).
std::atomic<UploadJob*> g_upload{nullptr};

std::string text(int id) { return create::LoadResText(id); }

// The client passes only its session to this callback, so the job whose stop state is asked for
// has to come from g_upload.
int uploadCancelled(NvSession*) { return JobStopped(g_upload.load()); }

// Rounds to the nearest whole percent: 1 of 3 gives 33 and 2 of 3 gives 67. A total of zero
// reports 0 instead of dividing by it.
void uploadProgress(NvSession*, int done, int total) {
    SetJobPercent(total > 0 ? static_cast<int>(static_cast<double>(done) / total * 100.0 + 0.5) : 0);
}

// The account's fields of a fresh connection record.
void fillSession(NvSession* session, const char* account, const char* password) {
    // Zeroing first leaves the fields not set here empty. lstrcpynA then cuts each text to its
    // field and always terminates it.
    std::memset(session, 0, sizeof *session);
    lstrcpynA(session->user, account, sizeof session->user);
    lstrcpynA(session->password, password, sizeof session->password);
}

// Wipes the whole record because fillSession copied the password into it. Callers do this after
// NvDisconnect, which still needs the session.
void clearSession(NvSession* session) { ClearSecret(session, sizeof *session); }

// A sign-up page is a web address: anything else in the set file (a local
// program, a file) is not handed to the desktop's opener.
bool isWebAddress(const char* address) {
    return strncasecmp(address, "http://", 7) == 0 || strncasecmp(address, "https://", 8) == 0;
}

std::string siteFilePath() {
    if (!g_siteFile.empty())
        return g_siteFile;
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    return std::string(folder) + "share.set";
}

}  // namespace

// StartUpload keeps the job on its stack, so this wipes the typed account and password on every
// return path, early ones included.
UploadJob::~UploadJob() {
    ClearSecret(password, sizeof password);
    ClearSecret(account, sizeof account);
}

// Stopping at the first gap keeps each position equal to its key number: with website0 and
// website2 set but website1 empty, the result holds website0 alone.
std::vector<std::string> ReadShareSites(const char* setFile) {
    std::vector<std::string> sites;
    for (int i = 0; i < kMaxSites; ++i) {
        char key[24], name[kServerChars] = "";
        std::snprintf(key, sizeof key, "website%d", i);
        GetPrivateProfileStringA(kSiteSection, key, "", name, sizeof name, setFile);
        if (!name[0])
            break;
        sites.emplace_back(name);
    }
    return sites;
}

// Opens its own session, since the one StartUpload used for the login test is already closed. It
// then sends the plain files of the job's folder one after another, passing the cancel check and
// the progress callback to each upload, and reports one result for the whole run.
void UploadWorker(void* record) {
    auto* job = static_cast<UploadJob*>(record);
    NvSession session;
    fillSession(&session, job->account, job->password);
    // Has to be set before the first upload, because uploadCancelled reads it during the transfer.
    g_upload = job;
    // A failed connection makes every upload fail, which the result tells.
    NvConnect(&session, job->server, kUploadAgent);
    int failed = 0;
    const std::string folder = job->folder;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*.*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!std::strcmp(found.cFileName, ".") || !std::strcmp(found.cFileName, "..") ||
                (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            NvPhoto photo{};
            const std::string path = folder + "\\" + found.cFileName;
            const int answer = NvPhotoUpload(&session, &photo, path.c_str(), &uploadCancelled, &uploadProgress);
            // One failed file marks the whole job as failed but the loop goes on to the next file;
            // only a cancel ends it early.
            if (answer != NV_OK)
                failed = 1;
            if (answer == NV_ERR_CANCELLED)
                break;
            // A negative value separates the files, so the next one's percentages start afresh;
            // the scripted run counts these to recognise the second file.
            SetJobPercent(-1);
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    NvDisconnect(&session);
    clearSession(&session);
    // Cleared before FinishJob reports the end: the job lives on StartUpload's stack, and the
    // pointer must not outlast it.
    g_upload = nullptr;
    // Photos without a copy count as failures too: 5 photos with 4 copies give missing = 1, so the
    // job ends as kJobFailed even when all 4 uploads went well.
    FinishJob(job, failed || job->missing ? kJobFailed : kJobDone);
}

void ShareUploadPanel::SetSiteFile(const char* path) { g_siteFile = path ? path : ""; }

ShareUploadPanel::~ShareUploadPanel() {
    for (create::LabelWnd*& label : labels_) {
        delete label;
        label = nullptr;
    }
    // The IsWindow test covers boxes that were already destroyed along with their parent window.
    // The text is emptied first so that the password does not stay in the control.
    for (HWND box : {account_, password_})
        if (box && IsWindow(box)) {
            SetWindowTextA(box, "");
            DestroyWindow(box);
        }
    // Both boxes share this font, so it is deleted only after they are gone.
    if (font_)
        DeleteObject(font_);
}

// The order matters: the sites are read before the radio buttons are captioned, and layOut runs
// before the edit boxes and summary labels are made, because those take their rectangles from
// place-holders that layOut may move.
int ShareUploadPanel::OnCreate() {
    const struct {
        const char* name;
        int id;
    } captions[] = {{kIntro, kStrUploadIntro},          {"upload_account", kStrMemberName},
                    {"upload_passwd", kStrPassword},    {"upload_summary", kStrSummary},
                    {kRemember, kStrRememberPassword},  {kSignButton, kStrSignUp},
                    {kUploadButton, kStrUpload}};
    for (const auto& c : captions)
        TrlSetControlText(window_, c.name, text(c.id).c_str());
    setFile_ = siteFilePath();
    sites_ = ReadShareSites(setFile_.c_str());
    for (int i = 0; i < kMaxSites; ++i) {
        HWND radio = TrlFindControl(window_, kSiteRadios[i]);
        if (!radio)
            continue;
        if (i < SiteCount())
            TrlSetControlText(window_, kSiteRadios[i], sites_[size_t(i)].c_str());
        ShowWindow(radio, i < SiteCount() ? SW_SHOW : SW_HIDE);
    }
    // Ticking the first site gives ServerName a choice from the start; without a ticked site it is
    // empty and StartUpload gives up.
    if (SiteCount() > 0)
        TrlCheckRadio(window_, kSiteRadios[0]);
    TrlSetCheck(window_, kRemember, 0);
    layOut();
    account_ = makeEdit("upload_account_input", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, &accountProc_);
    password_ = makeEdit("upload_passwd_input", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_PASSWORD, &passwordProc_);
    for (int i = 0; i < 3; ++i) {
        // Where the place-holder lies now (a long introduction moved it).
        RECT r = {};
        HWND place = TrlFindControl(window_, kLabels[i]);
        if (!place || !GetChildRect(place, &r))
            continue;
        ShowWindow(place, SW_HIDE);
        labels_[i] = new create::LabelWnd();
        labels_[i]->Create(window_, r, 5, kSummaryColour);
        labels_[i]->Show(SW_SHOW);
    }
    Update();
    return 1;
}

// The buttons fit their captions; a long introduction pushes the rest down.
void ShareUploadPanel::layOut() {
    LOGFONTA font = {};
    ResLibrary::GetLogFont(&font, kButtonFont);
    RECT r = {};
    if (HWND sign = TrlFindControl(window_, kSignButton); sign && TrlGetControlRect(window_, kSignButton, &r)) {
        const int need = MeasureTextWidth(text(kStrSignUp).c_str(), &font) + 15;
        // The button grows around its centre: from left 100 and right 160 the centre is 130, and a
        // needed width of 80 puts the new left edge at 90.
        const int centre = (r.left + r.right) / 2;
        MoveWindow(sign, centre - need / 2, r.top, need, r.bottom - r.top, TRUE);
    }
    if (HWND upload = TrlFindControl(window_, kUploadButton); upload && TrlGetControlRect(window_, kUploadButton, &r)) {
        const int need = MeasureTextWidth(text(kStrUpload).c_str(), &font) + 45;
        // Here the right edge stays put and the button grows to the left: right 300 with a needed
        // width of 90 starts at 210.
        MoveWindow(upload, r.right - need, r.top, need, r.bottom - r.top, TRUE);
    }
    RECT intro = {};
    if (!TrlGetControlRect(window_, kIntro, &intro))
        return;
    // The width is that of the introduction control; DT_CALCRECT draws nothing and only extends
    // the rectangle to the height the wrapped text takes.
    RECT need = {0, 0, intro.right - intro.left, 0};
    HDC dc = GetDC(window_);
    LOGFONTA labelFont = {};
    ResLibrary::GetLogFont(&labelFont, 5);
    HFONT made = CreateFontIndirectA(&labelFont);
    HGDIOBJ old = made ? SelectObject(dc, made) : nullptr;
    const std::string introText = text(kStrUploadIntro);
    DrawTextA(dc, introText.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
    // Measured against one line of the font, so that a font whose single
    // line is a little taller than usual moves nothing.
    RECT line = {0, 0, intro.right - intro.left, 0};
    DrawTextA(dc, "Ag", -1, &line, DT_CALCRECT | DT_SINGLELINE);
    // The old font goes back into the device context first, since a font must not be deleted while
    // it is selected.
    if (old)
        SelectObject(dc, old);
    if (made)
        DeleteObject(made);
    ReleaseDC(window_, dc);
    // With a 16-pixel line the limit is 20, so a wrapped text of 32 moves the controls. With a
    // 24-pixel line the limit is 24, and a single-line introduction leaves everything in place.
    if (need.bottom - need.top <= std::max<LONG>(kIntroHeight, line.bottom - line.top))
        return;
    if (HWND label = TrlFindControl(window_, kIntro))
        MoveWindow(label, intro.left, intro.top, intro.right - intro.left, intro.bottom - intro.top + kIntroHeight, TRUE);
    // Each control below the introduction must be named here, or it stays put while its neighbours
    // move down by kIntroHeight.
    const char* below[] = {"upload_site1",  "upload_site2", "upload_site3",        "upload_account",
                           "upload_account_input", "upload_passwd", "upload_passwd_input", kRemember,
                           kSignButton,     kUploadButton,  "upload_summary",      kLabels[0],
                           kLabels[1],      kLabels[2]};
    for (const char* name : below) {
        HWND control = TrlFindControl(window_, name);
        RECT c = {};
        if (control && GetChildRect(control, &c))
            MoveWindow(control, c.left, c.top + kIntroHeight, c.right - c.left, c.bottom - c.top, TRUE);
    }
}

// Puts a subclassed edit box where the hidden place-holder lies. The result is null when the
// place-holder is absent or the creation fails, which is why the users of account_ and password_
// test them first.
HWND ShareUploadPanel::makeEdit(const char* place, DWORD style, WNDPROC* previous) {
    RECT r = {};
    HWND holder = TrlFindControl(window_, place);
    if (!holder || !GetChildRect(holder, &r))
        return nullptr;
    ShowWindow(holder, SW_HIDE);
    HWND edit = CreateSubclassedEdit(style, &r, window_, place == std::string("upload_account_input") ? kAccountId : kPasswordId,
                                     &ShareUploadPanel::editProc, previous, reinterpret_cast<LONG_PTR>(this));
    if (!edit)
        return nullptr;
    SendMessageA(edit, EM_LIMITTEXT, kAccountChars, 0);
    LOGFONTA font = {};
    if (ResLibrary::GetLogFont(&font, kEditFont))
        SetFittingEditFont(edit, &font_, font);
    return edit;
}

LRESULT CALLBACK ShareUploadPanel::editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ShareUploadPanel*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    // A box's handle is stored only after makeEdit returns, so messages that arrive while
    // password_ is still null go to accountProc_.
    const WNDPROC previous = hwnd == self->account_ || !self->password_ ? self->accountProc_ : self->passwordProc_;
    // Tab in the member-name box goes on to the password box; a tab is never text.
    if (msg == WM_KEYDOWN && wParam == VK_TAB) {
        if (hwnd == self->account_ && self->password_)
            SetFocus(self->password_);
        return 0;
    }
    if (msg == WM_CHAR && wParam == '\t')
        return 0;
    const LRESULT answer = CallWindowProcA(previous, hwnd, msg, wParam, lParam);
    // Entering the password box looks up the remembered password for the account just typed, after
    // the control has handled the focus itself.
    if (msg == WM_SETFOCUS && hwnd == self->password_)
        self->RecallPassword();
    return answer;
}

void ShareUploadPanel::NewBackground(HGLOBAL background) {
    OptionPanel::NewBackground(background);
    for (create::LabelWnd* label : labels_)
        if (label && label->GetHwnd()) {
            // The crop is taken at the label's present position, so that its backdrop lines up
            // with the panel's background around it.
            RECT r = {};
            GetChildRect(label->GetHwnd(), &r);
            label->SetBackdrop(backgroundCrop(r));
        }
}

void ShareUploadPanel::Update() {
    ShareScreen* screen = ActiveShareScreen();
    SharePhotoWnd* view = screen ? screen->View() : nullptr;
    const BOOL on = view && view->DocumentCount() > 0 ? TRUE : FALSE;
    for (HWND box : {account_, password_})
        if (box)
            EnableWindow(box, on);
    // The sign-up button and the site choice are not listed, so they stay usable while the list is
    // empty.
    for (const char* name : {kRemember, kUploadButton})
        if (HWND control = TrlFindControl(window_, name))
            EnableWindow(control, on);
    lines_ = ShareSummaryLines(view, screen ? screen->PictureSizeCopy() : kSizeFull);
    for (int i = 0; i < 3; ++i)
        if (labels_[i])
            labels_[i]->SetText(lines_[size_t(i)]);
}

int ShareUploadPanel::selectedSite() const {
    for (int i = 0; i < SiteCount(); ++i)
        if (TrlIsRadioChecked(window_, kSiteRadios[i]) > 0)
            return i;
    return -1;
}

std::string ShareUploadPanel::ServerName() const {
    const int site = selectedSite();
    if (site < 0)
        return "";
    std::string server = std::string(kSiteSection) + "." + sites_[size_t(site)];
    if (server.size() > kServerChars - 1)
        server.resize(kServerChars - 1);
    return server;
}

// Checks the input, tests the login, makes the copies, and only then runs the worker under the
// progress screen. Each early stop returns 0; from the worker on, the result is what RunShareJob
// returns.
int ShareUploadPanel::StartUpload() {
    ShareScreen* screen = ActiveShareScreen();
    SharePhotoWnd* view = screen ? screen->View() : nullptr;
    if (!view || view->DocumentCount() == 0)
        return 0;
    UploadJob job;
    if (account_)
        GetWindowTextA(account_, job.account, sizeof job.account);
    if (password_)
        GetWindowTextA(password_, job.password, sizeof job.password);
    const std::string server = ServerName();
    HWND owner = GetParent(window_);
    if (!job.account[0] || !job.password[0]) {
        ResLibrary::MessageBox(kStrNoAccount, window_, kStrCardCaption, MB_ICONEXCLAMATION);
        return 0;
    }
    if (server.empty())
        return 0;
    lstrcpynA(job.server, server.c_str(), sizeof job.server);

    // A separate login test lets a refused account or an unreachable service be told apart and
    // reported before any copies are made.
    int login = 0;
    {
        editing::WaitCursor wait;
        NvSession session;
        fillSession(&session, job.account, job.password);
        login = NvConnect(&session, job.server, kLoginAgent);
        NvDisconnect(&session);
        clearSession(&session);
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    if (login != NV_OK) {
        const bool refused = login == NV_ERR_REFUSED;
        ResLibrary::MessageBox(refused ? kStrLoginRefused : kStrNoService, owner, kStrCaption,
                               refused ? MB_ICONHAND : MB_ICONQUESTION);
        return 0;
    }

    const int count = view->DocumentCount();
    const int copies = view->PrepareSendCopies(kSizeFull);
    if (view->SendFolder().empty())
        return 0;
    // A photo that got no copy is not uploaded, and the result says so.
    job.missing = count - copies;
    // Comes after the login test, so a password the service refused is not remembered.
    RememberPassword(job.server, job.account, job.password);
    lstrcpynA(job.folder, view->SendFolder().c_str(), sizeof job.folder);
    // The worker reads this local job through the pointer, so the job has to stay alive until the
    // run has ended.
    const int result = RunShareJob(&UploadWorker, &job);
    if (result == kJobDone)
        ResLibrary::MessageBox(kStrUploadDone, owner, kStrCaption, 0);
    else
        ResLibrary::MessageBox(kStrUploadFailed, owner, kStrCaption, MB_ICONHAND);
    Update();
    return result;
}

void ShareUploadPanel::SignUp() {
    const int site = selectedSite();
    if (site < 0)
        return;
    char key[24], address[kServerChars] = "";
    std::snprintf(key, sizeof key, "linkURL%d", site);
    GetPrivateProfileStringA(kSiteSection, key, "", address, sizeof address, setFile_.c_str());
    if (address[0] && isWebAddress(address))
        ShellExecuteA(window_, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

void ShareUploadPanel::RememberPassword(const char* server, const char* account, const char* password) {
    // The server and account become section and key of the ini file. A null key would make
    // WritePrivateProfileStringA delete the whole section, so incomplete input is turned away
    // here.
    if (TrlGetCheck(window_, kRemember) <= 0 || !server || !*server || !account || !*account || !password ||
        !*password)
        return;
    std::string sealed;
    // Mode 1 seals and mode 0 in RecallPassword opens again. When sealing fails nothing is
    // written, so the plain password never reaches the ini file.
    if (ProtectPassword(1, password, &sealed))
        WritePrivateProfileStringA(server, account, sealed.c_str(), GetIniFilePath());
}

// Looks up the entry that RememberPassword wrote, by the same server and account. Without an
// entry, or when it cannot be opened, the box keeps its present text.
void ShareUploadPanel::RecallPassword() {
    if (!account_ || !password_)
        return;
    char account[kAccountChars] = "";
    GetWindowTextA(account_, account, sizeof account);
    const std::string server = ServerName();
    if (!account[0] || server.empty())
        return;
    std::vector<char> stored(kMaxPasswordText + 2, '\0');
    GetPrivateProfileStringA(server.c_str(), account, "", stored.data(), static_cast<DWORD>(stored.size()),
                             GetIniFilePath());
    if (!stored[0])
        return;
    std::string password;
    if (!ProtectPassword(0, stored.data(), &password))
        return;
    // Cut to the 19 characters that the job's password field can hold beside its terminator.
    if (password.size() > kAccountChars - 1)
        password.resize(kAccountChars - 1);
    SetWindowTextA(password_, password.c_str());
    ClearSecret(&password);
}

// Choosing another site (207 to 209) recalls the password, as entries are kept per server. The
// remember box (205) needs no action, because RememberPassword reads its state at upload time.
int ShareUploadPanel::OnCommand(int id, int, int) {
    switch (id) {
    case 204: SignUp(); break;
    case 206: StartUpload(); break;
    case 207:
    case 208:
    case 209: RecallPassword(); break;
    default: break;
    }
    return 1;
}

}  // namespace share
