/*
 * Collects what to search for and where, and fills a SearchRequest with it. OnInit sizes the skin
 * buttons, moves controls down if the two options overlap, and only then makes the labels and
 * edits, which depend on that shift. Typing in the edits or the combo sends kCmdTextChanged, and
 * UpdateControls judges from the texts and check boxes whether the find button is enabled. The
 * combo may show a shortened path, so roots_ keeps the whole one, and LookInPreviousChoice holds
 * what to return to when browsing is cancelled. SetBackground paints onto the windows made in
 * OnInit.
 */
#include "FindPanel.h"

#include "PanelText.h"
#include "model/PhotoList.h"
#include "model/SourcePluginHost.h"
#include "shell/BrowserIds.h"
#include "shell/BrowserScreenSet.h"
#include "shell/BrowserSkinTables.h"
#include "support/ImagePair.h"
#include "support/Paths.h"
#include "support/SkinTables.h"
#include "director/IDirector.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"
#include "views/EditFields.h"
#include "views/PictureWnd.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

namespace browser {

namespace {

constexpr unsigned kLeftTop = kAnchorLeft | kAnchorTop;
constexpr unsigned kRightTop = kAnchorRight | kAnchorTop;
constexpr int kFindImage = 81, kSearchingImage = 82;

// The rows are reached through the enum below, so both must keep the same order.
const ControlRecord kButtons[] = {
    {"c_searchname", kNoCaption, kLeftTop, 93, kControlCheckBox},
    {"c_searchdesc", kNoCaption, kLeftTop, 94, kControlCheckBox},
    {"b_find", kNoCaption, kRightTop, kFindImage, kControlPushButton},
    {"b_savealbum", kNoCaption, kRightTop, 83, kControlPushButton},
};
enum { kSearchName, kSearchDescription, kFindButton, kSaveButton };

// The fixed half of a label, matched by index with labels_. Text is a string id; colour is a
// COLORREF with blue in the high byte, so 0x00AD3838 is red 38, green 38, blue AD.
struct LabelRecord {
    const char* control;
    int text;
    int font;
    COLORREF colour;
};
constexpr LabelRecord kLabelRecords[FindPanel::kLabels] = {
    {"w_searchtitle", 1539, 1, 0x00AD3838},
    {"w_lookin", 1542, 0, 0x00434343},
    {"w_savealbum", 1556, 1, 0x00434343},
};
enum { kTitleLabel, kLookInLabel, kSaveLabel };

constexpr const char* kSearchEdit = "w_searchedit";
constexpr const char* kAlbumEdit = "w_savealbumedit";
constexpr const char* kLookIn = "cmb_lookin";
constexpr int kSearchEditId = 1, kAlbumEditId = 2;
constexpr int kComboItemHeight = 18;

constexpr int kStrDesktop = 86, kStrAlbums = 88, kStrMyPictures = 91, kStrRemovable = 93;
constexpr int kStrChooseFolder = 1553, kStrBrowse = 1554;
constexpr int kCmdTextChanged = 610;

// Non-zero while the find button wears its searching face. It is kept outside the panel object,
// and SetBackground reads it to put that face back after a repaint.
int g_SearchingFace = 0;

// The window procedures replaced by subclass, by window. callPrevious needs them to pass messages
// on.
std::map<HWND, WNDPROC>& previousProcs() {
    static std::map<HWND, WNDPROC> procs;
    return procs;
}

// Passes a message to the procedure that was there before. WM_NCDESTROY is the last message a
// window gets, so the old procedure is restored and the entry dropped then; otherwise a later
// window given the same handle would find a stale entry.
LRESULT callPrevious(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = previousProcs().find(hwnd);
    if (it == previousProcs().end())
        return DefWindowProcA(hwnd, message, wParam, lParam);
    // Copied out first, since the erase below makes the iterator invalid.
    WNDPROC previous = it->second;
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        previousProcs().erase(it);
    }
    return CallWindowProcA(previous, hwnd, message, wParam, lParam);
}

void subclass(HWND hwnd, WNDPROC proc) {
    // A window is subclassed once only. A second time would store our own procedure as the
    // previous one, and callPrevious would then call itself without end.
    if (!hwnd || previousProcs().count(hwnd))
        return;
    previousProcs()[hwnd] = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}

// Takes spaces off both ends, not tabs or line ends. For "  a b " the first kept character is at 2
// and the last at 4, so 4 - 2 + 1 = 3 characters remain: "a b".
std::string trimSpaces(const std::string& text) {
    std::size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos)
        return std::string();
    return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

std::string windowText(HWND hwnd, int limit) {
    if (!hwnd)
        return std::string();
    // One byte more than the limit, because GetWindowTextA counts the closing null in the size it
    // is given but not in the length it returns.
    std::string text(static_cast<std::size_t>(limit) + 1, '\0');
    int n = GetWindowTextA(hwnd, text.data(), limit + 1);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

std::string withoutInvalidChars(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!IsInvalidFileNameChar(static_cast<unsigned char>(c)))
            out.push_back(c);
    return out;
}

HWND browserMainWindow() { return g_IDirector ? g_IDirector->GetMainWnd() : nullptr; }

// Looks for the folder anywhere in the path, with case counting. The test for an empty folder name
// is needed because an empty string is found in every path.
bool insideAlbumsFolder(const std::string& path) {
    char temp[MAX_PATH] = "";
    return GetAlbumsTempFolder(temp) && temp[0] && path.find(temp) != std::string::npos;
}

// The last find path as the look-in list shows it.
std::string lastItemText(const std::string& lastFindPath) {
    return insideAlbumsFolder(lastFindPath) ? PanelString(kStrAlbums) : lastFindPath;
}

std::string systemFolder() {
    char folder[MAX_PATH] = "";
    GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

// The album name edit takes no character a file name may not hold, nor a full stop.
LRESULT CALLBACK AlbumNameEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only typed characters come as WM_CHAR. Pasted text does not pass here; UpdateControls later
    // strips the characters a file name may not hold.
    if (message == WM_CHAR && (IsInvalidFileNameChar(static_cast<int>(wParam)) || wParam == '.'))
        return 1;
    return callPrevious(hwnd, message, wParam, lParam);
}

// The look-in combo: a typed text asks for an update, and a folder typed
// becomes the previous choice.
LRESULT CALLBACK LookInComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // An edit reports EN_CHANGE to its parent, which is why the combo is subclassed and not the
    // edit inside it. The message still goes on to the old procedure afterwards.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        ScreenSet().SendCommand(0, kCmdTextChanged, 0, 0);
        char text[MAX_PATH] = "";
        TrlGetComboText(GetParent(hwnd), kLookIn, text, MAX_PATH);
        if (text[0] && PathIsDirectoryA(text))
            LookInPreviousChoice() = text;
    }
    return callPrevious(hwnd, message, wParam, lParam);
}

