// The controls of a browser panel: a static table of control records, and
// per control the place it keeps relative to the panel's edges, so that the
// panel sets their captions once, keeps them anchored when it is resized and
// paints each button's state images over its own background.
#pragma once

#include "shell/BrowserSkinScreen.h"
#include "support/UserWnd.h"
#include "win32.h"

#include <cstdint>
#include <vector>

namespace browser {

enum : int32_t { kControlPushButton = 1, kControlCheckBox = 3 };
inline constexpr int32_t kNoCaption = -1;

struct ControlRecord {
    char name[260];
    int32_t caption;  // string of the resource library, kNoCaption for none
    uint32_t anchor;  // kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom
    int32_t image;    // slot of the skin image table
    int32_t kind;     // kControlPushButton or kControlCheckBox
};

struct ControlPlace {
    LayoutOffsets offsets;
    SIZE size;
    HWND window;
    int needsImages;
};

class PanelControls {
public:
    PanelControls(const ControlRecord* records, int count);

    // Finds each control on the panel, records its place and sets its caption.
    void Build(SkinScreen& panel);
    // Places each control on the panel's client area by its anchors.
    void Move(SkinScreen& panel, int repaint);
    // Composes each control's state images 0..lastState over `background`
    // and hands them to the panel.
    void PaintButtons(SkinScreen& panel, HGLOBAL background, int lastState);

    // The panel's move with its controls: the panel's window moves when the
    // rectangle differs, then every control follows its anchors. 1 when the panel moved.
    int MovePanel(SkinPanel& panel, const RECT* rect, int repaint);
    // The panel's new background, then the button images over it; the old background is the answer.
    HGLOBAL SetPanelBackground(SkinPanel& panel, HGLOBAL dib, int lastState);

    int Count() const { return static_cast<int>(places_.size()); }
    const ControlPlace& Place(int index) const { return places_[index]; }
    const ControlRecord& Record(int index) const { return records_[index]; }

private:
    const ControlRecord* records_;
    std::vector<ControlPlace> places_;
};

}  // namespace browser
