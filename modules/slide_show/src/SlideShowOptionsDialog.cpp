/*
 * Shows the slide show options on a skinned dialog and turns them back into SlideShowOptions.
 * OnInit builds the controls, fills them from the stored settings and sets their images;
 * SetupControls must come first, since it creates the combo and the delay field that the later
 * steps use. OnCommand reads the form through ReadControls, hands the options to the shared
 * session, and for play, disc and close ends the dialog with a code that tells the caller what
 * comes next. Labels are no windows but text drawn at each paint.
 */
#include "slide_show/SlideShowOptionsDialog.h"

#include "slide_show/DiscWriteDialog.h"
#include "slide_show/SlideShowForm.h"
#include "slide_show/SlideShowSession.h"
#include "slide_show/VoiceNoteDialog.h"

#include "panels/FindPanel.h"
#include "print/SkinCombo.h"
#include "shell/BrowserIds.h"
#include "shell/BrowserScreenSet.h"
#include "shell/BrowserSettings.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"
#include "util/ShellOps.h"
#include "views/EditFields.h"

#include <cstring>
#include <new>
#include <string>

namespace slide_show {

namespace {

// The dialog's place in BrowserScreenSet, used when its maker is registered.
constexpr int kSlot = 5;
constexpr int kStrChooseMusic = 6009, kStrNotMusic = 6010, kStrNoSuchFile = 6011;
constexpr int kDelayBackground = 63;
// COLORREF holds blue, green, red from high to low, so the label colour is red 0x5E, green 0x62,
// blue 0x6B.
constexpr COLORREF kTitleColour = 0x00FFFFFF, kLabelColour = 0x006B625E;
constexpr COLORREF kListColour = 0x00FF6058;
constexpr const char* kList = "cmb_medium";
constexpr const char* kAudio = "edt_audio";

// One drawn text: its place in the layout, its string resource and its font kind.
struct LabelRow {
    const char* name;
    int text;
    int font;
};
// The order matters: row 0 gets the title colour, row 2 sets how far the delay field moves, and
// row 3 moves along with it.
constexpr LabelRow kLabelRows[SlideShowOptionsDialog::kLabels] = {
    {"dialogtitle", 1576, 1}, {"setting", 1577, 1}, {"layer0", 1578, 0},
    {"layer1", 1579, 0},      {"layer2", 1580, 1},  {"layer3", 1581, 0},
};

struct ControlRow {
    const char* name;
    int image;  // 0: sized by the layout
    // Tick boxes start unticked and pass 2 instead of 1 when their images are set.
    bool check;
};
// The push buttons wear the layout's own faces: the skin's images 17 to 20
// carry the captions of other screens' buttons.
constexpr ControlRow kControls[] = {
    {"writecd", 0, false},  {"ok", 0, false},         {"cancel", 0, false},    {"play", 0, false},
    {"browse", 0, false},   {"autoloop", 86, true},   {"transition", 87, true}, {"addaudio", 88, true},
};

LOGFONTA resFont(int kind) {
    LOGFONTA font{};
    ResLibrary::GetLogFont(&font, kind);
    return font;
}

// A dot in a folder name does not count: in "C:\a.b\song" the last dot is followed by a backslash,
// so there is no extension.
bool hasExtension(const char* path, const char* extension) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    return dot && !std::strchr(dot, '\\') && lstrcmpiA(dot, extension) == 0;
}

browser::SkinScreen* makeDialog(const char*) { return new (std::nothrow) SlideShowOptionsDialog; }

}  // namespace

SlideShowOptionsDialog::SlideShowOptionsDialog() = default;

SlideShowOptionsDialog::~SlideShowOptionsDialog() = default;

// With a window already present, this just makes sure that OnInit has run, and returns that
// window.
HWND SlideShowOptionsDialog::Create(HWND parent, const RECT* placement, DWORD style) {
    if (!window_)
        return SkinDialog::Create(parent, placement, style);
    if (!initialised_ && !OnInit())
        return nullptr;
    return window_;
}

// Null when the layout has no "seconds" place or the field could not be created, so callers test
// it before use.
HWND SlideShowOptionsDialog::DelayField() const {
    return delay_ && delay_->Host() && delay_->Host()->Edit() ? delay_->Host()->Edit()->Window() : nullptr;
}

