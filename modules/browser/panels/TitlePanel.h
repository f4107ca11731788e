// TitlePanel: a skin panel that shows a title; the main screen keeps its two
// title panels as TitlePanels and each kind fills in what it shows.
#pragma once

#include "shell/BrowserSkinScreen.h"

namespace browser {

class TitlePanel : public SkinPanel {
public:
    explicit TitlePanel(const char* name) : SkinPanel(name) {}
    virtual int RefreshParts(int a, int b, int c);
    virtual int SetTitleMode(int mode);
    virtual int SetTitleSuffix(const char* text);
};

}  // namespace browser
