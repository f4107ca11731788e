/*
 * Presents the voice note dialog and connects it to the recorder. Setup places the labels, buttons
 * and two read-only fields, and only then creates the recorder, whose initialisation already
 * writes to those fields and switches the buttons. From there button commands go to the recorder,
 * which answers through the field, button and end calls. The labels are not controls: they are
 * measured at setup and drawn on each paint notice.
 */
#include "slide_show/VoiceNoteDialog.h"

#include "panels/FindPanel.h"
#include "shell/BrowserScreenSet.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"
#include "views/EditFields.h"

#include <new>

namespace slide_show {

namespace {

constexpr int kSlot = 9;

// Describes one drawn label. The colour is a COLORREF, blue byte highest: 0x006B615E is red 5E,
// green 61, blue 6B.
struct LabelRow {
    const char* name;
    int text;
    int font;
    COLORREF colour;
    int anchor;
};
constexpr LabelRow kLabelRows[VoiceNoteDialog::kLabels] = {
    {"audio_title", 1587, 1, 0x00FFFFFF, kAnchorLeft | kAnchorBottom},
    {"audio_statustitle", 1588, 0, 0x006B615E, kAnchorRight | kAnchorTop},
    {"audio_devicetitle", 1589, 0, 0x006B615E, kAnchorRight | kAnchorTop},
};

struct ButtonRow {
    const char* name;
    int text;   // 0: an image button
    int image;  // the browser's skin image it wears and is sized to
};
// The recorder enables buttons by these same names, so a name changed here must be changed there
// too.
constexpr ButtonRow kButtons[] = {
    {"audio_stop", 7023, 0},  {"audio_play", 7022, 0}, {"audio_record", 7024, 0}, {"audio_setting", 7025, 0},
    {"audio_close", 1506, 0}, {"audio_save", 0, 18},   {"audio_cancel", 0, 14},
};
// The order is fixed by the recorder, which writes state and length to field 0 and the format to
// field 1.
constexpr const char* kFields[2] = {"audio_status", "audio_device"};

LOGFONTA resFont(int kind) {
    LOGFONTA font{};
    ResLibrary::GetLogFont(&font, kind);
    return font;
}

// Gives null, not an exception, when memory runs out.
browser::SkinScreen* makeDialog(const char*) { return new (std::nothrow) VoiceNoteDialog; }

}  // namespace

VoiceNoteDialog::VoiceNoteDialog() = default;

// Setting ended_ first turns the End call made by the closing recorder into a no-op.
VoiceNoteDialog::~VoiceNoteDialog() {
    // The recorder first: it hands the window's procedure back and ends what runs.
    ended_ = true;
    recorder_.reset();
}

// If the window already exists, only the setup is run, and only once.
HWND VoiceNoteDialog::Create(HWND parent, const RECT* placement, DWORD style) {
    if (!window_)
        return SkinDialog::Create(parent, placement, style);
    if (!initialised_ && !OnInit())
        return nullptr;
    return window_;
}

int VoiceNoteDialog::OnInit() {
    initialised_ = true;
    ended_ = false;
    SetupControls();
    // A repeated call keeps the existing recorder, and with it any note in progress.
    if (!recorder_) {
        recorder_ = std::make_unique<VoiceRecorder>(this);
        SetRunning();
        recorder_->Init();
    }
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return 1;
}

void VoiceNoteDialog::SetupControls() {
    RECT client{};
    ::GetClientRect(window_, &client);
    for (int i = 0; i < kLabels; ++i) {
        RECT r{};
        TrlGetControlRect(window_, kLabelRows[i].name, &r);
        ResLibrary::LoadString(kLabelRows[i].text, labels_[i].text, sizeof labels_[i].text);
        const LOGFONTA font = resFont(kLabelRows[i].font);
        // The right-anchored labels end where their layout place ends.
        const int measured = MeasureTextWidth(labels_[i].text, &font);
        // Fits the place to the text: with a right edge at 300 and a width of 80, the label starts
        // at 220; a left-anchored one starting at 10 ends at 90.
        if (kLabelRows[i].anchor & kAnchorRight)
            r.left = r.right - measured;
        else
            r.right = r.left + measured;
        // Stores the place relative to the client area, from which DrawLabel works out the
        // position again.
        CaptureLayout(&labels_[i].offsets, &labels_[i].size, &r, &client);
    }
    for (const ButtonRow& row : kButtons) {
        HWND control = TrlFindControl(window_, row.name);
        if (!control)
            continue;
        if (row.text) {
            char text[256] = "";
            ResLibrary::LoadString(row.text, text, sizeof text);
            TrlSetCaptionFormat(window_, row.name, 4);
            TrlSetControlText(window_, row.name, text);
            TrlSetCaptionStyle(window_, row.name, 0);
            continue;
        }
        // An image button's face carries its caption: the control draws none over it.
        TrlSetControlText(window_, row.name, "");
        RECT r{};
        HGLOBAL image = TheSkinStateTable().Find(row.image, 0);
        // Without its skin image, or a place in the layout, the button keeps the size it has.
        if (!image || !TrlGetControlRect(window_, row.name, &r))
            continue;
        for (int state = 0; state < 3; ++state)
            if (HGLOBAL face = TheSkinStateTable().Find(row.image, state))
                SetButtonStateImage(row.name, state, 1, face);
        SIZE measured = TheSkinStateTable().MeasureItem(row.image, r.right - r.left, r.bottom - r.top);
        if (measured.cx > 0 && measured.cy > 0) {
            r.right = r.left + measured.cx;
            r.bottom = r.top + measured.cy;
            MoveWindowIfChanged(control, &r, 0);
        }
    }
    for (int i = 0; i < 2; ++i) {
        RECT r{};
        // Fields that already exist are skipped, so running the setup twice does not create them
        // again.
        if (fields_[i] || !TrlGetControlRect(window_, kFields[i], &r))
            continue;
        fields_[i] = std::make_unique<browser::ScrollEdit>();
        fields_[i]->SetHost(new browser::EditNotifyWnd, 0);
        if (!fields_[i]->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_READONLY, &r, 0, window_,
                                i == 0 ? kStatusFieldId : kDeviceFieldId, nullptr)) {
            // An empty pointer makes FieldWindow return null, and text sent to this field is then
            // ignored.
            fields_[i].reset();
            continue;
        }
        fields_[i]->Host()->Edit()->SetLogFont(resFont(0));
        SendMessageA(FieldWindow(i), EM_SETREADONLY, TRUE, 0);
        ShowWindow(fields_[i]->Host()->GetHwnd(), SW_SHOW);
    }
}

