// Making text layers and rendering them from their text objects.
#include "editing/text/TextLayers.h"

#include "EngineInternal.h"
#include "editing/CanvasIds.h"
#include "editing/LayerOps.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"
#include "support/DibUtils.h"
#include "support/Paths.h"

#include <cstring>

using editing_detail::DocLock;
using editing_detail::fieldOf;
using editing_detail::handleOf;

namespace {

// Plain text gets its first type from InsertLayerAt, and makeFill changes it to the second for a
// gradient or a texture. Both kinds carry a text object, so the checks here accept either.
bool isText(const tagLAYER& l) { return l.type == ORLO_LAYER_TEXT || l.type == ORLO_LAYER_LIVETEXT; }

// Zeroing the field after the free makes a second call on it harmless and keeps the record from
// holding a dead handle.
void freeField(uint32_t& field) {
    if (field)
        GlobalFree(handleOf(field));
    field = 0;
}

// A null handle, or one that cannot be locked, gives 0 x 0 rather than an error.
SIZE sizeOf(HGLOBAL dib) {
    SIZE s{0, 0};
    if (auto* h = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr) {
        s = {h->biWidth, h->biHeight};
        GlobalUnlock(dib);
    }
    return s;
}

// New bitmaps are made at 8 bits only for an 8-bit document; a depth of 32, for instance, gives
// 24.
int depthOf(const LayeredImage& doc) { return doc.depth == 8 ? 8 : 24; }

// Asks the canvas for the anchor under its centre.
void requestAnchor() {
    // SendMessageA returns only after the window has handled the message, so callers read the
    // style's anchor straight afterwards. With no window set, the anchor stays as it was.
    if (HWND w = GetTextStyle().notifyWindow)
        SendMessageA(w, canvas_ids::kMsgTextAnchor, 0, 0);
}

// A text object at the style's anchor with the style's font and shadow.
HGLOBAL newTextObject(int imageWidth) {
    const TextStyle& s = GetTextStyle();
    // The object starts with an empty string. Whoever calls this owns it until InsertTextLayer
    // succeeds, and must delete it if that fails.
    HGLOBAL text = OrloTextNew(s.anchorX, s.anchorY, "", s.pointSize, &s.font, s.colour);
    if (!text)
        return nullptr;
    // Lines may run from the anchor to the right edge: in an image 800 wide with the anchor at
    // 200, the wrapping width is 600.
    OrloTextSetWrappingWidth(text, imageWidth - s.anchorX);
    OrloTextSetSmoothEdge(text, s.smooth);
    OrloTextSetWrapping(text, s.wrapping);
    // The style's vertical shadow offset has the opposite sign to the text object's, so a style
    // value of 5 is stored as -5.
    if (s.shadowOn)
        OrloTextSetShadow(text, TextShadowColour(s.shadowDarkness), s.shadowBlur, s.shadowDarkness, s.shadowX,
                          -s.shadowY, s.shadowIntensity, s.shadowOn);
    return text;
}

// The fill of the text's w x h: the style's gradient, its texture or the
// solid text colour. Sets the layer's type to match; null when the texture
// is missing or memory runs out.
HGLOBAL makeFill(const LayeredImage& doc, tagLAYER& layer, int w, int h, COLORREF colour) {
    const TextStyle& s = GetTextStyle();
    if (s.fillKind == kTextFillTexture) {
        char path[MAX_PATH * 2];
        // A folder set in the style wins; an empty one falls back to the default folder.
        wsprintfA(path, "%s\\%s", s.textureFolder[0] ? s.textureFolder : DefaultTextureFolder(), s.textureName);
        OFSTRUCT of{};
        // An empty name is tested first, since the path would then end at the folder itself.
        // OF_EXIST only tests that the file is there and leaves no handle open. Returning here
        // leaves the layer's type as it was.
        if (!s.textureName[0] || OpenFile(path, &of, OF_EXIST) == HFILE_ERROR)
            return nullptr;
        HGLOBAL texture = OrloOpenFile(path, 0, 0);
        if (!texture)
            return nullptr;
        // The picture is tiled over text larger than it.
        const RECT r{0, 0, w, h};
        HGLOBAL fill = TiledDibCropShifted(texture, &r);
        GlobalFree(texture);
        if (fill)
            layer.type = ORLO_LAYER_LIVETEXT;
        return fill;
    }
    HGLOBAL solid = OrloDibNew(w, h, depthOf(doc), doc.resX, colour);
    // This also passes on a null from OrloDibNew. For a gradient the solid bitmap is only the base
    // that sets size, depth and resolution, and it is freed once the gradient has been made from
    // it.
    if (s.fillKind != kTextFillGradient || !solid)
        return solid;
    HGLOBAL fill = MakeTextGradient(solid, s.gradientDirection, s.gradient1, s.gradient2);
    GlobalFree(solid);
    if (fill)
        layer.type = ORLO_LAYER_LIVETEXT;
    return fill;
}

// Merges the text over its drop shadow when the text object has one on.
void addShadow(tagLAYER& layer) {
    HGLOBAL text = handleOf(layer.text);
    COLORREF colour = 0;
    int blur = 0, darkness = 0, dx = 0, dy = 0, intensity = 0, on = 0;
    OrloTextGetShadow(text, &colour, &blur, &darkness, &dx, &dy, &intensity, &on);
    if (!on)
        return;
    // The shadow and the merge run at opacity 100 with imageOnly set. This copy brings the layer's
    // own values back afterwards, whether or not the merge worked.
    const tagLAYER saved = layer;
    layer.opacity = 100;
    layer.imageOnly = 1;
    // Both the text object's offsets and the shadow maker's count up the page.
    tagParamShadow params{dx, dy, static_cast<int32_t>(colour), blur, darkness, intensity};
    tagLAYER shadow{};
    tagLAYER merged = layer;
    // The copied record must not share handles with the layer, or two records would own the same
    // image, mask and text.
    merged.image = merged.mask = merged.text = 0;
    bool built = false;
    if (ProcessShadow(&layer, &shadow, &params)) {
        shadow.text = 0;
        // The merge reports success with 0. The shadow's own image and mask are only needed up to
        // this point.
        built = OrloLayerMergeDown(&merged, &layer, &shadow, 0) == 0;
        freeField(shadow.image);
        freeField(shadow.mask);
    }
    layer = saved;
    if (!built)
        return;
    // The unshadowed pair is given up only now that the merged one exists; after a failure the
    // layer keeps it. The position comes from the merged record because the shadow can change the
    // bounds. The text handle stays, so the layer can still be rendered again.
    freeField(layer.image);
    freeField(layer.mask);
    layer.image = merged.image;
    layer.mask = merged.mask;
    layer.x = merged.x;
    layer.y = merged.y;
}

// Result of the last rendering by RefreshActiveTextLayer: 0 when its mask or fill could not be
// made, 1 after a success. Calls that find no text layer leave it alone, and so does
// RenderActiveTextLayerFill.
int g_rendered = 1;

}  // namespace

