/*
 * Runs the dialog that picks a writer, a speed and a label and then burns the slide show on a
 * second thread. startWrite checks the input, locks the controls and starts burnThread, which runs
 * DiscBurn and touches the window through posted messages. The hook receives these on the dialog's
 * thread, answers the burn's questions and calls finishWrite at the end. While burning_ is set the
 * disc library belongs to the burn thread, and the dialog's own handlers keep away from it and
 * refuse to close.
 */
#include "slide_show/DiscWriteDialog.h"

#include "slide_show/DiscRecorder.h"
#include "slide_show/SlideShowSession.h"

#include "print/SkinCombo.h"
#include "shell/BrowserIds.h"
#include "shell/BrowserScreenSet.h"
#include "support/ModuleShell.h"
#include "support/SkinBar.h"
#include "support/SkinTables.h"
#include "util/BrowserFolders.h"

#include <cstdio>
#include <new>
#include <string>

namespace slide_show {

namespace {

constexpr int kSlot = 6;
constexpr int kStrCaption = 51, kStrClose = 1506;
constexpr int kStrPhotoCount = 1595, kStrDiscSize = 1596, kStrPercent = 1599;
constexpr int kStrPreparing = 8528, kStrWritingState = 8529;
constexpr int kBarImage = 7;
constexpr int kRegionPart = 6;  // "DialogRgn"
constexpr COLORREF kTitleColour = 0x00FFFFFF, kLabelColour = 0x006B615E;
constexpr COLORREF kListColour = 0x00FF6058;
constexpr const char* kWriterList = "cmb_writer";
constexpr const char* kSpeedList = "cmb_writerspeed";
constexpr const char* kLabelEdit = "edt_cdLabel";

// The burn thread's reports to the dialog's thread.
constexpr UINT kMsgBurnState = WM_APP + 0x610;
constexpr UINT kMsgBurnProgress = WM_APP + 0x611;
constexpr UINT kMsgBurnInputs = WM_APP + 0x612;
constexpr UINT kMsgBurnMessage = WM_APP + 0x613;
constexpr UINT kMsgBurnEnd = WM_APP + 0x614;

struct LabelRow {
    const char* name;
    int text;  // 0: set by the dialog
    int font;
    int anchor;
};
// The row order is relied on: the enum below indexes the last four rows, and drawLabel gives row 0
// the title colour.
constexpr LabelRow kLabelRows[DiscWriteDialog::kLabels] = {
    {"dialogtitle", 1573, 1, 5},  {"w_selectdrive", 1593, 0, 5}, {"w_label", 1575, 0, 5},
    {"w_selectspeed", 1592, 0, 5}, {"w_summary", 1594, 0, 5},     {"w_photonum", 0, 0, 5},
    {"w_photosize", 0, 0, 5},      {"w_state", 0, 0, 5},          {"w_precent", 0, 0, 6},
};
enum { kLabelPhotos = 5, kLabelSize = 6, kLabelState = 7, kLabelPercent = 8 };

// A question or a message of the burn thread, answered on the dialog's thread.
struct Prompt {
    HWND owner;
    int text;
    UINT style;
    // Stands as the answer until the dialog's thread replaces it.
    int answer = IDCANCEL;
    HANDLE answered = nullptr;
};

WNDPROC g_labelProc = nullptr;

LOGFONTA resFont(int kind) {
    LOGFONTA font{};
    ResLibrary::GetLogFont(&font, kind);
    return font;
}

std::string resText(int id) {
    char text[1024] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

// The format comes from the string resource, so its conversion must match T: an int for the photo
// count and the percentage, a double for the size.
template <typename T>
std::string formatted(int id, T value) {
    char text[1024] = "";
    std::snprintf(text, sizeof text, resText(id).c_str(), value);
    return text;
}

browser::SkinScreen* makeDialog(const char*) { return new (std::nothrow) DiscWriteDialog; }

}  // namespace

DiscWriteDialog::DiscWriteDialog() = default;

DiscWriteDialog::~DiscWriteDialog() {
    // A write still running ends before the dialog's parts go.
    if (thread_) {
        // The thread works on burn_ and the disc library, both of which are given up further down,
        // so it has to be finished first.
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    // The staging root goes only when this dialog's layout made it.
    if (burn_ && burn_->Staging().madeRoot && !burn_->Staging().dat.empty()) {
        std::string root = burn_->Staging().dat;
        if (!root.empty() && root.back() == '\\')
            root.pop_back();
        const size_t slash = root.find_last_of('\\');
        if (slash != std::string::npos) {
            root.resize(slash);
            // The whole tree below goes, so the path must still be a real directory and not a
            // symbolic link to some other place.
            const DWORD attributes = GetFileAttributesA(root.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !LhIsSymbolicLinkA(root.c_str()))
                browser::DeleteFolderTree(root.c_str(), 1);
        }
    }
    if (libraryReady_)
        Disc().Release();
}

HWND DiscWriteDialog::Attach(HWND window) {
    window_ = window;
    RECT client = {};
    ::GetClientRect(window, &client);
    SIZE size = {client.right, client.bottom};
    // After SetWindowRgn succeeds the system owns the region, so it is not deleted here.
    if (HRGN region = TheSkinRegionTable().CreateRegion(kRegionPart, &size))
        SetWindowRgn(window, region, TRUE);
    return window;
}

// With a window already attached, just the setup remains to be done, and initialised_ keeps it
// from running twice.
HWND DiscWriteDialog::Create(HWND parent, const RECT* placement, DWORD style) {
    if (!window_)
        return SkinDialog::Create(parent, placement, style);
    if (!initialised_ && !OnInit())
        return nullptr;
    return window_;
}

HWND DiscWriteDialog::LabelEdit() const { return window_ ? TrlGetEditWindow(window_, kLabelEdit) : nullptr; }

LRESULT CALLBACK DiscWriteDialog::labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Characters a disc label cannot hold are never typed.
    if (message == WM_CHAR && !DiscLabelAccepts(static_cast<int>(wParam)))
        return 0;
    return CallWindowProcA(g_labelProc, window, message, wParam, lParam);
}

// A disc library that fails to start does not stop the dialog: it still gives 1, but the writer
// lists and the summary stay unfilled and libraryReady_ keeps the later list and device handlers
// idle.
int DiscWriteDialog::OnInit() {
    initialised_ = 1;
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    RECT client = {};
    ::GetClientRect(window_, &client);
    for (int i = 0; i < kLabels; ++i) {
        RECT r = {};
        TrlGetControlRect(window_, kLabelRows[i].name, &r);
        // Keeps the label's place relative to the client area; drawLabel turns it back into a
        // rectangle for the client size at paint time.
        CaptureLayout(&labels_[i].offsets, &labels_[i].size, &r, &client);
        if (kLabelRows[i].text)
            labels_[i].text = resText(kLabelRows[i].text);
    }
    TrlGetControlRect(window_, "progressbar", &bar_);
    for (const char* button : {"b_writer", "b_cancel", "close"}) {
        TrlSetCaptionFormat(window_, button, 4);
        TrlSetCaptionStyle(window_, button, 0);
    }
    TrlSetControlText(window_, "close", resText(kStrClose).c_str());
    writers_ = std::make_unique<SkinCombo>();
    speeds_ = std::make_unique<SkinCombo>();
    for (auto* list : {writers_.get(), speeds_.get()}) {
        list->Attach(window_, list == writers_.get() ? kWriterList : kSpeedList);
        list->AddStyle(7);
        list->SetColor(kListColour);
        list->SetMargin(0);
        list->SetFont(resFont(0));
    }
    TrlSetEditFont(window_, kLabelEdit, resFont(0));
    if (HWND edit = LabelEdit()) {
        SendMessageA(edit, EM_LIMITTEXT, kDiscLabelLength, 0);
        const auto previous =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&labelProc)));
        // If the edit already runs labelProc, storing it as the previous procedure would make it
        // call itself without end.
        if (previous != &labelProc)
            g_labelProc = previous;
    }
    for (const auto& [button, image] : {std::pair{"b_writer", 16}, std::pair{"b_cancel", 14}})
        for (int state = 0; state < 4; ++state)
            if (HGLOBAL dib = TheSkinStateTable().Find(image, state))
                SetButtonStateImage(button, state, 1, dib);
    // The burn thread's posted reports are handled in this hook, with the dialog as its context.
    TrlSetScreenHook(Name(), &DiscWriteDialog::hook, this);
    // Has to come before FillWriters and showSummary, which both query the library.
    libraryReady_ = Disc().Initialize();
    if (!libraryReady_)
        return 1;
    FillWriters();
    showSummary();
    SetProgress(progress_);
    return 1;
}

