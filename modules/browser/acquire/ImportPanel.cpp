/*
 * Runs the panel that takes a collection's name, and the command that copies photos into that
 * collection. OnInit places the button and text, fills the combo, puts CollectionEditProc in front
 * of the edit's own procedure and then hides the controls until ShowCollection is called. The two
 * paint functions compose their pictures from the panel's background, so they do nothing while
 * there is none and run again when SetBackground brings another. ImportIntoShownCollection reads
 * the name back from the combo, copies the files and sends the resulting folder to the module
 * window.
 */
#include "ImportPanel.h"

#include "AcquireActions.h"
#include "BrowserIds.h"
#include "BrowserSkinTables.h"
#include "Collections.h"
#include "model/PhotoList.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"

#include <algorithm>
#include <cstring>

namespace browser {

namespace {

constexpr const char* kCombo = "cmb_collection";
constexpr int kStrNewFolder = 101;
constexpr int kStrNewCollection = 111;
constexpr int kStrImportFailed = 1560;
constexpr WPARAM kFolderFromShow = 0x10001;
constexpr int kStrImportText = 109;
constexpr int kBoldFont = 1;
constexpr COLORREF kImportTextColour = 0x00AD3838;
constexpr const char* kLabelPlace = "importtext";
constexpr const char* kButton = "import";
constexpr int kButtonImage = 74;  // the composed "import" button, caption included
constexpr unsigned kLeftTop = kAnchorLeft | kAnchorTop;

LOGFONTA boldFont() {
    LOGFONTA font = {};
    // Without a font in the resources, bold Arial is used; the negative height asks for a
    // character height of 12 rather than a cell height.
    if (!ResLibrary::GetLogFont(&font, kBoldFont)) {
        font.lfHeight = -12;
        font.lfWeight = FW_BOLD;
        lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
    }
    return font;
}

std::string text(int id) {
    char buffer[MAX_PATH] = "";
    ResLibrary::LoadString(id, buffer, MAX_PATH);
    return buffer;
}

std::string myPictures() {
    char folder[MAX_PATH] = "";
    GetMyPicturesPath(folder);
    return folder;
}

}  // namespace

LRESULT CALLBACK CollectionEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // The new-collection caption is caught before it reaches the edit, and a name built from
    // string 101 goes to the combo instead. A text that differs from the caption passes through,
    // so setting the proposed name does not start this again.
    if (message == WM_SETTEXT && lParam && text(kStrNewCollection) == reinterpret_cast<const char*>(lParam)) {
        std::string name = NewCollectionName(myPictures().c_str(), text(kStrNewFolder).c_str());
        // The edit's grandparent is the panel's screen.
        HWND panel = GetParent(GetParent(window));
        if (panel)
            TrlSetComboText(panel, kCombo, name.c_str());
        return 0;
    }
    if (message == WM_CHAR && IsInvalidFileNameChar(static_cast<int>(wParam))) {
        MessageBeep(0);
        return -1;
    }
    // OnInit keeps the edit's own procedure in the window's user data; while that is still null,
    // the default procedure answers.
    return own ? CallWindowProcA(own, window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

ImportPanel::ImportPanel() : SkinPanel("bs_importfilestatus") {}

ImportPanel::~ImportPanel() { delete label_; }

int ImportPanel::OnInit() {
    shown_ = 0;
    RECT client = {}, place = {};
    ::GetClientRect(window_, &client);
    if (HWND button = TrlFindControl(window_, kButton)) {
        ::GetWindowRect(button, &place);
        // The RECT is handed over as two points, which turns the button's screen coordinates into
        // client coordinates of the panel.
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
        // The button's pictures are built at their measured size; the button takes it.
        const SIZE measured = MeasureSkinButton(kButtonImage, place.right - place.left, place.bottom - place.top);
        if (measured.cx > 0 && measured.cy > 0) {
            place.right = place.left + measured.cx;
            place.bottom = place.top + measured.cy;
        }
        MoveWindowIfChanged(button, &place, 0);
        // The layout is captured after the measured size is applied, so MoveIfChanged later places
        // the button at that size and not at the skin's.
        CaptureLayout(&buttonOffsets_, &buttonSize_, &place, &client);
        haveButton_ = 1;
    }
    TrlSetCaptionFormat(window_, kButton, 4);
    TrlSetCaptionStyle(window_, kButton, 5);
    // The offer's text lies at "importtext", as wide as the text on one line.
    if (TrlGetControlRect(window_, kLabelPlace, &place)) {
        const LOGFONTA font = boldFont();
        // The width comes from the same font and string that paintLabel draws with; changing one
        // without the other would cut the text off or leave a gap.
        place.right = place.left + MeasureTextWidth(text(kStrImportText).c_str(), &font);
        CaptureLayout(&labelOffsets_, &labelSize_, &place, &client);
        label_ = new ::PictureWnd;
        if (label_->Create(window_, &place, "", 0))
            ShowWindow(label_->GetHwnd(), SW_SHOW);
    }
    FillCollections(1);
    std::vector<std::string> collections = ListCollections(myPictures().c_str());
    TrlSetComboText(window_, kCombo, collections.empty() ? text(kStrNewFolder).c_str() : collections[0].c_str());
    TrlSetComboStyle(window_, kCombo, TrlGetComboStyle(window_, kCombo) | 4);
    COLORREF first = 0, second = 0;
    TrlGetComboColors(window_, kCombo, &first, &second);
    TrlSetComboColors(window_, kCombo, 0x00FF6058, second);
    TrlSetComboMargins(window_, kCombo, 0, 0);
    edit_ = TrlFindControl(window_, "cmb_collection_edt");
    if (edit_) {
        // The collection's full path stays within 210 characters.
        SendMessageA(edit_, EM_LIMITTEXT, CollectionNameLimit(myPictures().c_str()), 0);
        // The first call returns the procedure it replaces, and the second stores it where
        // CollectionEditProc looks for it.
        LONG_PTR own = SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CollectionEditProc));
        SetWindowLongPtrA(edit_, GWLP_USERDATA, own);
    }
    // The main screen shows the collection controls when there is something to import.
    ShowCollection(SW_HIDE);
    return 1;
}

