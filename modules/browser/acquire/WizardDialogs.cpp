/*
 * Runs the photo import wizard as four modal dialogs that share one class, whose slot number picks
 * the label table, the button table and the behaviour. SkinWizardSteps stores the job, the choice
 * or the copied count in file-level variables before a dialog runs, and the dialog reads them
 * while it is set up and when commands arrive. Choosing edits the PhotoChoice and the job's target
 * folder. The transfer dialog starts its worker once it has been shown; progress then comes back
 * as messages for the text and preview, and as direct calls on the worker's thread for the bar.
 */
#include "WizardDialogs.h"

#include "BrowserCommands.h"
#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "DialogLabels.h"
#include "ImportCell.h"
#include "NumberedCopy.h"
#include "ProgressProtocol.h"
#include "orlo/OrloDLL.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"
#include "support/UserWnd.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"
#include "util/ShellOps.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

namespace browser {

namespace {

// Indexed by slot; the empty entry 0 keeps slot and index equal, since the wizard's slots start at
// 1.
constexpr const char* kNames[5] = {"", "bs_wizstep1", "bs_wizstep2", "bs_wizstep3a", "bs_wizstep3b"};
// The check boxes take consecutive numbers from kFirstCheck, so a command's distance from it is
// the place on screen: 809 is place 2.
constexpr int kClose = 2, kOk = 6, kCancel = 7, kBrowse = 806, kFirstCheck = 807, kSelectAll = 825;
constexpr int kStrCopying = 1563;
constexpr int kStrCopied = 1565;
constexpr int kStrJobComplete = 1564;
constexpr int kStrClose = 1506;
constexpr int kRegionPart = 6;  // "DialogRgn"
constexpr COLORREF kTitleColour = 0x00FFFFFF, kTextColour = 0x006B615E, kStateColour = 0x00403E3E;
constexpr unsigned kLeftTop = kAnchorLeft | kAnchorTop, kAcrossTop = kAnchorLeft | kAnchorRight | kAnchorTop;

// Each step's labels: control, string (-1: set by the dialog), font, anchor, colour.
constexpr DialogLabelRow kOfferLabels[] = {
    {"dialogtitle", 1569, 1, kLeftTop, kTitleColour},
    {"layer0", 1567, 1, kAcrossTop, kTextColour},
    {"layer1", 1568, 1, kAcrossTop, kTextColour},
};
// Row 0 has to be the title, because drawLabels picks out the title by its index. The other rows
// are looked up by control name, so their order matters only for drawing.
constexpr DialogLabelRow kChooseLabels[] = {
    {"dialogtitle", 1570, 1, kLeftTop, kTitleColour},
    {"browsepath", -1, 0, kLeftTop, kStateColour},
    {"layer0", 1571, 0, kLeftTop, kTextColour},
    {"layer1", 1572, 1, kLeftTop, kTextColour},
};
constexpr DialogLabelRow kCopyLabels[] = {
    {"dialogtitle", 1570, 1, kLeftTop, kTitleColour},
    {"copystate", -1, 1, kAcrossTop, kStateColour},
};
constexpr DialogLabelRow kDoneLabels[] = {
    {"dialogtitle", 1570, 1, kLeftTop, kTitleColour},
    {"jobcomplete", kStrJobComplete, 1, kLeftTop, kStateColour},
    {"copystate", -1, 1, kLeftTop, kStateColour},
};
struct LabelTable {
    const DialogLabelRow* rows;
    int count;
};
// Indexed by slot like kNames. The counts are written by hand and must follow the arrays above:
// one too large makes the label loops read past the end, one too small drops the last labels.
constexpr LabelTable kLabelTables[5] = {{nullptr, 0},
                                        {kOfferLabels, 3},
                                        {kChooseLabels, 4},
                                        {kCopyLabels, 2},
                                        {kDoneLabels, 3}};
// Each step's buttons: control, anchor, dialog picture (its face carries the caption).
struct WizardButtonRow {
    const char* control;
    unsigned anchor;
    int image;
};
constexpr unsigned kRightTop = kAnchorRight | kAnchorTop;
constexpr int kOkImage = 15, kCancelImage = 14;
// Shared by the offer and the choosing step, so a change here shows in both dialogs.
constexpr WizardButtonRow kOfferButtons[] = {{"ok", kRightTop, kOkImage}, {"cancel", kLeftTop, kCancelImage}};
constexpr WizardButtonRow kCopyButtons[] = {{"cancel", kLeftTop, kCancelImage}};
constexpr WizardButtonRow kDoneButtons[] = {{"ok", kLeftTop, kOkImage}};
struct ButtonTable {
    const WizardButtonRow* rows;
    int count;
};
constexpr ButtonTable kButtonTables[5] = {
    {nullptr, 0}, {kOfferButtons, 2}, {kOfferButtons, 2}, {kCopyButtons, 1}, {kDoneButtons, 1}};
constexpr int kPushButton = 1;
constexpr COLORREF kPathField = 0x00FFFFFF;
constexpr int kPathInset = 3;
constexpr const char* kScrollBar = "scr_dlg_thumb";
constexpr int kBarSlot = 7;  // the skin's progress bar picture
constexpr COLORREF kBarColour = 0x00D07840;  // without that picture

// Borrowed from the caller of the steps, not owned here. They have to be set before a dialog runs,
// since Attach already reads them.
ImportJob* g_job = nullptr;
PhotoChoice* g_choice = nullptr;
int g_copied = 0;

// The string may use at most two integers. A format with a single number is fine, as printf
// ignores the surplus argument; the finished step passes 0 for it.
std::string formatted(int id, int a, int b) {
    char format[1024] = "", text[1100] = "";
    ResLibrary::LoadString(id, format, sizeof format);
    std::snprintf(text, sizeof text, format, a, b);  // our own resource text, two numbers
    return text;
}

// The last component of a Windows path.
const char* fileNameOf(const char* path) {
    // "C:\pics\a.jpg" gives "a.jpg"; a path without a backslash is returned whole. The result
    // points into `path` and lives no longer than it does.
    const char* name = std::strrchr(path, '\\');
    return name ? name + 1 : path;
}

// The transfer step (slot 3) is a progress screen: it runs the copy worker.
class WizardDialog : public ProgressDialogBase {
public:
    explicit WizardDialog(int slot) : ProgressDialogBase(kNames[slot]), slot_(slot) {}

