// The utility and codec library, loaded as "OrloDll.dll".
//
// Pictures cross every call as packed device-independent bitmaps (DIBs): one
// movable global memory block holding a 40-byte BITMAPINFOHEADER, the colour
// table and bottom-up rows padded to 4 bytes. Layered documents are one
// movable block of 30,424 bytes (LayeredImage below) whose 300-byte slots
// hold the handles of each layer's image, 8-bit mask and text object.
//
// Ownership: every call that creates a DIB, document or text object returns a
// new block that belongs to the caller (DIBs: GlobalFree or BrxMemFree;
// documents: OrloImageDelete; text objects: OrloTextDelete). Arguments are
// only read unless a call says it takes them over. Failure is a null result
// (or 0) unless a call says otherwise; nothing is raised.
//
// Readers accept files from strangers: every size and count read from a file
// is checked against the file's length and the limits below before anything
// is allocated or indexed; a broken or truncated file gives null.
#pragma once

#include "win32/base.h"
#include "win32/gdi.h"
#include "win32/structs.h"

#include <cstddef>
#include <cstdint>

#define ORLO_API LH_EXPORT

// Largest width or height, and largest pixel count, of a picture the library
// makes or reads.
inline constexpr int32_t kOrloMaxDimension = 32768;
inline constexpr int64_t kOrloMaxPixels = int64_t(1) << 27;

// A document holds at most this many layers (one more slot exists for a
// floating selection layer of the editing engine).
inline constexpr int32_t kOrloMaxLayers = 100;
inline constexpr int32_t kOrloLayerSlots = 101;

// Flags of BrxMemAlloc (the values of GlobalAlloc's GMEM_MOVEABLE and
// GMEM_ZEROINIT).
inline constexpr UINT kOrloMemMoveable = 0x0002;
inline constexpr UINT kOrloMemZeroInit = 0x0040;

// Layer kinds (tagLAYER::type).
enum OrloLayerType : int32_t {
    ORLO_LAYER_BITMAP = 0,
    ORLO_LAYER_MASKSHAPE = 1,
    ORLO_LAYER_TEXT = 2,
    ORLO_LAYER_FRAME = 4,
    ORLO_LAYER_FRAME_JPEG = 5,
    ORLO_LAYER_SHAPE = 6,
    ORLO_LAYER_CLIPART = 8,
    ORLO_LAYER_LIVETEXT = 9,
    ORLO_LAYER_FLOATING = 10,
};

// One layer slot. Handles are stored as 32-bit values: the platform's handles
// fit in 32 bits (OrloHandleFromField / OrloFieldFromHandle convert).
struct tagLAYER {
    uint32_t image;      // 0: DIB at the document's depth
    uint32_t mask;       // 4: 8-bit DIB of the same size, 255 opaque
    uint32_t text;       // 8: text object (kinds 2 and 9), else 0
    int32_t x;           // 12: left edge in document pixels
    int32_t y;           // 16: bottom edge counted from the document's bottom
    char name[256];      // 20: zero-terminated
    int32_t flag276;     // 276
    int32_t visible;     // 280: 1 shown
    int32_t imageOnly;   // 284: carried unchanged
    int32_t flag288;     // 288: carried unchanged
    int32_t opacity;     // 292: percent 0..100
    int32_t type;        // 296: OrloLayerType
};
static_assert(sizeof(tagLAYER) == 300);
static_assert(offsetof(tagLAYER, image) == 0);
static_assert(offsetof(tagLAYER, mask) == 4);
static_assert(offsetof(tagLAYER, text) == 8);
static_assert(offsetof(tagLAYER, x) == 12);
static_assert(offsetof(tagLAYER, y) == 16);
static_assert(offsetof(tagLAYER, name) == 20);
static_assert(offsetof(tagLAYER, flag276) == 276);
static_assert(offsetof(tagLAYER, visible) == 280);
static_assert(offsetof(tagLAYER, imageOnly) == 284);
static_assert(offsetof(tagLAYER, flag288) == 288);
static_assert(offsetof(tagLAYER, opacity) == 292);
static_assert(offsetof(tagLAYER, type) == 296);

