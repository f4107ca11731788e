/*
 * Runs the panel where the user sets the target folder, file prefix and picture format of an
 * acquisition. OnInit reads the stored settings, builds the controls and fills them; from then on
 * the controls and the shared settings record are kept in step by the command handler and by
 * RefreshSettings, and the destructor writes the record out. Each item's place is captured once
 * against the panel's client area and worked out again from that capture whenever the panel
 * changes size. A new background is cut into pieces for labels, edits and buttons, so it has to be
 * set again after a move for the pieces to match.
 */
#include "AcquireOptionsPanel.h"

#include "BrowserIds.h"
#include "BrowserSkinTables.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/OrloExtention.h"
#include "support/SkinTables.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"

#include <string>

namespace browser {

namespace {

constexpr int kCmdAutoHide = 1001, kCmdUseDate = 1002, kCmdUseDescription = 1003, kCmdBrowse = 1004,
              kCmdCustomName = 1005;
constexpr unsigned kMsgAcquireAreaLayout = 2036;
constexpr const char* kFormats[] = {"JPEG", "BMP", "TIF", "PNG"};

// Both limits stay under MAX_PATH, so a full edit still fits the buffer that windowText reads
// into.
constexpr int kFolderLimit = 210, kPrefixLimit = 130;
constexpr int kLineImage = 59;      // "line" of the main image cache
constexpr int kEditFramePart = 0;  // "border1" of the main skin layout
// Images numbered from here up take their measured size: 84 and 90 to 92 do, while the browse
// button's 56 keeps the size the skin gives.
constexpr int kComposedButtons = 74;
constexpr unsigned kAnchorLeftTop = kAnchorLeft | kAnchorTop, kAnchorLeftBottom = kAnchorLeft | kAnchorBottom;
constexpr int kTextLeftMiddle = 1 | 12;
constexpr int kKindPush = 1, kKindRadio = 2, kKindCheck = 3;
// Indexes into labels_ here and into buttons_ on the next line; they must follow the order of
// kLabels and kButtons.
constexpr int kTitle = 0, kFormatLabel = 1;
constexpr int kFilePrefix = 1, kUseDate = 2, kUseDescription = 3;

struct LabelRecord {
    const char* name;
    int text;  // resource string, used when the skin gives the place no caption
    int font;
    COLORREF colour;
};
// Colours are COLORREF values, blue in the highest of the three bytes: 0x00AD3838 is red 0x38,
// green 0x38, blue 0xAD, a blue title over greyish labels.
constexpr LabelRecord kLabels[3] = {{"layer0", 113, 1, 0x00AD3838},
                                    {"formatchoice", 112, 0, 0x006B615E},
                                    {"layer1", 1561, 0, 0x006B615E}};

struct ButtonRecord {
    const char* name;
    int image;
    int kind;
    unsigned anchor;
};
// The last button hangs on the lower edge, so it moves down as the panel grows while the others
// keep their distance from the top. The order is that of buttons_.
constexpr ButtonRecord kButtons[5] = {{"b_browser", 56, kKindPush, kAnchorLeftTop},
                                      {"b_fileprefix", 90, kKindCheck, kAnchorLeftTop},
                                      {"b_usedate", 91, kKindRadio, kAnchorLeftTop},
                                      {"b_usedescription", 92, kKindRadio, kAnchorLeftTop},
                                      {"b_autohide", 84, kKindCheck, kAnchorLeftBottom}};
constexpr const char* kEdits[2] = {"fileposition", "w_filediscription"};

// The panel initialised last. It is not owned here; the panel's destructor clears it.
AcquireOptionsPanel* g_current = nullptr;

// When the resources have no such font, a 12 pixel one is made up (a negative height means
// character height), bold for index 1 as used by the title.
LOGFONTA skinFont(int index) {
    LOGFONTA f{};
    if (!ResLibrary::GetLogFont(&f, index)) {
        f.lfHeight = -12;
        lstrcpynA(f.lfFaceName, "DejaVu Sans", LF_FACESIZE);
        f.lfWeight = index == 1 ? FW_BOLD : FW_NORMAL;
    }
    return f;
}

std::string resourceText(int id) {
    char text[MAX_PATH] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

RECT clientOf(HWND window) {
    RECT r = {};
    ::GetClientRect(window, &r);
    return r;
}

// GetWindowRect answers in screen coordinates, while MoveWindow on a child wants the parent's, so
// both corners are mapped.
RECT inParent(HWND child) {
    RECT r = {};
    ::GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Which of the library's image states a composed state image stands for:
// normal, pointer over, and the checked face of check boxes and radio buttons.
int libraryState(int kind, int state) { return kind != kKindPush && state == 2 ? 4 : state; }

std::string windowText(HWND window) {
    char text[MAX_PATH] = "";
    if (window)
        GetWindowTextA(window, text, MAX_PATH);
    return text;
}

int CALLBACK browseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        // `data` is the start path given in BROWSEINFO; TRUE says that it is a string and not an
        // item list.
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    } else if (message == BFFM_SELCHANGED) {
        // OK is switched off first and on again only for a selection that has a file system path
        // and can be written to. Any step that fails thus leaves it off.
        SendMessageA(dialog, BFFM_ENABLEOK, 0, 0);
        char path[MAX_PATH] = "";
        if (lParam && SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) {
            ResolveNetworkPlace(path);
            if (IsFolderWritable(path))
                SendMessageA(dialog, BFFM_ENABLEOK, 0, 1);
        }
    }
    return 0;
}

}  // namespace

// Swallows typed characters that a file name cannot hold and passes everything else to the edit's
// former procedure. That procedure is kept in the window's user data, so no other code may store
// anything there.
LRESULT CALLBACK PrefixEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_CHAR && IsInvalidFileNameChar(static_cast<int>(wParam)))
        return 1;
    return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                    : DefWindowProcA(window, message, wParam, lParam);
}