    int ScreenKind() override { return slot_ == 3 ? 2 : 1; }

    int OnBrowserMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (slot_ != 3)
            return 1;
        // The comma runs EndWorker with the worker's result and still answers 1, as the other
        // messages do.
        if (message == kMsgWorkerDone)
            return EndWorker(static_cast<int>(wParam)), 1;
        if (message == kMsgCloseRequest)
            CancelWorker();
        else if (message == kMsgWizardTransfer)
            showTransfer(static_cast<int>(wParam), reinterpret_cast<ImportJob*>(lParam));
        return 1;
    }

    // The order counts: the labels must be filled before showChoice writes the folder into one of
    // them, and the cells must exist before it binds photos to them. The bar is measured here,
    // ahead of the shown notification that starts the worker.
    HWND Attach(HWND window) override {
        HWND result = SkinDialog::Attach(window);
        if (!window_)
            return result;
        setRegion();
        setUpLabels();
        setUpButtons();
        // These two steps hold child windows for the thumbnails; clipping keeps the dialog's own
        // painting from running over them.
        if (slot_ == 2 || slot_ == 3)
            SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
        if (slot_ == 2) {
            makeCells(PhotoChoice::kPlaces, "thumb%d", 0x00E6E1E0);
            setUpScrollBar();
            showChoice();
        }
        if (slot_ == 3) {
            makeCells(1, "thumbpreview", 0x00F2F1F0);
            captureBar();
        }
        // Result stores g_copied before it runs this dialog, so the number is already final here.
        if (slot_ == 4)
            labels_.SetText(labels_.Find("copystate"), formatted(kStrCopied, g_copied, 0).c_str());
        return result;
    }

    const DialogLabels& Labels() const { return labels_; }