// The layered document. Layer 0 is the topmost layer.
struct LayeredImage {
    int32_t headerSize;      // 0: 40
    int32_t width;           // 4
    int32_t height;          // 8
    int32_t depth;           // 12: 24, or 8; 48 for 16 bits per channel
    int32_t resX;            // 16: pixels per metre
    int32_t resY;            // 20: pixels per metre
    int32_t geom24;          // 24
    int32_t geom28;          // 28
    int32_t geom32;          // 32
    int32_t reserved36;      // 36
    int32_t zoom;            // 40: -15..15, written by the canvases
    int32_t reserved44;      // 44
    int32_t reserved48;      // 48
    int32_t geom52;          // 52
    RECT geomRect;           // 56
    int32_t geom72;          // 72
    int32_t geom76;          // 76
    uint32_t geomHandle;     // 80: memory block owned by the document
    int32_t modified;        // 84
    int32_t layerCount;      // 88: 0..100 (101 with a floating layer)
    tagLAYER layers[kOrloLayerSlots];  // 92: slot i at 92 + 300 * i
    int32_t activeLayer;     // 30392
    int32_t selectionLayer;  // 30396
    int32_t selectionKind;   // 30400
    RECT selectionRect;      // 30404
    uint32_t selectionMask;  // 30420: 1-bit DIB owned by the document
};
static_assert(sizeof(LayeredImage) == 30424);
static_assert(offsetof(LayeredImage, headerSize) == 0);
static_assert(offsetof(LayeredImage, width) == 4);
static_assert(offsetof(LayeredImage, height) == 8);
static_assert(offsetof(LayeredImage, depth) == 12);
static_assert(offsetof(LayeredImage, resX) == 16);
static_assert(offsetof(LayeredImage, resY) == 20);
static_assert(offsetof(LayeredImage, zoom) == 40);
static_assert(offsetof(LayeredImage, geom52) == 52);
static_assert(offsetof(LayeredImage, geomRect) == 56);
static_assert(offsetof(LayeredImage, geom72) == 72);
static_assert(offsetof(LayeredImage, geomHandle) == 80);
static_assert(offsetof(LayeredImage, modified) == 84);
static_assert(offsetof(LayeredImage, layerCount) == 88);
static_assert(offsetof(LayeredImage, layers) == 92);
static_assert(offsetof(LayeredImage, activeLayer) == 30392);
static_assert(offsetof(LayeredImage, selectionLayer) == 30396);
static_assert(offsetof(LayeredImage, selectionKind) == 30400);
static_assert(offsetof(LayeredImage, selectionRect) == 30404);
static_assert(offsetof(LayeredImage, selectionMask) == 30420);

// LOGFONTA (60 bytes) comes from the platform layer.
static_assert(sizeof(LOGFONTA) == 60);

// Text-object flag bits (OrloTextObject::flags). Alignment: 1 centred,
// 2 right, 3 left, 0 left as well; the bits not named here pass through.
inline constexpr uint32_t kOrloTextAlignMask = 0x0F;
inline constexpr uint32_t kOrloTextAlignCentre = 1;
inline constexpr uint32_t kOrloTextAlignRight = 2;
inline constexpr uint32_t kOrloTextAlignLeft = 3;
inline constexpr uint32_t kOrloTextSmooth = 0x100;  // anti-aliased glyph edges
inline constexpr uint32_t kOrloTextWrap = 0x200;
inline constexpr uint32_t kOrloTextObjectSize = 176;