std::string BrowseForTargetFolder(HWND owner, const char* start, UINT flags) {
    std::string startPath = start ? start : "";
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.ulFlags = flags;
    info.lpfn = &browseCallback;
    // The callback reads this text while the dialog is open, so `startPath` has to outlive the
    // call below.
    info.lParam = reinterpret_cast<LPARAM>(startPath.c_str());
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return "";
    char path[MAX_PATH] = "";
    std::string folder;
    if (SHGetPathFromIDListA(chosen, path)) {
        ResolveNetworkPlace(path);
        folder = path;
        if (!folder.empty() && folder.back() != '\\')
            folder += '\\';
    }
    // The shell allocates the item list and leaves it to the caller to free, also when it has no
    // path.
    CoTaskMemFree(chosen);
    // The result must fit a MAX_PATH buffer with its terminator. A path of 259 characters without
    // a closing backslash grows to 260 and is answered with "", the same as a cancelled dialog.
    return folder.size() < MAX_PATH ? folder : "";
}

AcquireOptionsPanel* CurrentAcquireOptions() { return g_current; }

AcquireOptionsPanel::AcquireOptionsPanel() : SkinPanel(kScreenAcquireOption) {}

AcquireOptionsPanel::~AcquireOptionsPanel() {
    // A panel that never got as far as ApplySettings holds no user choices, so it must not
    // overwrite the stored ones. Saving comes before the edits are deleted because it reads them.
    if (ready_)
        SaveSettings();
    if (g_current == this)
        g_current = nullptr;
    for (Label& label : labels_)
        delete label.window;
    delete folder_;
    delete prefix_;
}

HWND AcquireOptionsPanel::LabelWindow(int index) const {
    return index >= 0 && index < 3 && labels_[index].window ? labels_[index].window->GetHwnd() : nullptr;
}

// Works a captured place back into a rectangle for the client area as it is now, so a change to
// offsets or size takes effect at the next call.
RECT AcquireOptionsPanel::anchored(const Place& place, unsigned anchor) const {
    RECT client = clientOf(window_), r = {};
    AnchorRect(&r, &place.size, &place.offsets, &client, anchor);
    return r;
}