// Works on a bitmap the caller keeps and must free; makeFill does so right after the call.
HGLOBAL MakeTextGradient(HGLOBAL dib, int direction, COLORREF first, COLORREF second) {
    SIZE size = sizeOf(dib);
    const int w = size.cx, h = size.cy;
    // Direction 0, and any value outside 1 to 3, runs from the right edge to the left at half
    // height. For 100 x 40 that is (100, 20) to (0, 20).
    POINT from{w, h / 2}, to{0, h / 2};
    switch (direction) {
    case 1: from = {w / 2, 0}, to = {w / 2, h}; break;
    case 2: from = {w, h}, to = {0, 0}; break;
    // For 100 x 40 this is (100, 0) to (0, 40), which the flip below turns into (100, 40) to (0,
    // 0).
    case 3: from = {w, 0}, to = {0, h}; break;
    default: break;
    }
    // The direction's points are image points (top-down); the gradient maker
    // counts rows from the bottom.
    from.y = h - from.y;
    to.y = h - to.y;
    return ProcessGradientFill(dib, from, to, 1, 1, 0, 1, 5, first, second);
}

// The path is built on the first call and kept in a static buffer, so the pointer stays valid and
// callers must not free it.
const char* DefaultTextureFolder() {
    static char folder[MAX_PATH * 2] = "";
    if (!folder[0]) {
        char app[MAX_PATH] = "";
        GetAppFolder(app);
        const size_t n = std::strlen(app);
        wsprintfA(folder, "%s%sContents\\Create\\Texture", app, n && app[n - 1] == '\\' ? "" : "\\");
    }
    return folder;
}