// The folder dialog's callback: centred on the screen, the previous choice preselected.
int CALLBACK browseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message != BFFM_INITIALIZED)
        return 0;
    RECT r = {};
    GetWindowRect(dialog, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER);
    // The data is the lParam of the BROWSEINFOA, here the text of the previous choice. TRUE tells
    // the dialog that it gets a path string and not an item list.
    if (const char* previous = reinterpret_cast<const char*>(data); previous && *previous)
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

// The plug-in of that name, when it is loaded and has children.
HMODULE sourceWithChildren(const std::string& name) {
    // A negative index means that no plug-in has that name, and At is not called then.
    int index = SourcePlugins().FindByName(name.c_str());
    SourcePlugin* plugin = index >= 0 ? SourcePlugins().At(index) : nullptr;
    return plugin && plugin->module && SourcePluginHost::HaveChild(plugin->module) ? plugin->module : nullptr;
}

}  // namespace

// One table for the whole program, made at first use. FillLookIn writes it and DrawLookInItem
// reads it.
LookInIconTable& TheLookInIcons() {
    static LookInIconTable table;
    return table;
}

std::string& LookInPreviousChoice() {
    static std::string choice;
    return choice;
}

// Drops characters from the left and puts "..." in front until the text fits the window. It
// returns 1 with the new text in result, or 0 with result untouched when the text already fits or
// an argument is null. The first try for "C:\Photos" is "...:\Photos", the next "...\Photos".
int ShortenPathToFit(HWND window, const char* text, std::string* result) {
    if (!window || !text || !result)
        return 0;
    RECT client = {};
    GetClientRect(window, &client);
    const LOGFONTA font = PanelFont(0);
    if (MeasureTextWidth(text, &font) <= client.right)
        return 0;
    const std::string all = text;
    std::size_t from = 0;
    while (from < all.size()) {
        // A whole character goes at a time.
        ++from;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. In C3 A9 the step above passes C3
        // and this loop passes A9, so the text never starts with half a character.
        while (from < all.size() && (static_cast<unsigned char>(all[from]) & 0xC0) == 0x80)
            ++from;
        std::string candidate = "..." + all.substr(from);
        if (MeasureTextWidth(candidate.c_str(), &font) <= client.right) {
            *result = candidate;
            return 1;
        }
    }
    *result = "...";
    return 1;
}

