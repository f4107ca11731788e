// The thumbnail strip panel "bs_filelist": a row of thumbnails with a button
// at each end that pages it. The acquire source dialog shows the recently
// used photos in it; a click tells the dialog which one (2101, a double click
// 2110, the index in lParam).
#pragma once

#include "BrowserSkinScreen.h"
#include "support/ThumbList.h"

namespace browser {

// The strip: a click on the last visible cell first moves the strip on by
// one, so the next photo comes into view.
class RecentStrip : public ThumbListWnd {
public:
    LRESULT OnCellClick(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCellDoubleClick(WPARAM wParam, LPARAM lParam) override;

private:
    int chosen(LPARAM cellWindow);
};

class FileListPanel : public SkinPanel {
public:
    FileListPanel();
    ~FileListPanel() override;

    int OnInit() override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    // The strip's frame (layout part 42) over the thumbnail area, then the
    // paging buttons' state images over the new background.
    HGLOBAL SetBackground(HGLOBAL dib) override;
    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;

    // Appends a thumbnail (the strip owns it) and scrolls so it is the last visible one.
    int AddThumbnail(HGLOBAL dib);
    // -1 selects none.
    void SelectThumbnail(int index);
    RecentStrip* Strip() const { return strip_; }

    // The thumbnail area in the panel's client area, and the strip's place inside its frame.
    RECT ThumbArea() const;
    RECT StripRect() const;

private:
    struct Place {
        LayoutOffsets offsets;
        SIZE size;
        HWND window;
    };
    void paintButtons(HGLOBAL background);

    Place buttons_[2] = {};
    Place areas_[2] = {};  // "thumbarea", "filelist"
    RecentStrip* strip_ = nullptr;
};

}  // namespace browser
