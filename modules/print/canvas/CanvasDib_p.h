// Small DIB helpers the canvas files share.
#pragma once

#include "editing/DibConvert.h"
#include "orlo/OrloDLL.h"
#include "win32.h"

namespace print::canvas_dib {

// The bitmap as 24 bits: itself, or a converted copy (the input is freed).
inline HGLOBAL To24(HGLOBAL dib) {
    if (!dib)
        return nullptr;
    auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    int bits = h ? h->biBitCount : 0;
    GlobalUnlock(dib);
    if (bits == 24)
        return dib;
    HGLOBAL out = bits == 8 || bits == 4 || bits == 1 || bits == 16 ? ConvertDibTo24(dib) : nullptr;
    GlobalFree(dib);
    return out;
}

inline HGLOBAL Duplicate(HGLOBAL dib) { return dib ? OrloDibDuplicate(dib) : nullptr; }

inline void FreeDib(HGLOBAL& dib) {
    if (dib)
        GlobalFree(dib);
    dib = nullptr;
}

inline SIZE DibSize(HGLOBAL dib) {
    int w = 0, h = 0;
    if (dib)
        OrloDibGetSize(dib, &w, &h);
    return {w, h};
}

}  // namespace print::canvas_dib
