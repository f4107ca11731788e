// The wizard's thumbnail cells: a cell paints one photo of the import job,
// its thumbnail centred on a plain colour with a thin white outline, and
// tells its parent about clicks (2098) and double clicks (2109, after the
// first click's 2098) with its window in lParam.
#pragma once

#include "GetPhotos.h"
#include "support/UserWnd.h"

#include <memory>
#include <vector>

namespace browser {

inline constexpr UINT kMsgImportCellClick = 2098;
inline constexpr UINT kMsgImportCellDoubleClick = 2109;

class ImportCell : public BufferedCell {
public:
    ImportCell() = default;
    HWND Create(HWND parent, const RECT* rect, int id) { return CreateCell(parent, rect, id); }
    const MessageMap* GetMessageMap() const override;

    // Not owned: items belong to the job and outlive their binding.
    void SetItem(ImportItem* item);
    ImportItem* Item() const { return item_; }
    void SetBackgroundColour(COLORREF colour) { background_ = colour; }
    void Render() override;
    virtual LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);

    static const MessageMap messageMap;

private:
    ImportItem* item_ = nullptr;
    COLORREF background_ = 0;
};

class ImportCellList {
public:
    virtual ~ImportCellList() = default;
    virtual ImportCell* NewCell() { return new ImportCell; }
    // Cells are dropped from the end or made (without windows) until there are n.
    int Resize(int n);
    ImportCell* GetAt(int n) const;
    int Count() const { return static_cast<int>(cells_.size()); }
    // 0 for a place outside the list; else the cell shows the item on the list's colour.
    int BindItem(int n, ImportItem* item);

    COLORREF background = 0x00E6E1E0;

private:
    std::vector<std::unique_ptr<ImportCell>> cells_;
};

}  // namespace browser