// Selection and shown text are read before the list is emptied, then used to restore both
// afterwards. Returns the number of collections, without the new-collection entry.
int ImportPanel::FillCollections(int keep) {
    char selected[MAX_PATH] = "", shown[MAX_PATH] = "";
    TrlComboGetSelection(window_, kCombo, selected, MAX_PATH);
    TrlGetComboText(window_, kCombo, shown, MAX_PATH);
    TrlComboResetContent(window_, kCombo);
    TrlComboAddString(window_, kCombo, text(kStrNewCollection).c_str());
    std::vector<std::string> collections = ListCollections(myPictures().c_str());
    int chosen = -1;
    for (std::size_t i = 0; i < collections.size(); ++i) {
        if (i == 0 && !shown[0] && keep)
            TrlSetComboText(window_, kCombo, collections[i].c_str());
        TrlComboAddString(window_, kCombo, collections[i].c_str());
        // Entry 0 is the new-collection caption, so list positions are one higher than collection
        // positions: a match at i = 1 selects entry 2. Case is ignored, and the first match wins.
        if (chosen < 0 && selected[0] && !lstrcmpiA(collections[i].c_str(), selected))
            chosen = static_cast<int>(i) + 1;
    }
    TrlComboFinishFill(window_, kCombo);
    // When the earlier selection is no longer among the collections, the new-collection entry is
    // selected.
    TrlComboSetItemSelected(window_, kCombo, chosen < 0 ? 0 : chosen, 1);
    // Without `keep` the former text returns even when it was empty. With it, an empty list shows
    // the new-collection caption, and otherwise a text that was not empty is put back.
    if (!keep)
        TrlSetComboText(window_, kCombo, shown);
    else if (collections.empty())
        TrlSetComboText(window_, kCombo, text(kStrNewCollection).c_str());
    else if (shown[0])
        TrlSetComboText(window_, kCombo, shown);
    return static_cast<int>(collections.size());
}