// A change of text asks for an update first; then every command, changes included, goes on to the
// main window. The answer is 0 when there is no main window.
LRESULT EditNotifyWnd::OnEditCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == EN_CHANGE)
        ScreenSet().SendCommand(0, kCmdTextChanged, 0, 0);
    HWND main = browserMainWindow();
    return main ? SendMessageA(main, WM_COMMAND, wParam, lParam) : 0;
}

FindPanel::FindPanel()
    : SkinPanel(kScreenFind), controls_(kButtons, static_cast<int>(sizeof kButtons / sizeof kButtons[0])) {
    // The folder dialog needs OLE on this thread.
    OleInitialize(nullptr);
    char saved[MAX_PATH] = "";
    GetPrivateProfileStringA("USER", "LAST_FIND_PATH", "", saved, MAX_PATH, GetIniFilePath());
    // A saved value counts if it is an existing path or, ignoring case, the name of one of four
    // entries. A folder since deleted is neither, so My Pictures takes its place.
    if (saved[0] && PathFileExistsA(saved)) {
        lastFindPath_ = saved;
    } else if (saved[0]) {
        for (int id : {kStrMyPictures, kStrAlbums, kStrDesktop, kStrRemovable})
            if (lstrcmpiA(saved, PanelString(id).c_str()) == 0)
                lastFindPath_ = saved;
    }
    if (lastFindPath_.empty())
        lastFindPath_ = PanelString(kStrMyPictures);
}

FindPanel::~FindPanel() {
    WritePrivateProfileStringA("USER", "LAST_FIND_PATH", lastFindPath_.c_str(), GetIniFilePath());
    // Balances the OleInitialize of the constructor, and so has to run on the same thread.
    OleUninitialize();
    for (Label& label : labels_)
        delete label.window;
    delete searchEdit_;
    delete albumEdit_;
}

// Null as long as any link of the chain down to the edit is missing, so callers must test the
// result.
HWND FindPanel::SearchEditWindow() const {
    return searchEdit_ && searchEdit_->Host() && searchEdit_->Host()->Edit() ? searchEdit_->Host()->Edit()->Window()
                                                                              : nullptr;
}

HWND FindPanel::AlbumEditWindow() const {
    return albumEdit_ && albumEdit_->Host() && albumEdit_->Host()->Edit() ? albumEdit_->Host()->Edit()->Window()
                                                                           : nullptr;
}

