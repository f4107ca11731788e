// SkinCombo: a skinned combo box of a screen, bound by name. The combo is
// the control itself, its edit part ("<name>_edt") and its drop button
// ("<name>_tgl"). Every operation answers 0 (-1 where an index is expected)
// and calls nothing while the combo is not bound to a screen window and a
// non-empty name.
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
    int SetColor(COLORREF colour);
    int SetMargin(int value);
    // The font of the edit part and of the list.
    int SetFont(LOGFONTA font);
    int ResetContent();
    int AddItem(const char* text);
    int SelectItem(int index, int flag);
    // The selected item's index (its text into the buffer when given), -1 none.
    int GetSelection(char* buffer, int size) const;
    int SetText(const char* text);
    // The index of the item with that text, -1 when absent.
    int FindString(const char* text) const;
    // The text shown in the edit part.
    int GetText(char* buffer, int size) const;
    // The number of items; 0 while the screen window is not alive.
    int GetCount() const;
    HWND GetListWindow() const;
    void Enable(int flag);
    void Show(int command);
    // Stores the height; the library is told only when it changed (1 when unchanged).
    int SetItemHeight(int height);
    int GetItemHeight() const { return itemHeight_; }
    // Moves the combo and its drop button so that the combo's top-left
    // corner comes to (x, y) of its parent; -1 when unbound, else 1.
    int MoveTo(int x, int y);

    HWND Screen() const { return screen_; }
    const char* Name() const { return name_; }

private:
    bool Bound() const { return screen_ && name_[0]; }

    HWND screen_ = nullptr;
    char name_[kTrlNameSize] = {};
    int itemHeight_ = 0;
};