RECT AcquireOptionsPanel::LineRect() const { return anchored(line_, kAnchorLeftTop); }

int AcquireOptionsPanel::OnInit() {
    // Read before the controls are made, because createControls already shows the stored format in
    // the combo.
    ReadAcquireSettings(&ModuleAcquireSettings());
    createControls();
    g_current = this;
    // The options show at once: the acquisition may ask for a naming record next.
    ApplySettings();
    return 1;
}

void AcquireOptionsPanel::createControls() {
    HWND panel = window_;
    RECT client = clientOf(panel);
    RECT r = {};
    if (TrlGetControlRect(panel, "w_0", &r))
        CaptureLayout(&line_.offsets, &line_.size, &r, &client);

    // The labels: windows as large as their texts on one line.
    for (int i = 0; i < 3; ++i) {
        Label& label = labels_[i];
        RECT layout = {};
        if (!TrlGetControlRect(panel, kLabels[i].name, &layout))
            continue;
        char caption[MAX_PATH] = "";
        if (HWND place = TrlFindControl(panel, kLabels[i].name))
            GetWindowTextA(place, caption, sizeof caption);
        // The caption of the skin's own control wins; the resource string only fills in for an
        // empty one.
        label.text = caption[0] ? caption : resourceText(kLabels[i].text);
        LOGFONTA f = skinFont(kLabels[i].font);
        int w = 0, h = 0;
        COrloExtention::GetStringSize(label.text.c_str(), &f, &w, &h, -1);
        // Only the upper left corner comes from the skin. The size is that of the text, which is
        // why later items may have to be shifted.
        RECT place = {layout.left, layout.top, layout.left + w, layout.top + h};
        CaptureLayout(&label.place.offsets, &label.place.size, &place, &client);
        label.window = new PictureWnd;
        if (label.window->Create(panel, &place, nullptr, WS_CLIPSIBLINGS)) {
            ShowWindow(label.window->GetHwnd(), SW_SHOW);
        } else {
            // A label that failed to be created is left null, and the methods that use labels test
            // for that.
            delete label.window;
            label.window = nullptr;
        }
    }

    // The two edits in the skin's normal font; the prefix edit filters what is typed.
    LOGFONTA normal = skinFont(0);
    for (int i = 0; i < 2; ++i) {
        // Starting values for a skin without these places: the first edit spans 92 to 114, the
        // second 118 to 140.
        RECT place = {12, 92 + i * 26, 190, 114 + i * 26};
        TrlGetControlRect(panel, kEdits[i], &place);
        CaptureLayout(&edits_[i].offsets, &edits_[i].size, &place, &client);
        // A reference to the member pointer, so the assignment below fills folder_ or prefix_. The
        // object stays there even if its window cannot be created; folderEdit_ and prefixEdit_
        // tell whether there is a window.
        ScrollEdit*& edit = i == 0 ? folder_ : prefix_;
        edit = new ScrollEdit;
        edit->SetHost(new EditHostWnd, 0);
        HWND field = edit->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, &place, kEditFramePart, panel, 0, nullptr);
        if (!field)
            continue;
        edit->Host()->Edit()->SetLogFont(normal);
        SendMessageA(field, EM_LIMITTEXT, i == 0 ? kFolderLimit : kPrefixLimit, 0);
        ShowWindow(edit->Host()->GetHwnd(), SW_SHOW);
        (i == 0 ? folderEdit_ : prefixEdit_) = field;
    }
    if (prefixEdit_) {
        // The edit's own procedure is kept in its user data for the filter to call.
        LONG_PTR own = SetWindowLongPtrA(prefixEdit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PrefixEditProc));
        SetWindowLongPtrA(prefixEdit_, GWLP_USERDATA, own);
    }

    // The format combo: style flags 7, its first colour, no margins, the normal font.
    TrlSetComboStyle(panel, "cmb_fileformat", TrlGetComboStyle(panel, "cmb_fileformat") | 7);
    COLORREF first = 0, second = 0;
    // Both colours are set together, so the second is read first and given back unchanged.
    TrlGetComboColors(panel, "cmb_fileformat", &first, &second);
    TrlSetComboColors(panel, "cmb_fileformat", 0x00FF6058, second);
    TrlSetComboMargins(panel, "cmb_fileformat", 0, 0);
    TrlSetComboFont(panel, "cmb_fileformat", normal);
    TrlSetEditFont(panel, "cmb_fileformat_edt", normal);
    TrlComboResetContent(panel, "cmb_fileformat");
    for (const char* format : kFormats)
        TrlComboAddString(panel, "cmb_fileformat", format);
    TrlComboFinishFill(panel, "cmb_fileformat");
    TrlSetComboText(panel, "cmb_fileformat", ShownFormat(ModuleAcquireSettings().Extend));

    // The buttons: composed ones take their measured size.
    for (int i = 0; i < 5; ++i) {
        Button& b = buttons_[i];
        b.window = TrlFindControl(panel, kButtons[i].name);
        if (!b.window)
            continue;
        RECT place = inParent(b.window);
        if (kButtons[i].image >= kComposedButtons) {
            // The button's pictures are built at this size; the window takes it so they are not stretched.
            SIZE size = MeasureSkinButton(kButtons[i].image, place.right - place.left, place.bottom - place.top);
            // A measurement of zero leaves the size that the skin gave.
            if (size.cx > 0 && size.cy > 0) {
                place.right = place.left + size.cx;
                place.bottom = place.top + size.cy;
            }
            MoveWindow(b.window, place.left, place.top, place.right - place.left, place.bottom - place.top, FALSE);
        }
        // Captured after the resize, so that anchored() gives the measured size later on.
        CaptureLayout(&b.place.offsets, &b.place.size, &place, &client);
        b.last = place;
        b.needsImages = 1;
        TrlSetCaptionFormat(panel, kButtons[i].name, 4);
    }
    // Only a first state; ApplySettings sets the check from the stored choice.
    TrlSetCheck(panel, "b_fileprefix", 1);

    // A title taller or shorter than its place moves the format chooser by the difference.
    RECT layout = {};
    if (labels_[kTitle].window && TrlGetControlRect(panel, kLabels[kTitle].name, &layout)) {
        // A title 20 high in a place of 16 gives a shift of 4: the label's top offset grows by 4
        // and its bottom offset shrinks by 4, so its height is unchanged. A lower title gives a
        // negative shift and moves things up.
        int shift = labels_[kTitle].place.size.cy - (layout.bottom - layout.top);
        if (shift) {
            labels_[kFormatLabel].place.offsets.top += shift;
            labels_[kFormatLabel].place.offsets.bottom -= shift;
            // The combo has no captured place here, so its windows are moved directly. The format
            // label's window follows its changed place when placeLabel next runs.
            for (const char* part : {"cmb_fileformat", "cmb_fileformat_tgl"})
                if (HWND w = TrlFindControl(panel, part)) {
                    RECT c = inParent(w);
                    MoveWindow(w, c.left, c.top + shift, c.right - c.left, c.bottom - c.top, FALSE);
                }
        }
    }
    // A naming check box taller or shorter than its place moves what depends on it.
    if (buttons_[kFilePrefix].window && TrlGetControlRect(panel, kButtons[kFilePrefix].name, &layout)) {
        int shift = buttons_[kFilePrefix].place.size.cy - (layout.bottom - layout.top);
        if (shift) {
            // The separator line has no window of its own; its changed place shows when
            // SetBackground next draws it.
            for (Place* place : {&buttons_[kUseDate].place, &buttons_[kUseDescription].place, &edits_[1], &line_}) {
                place->offsets.top += shift;
                place->offsets.bottom -= shift;
            }
            for (int i : {kUseDate, kUseDescription})
                if (buttons_[i].window) {
                    RECT moved = anchored(buttons_[i].place, kAnchorLeftTop);
                    MoveWindow(buttons_[i].window, moved.left, moved.top, moved.right - moved.left,
                               moved.bottom - moved.top, FALSE);
                }
            // The edit is moved through its ScrollEdit, not with MoveWindow as the radio buttons
            // are.
            if (prefix_) {
                RECT moved = anchored(edits_[1], kAnchorLeftTop);
                prefix_->MoveTo(&moved, 0);
            }
        }
    }
}

