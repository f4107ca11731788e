/*
 * Reaches the project's skin elements and buttons by number. UseProjectSkinTables has to run
 * first: element() finds nothing while other tables are active, and the element functions then
 * return null or 0 or leave their output alone. The drawing functions pass an element's image pair
 * and stretch margins to the nine-grid compositing, while the button functions ask the shared
 * image table.
 */
#include "project_engine/SkinElements.h"

#include "project_engine/DibCompositing.h"
#include "project_engine/ProjectSkinTables.h"
#include "support/SkinTables.h"

namespace {

const SkinPartRow* element(int n) {
    const SkinModuleTables* t = GetSkinModuleTables();
    // Element numbers mean something only in this module's table; without the pointer comparison,
    // n would pick a row of another module.
    if (!t || t->buttonParts != ProjectModuleSkinTables().buttonParts || n < 0 || n >= t->buttonPartCount)
        return nullptr;
    return &t->buttonParts[n];
}

}  // namespace

void UseProjectSkinTables() { SetSkinModuleTables(&ProjectModuleSkinTables()); }

// For an unknown element out is not written, so the caller should preset it.
void GetSkinInnerRect(RECT* out, const RECT* rect, int n) {
    if (element(n))
        TheSkinButtonLayout().GetContentRect(out, rect, n);
}

ImagePair* GetSkinElementSize(int* width, int* height, int n) {
    if (!element(n))
        return nullptr;
    TheSkinButtonLayout().GetImageSize(width, height, n);
    return GetSkinElementImage(n);
}

ImagePair* GetSkinElementImage(int n) { return element(n) ? TheSkinButtonLayout().GetPartPair(n) : nullptr; }

HGLOBAL DrawSkinElement(HGLOBAL base, const RECT* rect, int n) {
    const SkinPartRow* e = element(n);
    ImagePair* pair = e ? GetSkinElementImage(n) : nullptr;
    return pair ? DibComposeNineGrid(base, pair, rect, e->stretch) : nullptr;
}

HGLOBAL DrawSkinElementInPlace(HGLOBAL dib, const RECT* rect, int n) {
    const SkinPartRow* e = element(n);
    ImagePair* pair = e ? GetSkinElementImage(n) : nullptr;
    return pair ? DibStretchPairNineGrid(dib, pair, rect, e->stretch) : nullptr;
}

int ResizeSkinElement(ImagePair* out, int n, const SIZE* size) {
    const SkinPartRow* e = element(n);
    ImagePair* pair = e ? GetSkinElementImage(n) : nullptr;
    if (!pair || !out)
        return 0;
    out->image = DibResizeNineGrid(pair->image, size, e->stretch);
    out->mask = out->image ? DibResizeNineGrid(pair->mask, size, e->stretch) : nullptr;
    // Both halves or neither: a half-made pair is released. Handles already in out are
    // overwritten, not freed.
    if (!out->mask) {
        FreeImagePair(out);
        return 0;
    }
    return 1;
}

int LoadSkinButtonImages() { return TheSkinImageTable().LoadAll(); }

ImagePair* GetSkinButtonImage(int id, int state) {
    if (id < 0 || id >= kProjectSkinImageCount + kProjectSkinButtonCount)
        return nullptr;
    return TheSkinImageTable().Find(id, state);
}

SIZE MeasureSkinButton(int id, int minWidth, int minHeight) {
    // Only the composite buttons, ids 45 to 48, are measured; plain images give {0, 0}.
    if (id < kProjectSkinImageCount || id >= kProjectSkinImageCount + kProjectSkinButtonCount)
        return {0, 0};
    return TheSkinImageTable().MeasureButton(id, minWidth, minHeight);
}
