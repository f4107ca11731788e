/*
 * Lets the user choose an album name from the ".fls" files of the share folder, or type one, and
 * passes it on through g_SaveAlbumName. Attach records the window, and Create then runs OnInit
 * once, which makes the layout, fills the combo and gives the buttons their images. That order
 * matters, because the images go to the button windows that the layout step looked up. The two
 * labels are no windows: their measured places are kept and the text is drawn at every paint
 * notice. OnCommand ends the dialog or keeps it open.
 */
#include "AlbumChoiceDialog.h"

#include "model/AlbumSave.h"
#include "shell/BrowserIds.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"

#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "model/PhotoList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace browser {

namespace {

constexpr int kCmdClose = 2, kCmdOk = 6, kCmdCancel = 7;
constexpr int kStrNoAlbum = 126, kStrClose = 1506, kStrBadName = 1600, kStrCaption = 51;

// The fixed half of a label; the measured half is the Label at the same index in labels_. Colours
// are COLORREF values with blue in the high byte, so 0x006B615E is red 5E, green 61, blue 6B.
struct LabelRow {
    const char* name;
    int text;
    int font;
    unsigned anchor;
    COLORREF colour;
};
constexpr LabelRow kLabels[2] = {
    {"dialogtitle", 1590, 1, kAnchorLeft | kAnchorBottom, 0x00FFFFFF},
    {"selectalbum", 1591, 0, kAnchorLeft | kAnchorTop, 0x006B615E},
};

// The fixed half of a button, matched by index with buttons_. The order of the rows counts:
// createControls takes row 1 as "cancel" and shifts row 0, "ok", by its growth.
struct ButtonRow {
    const char* name;
    int caption;
    unsigned anchor;
    int image;
    int kind;
};
constexpr ButtonRow kButtons[2] = {
    {"ok", -1, kAnchorRight | kAnchorTop, 21, 1},
    {"cancel", -1, kAnchorRight | kAnchorTop, 14, 1},
};

constexpr const char* kCombo = "cmb_select";

// Sent with 1 before the album folder is read and with 0 once the combo is filled. fillAlbumList
// has no return between the two calls, so they stay paired.
void busy(int on) { InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, on, 0, 0); }

}  // namespace

// A failed allocation gives a null pointer here, not an exception.
SkinScreen* MakeAlbumChoiceDialog(const char* name) { return new (std::nothrow) AlbumChoiceDialog(name); }

AlbumChoiceDialog::AlbumChoiceDialog(const char* name) : SkinDialog(name) {}

AlbumChoiceDialog::~AlbumChoiceDialog() = default;

HWND AlbumChoiceDialog::Attach(HWND window) {
    window_ = window;
    RECT client = {};
    ::GetClientRect(window, &client);
    SIZE size = {client.right, client.bottom};
    // Once SetWindowRgn succeeds the system owns the region, so it must not be deleted or used
    // again here.
    if (HRGN region = TheSkinRegionTable().CreateRegion(6, &size))
        SetWindowRgn(window, region, TRUE);
    return window;
}

// With a window already attached, no second one is created: only the set-up still due is run.
// Without one, the base class does the creating.
HWND AlbumChoiceDialog::Create(HWND parent, const RECT* placement, DWORD style) {
    if (!window_)
        return SkinDialog::Create(parent, placement, style);
    if (!initialised_ && !OnInit())
        return nullptr;
    return window_;
}

int AlbumChoiceDialog::OnInit() {
    // Set before the work starts, so that Create does not run the set-up a second time.
    initialised_ = 1;
    createControls();
    fillAlbumList();
    paintButtons();
    return 1;
}

