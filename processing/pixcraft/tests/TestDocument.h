// Small layered documents built by hand for the tests of the layer code.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

#include <string>

namespace testdoc {

// A zeroed document block (header size 40) of the size and depth, no layers.
HGLOBAL NewDocument(int width, int height, int depth = 24);
// Appends a layer of w x h filled with `fill` (grey for 8-bit documents) and
// an opaque mask, its bottom-left at (x, y) in document coordinates.
void AddLayer(HGLOBAL doc, int w, int h, int x, int y, const char* name, int type = ORLO_LAYER_BITMAP,
              COLORREF fill = RGB(200, 100, 50));

// The document locked for as long as the object lives.
class Doc {
public:
    explicit Doc(HGLOBAL handle) : handle_(handle), doc_(static_cast<LayeredImage*>(GlobalLock(handle))) {}
    ~Doc() {
        if (doc_)
            GlobalUnlock(handle_);
    }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    LayeredImage* operator->() const { return doc_; }
    tagLAYER& layer(int i) const { return doc_->layers[i]; }

private:
    HGLOBAL handle_;
    LayeredImage* doc_;
};

// A layer's image or mask handle.
inline HGLOBAL Image(const tagLAYER& layer) { return OrloHandleFromField(layer.image); }
inline HGLOBAL Mask(const tagLAYER& layer) { return OrloHandleFromField(layer.mask); }
// The lock count of a block as GlobalFlags reports it.
int LockCount(HGLOBAL block);

}  // namespace testdoc
