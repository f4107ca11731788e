// The panes' skin scroll bars: "albumscroll" beside the mini album and
// "treescrollv"/"treescrollh" beside the tree, each bound as a SpinSlider
// over the pane's screen. The skin is not told about them first: the panes
// bind the controls the layout already holds.
#pragma once

#include "support/SpinSlider.h"
#include "win32.h"

namespace glance {

// Button-layout parts of the bars' tracks (slider normal +1, pressed +2) and
// image-table ids of their decrement buttons (increment +1).
inline constexpr int kPartVerticalTrack = 11;
inline constexpr int kPartHorizontalTrack = 14;
inline constexpr int kImageTreeVerticalButtons = 35;
inline constexpr int kImageTreeHorizontalButtons = 37;
inline constexpr int kImageAlbumButtons = 41;

// Binds the bars of pane 0 (album) or 1 (tree) to its screen; parts start
// disabled and hidden. A pane without the controls gets no bar.
void AttachPaneBars(int pane, HWND screen);
// Forgets every bar (the panes' screens are gone).
void ForgetPaneBars();
SpinSlider* AlbumBar();
SpinSlider* TreeBar(int vertical);
// A bar by its skin name on pane `pane`, or null.
SpinSlider* PaneBar(int pane, const char* name);
// Gives each shown part of the pane's bars that needs it (every part with
// force) its cut of the pane background.
void PaintPaneBars(int pane, HGLOBAL background, int force);
void PaintBar(SpinSlider& bar, HGLOBAL background, int force);
// The tree's bars follow its control: each bar is shown only while the
// control's page is smaller than its range, placed in the strip of its
// thickness right of (vertical) or below (horizontal) the "treewnd" area,
// with the control's range, page and position. Answers 1 when both are shown.
int LayoutTreeBars(HWND treeControl);

}  // namespace glance