// Builds the panel in a fixed order. Button sizes come first because they decide whether the
// options overlap; the shift that follows from this is then applied to the labels and edits as
// they are created.
int FindPanel::OnInit() {
    // The buttons take their images' sizes; "b_find" the larger of its two faces.
    for (int i = 0; i < static_cast<int>(sizeof kButtons / sizeof kButtons[0]); ++i) {
        HWND control = TrlFindControl(window_, kButtons[i].name);
        if (!control)
            continue;
        RECT r = RectInParent(control);
        SIZE size = MeasureSkinButton(kButtons[i].image, r.right - r.left, r.bottom - r.top);
        if (i == kFindButton) {
            SIZE searching = MeasureSkinButton(kSearchingImage, r.right - r.left, r.bottom - r.top);
            size.cx = std::max(size.cx, searching.cx);
            size.cy = std::max(size.cy, searching.cy);
        }
        // A button never gets smaller than its place in the layout, even when its image is.
        size.cx = std::max<LONG>(size.cx, r.right - r.left);
        size.cy = std::max<LONG>(size.cy, r.bottom - r.top);
        // Right-anchored buttons grow to the left.
        if (kButtons[i].anchor & kAnchorRight)
            r.left = r.right - size.cx;
        MoveWindow(control, r.left, r.top, size.cx, size.cy, FALSE);
    }
    ShiftOptionsWhenTheyOverlap();

    RECT client = {};
    ::GetClientRect(window_, &client);
    for (int i = 0; i < kLabels; ++i) {
        Label& label = labels_[i];
        RECT place = {};
        if (!TrlGetControlRect(window_, kLabelRecords[i].control, &place))
            continue;
        // The title does not take part in the shift. The other two labels belong below the options
        // and must follow them down.
        if (i != kTitleLabel)
            OffsetRect(&place, 0, layoutShift_);
        label.text = PanelString(kLabelRecords[i].text);
        place.right = place.left + MeasurePanelText(label.text.c_str(), kLabelRecords[i].font, 0).cx;
        CaptureLayout(&label.offsets, &label.size, &place, &client);
        label.window = new (std::nothrow) PictureWnd;
        if (label.window && label.window->Create(window_, &place, nullptr, WS_CLIPSIBLINGS))
            ShowWindow(label.window->GetHwnd(), SW_SHOW);
    }

    const LOGFONTA font = PanelFont(0);
    const int limit = GetMaxAlbumNameLength();
    for (int i = 0; i < 2; ++i) {
        RECT place = {};
        if (!TrlGetControlRect(window_, i == 0 ? kSearchEdit : kAlbumEdit, &place))
            continue;
        // Only the album edit moves; the search edit keeps its place from the layout.
        if (i == 1)
            OffsetRect(&place, 0, layoutShift_);
        ScrollEdit*& edit = i == 0 ? searchEdit_ : albumEdit_;
        edit = new ScrollEdit;
        edit->SetHost(new EditNotifyWnd, 0);
        HWND field = edit->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, &place, 0, window_,
                                  i == 0 ? kSearchEditId : kAlbumEditId, nullptr);
        if (!field)
            continue;
        edit->Host()->Edit()->SetLogFont(font);
        // Both edits get the limit for album names, the search text as well.
        SendMessageA(field, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
        ShowWindow(edit->Host()->GetHwnd(), SW_SHOW);
        // Only the album name is filtered while typing. The search edit is left alone, and its
        // starting text is "*".
        if (i == 1)
            subclass(field, &AlbumNameEditProc);
    }

    controls_.Build(*this);
    for (const ControlRecord& record : kButtons)
        TrlSetCaptionStyle(window_, record.name, static_cast<int>(record.anchor));

    TrlSetEditFont(window_, (std::string(kLookIn) + "_edt").c_str(), font);
    TrlSetComboFont(window_, kLookIn, font);
    TrlSetComboItemHeight(window_, kLookIn, kComboItemHeight);
    // This window takes EM_LIMITTEXT, so it serves as the combo's edit here, and its parent is the
    // window that receives EN_CHANGE.
    if (HWND inner = TrlGetComboListWindow(window_, kLookIn)) {
        SendMessageA(inner, EM_LIMITTEXT, MAX_PATH, 0);
        subclass(GetParent(inner), &LookInComboProc);
    }
    // The roots, the previous choice and the shown text start out equal. Only the shown text may
    // then be shortened to fit.
    roots_ = PanelString(kStrMyPictures);
    LookInPreviousChoice() = roots_;
    ShowLookIn(roots_);
    if (HWND field = SearchEditWindow())
        SetWindowTextA(field, "*");

    // The list is measured when it drops down, before its notice comes: it
    // holds its entries from the start, and the notice only renews the last one.
    FillLookIn();
    TrlSetComboMode(window_, kLookIn, 1);
    TrlSetComboStyle(window_, kLookIn, TrlGetComboStyle(window_, kLookIn) | 2);
    // The album label, edit and button stay hidden until a kMsgScanStarted message asks for them.
    ShowSaveControls(SW_HIDE);
    return 1;
}