int SlideShowOptionsDialog::OnInit() {
    initialised_ = 1;
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    SetupControls();
    FillTransitionList();
    LoadButtonImages();
    TrlSetEditFont(window_, kAudio, resFont(0));

    SlideShowOptions options{};
    ReadSlideShowOptions(&options);
    if (HWND field = DelayField()) {
        SetWindowLongA(field, GWL_STYLE, GetWindowLongA(field, GWL_STYLE) | ES_NUMBER);
        // Replaces the limit of 5 from SetupControls, so a user can type 0 to 99. The limit does
        // not cut text set by the program: a longer stored delay is shown whole.
        SendMessageA(field, EM_LIMITTEXT, 2, 0);
        SetWindowTextA(field, std::to_string(options.delaySeconds).c_str());
    }
    if (HWND audio = TrlGetEditWindow(window_, kAudio))
        SendMessageA(audio, EM_SETREADONLY, TRUE, 0);
    TrlSetCheck(window_, "addaudio", options.playAudio ? 1 : 0);
    EnableWindow(TrlFindControl(window_, "browse"), TrlGetCheck(window_, "addaudio") ? TRUE : FALSE);
    TrlSetCheck(window_, "transition", 1);
    TrlSetCheck(window_, "autoloop", options.loopShow ? 1 : 0);
    // If the stored file is gone the field stays empty, and BuildSlideShowOptions then turns music
    // off even with the box ticked.
    if (options.audioFile[0] && GetFileAttributesA(options.audioFile) != INVALID_FILE_ATTRIBUTES)
        TrlSetEditText(window_, kAudio, options.audioFile);
    // The disc button is hidden unless the setting exists and is not 0.
    if (GetPrivateProfileIntA("USER", "CDBurner", 0, GetSetFilePath()) == 0)
        ShowWindow(TrlFindControl(window_, "writecd"), SW_HIDE);
    // Controls moved to their images' sizes leave their old places to repaint.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return 1;
}

// Measures the labels, then creates the combo, sizes the buttons and places the delay field. The
// labels come first because the field's position depends on the width of label 2.
void SlideShowOptionsDialog::SetupControls() {
    RECT client = {};
    ::GetClientRect(window_, &client);
    for (int i = 0; i < kLabels; ++i) {
        RECT r = {};
        TrlGetControlRect(window_, kLabelRows[i].name, &r);
        CaptureLayout(&labels_[i].offsets, &labels_[i].size, &r, &client);
        ResLibrary::LoadString(kLabelRows[i].text, labels_[i].text, sizeof labels_[i].text);
        const LOGFONTA font = resFont(kLabelRows[i].font);
        const int layoutWidth = labels_[i].size.cx;
        // The real text width replaces the layout's. If label 2 has 80 pixels in the layout and
        // its text takes 95, delayShift_ is 15 and what follows moves 15 to the right; a shorter
        // text moves it left.
        labels_[i].size.cx = MeasureTextWidth(labels_[i].text, &font);
        // The seconds field and its unit follow a text wider or narrower than its layout.
        if (i == 2)
            delayShift_ = labels_[i].size.cx - layoutWidth;
    }
    // Has to wait until the loop is over, because label 3's own turn sets its offsets afresh.
    labels_[3].offsets.left += delayShift_;

    transitions_ = std::make_unique<SkinCombo>();
    transitions_->Attach(window_, kList);
    transitions_->AddStyle(7);
    transitions_->SetColor(kListColour);
    TrlSetComboMargins(window_, kList, 0, 0);
    transitions_->SetFont(resFont(0));

    for (const ControlRow& row : kControls) {
        HWND control = TrlFindControl(window_, row.name);
        if (!control)
            continue;
        TrlSetCaptionFormat(window_, row.name, 4);
        TrlSetCaptionStyle(window_, row.name, 0);
        if (row.check)
            TrlSetCheck(window_, row.name, 0);
        // A control with a skin image takes the image's size at its layout place.
        RECT r = {};
        // Controls without a skin image, or missing from the layout, keep the size they have.
        if (!row.image || !TheSkinStateTable().Find(row.image, 0) || !TrlGetControlRect(window_, row.name, &r))
            continue;
        SIZE measured = TheSkinStateTable().MeasureItem(row.image, r.right - r.left, r.bottom - r.top);
        // An image that measures as empty would shrink the control to nothing, so the layout size
        // stays.
        if (measured.cx > 0 && measured.cy > 0) {
            r.right = r.left + measured.cx;
            r.bottom = r.top + measured.cy;
            MoveWindowIfChanged(control, &r, 0);
        }
    }

    RECT seconds = {};
    // Without this place there is no delay field, and ReadControls then gives a delay of 0.
    if (TrlGetControlRect(window_, "seconds", &seconds)) {
        OffsetRect(&seconds, delayShift_, 0);
        delay_ = std::make_unique<browser::ScrollEdit>();
        delay_->SetHost(new browser::EditNotifyWnd, 0);
        if (delay_->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, &seconds, 0, window_, kDelayFieldId, nullptr)) {
            delay_->Host()->Edit()->SetLogFont(resFont(0));
            SendMessageA(DelayField(), EM_LIMITTEXT, 5, 0);
            // SetBackground returns the image it replaces. That one is freed here, unless it is
            // the same handle that has just been set.
            if (HGLOBAL back = TheSkinStateTable().Find(kDelayBackground, 0))
                if (HGLOBAL old = delay_->SetBackground(back))
                    if (old != back)
                        GlobalFree(old);
            ShowWindow(delay_->Host()->GetHwnd(), SW_SHOW);
        }
    }
}