// The mask keeps the index within the two fields, so 2 would mean field 0. Null if any part of the
// field is absent.
HWND VoiceNoteDialog::FieldWindow(int field) const {
    const auto& f = fields_[field & 1];
    return f && f->Host() && f->Host()->Edit() ? f->Host()->Edit()->Window() : nullptr;
}

void VoiceNoteDialog::SetFieldText(int field, const char* text) {
    if (HWND w = FieldWindow(field))
        SetWindowTextA(w, text ? text : "");
}

void VoiceNoteDialog::EnableButton(const char* name, bool on) {
    if (HWND control = window_ ? TrlFindControl(window_, name) : nullptr)
        EnableWindow(control, on ? TRUE : FALSE);
}

// Only the first call ends the dialog; the result is 1 for a saved note and 0 otherwise.
void VoiceNoteDialog::End(int result) {
    if (ended_ || !window_)
        return;
    ended_ = true;
    TrlEndDialogWith(Name(), result);
}

// Ends recording or playback without ending the dialog, because ended_ is already set when the
// recorder closes.
void VoiceNoteDialog::StopActivity() {
    ended_ = true;
    recorder_.reset();
}

// The recorder decides when to close, since a recording must first finish its last buffer. Without
// a recorder, cancel and close end the dialog directly.
int VoiceNoteDialog::OnCommand(int command, WPARAM, LPARAM) {
    if (recorder_)
        recorder_->OnCommand(command);
    else if (command == kCmdVoiceCancel || command == kCmdVoiceClose)
        End(0);
    return 1;
}

int VoiceNoteDialog::OnSkinNotify(HWND, UINT code, WPARAM, LPARAM lParam) {
    // For this notice lParam carries the device context to draw in.
    if (code == TRLN_PAINT)
        for (int i = 0; i < kLabels; ++i)
            DrawLabel(reinterpret_cast<HDC>(lParam), i);
    return 1;
}

void VoiceNoteDialog::DrawLabel(HDC dc, int index) {
    if (!dc)
        return;
    const Label& label = labels_[index];
    RECT client{}, place{};
    ::GetClientRect(window_, &client);
    // Worked out from the current client area at each paint, so the labels follow a resized
    // window.
    AnchorRect(&place, &label.size, &label.offsets, &client, kLabelRows[index].anchor);
    const LOGFONTA font = resFont(kLabelRows[index].font);
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ oldFont = SelectObject(dc, made);
    COLORREF oldColour = SetTextColor(dc, kLabelRows[index].colour);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, place.left, place.top, label.text, lstrlenA(label.text));
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    // The font must be out of the device context before it can be deleted.
    SelectObject(dc, oldFont);
    DeleteObject(made);
}

void RegisterVoiceNoteDialog() { browser::BrowserScreenSet::SetDialogMaker(kSlot, &makeDialog); }

}  // namespace slide_show