int ImportPanel::SelectCollection(const char* name) {
    std::string wanted = name && *name ? name : GetCollectionName();
    if (wanted.empty())
        return 1;
    int count = TrlComboGetCount(window_, kCombo);
    for (int i = 0; i < count; ++i) {
        char item[MAX_PATH] = "";
        TrlComboGetItemText(window_, kCombo, i, item, MAX_PATH);
        if (wanted == item)
            return 1;
    }
    TrlComboAddString(window_, kCombo, wanted.c_str());
    // The count taken before the add serves as the new item's index: with three items at 0 to 2,
    // the added one is at 3. This relies on the add placing it last.
    TrlComboSetItemSelected(window_, kCombo, count, 1);
    return 1;
}

std::string ImportPanel::GetCollectionName() {
    char name[MAX_PATH] = "";
    TrlGetComboText(window_, kCombo, name, MAX_PATH);
    return name;
}

void ImportPanel::ShowCollection(int showCommand) {
    // A command other than SW_SHOW counts as hidden here. GetSize and SetBackground go by this
    // flag, not by the windows themselves.
    shown_ = showCommand == SW_SHOW ? 1 : 0;
    for (const char* name : {"import", "cmb_collection", "cmb_collection_edt", "cmb_collection_tgl"})
        if (HWND control = TrlFindControl(window_, name))
            ShowWindow(control, showCommand);
    if (label_ && label_->GetHwnd())
        ShowWindow(label_->GetHwnd(), showCommand);
    // SetBackground skips the button while it is hidden, so its pictures are made now from the
    // current background.
    if (shown_)
        paintButton();
}

void ImportPanel::GetSize(int* width, int* height) {
    SkinPanel::GetSize(width, height);
    // While hidden, everything down to the button's lower edge is taken off: a height of 120 with
    // the button at top 30 and 25 high leaves 65. The result does not go below zero.
    if (height && !shown_ && haveButton_)
        *height = std::max(0, *height - (buttonOffsets_.top + static_cast<int>(buttonSize_.cy)));
}

int ImportPanel::MoveIfChanged(const RECT* rect, int repaint) {
    // The panel moves first, because the label and button are then placed from its new client
    // area.
    const int moved = SkinPanel::MoveIfChanged(rect, repaint);
    placeLabel();
    if (HWND button = haveButton_ ? TrlFindControl(window_, kButton) : nullptr) {
        RECT client = {}, place = {};
        ::GetClientRect(window_, &client);
        AnchorRect(&place, &buttonSize_, &buttonOffsets_, &client, kLeftTop);
        MoveWindowIfChanged(button, &place, repaint);
    }
    for (const char* name : {"cmb_collection", "cmb_collection_edt", "cmb_collection_tgl", "cmb_collection_list"})
        if (HWND part = TrlFindControl(window_, name))
            InvalidateRect(part, nullptr, FALSE);
    return moved;
}

void ImportPanel::SetExtentIfVisible(int value) {
    SkinPanel::SetExtentIfVisible(value);
    if (label_)
        label_->SetLayoutChanged(value);
}

// The text's window keeps its place from the panel's left and top, never wider than the panel.
void ImportPanel::placeLabel() {
    if (!label_ || !label_->GetHwnd())
        return;
    RECT client = {}, place = {};
    ::GetClientRect(window_, &client);
    AnchorRect(&place, &labelSize_, &labelOffsets_, &client, kLeftTop);
    // The limit applies to this placement alone; labelSize_ keeps the full text width, so the
    // label widens again when the panel does.
    place.right = std::min(place.right, client.right);
    label_->MoveTo(&place, 1);
}

HGLOBAL ImportPanel::SetBackground(HGLOBAL dib) {
    if (!window_)
        return nullptr;
    // The base class takes the new background first, since both paint functions read background_.
    // The previous handle goes back to the caller and is not freed here.
    HGLOBAL previous = SkinPanel::SetBackground(dib);
    if (shown_)
        paintButton();
    paintLabel();
    return previous;
}

