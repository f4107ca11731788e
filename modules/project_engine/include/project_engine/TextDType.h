// The font-engine path of text layers: a table of the Windows fonts folder's
// TrueType files and the rendering of a text object into an 8-bit mask.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

#include <string>
#include <vector>

struct TextFontEntry {
    char family[32];
    char file[260];  // relative to the Windows fonts folder
    int face;
};
inline constexpr int kTextFontTableSize = 2000;

// Starts the engine once per process from "DType\dtype.inf" beside the host
// program and builds the font table; false when the engine cannot start.
bool InitDTypeEngine();
// The module's switch: when the path is not yet on and key "UseDType" of
// section "USER" of the settings file is nonzero, starts the engine and turns
// the path on when it started. Answers whether the path is on.
bool UseDTypeFromSettings(const char* settingsFile);
// Stops the engine and forgets the table (for tests; the engine otherwise
// lives until the process ends).
void ShutdownDTypeEngine();
// The table, sorted by family without regard to case, and the default CJK font file.
const std::vector<TextFontEntry>& GetTextFontTable();
const std::string& GetDefaultCjkFont();

// The text object's string as an 8-bit mask (255 ink), lines cut only at CR
// (LF dropped), each line placed by the alignment nibble, lines overlapping
// by a fifth of their height; null without an engine or on failure. The
// wrap arguments are accepted and not used: lines break only at CR.
HGLOBAL RenderTextDType(const OrloTextObject* text, int wrapWidth, int wrapFlag);

// The text as the engine is given it: in a symbol font, text without CJK
// characters has every code but CR and LF moved down by 0x1000 (0x41 becomes
// U+F041); otherwise unchanged.
std::u16string PrepareDTypeText(const std::u16string& text, bool symbolFont);
// True when a character's high byte lies in 0x30..0x9F.
bool DTypeTextHasCjk(const std::u16string& text);

// What the last RenderTextDType chose, for tests: the font file and whether
// the codes were moved into the symbol range.
struct DTypeRenderInfo {
    std::string file;
    bool symbolShift = false;
    int lines = 0;
    int lineHeight = 0;
};
const DTypeRenderInfo& LastDTypeRender();