int AlbumChoiceDialog::OnCommand(int command, WPARAM, LPARAM) {
    if (command == kCmdOk) {
        char name[MAX_PATH] = "";
        TrlGetComboText(window_, kCombo, name, MAX_PATH);
        if (!name[0]) {
            g_SaveAlbumName[0] = '\0';
            return TrlEndDialogWith(Name(), 0);
        }
        // A name that cannot be an album's file and folder is refused here, before anything is saved.
        if (!IsValidAlbumName(name)) {
            char text[1024] = "", caption[256] = "";
            ResLibrary::LoadString(kStrBadName, text, sizeof text);
            ResLibrary::LoadString(kStrCaption, caption, sizeof caption);
            MessageBoxA(window_, text, caption, MB_OK | MB_ICONWARNING);
            return 1;
        }
        lstrcpynA(g_SaveAlbumName, name, MAX_PATH);
        return TrlEndDialogWith(Name(), 1);
    }
    if (command == kCmdCancel || command == kCmdClose) {
        g_SaveAlbumName[0] = '\0';
        return TrlEndDialogWith(Name(), 0);
    }
    return 1;
}

int AlbumChoiceDialog::OnSkinNotify(HWND, UINT code, WPARAM, LPARAM lParam) {
    if (code == TRLN_PAINT) {
        HDC dc = reinterpret_cast<HDC>(lParam);
        drawLabel(dc, 0);
        drawLabel(dc, 1);
    }
    return 1;
}

// Measures and places the controls. The buttons take two passes: the width of "cancel" changes the
// offset of "ok", so neither is moved until both have been measured.
void AlbumChoiceDialog::createControls() {
    RECT client = {}, windowRect = {};
    ::GetClientRect(window_, &client);
    ::GetWindowRect(window_, &windowRect);
    SetExtentIfVisible(1);
    for (int i = 0; i < 2; ++i) {
        RECT r = {};
        TrlGetControlRect(window_, kLabels[i].name, &r);
        CaptureLayout(&labels_[i].offsets, &labels_[i].size, &r, &client);
        ResLibrary::LoadString(kLabels[i].text, labels_[i].text, sizeof labels_[i].text);
        LOGFONTA font = {};
        ResLibrary::GetLogFont(&font, kLabels[i].font);
        // The width from the layout gives way to that of the loaded text in its own font, since
        // the text comes from the resources and may be longer or shorter.
        labels_[i].size.cx = MeasureTextWidth(labels_[i].text, &font);
    }
    TrlSetComboStyle(window_, kCombo, TrlGetComboStyle(window_, kCombo) | 7);
    COLORREF first = 0, second = 0;
    TrlGetComboColors(window_, kCombo, &first, &second);
    TrlSetComboColors(window_, kCombo, 0x00FF6058, second);
    TrlSetComboMargins(window_, kCombo, 0, 0);
    LOGFONTA font = {};
    if (ResLibrary::GetLogFont(&font, 0)) {
        TrlSetComboFont(window_, kCombo, font);
        TrlSetEditFont(window_, (std::string(kCombo) + "_edt").c_str(), font);
    }
    for (int i = 0; i < 2; ++i) {
        Button& b = buttons_[i];
        b.window = TrlFindControl(window_, kButtons[i].name);
        if (!b.window)
            continue;
        RECT r = {};
        ::GetWindowRect(b.window, &r);
        // Both rectangles come from GetWindowRect and are in screen coordinates, so they can be
        // compared directly. The labels above are captured against the client area instead.
        CaptureLayout(&b.offsets, &b.size, &r, &windowRect);
        // Kept before the image can widen the button, as the shift of "ok" is the difference
        // between the two widths.
        const int layoutWidth = b.size.cx;
        if (kButtons[i].image >= 13) {
            SIZE measured = TheSkinStateTable().MeasureItem(kButtons[i].image, b.size.cx, b.size.cy);
            b.size.cx = std::max(b.size.cx, measured.cx);
            b.size.cy = std::max(b.size.cy, measured.cy);
        }
        // If "cancel" is laid out 80 wide and measures 95, a right offset of 100 for "ok" becomes
        // 100 - (95 - 80) = 85.
        if (i == 1)
            buttons_[0].offsets.right = ShiftedOkRight(buttons_[0].offsets.right, b.size.cx, layoutWidth);
        b.needsImages = 1;
        TrlSetCaptionFormat(window_, kButtons[i].name, 4);
        TrlSetCaptionStyle(window_, kButtons[i].name, 0);
    }
    char close[256] = "";
    ResLibrary::LoadString(kStrClose, close, sizeof close);
    TrlSetControlText(window_, "close", close);
    for (int i = 0; i < 2; ++i) {
        Button& b = buttons_[i];
        if (!b.window)
            continue;
        AnchorRect(&b.last, &b.size, &b.offsets, &client, kButtons[i].anchor);
        MoveWindowIfChanged(b.window, &b.last, 0);
    }
}

