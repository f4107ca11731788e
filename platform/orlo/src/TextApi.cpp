// Text objects: a 176-byte block (layout in the public header) with the
// string in a block of its own; rendering is in TextRender.cpp.
#include "Document.h"
#include "Memory.h"

#include "win32/gdi.h"
#include "win32/memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace orlo;

namespace {

// Runs f on the locked object; 0 when the handle is not a text object.
template <class F>
int withText(HGLOBAL h, F f) {
    // The lock lasts until f has returned, so f may use the reference freely but must not keep it.
    // The size field doubles as the object's mark: OrloTextDelete sets it to 0, which makes this
    // check fail.
    Locked l(h);
    auto* o = as<OrloTextObject>(l);
    if (!o || o->size != kOrloTextObjectSize) return 0;
    return f(*o);
}

// Copies the terminating zero too, hence n + 1; an empty string still gets a block of one byte.
HGLOBAL stringBlock(const char* s) {
    size_t n = std::strlen(s);
    return blockOf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s), n + 1));
}

// Reads up to the first zero byte or the end of the block, whichever comes first, so a block
// without a terminator is not overrun. A string handle that cannot be locked gives an empty
// string.
std::string stringOfObject(const OrloTextObject& o) {
    Locked l(OrloHandleFromField(o.string));
    if (!l) return {};
    auto end = std::find(l.data, l.data + l.size, uint8_t(0));
    return std::string(reinterpret_cast<const char*>(l.data), size_t(end - l.data));
}

}  // namespace

