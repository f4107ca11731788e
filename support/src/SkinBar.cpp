/*
 * Paints a percentage span of a bar with state 0 of a skin image and its last pixel column with
 * state 1; on a bar from x 10 to 210, the span 25 to 50 covers x 60 to 110.
 */
#include "support/SkinBar.h"

#include "orlo/OrloDLL.h"
#include "support/SkinTables.h"

bool DrawSkinBarSpan(HDC dc, const RECT& bar, int image, int from, int to) {
    const int w = bar.right - bar.left;
    const int left = bar.left + w * from / 100, right = bar.left + w * to / 100;
    if (right <= left)
        return false;
    if (HGLOBAL fill = TheSkinStateTable().Find(image, 0)) {
        RECT part{left, bar.top, right, bar.bottom};
        OrloDibDisplay(dc, &part, fill, 0, 0, 0);
    }
    if (HGLOBAL end = TheSkinStateTable().Find(image, 1)) {
        RECT edge{right - 1, bar.top, right, bar.bottom};
        OrloDibDisplay(dc, &edge, end, 0, 0, 0);
    }
    return true;
}
