// The upload panel "share_upload": up to three sites of the online photo
// service from "share.set", the member name and password (optionally
// remembered, sealed for the user), the login test, and the upload of
// full-size copies of the share list under the progress screen.
#pragma once

#include "OptionPanel.h"
#include "ShareJobs.h"

#include <string>
#include <vector>

namespace share {

inline constexpr int kMaxSites = 3;
inline constexpr int kAccountChars = 20;  // with the terminator: 19 typed characters are used
inline constexpr int kServerChars = 260;

// What the upload worker gets: the account, the server and the copies' folder.
struct UploadJob : ShareJobHead {
    char account[kAccountChars] = {};
    char password[kAccountChars] = {};
    char server[kServerChars] = {};
    char folder[MAX_PATH] = {};
    int missing = 0;  // photos of the list that got no copy
    ~UploadJob();
};

// The worker thread of an upload: logs in, sends every file of the job's
// folder in listing order and ends with kJobDone when every file went.
void UploadWorker(void* job);

// The sites of a "share.set": "website0" to "website2" of [www], up to the
// first missing or empty one.
std::vector<std::string> ReadShareSites(const char* setFile);

class ShareUploadPanel : public create::OptionPanel {
public:
    ShareUploadPanel() : OptionPanel("share_upload") {}
    ~ShareUploadPanel() override;
    int OnCreate() override;
    // 204 sign-up, 205 the remember box, 206 upload, 207-209 a site.
    int OnCommand(int id, int a, int b) override;
    void Activate() override { Update(); }
    void CanvasChanged() override { Update(); }
    void PanelOperation() override { Update(); }
    void NewBackground(HGLOBAL background) override;

    // The boxes and the upload button follow whether the list holds a
    // photo; the summary is renewed.
    void Update();
    // The upload; the progress screen's result (kJobDone, kJobFailed), or
    // 0 when it stopped before the screen.
    int StartUpload();
    void SignUp();
    // Stores the sealed password under [server] account of the user's ini
    // when the remember box is ticked.
    void RememberPassword(const char* server, const char* account, const char* password);
    // Fills the password box from a remembered entry of the account and site.
    void RecallPassword();
    // "www." and the chosen site; empty without one.
    std::string ServerName() const;

    int SiteCount() const { return static_cast<int>(sites_.size()); }
    HWND AccountBox() const { return account_; }
    HWND PasswordBox() const { return password_; }
    const std::vector<std::string>& SummaryLines() const { return lines_; }

    // Where "share.set" is read (null: beside the module); for tests.
    static void SetSiteFile(const char* path);

private:
    static LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND makeEdit(const char* place, DWORD style, WNDPROC* previous);
    int selectedSite() const;
    void layOut();

    std::vector<std::string> sites_;
    std::string setFile_;
    HWND account_ = nullptr;
    HWND password_ = nullptr;
    WNDPROC accountProc_ = nullptr;
    WNDPROC passwordProc_ = nullptr;
    HFONT font_ = nullptr;
    std::vector<std::string> lines_;
    create::LabelWnd* labels_[3] = {};
};

}  // namespace share
