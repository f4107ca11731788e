// Fill and drop shadow of text layers, their preview images, and the box blur.
#include "editing/text/TextEffects.h"

#include "EngineInternal.h"
#include "editing/LayerOps.h"
#include "editing/UndoManager.h"
#include "support/Dib.h"
#include "support/DibUtils.h"
#include "support/Paths.h"
#include "support/SkinTables.h"

#include <cmath>
#include <cstring>
#include <vector>

using editing_detail::fieldOf;
using editing_detail::handleOf;

namespace {

constexpr COLORREF kPreviewBackground = 0xE7E1DE;
constexpr int kSampleMaskImage = 19;  // the skin's sample glyph (state table)
// Offset of the sample layer inside the fill preview, used for x and y alike.
constexpr int kFillSampleAt = 10;

bool isText(const tagLAYER& l) { return l.type == ORLO_LAYER_TEXT || l.type == ORLO_LAYER_LIVETEXT; }

// Clearing the caller's variable makes a second call harmless and lets it be used on handles that
// were never made.
void freeHandle(HGLOBAL& h) {
    if (h)
        GlobalFree(h);
    h = nullptr;
}

// OF_EXIST opens the file and closes it at once, so no handle is left to release. A null or empty
// path counts as missing.
bool fileExists(const char* path) {
    OFSTRUCT of{};
    return path && *path && OpenFile(path, &of, OF_EXIST) != HFILE_ERROR;
}

HGLOBAL whiteSquare(int size) { return CreateFilledDib(size, size, RGB(255, 255, 255), 1); }

// The sample glyph's coverage at size x size: the skin's picture when it has
// an 8-bit one, else the letter "A" drawn at that size, else a white square.
HGLOBAL sampleMask(int size) {
    // The skin keeps its own picture: the caller gets a duplicate or a resampled copy and must
    // free it. If resampling fails, the letter is drawn instead.
    if (HGLOBAL skin = TheSkinStateTable().Find(kSampleMaskImage, 0)) {
        DibView v(skin);
        if (v.depth(8)) {
            if (v.width == size && v.height == size)
                return OrloDibDuplicate(skin);
            if (HGLOBAL scaled = ResampleDib(skin, size, size))
                return scaled;
        }
    }
    LOGFONTA font{};
    // A negative height asks for the character height rather than the cell height, so the letter
    // itself is about as tall as the square.
    font.lfHeight = -size;
    font.lfWeight = FW_BOLD;
    std::strcpy(font.lfFaceName, "Arial");
    HGLOBAL mask = CreateFilledDib(size, size, 0, 1);
    HGLOBAL text = mask ? OrloTextNew(0, 0, "A", size, &font, RGB(255, 255, 255)) : nullptr;
    RECT place{};
    HGLOBAL glyph = text ? OrloTextToMask(text, size, &place) : nullptr;
    if (text)
        OrloTextDelete(text);
    if (glyph) {
        DibView src(glyph), dst(mask);
        if (src.depth(8) && dst.depth(8)) {
            // Centres the glyph. The offsets turn negative when it is larger than the square, and
            // the range tests below crop it: at size 40 a glyph 46 high gives oy = -3, so its rows
            // 0 to 2 and 43 to 45 are skipped.
            const int ox = (size - src.width) / 2, oy = (size - src.height) / 2;
            for (int y = 0; y < src.height; ++y) {
                const int ty = y + oy;
                if (ty < 0 || ty >= size)
                    continue;
                for (int x = 0; x < src.width; ++x) {
                    const int tx = x + ox;
                    if (tx >= 0 && tx < size)
                        dst.rowFromTop(ty)[tx] = src.rowFromTop(y)[x];
                }
            }
        }
        GlobalFree(glyph);
        return mask;
    }
    // Reached when the mask, the text object or its rendering failed. The black square would show
    // nothing, so it is replaced by full coverage.
    freeHandle(mask);
    return whiteSquare(size);
}

// A three- or two-layer preview document of w x h pixels, 24 bits, no layers.
HGLOBAL newPreviewDocument(int w, int h) {
    HGLOBAL doc = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    if (!doc)
        return nullptr;
    // GMEM_ZEROINIT leaves the fields not set here at zero, which is what makes the document start
    // without layers.
    auto* d = static_cast<LayeredImage*>(GlobalLock(doc));
    d->headerSize = 40;
    d->width = w;
    d->height = h;
    d->depth = 24;
    d->resX = d->resY = 3780;
    d->selectionLayer = -1;
    GlobalUnlock(doc);
    return doc;
}

// Inserts at index 0; the bitmaps are freed when the document refuses them.
bool insertTop(HGLOBAL doc, HGLOBAL image, HGLOBAL mask) {
    // Callers give up both handles whatever the result, so they must not free them afterwards. A
    // null image is a refusal too, and its mask is still freed.
    if (!image || InsertLayer(doc, image, mask, 0) != kInsertDone) {
        if (image)
            GlobalFree(image);
        if (mask)
            GlobalFree(mask);
        return false;
    }
    return true;
}

// The result points into the given path and lives only as long as it does. A path without a
// separator comes back whole, and one ending in a separator gives an empty name.
const char* fileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

// A text object of the same content: the 176 bytes, a string block of its own.
HGLOBAL duplicateText(HGLOBAL text) {
    const int bytes = OrloTextGetSize(text);
    std::string string(static_cast<size_t>(std::max(bytes, 1)), '\0');
    OrloTextGetString(text, string.data(), bytes);
    auto* from = static_cast<OrloTextObject*>(GlobalLock(text));
    if (!from)
        return nullptr;
    HGLOBAL copy = OrloTextNew(from->x, from->y, string.c_str(), from->pointSize, &from->font, from->color);
    if (auto* to = copy ? static_cast<OrloTextObject*>(GlobalLock(copy)) : nullptr) {
        // The copy's own string block and capacity are saved across the memcpy, which overwrites
        // them with the source's. Otherwise both objects would refer to one block, and deleting
        // one would leave the other with a dead handle.
        const uint32_t block = to->string;
        const int32_t capacity = to->stringCapacity;
        // Brings over what OrloTextNew has no arguments for, such as the shadow, the flags and the
        // transform.
        std::memcpy(to, from, sizeof(OrloTextObject));
        to->string = block;
        to->stringCapacity = capacity;
        // The undo string belongs to the source object, so the copy starts without one.
        to->undoString = 0;
        GlobalUnlock(copy);
    }
    GlobalUnlock(text);
    return copy;
}

}  // namespace