// The labels are windows of their own, so the value has to be passed on to each one that exists.
void AcquireOptionsPanel::SetExtentIfVisible(int value) {
    SkinPanel::SetExtentIfVisible(value);
    for (Label& label : labels_)
        if (label.window)
            label.window->SetDirty(value);
}

void AcquireOptionsPanel::placeLabel(int index, const RECT&) {
    Label& label = labels_[index];
    if (!label.window)
        return;
    RECT r = anchored(label.place, kAnchorLeftTop);
    label.window->MoveTo(&r, 0);
}

int AcquireOptionsPanel::MoveIfChanged(const RECT* rect, int repaint) {
    if (!window_)
        return 0;
    // The panel moves first, because every anchored() call below measures the client area it has
    // afterwards.
    int moved = MoveWindowIfChanged(window_, rect, repaint);
    for (const char* part : {"cmb_fileformat_tgl", "cmb_fileformat_edt"})
        if (HWND w = TrlFindControl(window_, part))
            InvalidateRect(w, nullptr, FALSE);
    if (HWND list = TrlGetComboListWindow(window_, "cmb_fileformat"))
        InvalidateRect(list, nullptr, FALSE);
    for (int i = 0; i < 5; ++i) {
        Button& b = buttons_[i];
        if (!b.window)
            continue;
        RECT r = anchored(b.place, kButtons[i].anchor);
        // A button that moved needs new pictures, since its piece of the background is another
        // one. One that stayed loses the mark only while visible; a hidden one keeps it.
        if (MoveWindowIfChanged(b.window, &r, 0))
            b.needsImages = 1;
        else if (IsWindowVisible(b.window))
            b.needsImages = 0;
        b.last = r;
    }
    RECT client = clientOf(window_);
    for (int i = 0; i < 3; ++i)
        placeLabel(i, client);
    for (int i = 0; i < 2; ++i)
        if (ScrollEdit* edit = i == 0 ? folder_ : prefix_) {
            RECT r = anchored(edits_[i], kAnchorLeftTop);
            edit->MoveTo(&r, repaint);
        }
    // Passed on only after a real move, when the items are already in their new places.
    if (moved)
        SetExtentIfVisible(moved);
    return moved;
}

