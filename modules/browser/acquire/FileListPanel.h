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
    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;

    // Appends a thumbnail (the strip owns it) and scrolls so it is the last visible one.
    int AddThumbnail(HGLOBAL dib);
    // -1 selects none.
    void SelectThumbnail(int index);
    RecentStrip* Strip() const { return strip_; }

private:
    RECT stripRect() const;

    RecentStrip* strip_ = nullptr;
};

}  // namespace browser
