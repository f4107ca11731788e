// FolderTreePane: the folder tree window with its two skin scroll bars. The
// tree control's native bars are never shown; the skin bars stand in for
// them, laid out around the control and given its ranges and pages. A bar
// is shown only while the control's page is smaller than its range.
#pragma once

#include "support/SpinSlider.h"
#include "win32.h"

#include <memory>

namespace browser {

class FolderTree;

class FolderTreePane {
public:
    FolderTreePane();
    virtual ~FolderTreePane();
    FolderTreePane(const FolderTreePane&) = delete;
    FolderTreePane& operator=(const FolderTreePane&) = delete;

    // Empty bar names make no bar. Answers the tree control's window.
    HWND Create(DWORD style, const RECT* rect, int border, HWND parent, int id, const char* verticalBar,
                const char* horizontalBar);
    // 1 when the tree window's rectangle changed.
    int MoveTo(const RECT* rect, int repaint);
    void SetDirty(int flag);
    HGLOBAL SetBackground(HGLOBAL dib);

    FolderTree* Tree() const { return tree_.get(); }
    SpinSlider* VerticalBar() const { return vertical_.get(); }
    SpinSlider* HorizontalBar() const { return horizontal_.get(); }
    int VerticalShown() const { return verticalShown_; }
    int HorizontalShown() const { return horizontalShown_; }

private:
    std::unique_ptr<FolderTree> tree_;
    std::unique_ptr<SpinSlider> horizontal_;
    std::unique_ptr<SpinSlider> vertical_;
    int border_ = 0;
    HWND screen_ = nullptr;
    int verticalShown_ = 0;
    int horizontalShown_ = 0;
};

}  // namespace browser