int TextRenderSucceeded() { return g_rendered; }
void ResetTextRenderResult() { g_rendered = 1; }

// The handle still belongs to the layer, so the caller may change the object but must not free it.
// The result is null when the active layer is not text.
HGLOBAL GetActiveTextObject(HGLOBAL image) {
    DocLock doc(image);
    tagLAYER* l = doc.layer(doc ? doc->activeLayer : -1);
    return l && isText(*l) && l->text ? handleOf(l->text) : nullptr;
}

void ClearImageSelection(HGLOBAL image) {
    DocLock doc(image);
    if (!doc)
        return;
    doc->selectionLayer = -1;
    doc->selectionKind = 0;
    doc->selectionRect = {};
    freeField(doc->selectionMask);
}

// On success the layer record holds all three handles. On any other result they remain the
// caller's, which is why InsertTextLayer frees its bitmap and mask then. The new layer becomes the
// active one.
int InsertLayerAt(HGLOBAL image, int index, HGLOBAL bitmap, HGLOBAL mask, HGLOBAL text, int x, int y) {
    if (!image || !bitmap || index < 0)
        return -1;
    const int done = InsertLayer(image, bitmap, mask, index);
    if (done != kInsertDone)
        return done;
    DocLock doc(image);
    // An index past the end is brought back to the last layer: with 3 layers after the insertion,
    // index 9 means layer 2.
    const int at = std::min(index, doc.count() - 1);
    tagLAYER& slot = doc->layers[at];
    slot.text = fieldOf(text);
    slot.x = x;
    slot.y = y;
    slot.type = text ? ORLO_LAYER_TEXT : ORLO_LAYER_BITMAP;
    doc->activeLayer = at;
    return 0;
}

// Returns 0, or -1 when the text, document or mask is unavailable, -2 at the layer limit, -3
// without a bitmap and -4 when the insertion fails. The text stays the caller's on every failure.
int InsertTextLayer(HGLOBAL image, HGLOBAL text) {
    auto* object = text ? static_cast<OrloTextObject*>(GlobalLock(text)) : nullptr;
    if (!object)
        return -1;
    // The alignment has to be in the flags before OrloTextToMask draws the text.
    object->flags = TextAlignmentFlags(object->flags, GetTextStyle().alignment);
    GlobalUnlock(text);
    int height = 0, layers = 0, depth = 24, res = 0;
    {
        DocLock doc(image);
        if (!doc)
            return -1;
        height = doc->height;
        layers = doc->layerCount;
        depth = depthOf(*doc);
        res = doc->resX;
    }
    RECT place{};
    HGLOBAL mask = OrloTextToMask(text, height, &place);
    if (!mask)
        return -1;
    if (layers >= kTextLayerLimit) {
        GlobalFree(mask);
        return -2;
    }
    const SIZE size = sizeOf(mask);
    object = static_cast<OrloTextObject*>(GlobalLock(text));
    const int left = static_cast<int>(object->x + object->offsetX);
    // This counts down from the top of the page, while the layer's y counts up. In a document 600
    // high, a top of 100 and a mask 40 high give y = 600 - 100 - 40 = 460.
    const int top = static_cast<int>(object->y + object->offsetY);
    const COLORREF colour = object->color;
    GlobalUnlock(text);
    // The bitmap is one flat colour; the letter shapes come from the mask.
    HGLOBAL bitmap = OrloDibNew(size.cx, size.cy, depth, res, colour);
    if (!bitmap) {
        GlobalFree(mask);
        return -3;
    }
    // The selection stores a layer index, which the insertion at 0 would leave pointing at a
    // different layer.
    ClearImageSelection(image);
    // Layer positions count from the document's bottom.
    if (InsertLayerAt(image, 0, bitmap, mask, text, left, height - top - size.cy) != 0) {
        GlobalFree(bitmap);
        GlobalFree(mask);
        return -4;
    }
    DocLock doc(image);
    doc->layers[0].imageOnly = 1;
    return 0;
}

