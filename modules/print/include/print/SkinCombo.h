// SkinCombo: a skinned combo box of a screen, bound by name. Every operation
// answers 0 and does nothing while the combo is not bound to a screen window
// and a non-empty name.
#pragma once

#include "trellui/Trellui.h"
#include "win32.h"

class SkinCombo {
public:
    SkinCombo() = default;
    virtual ~SkinCombo() = default;
    SkinCombo(const SkinCombo&) = delete;
    SkinCombo& operator=(const SkinCombo&) = delete;

    // Binds the combo; its item height becomes the stored height plus the
    // host's text offset. 1.
    int Attach(HWND screen, const char* name);
    int AddStyle(int flags);
    // The first of the combo's two colours.
    int SetMetric(COLORREF colour);
    int SetMargin(int value);
    // The font of the edit part ("<name>_edt") and of the list.
    int SetFont(LOGFONTA font);
    int AddItem(const char* text);
    int SetCurSel(int index, int flag);
    // Stores the height; the library is told when it changed (1 when unchanged).
    int SetItemHeight(int height);

    // The number of items (the combo's own answer to "current selection").
    int GetCurSel() const;
    int GetItemHeight() const { return itemHeight_; }
    HWND GetListWindow() const;
    int GetText(char* buffer, int size) const;
    // Moves the combo and its toggle part ("<name>_tgl") so that the combo's
    // top-left corner comes to (x, y) of its parent; -1 when unbound, else 1.
    int MoveTo(int x, int y);

    HWND Screen() const { return screen_; }
    const char* Name() const { return name_; }

private:
    bool Bound() const { return screen_ && name_[0]; }

    HWND screen_ = nullptr;
    char name_[kTrlNameSize] = {};
    int itemHeight_ = 0;
};