// Match options that would overlap side by side stand one under the other;
// everything below them moves down and the panel grows.
void FindPanel::ShiftOptionsWhenTheyOverlap() {
    HWND name = TrlFindControl(window_, kButtons[kSearchName].name);
    HWND description = TrlFindControl(window_, kButtons[kSearchDescription].name);
    if (!name || !description)
        return;
    RECT n = RectInParent(name), d = RectInParent(description);
    // Boxes that merely touch do not overlap. With the name box ending at 130, a description box
    // starting at 130 stays where it is, and one starting at 120 goes below.
    if (d.left >= n.right)
        return;
    // The shift is the height of one option box: from 40 to 60 it is 20, and everything moved here
    // or later in OnInit goes down by 20.
    layoutShift_ = n.bottom - n.top;
    MoveWindow(description, n.left, n.bottom, d.right - d.left, d.bottom - d.top, FALSE);
    auto moveDown = [&](HWND control) {
        if (!control)
            return;
        RECT r = RectInParent(control);
        MoveWindow(control, r.left, r.top + layoutShift_, r.right - r.left, r.bottom - r.top, FALSE);
    };
    for (const char* control : {kLookIn, "cmb_lookin_tgl", kButtons[kFindButton].name, kButtons[kSaveButton].name})
        moveDown(TrlFindControl(window_, control));
    RECT client = {};
    ::GetClientRect(window_, &client);
    height_ = client.bottom + layoutShift_;
    width_ = client.right;
    // The panel keeps its upper left corner and width and grows only at the bottom.
    RECT self = RectInParent(window_);
    MoveWindow(window_, self.left, self.top, width_, height_, FALSE);
}

// The argument goes straight to ShowWindow, so it is a show command such as SW_HIDE and not a
// plain yes or no.
void FindPanel::ShowSaveControls(int show) {
    if (HWND button = TrlFindControl(window_, kButtons[kSaveButton].name))
        ShowWindow(button, show);
    if (albumEdit_ && albumEdit_->Host())
        ShowWindow(albumEdit_->Host()->GetHwnd(), show);
    if (labels_[kSaveLabel].window)
        ShowWindow(labels_[kSaveLabel].window->GetHwnd(), show);
}

std::string FindPanel::ComboText() {
    char text[MAX_PATH] = "";
    TrlGetComboText(window_, kLookIn, text, MAX_PATH);
    return text;
}

// Fits the text to the combo's inner window, or to the combo itself when there is none. What the
// combo shows may therefore begin with "..." and must not be taken for the path.
void FindPanel::ShowLookIn(const std::string& text) {
    std::string shown;
    HWND inner = TrlGetComboListWindow(window_, kLookIn);
    if (ShortenPathToFit(inner ? inner : TrlFindControl(window_, kLookIn), text.c_str(), &shown))
        TrlSetComboText(window_, kLookIn, shown.c_str());
    else
        TrlSetComboText(window_, kLookIn, text.c_str());
}

// Moves the panel and lays its labels and buttons out again. The parts of the combo are redrawn
// even when the rectangle is unchanged; the rest is done only after a real move.
int FindPanel::MoveIfChanged(const RECT* rect, int repaint) {
    const int moved = MoveWindowIfChanged(window_, rect, repaint);
    for (const char* part : {"cmb_lookin_tgl", "cmb_lookin_edt"})
        if (HWND w = TrlFindControl(window_, part))
            InvalidateRect(w, nullptr, FALSE);
    if (HWND inner = TrlGetComboListWindow(window_, kLookIn))
        InvalidateRect(inner, nullptr, FALSE);
    if (!moved)
        return 0;
    RECT client = {};
    ::GetClientRect(window_, &client);
    for (Label& label : labels_) {
        if (!label.window)
            continue;
        RECT r = RectInParent(label.window->GetHwnd());
        AnchorRect(&r, &label.size, &label.offsets, &client, kLeftTop);
        // A label keeps its place at the left and is cut at the panel's edge when the panel is
        // narrower than its text.
        r.right = std::min(r.right, client.right);
        label.window->MoveTo(&r, 0);
    }
    controls_.Move(*this, 0);
    return 1;
}