    int OnCommand(int command, WPARAM, LPARAM lParam) override {
        // While copying, close and cancel only signal the worker. The dialog is not ended here, so
        // it stays until the worker has reported back.
        if (slot_ == 3 && (command == kClose || command == kCancel)) {
            SignalCancel();
            return 1;
        }
        if (command == kClose || command == kCancel)
            return TrlEndDialogWith(Name(), 0);
        if (command == kOk && slot_ != 3) {
            // The choosing step keeps its dialog while no photo is checked.
            if (slot_ == 2 && (!g_choice || !g_choice->CanFinish()))
                return 1;
            return TrlEndDialogWith(Name(), 1);
        }
        if (slot_ != 2 || !g_choice)
            return 1;
        // lParam carries the new state of the box. "selectall" is then set again from the whole
        // choice, so unchecking one photo also clears it.
        if (command >= kFirstCheck && command < kFirstCheck + PhotoChoice::kPlaces) {
            g_choice->SetPlaceChecked(command - kFirstCheck, lParam ? 1 : 0);
            TrlSetCheck(window_, "selectall", g_choice->AllChecked());
        } else if (command == kSelectAll) {
            // This can change photos in all the places shown, so the boxes are refreshed together
            // instead of one by one.
            g_choice->SetAll(lParam ? 1 : 0);
            showChoice();
        } else if (command == kBrowse) {
            browse();
        }
        return 1;
    }

    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override {
        if (slot_ == 2 && (code == TRLN_SCROLLING || code == TRLN_SCROLLED) && g_choice) {
            // lParam is a row, not a photo. The thumb is put back from the choice's own position
            // even when nothing moved, so bar and photos agree: first shown photo 6 means row 2.
            if (g_choice->ScrollToRow(static_cast<int>(lParam)))
                showChoice();
            TrlSetScrollPos(window_, kScrollBar, g_choice->FirstShown() / 3);
            return 1;
        }
        if (code == TRLN_PAINT) {
            // The base paints the skin first; labels and bar go on top and would be covered in the
            // reverse order. The -1 redraws the whole finished part, since a repaint may have
            // wiped it.
            int answer = SkinDialog::OnSkinNotify(window, code, wParam, lParam);
            drawLabels(reinterpret_cast<HDC>(lParam));
            if (slot_ == 3)
                drawBar(reinterpret_cast<HDC>(lParam), -1);
            return answer;
        }
        // Started() keeps a second shown notification from launching another worker. When the
        // worker cannot start, the dialog ends with 0 at once, as nothing else would end it.
        if (slot_ == 3 && code == TRLN_SHOWN && !Started()) {
            if (!StartWorker())
                TrlEndDialogWith(Name(), 0);
            return 1;
        }
        return SkinDialog::OnSkinNotify(window, code, wParam, lParam);
    }

    // Called on the copy worker's thread: paints only the band a higher percentage adds.
    void SetPercent(int percent) override {
        // A percentage that is not above the last one is dropped, so the bar only grows and a
        // repeated report costs no drawing.
        if (slot_ != 3 || !haveBar_ || !window_ || percent <= lastPercent_ || percent < 0 || percent > 100)
            return;
        if (HDC dc = GetDC(window_)) {
            drawBar(dc, percent);
            ReleaseDC(window_, dc);
        }
        // Stored after drawing, because drawBar takes the old value as the left edge of the new
        // band; stored earlier, the band would be empty.
        lastPercent_ = percent;
    }

private:
    // The skin's dialog outline, at the window's client size.
    void setRegion() {
        RECT client = {};
        ::GetClientRect(window_, &client);
        SIZE size = {client.right, client.bottom};
        // After SetWindowRgn succeeds the region belongs to the system, so it is not deleted here.
        if (HRGN region = TheSkinRegionTable().CreateRegion(kRegionPart, &size))
            SetWindowRgn(window_, region, TRUE);
    }

    // The step's labels from the resource library; the title reaches up to
    // "close", and the choosing step's hint keeps clear of "selectall".
    void setUpLabels() {
        labels_.Init(window_, kLabelTables[slot_].rows, kLabelTables[slot_].count);
        char close[256] = "";
        if (ResLibrary::LoadString(kStrClose, close, sizeof close))
            TrlSetControlText(window_, "close", close);
        RECT button = {};
        const int title = labels_.Find("dialogtitle");
        // The title is only ever widened: a "close" button left of the title's present edge leaves
        // it alone.
        if (TrlGetControlRect(window_, "close", &button) && button.left > labels_.Place(title).right)
            labels_.SetRight(title, button.left);
        const int hint = labels_.Find("layer0");
        if (slot_ == 2 && hint >= 0 && TrlGetControlRect(window_, "selectall", &button)) {
            const RECT place = labels_.Place(hint);
            // With the hint at 20, a text 200 wide and the button at 180, 220 passes 180, so the
            // right edge moves in by the button's width. The drawing then ends the text with an
            // ellipsis if it no longer fits.
            if (place.left + labels_.TextWidth(hint) > button.left)
                labels_.SetRight(hint, place.right - (button.right - button.left));
        }
    }

