// Text layers of pages: the text object (the utility library's 176-byte
// OrloTextObject), the module-wide current text style, and the rendering of a
// text layer's picture and mask with its drop shadow.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

#include <cstdint>

// The style store behind the text panel and the shadow preview. The record
// has the layout of a text object; its first 112 bytes are what the store
// keeps (the string handle stays 0). Offsets in the store count down the
// page (a positive y shows below the text); text objects keep y counted up the
// page, and the store turns it over where it reads or writes an object.
class TextShadowWnd {
public:
    enum Operation : int {
        kGetStyle = 1,
        kSetPointSize = 102,
        kSetColour = 103,
        kSetSoftness = 104,
        kSetOpacity = 105,
        kSetOffsets = 106,  // value points at two ints: x, y
    };

    // The one module-wide instance.
    static TextShadowWnd& Instance();
    ~TextShadowWnd();
    TextShadowWnd(const TextShadowWnd&) = delete;
    TextShadowWnd& operator=(const TextShadowWnd&) = delete;

    // The style for operation 1, null for every other; unknown operations
    // change nothing.
    OrloTextObject* AccessStyle(int operation, intptr_t value);
    // Back to the start-up style.
    void ResetStyle();

    // The preview's offsets in percent of the point size, used when the point
    // size changes.
    int horizontalPercent = 12;
    int verticalPercent = 0;

    // ---- the preview window (class "__TextShadowClass__") ----
    // Shadow offsets, softness and opacity as the preview hands them over.
    struct ShadowParams {
        int offsetX, offsetY, softness, opacity;
    };
    // The child window on `rect` of `parent` with its sample laid out; an
    // existing window is reused. 1, or 0 for an empty rectangle or no window.
    int Create(HWND parent, const RECT* rect);
    // The window and the preview's pictures go; the style stays.
    void DestroyPreview();
    HWND Window() const;
    // The style's shadow values; answers whether the shadow is on.
    int GetShadow(ShadowParams* out);
    void SetShadowOn(int on);
    void SetShadowBlur(int softness);
    void SetShadowIntensity(int opacity);
    void SetTextColor(COLORREF colour);
    void SetShadowParams(const ShadowParams& params, COLORREF colour);
    // Percentages, box and pictures from the style, composed and repainted.
    void RefreshFromStyle();
    // The drag of the shadow box that a left button press at `pt` starts.
    void OnLButtonDown(POINT pt);
    // What the preview shows, for the panel and its tests.
    RECT SampleSquare() const;
    int Side() const;
    RECT ShadowBox() const;
    HGLOBAL Block() const;
    // Called after a drag changed the offsets (the panel applies itself).
    void SetOffsetsChanged(void (*callback)()) { offsetsChanged_ = callback; }

private:
    TextShadowWnd();
    OrloTextObject style_{};
    struct Preview;
    Preview* preview_ = nullptr;  // made with the first window, kept for the process
    void (*offsetsChanged_)() = nullptr;
};

// A new empty text object in the current style: point size, font and colour,
// and, when the style's shadow is on, its softness, opacity, grey and offsets
// (y turned over). Alignment centre; the other flag bits as the style has
// them. Null when no object can be made.
HGLOBAL NewTextObject();
// A copy of the object and of its string block, owned by the caller; null for null.
HGLOBAL CloneTextObject(HGLOBAL text);
// Frees the string block, then the object; null is ignored.
void FreeTextObject(HGLOBAL text);
// As FreeTextObject, first releasing every outstanding lock on both blocks.
void FreeTextObjectLocked(HGLOBAL text);

// 1 for a non-empty text made only of CR LF pairs, else 0 (also for an empty
// text and for one of odd length).
int IsOnlyLineBreaks(const char* text);

// Renders a text layer (type 2 with a text object) into a new picture in the
// text's colour and an 8-bit mask, with the drop shadow merged under it when
// the object's shadow is on; the layer's top edge stays where it was (y is
// counted up the page). 1, or 0 with the layer unchanged when no mask or
// picture can be made. When only the shadow fails the text shows without it.
int RenderTextLayer(tagLAYER* layer, int wrapWidth);

// The screen's LOGPIXELSY (96 when it cannot be read), which point sizes are
// turned into font heights at.
int TextScreenDpiY();

// The font-engine path: on when InitDTypeEngine succeeded and the module's
// "UseDType" setting asked for it. Off by default.
void SetTextDTypePath(bool on);
bool IsTextDTypePath();
