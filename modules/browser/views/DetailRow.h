// CDetailThumbnail: one row of the detail view. On the left a thumbnail cell,
// on the right four labelled lines under thin separators: the file name, the
// picture and file size, the file's date and time, and the album caption.
// The name and the caption are edited in place: the name editor renames the
// file, the caption editor writes the album caption.
#pragma once

#include "model/PhotoList.h"
#include "views/EditFields.h"
#include "views/PictureWnd.h"
#include "views/PreviewCell.h"
#include "win32.h"

#include <string>

namespace browser {

// Metrics of every row, worked out once from the height h of "test" in the
// default font: cell size S = 4 (h + 2 t0) + 3 with t0 = 0.3 h (truncated),
// row height S + 2, and the x of the cell (0), the labels (S + 10) and each
// field's value (S + label width + 20).
struct DetailMetrics {
    int textHeight = 0;
    int cellSize = 0;
    int rowHeight = 0;
    int columns[6] = {};
};
int DetailCellSizeFor(int textHeight);
const DetailMetrics& TheDetailMetrics();
// Measuring starts over (tests, a new resource library).
void ForgetDetailMetrics();
// The default font of the resource library, and a text's size in it.
HFONT DetailFont();
SIZE MeasureDetailText(const char* text);

// The longest name the name editor takes, and what a new name must be.
inline constexpr int kNameEditLimit = 210;
inline constexpr int kCaptionLimit = 255;
// 1 when `name` can stand as one file name component: no separator, reserved
// or control character, not only dots, and the full path made from it stays
// below MAX_PATH bytes.
int IsCleanNewName(const char* name, const char* folder, const char* extension);

// A piece of text drawn on the row's background.
class DetailTextWnd : public PictureWnd {
public:
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    void SetText(const std::string& text) { text_ = text; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// A separator line of the row.
class DetailLineWnd : public PictureWnd {
public:
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
};

struct DetailField {
    int left = 0, top = 0, width = 0, height = 0;
    DetailTextWnd* window = nullptr;
    char text[1024] = "";
};

// The row's thumbnail: drawn as a grid cell, without its hover tip.
class DetailThumbCell : public PreviewCell {
public:
    int OnMouseMove(WPARAM keys, POINT point) override;
    int OnCaptureChanged() override;
};

class CDetailThumbnail : public PictureWnd {
public:
    CDetailThumbnail();
    ~CDetailThumbnail() override;

    int OnCreate() override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    int OnMoved(const RECT* rect, int moved) override;
    LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    const MessageMap* GetMessageMap() const override;

    void SetCellSize(int width, int height);
    void SetItem(int n);
    int OnSetItem(int n);
    int SetSelected(int selected, int redraw);
    int OnSelectedNotice(int selected);
    void SetFocused(int flag);
    void SetFocusFrame(int flag);
    void Refresh();
    void SetHScroll(int offset) { offset_ = offset; }
    const char* GetPath() const { return info_.path; }
    int ItemIndex() const { return item_; }

    // Points in the view's client coordinates.
    int HitTest(int x, int y) const;
    int IsOnImage(int x, int y) const;
    int IsOnName(int x, int y) const;
    int IsOnCaption(int x, int y) const;

    void BeginNameEdit();
    void BeginCaptionEdit();
    int IsEditing() const;
    EditBox* NameEditor() const;
    EditBox* CaptionEditor() const;
    const DetailField& Value(int i) const { return values_[i]; }
    const DetailField& Label(int i) const { return labels_[i]; }
    DetailThumbCell* Cell() const { return cell_; }

    // The row height S + 2; `size` (optional) gets (S, S).
    static int GetDetailMetrics(SIZE* size);
    // The widest line item n's texts need.
    static int MeasureDetailWidth(int n);

    int OnCommand(WPARAM wParam, LPARAM lParam);
    int OnKeyDown(WPARAM key);

    static const MessageMap messageMap;

private:
    void CreateFields();
    void UpdateValues();
    void PlaceValue(int i, int changed);
    void MakeEditor(ScrollEdit*& editor, int field, int limit, int id);
    RECT EditRect(int field) const;
    void BeginEdit(ScrollEdit* editor, int field, const char* text);
    void EndNameEdit();
    void EndCaptionEdit();
    void PaintCellBackground(int force);
    void PaintLabels(int force);
    void PaintValue(int i, int force);
    std::string BaseName() const;
    POINT ToRow(int x, int y) const;
    int OnBand(int field, int x, int y) const;

    int item_ = -1;
    int itemSet_ = 0;
    int selected_ = 0;
    int focused_ = 0;
    ItemInfo info_ = {};
    int cellWidth_ = 0, cellHeight_ = 0;
    DetailThumbCell* cell_ = nullptr;
    DetailField labels_[4];
    DetailLineWnd* separators_[4] = {};
    DetailField values_[4];
    int lineGap_ = 0;
    char captionText_[256] = "";
    ScrollEdit* captionEditor_ = nullptr;
    ScrollEdit* nameEditor_ = nullptr;
    int offset_ = 0;
    int escaped_ = 0;
};

}  // namespace browser
