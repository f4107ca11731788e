// The texts a skin dialog draws itself on its paint notice: each label is a
// hidden layout place with a text of the resource library, a font of the
// resource library's table, an anchor and a colour.
#pragma once

#include "support/UserWnd.h"
#include "win32.h"

#include <vector>

namespace browser {

struct DialogLabelRow {
    const char* control;
    int text;  // resource string id; -1 for a text the dialog sets
    int font;  // resource library font id
    unsigned anchor;
    COLORREF colour;
};

class DialogLabels {
public:
    // Records each row's place against the window's client area and loads its
    // text (at most 1024 characters). A row whose place the layout lacks is
    // kept without a place and never drawn.
    void Init(HWND window, const DialogLabelRow* rows, int count);

    int Find(const char* control) const;
    const char* Text(int index) const;
    void SetText(int index, const char* text);
    const DialogLabelRow& Row(int index) const { return rows_[index]; }

    // The label's rectangle anchored in the current client area; empty without a place.
    RECT Place(int index) const;
    // Moves the label's right edge to `right` in client coordinates (its
    // recorded size follows).
    void SetRight(int index, int right);
    // The text's width on one line in the label's font.
    int TextWidth(int index) const;

    // Draws the label in its font and colour, transparent, with DrawText's `format`.
    void Draw(HDC dc, int index, UINT format) const;
    // The same in another rectangle (client coordinates).
    void DrawAt(HDC dc, int index, const RECT* place, UINT format) const;
    // Repaints the label's place now.
    void Redraw(int index) const;

private:
    struct Label {
        LayoutOffsets offsets{};
        SIZE size{};
        int placed = 0;
        char text[1024] = "";
    };
    HWND window_ = nullptr;
    const DialogLabelRow* rows_ = nullptr;
    std::vector<Label> labels_;
};

}  // namespace browser
