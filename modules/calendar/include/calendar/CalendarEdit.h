// The calendar's rules for editing a page: which layer a click picks, which
// layers can change their order, what Delete does, and how a photo edge
// crops the photo in the slot; with the two picture routines they use.
#pragma once

#include "win32.h"

class LayerInfoList;
class ProjectEditWnd;

namespace calendar {

// The topmost shown layer with a visible pixel at the page point; when that
// one is a date layer or the background (or there is none), the first
// shown, selectable layer from the top (the bottom one aside) whose
// rectangle holds the point. -1 for none.
int PickLayerAt(HGLOBAL page, POINT pagePoint);

// Tab: the next layer after the current one (wrapping) that is selectable
// and has a picture; nothing changes with one layer. The new current layer, or -1.
int SelectNextCalendarLayer(ProjectEditWnd& view);

// Bring forward: not the top layer and not the photo slot. Send back: not
// the photo slot, a layer below it, and that layer no "Days" or "Year".
int CanBringForward(HGLOBAL page, int index);
int CanSendBack(HGLOBAL page, int index);
// The order commands under those rules (-1: the current layer); 1 when moved.
int BringLayerForward(ProjectEditWnd& view, int index, int withUndo);
int SendLayerBack(ProjectEditWnd& view, int index, int withUndo);

// Delete: a date layer or the background is refused (1547); another layer
// is removed; a user's photo in the slot gives way to the template's sample
// at the template's place, and an unfilled slot stays as it is. 1 when the
// page changed.
int RemoveCommand(ProjectEditWnd& view);

// The edge picture (8-bit grey) multiplied into the slot's mask: the edge
// scaled to fit inside the photo keeping its shape, the photo and its mask
// cropped to it round their centre, which stays in place. 1 when applied.
int ApplyPhotoEdge(ProjectEditWnd& view, const char* edgePath);

// Nearest-pixel resize to w x h (with `keepAspect` shrunk to the source's
// shape); 8-bit grey stays 8-bit, other depths become 24-bit. Null for an
// empty source or size.
HGLOBAL ResizeDibNearest(HGLOBAL dib, int width, int height, int keepAspect);
// Combines the source into the destination at (x, y) from the top, byte by
// byte: 0 copy, 1 add (saturating), 2 subtract (floor 0), 3 multiply / 255.
// 0 when the source does not fit or the depths differ (8 or 24 only).
int BlendDib(HGLOBAL destination, HGLOBAL source, int x, int y, int mode);

}  // namespace calendar