// A text object: one movable block of 176 bytes, read and written directly by
// callers for the fields below. The string lives in a block of its own.
// Bytes 112 on are the library's own: the anchor, the wrapping width, the
// string before the last undoable change, the transform (scale, rotation and
// flips composed, applied to the rendered text) and where the last rendering
// lies from the anchor.
struct OrloTextObject {
    uint32_t size;            // 0: 176
    int32_t stringCapacity;   // 4: bytes of the string block
    uint32_t string;          // 8: block with the zero-terminated string
    int32_t pointSize;        // 12
    LOGFONTA font;            // 16: height 16, width 20, weight 32, italic 36, face 44
    COLORREF color;           // 76
    uint32_t flags;           // 80: alignment in bits 0..3, smoothing bit 8, wrapping bit 9
    int32_t shadowSoftness;   // 84: blur radius in pixels
    int32_t shadowDarkness;   // 88: percent
    int32_t shadowX;          // 92
    int32_t shadowY;          // 96
    int32_t shadowIntensity;  // 100: percent
    COLORREF shadowColor;     // 104: the shadow's grey
    int32_t shadowOn;         // 108
    int32_t x;                // 112: anchor, document pixels, top-down
    int32_t y;                // 116
    int32_t wrapWidth;        // 120: pixels, 0 none
    uint32_t undoString;      // 124: block with the string before the last undoable change
    double transform[4];      // 128: 2 x 2 matrix row by row (x' = t0 x + t1 y, y' = t2 x + t3 y, y down)
    double offsetX;           // 160: the rendered mask's left from the anchor
    double offsetY;           // 168: its top from the anchor
};
static_assert(sizeof(OrloTextObject) == kOrloTextObjectSize);
static_assert(offsetof(OrloTextObject, stringCapacity) == 4);
static_assert(offsetof(OrloTextObject, string) == 8);
static_assert(offsetof(OrloTextObject, pointSize) == 12);
static_assert(offsetof(OrloTextObject, font) == 16);
static_assert(offsetof(OrloTextObject, font) + offsetof(LOGFONTA, lfHeight) == 16);
static_assert(offsetof(OrloTextObject, font) + offsetof(LOGFONTA, lfWidth) == 20);
static_assert(offsetof(OrloTextObject, font) + offsetof(LOGFONTA, lfWeight) == 32);
static_assert(offsetof(OrloTextObject, font) + offsetof(LOGFONTA, lfItalic) == 36);
static_assert(offsetof(OrloTextObject, font) + offsetof(LOGFONTA, lfFaceName) == 44);
static_assert(offsetof(OrloTextObject, color) == 76);
static_assert(offsetof(OrloTextObject, flags) == 80);
static_assert(offsetof(OrloTextObject, shadowSoftness) == 84);
static_assert(offsetof(OrloTextObject, shadowDarkness) == 88);
static_assert(offsetof(OrloTextObject, shadowX) == 92);
static_assert(offsetof(OrloTextObject, shadowY) == 96);
static_assert(offsetof(OrloTextObject, shadowIntensity) == 100);
static_assert(offsetof(OrloTextObject, shadowColor) == 104);
static_assert(offsetof(OrloTextObject, shadowOn) == 108);
static_assert(offsetof(OrloTextObject, wrapWidth) == 120);
static_assert(offsetof(OrloTextObject, transform) == 128);
static_assert(offsetof(OrloTextObject, transform) + 3 * sizeof(double) == 152);
static_assert(offsetof(OrloTextObject, offsetX) == 160);
static_assert(offsetof(OrloTextObject, offsetY) == 168);

// What OrloDibGetInfo fills.
struct OrloDibInfo {
    int32_t width;
    int32_t height;
    int32_t bitCount;
    int32_t type;        // as OrloDibGetType
    int32_t colors;      // colour-table entries
    int32_t rowBytes;    // bytes per stored row
    int32_t resX;        // pixels per metre
    int32_t resY;
    uint32_t bytes;      // size of the whole packed DIB
};

// Options record of OrloOpenFileAsImage for flat pictures (13 words; null
// reads as word 1 = 1, word 10 = 2). Word 1: 1 the picture's transparency
// becomes the layer's mask, 0 the mask is opaque. Word 10: 1 a grey picture
// opens as an 8-bit document, 2 (or 0) every picture as a 24-bit one. The
// other words are not read. Layered files open as stored.
struct OrloOpenOptions {
    int32_t words[13];
};
static_assert(sizeof(OrloOpenOptions) == 52);
inline constexpr int kOrloOpenMaskWord = 1;
inline constexpr int kOrloOpenDepthWord = 10;

// Options record of the saves (12 bytes).
struct OrloSaveOptions {
    int32_t quality;      // 0: JPEG quality 1..100 (0: 85)
    int32_t reserved;     // 4
    int32_t compression;  // 8: TIFF/PNG: 0 default, 1 none
};
static_assert(sizeof(OrloSaveOptions) == 12);

// OrloDibGetType answers.
enum OrloDibType : int32_t {
    ORLO_DIB_INVALID = 0,
    ORLO_DIB_GREY8 = 1,
    ORLO_DIB_TRUECOLOR24 = 2,
    ORLO_DIB_PALETTE8 = 3,
    ORLO_DIB_PALETTE4 = 4,
    ORLO_DIB_MONO1 = 5,
    ORLO_DIB_HIGHCOLOR16 = 6,
    ORLO_DIB_TRUECOLOR32 = 7,
};

