/*
 * Builds a layered page image in memory from a list of slots and can save it to a file. Layers are
 * filled from the top of the stack down, with a running count that becomes the page's layer count,
 * and the background goes in last. The picture and mask handles belong to the page image.
 */
#include "LayoutFixture.h"

#include "orlo/OrloDLL.h"

#include <cstdio>
#include <cstring>

namespace layout_fixture {

namespace {

void setLayer(tagLAYER& l, const char* name, HGLOBAL image, HGLOBAL mask, int x, int y, int type) {
    l = tagLAYER{};
    l.image = OrloFieldFromHandle(image);
    l.mask = OrloFieldFromHandle(mask);
    l.x = x;
    l.y = y;
    std::snprintf(l.name, sizeof l.name, "%s", name);
    l.visible = 1;
    l.opacity = 100;
    l.type = type;
}

}  // namespace

HGLOBAL MakeLayoutImage(const LayoutPage& layout) {
    HGLOBAL page = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    auto* image = page ? static_cast<LayeredImage*>(GlobalLock(page)) : nullptr;
    if (!image)
        return page;
    image->headerSize = 40;
    image->width = layout.width;
    image->height = layout.height;
    image->depth = 24;
    image->resX = image->resY = 2835;
    int n = 0;
    // A slot takes up to three layers and the background one more, so slots that would leave no
    // room are dropped.
    for (std::size_t i = 0; i < layout.slots.size() && n + 4 <= kOrloMaxLayers; ++i) {
        const RECT& r = layout.slots[i].rect;
        const int w = r.right - r.left, h = r.bottom - r.top;
        // Slots are measured from the top, layers from the bottom: on a page 300 high, a slot
        // ending at 205 gets y 95.
        const int y = layout.height - r.bottom;
        char name[64];
        if (layout.slots[i].caption) {
            std::snprintf(name, sizeof name, "Caption-%d", int(i + 1));
            // The strip is 24 high and starts 30 below the photo's lower edge, which leaves a gap
            // of 6. It starts out hidden.
            setLayer(image->layers[n++], name, OrloDibNew(w, 24, 24, 0, RGB(255, 255, 255)),
                     OrloDibNew(w, 24, 8, 0, 0xFFFFFF), r.left, y - 30, 0);
            image->layers[n - 1].visible = 0;
        }
        std::snprintf(name, sizeof name, "Mask-%d", int(i + 1));
        setLayer(image->layers[n++], name, OrloDibNew(w, h, 24, 0, RGB(255, 255, 255)),
                 OrloDibNew(w, h, 8, 0, 0xFFFFFF), r.left, y, ORLO_LAYER_MASKSHAPE);
        std::snprintf(name, sizeof name, "My Photo-%d", int(i + 1));
        setLayer(image->layers[n++], name, OrloDibNew(w, h, 24, 0, RGB(160, 160, 160)),
                 OrloDibNew(w, h, 8, 0, 0xFFFFFF), r.left, y, 0);
    }
    setLayer(image->layers[n++], "background", OrloDibNew(layout.width, layout.height, 24, 0, layout.background),
             OrloDibNew(layout.width, layout.height, 8, 0, 0xFFFFFF), 0, 0, 0);
    image->layerCount = n;
    GlobalUnlock(page);
    return page;
}

bool WriteLayoutPage(const char* path, const LayoutPage& layout) {
    HGLOBAL page = MakeLayoutImage(layout);
    if (!page)
        return false;
    const bool ok = OrloSaveFileAsImage(page, path, ORLO_FMT_BY_EXTENSION, nullptr) != 0;
    // The page is freed whether or not the save succeeded.
    OrloImageDelete(page);
    return ok;
}

LayoutPage TwoSlotLayout(int width, int height) {
    LayoutPage page;
    page.width = width;
    page.height = height;
    // For 400 by 300 the margin is 25, the gap 20 and each slot 165 by 180. The second slot runs
    // from 210 to 375, which leaves the same margin on the right.
    const int margin = width / 16, gap = width / 20;
    const int w = (width - 2 * margin - gap) / 2, h = height * 3 / 5;
    page.slots.push_back({RECT{margin, margin, margin + w, margin + h}, true});
    page.slots.push_back({RECT{margin + w + gap, margin, margin + 2 * w + gap, margin + h}, true});
    return page;
}

}  // namespace layout_fixture
