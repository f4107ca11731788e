// Text layers: the module-wide text style that the text panel and the text
// effect dialog change, making text layers from it, rendering them again
// after every change (solid, gradient or texture fill, drop shadow), and the
// fill options kept after the layer's name.
//
// A text layer is a layer of type 2 (solid) or 9 (gradient or texture) whose
// slot holds a text object (orlo/OrloDLL.h); its image is the filled text,
// its mask the text's coverage. Every call locks the document itself.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

inline constexpr int kTextFaceNameMax = 260;
inline constexpr int kTextTexturePathMax = 260;
// Text layers stop one short of the document's layer limit.
inline constexpr int kTextLayerLimit = 99;

enum TextFillKind : int { kTextFillSolid = 0, kTextFillGradient = 1, kTextFillTexture = 2 };
enum TextAlignment : int { kTextAlignLeft = 0, kTextAlignCentre = 1, kTextAlignRight = 2 };

struct TextStyle {
    int anchorX = -1;  // -1: no anchor set
    int anchorY = 0;
    int pointSize = 36;
    char faceName[kTextFaceNameMax] = "Arial";
    int bold = 0;
    int italic = 0;
    int alignment = kTextAlignLeft;
    COLORREF colour = 0;
    BYTE red = 0, green = 0, blue = 0;
    int changed = 0;
    LOGFONTA font = {};
    int smooth = 1;
    int wrapping = 0;
    // Shadow: on/off, darkness 0..100 and the values handed to the text
    // object as they are (blur, x and y offset, intensity).
    int shadowOn = 0;
    int shadowDarkness = 50;
    int shadowBlur = 0;
    int shadowX = 0;
    int shadowY = 0;
    int shadowIntensity = 100;
    int fillKind = kTextFillSolid;
    int gradientDirection = 0;  // 0..3
    COLORREF gradient1 = RGB(0, 0, 0);
    COLORREF gradient2 = RGB(255, 255, 255);
    // Textures all live in one folder; the layer keeps only the file name.
    char textureFolder[kTextTexturePathMax] = "";
    char textureName[kTextTexturePathMax] = "";
    int editing = 0;  // a loaded text layer whose first string change is not yet recorded
    HWND notifyWindow = nullptr;  // the canvas: answers the anchor message
    void* panel = nullptr;        // the text panel, null while it does not exist
};

// The module's one style.
TextStyle& GetTextStyle();

int SetTextStyleColor(COLORREF colour);  // the previous `changed`
void SetTextStyleBold(int on);
void SetTextStyleItalic(int on);
void SetTextStyleAlignment(int alignment);
void SetTextStylePointSize(int size);
int SetTextStyleFaceName(const char* name);  // its length + 1
void SetTextStyleWindow(HWND window);

// The style's LOGFONT: height from the point size at the notify window's
// vertical resolution, weight, italic, the face name cut to the field on a
// whole character, the character set of the face's last family.
void BuildTextStyleFont();
// The grey of a shadow of `darkness` percent (50 gives 0x808080).
COLORREF TextShadowColour(int darkness);
// The text-object alignment bits of the style's alignment laid over `flags`.
uint32_t TextAlignmentFlags(uint32_t flags, int alignment);

HGLOBAL GetActiveTextObject(HGLOBAL image);
void ClearImageSelection(HGLOBAL image);

// 0, or -1 (null image or bitmap, negative index), -2 (100 layers), -3
// (bad depth or mask), -4 (no mask could be made). On success the image
// owns the bitmaps and the text object.
int InsertLayerAt(HGLOBAL image, int index, HGLOBAL bitmap, HGLOBAL mask, HGLOBAL text, int x, int y);
// A new empty text layer at the canvas centre: 0, -1 (full), -2 (no text
// object), -3 (insertion failed).
int CreateTextLayer(HGLOBAL image);
// 1 the active layer is text, 2 a layer was created, 0 no image, -1 failure.
int CreateOrSelectTextLayer(HGLOBAL image, int anchorX, int anchorY);
// 0, -1 (no mask), -2 (full), -3 (no bitmap), -4 (insertion failed); the
// text object stays the caller's on failure.
int InsertTextLayer(HGLOBAL image, HGLOBAL text);
enum class OldBitmaps { Keep, Free };
// Renders the active text layer from its text object and the style's fill;
// 0, or -1 (no text layer, no mask, no fill).
int RefreshActiveTextLayer(HGLOBAL image, OldBitmaps old);
// Renders the active text layer again in place: its mask, its fill (plain
// for type 2, the style's fill for type 9) and its shadow; the old bitmaps
// are freed. Nothing changes when the mask or fill cannot be made.
void RenderActiveTextLayerFill(HGLOBAL image);
// Reads the style back from a text layer (index outside 0..99: the active one).
void LoadTextStyleFromLayer(HGLOBAL image, int index);

// Writes the style's fill options after the name's zero within the 256-byte
// name field; a texture name that does not fit is left out. 1 written, 0 not.
int SaveTextFillInName(char* name);
// Reads the fill options after a layer name into the style.
void LoadTextFillFromName(const char* name);

// The gradient of `dib`'s size from `first` to `second` along a direction
// (0 right, 1 down, 2 top right, 3 bottom right); a new DIB or null.
HGLOBAL MakeTextGradient(HGLOBAL dib, int direction, COLORREF first, COLORREF second);
// Where texture pictures live when the style names none: the program
// folder's "Contents\Create\Texture".
const char* DefaultTextureFolder();
// 0 after a rendering of the active text layer failed (no mask or no fill
// could be made), 1 after one succeeded or a reset.
int TextRenderSucceeded();
void ResetTextRenderResult();