extern "C" {

// Builds the object in a local TextData and lets textBlockOf turn it into the global block. A
// point size of 0 or less becomes 24, and a null string becomes an empty one.
HGLOBAL OrloTextNew(int x, int y, const char* string, int pointSize, const LOGFONTA* font, COLORREF color) {
    TextData t;
    t.object.x = x;
    t.object.y = y;
    t.object.pointSize = pointSize > 0 ? pointSize : 24;
    if (font) t.object.font = *font;
    // These defaults come after the caller's font is copied, so they also fill a blank face name
    // or a zero weight in a font that was passed in.
    if (!t.object.font.lfFaceName[0]) std::strcpy(t.object.font.lfFaceName, "Arial");
    if (t.object.font.lfWeight == 0) t.object.font.lfWeight = FW_NORMAL;
    t.object.color = color;
    // Only the smoothing bit is set, so new text is unwrapped and left-aligned.
    t.object.flags = kOrloTextSmooth;
    t.object.shadowDarkness = 100;
    t.object.shadowIntensity = 100;
    // The transform is a row-major 2 x 2 matrix, and its diagonal of ones means no scaling.
    t.object.transform[0] = t.object.transform[3] = 1.0;
    t.text = string ? string : "";
    return textBlockOf(t);
}

void OrloTextDelete(HGLOBAL text) {
    if (!text) return;
    // The two string blocks belong to the object and go first, while their handles can still be
    // read from it. The main block is freed only after withText has returned and its lock has gone
    // out of scope.
    withText(text, [](OrloTextObject& o) {
        freeField(o.string);
        freeField(o.undoString);
        o.size = 0;
        return 1;
    });
    GlobalFree(text);
}

// Returns the full length without the terminator, even when the copy is cut. For "Hello" and a
// size of 3 the buffer gets "He" and the result is 5. A null buffer or a size of 0 just asks for
// the length.
int OrloTextGetString(HGLOBAL text, char* buffer, int size) {
    return withText(text, [&](OrloTextObject& o) {
        std::string s = stringOfObject(o);
        if (buffer && size > 0) {
            size_t n = std::min(s.size(), size_t(size - 1));
            std::memcpy(buffer, s.data(), n);
            buffer[n] = 0;
        }
        return int(s.size());
    });
}

// Counts the terminator, so empty text gives 1, while 0 means the handle is not a text object.
int OrloTextGetSize(HGLOBAL text) {
    return withText(text, [](OrloTextObject& o) { return int(stringOfObject(o).size()) + 1; });
}

int OrloTextSetStringWithUndo(HGLOBAL text, const char* string, int flag) {
    if (!string) return 0;
    return withText(text, [&](OrloTextObject& o) {
        // The new block is made before the old one is touched, so a failed allocation leaves the
        // object as it was.
        HGLOBAL fresh = stringBlock(string);
        if (!fresh) return 0;
        // With the flag set, the current string moves to the undo slot and the one held there is
        // freed, so one step is kept. Without it the current string is freed and the undo slot
        // stays as it is.
        if (flag) {
            freeField(o.undoString);
            o.undoString = o.string;
        } else {
            freeField(o.string);
        }
        o.string = OrloFieldFromHandle(fresh);
        o.stringCapacity = int32_t(std::strlen(string) + 1);
        return 1;
    });
}

int OrloTextGetFont(HGLOBAL text, LOGFONTA* font) {
    if (!font) return 0;
    return withText(text, [&](OrloTextObject& o) {
        *font = o.font;
        return 1;
    });
}

// Stores the font as given, without the face and weight defaults of OrloTextNew. A nonzero
// lfHeight takes precedence over the object's point size when the text is drawn.
int OrloTextSetFont(HGLOBAL text, const LOGFONTA* font) {
    if (!font) return 0;
    return withText(text, [&](OrloTextObject& o) {
        o.font = *font;
        return 1;
    });
}

int OrloTextGetPointSize(HGLOBAL text) {
    return withText(text, [](OrloTextObject& o) { return o.pointSize; });
}

// The value is stored unchecked; the renderer raises anything below 1 to 1. It counts only while
// the font's lfHeight is 0.
int OrloTextSetPointSize(HGLOBAL text, int pointSize) {
    return withText(text, [&](OrloTextObject& o) {
        o.pointSize = pointSize;
        return 1;
    });
}

// The colour travels through a captured variable because withText returns an int status. A handle
// that is not a text object gives 0, which is also black.
COLORREF OrloTextGetColor(HGLOBAL text) {
    COLORREF c = 0;
    withText(text, [&](OrloTextObject& o) {
        c = o.color;
        return 1;
    });
    return c;
}

// OrloTextToMask does not read this colour: it draws the string in white to measure coverage.
int OrloTextSetColor(HGLOBAL text, COLORREF color) {
    return withText(text, [&](OrloTextObject& o) {
        o.color = color;
        return 1;
    });
}

int OrloTextGetSmoothEdge(HGLOBAL text) {
    return withText(text, [](OrloTextObject& o) { return (o.flags & kOrloTextSmooth) ? 1 : 0; });
}

// The bit chooses between antialiased and non-antialiased font quality at the next rendering; the
// other flags are kept.
int OrloTextSetSmoothEdge(HGLOBAL text, int on) {
    return withText(text, [&](OrloTextObject& o) {
        o.flags = on ? (o.flags | kOrloTextSmooth) : (o.flags & ~kOrloTextSmooth);
        return 1;
    });
}

int OrloTextGetWrapping(HGLOBAL text) {
    return withText(text, [](OrloTextObject& o) { return (o.flags & kOrloTextWrap) ? 1 : 0; });
}

// Wrapping takes effect only together with a width above 0, set by OrloTextSetWrappingWidth.
int OrloTextSetWrapping(HGLOBAL text, int on) {
    return withText(text, [&](OrloTextObject& o) {
        o.flags = on ? (o.flags | kOrloTextWrap) : (o.flags & ~kOrloTextWrap);
        return 1;
    });
}

int OrloTextSetWrappingWidth(HGLOBAL text, int width) {
    return withText(text, [&](OrloTextObject& o) {
        // Negative widths become 0, which the renderer treats as no wrapping even when the flag is
        // on.
        o.wrapWidth = std::max(0, width);
        return 1;
    });
}

// Sets an absolute position, not a shift. OrloTextToMask adds its own centring offset when it
// fills the rectangle.
int OrloTextMove(HGLOBAL text, int x, int y) {
    return withText(text, [&](OrloTextObject& o) {
        o.x = x;
        o.y = y;
        return 1;
    });
}

int OrloTextGetShadow(HGLOBAL text, COLORREF* color, int* softness, int* darkness, int* xOffset, int* yOffset,
                      int* opacity, int* on) {
    // Each output pointer may be null, so a caller can ask for just the values it wants.
    return withText(text, [&](OrloTextObject& o) {
        if (color) *color = o.shadowColor;
        if (softness) *softness = o.shadowSoftness;
        if (darkness) *darkness = o.shadowDarkness;
        if (xOffset) *xOffset = o.shadowX;
        if (yOffset) *yOffset = o.shadowY;
        if (opacity) *opacity = o.shadowIntensity;
        if (on) *on = o.shadowOn;
        return 1;
    });
}

// Replaces all the shadow settings at once. Numbers are stored without range checks; only `on` is
// reduced to 0 or 1.
int OrloTextSetShadow(HGLOBAL text, COLORREF color, int softness, int darkness, int xOffset, int yOffset, int opacity,
                      int on) {
    return withText(text, [&](OrloTextObject& o) {
        o.shadowColor = color;
        o.shadowSoftness = softness;
        o.shadowDarkness = darkness;
        o.shadowX = xOffset;
        o.shadowY = yOffset;
        o.shadowIntensity = opacity;
        o.shadowOn = on ? 1 : 0;
        return 1;
    });
}

int OrloTextScale(HGLOBAL text, double horizontal, double vertical) {
    // The negated comparison also turns away NaN, for which every ordered comparison is false.
    if (!(horizontal > 0) || !(vertical > 0) || !std::isfinite(horizontal) || !std::isfinite(vertical)) return 0;
    return withText(text, [&](OrloTextObject& o) {
        // The scale applies to the text itself, before any turn or flip.
        double* t = o.transform;
        // Scaling the columns acts on the text's own axes. Text turned by 90 degrees has {0, -1,
        // 1, 0}; doubling its width gives {0, -1, 2, 0}, so it grows along the turned line.
        t[0] *= horizontal;
        t[2] *= horizontal;
        t[1] *= vertical;
        t[3] *= vertical;
        return 1;
    });
}

// The two unnamed integers are ignored; the renderer turns the mask around its centre.
int OrloTextRotate(HGLOBAL text, int, int, double radians) {
    if (!std::isfinite(radians)) return 0;
    return withText(text, [&](OrloTextObject& o) {
        // Clockwise on the page (y down), as the editing engine counts its
        // layers' angles, after what was applied so far.
        const double c = std::cos(radians), s = std::sin(radians);
        double* t = o.transform;
        // The old matrix is copied first because each new element needs two old ones. Multiplying
        // from the left puts the turn after earlier steps: a quarter turn of the identity gives
        // about {0, -1, 1, 0}, which sends the text's x axis down the page.
        const double a = t[0], b = t[1], d = t[2], e = t[3];
        t[0] = c * a - s * d;
        t[1] = c * b - s * e;
        t[2] = s * a + c * d;
        t[3] = s * b + c * e;
        return 1;
    });
}

int OrloTextFlipVertically(HGLOBAL text, int) {
    return withText(text, [](OrloTextObject& o) {
        // Negating the second row mirrors the result top to bottom on the page, after any earlier
        // turn. A second call restores the matrix.
        o.transform[2] = -o.transform[2];
        o.transform[3] = -o.transform[3];
        return 1;
    });
}

}  // extern "C"
