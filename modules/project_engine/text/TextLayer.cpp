/*
 * Creates, frees and renders the text objects behind text layers, and keeps the one shared style
 * that new text starts from. The style lives in a single TextShadowWnd, is reached through
 * AccessStyle, and is copied into each object NewTextObject makes. RenderTextLayer turns a layer's
 * text into a mask, pairs it with a picture in the text's colour, and then merges in the shadow if
 * the object has one on. Layers hold global memory handles in 32-bit fields, where zero means
 * none.
 */
#include "project_engine/TextLayer.h"

#include "editing/DocumentOps.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"
#include "project_engine/TextDType.h"

#include <cstring>

namespace {

bool g_dtypePath = false;

void freeField(uint32_t& field) {
    if (field)
        GlobalFree(OrloHandleFromField(field));
    field = 0;
}

// Unlocks until the lock count reads zero. The count sits in the low byte of the flags, so 0x100
// rounds cover the largest count and still end the loop if unlocking has no effect.
void releaseLocks(HGLOBAL block) {
    for (int guard = 0; guard < 0x100 && (GlobalFlags(block) & GMEM_LOCKCOUNT); ++guard)
        GlobalUnlock(block);
}

int dibHeight(uint32_t field) {
    int w = 0, h = 0;
    return field && OrloDibGetSize(OrloHandleFromField(field), &w, &h) ? h : 0;
}

// Replaces the layer's picture and mask by the merge of the text over its
// shadow; false (layer as it was) when the shadow or the merge fails.
bool mergeShadow(tagLAYER* layer, const tagParamShadow& params) {
    tagLAYER shadow{};
    if (!ProcessShadow(layer, &shadow, &params))
        return false;
    // The copy keeps the layer's other settings, but its handles are cleared so that the merge
    // result does not alias the layer's own picture, mask or text.
    tagLAYER merged = *layer;
    merged.image = merged.mask = merged.text = 0;
    const bool ok = OrloLayerMergeDown(&merged, layer, &shadow, 0) == 0;
    freeField(shadow.image);
    freeField(shadow.mask);
    if (shadow.text && shadow.text != layer->text)
        OrloTextDelete(OrloHandleFromField(shadow.text));
    if (!ok)
        return false;
    if (merged.text && merged.text != layer->text)
        OrloTextDelete(OrloHandleFromField(merged.text));
    // The old picture and mask are inputs of the merge, so they can go only after it has
    // succeeded. The layer's text handle stays as it was.
    freeField(layer->image);
    freeField(layer->mask);
    layer->image = merged.image;
    layer->mask = merged.mask;
    return true;
}

}  // namespace

TextShadowWnd& TextShadowWnd::Instance() {
    static TextShadowWnd instance;
    return instance;
}

TextShadowWnd::TextShadowWnd() { ResetStyle(); }

void TextShadowWnd::ResetStyle() {
    style_ = {};
    style_.size = kOrloTextObjectSize;
    style_.pointSize = 24;
    style_.font.lfHeight = -32;
    style_.font.lfWeight = 400;
    style_.font.lfCharSet = 1;
    std::strcpy(style_.font.lfFaceName, "Arial");
    style_.color = RGB(0, 0, 254);
    style_.flags = 0x101;
    style_.shadowSoftness = 8;
    style_.shadowDarkness = 75;
    style_.shadowX = 3;
    style_.shadowY = 0;
    style_.shadowIntensity = 100;
    style_.shadowColor = 0;
    style_.shadowOn = 1;
}

// Only kGetStyle returns a pointer, and it is to the live shared style; the setters return null.
// The value's meaning depends on the operation: a number, a colour, or for kSetOffsets the address
// of two ints.
OrloTextObject* TextShadowWnd::AccessStyle(int operation, intptr_t value) {
    switch (operation) {
    case kGetStyle:
        return &style_;
    case kSetPointSize:
        // The offsets follow a new size; the same size keeps them, so that
        // repeated applies do not wear them down by rounding.
        if (style_.pointSize != int32_t(value)) {
            style_.shadowX = int32_t(value * horizontalPercent / 100);
            style_.shadowY = int32_t(value * verticalPercent / 100);
        }
        style_.pointSize = int32_t(value);
        // A negative lfHeight asks for character height rather than cell height. 24 points at 96
        // dpi gives -32.
        style_.font.lfHeight = -MulDiv(int(value), TextScreenDpiY(), 72);
        break;
    case kSetColour:
        style_.color = COLORREF(value);
        break;
    case kSetSoftness:
        style_.shadowSoftness = int32_t(value);
        break;
    case kSetOpacity: {
        style_.shadowDarkness = int32_t(value);
        // More opacity means a darker grey: 75 gives 25 * 255 / 100 = 63, and the multiplication
        // repeats that byte in all three channels as 0x3F3F3F. Values outside 0 to 100 would wrap
        // in the byte.
        const BYTE g = BYTE((100 - value) * 255 / 100);
        style_.shadowColor = COLORREF(g) * 0x010101u;
        break;
    }
    case kSetOffsets:
        if (const auto* xy = reinterpret_cast<const int*>(value)) {
            style_.shadowX = xy[0];
            style_.shadowY = xy[1];
        }
        break;
    default:
        break;
    }
    return nullptr;
}