// Takes a new background, renews the pictures made from it and returns the old one without freeing
// it. Without a window it returns null and does not keep the new one.
HGLOBAL FindPanel::SetBackground(HGLOBAL dib) {
    if (!window_)
        return nullptr;
    HGLOBAL previous = background_;
    background_ = dib;
    extent_ = 0;
    for (int i = 0; i < kLabels; ++i) {
        Label& label = labels_[i];
        if (!label.window || label.text.empty())
            continue;
        HGLOBAL picture = LabelPicture(*this, label.window->GetHwnd(), label.text.c_str(), kLabelRecords[i].font,
                                       kLabelRecords[i].colour, kAlignLeftTop, label.size.cx);
        // The label hands back the picture it had, which is freed here; otherwise each change of
        // background would leak one. The edits below follow the same rule.
        if (HGLOBAL old = label.window->SetBackground(picture))
            GlobalFree(old);
    }
    for (ScrollEdit* edit : {searchEdit_, albumEdit_}) {
        if (!edit || !edit->Host())
            continue;
        RECT place = RectInParent(edit->Host()->GetHwnd());
        if (HGLOBAL old = edit->SetBackground(CropBackground(&place)))
            GlobalFree(old);
    }
    controls_.PaintButtons(*this, dib, 2);
    // PaintButtons works from the table, where the button has its ordinary find image, so the
    // searching face has to be painted after it.
    if (g_SearchingFace)
        PaintFindButton();
    TrlSetScreenBackground(name_, dib);
    InvalidateRect(window_, nullptr, FALSE);
    return previous;
}

// Blends the current face into the background for states 0 to 2. Without a background there is
// nothing to blend with, and it does nothing; a state with no image keeps what it had.
void FindPanel::PaintFindButton() {
    HWND button = TrlFindControl(window_, kButtons[kFindButton].name);
    if (!button || !background_)
        return;
    static const int kWhole[4] = {0, 0, 0, 0};
    const int face = g_SearchingFace ? kSearchingImage : kFindImage;
    RECT rect = RectInParent(button);
    for (int state = 0; state <= 2; ++state) {
        ImagePair* image = TheSkinImageTable().Find(face, state);
        if (!image)
            continue;
        if (HGLOBAL composed = RenderResampleHMaskPair(background_, image, &rect, kWhole)) {
            SetButtonStateImage(kButtons[kFindButton].name, state, kControlPushButton, composed);
            GlobalFree(composed);
        }
    }
    InvalidateRect(button, nullptr, FALSE);
}

void FindPanel::SetSearching(int searching) {
    // Stored before painting and kept even if painting is not possible yet: the next SetBackground
    // then shows the right face.
    g_SearchingFace = searching;
    PaintFindButton();
}

int FindPanel::OnBrowserMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kMsgScanStarted: {
        // wParam is the show command for the save controls. lParam may point to an album name,
        // which is put in the edit only when the controls are to be shown.
        const int show = static_cast<int>(wParam);
        ShowSaveControls(show);
        if (show && lParam)
            if (HWND field = AlbumEditWindow())
                SetWindowTextA(field, reinterpret_cast<const char*>(lParam));
        return 1;
    }
    case kMsgAlbumName: {
        auto* buffer = reinterpret_cast<char*>(wParam);
        const int size = static_cast<int>(lParam);
        if (!buffer || size < 1)
            return 0;
        // The size includes the closing null, so longer names are cut: "Summer" in a buffer of 5
        // becomes "Summ". Spaces at the ends are removed before the cut.
        lstrcpynA(buffer, trimSpaces(windowText(AlbumEditWindow(), MAX_PATH)).c_str(), size);
        return 1;
    }
    case kMsgSearchButtons:
        for (int i : {kSearchName, kSearchDescription})
            EnableWindow(TrlFindControl(window_, kButtons[i].name), wParam ? TRUE : FALSE);
        return 1;
    default:
        return 1;
    }
}

