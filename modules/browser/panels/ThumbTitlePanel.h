// ThumbTitlePanel: the title panel "bs_thumbtitle" above the thumbnails, the
// details and the device panel. Two lines, a title and a hint under it, whose
// texts follow the panel's mode (0 photos, 1 internet photos, 2 devices,
// 3 search results, where the title ends with the search text). After a
// layout the panel is as high as its texts.
#pragma once

#include "TitlePanel.h"
#include "shell/BrowserScreenParts.h"
#include "support/UserWnd.h"

#include <string>

namespace browser {

class PictureWnd;

class ThumbTitlePanel : public TitlePanel, public TitleModeTarget {
public:
    static constexpr int kLabels = 2;
    static constexpr int kMaxTitle = 260;

    ThumbTitlePanel();
    ~ThumbTitlePanel() override;

    int OnInit() override;
    void SetExtentIfVisible(int value) override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    // 1 when a label's text changed; the current mode changes nothing and answers 0.
    int SetTitleMode(int mode) override;
    // Only in mode 3 and with a text: the title becomes string 1555 and the text.
    int SetTitleSuffix(const char* text) override;

    int Mode() const { return mode_; }
    const std::string& Text(int label) const { return labels_[label].text; }
    PictureWnd* LabelWindow(int label) const { return labels_[label].window; }

private:
    struct Label {
        LayoutOffsets offsets = {};
        SIZE size = {};
        PictureWnd* window = nullptr;
        std::string text;
    };

    Label labels_[kLabels];
    int mode_ = 0;
    int gap_ = 0;
    int changed_ = 0;
    std::string suffix_;
};

SkinPanel* MakeThumbTitlePanel(const char* screenName);

}  // namespace browser
