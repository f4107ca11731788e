/*
 * Builds small in-memory documents for tests, starting with a zeroed block to which layers are
 * appended one at a time, and reads back a block's lock count so that unbalanced locks show up.
 */
#include "TestDocument.h"

#include <cstring>

namespace testdoc {

HGLOBAL NewDocument(int width, int height, int depth) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    Doc doc(handle);
    doc->headerSize = 40;
    doc->width = width;
    doc->height = height;
    doc->depth = depth;
    doc->resX = doc->resY = 3780;
    return handle;
}

void AddLayer(HGLOBAL handle, int w, int h, int x, int y, const char* name, int type, COLORREF fill) {
    Doc doc(handle);
    tagLAYER& layer = doc.layer(doc->layerCount++);
    std::memset(&layer, 0, sizeof layer);
    // An 8-bit document takes its grey from the red channel alone: RGB(200, 100, 50) becomes grey
    // 200.
    COLORREF colour = doc->depth == 8 ? RGB(GetRValue(fill), GetRValue(fill), GetRValue(fill)) : fill;
    layer.image = OrloFieldFromHandle(OrloDibNew(w, h, doc->depth, 3780, colour));
    layer.mask = OrloFieldFromHandle(OrloDibNew(w, h, 8, 3780, RGB(255, 255, 255)));
    layer.x = x;
    layer.y = y;
    // The copy stops one byte short, so the zero from memset still ends a long name.
    std::strncpy(layer.name, name, sizeof layer.name - 1);
    layer.visible = 1;
    layer.opacity = 100;
    layer.type = type;
}

int LockCount(HGLOBAL block) { return static_cast<int>(GlobalFlags(block) & GMEM_LOCKCOUNT); }

}  // namespace testdoc
