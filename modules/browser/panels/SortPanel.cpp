/*
 * Offers the sort keys as radio buttons and reverse order as a check box, each sized to fit its
 * caption. OnInit creates the title and radio backdrop as picture windows and widens the controls;
 * SetBackground later gives both pictures their piece of the panel's background. The panel stores
 * no key of its own: SetSortState writes it to the radio buttons and GetSortKey reads it back,
 * both by position in kControls.
 */
#include "SortPanel.h"

#include "PanelText.h"
#include "shell/BrowserIds.h"
#include "shell/BrowserSkinTables.h"
#include "support/ImagePair.h"
#include "support/SkinTables.h"
#include "views/PictureWnd.h"

#include <algorithm>
#include <new>

namespace browser {

namespace {

constexpr unsigned kLeftTop = kAnchorLeft | kAnchorTop;
constexpr int kRadioKind = 2;
constexpr int kRadioGlyph = 40, kCheckGlyph = 39;
constexpr int kStrTitle = 1533;
constexpr COLORREF kTitleColour = 0x00AD3838;
constexpr const char* kTitleControl = "w_sorttitle";
constexpr const char* kRadioBackground = "w_radiobkg";

// The order is part of the meaning: a radio button's index is its sort key, from 0 for r_name to 3
// for r_data, and kReverse is the index of the check box. Moving a row changes both.
const ControlRecord kControls[] = {
    {"r_name", 1534, kLeftTop, kRadioGlyph, kRadioKind},    {"r_type", 1535, kLeftTop, kRadioGlyph, kRadioKind},
    {"r_size", 1536, kLeftTop, kRadioGlyph, kRadioKind},    {"r_data", 1537, kLeftTop, kRadioGlyph, kRadioKind},
    {"c_reverse", 1538, kLeftTop, kCheckGlyph, kControlCheckBox},
};
constexpr int kReverse = 4;

}  // namespace

SortPanel::SortPanel()
    : SkinPanel(kScreenSort), controls_(kControls, static_cast<int>(sizeof kControls / sizeof kControls[0])) {}

SortPanel::~SortPanel() {
    delete title_;
    delete radioBackground_;
}

int SortPanel::OnInit() {
    RECT client = {}, place = {};
    ::GetClientRect(window_, &client);
    if (TrlGetControlRect(window_, kTitleControl, &place)) {
        const std::string text = PanelString(kStrTitle);
        // The width is taken from the bold text before CaptureLayout, so that later moves work
        // with the measured width and not the skin's.
        place.right = place.left + MeasurePanelText(text.c_str(), 1, 0).cx;
        CaptureLayout(&titleOffsets_, &titleSize_, &place, &client);
        title_ = new (std::nothrow) PictureWnd;
        if (title_ && title_->Create(window_, &place, nullptr, WS_CLIPSIBLINGS))
            ShowWindow(title_->GetHwnd(), SW_SHOW);
    }
    if (TrlGetControlRect(window_, kRadioBackground, &place)) {
        radioBackground_ = new (std::nothrow) PictureWnd;
        if (radioBackground_ && radioBackground_->Create(window_, &place, nullptr, WS_CLIPSIBLINGS)) {
            // At the bottom of the z-order the backdrop stays behind the controls that overlap it.
            // The flags make the zero position and size ignored.
            SetWindowPos(radioBackground_->GetHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            ShowWindow(radioBackground_->GetHwnd(), SW_SHOW);
        }
    }
    // Each control as wide as its glyph, a gap and its caption.
    for (const ControlRecord& record : kControls) {
        HWND control = TrlFindControl(window_, record.name);
        if (!control)
            continue;
        RECT r = RectInParent(control);
        // Both stay 0 when the glyph is missing, and the control is then sized from the gap and
        // the caption.
        int glyphWidth = 0, glyphHeight = 0;
        if (ImagePair* image = TheSkinImageTable().Find(record.image, 0))
            GetSkinImageSize(image, &glyphWidth, &glyphHeight);
        const std::string caption = PanelString(record.caption);
        // A glyph 16 wide and a caption 80 wide give 16 + 4 + 80 = 100 pixels. The height below
        // can only grow, to fit a taller glyph.
        r.right = r.left + glyphWidth + 4 + MeasurePanelText(caption.c_str(), 0, 0).cx;
        r.bottom = std::max<LONG>(r.bottom, r.top + glyphHeight);
        MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
    // Comes after the resizing, so that Build meets the controls at their final size.
    controls_.Build(*this);
    return 1;
}

int SortPanel::MoveIfChanged(const RECT* rect, int repaint) {
    const int moved = MoveWindowIfChanged(window_, rect, repaint);
    if (!moved)
        return 0;
    SetExtentIfVisible(1);
    RECT client = {};
    ::GetClientRect(window_, &client);
    if (title_) {
        RECT r = RectInParent(title_->GetHwnd());
        AnchorRect(&r, &titleSize_, &titleOffsets_, &client, kLeftTop);
        // In a narrow panel the title is cut at the client edge. titleSize_ keeps the full width,
        // so the title can widen again with the panel.
        r.right = std::min(r.right, client.right);
        title_->MoveTo(&r, 0);
    }
    controls_.Move(*this, 0);
    return 1;
}

HGLOBAL SortPanel::SetBackground(HGLOBAL dib) {
    if (!window_)
        return nullptr;
    HGLOBAL previous = background_;
    // Set before the pictures are made, since both are cut from the panel's current background.
    // The caller gets the old DIB back and decides what becomes of it.
    background_ = dib;
    extent_ = 0;
    if (title_) {
        HGLOBAL picture =
            LabelPicture(*this, title_->GetHwnd(), PanelString(kStrTitle).c_str(), 1, kTitleColour, kAlignLeftMiddle, 0);
        if (HGLOBAL old = title_->SetBackground(picture))
            GlobalFree(old);
    }
    if (radioBackground_) {
        RECT place = RectInParent(radioBackground_->GetHwnd());
        if (HGLOBAL old = radioBackground_->SetBackground(CropBackground(&place)))
            GlobalFree(old);
    }
    // The radio buttons and the check box wear the skin's own glyphs and captions.
    TrlSetScreenBackground(name_, dib);
    InvalidateRect(window_, nullptr, FALSE);
    return previous;
}

void SortPanel::SetSortState(int key, int reverse) {
    if (!window_)
        return;
    // A reverse of -1 means there is no sort state to show: the radio buttons are cleared, and
    // both key and check box are left out of it.
    if (reverse == -1) {
        for (int i = 0; i < kKeys; ++i)
            TrlUncheckRadio(window_, kControls[i].name);
        return;
    }
    // The cast turns a negative key into a very large number, so one comparison rejects both ends
    // of the range: -1 becomes 4294967295.
    if (static_cast<unsigned>(key) < kKeys) {
        TrlCheckRadio(window_, kControls[key].name);
    } else {
        // A key out of range clears the checked radio button, but the check box below still
        // follows reverse.
        for (int i = 0; i < kKeys; ++i)
            if (TrlIsRadioChecked(window_, kControls[i].name)) {
                TrlUncheckRadio(window_, kControls[i].name);
                break;
            }
    }
    TrlSetCheck(window_, kControls[kReverse].name, reverse ? 1 : 0);
}

int SortPanel::GetSortKey() {
    // The first checked button gives the key; -1 means none is checked or the panel has no window.
    for (int i = 0; i < kKeys; ++i)
        if (window_ && TrlIsRadioChecked(window_, kControls[i].name))
            return i;
    return -1;
}

}  // namespace browser
