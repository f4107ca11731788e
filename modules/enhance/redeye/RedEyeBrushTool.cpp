#include "RedEyeBrushTool.h"

#include "brush/Brush.h"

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

RedEyeBrushTool::RedEyeBrushTool(HWND canvas) : BrushStrokeDriver(canvas) { SetTool(kRedEyeBrushKind); }

void RedEyeBrushTool::Prepare(HGLOBAL document, int scrollX, int scrollY) {
    SetDocument(document);
    SetScroll(scrollX, scrollY);
    SetTool(kRedEyeBrushKind);
    LoadBrush(kRedEyeBrushKind, RedEyeTipPath().c_str());
}

}  // namespace enhance