// Lists each writer and ends with the first one selected. With no writer, both lists are emptied
// of use by disabling them.
void DiscWriteDialog::FillWriters() {
    DiscRecorder* recorder = DiscRecorder::GetInstance();
    const int count = recorder ? recorder->GetWriterCount() : 0;
    writers_->ResetContent();
    if (count < 1) {
        writers_->Enable(0);
        speeds_->Enable(0);
        return;
    }
    writers_->Enable(1);
    speeds_->Enable(1);
    for (int i = 0; i < count; ++i) {
        Disc().RefreshWriters();
        recorder->SelectWriter(i);
        char vendor[64] = "", product[64] = "", revision[64] = "", address[260] = "";
        Disc().GetWriterInfo(vendor, product, revision);
        Disc().GetWriterText(address);
        // An address "D:" with vendor "ABC" and product "RW-1" is listed as "D: ABC RW-1"; the
        // revision is read but not shown.
        writers_->AddItem((std::string(address) + " " + vendor + " " + product).c_str());
    }
    TrlComboFinishFill(window_, kWriterList);
    writers_->SelectItem(0, 1);
    // The loop above leaves the last writer selected in the library; this selects writer 0 again,
    // to match the list, and reads its speeds.
    FillSpeeds(0);
}

void DiscWriteDialog::FillSpeeds(int writer) {
    // Set before the lists change, so a list notice arriving meanwhile is not taken for a newly
    // chosen writer.
    shownWriter_ = writer;
    speeds_->ResetContent();
    Disc().RefreshWriters();
    if (DiscRecorder* recorder = DiscRecorder::GetInstance())
        recorder->SelectWriter(writer);
    for (const std::string& entry : DiscSpeedEntries())
        speeds_->AddItem(entry.c_str());
    TrlComboFinishFill(window_, kSpeedList);
    // DiscSpeedEntries gives at least one entry, so item 0 exists; the library is set to the same
    // index below.
    speeds_->SelectItem(0, 1);
    Disc().SelectSpeed(0, 0);
}

