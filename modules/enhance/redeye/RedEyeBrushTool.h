// The canvas's manual red-eye brush: the editing engine's brush binding with
// the brush library's red-eye tool and the tip the red-eye panel writes.
// It binds the active layer before each stroke and sets the opacity every
// time; there is no clone source and no lighten or darken strength.
#pragma once

#include "editing/BrushStrokeDriver.h"

#include <string>

namespace enhance {

// The tip file of the red-eye brush in the temporary folder.
inline constexpr const char* kRedEyeTipFile = "RedeyeBrush.bmp";
// The brush library's red-eye tool.
inline constexpr int kRedEyeBrushKind = 17;
inline constexpr int kRedEyeBrushSizeDefault = 5;
inline constexpr int kRedEyeSizeMin = 1;
inline constexpr int kRedEyeSizeMax = 20;

// The tip for brush size s: an 8-bit grey DIB of (2s + 1) x (2s + 1), black
// where the brush works fully, white where not at all. Null for a size
// outside 1..20 or without memory; the caller frees it. The panel writes it
// to the tip file; the print-time replay draws its strokes with it too.
HGLOBAL MakeRedEyeTip(int size);

// The brush size of the module (1..20): the panel sets it, a stroke reads it.
int& RedEyeBrushSize();

// The tip file's full path.
std::string RedEyeTipPath();

class RedEyeBrushTool : public BrushStrokeDriver {
public:
    explicit RedEyeBrushTool(HWND canvas);

    // Gives the stroke its document and view: the canvas calls it before
    // each stroke; the tool becomes 17 and its tip is loaded from the tip
    // file (the library keeps its last tip when the file is missing).
    void Prepare(HGLOBAL document, int scrollX, int scrollY);
};

}  // namespace enhance