    // The buttons take the measured size of their dialog picture (never smaller
    // than the layout), keep their anchored place and show the picture's states.
    void setUpButtons() {
        RECT client = {};
        ::GetClientRect(window_, &client);
        SkinStateTable& pictures = TheSkinStateTable();
        for (int i = 0; i < kButtonTables[slot_].count; ++i) {
            const WizardButtonRow& row = kButtonTables[slot_].rows[i];
            HWND button = TrlFindControl(window_, row.control);
            if (!button)
                continue;
            RECT place = {};
            ::GetWindowRect(button, &place);
            // Turns the screen rectangle into client coordinates; the count 2 treats the RECT as
            // its two corner points.
            MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
            LayoutOffsets offsets{};
            SIZE size{};
            // Taken before the size grows, so the offsets describe the layout's place and
            // AnchorRect can hold the anchored edge while the button gets larger.
            CaptureLayout(&offsets, &size, &place, &client);
            const SIZE measured = pictures.MeasureItem(row.image, size.cx, size.cy);
            size.cx = std::max(size.cx, measured.cx);
            size.cy = std::max(size.cy, measured.cy);
            TrlSetCaptionFormat(window_, row.control, 4);
            TrlSetCaptionStyle(window_, row.control, 0);
            AnchorRect(&place, &size, &offsets, &client, row.anchor);
            MoveWindowIfChanged(button, &place, 0);
            // Without a picture for state 0 the button keeps the face it has; it has been moved
            // and sized all the same.
            if (!pictures.Find(row.image, 0))
                continue;
            for (int state = 0; state < 3; ++state)
                if (HGLOBAL picture = pictures.Find(row.image, state))
                    SetButtonStateImage(row.control, state, kPushButton, picture);
            InvalidateRect(button, nullptr, TRUE);
        }
    }

    // Offer: one line each, centred across; copying: wrapped, aligned by the
    // anchor's horizontal bits; result: wrapped, the title left and the rest
    // centred; choosing: one line from the top-left corner, the path in its field.
    void drawLabels(HDC dc) {
        if (!dc)
            return;
        for (int i = 0; i < kLabelTables[slot_].count; ++i) {
            const DialogLabelRow& row = labels_.Row(i);
            const bool title = i == 0;
            UINT format = DT_LEFT;
            if (slot_ == 1)
                format = DT_SINGLELINE | (row.anchor == kAcrossTop ? DT_CENTER : DT_LEFT);
            else if (slot_ == 3)
                format = DT_WORDBREAK | ((row.anchor & 3) == 3 ? DT_CENTER : (row.anchor & 3) == 2 ? DT_RIGHT : DT_LEFT);
            else if (slot_ == 4)
                format = DT_WORDBREAK | (title ? DT_LEFT : DT_CENTER);
            else if (slot_ == 2)
                format = DT_SINGLELINE | DT_END_ELLIPSIS;
            if (slot_ == 2 && !std::strcmp(row.control, "browsepath")) {
                drawPathField(dc, i);
                continue;
            }
            labels_.Draw(dc, i, format);
        }
    }

    // The target folder stands in a white field, its text inset from the edge.
    void drawPathField(HDC dc, int index) {
        RECT field = labels_.Place(index);
        // A field without width is skipped, so a layout that gives the path no room draws neither
        // field nor text.
        if (field.right <= field.left)
            return;
        HBRUSH brush = CreateSolidBrush(kPathField);
        FillRect(dc, &field, brush);
        DeleteObject(brush);
        RECT text = {field.left + kPathInset, field.top + kPathInset, field.right - kPathInset, field.bottom};
        labels_.DrawAt(dc, index, &text, DT_SINGLELINE | DT_END_ELLIPSIS);
    }

    // The bar's place is the layout's "progressbar", kept to the dialog's width.
    void captureBar() {
        RECT client = {}, place = {};
        ::GetClientRect(window_, &client);
        // Without a "progressbar" in the layout haveBar_ stays 0, and both SetPercent and drawBar
        // then do nothing.
        haveBar_ = TrlGetControlRect(window_, "progressbar", &place) ? 1 : 0;
        if (haveBar_)
            CaptureLayout(&barOffsets_, &barSize_, &place, &client);
        lastPercent_ = 0;
    }