void DiscWriteDialog::showSummary() {
    SlideShowSession* session = SlideShowSession::Instance();
    session->ClearPhotoList();
    session->EnsurePhotoList();
    const size_t photos = session->Photos().size();
    if (photos == 0)
        EnableWindow(TrlFindControl(window_, "b_writer"), FALSE);
    // Kept for the size checks in startWrite and finishWrite and for the burn thread.
    neededKb_ = DiscNeededKb();
    setLabel(kLabelPhotos, formatted(kStrPhotoCount, static_cast<int>(photos)));
    setLabel(kLabelSize, formatted(kStrDiscSize, neededKb_ / 1024.0));
}

void DiscWriteDialog::setLabel(int index, std::string text) {
    labels_[index].text = std::move(text);
    if (window_)
        InvalidateRect(window_, nullptr, FALSE);
}

// Values outside 0 to 100 and repeats of the current one are dropped, which saves a repaint for
// each unchanged report.
void DiscWriteDialog::SetProgress(int percent) {
    if (percent < 0 || percent > 100 || percent == progress_)
        return;
    progress_ = percent;
    setLabel(kLabelPercent, formatted(kStrPercent, percent));
}

// Any state other than preparing or writing clears the state text, and idle clears the percentage
// as well.
void DiscWriteDialog::SetState(int state) {
    state_ = state;
    setLabel(kLabelState, state == kBurnPreparing ? resText(kStrPreparing)
                          : state == kBurnWriting ? resText(kStrWritingState)
                                                  : std::string());
    if (state == kBurnIdle)
        setLabel(kLabelPercent, "");
}