// Adds each ".fls" file of the share folder to the combo under its name without the extension.
// With no share folder or no match the placeholder text goes in instead, so there is an item 0 for
// the selection at the end.
void AlbumChoiceDialog::fillAlbumList() {
    // The tree prepares its album node first.
    if (auto tree = reinterpret_cast<HWND>(SendMessageA(g_BrowserFrame, kMsgGetTreeWindow, 0, 0)))
        SendMessageA(tree, PhotoList::kMsgPrepareAlbums, 0, 0);
    char folder[MAX_PATH] = "";
    int added = 0;
    busy(1);
    if (GetAlbumShareFolder(folder)) {
        std::string pattern = folder;
        // The separator is added only when it is lacking: "C:\Albums" and "C:\Albums\" both give
        // "C:\Albums\*.*".
        if (pattern.empty() || pattern.back() != '\\')
            pattern += '\\';
        pattern += "*.*";
        WIN32_FIND_DATAA entry;
        HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!std::strcmp(entry.cFileName, ".") || !std::strcmp(entry.cFileName, "..") ||
                    (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    continue;
                // The last dot counts and case does not: "Trip.2.FLS" is listed as "Trip.2", while
                // "Trip.fls.bak" is passed over.
                char* dot = std::strrchr(entry.cFileName, '.');
                if (dot && lstrcmpiA(dot, ".fls") == 0) {
                    *dot = '\0';
                    TrlComboAddString(window_, kCombo, entry.cFileName);
                    ++added;
                }
            } while (FindNextFileA(find, &entry));
            FindClose(find);
        }
    }
    if (!added) {
        char none[256] = "";
        ResLibrary::LoadString(kStrNoAlbum, none, sizeof none);
        TrlComboAddString(window_, kCombo, none);
    }
    TrlComboFinishFill(window_, kCombo);
    TrlComboSetItemSelected(window_, kCombo, 0, 1);
    busy(0);
}

void AlbumChoiceDialog::paintButtons() {
    for (int i = 0; i < 2; ++i) {
        Button& b = buttons_[i];
        // The image for state 0 decides whether the button is painted at all. Without it the
        // button is skipped and needsImages stays set; a gap among the later states only leaves
        // out that state.
        if (!b.window || !TheSkinStateTable().Find(kButtons[i].image, 0))
            continue;
        for (int state = 0; state < 4; ++state)
            if (HGLOBAL image = TheSkinStateTable().Find(kButtons[i].image, state))
                SetButtonStateImage(kButtons[i].name, state, kButtons[i].kind, image);
        b.needsImages = 0;
        InvalidateRect(b.window, nullptr, TRUE);
    }
}

// Works the place out anew from the present client area at each paint, so a label follows its
// anchor.
void AlbumChoiceDialog::drawLabel(HDC dc, int index) {
    if (!dc)
        return;
    const Label& label = labels_[index];
    RECT client = {}, place = {};
    ::GetClientRect(window_, &client);
    AnchorRect(&place, &label.size, &label.offsets, &client, kLabels[index].anchor);
    COLORREF oldColour = SetTextColor(dc, kLabels[index].colour);
    LOGFONTA font = {};
    ResLibrary::GetLogFont(&font, kLabels[index].font);
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ oldFont = SelectObject(dc, made);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, place.left, place.top, label.text, lstrlenA(label.text));
    SetBkMode(dc, oldMode);
    // The old font goes back before the made one is deleted, because a font must not be deleted
    // while it is selected into a device context.
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    DeleteObject(made);
}

}  // namespace browser
