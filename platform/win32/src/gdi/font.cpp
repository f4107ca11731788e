/*
 * Turns LOGFONT requests into open FreeType faces and rendered glyphs, and answers questions about
 * installed fonts through fontconfig. Creating a font only stores its LOGFONT; faceOf opens the
 * face on first use through cachedFace and FontFace::open, which maps the name, finds a file and
 * works out the pixel metrics, and FontFace::glyph then renders characters on demand. One mutex,
 * ftMutex, guards both libraries; fcConfig, matchFamily and resolve expect it to be held and do
 * not take it. It is the innermost lock, taken after a font's faceMutex, the face cache's mutex or
 * a face's own mutex_.
 */
#include "font_p.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace lh::win32 {

namespace {

// FreeType's library object and fontconfig are shared by all faces: one lock for both.
std::mutex& ftMutex() {
    // Allocated and never freed, so it still exists when the exit handler or a late face
    // destructor locks it.
    static std::mutex* m = new std::mutex;
    return *m;
}

FT_Library ftLibrary() {
    // Initialised once; a failure is remembered as null, so later calls do not try again.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return lib;
}

// The fontconfig configuration: LH_FONTS_CONF names a fonts.conf to use instead
// of the system's, so tests see only the fonts they set up.
FcConfig* g_config = nullptr;

// fontconfig keeps parsed configuration data until FcFini; release it at exit.
void releaseFontConfig() {
    std::lock_guard<std::mutex> guard(ftMutex());
    if (g_config)
        FcConfigDestroy(g_config);
    // Cleared so that nothing can reach the released configuration through this pointer.
    g_config = nullptr;
    FcFini();
}

FcConfig* fcConfig() {
    static FcConfig* config = [] {
        FcConfig* c = nullptr;
        const char* file = std::getenv("LH_FONTS_CONF");
        if (file && *file) {
            c = FcConfigCreate();
            // Both loading the file and building its font list must succeed. If either fails the
            // half-made configuration is dropped, and the system's is loaded below as if no file
            // had been named.
            if (c && !(FcConfigParseAndLoad(c, reinterpret_cast<const FcChar8*>(file), FcTrue) && FcConfigBuildFonts(c))) {
                FcConfigDestroy(c);
                c = nullptr;
            }
        }
        if (!c)
            c = FcInitLoadConfigAndFonts();
        // The static inside this function is out of reach for the exit handler, so the pointer is
        // also kept in g_config.
        g_config = c;
        std::atexit(releaseFontConfig);
        return c;
    }();
    return config;
}

struct FaceFile {
    std::string path;
    // Number of the face within the file; a collection holds several.
    int index = 0;
    std::string family;
};

// Asks fontconfig for the closest scalable font and returns its file, its index and the family it
// really belongs to. Success does not mean that the requested family exists; resolve compares the
// names for that.
bool matchFamily(const std::string& family, int weight, bool italic, FaceFile& out) {
    FcConfig* config = fcConfig();
    if (!config)
        return false;
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // fontconfig has its own weight scale, so 400 has to be converted to its regular weight, 80,
    // before matching.
    FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    // FcFontMatch expects a pattern that has been through both substitutions, first the
    // configuration's rules and then the defaults.
    FcConfigSubstitute(config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* m = FcFontMatch(config, p, &result);
    FcPatternDestroy(p);
    if (!m)
        return false;
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch;
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    if (ok) {
        // The strings belong to the matched pattern, so they are copied before it is destroyed.
        out.path = reinterpret_cast<const char*>(file);
        out.index = index;
        out.family = FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch ? reinterpret_cast<const char*>(fam) : "";
    }
    FcPatternDestroy(m);
    return ok;
}

// Resolves a family to a file; the family must match (fontconfig answers
// something for any name), else the sans fallbacks are tried.
bool resolve(const std::string& family, int weight, bool italic, FaceFile& out) {
    for (const std::string& f : {family, std::string("Liberation Sans"), std::string("DejaVu Sans")}) {
        FaceFile ff;
        // The comparison ignores case, so "liberation sans" is accepted. A request for an absent
        // family comes back under another name, fails here and moves on to the next candidate.
        if (matchFamily(f, weight, italic, ff) && strcasecmp(ff.family.c_str(), f.c_str()) == 0) {
            out = ff;
            return true;
        }
    }
    // Whatever fontconfig offers for a sans face.
    return matchFamily("sans-serif", weight, italic, out);
}

// Rounds to the nearest whole number with halves away from zero, for a positive b: 7 / 2 gives 4
// and -7 / 2 gives -4.
long roundDiv(long long a, long long b) { return static_cast<long>((a >= 0 ? a + b / 2 : a - b / 2) / b); }

}  // namespace

// An empty pattern lists every font. Regular, bold and italic fonts of a family each report the
// same name, so the result is sorted and its duplicates removed.
std::vector<std::string> fontFamilies() {
    std::lock_guard<std::mutex> guard(ftMutex());
    std::vector<std::string> out;
    FcConfig* config = fcConfig();
    if (!config)
        return out;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* set = FcFontList(config, pat, os)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* fam = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch)
                out.emplace_back(reinterpret_cast<const char*>(fam));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The Windows character sets of Chinese faces.
constexpr BYTE kGb2312Charset = 134;
constexpr BYTE kBig5Charset = 136;

std::vector<std::string> trueTypeFontFiles() {
    std::lock_guard<std::mutex> guard(ftMutex());
    std::vector<std::string> out;
    FcConfig* config = fcConfig();
    if (!config)
        return out;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    if (FcFontSet* set = FcFontList(config, pat, os)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            std::string path = reinterpret_cast<const char*>(file);
            // The last dot of the whole path is used. A dot in a directory name does no harm: the
            // text behind it then contains a slash and matches neither extension.
            const size_t dot = path.rfind('.');
            const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
            if (strcasecmp(ext.c_str(), ".ttf") == 0 || strcasecmp(ext.c_str(), ".ttc") == 0)
                out.push_back(std::move(path));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    std::sort(out.begin(), out.end());
    // A collection is listed once for each face in it, so the same path can appear several times.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Looks through the fonts of a family until one covers a Chinese language, and answers
// ANSI_CHARSET if none does or fontconfig is unavailable.
BYTE familyCharset(const std::string& family) {
    std::lock_guard<std::mutex> guard(ftMutex());
    FcConfig* config = fcConfig();
    if (!config)
        return ANSI_CHARSET;
    BYTE charset = ANSI_CHARSET;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_LANG, nullptr);
    if (FcFontSet* set = FcFontList(config, pat, os)) {
        for (int i = 0; i < set->nfont && charset == ANSI_CHARSET; ++i) {
            FcLangSet* langs = nullptr;
            if (FcPatternGetLangSet(set->fonts[i], FC_LANG, 0, &langs) != FcResultMatch)
                continue;
            auto covers = [&](const char* lang) {
                // Only an exact match counts. fontconfig reports a language that differs just in
                // its territory separately, and accepting that would mix up the simplified and
                // traditional sets.
                return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual;
            };
            // Tested first, so a font that covers both sets is reported as GB2312.
            if (covers("zh-cn") || covers("zh-sg"))
                charset = kGb2312Charset;
            else if (covers("zh-tw") || covers("zh-hk"))
                charset = kBig5Charset;
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return charset;
}

// Takes the same route as FontFace::open at normal weight and upright, so it names the file such a
// font would use; empty if nothing resolves.
std::string fontFileForFace(const char* faceName) {
    FaceFile ff;
    std::lock_guard<std::mutex> guard(ftMutex());
    return resolve(substituteFamily(faceName, 0), FW_NORMAL, false, ff) ? ff.path : std::string();
}

bool addFontFile(const std::string& hostPath) {
    std::lock_guard<std::mutex> guard(ftMutex());
    FcConfig* config = fcConfig();
    // Affects later matches only. Faces already held by a font or by the face cache keep the file
    // they were opened from.
    return config && FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(hostPath.c_str()));
}

namespace {
struct Alias {
    const char* name;
    const char* family;
};
const Alias kAliases[] = {
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
        {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
        {"Verdana", "DejaVu Sans"},
        {"Tahoma", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"MS Shell Dlg", "Liberation Sans"},
        {"MS Shell Dlg 2", "Liberation Sans"},
        {"Microsoft Sans Serif", "Liberation Sans"},
        {"Segoe UI", "Liberation Sans"},
        {"System", "Liberation Sans"},
        {"Lucida Console", "Liberation Mono"},
        {"Consolas", "Liberation Mono"},
        {"Georgia", "Liberation Serif"},
    };
}  // namespace

std::vector<std::pair<std::string, std::string>> windowsFaceAliases() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Alias& a : kAliases)
        out.emplace_back(a.name, a.family);
    return out;
}

// Maps a requested face name to a family to look for: a known alias gives its replacement, any
// other name is returned unchanged, and only an empty name is decided by pitch and family.
std::string substituteFamily(const char* faceName, BYTE pitchAndFamily) {
    // The name may fill all of LF_FACESIZE without a terminator, so its length is bounded.
    std::string name = faceName ? std::string(faceName, strnlen(faceName, LF_FACESIZE)) : std::string();
    // "@Face" names the vertical form of a face: the same glyphs here.
    if (!name.empty() && name[0] == '@')
        name.erase(0, 1);
    for (const Alias& a : kAliases)
        if (strcasecmp(name.c_str(), a.name) == 0)
            return a.family;
    if (!name.empty())
        return name;
    // The high four bits hold the family and the low two the pitch, so they are masked apart. A
    // value of 0x31 is FF_MODERN and gives the mono face, as does 0x01 through its pitch alone.
    int family = pitchAndFamily & 0xF0;
    if (family == FF_ROMAN)
        return "Liberation Serif";
    if (family == FF_MODERN || (pitchAndFamily & 3) == FIXED_PITCH)
        return "Liberation Mono";
    return "Liberation Sans";
}

// Decodes UTF-8 to code points; a negative length means the text ends at its null byte. If given,
// `starts` receives the byte offset of each code point, so entry k belongs to out[k], replacement
// characters included.
std::u32string decodeUtf8(const char* s, int length, std::vector<int>* starts) {
    std::u32string out;
    if (!s)
        return out;
    auto n = static_cast<std::size_t>(length < 0 ? std::strlen(s) : static_cast<std::size_t>(length));
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    std::size_t i = 0;
    while (i < n) {
        if (starts)
            starts->push_back(static_cast<int>(i));
        unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The lead byte's top bits tell how many bytes follow: 0xE4 >> 4 is 14, so two. A stray
        // continuation byte fits no form and gives -1.
        int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Also catches a sequence cut off by the end of the text, so the loop below never reads
        // past it.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload: five, four or three bits for one, two or three following
        // bytes. E4 BD A0 starts with 4, becomes 0x13D with the second byte and 0x4F60 with the
        // third.
        char32_t cp = c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is consumed, so a valid character behind a broken sequence
            // survives: C3 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

struct FontFace::Impl {
    FT_Face face = nullptr;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
};

FontFace::~FontFace() {
    // Closing a face touches the shared library object. The mutex is not recursive, so the last
    // reference to a face must never be released by code that holds ftMutex.
    std::lock_guard<std::mutex> guard(ftMutex());
    if (impl_ && impl_->face)
        FT_Done_Face(impl_->face);
}

// The escapement is in tenths of a degree, so 900 gives a quarter turn in radians.
double FontFace::angle() const { return escapement_ / 10.0 * M_PI / 180.0; }

std::shared_ptr<FontFace> FontFace::open(const LOGFONTA& log) {
    std::lock_guard<std::mutex> guard(ftMutex());
    FT_Library lib = ftLibrary();
    if (!lib)
        return nullptr;
    int weight = log.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<int>(log.lfWeight, 1, 1000);
    FaceFile ff;
    if (!resolve(substituteFamily(log.lfFaceName, log.lfPitchAndFamily), weight, log.lfItalic != 0, ff))
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, ff.path.c_str(), ff.index, &face) != 0)
        return nullptr;
    std::shared_ptr<FontFace> f(new FontFace);
    f->impl_ = std::make_unique<Impl>();
    f->impl_->face = face;
    f->log_ = log;
    f->family_ = ff.family;
    f->file_ = ff.path;
    // Whole turns are removed, so 3600 counts as unrotated.
    f->escapement_ = log.lfEscapement % 3600;
    f->antialias_ = log.lfQuality != NONANTIALIASED_QUALITY;
    f->impl_->loadFlags = FT_LOAD_DEFAULT;

    long upem = face->units_per_EM ? face->units_per_EM : 2048;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // The Windows ascent and descent define the cell where the table exists. FreeType's descender
    // is negative below the baseline, hence its change of sign.
    long winAscent = os2 ? os2->usWinAscent : face->ascender;
    long winDescent = os2 ? os2->usWinDescent : -face->descender;
    if (winAscent + winDescent <= 0) {
        winAscent = face->ascender;
        winDescent = -face->descender;
    }
    long cell = winAscent + winDescent;
    // Heights: negative = character (em) height, positive = cell height, 0 = a 16-pixel cell.
    // Sizes are held to kMaxFontPixels so one glyph bitmap stays within bounds.
    constexpr long kMaxFontPixels = 4096;
    long height = std::clamp<long>(log.lfHeight, -kMaxFontPixels, kMaxFontPixels);
    // In 1/64 pixel. A height of -16 gives 1024 directly. A cell height is scaled by em over cell:
    // 20 pixels with 2048 units per em and a cell of 2560 also gives 20 * 64 * 2048 / 2560 = 1024,
    // an em of 16 pixels.
    long em64;
    if (height < 0)
        em64 = -height * 64;
    else
        em64 = roundDiv(static_cast<long long>(height ? height : 16) * 64 * upem, cell);
    em64 = std::clamp<long>(em64, 64, kMaxFontPixels * 64);
    long width64 = em64;
    // A requested width is an average character width, so it is scaled by em over average: 8
    // pixels with 2048 and 1024 gives a horizontal em of 16 pixels. Zero or a negative width keeps
    // the natural proportions.
    if (log.lfWidth > 0 && os2 && os2->xAvgCharWidth > 0)
        width64 = std::clamp<long>(
            roundDiv(static_cast<long long>(std::min<long>(log.lfWidth, kMaxFontPixels)) * 64 * upem, os2->xAvgCharWidth),
            64, kMaxFontPixels * 64);
    f->charWidth64_ = width64;
    f->charHeight64_ = em64;
    // At 72 dots per inch a point equals a pixel, so both sizes are taken as pixels.
    FT_Set_Char_Size(face, width64, em64, 72, 72);

    auto scaleY = [&](long units) { return static_cast<double>(units) * em64 / 64.0 / upem; };
    auto scaleX = [&](long units) { return static_cast<double>(units) * width64 / 64.0 / upem; };
    if (height > 0) {
        f->ascent_ = static_cast<int>(std::lround(scaleY(winAscent)));
        // For a cell height the descent is the remainder rather than rounded on its own, so ascent
        // and descent add up to exactly the height requested.
        f->descent_ = static_cast<int>(height) - f->ascent_;
    } else {
        f->ascent_ = static_cast<int>(std::lround(scaleY(winAscent)));
        f->descent_ = static_cast<int>(std::lround(scaleY(winDescent)));
    }
    f->internalLeading_ = std::max(0, f->ascent_ + f->descent_ - static_cast<int>(std::lround(em64 / 64.0)));
    if (hhea) {
        // The line gap counts only as far as the Windows cell has not already used it up. With a
        // gap of 100, a cell of 2560 and header extents of 1900 and -500, 100 - (2560 - 2400) is
        // -60, which ends as 0.
        long extra = hhea->Line_Gap - (cell - (hhea->Ascender - hhea->Descender));
        f->externalLeading_ = std::max(0, static_cast<int>(std::lround(scaleY(extra))));
    }
    f->aveWidth_ = os2 && os2->xAvgCharWidth > 0 ? static_cast<int>(std::lround(scaleX(os2->xAvgCharWidth)))
                                                  : static_cast<int>(std::lround(width64 / 64.0 / 2));
    f->maxWidth_ = static_cast<int>(std::lround(scaleX(face->bbox.xMax - face->bbox.xMin)));
    f->fixedPitch_ = FT_IS_FIXED_WIDTH(face);
    // The font measures upwards from the baseline, so a line below it is negative; negated, it
    // becomes a distance downwards of at least one pixel.
    f->underlinePos_ = std::max(1, static_cast<int>(std::lround(-scaleY(face->underline_position))));
    f->underlineThickness_ = std::max(1, static_cast<int>(std::lround(scaleY(face->underline_thickness))));
    f->strikeoutPos_ = os2 ? static_cast<int>(std::lround(scaleY(os2->yStrikeoutPosition)))
                           : f->ascent_ / 3;
    if (f->escapement_ != 0) {
        double a = f->angle();
        FT_Matrix m;
        // The matrix is in 16.16 fixed point, where 65536 is 1. It stays set on the face, so each
        // glyph loaded later comes out rotated.
        m.xx = static_cast<FT_Fixed>(std::cos(a) * 65536);
        m.xy = static_cast<FT_Fixed>(-std::sin(a) * 65536);
        m.yx = static_cast<FT_Fixed>(std::sin(a) * 65536);
        m.yy = static_cast<FT_Fixed>(std::cos(a) * 65536);
        FT_Set_Transform(face, &m, nullptr);
    }
    return f;
}

const Glyph& FontFace::glyph(char32_t ch) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = cache_.find(ch);
    if (it != cache_.end())
        return it->second;
    // If loading fails, this empty glyph is cached as it is, so the character is not tried again.
    Glyph g;
    {
        // Loading writes into the face's single glyph slot, so the lock is held until the pixels
        // have been copied out.
        std::lock_guard<std::mutex> ft(ftMutex());
        FT_Face face = impl_->face;
        FT_Int32 flags = impl_->loadFlags | (antialias_ ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
        FT_UInt index = FT_Get_Char_Index(face, ch);
        if (FT_Load_Glyph(face, index, flags) == 0) {
            FT_GlyphSlot slot = face->glyph;
            if (escapement_ == 0) {
                // Rounds 1/64 pixels to whole ones: 672 is 10.5, and (672 + 32) >> 6 gives 11.
                g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            } else {
                // Advance along the baseline from the untransformed width.
                g.advance = static_cast<int>((slot->linearHoriAdvance + 0x8000) >> 16);
            }
            g.advanceX64 = slot->advance.x;
            // FreeType counts y upwards; the sign is changed so that the stored advance grows
            // downwards.
            g.advanceY64 = -slot->advance.y;
            if (FT_Render_Glyph(slot, antialias_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
                const FT_Bitmap& bm = slot->bitmap;
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = static_cast<int>(bm.width);
                g.height = static_cast<int>(bm.rows);
                g.coverage.resize(static_cast<std::size_t>(g.width) * g.height);
                for (int y = 0; y < g.height; ++y) {
                    // Rows are stepped by pitch, not width, because the bitmap's rows may be
                    // padded.
                    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
                    for (int x = 0; x < g.width; ++x) {
                        // Monochrome rows pack eight pixels to a byte, leftmost in the highest
                        // bit: x = 10 is bit 5 of byte 1. They are widened to 0 or 255, so both
                        // modes give one coverage byte per pixel.
                        uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0)
                                                                          : row[x];
                        g.coverage[static_cast<std::size_t>(y) * g.width + x] = v;
                    }
                }
            }
        }
    }
    return cache_.emplace(ch, std::move(g)).first->second;
}

void FontFace::metrics(TEXTMETRICA& tm) const {
    tm = TEXTMETRICA{};
    tm.tmHeight = ascent_ + descent_;
    tm.tmAscent = ascent_;
    tm.tmDescent = descent_;
    tm.tmInternalLeading = internalLeading_;
    tm.tmExternalLeading = externalLeading_;
    tm.tmAveCharWidth = aveWidth_;
    tm.tmMaxCharWidth = maxWidth_;
    // Reports the weight that was asked for, not the one of the file that was found.
    tm.tmWeight = log_.lfWeight == FW_DONTCARE ? FW_NORMAL : log_.lfWeight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = log_.lfItalic ? 1 : 0;
    tm.tmUnderlined = log_.lfUnderline ? 1 : 0;
    tm.tmStruckOut = log_.lfStrikeOut ? 1 : 0;
    // The pitch bit is set for variable pitch fonts (the name is historical).
    tm.tmPitchAndFamily = static_cast<BYTE>((fixedPitch_ ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                            (log_.lfPitchAndFamily & 0xF0));
    // The faces cover the ANSI set; DEFAULT_CHARSET asks for whatever the face has.
    tm.tmCharSet = log_.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : log_.lfCharSet;
}

namespace {

// Faces are shared between fonts made from equal LOGFONTs: callers that make a
// font per character (glyph rasterisation) then pay for one match and one file
// open. The most recently used faces stay open.
constexpr std::size_t kFaceCacheSize = 64;

struct FaceCache {
    std::mutex mutex;
    std::vector<std::pair<LOGFONTA, std::shared_ptr<FontFace>>> entries;  // most recent last
};

bool sameLogFont(const LOGFONTA& a, const LOGFONTA& b) {
    // The fields before the name are compared as bytes, the name only up to its terminator, so
    // leftover bytes behind it do not make two equal fonts differ.
    return std::memcmp(&a, &b, offsetof(LOGFONTA, lfFaceName)) == 0 &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// Returns the face for an equal LOGFONT or opens a new one. The lock is held while opening, so two
// threads asking for the same font share one face.
std::shared_ptr<FontFace> cachedFace(const LOGFONTA& log) {
    static FaceCache* cache = new FaceCache;
    std::lock_guard<std::mutex> guard(cache->mutex);
    auto& e = cache->entries;
    for (std::size_t i = 0; i < e.size(); ++i)
        if (sameLogFont(e[i].first, log)) {
            // Copied before the erase, which would otherwise destroy the entry being moved to the
            // end.
            auto hit = e[i];
            e.erase(e.begin() + static_cast<std::ptrdiff_t>(i));
            e.push_back(hit);
            return hit.second;
        }
    std::shared_ptr<FontFace> face = FontFace::open(log);
    // A failed open is not stored, so the next request tries again.
    if (face) {
        // Drops the least recently used entry. Its face stays open while a font still holds a
        // reference to it.
        if (e.size() >= kFaceCacheSize)
            e.erase(e.begin());
        e.emplace_back(log, face);
    }
    return face;
}

}  // namespace

std::shared_ptr<FontFace> faceOf(const DCObject& dc) {
    // A device context whose font handle no longer leads to a font object falls back to the system
    // font.
    auto f = fontOf(dc.state.font);
    if (!f)
        f = fontOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    if (!f)
        return nullptr;
    std::lock_guard<std::mutex> guard(f->faceMutex);
    if (!f->face)
        f->face = cachedFace(f->log);
    return f->face;
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<FontObject>();
    // Only the description is stored. No font file is looked for here, so an unknown face name
    // does not make the call fail.
    f->log = *font;
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(handles().insert(f));
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    // Zeroed first, so a null face leaves an empty name and substituteFamily then chooses by pitch
    // and family.
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Any nonzero flag becomes 1, so equal requests compare equal in the face cache.
    lf.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
    lf.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut ? 1 : 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face)
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face);
    return CreateFontIndirectA(&lf);
}

}  // extern "C"
