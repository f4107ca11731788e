// Fill and drop shadow of text layers: the module-wide fill settings and the
// shadow state that the text effect dialog changes, the small preview images
// its two tabs show, the box blur the shadow preview uses, and applying a
// fill and a shadow to the active text layer.
#pragma once

#include "editing/text/TextLayers.h"

#include <cstddef>
#include <string>

class UndoManager;
class LayerTransformList;

// ---- fill ----

enum TextFillDirection : int { kFillRight = 0, kFillDown = 1, kFillTopRight = 2, kFillBottomRight = 3 };

struct TextFillSettings {
    int32_t kind = kTextFillSolid;  // 0 none, 1 gradient, 2 texture
    int32_t textureIndex = 0;
    char texturePath[260] = "";
    COLORREF first = 0x0000FF;
    COLORREF second = 0x00FFFF;
    int32_t direction = kFillDown;
};
static_assert(sizeof(TextFillSettings) == 280);
static_assert(offsetof(TextFillSettings, texturePath) == 8);
static_assert(offsetof(TextFillSettings, first) == 268);
static_assert(offsetof(TextFillSettings, direction) == 276);

// The module's settings and the copy taken when the dialog opens.
TextFillSettings& GetTextFillSettings();
TextFillSettings& GetTextFillBackup();
void BackUpTextFill();
void RestoreTextFill();

// The gradient's start and end for a w x h rectangle (top-down points).
void GradientPoints(int direction, int w, int h, POINT* from, POINT* to);
// The current fill over a w x h rectangle as a new 24-bit DIB: the colour
// (kind 0), the gradient (1) or the tiled texture (2); null when the
// texture file is missing or memory runs out.
HGLOBAL RenderFillSwatch(COLORREF colour, int w, int h);
// The style's fill options taken from the settings (the texture by folder and
// file name).
void TextStyleFromFill(const TextFillSettings& settings);

// Applies the current fill to the active text layer: the options after its
// name, its type (9) and its bitmap. 1 when applied, 0 for kind 0, no text
// layer or a missing texture (nothing changes then).
int ApplyTextFill(HGLOBAL image);

// Live text layers (type 9) become bitmap layers: type 0, text object
// deleted. 0 for a null image, else 1.
int FreeTextLayerObjects(HGLOBAL image);
// The selection record of a locked document (anchor layer to mask, 28 bytes).
struct TextSelectionRecord {
    int32_t layer;
    int32_t kind;
    RECT rect;
    uint32_t mask;
};
static_assert(sizeof(TextSelectionRecord) == 28);
TextSelectionRecord* GetSelectionRecord(LayeredImage* doc);
// 0 when the image has a selection (copied into `out` when given), -1 when
// it has none or cannot be locked.
int GetSelectionInfo(HGLOBAL image, TextSelectionRecord* out);

// The fill tab's preview: a 50 x 50 document, background and a sample of
// the fill at (10, 10).
inline constexpr RECT kFillPreviewRect{0, 0, 50, 50};
int BuildFillPreview(int sample);
void UpdateFillPreview(int sample);
HGLOBAL FillPreviewImage();

// ---- shadow ----

struct TextShadowState {
    OrloTextObject head{};  // the first 128 bytes of the loaded text object
    OrloTextObject full{};  // all of it
    std::string text;       // the object's string, as loaded
    int intensity = 100;
    float xPercent = 50.0f;
    float yPercent = 50.0f;
    RECT preview{0, 0, 91, 91};
    int sample = 32;
    RECT sampleSquare{};
    RECT shadowSquare{};
    RECT shadowCopy{};
    HGLOBAL sampleMask = nullptr;
    HGLOBAL shadowMask = nullptr;
    HGLOBAL sampleImage = nullptr;
    HGLOBAL shadowImage = nullptr;
    HGLOBAL backgroundImage = nullptr;
    HGLOBAL backgroundMask = nullptr;
    HGLOBAL shadowPreview = nullptr;  // the three-layer document
    HGLOBAL fillPreview = nullptr;
    int dragging = 0;
    POINT last{};
};

TextShadowState& GetTextShadowState();
// Back to the starting values (the preview freed first).
void ResetTextShadowState();

// The shadow's grey for a darkness of 0..100: ((100 - d) * 255 / 100) & 0xFF.
int ShadowGrey(int darkness);
// The offsets in pixels from the percentages for a point size.
void ShadowOffsetFromPercent(int size, int* x, int* y);
// Loads the state from the active text layer of `image`; 1, or 0 (no text
// layer: the state's shadow is switched off).
int LoadTextShadowState(HGLOBAL image);
// Builds the preview when it does not exist yet (loading the state from
// `image`); 1.
int BuildShadowPreview(HGLOBAL image);
void UpdateShadowPreview();
void MoveShadow(int dx, int dy);
void NudgeShadow(int direction);  // 1 up, 2 down, 3 left, 4 right
void ToggleShadow();
void SetShadowBlur(int value);
void SetShadowIntensity(int value);
void SetShadowDarkness(int value);
int IsShadowOn();
// Frees both preview documents and the six preview bitmaps.
void FreeShadowPreview();
// Hands the state's shadow to the active text layer's object and renders it
// again; 1, or 0 without a text layer.
int ApplyTextShadow(HGLOBAL image);

// A box blur of an 8-bit grey or 24-bit DIB over windows of n (at least 2)
// pixels, first along rows, then along columns; null for other depths.
HGLOBAL BoxBlurDib(HGLOBAL dib, int n);
// An 8-bit copy with n black pixels added on every side; null unless 8-bit.
HGLOBAL PadMask(HGLOBAL dib, int n);

// The text effect dialog's Apply: the fill, then the shadow, as one undo
// step that puts the whole layer back (bitmaps, type, name and text object).
// 1 when the layer changed, 0 when there was nothing to change.
int ApplyTextEffects(HGLOBAL image, UndoManager* undo, LayerTransformList* transforms);
