// What the layer code's sources share: the document lock and wait cursor of
// the public header under their old names, and helpers of the layer slots.
#pragma once

#include "editing/DocLock.h"
#include "orlo/OrloDLL.h"
#include "win32.h"

#include <algorithm>

namespace editing_detail {

using editing::DocLock;
using editing::WaitCursor;

// The selection's left and its top as a row offset from the top of layer
// `index`, in that layer's own pixels (where a selection meets the layer's
// bitmaps).
POINT SelectionOrigin(HGLOBAL document, const LayeredImage& doc, int index);

inline HGLOBAL handleOf(uint32_t field) { return OrloHandleFromField(field); }
inline uint32_t fieldOf(HGLOBAL handle) { return OrloFieldFromHandle(handle); }

}  // namespace editing_detail

using editing_detail::DocLock;
using editing_detail::WaitCursor;