// Enables the find button if at least one option is checked, the search text is more than spaces
// and the look-in text is usable. During a search it returns at once and leaves the controls as
// they are.
void FindPanel::UpdateControls() {
    if (PhotoList* list = ThePhotoList(); list && list->IsSearching())
        return;
    const std::string text = trimSpaces(windowText(SearchEditWindow(), kMaxText));
    const std::string lookIn = ComboText();
    // A look-in text made of nothing but spaces and bars, such as " | ", names no place to search.
    const bool usable = lookIn.find_first_not_of(" |") != std::string::npos;
    const bool option = TrlGetCheck(window_, kButtons[kSearchName].name) ||
                        TrlGetCheck(window_, kButtons[kSearchDescription].name);
    EnableWindow(TrlFindControl(window_, kButtons[kFindButton].name), option && !text.empty() && usable);
    HWND album = AlbumEditWindow();
    const std::string name = windowText(album, MAX_PATH);
    if (name.empty())
        return;
    const std::string clean = withoutInvalidChars(name);
    // Written back only when something was removed. Setting the text raises EN_CHANGE and so asks
    // for another update, which would go round without end if clean text were set again each time.
    if (lstrcmpiA(clean.c_str(), name.c_str()) != 0)
        SetWindowTextA(album, clean.c_str());
}

int FindPanel::GetSearchRequest(SearchRequest* request) {
    if (!request)
        return 0;
    *request = SearchRequest{};
    lstrcpynA(request->text, windowText(SearchEditWindow(), kMaxText).c_str(), MAX_PATH);
    // The root is closed with a bar, so "D:\Trip\" is passed as "D:\Trip\|". It comes from roots_,
    // as the combo may show a shortened path.
    lstrcpynA(request->roots, (roots_ + "|").c_str(), MAX_PATH);
    request->matchDescriptions = TrlGetCheck(window_, kButtons[kSearchDescription].name) ? 1 : 0;
    request->matchNames = TrlGetCheck(window_, kButtons[kSearchName].name) ? 1 : 0;
    // The root of the latest request becomes the last find path, which the look-in list shows as
    // its last entry and the destructor saves.
    lastFindPath_ = roots_;
    return 1;
}

// Fills the combo and the icon table side by side, so that entry n of one belongs to entry n of
// the other. Once the table is marked as filled, a call only replaces the last entry, and only if
// the last find path now reads differently.
void FindPanel::FillLookIn() {
    LookInIconTable& icons = TheLookInIcons();
    auto add = [&](const std::string& text, const std::string& icon) {
        TrlComboAddString(window_, kLookIn, text.c_str());
        if (icons.count < LookInIconTable::kEntries)
            lstrcpynA(icons.entries[icons.count++], icon.c_str(), MAX_PATH);
    };
    const std::string last = lastItemText(lastFindPath_);
    if (!icons.filled) {
        TrlComboResetContent(window_, kLookIn);
        icons.count = 0;
        char iconFolder[MAX_PATH] = "";
        GetIconFolder(iconFolder);
        add(trimSpaces(PanelString(kStrMyPictures)), systemFolder());
        for (int id : {kStrAlbums, kStrRemovable}) {
            const std::string name = PanelString(id);
            // Albums and removable media are listed only when their plug-in is loaded and has
            // children, so the number of entries varies.
            if (HMODULE plugin = sourceWithChildren(name)) {
                char file[MAX_PATH] = "";
                SourcePluginHost::GetIconFileName(plugin, file, 0);
                add(name, std::string(iconFolder) + file);
            }
        }
        add(trimSpaces(PanelString(kStrDesktop)), std::string(iconFolder) + "Desktop.ico");
        // The empty icon path makes DrawLookInItem draw this entry without an icon and without the
        // indent.
        add(trimSpaces(PanelString(kStrBrowse)), std::string());
        add(last, systemFolder());
        icons.filled = 1;
        return;
    }
    const int count = TrlComboGetCount(window_, kLookIn);
    if (count <= 0)
        return;
    char text[MAX_PATH] = "";
    TrlComboGetItemText(window_, kLookIn, count - 1, text, MAX_PATH);
    if (lstrcmpiA(text, last.c_str()) == 0)
        return;
    // The last find path stands at the end, so with six entries it is number 5 that is deleted and
    // added again. Its icon goes into the same slot, and the count of icons does not change.
    TrlComboDeleteString(window_, kLookIn, count - 1);
    TrlComboAddString(window_, kLookIn, last.c_str());
    if (count - 1 < LookInIconTable::kEntries)
        lstrcpynA(icons.entries[count - 1], systemFolder().c_str(), MAX_PATH);
}