int CreateTextLayer(HGLOBAL image) {
    int layers = 0, width = 0, height = 0;
    {
        DocLock doc(image);
        if (!doc)
            return -3;
        layers = doc->layerCount;
        width = doc->width;
        height = doc->height;
    }
    if (layers >= kTextLayerLimit) {
        // An index of -1 means the active layer, so at the limit the style shows what is selected
        // instead of a new text.
        LoadTextStyleFromLayer(image, -1);
        return -1;
    }
    requestAnchor();
    TextStyle& s = GetTextStyle();
    // The flipped value is written back to the style, where newTextObject reads it. In an image
    // 400 high, 100 becomes 300, and flipping again would undo it, so this runs once for each
    // anchor received.
    s.anchorY = height - s.anchorY;
    HGLOBAL text = newTextObject(width);
    if (!text)
        return -2;
    if (InsertTextLayer(image, text) != 0) {
        OrloTextDelete(text);
        return -3;
    }
    return 0;
}

// Returns 0 without a document, 1 when the active layer is already text, 2 when a layer was made
// and -1 at the limit or on failure. An anchorX of -1 means that no point was given.
int CreateOrSelectTextLayer(HGLOBAL image, int anchorX, int anchorY) {
    TextStyle& s = GetTextStyle();
    int layers = 0, width = 0;
    {
        DocLock doc(image);
        if (!doc)
            return 0;
        tagLAYER* l = doc.layer(doc->activeLayer);
        if (l && isText(*l)) {
            if (anchorX == -1) {
                s.anchorX = l->x;
                // Reverses the placing in InsertTextLayer: with a height of 600, y 460 and a mask
                // 40 high, the anchor is 100 from the top.
                s.anchorY = doc->height - l->y - sizeOf(handleOf(l->mask)).cy;
            }
            return 1;
        }
        layers = doc->layerCount;
        width = doc->width;
    }
    if (layers >= kTextLayerLimit) {
        LoadTextStyleFromLayer(image, -1);
        return -1;
    }
    if (anchorX == -1) {
        requestAnchor();
    } else {
        s.anchorX = anchorX;
        s.anchorY = anchorY;
    }
    HGLOBAL text = newTextObject(width);
    if (!text)
        return -1;
    ClearImageSelection(image);
    if (InsertTextLayer(image, text) != 0) {
        OrloTextDelete(text);
        return -1;
    }
    DocLock doc(image);
    // InsertLayerAt made the new layer active, so this is its name. The fill options are kept
    // behind it and LoadTextFillFromName reads them back.
    SaveTextFillInName(doc->layers[doc->activeLayer].name);
    return 2;
}