void DiscWriteDialog::EnableInputs(int on) {
    EnableWindow(LabelEdit() ? LabelEdit() : TrlFindControl(window_, kLabelEdit), on ? TRUE : FALSE);
    EnableWindow(TrlFindControl(window_, "close"), on ? TRUE : FALSE);
    // The lists come back on just when they hold a writer, so unlocking after a burn does not
    // enable empty lists.
    const int lists = on && writers_ && writers_->GetCount() > 0;
    if (writers_)
        writers_->Enable(lists);
    if (speeds_)
        speeds_->Enable(lists);
}

int DiscWriteDialog::OnCommand(int command, WPARAM, LPARAM) {
    switch (command) {
    case kCmdBurnWrite:
        if (!burning_.load())
            startWrite();
        return 1;
    case kCmdBurnClose:
    case kCmdBurnCancel:
        // Nothing closes the dialog while a disc is written.
        if (closing_ || burning_.load() || state_ != kBurnIdle)
            return 1;
        // Guards against a second close command arriving while TrlEndDialogWith is still at work.
        // The dialog ends with 2 for Cancel and 0 for Close.
        closing_ = 1;
        SlideShowSession::Instance()->ClearPhotoList();
        TrlEndDialogWith(Name(), command == kCmdBurnCancel ? 2 : 0);
        closing_ = 0;
        return 1;
    default:
        return 1;
    }
}

// Checks the label, the writer and the space on the dialog's thread before anything is locked, so
// a refusal here leaves the controls ready for another try.
void DiscWriteDialog::startWrite() {
    char label[MAX_PATH] = "";
    TrlGetEditText(window_, kLabelEdit, label, sizeof label);
    if (!label[0]) {
        ResLibrary::MessageBox(kStrNoLabel, window_, kStrCaption, MB_OK);
        if (HWND edit = LabelEdit())
            SetFocus(edit);
        return;
    }
    DiscRecorder* recorder = DiscRecorder::GetInstance();
    if (!recorder)
        return;
    // Asked again because a writer listed at setup may be gone by now.
    if (recorder->GetWriterCount() < 1) {
        writers_->Enable(0);
        speeds_->Enable(0);
        ResLibrary::WarnBox(kStrNoWriterAtWrite, window_);
        return;
    }
    if (neededKb_ > DiscCapacityKb()) {
        ResLibrary::WarnBox(kStrDiscTooSmall, window_);
        return;
    }
    // Kept in a member because the burn thread reads it after this function's buffer is gone.
    discLabel_ = label;
    // An earlier thread must have ended before burn_ is replaced, since it runs on that object.
    if (thread_) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    EnableWindow(TrlFindControl(window_, "b_writer"), FALSE);
    EnableWindow(TrlFindControl(window_, "b_cancel"), FALSE);
    EnableInputs(0);
    SetRunning();
    // Every report of the run is posted to this window: the thread never
    // waits for the dialog's thread except for the answer to a question.
    HWND self = window_;
    BurnHost host;
    host.owner = window_;
    host.state = [self](int s) { PostMessageA(self, kMsgBurnState, static_cast<WPARAM>(s), 0); };
    host.progress = [self](int p) { PostMessageA(self, kMsgBurnProgress, static_cast<WPARAM>(p), 0); };
    host.inputs = [self](int on) { PostMessageA(self, kMsgBurnInputs, static_cast<WPARAM>(on), 0); };
    burn_ = std::make_unique<DiscBurn>(std::move(host));
    // From here until finishWrite, device arrivals, list notices and close commands see that a
    // burn runs and leave the library alone.
    burning_ = 1;
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &DiscWriteDialog::burnThread, this, 0, nullptr));
    if (!thread_) {
        // No thread means no end message will come, so the controls are unlocked right here and
        // the dialog stays open.
        burning_ = 0;
        finishWrite(kBurnStayOpen);
    }
}