// The button's normal, pointer-over and pressed pictures, each composed over
// the part of the background under the button.
void ImportPanel::paintButton() {
    HWND button = TrlFindControl(window_, kButton);
    if (!button || !background_)
        return;
    static const int kWhole[4] = {0, 0, 0, 0};
    RECT place = {};
    ::GetWindowRect(button, &place);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
    for (int state = 0; state <= 2; ++state) {
        ImagePair* picture = TheSkinImageTable().Find(kButtonImage, state);
        // A state without a picture in the table is skipped, and the remaining states are still
        // built.
        if (!picture)
            continue;
        if (HGLOBAL face = RenderResampleHMaskPair(background_, picture, &place, kWhole)) {
            SetButtonStateImage(kButton, state, 1, face);
            GlobalFree(face);
        }
    }
    InvalidateRect(button, nullptr, FALSE);
}

// The text, bold, left-aligned and vertically centred, drawn into the part of
// the panel's background under its window.
void ImportPanel::paintLabel() {
    if (!label_ || !label_->GetHwnd() || !background_)
        return;
    RECT place = {};
    ::GetWindowRect(label_->GetHwnd(), &place);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
    HGLOBAL crop = CropBackground(&place);
    if (!crop)
        return;
    TextParam style{};
    SetDefaultTextParam(&style);
    style.colour = kImportTextColour;
    style.format = 1 | 12;  // left, middle
    style.wrapWidth = -1;
    const LOGFONTA font = boldFont();
    HGLOBAL drawn = DrawTextOnDib(crop, text(kStrImportText).c_str(), &font, &style);
    // The drawing may return a new bitmap, the same one or null. A new one replaces the crop,
    // which is then freed; on null the plain crop is shown, so the label still blends with the
    // panel.
    if (drawn && drawn != crop) {
        GlobalFree(crop);
        crop = drawn;
    }
    // SetImage hands back the label's former picture, which is freed here so that repeated
    // repainting does not pile up bitmaps.
    if (HGLOBAL old = label_->SetImage(crop))
        GlobalFree(old);
    InvalidateRect(label_->GetHwnd(), nullptr, FALSE);
}

// The name is taken from the combo after SelectCollection, so the copy goes to what the combo
// shows. No selected or listed photo with a path means a beep and 0, before any folder is made.
int ImportIntoShownCollection(HWND moduleWindow, ImportPanel& panel, PhotoList& list, const char* name) {
    panel.SelectCollection(name);
    const std::string collection = panel.GetCollectionName();
    const std::string pictures = myPictures();
    std::vector<std::string> photos;
    const bool some = list.CountSelected() > 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (some && list.IsSelected(i) <= 0)
            continue;
        ItemInfo info = {};
        if (list.GetItemInfo(&info, i) && info.path[0])
            photos.emplace_back(info.path);
    }
    if (photos.empty()) {
        MessageBeep(0);
        return 0;
    }
    // The result is not checked, because the call also fails when the folder already exists, which
    // is the usual case.
    CreateDirectoryA(pictures.c_str(), nullptr);
    int copied = 0;
    if (!ImportIntoCollection(photos, pictures.c_str(), collection.c_str(), &copied)) {
        ShowAcquireMessage(moduleWindow, kStrImportFailed, collection.c_str(), MB_ICONEXCLAMATION);
        return 0;
    }
    std::string folder = pictures;
    // A separator is added only when missing: "D:\Pics" and "D:\Pics\" both give "D:\Pics\Trip"
    // for the collection "Trip".
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    folder += collection;
    // The send is synchronous, so the local string stays valid while the receiver reads it; a
    // posted message would outlive it.
    SendMessageA(moduleWindow, kMsgNewCurrentFolder, kFolderFromShow, reinterpret_cast<LPARAM>(folder.c_str()));
    return 1;
}

}  // namespace browser