HGLOBAL AcquireOptionsPanel::SetBackground(HGLOBAL dib) {
    if (!window_)
        return nullptr;
    // The line is drawn into the background before any piece is cut from it, so the pieces include
    // it where they cross it.
    if (dib && line_.size.cx > 0)
        if (ImagePair* line = TheSkinImageTable().Find(kLineImage, 0)) {
            RECT at = LineRect();
            COrloExtention::ConvertByHollowMask(dib, line, at.left, at.top);
        }
    HGLOBAL previous = background_;
    // CropBackground is given only a rectangle, so the new picture is stored before the labels and
    // edits ask for their pieces.
    background_ = dib;
    extent_ = 0;
    for (int i = 0; i < 3; ++i) {
        Label& label = labels_[i];
        if (!label.window)
            continue;
        RECT place = inParent(label.window->GetHwnd());
        HGLOBAL picture = CropBackground(&place);
        // A label window shows one finished picture: its piece of the background with the text
        // drawn into it. New text or another font therefore needs this step again.
        if (picture) {
            TextParam style{};
            SetDefaultTextParam(&style);
            style.colour = kLabels[i].colour;
            style.format = kTextLeftMiddle;
            style.wrapWidth = place.right - place.left;
            LOGFONTA f = skinFont(kLabels[i].font);
            picture = DrawTextOnDib(picture, label.text.c_str(), &f, &style);
        }
        // Setting a picture hands back the one it replaces, and freeing that is this method's
        // task.
        if (HGLOBAL old = label.window->SetBackground(picture))
            GlobalFree(old);
    }
    for (ScrollEdit* edit : {folder_, prefix_}) {
        if (!edit || !edit->Host() || !dib)
            continue;
        RECT place = inParent(edit->Host()->GetHwnd());
        HGLOBAL framed = TheSkinButtonLayout().RenderPart(dib, &place, kEditFramePart);
        // Without a skin frame the edit gets the plain piece of background behind it.
        if (!framed)
            framed = CropBackground(&place);
        if (HGLOBAL old = edit->SetBackground(framed))
            GlobalFree(old);
    }
    static const int kWhole[4] = {0, 0, 0, 0};
    SkinImageTable& images = TheSkinImageTable();
    for (int i = 0; i < 5; ++i) {
        Button& b = buttons_[i];
        if (!b.window)
            continue;
        // A button without a normal picture in the table is left as it is, and its needsImages
        // mark stays.
        if (dib && images.Find(kButtons[i].image, 0)) {
            RECT place = inParent(b.window);
            for (int state = 0; state <= 2; ++state) {
                ImagePair* pair = images.Find(kButtons[i].image, state);
                if (!pair)
                    continue;
                if (HGLOBAL face = RenderResampleHMaskPair(dib, pair, &place, kWhole)) {
                    // State 2 of a check box or radio button goes to library state 4, its checked
                    // face; state 2 of the browse button stays 2.
                    SetButtonStateImage(kButtons[i].name, libraryState(kButtons[i].kind, state), kKindPush, face);
                    GlobalFree(face);
                }
            }
            b.needsImages = 0;
        }
        InvalidateRect(b.window, nullptr, FALSE);
    }
    TrlSetScreenBackground(name_, dib);
    InvalidateRect(window_, nullptr, FALSE);
    // The former background is not freed here but goes back to the caller.
    return previous;
}