// Format codes of OrloSaveFile and OrloSaveFileAsImage (0: by the path's
// extension). 2048 writes JPEG with the quality of the options record.
enum OrloFormat : int32_t {
    ORLO_FMT_BY_EXTENSION = 0,
    ORLO_FMT_BMP = 2,
    ORLO_FMT_JPEG = 4,
    ORLO_FMT_PNG = 8,
    ORLO_FMT_GIF = 16,
    ORLO_FMT_PCX = 32,
    ORLO_FMT_TGA = 64,
    ORLO_FMT_TIFF = 128,
    ORLO_FMT_VLF = 256,
    ORLO_FMT_JPEG_OPTIONS = 2048,
};

// Progress (percent 0..100) and abort (nonzero: stop) callbacks.
typedef void (*OrloProgressFunc)(int percent);
typedef int (*OrloAbortFunc)(void);
// Row callback of OrloLoadJpgFileThumbnailEx: the DIB being built (it stays in
// place until the load returns: do not reallocate it) and the top-down index of
// the last decoded row; answer 0 to stop early.
typedef int (*OrloJpgRowFunc)(HGLOBAL dib, int row);
// Band callback of OrloFilterJpegFile: a packed DIB holding rows firstRow...
// (top-down) of the picture; answers the DIB to write for them, the band itself
// changed in place or a new block of the same size and kind (freed by the
// call), or null to fail. The band is the call's: do not free it.
typedef HGLOBAL (*OrloBandFunc)(HGLOBAL band, int firstRow, void* context);

inline HGLOBAL OrloHandleFromField(uint32_t field) { return reinterpret_cast<HGLOBAL>(uintptr_t(field)); }
inline uint32_t OrloFieldFromHandle(HGLOBAL h) { return uint32_t(reinterpret_cast<uintptr_t>(h)); }

