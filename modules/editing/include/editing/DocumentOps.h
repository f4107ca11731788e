// Whole-document turns and mirrors, text-object copies, the clipboard
// exchange of DIBs, and the list of print-matching steps (quarter turns and
// mirrors that keep a photo's print-matching data true) done on the photo.
#pragma once

#include "orlo/OrloDLL.h"
#include "support/TempBlockStore.h"
#include "win32.h"

#include <cstdint>

// Codes of RotateFlipDocument: 1 a quarter turn clockwise, 2 a half turn, 3 a
// quarter turn counter-clockwise, 4 a mirror left to right, 5..7 the turn of
// 1..3 followed by the mirror.
enum TurnCode : int {
    kTurnRight = 1,
    kTurnHalf = 2,
    kTurnLeft = 3,
    kMirror = 4,
    kTurnRightMirror = 5,
    kTurnHalfMirror = 6,
    kTurnLeftMirror = 7,
};

// The print-matching steps are the support library's history records
// (process heap, `size` = sizeof): kind 2 a turn, 3 a mirror, the angle (90 a
// quarter turn right, -90 left, 0 otherwise) in the first word of `data`. The
// list's head holds in `count` the number of steps in force; the records
// beyond it are undone steps.
using PimStep = HistoryRecord;
inline constexpr int kPimTurn = 2;
inline constexpr int kPimMirror = 3;
int PimStepAngle(const PimStep* step);

// The module-wide print-matching state of the current photo: 1 while its
// data still describe it, and the list of steps.
int& PimIntact();
PimStep*& PimSteps();
// Frees a list of steps with what they own.
void FreePimSteps(PimStep* list);
// The records of a list.
int PimStepRecords(const PimStep* list);
// While off, turns record no step (the undo history turns documents back and
// forth and keeps the count itself). On by default.
void SetPimStepRecording(bool on);

// Turns or mirrors every layer and the document; 1, or 0 for no document or
// a bad code. A layer whose new bitmap cannot be made keeps its old one.
int RotateFlipDocument(HGLOBAL document, int code);
// A copy of a text object with its own string blocks, or null.
HGLOBAL DuplicateTextObject(HGLOBAL text);
// Mirrors a text object left to right in place.
void MirrorTextObject(HGLOBAL text);

// Renders the active text layer (kinds 2 and 9) again from its text object in
// place: its mask, its fill (text/TextLayers.h) and its shadow.
void RenderTextLayer(HGLOBAL document);

// Whether the clipboard offers a DIB.
int CanPasteDib();
// Puts a copy of the DIB on the clipboard for `window`; the caller keeps it.
void CopyDibToClipboard(HWND window, HGLOBAL dib);
// A copy of the clipboard's DIB, which belongs to the caller; null when the
// clipboard holds none, cannot be opened, or holds one whose header, channel
// masks, colour table or rows do not fit its block.
HGLOBAL PasteDibFromClipboard(HWND window);
