// PlainPanel: a skin panel whose check boxes take the panel's states 1..4 as
// the skinned-UI library's button states 4, 1, 2, 3, one image each.
#pragma once

#include "shell/BrowserSkinScreen.h"

namespace browser {

class PlainPanel : public SkinPanel {
public:
    explicit PlainPanel(const char* name) : SkinPanel(name) {}
    void SetButtonStateImage(const char* control, int state, int kind, HGLOBAL dib) override;
};

}  // namespace browser
