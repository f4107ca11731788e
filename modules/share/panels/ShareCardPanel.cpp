// The memory-card panel.
#include "ShareCardPanel.h"

#include "CardWriter.h"
#include "ShareFrame.h"
#include "ShareIds.h"
#include "support/ModuleShell.h"

#include <cstdio>

namespace share {

namespace {

// Lets the user pick a removable drive with a DCIM folder and copies the share list to it.
// ScanDrives fills drives_ and the combo box when the panel is created and again when the drives
// change, then Update enables the controls if there are both photos and a card. SaveToCard takes
// the drive letter from the chosen item's text, has a folder picked, runs CardWorker behind the
// progress screen and tells the user how many photos were written. A timer gives the "no card"
// warning later, once the panel is visible.
constexpr const char* kDriveCombo = "removaldrive_cmb";
constexpr const char* kSaveButton = "mediacard_save";
constexpr UINT kMsgDrivesChanged = 2095;
constexpr UINT_PTR kCardTimer = 1003;
constexpr UINT kCardTimerMs = 500;

// The panel the timer ticks for (one card panel at a time).
ShareCardPanel* g_cardPanel = nullptr;

std::string text(int id) { return create::LoadResText(id); }

void CALLBACK cardTick(HWND window, UINT, UINT_PTR, DWORD) {
    // The timer callback carries no object, so the panel comes from the global; the window check
    // drops ticks meant for another panel.
    if (g_cardPanel && g_cardPanel->GetHwnd() == window)
        g_cardPanel->OnTick();
}

}  // namespace

ShareCardPanel::~ShareCardPanel() {
    if (window_)
        KillTimer(window_, kCardTimer);
    if (g_cardPanel == this)
        g_cardPanel = nullptr;
}

void ShareCardPanel::OnTick() {
    // A tick that comes while the panel is still hidden changes nothing, and the timer tries
    // again.
    if (!warnNoCard_ || !drives_.empty() || !IsWindowVisible(window_))
        return;
    // Both must come before the box: its message loop would let the timer tick again and open a
    // second one.
    warnNoCard_ = 0;
    KillTimer(window_, kCardTimer);
    ResLibrary::MessageBox(kStrCardNoCard, GetParent(window_), kStrCardCaption, MB_ICONEXCLAMATION);
}

int ShareCardPanel::OnCreate() {
    const struct {
        const char* name;
        int id;
    } captions[] = {{"mediacard_title", kStrCardTitle},
                    {"mediacard_name", kStrCardName},
                    {"mediacard_description", kStrCardDescription},
                    {kSaveButton, kStrSaveToCard}};
    for (const auto& c : captions)
        TrlSetControlText(window_, c.name, text(c.id).c_str());
    ScanDrives();
    return 1;
}

void ShareCardPanel::ScanDrives() {
    TrlComboResetContent(window_, kDriveCombo);
    drives_.clear();
    // Empty drives answer without a system box.
    const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
    // The scan starts at c, so drives a and b are never offered.
    for (char letter = 'c'; letter <= 'z'; ++letter) {
        const char root[] = {letter, ':', '\\', 0};
        const std::string dcim = std::string(1, letter) + ":\\DCIM";
        // A drive counts only if it is removable and DCIM exists on it as a folder; an empty card
        // reader fails here because the attributes cannot be read.
        const DWORD attributes = GetFileAttributesA(dcim.c_str());
        if (GetDriveTypeA(root) == DRIVE_REMOVABLE && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            drives_.push_back(letter);
    }
    // The error mode belongs to the whole process, so the former one is put back.
    SetErrorMode(mode);
    const std::string prefix = text(kStrCardDrive);
    for (char letter : drives_) {
        // SaveToCard reads the letter back as the last character but one, so the item must go on
        // ending in "[E]".
        const std::string item = prefix + "[" + static_cast<char>(letter - 'a' + 'A') + "]";
        TrlComboAddString(window_, kDriveCombo, item.c_str());
    }
    TrlComboFinishFill(window_, kDriveCombo);
    if (!drives_.empty())
        TrlComboSetItemSelected(window_, kDriveCombo, 0, 1);
    // Needs the new drives_, which decides whether the controls are enabled.
    Update();
    if (warnNoCard_) {
        g_cardPanel = this;
        SetTimer(window_, kCardTimer, kCardTimerMs, &cardTick);
    }
}

void ShareCardPanel::Update() {
    ShareScreen* screen = ActiveShareScreen();
    SharePhotoWnd* view = screen ? screen->View() : nullptr;
    const BOOL on = view && view->DocumentCount() > 0 && !drives_.empty() ? TRUE : FALSE;
    for (const char* name : {kDriveCombo, kSaveButton})
        if (HWND control = TrlFindControl(window_, name))
            EnableWindow(control, on);
}

int ShareCardPanel::SaveToCard() {
    char chosen[MAX_PATH] = "";
    TrlComboGetSelection(window_, kDriveCombo, chosen, sizeof chosen);
    const int length = lstrlenA(chosen);
    ShareScreen* screen = ActiveShareScreen();
    SharePhotoWnd* view = screen ? screen->View() : nullptr;
    // With nothing selected the text is too short to hold a letter and its bracket.
    if (length < 2 || !view)
        return -1;
    const char drive = chosen[length - 2];
    HWND owner = GetParent(window_);
    // The estimate counts the list's photos: a photo without a copy is
    // still one the writer tries, and it is reported if it fails.
    const int count = view->DocumentCount();
    const DcfTarget target = ChooseDcfFolder(drive, count);
    if (target.folder.empty()) {
        ResLibrary::MessageBox(kStrCardNoFolder, owner, kStrCardCaption, MB_ICONEXCLAMATION);
        return -1;
    }
    // The record lives on this stack and only borrows the documents; RunShareJob blocks until the
    // screen has ended, so both are still there while the worker runs.
    CardJob job;
    job.folder = target.folder;
    job.lastNumber = target.lastNumber;
    for (int i = 0; i < count; ++i)
        job.photos.push_back(view->Document(i));
    RunShareJob(&CardWorker, &job);
    // The message goes by the count, not by RunShareJob's answer, so a cancelled job or one that
    // never started is shown as partly done, with its numbers.
    const int written = job.written.load();
    if (written == count)
        ResLibrary::MessageBox(kStrCardDone, owner, kStrCardCaption, MB_ICONINFORMATION);
    else
        ResLibrary::MessageBoxF(kStrCardPartly, owner, kStrCardCaption, MB_ICONEXCLAMATION, written, count);
    Update();
    return written;
}

int ShareCardPanel::OnCommand(int id, int, int) {
    if (id == 210)
        SaveToCard();
    return 1;
}

int ShareCardPanel::OnMessage(HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == kMsgDrivesChanged)
        ScanDrives();
    return 1;
}

}  // namespace share