    // The done part up to `percent` from the last one drawn; -1 repaints what is done.
    void drawBar(HDC dc, int percent) {
        if (!dc || !haveBar_)
            return;
        RECT client = {}, bar = {};
        ::GetClientRect(window_, &client);
        AnchorRect(&bar, &barSize_, &barOffsets_, &client, kAnchorLeft | kAnchorRight | kAnchorTop);
        const int width = bar.right - bar.left, last = lastPercent_;
        RECT band = bar;
        // For a bar 200 wide at x 50, last 30 and percent 45, the band runs from 110 to 140. With
        // -1 it runs from 50 to 110, the part already done.
        band.left = percent >= 0 ? bar.left + width * last / 100 : bar.left;
        band.right = bar.left + width * (percent >= 0 ? percent : last) / 100;
        if (band.right <= band.left)
            return;
        HGLOBAL fill = TheSkinStateTable().Find(kBarSlot, 0);
        // A plain colour stands in both when the skin has no bar picture and when showing that
        // picture fails.
        if (!fill || !OrloDibDisplay(dc, &band, fill, 0, 0, 0)) {
            HBRUSH brush = CreateSolidBrush(kBarColour);
            FillRect(dc, &band, brush);
            DeleteObject(brush);
        }
    }

    // Two rows of three are shown: the bar runs over the rows beyond them, a page of two rows.
    void setUpScrollBar() {
        if (!g_choice)
            return;
        // The bar counts in rows, hence the division of the photo index by 3.
        TrlSetScrollRange(window_, kScrollBar, 0, g_choice->ScrollMax());
        TrlSetScrollPage(window_, kScrollBar, 2);
        TrlSetScrollPos(window_, kScrollBar, g_choice->FirstShown() / 3);
        if (HWND bar = TrlFindControl(window_, kScrollBar))
            ShowWindow(bar, SW_SHOW);
    }

    // The places show the items from the first shown one on; a check box
    // carries its photo's file name, an empty place hides it.
    void showChoice() {
        if (!g_choice || !g_job)
            return;
        for (int place = 0; place < PhotoChoice::kPlaces; ++place) {
            char name[32];
            // The control is named by place and not by photo, so after scrolling the same
            // six-place set is filled anew with other names and states.
            std::snprintf(name, sizeof name, "thumbcheck%d", place);
            ImportItem* item = g_choice->ItemAt(place);
            if (HWND check = TrlFindControl(window_, name))
                ShowWindow(check, item ? SW_SHOW : SW_HIDE);
            if (item) {
                TrlSetControlText(window_, name, fileNameOf(item->path));
                TrlSetCheck(window_, name, item->checked);
            }
        }
        TrlSetCheck(window_, "selectall", g_choice->AllChecked());
        showTargetFolder();
        // Counts the cells that were made, which can be fewer than the places when the layout
        // lacks some. A place past the last photo is bound to null.
        for (int place = 0; place < cells_.Count(); ++place)
            cells_.BindItem(place, g_choice->ItemAt(place));
    }

    // The target folder, cut from the end with "..." to the width of its field.
    void showTargetFolder() {
        char shown[MAX_PATH] = "";
        // The shortening works on a copy; the job keeps the full folder for the copying.
        lstrcpynA(shown, g_job->targetFolder, MAX_PATH);
        const int path = labels_.Find("browsepath");
        const RECT field = labels_.Place(path);
        LOGFONTA font{};
        if (field.right > field.left && ResLibrary::GetLogFont(&font, labels_.Row(path).font)) {
            if (HDC dc = GetDC(window_)) {
                // The inset is taken off on both sides to match drawPathField: a field 200 wide
                // leaves 194 for the text.
                TruncateTextToWidth(dc, &font, field.right - field.left - 2 * kPathInset, shown);
                ReleaseDC(window_, dc);
            }
        }
        labels_.SetText(path, shown);
        labels_.Redraw(path);
    }