int AcquireOptionsPanel::OnBrowserMessage(HWND, UINT message, WPARAM, LPARAM) {
    if (message == kMsgAcquireSettings)
        RefreshSettings();
    return 1;
}

// The prefix edit and the two radio buttons make sense only with custom naming, so they appear and
// vanish together.
void AcquireOptionsPanel::showNaming(int show) {
    int command = show ? SW_SHOW : SW_HIDE;
    if (prefixEdit_)
        ShowWindow(prefixEdit_, command);
    for (const char* name : {"b_usedate", "b_usedescription"})
        if (HWND radio = TrlFindControl(window_, name))
            ShowWindow(radio, command);
}

void AcquireOptionsPanel::ApplySettings() {
    AcquireSettings& s = ModuleAcquireSettings();
    // The default goes into the shared record itself, not just into the edit, so it is also what
    // SaveSettings writes.
    if (!s.FilePath[0])
        GetMyPicturesPath(s.FilePath);
    if (folderEdit_)
        SetWindowTextA(folderEdit_, s.FilePath);
    if (prefixEdit_)
        SetWindowTextA(prefixEdit_, s.Prefix);
    TrlSetCheck(window_, "b_fileprefix", s.UseCustomName ? 1 : 0);
    showNaming(s.UseCustomName);
    if (s.UseCustomName) {
        // The two radio buttons are set one by one: the chosen one is checked and the other
        // explicitly cleared. With the date chosen the prefix edit is disabled but keeps its text.
        TrlCheckRadio(window_, s.UseTodayDate ? "b_usedate" : "b_usedescription");
        TrlUncheckRadio(window_, s.UseTodayDate ? "b_usedescription" : "b_usedate");
        if (prefixEdit_)
            EnableWindow(prefixEdit_, s.UseTodayDate ? FALSE : TRUE);
    }
    // Raised last: until here GetNaming answers 0 and the destructor saves nothing.
    ready_ = 1;
}

