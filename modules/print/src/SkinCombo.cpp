/*
 * Drives one combo box of the skinned-UI library, found by its screen window and control name, by
 * handing calls on to the Trl functions. Attach stores that pair and has to come first; while the
 * combo is not bound, the other calls do nothing and answer 0, -1 or null. Contents, fonts and
 * colours live in the library's control, while the item height is also remembered here.
 */
#include "print/SkinCombo.h"

#include "support/ModuleShell.h"
#include "support/UserWnd.h"

#include <string>

int SkinCombo::Attach(HWND screen, const char* name) {
    screen_ = screen;
    lstrcpynA(name_, name ? name : "", kTrlNameSize);
    // Comes after the window and name are stored, because SetItemHeight needs a bound combo. With
    // a text offset of 0 the height is unchanged and the library is not called.
    SetItemHeight(itemHeight_ + GetModuleTextOffset());
    return 1;
}

int SkinCombo::AddStyle(int flags) {
    if (!Bound())
        return 0;
    // The flags are merged with the present style, so this can add styles but not remove one.
    return TrlSetComboStyle(screen_, name_, TrlGetComboStyle(screen_, name_) | flags);
}

int SkinCombo::SetColor(COLORREF colour) {
    if (!Bound())
        return 0;
    // The library sets both colours together, so the second is read first and written back
    // unchanged.
    COLORREF first = 0, second = 0;
    TrlGetComboColors(screen_, name_, &first, &second);
    return TrlSetComboColors(screen_, name_, colour, second);
}

int SkinCombo::SetMargin(int value) { return Bound() ? TrlSetComboMargins(screen_, name_, 0, value) : 0; }

int SkinCombo::SetFont(LOGFONTA font) {
    if (!Bound())
        return 0;
    // The edit field is a control of its own: for a combo "paper" it is "paper_edt". Its result is
    // dropped; the answer is the combo's.
    TrlSetEditFont(screen_, (std::string(name_) + "_edt").c_str(), font);
    return TrlSetComboFont(screen_, name_, font);
}

int SkinCombo::ResetContent() { return Bound() ? TrlComboResetContent(screen_, name_) : 0; }

int SkinCombo::AddItem(const char* text) { return Bound() ? TrlComboAddString(screen_, name_, text) : 0; }

int SkinCombo::SelectItem(int index, int flag) {
    return Bound() ? TrlComboSetItemSelected(screen_, name_, index, flag) : 0;
}

int SkinCombo::GetSelection(char* buffer, int size) const {
    return Bound() ? TrlComboGetSelection(screen_, name_, buffer, size) : -1;
}

int SkinCombo::SetText(const char* text) { return Bound() ? TrlSetComboText(screen_, name_, text ? text : "") : 0; }

int SkinCombo::FindString(const char* text) const {
    return Bound() && text ? TrlComboFindString(screen_, name_, text) : -1;
}

int SkinCombo::SetItemHeight(int height) {
    if (!Bound())
        return 0;
    if (height == itemHeight_)
        return 1;
    itemHeight_ = height;
    return TrlSetComboItemHeight(screen_, name_, height);
}

// The window is checked as well, so a combo whose screen was destroyed counts 0 items.
int SkinCombo::GetCount() const { return Bound() && IsWindow(screen_) ? TrlComboGetCount(screen_, name_) : 0; }

void SkinCombo::Enable(int flag) {
    if (HWND control = Bound() ? TrlFindControl(screen_, name_) : nullptr)
        EnableWindow(control, flag ? TRUE : FALSE);
}

void SkinCombo::Show(int command) {
    if (HWND control = Bound() ? TrlFindControl(screen_, name_) : nullptr)
        ShowWindow(control, command);
}

HWND SkinCombo::GetListWindow() const { return Bound() ? TrlGetComboListWindow(screen_, name_) : nullptr; }

int SkinCombo::GetText(char* buffer, int size) const {
    if (!Bound() || !buffer || size < 1)
        return 0;
    return TrlGetComboText(screen_, name_, buffer, size);
}

int SkinCombo::MoveTo(int x, int y) {
    if (!Bound())
        return -1;
    HWND combo = TrlFindControl(screen_, name_);
    if (!combo)
        return -1;
    RECT place = {};
    GetWindowRect(combo, &place);
    MapWindowPoints(nullptr, GetParent(combo), reinterpret_cast<POINT*>(&place), 2);
    // The shift is kept to move the drop button by the same amount: a combo at (30, 40) sent to
    // (50, 45) gives 20 and 5. Both positions are in the coordinates of the combo's parent.
    int dx = x - place.left, dy = y - place.top;
    OffsetRect(&place, dx, dy);
    MoveWindowIfChanged(combo, &place, 0);
    // A drop button inside the combo's own window moves with it already.
    HWND toggle = TrlFindControl(screen_, (std::string(name_) + "_tgl").c_str());
    if (toggle && GetParent(toggle) != combo) {
        RECT t = {};
        GetWindowRect(toggle, &t);
        MapWindowPoints(nullptr, GetParent(toggle), reinterpret_cast<POINT*>(&t), 2);
        OffsetRect(&t, dx, dy);
        MoveWindowIfChanged(toggle, &t, 0);
    }
    return 1;
}