// ---- fill ----

TextFillSettings& GetTextFillSettings() {
    static TextFillSettings settings;
    return settings;
}

TextFillSettings& GetTextFillBackup() {
    static TextFillSettings backup;
    return backup;
}

// The backup is one level deep: a second call overwrites the first, and restoring leaves it in
// place. Copying by memcpy requires TextFillSettings to stay free of members that own memory.
void BackUpTextFill() { std::memcpy(&GetTextFillBackup(), &GetTextFillSettings(), sizeof(TextFillSettings)); }
void RestoreTextFill() { std::memcpy(&GetTextFillSettings(), &GetTextFillBackup(), sizeof(TextFillSettings)); }

// Directions without a case run from the middle of the right edge to the middle of the left. For
// 200 x 100 that is (200,50) to (0,50), while kFillDown gives (100,0) to (100,100).
void GradientPoints(int direction, int w, int h, POINT* from, POINT* to) {
    POINT a{w, h / 2}, b{0, h / 2};
    switch (direction) {
    case kFillDown: a = {w / 2, 0}, b = {w / 2, h}; break;
    case kFillTopRight: a = {w, h}, b = {0, 0}; break;
    case kFillBottomRight: a = {w, 0}, b = {0, h}; break;
    default: break;
    }
    *from = a;
    *to = b;
}

// The caller owns the returned bitmap. Null means an empty size, a missing or unreadable texture,
// or a failed allocation. The colour argument matters only for a plain fill.
HGLOBAL RenderFillSwatch(COLORREF colour, int w, int h) {
    const TextFillSettings& s = GetTextFillSettings();
    if (w <= 0 || h <= 0)
        return nullptr;
    if (s.kind == kTextFillTexture) {
        if (!fileExists(s.texturePath))
            return nullptr;
        HGLOBAL picture = OrloOpenFile(s.texturePath, 0, 0);
        if (!picture)
            return nullptr;
        const RECT r{0, 0, w, h};
        HGLOBAL tiled = TiledDibCropShifted(picture, &r);
        GlobalFree(picture);
        return tiled;
    }
    if (s.kind == kTextFillGradient) {
        // The white bitmap serves only as the input of MakeTextGradient and is released whether or
        // not the gradient was made.
        HGLOBAL white = OrloDibNew(w, h, 24, 3780, RGB(255, 255, 255));
        HGLOBAL gradient = white ? MakeTextGradient(white, s.direction, s.first, s.second) : nullptr;
        freeHandle(white);
        return gradient;
    }
    return OrloDibNew(w, h, 24, 3780, colour);
}

void TextStyleFromFill(const TextFillSettings& settings) {
    TextStyle& style = GetTextStyle();
    style.fillKind = settings.kind;
    style.gradientDirection = settings.direction;
    style.gradient1 = settings.first;
    style.gradient2 = settings.second;
    if (settings.kind == kTextFillTexture) {
        const char* name = fileNameOf(settings.texturePath);
        // For "C:\tex\wood.bmp" the name starts at 7, so 6 characters are kept and the folder is
        // "C:\tex". A bare "wood.bmp" gives 0, and the test below keeps the unsigned subtraction
        // from wrapping round.
        const size_t folder = static_cast<size_t>(name - settings.texturePath);
        const size_t keep = folder > 0 ? folder - 1 : 0;  // without the separator
        // A folder too long for the style's buffer is cut to fit, and the terminator is written
        // separately because memcpy adds none.
        std::memcpy(style.textureFolder, settings.texturePath, std::min(keep, sizeof style.textureFolder - 1));
        style.textureFolder[std::min(keep, sizeof style.textureFolder - 1)] = 0;
        lstrcpynA(style.textureName, name, sizeof style.textureName);
    }
}

