/*
 * Lets the user pick where new photos come from, or one of the recent photos, and leaves the
 * answer for the caller. Attaching clears the previous answer, settles which source buttons can be
 * used, fills the thumbnail strip and sets up the labels; after that, commands and browser
 * messages store the answer and end the dialog. The answer is kept in file-level variables, not in
 * the object, so it can still be read once the dialog is gone. The dialog ends with 0 for close, 1
 * for a source and 2 for a recent photo.
 */
#include "AcquireSourceDialog.h"

#include "BrowserSettings.h"
#include "DialogLabels.h"
#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "FileListPanel.h"
#include "orlo/OrloDLL.h"
#include "util/ShellOps.h"
#include "slide_show/TwainAcquire.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"
#include "tree/VideoSource.h"
#include "util/PathTests.h"

namespace browser {

namespace {

// The position here is also the index of the source's flag in the settings; the choice reported to
// the caller is one higher.
constexpr const char* kSourceButtons[5] = {"b_folder", "b_camera", "b_video", "b_media", "b_album"};
// The source labels' texts, and the result text each choice leaves (album, card and camera have their own).
constexpr int kSourceResultText[5] = {1518, 7015, 1522, 7014, 7013};
constexpr int kClose = 2, kFirstSource = 815, kLastSource = 819;
constexpr unsigned kMsgRecentChosen = 2101, kMsgCloseRequest = 2521;
constexpr int kSourceTwain = 1;

// The labels the dialog draws: control, string, font, anchor, colour. The
// heading uses the resource library's large font.
constexpr unsigned kAll = kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom;
constexpr unsigned kLeftTopBottom = kAnchorLeft | kAnchorTop | kAnchorBottom;
constexpr COLORREF kText = 0x006B615E;
constexpr DialogLabelRow kLabels[8] = {
    {"dialogtitle", 1583, 1, kAnchorLeft | kAnchorTop, 0x00FFFFFF},
    {"w_folder", 1518, 1, kAll, kText},
    {"w_camera", 1516, 1, kAll, kText},
    {"w_video", 1522, 1, kAll, kText},
    {"w_media", 1519, 1, kAll, kText},
    {"w_album", 1517, 1, kAll, kText},
    {"w_title", 1515, 3, kLeftTopBottom, 0x00AD3838},
    {"w_photos", 1523, 1, kLeftTopBottom, kText},
};
constexpr int kFirstSourceLabel = 1, kLastSourceLabel = 5;
constexpr int kStrClose = 1506;
constexpr int kRegionPart = 6;      // "DialogRgn"
constexpr int kAlbumFramePart = 5;  // "albumframe"

constexpr long kHelpTopicSources = 991;

// F1 asks the menu bar for the dialog's help topic; the library goes on with every key.
int helpHook(HWND, UINT message, WPARAM wParam, LPARAM, void*) {
    if (message == WM_KEYDOWN && wParam == VK_F1)
        InterfaceOBJ(SOBJID_MENUBAR, IFM_HELP, 0, kHelpTopicSources, 0);
    return 0;
}

constexpr int kSourceVideo = 2;

int g_choice = -1;
char g_text[MAX_PATH] = "";

}  // namespace

int AcquireSourceChoice() { return g_choice; }
const char* AcquireSourceText() { return g_text; }

AcquireSourceDialog::AcquireSourceDialog() : SkinDialog("bs_wizard") {}

AcquireSourceDialog::~AcquireSourceDialog() {
    delete strip_;
    delete labels_;
}

// The recent photos as thumbnails; a photo whose thumbnail cannot be made leaves the list.
void AcquireSourceDialog::fillRecentPhotos() {
    RECT area = {};
    if (!window_ || !TrlGetControlRect(window_, "w_recentphotos", &area))
        return;
    strip_ = new FileListPanel;
    if (!strip_->Create(window_, &area, WS_CLIPCHILDREN) || !strip_->Strip()) {
        // Back to null, because the command handler and RecentPhotos() take a non-null strip as a
        // usable one.
        delete strip_;
        strip_ = nullptr;
        return;
    }
    strip_->Strip()->SetNotifyTarget(g_BrowserFrame);
    // The strip stands on the dialog's album frame, stretched to its size.
    RECT stripClient = {};
    ::GetClientRect(strip_->Window(), &stripClient);
    const SIZE stripSize = {stripClient.right, stripClient.bottom};
    // The strip's panel keeps the new frame; the block it hands back is the one it held before,
    // and that is freed here.
    if (HGLOBAL frame = TheSkinRegionTable().ResizePart(kAlbumFramePart, &stripSize))
        if (HGLOBAL old = strip_->SetBackground(frame))
            GlobalFree(old);
    RECT cell = {};
    ::GetClientRect(strip_->Strip()->GetHwnd(), &cell);
    // Thumbnails are squares as high as the strip's client area, or 48 when it has no height yet.
    int side = cell.bottom - cell.top > 0 ? cell.bottom - cell.top : 48;
    BrowserSettings& settings = Settings();
    for (int i = 0; i < settings.RecentPhotoCount(); ++i) {
        char path[MAX_PATH] = "";
        settings.GetRecentPhoto(i, path);
        HGLOBAL thumbnail = OrloOpenFileThumbnail(path, side, side, 0, 0);
        // A thumbnail the strip accepts belongs to the strip; one it refuses is still this loop's
        // to free.
        if (thumbnail && strip_->AddThumbnail(thumbnail))
            continue;
        if (thumbnail)
            GlobalFree(thumbnail);
        // Only marked here and removed after the loop: removing at once would move the later
        // entries down, and the one after `i` would be skipped.
        settings.MarkRecentPhoto(i);
    }
    strip_->SelectThumbnail(-1);
    settings.RemoveMarkedRecentPhotos();
    strip_->Show(SW_SHOW);
    ShowWindow(strip_->Window(), SW_SHOW);
}

void AcquireSourceDialog::end(int result) {
    if (window_)
        TrlEndDialogWith(Name(), result);
}

void AcquireSourceDialog::EnableSource(int index, int enable) {
    if (index < 0 || index > 4 || !window_)
        return;
    if (HWND button = TrlFindControl(window_, kSourceButtons[index]))
        EnableWindow(button, enable ? TRUE : FALSE);
}

HWND AcquireSourceDialog::Attach(HWND window) {
    HWND result = SkinDialog::Attach(window);
    if (window_) {
        RECT client = {};
        ::GetClientRect(window_, &client);
        SIZE size = {client.right, client.bottom};
        // The system owns the region once it is set on the window, so it is not deleted here.
        if (HRGN region = TheSkinRegionTable().CreateRegion(kRegionPart, &size))
            SetWindowRgn(window_, region, TRUE);
    }
    // Cleared on every attach, so a dialog closed without a choice leaves -1 and an empty text,
    // not the answer of the last run.
    g_choice = -1;
    g_text[0] = '\0';
    BrowserSettings& settings = Settings();
    // Stored before the loop below reads the flags, so the video button follows the devices
    // present now.
    settings.SetSourceFlag(kSourceVideo, HaveVideoCaptureDevice());
    // A flag of 2 means "available when a scanner is there": it is counted now.
    if (settings.GetSourceFlag(kSourceTwain) == 2 && IsWindowsNt()) {
        constexpr SIZE_T kBlock = 0x41000;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kBlock);
        char defaultSource[MAX_PATH] = "";
        // A block that cannot be allocated counts as no scanner, and the button is disabled.
        int count = block ? ListTwainSources(block, 260, defaultSource, kBlock) : 0;
        if (block)
            GlobalFree(block);
        EnableSource(kSourceTwain, count > 0);
    }
    // Only a flag of 0 disables a button here. The scanner's flag of 2 passes through, so the
    // result of the count above stands.
    for (int i = 0; i < 5; ++i)
        if (settings.GetSourceFlag(i) == 0)
            EnableSource(i, 0);
    fillRecentPhotos();
    if (window_) {
        delete labels_;
        labels_ = new DialogLabels;
        labels_->Init(window_, kLabels, 8);
        // The box says the opposite of the setting: it is checked when `showWizard` is 0, and the
        // close request turns it round again.
        TrlSetCheck(window_, "nevershow", settings.showWizard == 0 ? 1 : 0);
        TrlSetScreenHook(Name(), &helpHook, nullptr);
        char close[MAX_PATH] = "";
        if (ResLibrary::LoadString(kStrClose, close, MAX_PATH))
            TrlSetControlText(window_, "b_close", close);
    }
    return result;
}