// Reads the stored settings itself and selects by name, since positions in the list differ from
// transition numbers. The list is emptied first so that a second call adds no duplicates.
void SlideShowOptionsDialog::FillTransitionList() {
    SlideShowOptions options{};
    ReadSlideShowOptions(&options);
    const SlideShowSession& session = *SlideShowSession::Instance();
    transitions_->ResetContent();
    for (const std::string& entry : TransitionListEntries(session))
        transitions_->AddItem(entry.c_str());
    TrlComboFinishFill(window_, kList);
    transitions_->SelectItem(TransitionListSelection(session, options.effectName), 1);
}

void SlideShowOptionsDialog::LoadButtonImages() {
    for (const ControlRow& row : kControls) {
        HWND control = TrlFindControl(window_, row.name);
        // An image without state 0 is skipped altogether; a missing state 1 or 2 just leaves that
        // state unset.
        if (!control || !row.image || !TheSkinStateTable().Find(row.image, 0))
            continue;
        for (int state = 0; state < 3; ++state)
            if (HGLOBAL image = TheSkinStateTable().Find(row.image, state))
                SetButtonStateImage(row.name, state, row.check ? 2 : 1, image);
        InvalidateRect(control, nullptr, TRUE);
    }
}

// Gathers the raw form values and leaves the rules, such as no music without a path, to
// BuildSlideShowOptions. Nothing is stored here.
SlideShowOptions SlideShowOptionsDialog::ReadControls() const {
    SlideShowFormState form;
    form.loop = TrlGetCheck(window_, "autoloop") != 0;
    form.music = TrlGetCheck(window_, "addaudio") != 0;
    form.transition = TrlGetCheck(window_, "transition") != 0;
    char text[MAX_PATH] = "";
    TrlGetEditText(window_, kAudio, text, MAX_PATH);
    form.audioText = text;
    // The buffer still holds the music path. Without this, a missing delay field would pass that
    // path on as the delay text.
    text[0] = '\0';
    if (HWND field = DelayField())
        GetWindowTextA(field, text, 8);
    form.delayText = text;
    char effect[64] = "";
    if (transitions_)
        transitions_->GetText(effect, sizeof effect);
    form.effectText = effect;
    return BuildSlideShowOptions(form, *SlideShowSession::Instance());
}

// The music field changes only after all checks have passed; cancelling or choosing an unsuitable
// file leaves the old path.
void SlideShowOptionsDialog::BrowseMusic() {
    char path[MAX_PATH] = "";
    char title[256] = "";
    ResLibrary::LoadString(kStrChooseMusic, title, sizeof title);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window_;
    ofn.hInstance = GetModuleInstance();
    // Pairs of shown text and pattern, each ended by a NUL. The literal's own closing NUL is the
    // second one that ends the list.
    ofn.lpstrFilter = "*.wav;*.mp3\0*.wav;*.mp3\0";
    // Must start as an empty string, because the file dialog takes its content as the first file
    // name.
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER;
    if (!GetOpenFileNameA(&ofn))
        return;
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        ResLibrary::WarnBox(kStrNoSuchFile, window_);
        return;
    }
    // The filter limits what is listed, not what can be typed, so the extension is tested again.
    if (!hasExtension(path, ".wav") && !hasExtension(path, ".mp3")) {
        ResLibrary::WarnBox(kStrNotMusic, window_);
        return;
    }
    TrlSetEditText(window_, kAudio, path);
}