namespace {

// The settings' fill made the layer's: style, options after the name and
// type. False when there is nothing to apply.
bool takeFill(tagLAYER& layer) {
    // Both refusals come before any change, so a false result leaves the layer and the style as
    // they were.
    const TextFillSettings& s = GetTextFillSettings();
    if (s.kind == kTextFillSolid)
        return false;
    if (s.kind == kTextFillTexture && !fileExists(s.texturePath))
        return false;
    // The style must be set first: SaveTextFillInName is handed only the name buffer, not the
    // fill.
    TextStyleFromFill(s);
    SaveTextFillInName(layer.name);
    layer.type = ORLO_LAYER_LIVETEXT;
    return true;
}

// The style's fill made to match the layer again (plain, or what its name keeps).
void fillFromLayer(const tagLAYER& layer) {
    if (layer.type == ORLO_LAYER_TEXT)
        GetTextStyle().fillKind = kTextFillSolid;
    else
        LoadTextFillFromName(layer.name);
}

// stateShadow fills this by position, so the order of the members must match its list. The
// defaulted comparison covers each field, which lets ApplyTextEffects recognise an unchanged
// shadow.
struct ShadowValues {
    COLORREF colour;
    int blur, darkness, x, y, intensity, on;
    bool operator==(const ShadowValues&) const = default;
};

// What the state hands to a text object: the grey, and the y offset turned
// over (the preview counts down, the object up).
ShadowValues stateShadow() {
    const TextShadowState& s = GetTextShadowState();
    // Multiplying by 0x010101 repeats the grey in all three colour bytes: darkness 40 gives 153,
    // or 0x99, and so the colour 0x999999.
    const int grey = ShadowGrey(s.head.shadowDarkness);
    return {static_cast<COLORREF>(grey * 0x010101), s.head.shadowSoftness, s.head.shadowDarkness, s.head.shadowX,
            -s.head.shadowY, s.intensity, s.head.shadowOn};
}

ShadowValues objectShadow(HGLOBAL text) {
    ShadowValues v{};
    OrloTextGetShadow(text, &v.colour, &v.blur, &v.darkness, &v.x, &v.y, &v.intensity, &v.on);
    return v;
}

void setShadow(HGLOBAL text, const ShadowValues& v) {
    OrloTextSetShadow(text, v.colour, v.blur, v.darkness, v.x, v.y, v.intensity, v.on);
}

}  // namespace

// Changes the layer directly and records no undo step, unlike ApplyTextEffects. It returns 1 only
// when the fill was taken and rendered.
int ApplyTextFill(HGLOBAL image) {
    {
        DocLock doc(image);
        tagLAYER* layer = doc.layer(doc ? doc->activeLayer : -1);
        if (!layer || !isText(*layer) || !layer->text)
            return 0;
        const int type = layer->type;
        // takeFill overwrites both the type and the name, so both are saved for the case where
        // rendering fails. The style is then set back from the restored layer.
        char name[sizeof layer->name];
        std::memcpy(name, layer->name, sizeof name);
        if (!takeFill(*layer))
            return 0;
        // Keep the layer as it was when its bitmaps cannot be made.
        if (RefreshActiveTextLayer(image, OldBitmaps::Free) != 0) {
            layer->type = type;
            std::memcpy(layer->name, name, sizeof name);
            fillFromLayer(*layer);
            return 0;
        }
    }
    SetImageModified(image, 1);
    return 1;
}

// Turns live text layers into plain bitmap layers that keep their image and mask. Layers of type
// ORLO_LAYER_TEXT are passed over with their text objects, and the result is 1 even when nothing
// was converted.
int FreeTextLayerObjects(HGLOBAL image) {
    DocLock doc(image);
    if (!doc)
        return 0;
    for (int i = 0; i < doc.count(); ++i) {
        tagLAYER& l = doc->layers[i];
        if (l.type != ORLO_LAYER_LIVETEXT)
            continue;
        l.type = ORLO_LAYER_BITMAP;
        if (l.text)
            OrloTextDelete(handleOf(l.text));
        l.text = 0;
    }
    return 1;
}

// The record is a view onto the document's own fields from selectionLayer on, not a copy, so the
// pointer is good only while the document stays locked.
TextSelectionRecord* GetSelectionRecord(LayeredImage* doc) {
    return doc ? reinterpret_cast<TextSelectionRecord*>(&doc->selectionLayer) : nullptr;
}
// The cast above depends on the layout of these fields, so the build stops if the stretch before
// selectionMask is no longer 24 bytes.
static_assert(offsetof(LayeredImage, selectionMask) - offsetof(LayeredImage, selectionLayer) == 24);