// The source labels are centred under their buttons; the others start at the left. Both wrap.
int AcquireSourceDialog::OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    if (code != TRLN_PAINT || !labels_)
        return SkinDialog::OnSkinNotify(window, code, wParam, lParam);
    // The base class paints first, so that the labels land on top of what it draws.
    int answer = SkinDialog::OnSkinNotify(window, code, wParam, lParam);
    HDC dc = reinterpret_cast<HDC>(lParam);
    for (int i = 0; i < 8; ++i)
        labels_->Draw(dc, i, DT_WORDBREAK | (i >= kFirstSourceLabel && i <= kLastSourceLabel ? DT_CENTER : DT_LEFT));
    return answer;
}

const char* AcquireSourceDialog::LabelText(const char* control) const {
    return labels_ ? labels_->Text(labels_->Find(control)) : "";
}

int AcquireSourceDialog::OnCommand(int command, WPARAM, LPARAM) {
    if (command == kClose) {
        end(0);
        return 1;
    }
    if (command >= kFirstSource && command <= kLastSource) {
        // The choice counts from 1 and the text table from 0: command 817 gives choice 3 and the
        // text at index 2, which is string 1522. Both are stored before the dialog ends, for the
        // caller to read afterwards.
        g_choice = command - 814;
        ResLibrary::LoadString(kSourceResultText[g_choice - 1], g_text, MAX_PATH);
        end(1);
    }
    // Commands 400 to 499 are passed on to the strip's panel, if one was made.
    if (command >= 400 && command <= 499 && strip_)
        return strip_->OnCommand(command, 0, 0);
    return 1;
}

int AcquireSourceDialog::OnBrowserMessage(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == kMsgRecentChosen) {
        char path[MAX_PATH] = "";
        // `lParam` is taken as an index into the recent list; if the list has no photo for it, the
        // dialog stays open. `g_choice` remains -1 on this way out, so it is the result 2 that
        // tells the caller the text is a path.
        if (Settings().GetRecentPhoto(static_cast<int>(lParam), path)) {
            lstrcpynA(g_text, path, MAX_PATH);
            end(2);
        }
        return 1;
    }
    // The box can only be read while the dialog's window still exists, so the setting is left
    // alone without one.
    if (message == kMsgCloseRequest && window_ && IsWindow(window_))
        Settings().SetShowWizard(TrlGetCheck(window_, "nevershow") ? 0 : 1);
    return 1;
}

}  // namespace browser