int RefreshActiveTextLayer(HGLOBAL image, OldBitmaps old) {
    DocLock doc(image);
    tagLAYER* layer = doc.layer(doc ? doc->activeLayer : -1);
    if (!layer || !isText(*layer) || !layer->text)
        return -1;
    HGLOBAL text = handleOf(layer->text);
    RECT place{};
    HGLOBAL mask = OrloTextToMask(text, doc->height, &place);
    // Only the flag changes here; the layer still shows its previous rendering.
    if (!mask) {
        g_rendered = 0;
        return -1;
    }
    const SIZE size = sizeOf(mask);
    auto* object = static_cast<OrloTextObject*>(GlobalLock(text));
    int x = static_cast<int>(object->x + object->offsetX);
    int bottom = static_cast<int>(object->y + object->offsetY) + size.cy;
    const COLORREF colour = object->color;
    GlobalUnlock(text);
    // Text moved off the page comes back far enough to be picked again.
    if (x + size.cx < 1)
        x = 20 - size.cx;
    // A bottom edge of -5, for example, becomes 20, which leaves up to 20 rows on the page. In the
    // same way, text 100 wide at x -150 moves to -80 and shows 20 columns.
    if (bottom < 1)
        bottom = 20;
    // Made before the old bitmaps are touched, so a missing texture leaves the layer with a
    // complete image and mask.
    HGLOBAL fill = makeFill(*doc, *layer, size.cx, size.cy, colour);
    if (!fill) {
        GlobalFree(mask);
        g_rendered = 0;
        return -1;
    }
    layer->x = x;
    layer->y = doc->height - bottom;
    // With any other choice the old handles are overwritten without being freed, so the caller
    // must already hold them.
    if (old == OldBitmaps::Free) {
        freeField(layer->image);
        freeField(layer->mask);
    }
    layer->image = fieldOf(fill);
    layer->mask = fieldOf(mask);
    // Has to follow the new image, mask and position, because it merges from them and may replace
    // all of them.
    addShadow(*layer);
    g_rendered = 1;
    return 0;
}

// Unlike RefreshActiveTextLayer, this leaves the layer's position and type alone and reports no
// failure; the previous image simply stays.
void RenderActiveTextLayerFill(HGLOBAL image) {
    DocLock doc(image);
    tagLAYER* layer = doc.layer(doc ? doc->activeLayer : -1);
    if (!layer || !isText(*layer) || !layer->text)
        return;
    HGLOBAL text = handleOf(layer->text);
    RECT place{};
    HGLOBAL mask = OrloTextToMask(text, doc->height, &place);
    if (!mask)
        return;
    const SIZE size = sizeOf(mask);
    const COLORREF colour = OrloTextGetColor(text);
    // A plain layer stays plain whatever the style's fill says.
    HGLOBAL fill = nullptr;
    if (layer->type == ORLO_LAYER_TEXT || GetTextStyle().fillKind == kTextFillSolid) {
        fill = OrloDibNew(size.cx, size.cy, depthOf(*doc), doc->resX, colour);
    } else {
        // makeFill may write the type, so it is put back after the call.
        const int type = layer->type;
        fill = makeFill(*doc, *layer, size.cx, size.cy, colour);
        layer->type = type;
    }
    if (!fill) {
        GlobalFree(mask);
        return;
    }
    freeField(layer->image);
    freeField(layer->mask);
    layer->image = fieldOf(fill);
    layer->mask = fieldOf(mask);
    // The layer keeps its place: taking the merged one at every rendering
    // would move it by the shadow's margin each time.
    const int x = layer->x, y = layer->y;
    addShadow(*layer);
    layer->x = x;
    layer->y = y;
}

void LoadTextStyleFromLayer(HGLOBAL image, int index) {
    TextStyle& s = GetTextStyle();
    DocLock doc(image);
    if (!doc) {
        s.anchorX = -1;
        s.anchorY = 0;
        return;
    }
    // Any index outside the layer range selects the active layer, which is what callers passing -1
    // rely on.
    tagLAYER* l = doc.layer(index >= 0 && index < kOrloMaxLayers ? index : doc->activeLayer);
    // Without a panel the style is left untouched; only the missing document above resets the
    // anchor regardless.
    if (!s.panel)
        return;
    if (!l || !isText(*l) || !l->text) {
        s.anchorX = -1;
        s.anchorY = 0;
        s.shadowOn = 0;
        return;
    }
    HGLOBAL text = handleOf(l->text);
    SetTextStyleColor(OrloTextGetColor(text));
    int on = 0;
    // Only the switch is asked for, so the style keeps its own shadow colour settings, blur and
    // offsets.
    OrloTextGetShadow(text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &on);
    s.shadowOn = on;
    s.pointSize = OrloTextGetPointSize(text);
    // The font record is replaced, but faceName, bold and italic are not. BuildTextStyleFont works
    // from those three and would overwrite this font.
    OrloTextGetFont(text, &s.font);
    s.smooth = OrloTextGetSmoothEdge(text);
    s.wrapping = OrloTextGetWrapping(text);
}