// Returns 0 when there is a selection and -1 otherwise. The out pointer may be null, and its
// target is written only on success.
int GetSelectionInfo(HGLOBAL image, TextSelectionRecord* out) {
    DocLock doc(image);
    if (!doc)
        return -1;
    const TextSelectionRecord* record = GetSelectionRecord(&*doc);
    if (record->kind == 0)
        return -1;
    if (out)
        *out = *record;
    return 0;
}

// Does nothing while a preview exists, and returns 1 even when none could be made. The sample ends
// up as layer 0 over the background as layer 1, the order UpdateFillPreview relies on.
int BuildFillPreview(int sample) {
    TextShadowState& s = GetTextShadowState();
    if (s.fillPreview)
        return 1;
    const int w = kFillPreviewRect.right - kFillPreviewRect.left, h = kFillPreviewRect.bottom - kFillPreviewRect.top;
    HGLOBAL doc = newPreviewDocument(w, h);
    if (!doc)
        return 1;
    insertTop(doc, CreateFilledDib(w, h, kPreviewBackground, 0), CreateFilledDib(w, h, RGB(255, 255, 255), 1));
    HGLOBAL swatch = RenderFillSwatch(GetTextStyle().colour, sample, sample);
    // With no swatch, as for a missing texture, a square in the background colour takes its place,
    // so that the sample layer exists for later updates.
    if (!swatch)
        swatch = CreateFilledDib(sample, sample, kPreviewBackground, 0);
    if (insertTop(doc, swatch, sampleMask(sample))) {
        DocLock d(doc);
        d->layers[0].x = kFillSampleAt;
        d->layers[0].y = kFillSampleAt;
    }
    s.fillPreview = doc;
    return 1;
}

void UpdateFillPreview(int sample) {
    TextShadowState& s = GetTextShadowState();
    DocLock doc(s.fillPreview);
    tagLAYER* layer = doc.layer(0);
    // With fewer than two layers the sample was never inserted, and layer 0 would be the
    // background, which must not be repainted.
    if (!layer || doc.count() < 2)
        return;
    HGLOBAL swatch = RenderFillSwatch(GetTextStyle().colour, sample, sample);
    // A missing texture shows no sample.
    layer->visible = swatch ? 1 : 0;
    if (!swatch)
        return;
    // The old image is released only once its replacement exists; a hidden sample keeps its last
    // one.
    if (layer->image)
        GlobalFree(handleOf(layer->image));
    layer->image = fieldOf(swatch);
    DibView mask(handleOf(layer->mask));
    // The coverage depends on the sample size and not on the fill, so the mask is made anew only
    // when it is absent or the size differs.
    if (!mask.ok() || mask.width != sample || mask.height != sample) {
        if (layer->mask)
            GlobalFree(handleOf(layer->mask));
        layer->mask = fieldOf(sampleMask(sample));
    }
}

// The handle stays with the state and is deleted by FreeShadowPreview, so callers must not free
// it. It is null until BuildFillPreview succeeds.
HGLOBAL FillPreviewImage() { return GetTextShadowState().fillPreview; }

// ---- shadow ----