    // The thumbnail places the layout has ("thumb0".., "thumbpreview"); none when it has none.
    void makeCells(int count, const char* pattern, COLORREF colour) {
        cells_.background = colour;
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, pattern, i);
            RECT place = {};
            // Stops at the first missing place, so the cells made are numbered without gaps.
            // "thumbpreview" has no number in its pattern and the index is ignored there.
            if (!TrlGetControlRect(window_, name, &place))
                break;
            cells_.Resize(i + 1);
            if (cells_.GetAt(i)->Create(window_, &place, i))
                ShowWindow(cells_.GetAt(i)->GetHwnd(), SW_SHOW);
        }
    }

    void browse() {
        BROWSEINFOA info{};
        info.hwndOwner = window_;
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
        if (!chosen)
            return;
        char folder[MAX_PATH] = "";
        // A folder that cannot be written, or a choice without a file system path, leaves the
        // previous target unchanged.
        if (SHGetPathFromIDListA(chosen, folder) && IsFolderWritable(folder)) {
            lstrcpynA(g_job->targetFolder, folder, MAX_PATH);
            showTargetFolder();
        }
        // The shell allocates the item list and the caller has to free it, whether or not the
        // folder was taken.
        CoTaskMemFree(chosen);
    }

    // Photo `index` of the job is being copied: the count and its preview.
    void showTransfer(int index, ImportJob* job) {
        // A message that names a job other than the current one is ignored, so its pointer is
        // compared but never followed.
        if (!job || job != g_job)
            return;
        const int state = labels_.Find("copystate");
        labels_.SetText(state, formatted(kStrCopying, index + 1, job->CountChecked()).c_str());
        labels_.Redraw(state);
        cells_.BindItem(0, job->GetAt(index));
        // Paints now instead of waiting until the message queue is empty, so the text keeps up
        // with the copying.
        UpdateWindow(window_);
    }

    int slot_;
    DialogLabels labels_;
    ImportCellList cells_;
    // Distances taken from the layout once. Each drawing anchors them to the current client size,
    // so the bar follows the dialog's width.
    LayoutOffsets barOffsets_{};
    SIZE barSize_{};
    int haveBar_ = 0;
    std::atomic<int> lastPercent_{0};  // the worker reports while the host paints
};

}  // namespace

SkinScreen* MakeWizardDialog(int slot) {
    if (slot < 1 || slot > 4)
        return nullptr;
    // Running out of memory gives null, the same answer as a slot out of range.
    return new (std::nothrow) WizardDialog(slot);
}

const char* WizardLabelText(int slot, const char* control) {
    // The cast gives null both for a screen that is not there and for one of another class, so one
    // test covers both.
    auto* dialog = dynamic_cast<WizardDialog*>(ScreenSet().GetScreen(slot));
    if (!dialog)
        return "";
    return dialog->Labels().Text(dialog->Labels().Find(control));
}

ImportJob* WizardJob() { return g_job; }
PhotoChoice* WizardChoice() { return g_choice; }
int WizardCopied() { return g_copied; }

int SkinWizardSteps::Offer() {
    RunBrowserSkinDialog();
    return TrlRunDialog(owner_, kNames[1]);
}

int SkinWizardSteps::Choose(ImportJob& job, PhotoChoice& choice) {
    g_job = &job;
    g_choice = &choice;
    int result = TrlRunDialog(owner_, kNames[2]);
    // Cleared once the dialog has returned, so the handlers that test g_choice do nothing
    // afterwards.
    g_choice = nullptr;
    return result;
}

int SkinWizardSteps::Transfer(ImportJob& job) {
    // Set before the import starts, because showTransfer accepts progress only for this job.
    g_job = &job;
    g_copied = 0;
    const int count = job.CountChecked();
    int result = RunWizardImport(&job, 1);
    // A negative count is taken as nothing copied, so neither the failure notice nor the last step
    // gets a number below 0.
    g_copied = job.copiedCount >= 0 ? job.copiedCount : 0;
    g_job = nullptr;
    ShowCopyFailures(g_copied, count, job.failedCount);
    return result;
}

void SkinWizardSteps::Result(int copied) {
    g_copied = copied;
    TrlRunDialog(owner_, kNames[4]);
}

void SkinWizardSteps::ShowFolder(const char* folder) {
    // A direct call, not a posted message, so the folder's text is still there while it is
    // handled. Without a main screen nothing happens.
    if (SkinScreen* main = ScreenSet().GetScreen(0))
        main->OnSkinNotify(nullptr, kMsgGoToFolder, reinterpret_cast<WPARAM>(folder), 0);
}

}  // namespace browser
