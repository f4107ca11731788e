// The share module's main screen "sh_screenedit" and its parts: the photo
// view (the editing canvas without tools, holding the share list and writing
// its outgoing copies), the control panel "sh_dowhat" with its sub-panels,
// the e-mail panel "share_email" and the file-list strip "sh_filelist".
// The screen is the create module's main screen with these parts, as the
// enhance module's is; it hands the share list to the next module in the
// record of key 0 of the shared values.
#pragma once

#include "CreateFrame.h"
#include "OptionPanel.h"
#include "SendCopies.h"
#include "editing/PhotoEditWnd.h"

#include <string>
#include <vector>

namespace share {

// Makes the module's own screens the frame's slots (called before the module
// is attached): 0 the main screen, 1 the plain progress screen.
void InstallShareFrame();
// The scripted run of the program's screenshot tests (LH_TEST_SHARE_SCRIPT).
void StartShareScript();

inline constexpr const char* kControlPanelFile = "Share_Controlpanel.xml";
inline constexpr long kHelpTopicShare = 980;
// Key 4 of the shared values: rendered project pages (bits 0-15 the count,
// bits 16-31 the kind).
inline constexpr long kKeyProjectPages = 4;

// ---- the photo view ----
class SharePhotoWnd : public PhotoEditWnd {
public:
    SharePhotoWnd();
    int Create(CanvasHost* host, int withScrollBars);

    // Adds a photo, or selects it when its path is listed already (letter
    // case aside).
    void AddPhoto(const char* path, int select) { OpenDocument(path, select); }
    // 0 when the user cancelled the save question or the save failed: the
    // photo then stays with its modified flag.
    int RemoveCurrentPhoto() { return CloseDocument(); }
    int RemoveAllPhotos() { return CloseAllDocuments(); }
    // Selects the listed photo of that path and removes it; 1 when none is listed.
    int RemovePhotoByPath(const char* path);

    // Makes the folder of a new set of copies ("Sendfile\mail<n>"); empty,
    // after a message box, when it cannot be made.
    void PrepareSendFolder();
    // Writes a copy of every photo with an image at the picture size; the
    // number of copies written (each one a file that exists).
    int PrepareSendCopies(int size);
    double EstimateSendSize(int size) const;
    const std::string& SendFolder() const { return sendFolder_; }

private:
    std::string sendFolder_;
};

// The three summary lines of the list's copies at `size`: the count, the
// estimate and the minutes (a missing view counts no photo).
std::vector<std::string> ShareSummaryLines(const SharePhotoWnd* view, int size);

// ---- the e-mail panel ----
class ShareEmailPanel : public create::OptionPanel {
public:
    ShareEmailPanel() : OptionPanel("share_email") {}
    ~ShareEmailPanel() override;
    int OnCreate() override;
    // 200 to 202 choose the picture size, 203 sends.
    int OnCommand(int id, int a, int b) override;
    void Activate() override { Update(); }
    void CanvasChanged() override { Update(); }
    void PanelOperation() override { Update(); }
    void NewBackground(HGLOBAL background) override;

    // The list's enable state and the summary lines.
    void Update();
    // Fills "email_server" from the mail programs of the registry.
    void FillClientList();
    // 1 when the message went to a mail program (or to the helper).
    int SendMail();

    int PictureSizeNow() const { return size_; }
    const std::vector<std::string>& SummaryLines() const { return lines_; }

    // Where the helper for programs named like "Outlook" lies (null: beside
    // the module); for tests.
    static void SetHelperPath(const char* path);

private:
    int sendThroughHelper(const std::string& folder);
    int sendThroughMapi(const std::string& program, const std::string& folder, int count);

    int size_ = kSizeFull;
    std::vector<std::string> lines_;
    create::LabelWnd* labels_[3] = {};
};

// ---- the control panel ----
class ShareControlPanel : public create::DoWhatPanel {
public:
    ShareControlPanel();
    // Writes the open sub-panel's index as "Last Subtemplate".
    ~ShareControlPanel() override;
    // 200 to 299 go to the open sub-panel.
    int OnCommand(int id, int a, int b) override;
    ShareEmailPanel* EmailPanel() const;
};

// ---- the main screen ----
class ShareScreen : public create::CreateScreen {
public:
    ShareScreen();
    ~ShareScreen() override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    SharePhotoWnd* View() const;
    ShareControlPanel* SharePanel() const;
    ShareEmailPanel* EmailPanel() const;
    int PictureSizeCopy() const { return pictureSize_; }
    int AdoptedPages() const { return pageCount_; }
    void UpdateSubPanel();

protected:
    create::DoWhatPanel* MakeControlPanel() override { return new ShareControlPanel(); }
    create::ToolbarPanel* MakeToolbar() override;
    create::FileListPanel* MakeFileList() override;
    PhotoEditWnd* MakeCanvas() override { return new SharePhotoWnd(); }
    int CanvasCommand(int) override { return 1; }
    long HelpTopic() const override { return kHelpTopicShare; }
    create::FrameImages BackgroundImages() const override;

private:
    void onActivate();
    int onDeactivate();
    void adoptPages();
    void dropPages();

    int pictureSize_ = kSizeFull;
    int pageKind_ = 0;
    int pageCount_ = 0;
    int adopted_ = 0;
};

ShareScreen* ActiveShareScreen();

// The "Projects\ForPrint\" folder of the rendered project pages.
std::string ForPrintFolder();
// Adoption and removal counters of project pages in this run (tests reset them).
void ResetPageCounters();

}  // namespace share