namespace {

TextShadowState makeInitialState() {
    TextShadowState s;
    OrloTextObject& o = s.head;
    o.size = kOrloTextObjectSize;
    o.pointSize = 24;
    o.font.lfHeight = -32;
    o.font.lfWeight = 400;
    o.color = 0x00FFFF;
    o.flags = 0x101;
    o.shadowSoftness = 0;
    o.shadowDarkness = 100;
    o.shadowX = 2;
    o.shadowY = 2;
    o.shadowIntensity = 100;
    o.shadowOn = 0;
    o.transform[0] = 1.0;
    o.transform[3] = 1.0;
    s.full = o;
    return s;
}

// Halves move away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
int roundAway(double v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// The shadow square from the percentages; the product in double, as the
// single-precision 0.01 gives it (30 x 50 x 0.01 + 30 = 44).
RECT shadowSquareOf(const TextShadowState& s) {
    // The single-precision value lies just below 0.01, so the product in the example is slightly
    // under 15 and the cast cuts the sum to 44. A double 0.01 would give 45.
    const double step = static_cast<double>(0.01f);
    RECT r;
    r.left = static_cast<LONG>(s.sample * static_cast<double>(s.xPercent) * step + s.sampleSquare.left);
    r.top = static_cast<LONG>(s.sample * static_cast<double>(s.yPercent) * step + s.sampleSquare.top);
    r.right = r.left + s.sample;
    r.bottom = r.top + s.sample;
    return r;
}

// New text objects take the state's shadow.
void syncStyle() {
    // The y offset is copied with the panel's sign, counting down, and not with the sign a text
    // object stores.
    const TextShadowState& s = GetTextShadowState();
    TextStyle& style = GetTextStyle();
    style.shadowOn = s.head.shadowOn;
    style.shadowDarkness = s.head.shadowDarkness;
    style.shadowBlur = s.head.shadowSoftness;
    style.shadowX = s.head.shadowX;
    style.shadowY = s.head.shadowY;
    style.shadowIntensity = s.intensity;
}

// The shadow layer's place and its bitmaps for the state: sample image in
// the text colour, blurred mask, grey image.
void rebuildShadowLayer(bool setOpacity) {
    TextShadowState& s = GetTextShadowState();
    DocLock doc(s.shadowPreview);
    tagLAYER* sample = doc.layer(0);
    tagLAYER* shadow = doc.layer(1);
    if (!sample || !shadow)
        return;
    const int blur = std::max(0, s.head.shadowSoftness);
    // The blurred bitmap is larger than the shadow square by blur on each side, so its corner
    // moves out by as much. Layer y is measured up from the preview's bottom: with a 90 pixel
    // preview at 0, a square from 32 to 62 and blur 4, the layer sits at x = 28 and y = 90 - 4 -
    // 62 = 24.
    shadow->x = s.shadowSquare.left - blur - s.preview.left;
    shadow->y = s.preview.bottom - blur - s.shadowSquare.bottom;
    if (HGLOBAL colour = CreateFilledDib(s.sample, s.sample, s.head.color, 0)) {
        if (sample->image)
            GlobalFree(handleOf(sample->image));
        sample->image = fieldOf(colour);
        // The state only remembers this handle; the preview document's layer owns it.
        s.sampleImage = colour;
    }
    // The margin is added before blurring to give the soft edge room to spread; otherwise it would
    // be cut at the sample's border.
    HGLOBAL padded = PadMask(s.sampleMask, blur);
    HGLOBAL mask = padded ? BoxBlurDib(padded, blur) : nullptr;
    freeHandle(padded);
    const int grey = ShadowGrey(s.head.shadowDarkness);
    HGLOBAL image = CreateFilledDib(s.sample + 2 * blur, s.sample + 2 * blur, RGB(grey, grey, grey), 0);
    // Image and mask are replaced together or not at all, so that their sizes stay equal when one
    // of them cannot be made.
    if (image && mask) {
        if (shadow->image)
            GlobalFree(handleOf(shadow->image));
        if (shadow->mask)
            GlobalFree(handleOf(shadow->mask));
        shadow->image = fieldOf(image);
        shadow->mask = fieldOf(mask);
        s.shadowImage = image;
        s.shadowMask = mask;
    } else {
        freeHandle(image);
        freeHandle(mask);
    }
    shadow->visible = s.head.shadowOn ? 1 : 0;
    if (setOpacity)
        shadow->opacity = s.intensity;
}

}  // namespace

TextShadowState& GetTextShadowState() {
    static TextShadowState state = makeInitialState();
    return state;
}

void ResetTextShadowState() {
    // Must come first: the assignment overwrites the preview and sample mask handles, which could
    // then no longer be freed.
    FreeShadowPreview();
    GetTextShadowState() = makeInitialState();
}

// Darkness 0 gives 255, 40 gives 153 and 100 gives 0; the division drops the fraction, so 50 gives
// 127.
int ShadowGrey(int darkness) { return ((100 - darkness) * 255 / 100) & 0xFF; }

// Turns the stored percentages back into offsets for another text size. An offset of 2 at size 24
// is about 8.33 percent, which makes 4 at size 48. Either pointer may be null.
void ShadowOffsetFromPercent(int size, int* x, int* y) {
    const TextShadowState& s = GetTextShadowState();
    if (x)
        *x = roundAway(static_cast<double>(s.xPercent) * size * 0.01);
    if (y)
        *y = roundAway(static_cast<double>(s.yPercent) * size * 0.01);
}

int LoadTextShadowState(HGLOBAL image) {
    TextShadowState& s = GetTextShadowState();
    HGLOBAL text = image ? GetActiveTextObject(image) : nullptr;
    auto* object = text ? static_cast<OrloTextObject*>(GlobalLock(text)) : nullptr;
    if (!object) {
        // With no text object only the shadow switch is cleared; the other values stay as the
        // panel left them.
        s.head.shadowOn = 0;
        syncStyle();
        return 0;
    }
    // These values are written straight into the document's object, with y turned over to its
    // upward count. Its shadow switch stays off.
    if (object->shadowOn == 0) {
        // A text without a shadow takes the panel's values.
        object->shadowSoftness = s.head.shadowSoftness;
        object->shadowDarkness = s.head.shadowDarkness;
        int x = 0, y = 0;
        ShadowOffsetFromPercent(object->pointSize, &x, &y);
        object->shadowX = x;
        object->shadowY = -y;
    }
    s.full = *object;
    // Only the first 128 bytes are taken from the object, so the rest of head is cleared
    // beforehand; full keeps the whole object.
    std::memset(&s.head, 0, sizeof s.head);
    std::memcpy(&s.head, object, 128);
    // The object keeps its y offset turned over (see stateShadow).
    s.head.shadowY = -object->shadowY;
    // The string block belongs to the text object, so head drops the handle and the characters are
    // copied into s.text below.
    s.head.string = 0;
    GlobalUnlock(text);
    const int bytes = OrloTextGetSize(text);
    s.text.assign(static_cast<size_t>(std::max(bytes, 1)), '\0');
    OrloTextGetString(text, s.text.data(), bytes);
    // Cuts the buffer at its first zero byte, so that the length of s.text is that of the text
    // itself.
    s.text.resize(std::strlen(s.text.c_str()));
    syncStyle();
    return 1;
}

// Returns 1 in all cases, so only s.shadowPreview tells whether there is a preview. An existing
// one is left untouched.
int BuildShadowPreview(HGLOBAL image) {
    TextShadowState& s = GetTextShadowState();
    if (s.shadowPreview)
        return 1;
    const int w = s.preview.right - s.preview.left, h = s.preview.bottom - s.preview.top;
    // The sample is a third of the shorter side, centred. A 90 x 120 preview gives min(30, 40) =
    // 30, placed 30 from the left and 45 from the top.
    s.sample = std::min(w / 3, h / 3);
    s.sampleSquare.left = s.preview.left + (w - s.sample) / 2;
    s.sampleSquare.top = s.preview.top + (h - s.sample) / 2;
    s.sampleSquare.right = s.sampleSquare.left + s.sample;
    s.sampleSquare.bottom = s.sampleSquare.top + s.sample;
    s.shadowSquare = shadowSquareOf(s);
    s.shadowCopy = s.shadowSquare;
    freeHandle(s.sampleMask);
    s.sampleMask = sampleMask(s.sample);
    // Loaded before the bitmaps are made, because the blur, the grey and the sample's colour are
    // all read from head afterwards.
    LoadTextShadowState(image);

    const int blur = std::max(0, s.head.shadowSoftness);
    HGLOBAL doc = newPreviewDocument(w, h);
    if (!doc)
        return 1;
    HGLOBAL background = CreateFilledDib(w, h, kPreviewBackground, 0);
    HGLOBAL backgroundMask = CreateFilledDib(w, h, RGB(255, 255, 255), 1);
    HGLOBAL padded = PadMask(s.sampleMask, blur);
    HGLOBAL shadowMask = padded ? BoxBlurDib(padded, blur) : nullptr;
    freeHandle(padded);
    const int grey = ShadowGrey(s.head.shadowDarkness);
    HGLOBAL shadowImage = CreateFilledDib(s.sample + 2 * blur, s.sample + 2 * blur, RGB(grey, grey, grey), 0);
    HGLOBAL sampleImage = CreateFilledDib(s.sample, s.sample, s.head.color, 0);
    // The document takes over the mask it is given, so it gets a duplicate; the state's own is
    // needed again for each new blur.
    HGLOBAL sampleMaskCopy = s.sampleMask ? OrloDibDuplicate(s.sampleMask) : nullptr;
    s.backgroundImage = background;
    s.backgroundMask = backgroundMask;
    s.shadowImage = shadowImage;
    s.shadowMask = shadowMask;
    s.sampleImage = sampleImage;
    // Each insertion goes in at index 0, so this order leaves the sample at 0, the shadow at 1 and
    // the background at 2. The positions below and rebuildShadowLayer depend on that.
    const bool built = insertTop(doc, background, backgroundMask) && insertTop(doc, shadowImage, shadowMask) &&
                       insertTop(doc, sampleImage, sampleMaskCopy);
    if (!built) {
        OrloImageDelete(doc);
        s.backgroundImage = s.backgroundMask = s.shadowImage = s.shadowMask = s.sampleImage = nullptr;
        return 1;
    }
    {
        DocLock d(doc);
        d->layers[1].x = s.shadowSquare.left - blur - s.preview.left;
        d->layers[1].y = s.preview.bottom - blur - s.shadowSquare.bottom;
        d->layers[0].x = s.sampleSquare.left - s.preview.left;
        d->layers[0].y = s.preview.bottom - s.sampleSquare.bottom;
    }
    // Set only once the document is complete, so after a failure the next call tries again.
    s.shadowPreview = doc;
    return 1;
}

void UpdateShadowPreview() {
    TextShadowState& s = GetTextShadowState();
    // The offsets become percentages of the text size, and a size of 0 counts as 1 to avoid
    // dividing by zero. Offset 2 at size 24 is 8.33 percent, which moves a 30 pixel sample
    // starting at 30 to 32.
    const int size = s.head.pointSize != 0 ? s.head.pointSize : 1;
    s.xPercent = static_cast<float>(s.head.shadowX) * 100.0f / static_cast<float>(size);
    s.yPercent = static_cast<float>(s.head.shadowY) * 100.0f / static_cast<float>(size);
    s.shadowSquare = shadowSquareOf(s);
    s.shadowCopy = s.shadowSquare;
    rebuildShadowLayer(true);
    // Emptied only after the rebuild, which still needs the square to place the hidden layer.
    if (!s.head.shadowOn)
        s.shadowSquare = s.shadowCopy = RECT{};
    syncStyle();
}

void MoveShadow(int dx, int dy) {
    TextShadowState& s = GetTextShadowState();
    RECT& r = s.shadowSquare;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Keeps the whole square inside the preview by limiting its corner; its size does not change.
    const int left = std::min<int>(std::max<int>(0, r.left + dx), s.preview.right - w);
    const int top = std::min<int>(std::max<int>(0, r.top + dy), s.preview.bottom - h);
    r = RECT{left, top, left + w, top + h};
    s.shadowCopy = r;
    rebuildShadowLayer(false);
    const int size = s.head.pointSize;
    const int sample = s.sample > 0 ? s.sample : 1;
    // Converts preview pixels to the text's own size: 10 pixels at size 24 and sample 30 give 24 *
    // 10 / 30 = 8. A single pixel gives 0 here, but shadowSquare keeps the exact place, so
    // repeated nudges still add up.
    s.head.shadowX = size * (left - s.sampleSquare.left) / sample;
    s.head.shadowY = (top - s.sampleSquare.top) * size / sample;
    syncStyle();
}

// The preview counts y downwards, so -1 moves the shadow up. Other codes do nothing.
void NudgeShadow(int direction) {
    switch (direction) {
    case 1: MoveShadow(0, -1); break;
    case 2: MoveShadow(0, 1); break;
    case 3: MoveShadow(-1, 0); break;
    case 4: MoveShadow(1, 0); break;
    default: break;
    }
}

void ToggleShadow() {
    TextShadowState& s = GetTextShadowState();
    // The offsets stay in head while the shadow is off, so the update can work out the square
    // again when it is switched back on.
    s.head.shadowOn = s.head.shadowOn ? 0 : 1;
    UpdateShadowPreview();
}

void SetShadowBlur(int value) {
    GetTextShadowState().head.shadowSoftness = std::max(0, value);
    UpdateShadowPreview();
}

void SetShadowIntensity(int value) {
    GetTextShadowState().intensity = std::clamp(value, 0, 100);
    UpdateShadowPreview();
}

void SetShadowDarkness(int value) {
    GetTextShadowState().head.shadowDarkness = std::clamp(value, 0, 100);
    UpdateShadowPreview();
}

int IsShadowOn() { return GetTextShadowState().head.shadowOn; }

void FreeShadowPreview() {
    TextShadowState& s = GetTextShadowState();
    // The five layer bitmaps belong to the preview document; the sample
    // mask is the state's own (the document holds a copy).
    s.sampleImage = s.shadowImage = s.backgroundImage = s.backgroundMask = s.shadowMask = nullptr;
    freeHandle(s.sampleMask);
    if (s.shadowPreview)
        OrloImageDelete(s.shadowPreview);
    if (s.fillPreview)
        OrloImageDelete(s.fillPreview);
    // The build functions return at once while these are set, so clearing them is what allows new
    // previews.
    s.shadowPreview = s.fillPreview = nullptr;
    s.dragging = 0;
}

int ApplyTextShadow(HGLOBAL image) {
    HGLOBAL text = GetActiveTextObject(image);
    if (!text)
        return 0;
    setShadow(text, stateShadow());
    syncStyle();
    {
        DocLock doc(image);
        // The style may still hold another layer's fill, so it is matched to this layer before the
        // rendering.
        fillFromLayer(doc->layers[doc->activeLayer]);
        RefreshActiveTextLayer(image, OldBitmaps::Free);
    }
    SetImageModified(image, 1);
    return 1;
}

// ---- box blur ----

HGLOBAL BoxBlurDib(HGLOBAL dib, int n) {
    // Averages rows and then columns, which together give a square window at much less cost. The
    // source is not changed and the caller owns the result; depths other than 8 and 24 bits give
    // null.
    DibView src(dib);
    if (!src.depth(8) && !src.depth(24))
        return nullptr;
    WaitCursor wait;
    // A window below 2 is raised to 2, so even a blur of 0 softens the picture slightly.
    n = std::max(2, n);
    const int channels = src.bitCount / 8;
    // Maps each possible window sum to its rounded average, saving a division per pixel. For n = 4
    // a sum of 10 gives 12 / 4 = 3, and the largest sum, 1020, gives 255 and lies inside the 1024
    // entries.
    std::vector<BYTE> table(static_cast<size_t>(n) * 256);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<BYTE>((i + static_cast<size_t>(n / 2)) / static_cast<size_t>(n));
    HGLOBAL out = NewDibLike(src, src.width, src.height, false);
    DibView dst(out);
    if (!dst.ok())
        return nullptr;
    const int w = src.width, h = src.height, half = n / 2;
    // Positions outside the picture read the nearest edge pixel, so the window always holds n
    // values and borders do not darken.
    auto clampTo = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    // Rows: a running sum per channel over a window of n from k - n/2.
    for (int y = 0; y < h; ++y) {
        const BYTE* in = src.row(y);
        BYTE* to = dst.row(y);
        for (int c = 0; c < channels; ++c) {
            int sum = 0;
            for (int i = 0; i < n; ++i)
                sum += in[clampTo(i - half, w - 1) * channels + c];
            for (int k = 0; k < w; ++k) {
                to[k * channels + c] = table[static_cast<size_t>(sum)];
                // Slides the window one pixel on by adding the entering value and dropping the
                // leaving one. With n = 4 the window at k = 0 covers -2 to 1; adding 2 and
                // dropping -2 makes it -1 to 2.
                sum += in[clampTo(k + 1 - half + n - 1, w - 1) * channels + c];
                sum -= in[clampTo(k - half, w - 1) * channels + c];
            }
        }
    }
    // Columns, in place on the result through a copy of each column.
    std::vector<BYTE> column(static_cast<size_t>(h));
    for (int x = 0; x < w; ++x) {
        for (int c = 0; c < channels; ++c) {
            // The sum later subtracts values at positions already written, so it must read them
            // from this copy; the blurred ones would throw it off.
            for (int y = 0; y < h; ++y)
                column[static_cast<size_t>(y)] = dst.row(y)[x * channels + c];
            int sum = 0;
            for (int i = 0; i < n; ++i)
                sum += column[static_cast<size_t>(clampTo(i - half, h - 1))];
            for (int k = 0; k < h; ++k) {
                dst.row(k)[x * channels + c] = table[static_cast<size_t>(sum)];
                sum += column[static_cast<size_t>(clampTo(k + 1 - half + n - 1, h - 1))];
                sum -= column[static_cast<size_t>(clampTo(k - half, h - 1))];
            }
        }
    }
    return out;
}

// Adds a margin of n uncovered pixels on each side, so a 30 x 30 mask with n = 4 becomes 38 x 38.
// Only 8-bit masks and margins of 0 or more are accepted.
HGLOBAL PadMask(HGLOBAL dib, int n) {
    DibView src(dib);
    if (!src.depth(8) || n < 0)
        return nullptr;
    HGLOBAL out = CreateFilledDib(src.width + 2 * n, src.height + 2 * n, 0, 1);
    DibView dst(out);
    if (!dst.ok())
        return out;
    for (int y = 0; y < src.height; ++y)
        std::memcpy(dst.row(y + n) + n, src.row(y), static_cast<size_t>(src.width));
    return out;
}

// ---- the dialog's Apply ----

int ApplyTextEffects(HGLOBAL image, UndoManager* undo, LayerTransformList* transforms) {
    HGLOBAL text = GetActiveTextObject(image);
    if (!text)
        return 0;
    const TextFillSettings& fill = GetTextFillSettings();
    // A texture whose file is missing counts as no fill, so the shadow can still be applied
    // without it.
    const bool fills = fill.kind != kTextFillSolid && (fill.kind != kTextFillTexture || fileExists(fill.texturePath));
    const ShadowValues shadow = stateShadow();
    const ShadowValues current = objectShadow(text);
    // An unchanged shadow that is off leaves the layer alone, as do its other fields.
    const bool shadows = !(shadow == current) && (shadow.on || current.on);
    if (!fills && !shadows)
        return 0;
    // The step keeps the whole slot; the layer goes on with a copy of its
    // text object and new bitmaps.
    HGLOBAL copy = duplicateText(text);
    if (!copy)
        return 0;
    // The copy is made before this, so a failed copy leaves no step behind. The document is locked
    // only afterwards, because the push is given the address of the image handle.
    const bool recorded = undo && undo->PushOperation(&image, transforms, kUndoSlotReplaced, 0, 0);
    DocLock doc(image);
    tagLAYER& layer = doc->layers[doc->activeLayer];
    // Once recorded, the old text object belongs to the step and the layer continues with the
    // copy. Without a step the layer keeps its own object and the copy is discarded.
    if (recorded) {
        layer.text = fieldOf(copy);
    } else {
        OrloTextDelete(copy);
    }
    if (!fills || !takeFill(layer))
        fillFromLayer(layer);
    // Goes through layer.text rather than the handle fetched at the start, which may now belong to
    // the undo step and must keep its old shadow.
    if (shadows)
        setShadow(handleOf(layer.text), shadow);
    syncStyle();
    const OldBitmaps old = recorded ? OldBitmaps::Keep : OldBitmaps::Free;
    if (RefreshActiveTextLayer(image, old) != 0 && recorded) {
        // The record holds the old bitmaps; the layer needs its own.
        layer.image = fieldOf(OrloDibDuplicate(handleOf(layer.image)));
        layer.mask = fieldOf(OrloDibDuplicate(handleOf(layer.mask)));
    }
    SetImageModified(image, 1);
    return 1;
}