// Turns the combo's text into the root to search. The browse entry opens the folder dialog;
// anything else is taken as the choice itself and remembered as the previous one.
void FindPanel::OnLookInChanged() {
    const std::string raw = ComboText();
    std::string text = trimSpaces(raw);
    if (text != raw)
        TrlSetComboText(window_, kLookIn, text.c_str());
    std::string& previous = LookInPreviousChoice();
    if (lstrcmpiA(text.c_str(), trimSpaces(PanelString(kStrBrowse)).c_str()) == 0) {
        // The previous choice goes back in before the dialog opens, so the browse caption is never
        // kept as a root. If the dialog is cancelled, this is the text that stays.
        TrlSetComboText(window_, kLookIn, previous.c_str());
        text = previous;
        const std::string title = PanelString(kStrChooseFolder);
        char display[MAX_PATH] = "";
        BROWSEINFOA info = {};
        info.hwndOwner = browserMainWindow();
        info.pszDisplayName = display;
        info.lpszTitle = title.c_str();
        // Folders only: the computer-only flag would let OK through for computers alone.
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        info.lpfn = &browseCallback;
        info.lParam = reinterpret_cast<LPARAM>(previous.c_str());
        if (LPITEMIDLIST chosen = SHBrowseForFolderA(&info)) {
            char path[MAX_PATH + 1] = "";
            if (SHGetPathFromIDListA(chosen, path) && path[0]) {
                ResolveNetworkPlace(path);
                std::string folder = path;
                // A chosen folder ends in a backslash: "D:\Trip" becomes "D:\Trip\", while "D:\"
                // is left as it is.
                if (PathHasBackslash(folder.c_str(), -1) != 1)
                    folder += "\\";
                text = folder;
                previous = folder;
            }
            // The item list from the folder dialog belongs to the caller and is freed with the
            // shell's allocator, or with CoTaskMemFree when that cannot be had.
            IMalloc* malloc = nullptr;
            if (SUCCEEDED(SHGetMalloc(&malloc)) && malloc) {
                malloc->Free(chosen);
                malloc->Release();
            } else {
                CoTaskMemFree(chosen);
            }
        }
    } else {
        previous = text;
    }
    // The whole text is kept here before ShowLookIn shortens what is seen.
    roots_ = text;
    ShowLookIn(text);
}

void FindPanel::DrawLookInItem(HDC dc, const LookInItem* item) {
    if (!dc || !item || item->index < 0)
        return;
    char raw[MAX_PATH] = "";
    TrlComboGetItemText(window_, kLookIn, item->index, raw, MAX_PATH);
    std::string text = trimSpaces(raw);
    RECT r = item->rect;
    const int height = r.bottom - r.top;
    const LookInIconTable& icons = TheLookInIcons();
    if (item->index < icons.count && icons.entries[item->index][0]) {
        char path[MAX_PATH] = "";
        // ExtractAssociatedIconA may write another path and index back, so it gets a copy and the
        // table entry stays intact.
        lstrcpynA(path, icons.entries[item->index], MAX_PATH);
        WORD index = 0;
        if (HICON icon = ExtractAssociatedIconA(GetModuleInstance(), path, &index)) {
            // In an item 18 high the icon is 18 - 4 = 14 pixels square with a margin of 2, and the
            // text begins at 18 + 2 = 20.
            DrawIconEx(dc, r.left + 2, r.top + 2, icon, height - 4, height - 4, 0, nullptr, DI_NORMAL);
            DestroyIcon(icon);
        }
        // The text is indented even when no icon could be extracted, so it stays in line with the
        // entries that show one.
        r.left += height;
    }
    r.left += 2;
    DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_WORDBREAK);
}

}  // namespace browser