HGLOBAL NewTextObject() {
    const OrloTextObject& style = *TextShadowWnd::Instance().AccessStyle(TextShadowWnd::kGetStyle, 0);
    HGLOBAL text = OrloTextNew(0, 0, "", style.pointSize, &style.font, style.color);
    if (!text)
        return nullptr;
    auto* o = static_cast<OrloTextObject*>(GlobalLock(text));
    if (!o) {
        OrloTextDelete(text);
        return nullptr;
    }
    if (style.shadowOn) {
        o->shadowSoftness = style.shadowSoftness;
        o->shadowDarkness = style.shadowDarkness;
        o->shadowColor = style.shadowColor;
        o->shadowX = style.shadowX;
        // The style counts y down and the object counts it up, hence the sign change;
        // ApplyTextPanelToLayer does the same.
        o->shadowY = -style.shadowY;
        o->shadowOn = 1;
    }
    // Leaves the low four bits at 1, which LoadPanelFromText shows as centred, and keeps the
    // higher flags.
    o->flags = (o->flags & ~0xEu) | 1u;
    GlobalUnlock(text);
    return text;
}

HGLOBAL CloneTextObject(HGLOBAL text) { return text ? DuplicateTextObject(text) : nullptr; }

void FreeTextObject(HGLOBAL text) {
    if (text)
        OrloTextDelete(text);
}

void FreeTextObjectLocked(HGLOBAL text) {
    if (!text)
        return;
    // The text must be unlocked, then locked once more to read its string handles. Both strings
    // lose their locks before the delete.
    releaseLocks(text);
    if (auto* o = static_cast<OrloTextObject*>(GlobalLock(text))) {
        if (o->string)
            releaseLocks(OrloHandleFromField(o->string));
        if (o->undoString)
            releaseLocks(OrloHandleFromField(o->undoString));
        GlobalUnlock(text);
    }
    OrloTextDelete(text);
}

int IsOnlyLineBreaks(const char* text) {
    if (!text)
        return 0;
    const size_t n = std::strlen(text);
    if (n == 0 || n % 2)
        return 0;
    // Walks back in pairs, so "\r\n\r\n" passes while "\n\r" fails. Empty and odd lengths were
    // turned away above.
    for (size_t i = n; i >= 2; i -= 2)
        if (text[i - 2] != '\r' || text[i - 1] != '\n')
            return 0;
    return 1;
}

int TextScreenDpiY() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

void SetTextDTypePath(bool on) { g_dtypePath = on; }
bool IsTextDTypePath() { return g_dtypePath; }

int RenderTextLayer(tagLAYER* layer, int wrapWidth) {
    if (!layer || !layer->text)
        return 0;
    HGLOBAL text = OrloHandleFromField(layer->text);
    HGLOBAL mask = nullptr;
    if (g_dtypePath) {
        if (auto* object = static_cast<OrloTextObject*>(GlobalLock(text))) {
            mask = RenderTextDType(object, wrapWidth, 0);
            GlobalUnlock(text);
        }
    } else {
        RECT place{};
        mask = OrloTextToMask(text, wrapWidth, &place);
    }
    if (!mask)
        return 0;
    // Measured now because the old picture is freed below. Everything that can return 0 comes
    // before that, so a failed render leaves the layer's picture and mask intact.
    const int oldHeight = dibHeight(layer->image);
    int w = 0, h = 0;
    OrloDibGetSize(mask, &w, &h);
    HGLOBAL picture = OrloDibNew(w, h, 24, 72, OrloTextGetColor(text));
    if (!picture) {
        GlobalFree(mask);
        return 0;
    }
    freeField(layer->image);
    freeField(layer->mask);
    layer->image = OrloFieldFromHandle(picture);
    layer->mask = OrloFieldFromHandle(mask);

    COLORREF grey = 0;
    int softness = 0, darkness = 0, dx = 0, dy = 0, reserved = 0, on = 0;
    OrloTextGetShadow(text, &grey, &softness, &darkness, &dx, &dy, &reserved, &on);
    if (on) {
        layer->visible = 1;
        layer->opacity = 100;
        // Both the object and the shadow maker count y up the page.
        const tagParamShadow params{dx, dy, int32_t(grey), softness, darkness, darkness};
        // A failed merge is not a failed render: the layer keeps its plain text picture and the
        // result is still 1.
        mergeShadow(layer, params);
    }
    // Keeps y plus height constant when the height changes. Going from 40 to 60 rows lowers y by
    // 20. The height is read again because the shadow merge may have replaced the picture.
    layer->y += oldHeight - dibHeight(layer->image);
    return 1;
}
