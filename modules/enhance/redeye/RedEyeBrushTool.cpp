/*
 * Supplies the manual red-eye brush: it computes the tip image, names the temporary file it is
 * kept in, and gives the stroke driver its document, scroll position, tool and tip. Prepare only
 * loads the tip file, so the file must have been written beforehand.
 */
#include "RedEyeBrushTool.h"

#include "brush/Brush.h"
#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace enhance {

int& RedEyeBrushSize() {
    static int size = kRedEyeBrushSizeDefault;
    return size;
}

std::string RedEyeTipPath() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + kRedEyeTipFile;
}

HGLOBAL MakeRedEyeTip(int size) {
    if (size < kRedEyeSizeMin || size > kRedEyeSizeMax)
        return nullptr;
    const int side = 2 * size + 1;
    HGLOBAL tip = OrloDibNew(side, side, 8, 72, RGB(255, 255, 255));
    if (!tip)
        return nullptr;
    DibView v(tip);
    if (!v.depth(8)) {
        GlobalFree(tip);
        return nullptr;
    }
    const double sigma = 0.32 * size;
    for (int r = 0; r < side; ++r) {
        BYTE* row = v.rowFromTop(r);
        for (int c = 0; c < side; ++c) {
            const double d2 = double(r - size) * (r - size) + double(c - size) * (c - size);
            // The factor 2000 drives the middle far below 0, so clamping leaves a solid black core
            // of about 0.65 * size in radius. From there the level rises to 239 at distance size.
            const double level = 255.0 - 2000.0 * std::exp(-d2 / (2 * sigma * sigma));
            row[c] = static_cast<BYTE>(std::clamp(level, 0.0, 255.0));
        }
    }
    return tip;
}

RedEyeBrushTool::RedEyeBrushTool(HWND canvas) : BrushStrokeDriver(canvas) { SetTool(kRedEyeBrushKind); }

void RedEyeBrushTool::Prepare(HGLOBAL document, int scrollX, int scrollY) {
    SetDocument(document);
    SetScroll(scrollX, scrollY);
    SetTool(kRedEyeBrushKind);
    LoadBrush(kRedEyeBrushKind, RedEyeTipPath().c_str());
}

}  // namespace enhance