// Runs the burn with its messages routed to the dialog's thread. The router is removed afterwards,
// and the end code is posted last.
unsigned WINAPI DiscWriteDialog::burnThread(void* context) {
    auto* self = static_cast<DiscWriteDialog*>(context);
    HWND window = self->window_;
    SetDiscMessageRouter([window](HWND owner, int text, UINT style) {
        // The prompt lives on this thread's stack and is posted by address; the endless wait below
        // keeps it valid until the dialog's thread has answered.
        Prompt prompt{owner ? owner : window, text, style};
        prompt.answered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!prompt.answered)
            return IDCANCEL;
        // Stays the answer if the post or the wait fails; both questions of a burn test for IDYES,
        // so it counts as a "no".
        int answer = IDCANCEL;
        if (PostMessageA(window, kMsgBurnMessage, 0, reinterpret_cast<LPARAM>(&prompt)) &&
            WaitForSingleObject(prompt.answered, INFINITE) == WAIT_OBJECT_0)
            answer = prompt.answer;
        CloseHandle(prompt.answered);
        return answer;
    });
    const int end = self->burn_->Run(self->discLabel_.c_str(), self->neededKb_);
    SetDiscMessageRouter(nullptr);
    PostMessageA(window, kMsgBurnEnd, static_cast<WPARAM>(end), 0);
    return 0;
}

// Unlocks the dialog and then closes it or leaves it open. OnCommand ignores a close while
// burning_ is set or the state is not idle, so both are reset before it is called.
void DiscWriteDialog::finishWrite(int end) {
    burning_ = 0;
    // Comes before SetState, which blanks the percentage label; the other way round, the reset to
    // 0 would write the label again.
    SetProgress(0);
    EnableInputs(1);
    EnableWindow(TrlFindControl(window_, "b_cancel"), TRUE);
    EnableWindow(TrlFindControl(window_, "b_writer"), TRUE);
    SetState(kBurnIdle);
    // A disc the show only just fits was refused at burn time: Write stays off.
    if (neededKb_ >= DiscCapacityKb())
        EnableWindow(TrlFindControl(window_, "b_writer"), FALSE);
    // A finished run closes with the Cancel command and so ends the dialog with 2, a failed write
    // closes with Close and 0; kBurnStayOpen does neither.
    if (end == kBurnCloseDone)
        OnCommand(kCmdBurnCancel, 0, 0);
    else if (end == kBurnCloseFailed)
        OnCommand(kCmdBurnClose, 0, 0);
}

// A writer that arrives may hold another disc: its speeds are read again,
// unless a write runs (the library is then the burn thread's).
void DiscWriteDialog::onDeviceChange(WPARAM event) {
    if (event != DBT_DEVICEARRIVAL || !libraryReady_ || burning_.load() || !writers_ || !speeds_)
        return;
    // A list without a selection gives a negative index, and writer 0 is used instead.
    const int writer = writers_->GetSelection(nullptr, 0);
    FillSpeeds(writer < 0 ? 0 : writer);
}

int DiscWriteDialog::OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == browser::kMsgDeviceScan) {
        onDeviceChange(wParam);
        return 1;
    }
    return BurnDiscDialog::OnBrowserMessage(window, message, wParam, lParam);
}

