// The paint-brush library "Brush.dll": paints strokes of a tip into a bound
// layer image (and its 8-bit mask) in place.
//
// The library works between InitializeBrushModule and DeInitializeBrushModule
// (starts are counted; the last stop ends it); outside them every call does
// nothing and answers 0. Points are the bound image's pixels with y counted
// from the bottom row. Bitmaps are packed DIBs in movable blocks, checked
// against their blocks before use: 24-bit or 8-bit images, 8-bit masks of the
// image's size. The library keeps no bitmap it is given except the tip it
// loads; the caller keeps the bound bitmaps alive while it paints.
#pragma once

#include "win32.h"

#include <cstdint>

#define BRUSH_API LH_EXPORT

// Tool numbers.
enum BrushTool : int {
    kBrushPaint = 1,
    kBrushAirbrush = 2,
    kBrushEraser = 3,  // lowers the mask only
    kBrushClone = 4,
    kBrushSmudge = 5,
    kBrushSharpen = 6,
    kBrushBlur = 7,
    kBrushLighten = 8,
    kBrushDarken = 9,
    kBrushPen = 16,    // a hard-edged brush
    kBrushRedEye = 17, // takes the red out of reddish pixels
};

// Asked to repaint the bound window; answers 1.
typedef int (*BrushRepaintProc)(HWND window);

// What a stroke paints on. Everything but the image may be 0: a bare bitmap
// is painted on its own.
struct tagStrokeInfo {
    HWND window;                // handed to the repaint callback
    HGLOBAL document;           // layered document: its selection bounds the paint
    BrushRepaintProc repaint;   // called after each painted step
    int32_t reserved12;
    HGLOBAL image;              // the layer's image DIB
    HGLOBAL mask;               // its 8-bit mask DIB, raised where paint lands
    HGLOBAL selection;          // the document's 1-bit selection mask
    int32_t reserved28[4];
    uint32_t toolValue;         // paint and pen: the colour (COLORREF)
    int32_t imageOnly;          // 1: the mask is left alone
};

// Largest tip side accepted from a file.
inline constexpr int kBrushMaxTipSide = 1025;

BRUSH_API void InitializeBrushModule();
BRUSH_API void DeInitializeBrushModule();
// Loads the tool's tip from an 8-bit grey BMP file: black paints at full
// strength, white not at all. 1 on success; a bad file answers 0 and the
// tool keeps its tip (a 9-pixel round one at first).
BRUSH_API int LoadBrush(int tool, const char* path);
// The width and height of the tool's tip in pixels; 0 before the library starts.
BRUSH_API int GetBrushTipSize(int tool, int* width, int* height);
// Binds the tool to what the record names; 1 when the image (and mask, when
// given) can be painted.
BRUSH_API int BindBrush(int tool, const tagStrokeInfo* info);
// Opacity 0..255 of the tool's paint.
BRUSH_API int SetOpacity(int tool, int opacity);
// How far lighten and darken move a level at full tip strength (0..255).
BRUSH_API int SetBrightenOption(int strength);
BRUSH_API int SetDarkenOption(int strength);
// The clone tool's source: image and mask copies of the caller and the
// point that the first point of the next stroke paints from.
BRUSH_API int SetClonePos(HGLOBAL image, HGLOBAL mask, int x, int y);
// One point of a stroke of the last bound tool: phase 1 starts it (one dab),
// 0 continues it (dabs along the segment from the last point), -1 ends it
// after its last segment. 1 when something was painted.
BRUSH_API int ProcessBrushTool(POINT point, int phase);
