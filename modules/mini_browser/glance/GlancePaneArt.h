// The pictures of the mini browser's panes: each pane's background, cut from
// the part of the main window's background that lies under the panel, and the
// state images of its four controls composed over it.
#pragma once

#include "win32.h"

namespace glance {

// One control of a pane's table: name, tip string (-1 none), kind (6 push or
// radio button, 9 two-state check box), skin image id and state count.
struct PaneControl {
    const char* name;
    int tip;
    int kind;
    int image;
    int states;
};
inline constexpr int kPaneControls = 4;
// The four controls of pane 0 (mini album) or 1 (tree).
const PaneControl* PaneControls(int pane);

// Text colour of the "autohide" caption.
inline constexpr COLORREF kAutoHideTextColour = 0x6B615E;

class PaneArt {
public:
    PaneArt() = default;
    PaneArt(const PaneArt&) = delete;
    PaneArt& operator=(const PaneArt&) = delete;
    ~PaneArt() { Free(); }

    // Takes the part of the host's main-window background under `panel`
    // (fresh), or scales the kept one when the host lends none or only the
    // size changed; hands it to the skin as the screen's background. 1 when
    // the pane has a background afterwards.
    int Update(HWND panel, const char* screen, bool fresh);
    // The state images of the pane's controls over the background, handed to
    // the skin; the "autohide" ones carry string 116. Controls whose images
    // cannot be composed are skipped. Answers how many controls got images.
    int ComposeControls(HWND pane, int index);
    // A new DIB of the background under `rect` (pane coordinates); null
    // without a background or for an empty rectangle.
    HGLOBAL Cut(const RECT& rect) const;
    HGLOBAL Background() const { return background_; }
    void Free();

private:
    HGLOBAL background_ = nullptr;
    SIZE size_ = {};
};

// The pane's font for texts drawn on its images: the resource library's
// font 0, or the skin's default face.
LOGFONTA PaneFont();
// The width of string `id` of the resource library in the pane's font.
int StringWidth(int id);

}  // namespace glance