// Gives 1 for the messages it handles and 0 for others. The burn reports arrive by PostMessage, so
// they are worked off in the order the burn thread sent them.
int DiscWriteDialog::hook(HWND, UINT message, WPARAM wParam, LPARAM lParam, void* context) {
    auto* self = static_cast<DiscWriteDialog*>(context);
    switch (message) {
    case browser::kMsgDeviceScan: self->onDeviceChange(wParam); return 1;
    case kMsgBurnState: self->SetState(static_cast<int>(wParam)); return 1;
    case kMsgBurnProgress: self->SetProgress(static_cast<int>(wParam)); return 1;
    case kMsgBurnInputs: self->EnableInputs(static_cast<int>(wParam)); return 1;
    case kMsgBurnMessage: {
        auto* prompt = reinterpret_cast<Prompt*>(lParam);
        prompt->answer = ResLibrary::MessageBox(prompt->text, prompt->owner, kStrCaption, prompt->style);
        // Must be the last use of prompt: once the event is set, the burn thread may leave the
        // lambda and the prompt is gone.
        SetEvent(prompt->answered);
        return 1;
    }
    case kMsgBurnEnd: {
        if (self->thread_) {
            // The end message is the thread's last act, so this wait is short. The handle is
            // cleared before finishWrite, which may close the dialog, so the destructor finds
            // nothing left to wait for.
            WaitForSingleObject(self->thread_, INFINITE);
            CloseHandle(self->thread_);
            self->thread_ = nullptr;
        }
        self->finishWrite(static_cast<int>(wParam));
        return 1;
    }
    default: return 0;
    }
}

int DiscWriteDialog::OnSkinNotify(HWND, UINT code, WPARAM, LPARAM lParam) {
    if (code == TRLN_PAINT) {
        auto dc = reinterpret_cast<HDC>(lParam);
        for (int i = 0; i < kLabels; ++i)
            drawLabel(dc, i);
        if (dc && progress_ > 0)
            DrawSkinBarSpan(dc, bar_, kBarImage, 0, progress_);
        return 1;
    }
    // Both lists send the one notice: a new writer refills the speeds, else
    // the speed list changed.
    if (code == 3124 && libraryReady_ && !burning_.load() && writers_ && speeds_) {
        // With shownWriter_ at 0, a selection of 1 calls FillSpeeds(1); a selection still at 0
        // means the speed list changed, and its index goes to the library.
        const int writer = writers_->GetSelection(nullptr, 0);
        if (writer >= 0 && writer != shownWriter_)
            FillSpeeds(writer);
        else if (speeds_->GetSelection(nullptr, 0) >= 0)
            Disc().SelectSpeed(speeds_->GetSelection(nullptr, 0), 0);
    }
    if (code == 3225)
        return 2;
    return 1;
}

void DiscWriteDialog::drawLabel(HDC dc, int index) {
    if (!dc || labels_[index].text.empty())
        return;
    const Label& label = labels_[index];
    RECT client = {}, place = {};
    ::GetClientRect(window_, &client);
    // Worked out at each paint from the current client area, so the label follows its anchor when
    // the size changes.
    AnchorRect(&place, &label.size, &label.offsets, &client, kLabelRows[index].anchor);
    const LOGFONTA font = resFont(kLabelRows[index].font);
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ oldFont = SelectObject(dc, made);
    const COLORREF oldColour = SetTextColor(dc, index == 0 ? kTitleColour : kLabelColour);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, place.left, place.top, label.text.c_str(), static_cast<int>(label.text.size()));
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    // The old font goes back first, because GDI does not delete a font that is still selected into
    // a device context.
    SelectObject(dc, oldFont);
    DeleteObject(made);
}

// Just hands over the maker for slot 6; no dialog is built here.
void RegisterDiscWriteDialog() { browser::BrowserScreenSet::SetDialogMaker(kSlot, &makeDialog); }

}  // namespace slide_show