extern "C" {

// Memory. flags as GlobalAlloc's (66: movable and zeroed).
ORLO_API HGLOBAL BrxMemAlloc(UINT flags, SIZE_T size);
ORLO_API void* BrxMemLock(HGLOBAL block);
ORLO_API BOOL BrxMemUnlock(HGLOBAL block);
ORLO_API HGLOBAL BrxMemFree(HGLOBAL block);  // null on success, as GlobalFree

// Header helpers. DibNumColors: colour-table entries (used-colours field of a
// 40-byte header of at most 8 bits, else 2/16/256 by the bit count, 0 above
// 8 bits). OrloDibPaletteSize: the table's bytes (x4, or x3 for a core header).
ORLO_API int DibNumColors(const void* header);
ORLO_API int OrloDibPaletteSize(const void* header);
// Writes the document's height and width where pointers are given; 1, or 0
// for a null or unlockable document.
ORLO_API int GetLayeredImageSize(HGLOBAL image, int* height, int* width);

// DIBs. bits 1, 4, 8 (grey palette), 16 or 24; resolution in dots per inch
// (0: none), stored as pixels per metre. 8-bit fill is the fill colour's grey.
ORLO_API HGLOBAL OrloDibNew(int width, int height, int bits, int resolution, COLORREF fill);
// Stores width and height where given; answers the height (0 when invalid).
ORLO_API int OrloDibGetSize(HGLOBAL dib, int* width, int* height);
ORLO_API int OrloDibGetInfo(HGLOBAL dib, OrloDibInfo* info);
ORLO_API int OrloDibGetType(HGLOBAL dib);
ORLO_API HGLOBAL OrloDibConvert1BitToTrueColor(HGLOBAL dib);
ORLO_API HGLOBAL OrloDibConvert4BitToTrueColor(HGLOBAL dib);
ORLO_API HGLOBAL OrloDibConvert8BitToTrueColor(HGLOBAL dib);
ORLO_API HGLOBAL OrloDibConvert16BitToTrueColor(HGLOBAL dib);
// 8-bit grey copy (0.299/0.587/0.114 weights) of any DIB.
ORLO_API HGLOBAL OrloDibConvertTrueColorToGrayScale(HGLOBAL dib);
// 1-bit DIB from an 8-bit one: a pixel is set (white) where the source is not
// 0 (threshold 0) or at least the threshold.
ORLO_API HGLOBAL OrloDibConvertGrayScaleTo1Bit(HGLOBAL dib, int threshold);
ORLO_API HGLOBAL OrloDibDuplicate(HGLOBAL dib);
// The part width x height whose bottom-left pixel is (x, y), rows counted
// from the bottom; clipped to the DIB, null when nothing is left.
ORLO_API HGLOBAL OrloDibCrop(HGLOBAL dib, int x, int y, int width, int height);
// Nearest-pixel resampling (palette DIBs keep their palette); the fast flag
// some callers pass changes nothing.
ORLO_API HGLOBAL OrloDibResample(HGLOBAL dib, int width, int height, int fast = 1);
// Filtered resampling: area average when shrinking, bilinear when enlarging;
// palette DIBs other than grey come back as 24 bits.
ORLO_API HGLOBAL OrloDibResampleHQ(HGLOBAL dib, int width, int height);
// Draws the whole DIB stretched into the rectangle; nonzero on success.
ORLO_API int OrloDibDisplay(HDC dc, const RECT* rect, HGLOBAL dib, int reserved1, int reserved2, int reserved3);

// Files. Paths are the system's (Windows) paths; formats are told by content.
ORLO_API HGLOBAL OrloOpenFile(const char* path, int reserved1, int reserved2);
ORLO_API HGLOBAL OrloOpenFileAsImage(const char* path, int reserved, const OrloOpenOptions* options);
ORLO_API HGLOBAL OrloLoadVlfFileAsImage(const char* path);
// A DIB no larger than width x height (aspect kept); 0, 0: full size.
ORLO_API HGLOBAL OrloOpenFileThumbnail(const char* path, int width, int height, int reserved1, int reserved2);
ORLO_API HGLOBAL OrloLoadBmpFileThumbnail(const char* path, int width, int height);
ORLO_API HGLOBAL OrloLoadJpgFileThumbnail(const char* path, int width, int height);
ORLO_API HGLOBAL OrloLoadJpgFileThumbnailEx(const char* path, int width, int height, OrloJpgRowFunc rowFunc,
                                            int reserved);
// Size of a JPEG from its frame header; nonzero on success.
ORLO_API int GetJpgSize(const char* path, int* width, int* height);
// A PNG's or JPEG's width and height from its header, without decoding; 0 for
// other formats or a header that cannot be read. Pictures above
// kOrloMaxPixels have a size here and a thumbnail, but OrloOpenFile refuses them.
ORLO_API int OrloGetFileImageSize(const char* path, int* width, int* height);
// Saves return nonzero on success and leave no file behind on failure.
ORLO_API int OrloSaveFile(HGLOBAL dib, const char* path, int format, const OrloSaveOptions* options);
// Reads the JPEG `in` and writes the JPEG `out` a band of rows at a time, each
// band through `func`, so neither picture is held whole. For a change that
// takes each pixel by itself the file is the one OrloOpenFile, the change on
// the whole picture and OrloSaveFile write. Answers 1 on success, 0 on a
// failure (no file left behind), -1 when `in` is no JPEG or `out` has no JPEG
// extension (nothing done).
ORLO_API int OrloFilterJpegFile(const char* in, const char* out, int quality, int bandRows, OrloBandFunc func,
                                void* context);
ORLO_API int OrloSaveFileAsImage(HGLOBAL image, const char* path, int format, const OrloSaveOptions* options);
ORLO_API int OrloDumpBmpFile(const char* path, HGLOBAL dib, int reserved);
ORLO_API int OrloDumpJpgFile(const char* path, HGLOBAL dib, int quality, int reserved);
ORLO_API int OrloDumpTifFile(const char* path, HGLOBAL dib, int reserved);
ORLO_API int OrloDumpPngFile(const char* path, HGLOBAL dib, int reserved1, int reserved2);

// Documents.
// A one-layer document that takes the DIB over on success (a DIB of a depth
// other than 8-bit grey or 24 bits is converted and freed).
ORLO_API HGLOBAL OrloDibConvertToImage(HGLOBAL dib);
// Frees the document with every layer's image, mask and text object.
ORLO_API void OrloImageDelete(HGLOBAL image);
// Layers composited over white (layer -1: all visible layers; else that one),
// cut to the rectangle (x and y counted from the bottom) or whole. Callers
// pass the rectangle third or, with 0 there, fourth: the first non-null of
// the two is the rectangle.
ORLO_API HGLOBAL OrloImageCropToDib(HGLOBAL image, int layer, const RECT* rect, const RECT* rectOrOptions);
ORLO_API HGLOBAL OrloImageResampleToDib(HGLOBAL image, int layer, int width, int height, const void* display,
                                        int reserved);
ORLO_API HGLOBAL OrloImageFlatten(HGLOBAL image, COLORREF background);
// Draws the composite at a zoom step (0 1:1, n > 0 (n+1):1, n < 0 1:(1-n)),
// its (x offset, y offset) pixel at the rectangle's top-left. The display
// record, when given, is {int flags, COLORREF background, COLORREF border}.
ORLO_API int OrloImageDisplay(HDC dc, const RECT* rect, HGLOBAL image, int layer, int xOffset, int yOffset,
                              const void* display, int zoom, int reserved1, int reserved2);
// Topmost visible layer with a nonzero mask pixel at the point (document
// pixels, top-down), or -1.
ORLO_API int OrloLayerFromPoint(HGLOBAL image, const POINT* point, int reserved);
// All layers (visible ones when flag is nonzero) merged into out's image and
// mask (new DIBs of the document's size, owned by the caller), x 0, y 0.
ORLO_API int OrloLayerMerge(HGLOBAL image, tagLAYER* out, int flag);
// Upper blended over lower into result: new image and mask covering both,
// the two layers' opacities applied to the mask, and the position; 0 on
// success, -1 on bad arguments, -2 out of memory. Result may be upper or lower.
ORLO_API int OrloLayerMergeDown(tagLAYER* result, const tagLAYER* upper, const tagLAYER* lower, int reserved);

// Text objects.
ORLO_API HGLOBAL OrloTextNew(int x, int y, const char* string, int pointSize, const LOGFONTA* font, COLORREF color);
ORLO_API void OrloTextDelete(HGLOBAL text);
// Copies the string (cut to size - 1 bytes); answers its full length.
ORLO_API int OrloTextGetString(HGLOBAL text, char* buffer, int size);
// Bytes of the string with its zero.
ORLO_API int OrloTextGetSize(HGLOBAL text);
// Replaces the string; with a nonzero flag the previous string is kept as
// the undo string.
ORLO_API int OrloTextSetStringWithUndo(HGLOBAL text, const char* string, int flag);
ORLO_API int OrloTextGetFont(HGLOBAL text, LOGFONTA* font);
ORLO_API int OrloTextSetFont(HGLOBAL text, const LOGFONTA* font);
ORLO_API int OrloTextGetPointSize(HGLOBAL text);
ORLO_API int OrloTextSetPointSize(HGLOBAL text, int pointSize);
ORLO_API COLORREF OrloTextGetColor(HGLOBAL text);
ORLO_API int OrloTextSetColor(HGLOBAL text, COLORREF color);
ORLO_API int OrloTextGetSmoothEdge(HGLOBAL text);
ORLO_API int OrloTextSetSmoothEdge(HGLOBAL text, int on);
ORLO_API int OrloTextGetWrapping(HGLOBAL text);
ORLO_API int OrloTextSetWrapping(HGLOBAL text, int on);
ORLO_API int OrloTextSetWrappingWidth(HGLOBAL text, int width);
ORLO_API int OrloTextMove(HGLOBAL text, int x, int y);
// Any output pointer may be null.
ORLO_API int OrloTextGetShadow(HGLOBAL text, COLORREF* color, int* softness, int* darkness, int* xOffset,
                               int* yOffset, int* opacity, int* on);
ORLO_API int OrloTextSetShadow(HGLOBAL text, COLORREF color, int softness, int darkness, int xOffset, int yOffset,
                               int opacity, int on);
ORLO_API int OrloTextScale(HGLOBAL text, double horizontal, double vertical);
// Turns the text clockwise on the page; scale, turns and flips compose into
// the object's transform.
ORLO_API int OrloTextRotate(HGLOBAL text, int centreX, int centreY, double radians);
ORLO_API int OrloTextFlipVertically(HGLOBAL text, int reserved);
// The rendered text as an 8-bit mask DIB (255 ink); rect gets the mask's
// place in document pixels, top-down, at the object's position. The document
// height is accepted for callers' symmetry and not needed.
ORLO_API HGLOBAL OrloTextToMask(HGLOBAL text, int documentHeight, RECT* rect);

// Process-wide callbacks; each returns the previous one.
ORLO_API OrloProgressFunc SetProgressFunc(OrloProgressFunc callback);
ORLO_API OrloAbortFunc SetAbortFunc(OrloAbortFunc callback);

}  // extern "C"