// Reads the controls and not the settings, so text typed since the last refresh counts. Answers 0
// with the record untouched before the settings have been applied; a missing edit gives an empty
// text.
int AcquireOptionsPanel::GetNaming(AcquireNaming* record) {
    if (!ready_ || !record)
        return 0;
    lstrcpynA(record->folder, windowText(folderEdit_).c_str(), MAX_PATH);
    // The date takes the place of the prefix text whenever its radio button is checked, even while
    // the naming controls are hidden.
    if (TrlIsRadioChecked(window_, "b_usedate"))
        FormatTodayDate(record->prefix);
    else
        lstrcpynA(record->prefix, windowText(prefixEdit_).c_str(), MAX_PATH);
    // Emptied first, so a combo that gives no text leaves "" and not an older format.
    record->format[0] = '\0';
    TrlGetComboText(window_, "cmb_fileformat", record->format, MAX_PATH);
    return 1;
}

// Brings the shared record up to date with the controls. With the date chosen, s.Prefix becomes
// the date text; SaveSettings later puts the edit's own text back before writing.
void AcquireOptionsPanel::RefreshSettings() {
    AcquireNaming naming;
    if (!GetNaming(&naming))
        return;
    AcquireSettings& s = ModuleAcquireSettings();
    lstrcpynA(s.Extend, naming.format, MAX_PATH);
    lstrcpynA(s.FilePath, naming.folder, MAX_PATH);
    lstrcpynA(s.Prefix, naming.prefix, MAX_PATH);
}

void AcquireOptionsPanel::SaveSettings() {
    AcquireSettings& s = ModuleAcquireSettings();
    char format[MAX_PATH] = "";
    // The destructor calls this, when the windows may already be gone, hence the IsWindow tests.
    // An empty format does not replace the stored one.
    if (window_ && IsWindow(window_) && TrlGetComboText(window_, "cmb_fileformat", format, MAX_PATH) && format[0])
        lstrcpynA(s.Extend, format, MAX_PATH);
    if (prefixEdit_ && IsWindow(prefixEdit_))
        lstrcpynA(s.Prefix, windowText(prefixEdit_).c_str(), MAX_PATH);
    WriteAcquireSettings(s);
}

void AcquireOptionsPanel::FocusTargetFolder() {
    if (folderEdit_)
        SetFocus(folderEdit_);
}

int AcquireOptionsPanel::OnCommand(int command, WPARAM, LPARAM lParam) {
    AcquireSettings& s = ModuleAcquireSettings();
    switch (command) {
    case kCmdAutoHide: {
        // Taken before the flag is flipped below, so it tells the state the panel is leaving.
        bool pinned = state_ & kStateAutoHide;
        HWND box = TrlFindControl(window_, "b_autohide");
        if (pinned && box && GetCapture() == box)
            ReleaseCapture();
        // Flipped before the message: SendMessageA returns only after the parent has handled it,
        // so a layout that asks for the state must already find the new one.
        state_ ^= kStateAutoHide;
        if (parent_)
            SendMessageA(parent_, kMsgAcquireAreaLayout, 0, 0);
        return 1;
    }
    case kCmdUseDate:
        if (prefixEdit_)
            EnableWindow(prefixEdit_, FALSE);
        // Stored at once, so the choice holds even if no refresh follows before the record is
        // saved.
        s.UseTodayDate = 1;
        return 1;
    case kCmdUseDescription:
        if (prefixEdit_)
            EnableWindow(prefixEdit_, TRUE);
        s.UseTodayDate = 0;
        return 1;
    case kCmdBrowse: {
        std::string old = windowText(folderEdit_);
        std::string chosen = BrowseForTargetFolder(window_, old.c_str(), BIF_RETURNONLYFSDIRS);
        // A cancelled dialog gives "", and then the folder already in the edit is kept, typed
        // changes included.
        lstrcpynA(s.FilePath, chosen.empty() ? old.c_str() : chosen.c_str(), MAX_PATH);
        if (folderEdit_)
            SetWindowTextA(folderEdit_, s.FilePath);
        return 1;
    }
    // lParam carries the new check state. The choice between date and description is not touched,
    // so it is still there when the box is checked again.
    case kCmdCustomName:
        showNaming(lParam ? 1 : 0);
        s.UseCustomName = lParam ? 1 : 0;
        return 1;
    default:
        return 1;
    }
}

}  // namespace browser
