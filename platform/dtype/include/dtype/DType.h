// The font engine that text layers may render through: TrueType files opened
// by path, a text style of a size in units scaled to pixels, lines measured
// and drawn into 8-bit coverage buffers (0 empty, 255 ink).
//
// An engine starts from an initialisation file whose first line is
// "[DTypeEngine]"; it holds at most kDTypeMaxFonts loaded fonts. Font files
// are the system's (Windows) paths. Every call answers 0, -1 or null on
// failure and leaves the engine usable.
#pragma once

#include <cstdint>

struct DTypeEngineState;
using DTypeEngine = DTypeEngineState*;

inline constexpr int kDTypeMaxFonts = 64;
// Font property 1 is the character encoding; kDTypeEncodingSymbol marks a
// symbol font, whose characters sit at U+F000..U+F0FF.
inline constexpr int kDTypePropertyEncoding = 1;
inline constexpr int kDTypeEncodingSymbol = 200;
inline constexpr int kDTypeEncodingUnicode = 100;

// A text style: the font, its size in units (the output scale turns units
// into pixels), emboldening (negative: bolder, in 1/1000 of the size) and skew
// (negative: leaning right, in 1/100 of the height per unit of height).
struct DTypeStyle {
    int font;
    int sizeX;
    int sizeY;
    int embolden;
    int skew;
};

// Null when the file is missing or is not an engine initialisation file.
DTypeEngine DTypeEngineStart(const char* infFile);
void DTypeEngineStop(DTypeEngine engine);
// Option 0: the engine's quality (accepted, 1.0 is the default).
int DTypeEngineSetOption(DTypeEngine engine, int option, double value);
// Pixels per unit of the text style.
int DTypeEngineSetOutputScale(DTypeEngine engine, double scale);

// Faces in a font file (1 for a plain TrueType file), 0 when it cannot be read.
int DTypeFontFaceCount(DTypeEngine engine, const char* fontFile);
// The family name of a face into `family` (cut to size - 1); 1 or 0.
int DTypeFontFamily(DTypeEngine engine, const char* fontFile, int face, char* family, int size);
// Loads a face; a font id (0 up) or -1.
int DTypeFontLoad(DTypeEngine engine, const char* fontFile, int face);
void DTypeFontRelease(DTypeEngine engine, int font);
// kDTypePropertyEncoding: kDTypeEncodingSymbol or kDTypeEncodingUnicode; -1 for a bad font.
int DTypeFontProperty(DTypeEngine engine, int font, int property);

// Width (advance), height and ascent of a line in pixels; 1 or 0.
int DTypeLineMeasure(DTypeEngine engine, const DTypeStyle* style, const char16_t* text, int length, int* width,
                     int* height, int* ascent);
// Draws a line with its pen starting at (x, baseline), clipped to the buffer
// (rows top-down, `stride` bytes apart); coverage only rises. 1 or 0.
int DTypeLineDraw(DTypeEngine engine, const DTypeStyle* style, const char16_t* text, int length, int x,
                  int baseline, unsigned char* buffer, int width, int height, int stride);
