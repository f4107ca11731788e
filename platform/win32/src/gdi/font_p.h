// Fonts: LOGFONTA resolved to a free face through fontconfig, sized and
// measured with FreeType as GDI measures (whole-pixel advances, cell height =
// ascent + descent), glyphs rendered to coverage masks and cached.
#pragma once

#include "gdi_p.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lh::win32 {

struct Glyph {
    int advance = 0;  // whole pixels along the baseline
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // rows above the baseline
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // width * height, 0..255
    // Pen movement of a rotated glyph, in 1/64 pixels (x right, y down).
    long advanceX64 = 0;
    long advanceY64 = 0;
};

class LHW32_API FontFace {
public:
    ~FontFace();
    // The face for a LOGFONTA, or null when no font file can be opened at all.
    static std::shared_ptr<FontFace> open(const LOGFONTA& log);

    const Glyph& glyph(char32_t ch);
    int advance(char32_t ch) { return glyph(ch).advance; }
    void metrics(TEXTMETRICA& tm) const;

    const std::string& family() const { return family_; }
    const std::string& file() const { return file_; }
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int height() const { return ascent_ + descent_; }
    int underlinePos() const { return underlinePos_; }  // rows below the baseline
    int underlineThickness() const { return underlineThickness_; }
    int strikeoutPos() const { return strikeoutPos_; }  // rows above the baseline
    bool rotated() const { return escapement_ != 0; }
    double angle() const;  // radians, counter-clockwise
    const LOGFONTA& log() const { return log_; }
    // The character size FreeType was set to, in 1/64 pixels (for tests that compare).
    long charWidth64() const { return charWidth64_; }
    long charHeight64() const { return charHeight64_; }

private:
    FontFace() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    LOGFONTA log_{};
    std::string family_;
    std::string file_;
    int ascent_ = 0;
    int descent_ = 0;
    int internalLeading_ = 0;
    int externalLeading_ = 0;
    int aveWidth_ = 0;
    int maxWidth_ = 0;
    int underlinePos_ = 1;
    int underlineThickness_ = 1;
    int strikeoutPos_ = 0;
    int escapement_ = 0;
    bool antialias_ = true;
    bool fixedPitch_ = false;
    long charWidth64_ = 0;
    long charHeight64_ = 0;
    std::mutex mutex_;
    std::map<char32_t, Glyph> cache_;
};

// The face of the font selected into a DC (the stock font when none is usable).
std::shared_ptr<FontFace> faceOf(const DCObject& dc);

// The family a face name resolves to before fontconfig is asked
// ("Arial" -> "Liberation Sans"); unknown names map by pitch and family.
LHW32_API std::string substituteFamily(const char* faceName, BYTE pitchAndFamily);
// The Windows face names the layer maps (name, family it resolves to), in a fixed order.
LHW32_API std::vector<std::pair<std::string, std::string>> windowsFaceAliases();

// The families fontconfig offers, sorted, each once.
LHW32_API std::vector<std::string> fontFamilies();
// Host paths of the installed TrueType files (".ttf", ".ttc"), sorted.
LHW32_API std::vector<std::string> trueTypeFontFiles();
// 134 (GB2312) or 136 (Big5) for a family whose faces cover
// Chinese (simplified first), else ANSI_CHARSET.
LHW32_API BYTE familyCharset(const std::string& family);
// Host path of the file a Windows face name resolves to ("Arial": Liberation
// Sans), empty when none.
LHW32_API std::string fontFileForFace(const char* faceName);
// Adds a font file (host path) for this process.
bool addFontFile(const std::string& hostPath);

// UTF-8 to code points; a byte that starts no valid sequence stands for itself
// as U+FFFD. starts (optional) receives the byte offset of each code point.
LHW32_API std::u32string decodeUtf8(const char* s, int length, std::vector<int>* starts = nullptr);

}  // namespace lh::win32