// Returns 1 for each command, known or not. Play and disc also store the settings for next time,
// while save affects just the session.
int SlideShowOptionsDialog::OnCommand(int command, WPARAM, LPARAM) {
    SlideShowSession* session = SlideShowSession::Instance();
    // Play and disc close this dialog, so the session gets the browser frame as its window when
    // there is one.
    HWND frame = browser::g_BrowserFrame ? browser::g_BrowserFrame : window_;
    switch (command) {
    case kCmdSsMusicToggle:
        // The same rule as in OnInit: browsing is possible only while music is ticked.
        EnableWindow(TrlFindControl(window_, "browse"), TrlGetCheck(window_, "addaudio") ? TRUE : FALSE);
        return 1;
    case kCmdSsTransitionToggle:
        if (transitions_)
            transitions_->Enable(TrlGetCheck(window_, "transition") ? 1 : 0);
        return 1;
    case kCmdSsBrowseMusic:
        BrowseMusic();
        return 1;
    case kCmdSsClose:
    case kCmdSsCancel:
        // Leaving without a show drops the chosen photos. Play and disc keep them, as the next
        // step needs the list.
        session->ClearPhotoList();
        TrlEndDialogWith(Name(), kSlideShowClosed);
        return 1;
    // The dialog stays open after an export, so its own window can be handed over.
    case kCmdSsSave:
        // The export uses these options; the stored settings stay as they were.
        session->SetOptions(ReadControls(), window_);
        session->ExportToFolder();
        return 1;
    case kCmdSsPlay: {
        const SlideShowOptions options = ReadControls();
        session->SetOptions(options, frame);
        WriteSlideShowOptions(options);
        // The caller starts the player once this dialog is gone, so the show keeps the focus.
        TrlEndDialogWith(Name(), kSlideShowPlayed);
        return 1;
    }
    case kCmdSsWriteDisc: {
        const SlideShowOptions options = ReadControls();
        session->SetOptions(options, frame);
        WriteSlideShowOptions(options);
        // This code makes RunSlideShowDialogs open the disc screen and, if asked to from there,
        // return to this one.
        TrlEndDialogWith(Name(), kSlideShowWriteDisc);
        return 1;
    }
    default:
        return 1;
    }
}

int SlideShowOptionsDialog::OnSkinNotify(HWND, UINT code, WPARAM, LPARAM lParam) {
    // The paint notice carries its device context in lParam.
    if (code == TRLN_PAINT)
        for (int i = 0; i < kLabels; ++i)
            DrawLabel(reinterpret_cast<HDC>(lParam), i);
    return 1;
}

// Works out the place from the current client area at each paint, using the measured size and the
// offsets that SetupControls saved and shifted.
void SlideShowOptionsDialog::DrawLabel(HDC dc, int index) {
    if (!dc)
        return;
    const Label& label = labels_[index];
    RECT client = {}, place = {};
    ::GetClientRect(window_, &client);
    AnchorRect(&place, &label.size, &label.offsets, &client, kAnchorLeft | kAnchorTop);
    const LOGFONTA font = resFont(kLabelRows[index].font);
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ oldFont = SelectObject(dc, made);
    COLORREF oldColour = SetTextColor(dc, index == 0 ? kTitleColour : kLabelColour);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, place.left, place.top, label.text, lstrlenA(label.text));
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    // The old font goes back first, since a font still selected into a device context can't be
    // deleted.
    SelectObject(dc, oldFont);
    DeleteObject(made);
}

void RegisterSlideShowDialogs() {
    // Registers a function rather than a dialog, so a new dialog object is made on each call of
    // it; it gives null if memory runs out.
    browser::BrowserScreenSet::SetDialogMaker(kSlot, &makeDialog);
    RegisterDiscWriteDialog();
    StartSlideShowScript();
    StartCaptureScript();
    StartVoiceNoteScript();
    StartScanScript();
    RegisterVoiceNoteDialog();
}

}  // namespace slide_show
