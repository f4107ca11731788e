/*
 * Measures text lines and draws them as 8-bit coverage through FreeType. A font id is an index
 * into the engine's table of open faces, and a line call picks one through its style. Measuring
 * and drawing both lock the engine, let styled() set size, character map and slant on the face,
 * then load glyphs one at a time through loadGlyph(), so they agree on the advances. Those
 * settings stay on the shared face afterwards, which is why each line call applies them afresh.
 * Paths arrive in Windows form and become host paths before a file is opened.
 */
#include "dtype/DType.h"

#include "win32.h"
#include "paths_p.h"
#include "windows_folder_p.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

struct DTypeEngineState {
    FT_Library library = nullptr;
    // The index is the font id; a null entry is a free slot.
    FT_Face fonts[kDTypeMaxFonts] = {};
    double scale = 1.0;
    double quality = 1.0;
    // Line calls hold it from styling to the last glyph, since a face has a single size, transform
    // and glyph slot that another call would overwrite.
    std::mutex mutex;
};

namespace {

constexpr char kSignature[] = "[DTypeEngine]";

std::optional<std::string> hostFile(const char* windowsPath) {
    if (!windowsPath || !*windowsPath)
        return std::nullopt;
    return lh::win32::toHostPath(windowsPath);
}

FT_Face openFace(FT_Library library, const char* file, int face) {
    const auto host = hostFile(file);
    FT_Face out = nullptr;
    // With a negative index FreeType merely probes the file and gives a face that cannot be used
    // for text, so it is refused first.
    if (!host || face < 0 || FT_New_Face(library, host->c_str(), face, &out) != 0)
        return nullptr;
    return out;
}

bool isSymbol(FT_Face face) {
    bool symbol = false, unicode = false;
    for (int i = 0; i < face->num_charmaps; ++i) {
        symbol = symbol || face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL;
        unicode = unicode || face->charmaps[i]->encoding == FT_ENCODING_UNICODE;
    }
    // A font that offers both maps counts as Unicode.
    return symbol && !unicode;
}

FT_Face styled(DTypeEngine e, const DTypeStyle* style) {
    if (!e || !style || style->font < 0 || style->font >= kDTypeMaxFonts || !e->fonts[style->font])
        return nullptr;
    FT_Face face = e->fonts[style->font];
    const double px = std::max(1.0, style->sizeY * e->scale);
    const double pxX = std::max(1.0, style->sizeX * e->scale);
    // At 72 dpi a point is a pixel, so sizes go in as pixels times 64: 100 units at scale 0.24
    // make 24 pixels, passed as 1536. The floor of one pixel above also covers zero and negative
    // sizes.
    if (FT_Set_Char_Size(face, FT_F26Dot6(pxX * 64), FT_F26Dot6(px * 64), 72, 72) != 0)
        return nullptr;
    if (isSymbol(face))
        FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
    else
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    // x gains -skew/100 of y, in 16.16 fixed point: skew -16 gives 10485, about 0.16 pixel
    // rightwards per pixel of height. Skew 0 gives the identity, which must still be set to clear
    // an earlier style's slant.
    FT_Matrix shear = {0x10000, FT_Fixed(-style->skew * 65536 / 100), 0, 0x10000};
    FT_Set_Transform(face, &shear, nullptr);
    return face;
}

// Loads the outline of a character, emboldened as the style asks.
bool loadGlyph(FT_Face face, const DTypeStyle* style, char16_t ch) {
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        return false;
    if (style->embolden < 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        // In 1/64 pixel: embolden -200 at 24 pixels per em gives 76, about 1.2 pixels. Only the
        // outline grows; the advance stays, so a bold line measures as wide as a plain one.
        const FT_Pos strength = FT_Pos(-style->embolden) * face->size->metrics.y_ppem * 64 / 1000 / 4;
        FT_Outline_Embolden(&face->glyph->outline, strength);
    }
    return true;
}

void lineMetrics(FT_Face face, int* height, int* ascent) {
    const FT_Size_Metrics& m = face->size->metrics;
    // Both parts round up to whole pixels so that no row is lost; the descender is negative below
    // the baseline, hence the sign change.
    const int asc = int((m.ascender + 63) >> 6);
    const int desc = int((-m.descender + 63) >> 6);
    if (ascent)
        *ascent = asc;
    if (height)
        *height = asc + desc;
}

}  // namespace

DTypeEngine DTypeEngineStart(const char* infFile) {
    const auto host = hostFile(infFile);
    if (!host)
        return nullptr;
    std::ifstream in(*host);
    std::string first;
    if (!in || !std::getline(in, first))
        return nullptr;
    // getline leaves the carriage return of a CRLF file, which would spoil the exact comparison
    // below.
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    if (first != kSignature)
        return nullptr;
    // Callers read font files by name from the Windows fonts folder.
    lh::win32::linkWindowsFonts();
    auto* e = new DTypeEngineState;
    if (FT_Init_FreeType(&e->library) != 0) {
        delete e;
        return nullptr;
    }
    return e;
}

void DTypeEngineStop(DTypeEngine e) {
    if (!e)
        return;
    // Faces go before the library, because FT_Done_FreeType destroys those still open and their
    // pointers would dangle.
    for (FT_Face& f : e->fonts)
        if (f)
            FT_Done_Face(f);
    FT_Done_FreeType(e->library);
    delete e;
}

int DTypeEngineSetOption(DTypeEngine e, int option, double value) {
    if (!e || option != 0)
        return 0;
    e->quality = value;
    return 1;
}

int DTypeEngineSetOutputScale(DTypeEngine e, double scale) {
    // Written as a negation so that NaN is refused as well.
    if (!e || !(scale > 0) || scale > 1000)
        return 0;
    e->scale = scale;
    return 1;
}

int DTypeFontFaceCount(DTypeEngine e, const char* file) {
    if (!e)
        return 0;
    std::lock_guard lock(e->mutex);
    FT_Face face = openFace(e->library, file, 0);
    if (!face)
        return 0;
    const int count = int(face->num_faces);
    FT_Done_Face(face);
    return count;
}

int DTypeFontFamily(DTypeEngine e, const char* file, int index, char* family, int size) {
    if (!e || !family || size <= 0)
        return 0;
    std::lock_guard lock(e->mutex);
    FT_Face face = openFace(e->library, file, index);
    if (!face)
        return 0;
    std::snprintf(family, size_t(size), "%s", face->family_name ? face->family_name : "");
    FT_Done_Face(face);
    return 1;
}

int DTypeFontLoad(DTypeEngine e, const char* file, int index) {
    if (!e)
        return -1;
    std::lock_guard lock(e->mutex);
    for (int id = 0; id < kDTypeMaxFonts; ++id)
        if (!e->fonts[id]) {
            // A failed open stores null again, so the slot stays free for the next load.
            e->fonts[id] = openFace(e->library, file, index);
            return e->fonts[id] ? id : -1;
        }
    return -1;
}

void DTypeFontRelease(DTypeEngine e, int font) {
    if (!e || font < 0 || font >= kDTypeMaxFonts)
        return;
    std::lock_guard lock(e->mutex);
    if (e->fonts[font])
        FT_Done_Face(e->fonts[font]);
    // Makes the id invalid for later calls and the slot available to DTypeFontLoad.
    e->fonts[font] = nullptr;
}

int DTypeFontProperty(DTypeEngine e, int font, int property) {
    if (!e || font < 0 || font >= kDTypeMaxFonts || !e->fonts[font] || property != kDTypePropertyEncoding)
        return -1;
    return isSymbol(e->fonts[font]) ? kDTypeEncodingSymbol : kDTypeEncodingUnicode;
}

int DTypeLineMeasure(DTypeEngine e, const DTypeStyle* style, const char16_t* text, int length, int* width,
                     int* height, int* ascent) {
    if (!e || length < 0 || (length && !text))
        return 0;
    std::lock_guard lock(e->mutex);
    FT_Face face = styled(e, style);
    if (!face)
        return 0;
    long advance = 0;
    for (int i = 0; i < length; ++i)
        if (loadGlyph(face, style, text[i]))
            advance += face->glyph->advance.x;
    // The sum is kept in 1/64 pixel and rounded up once: three advances of 650 make 1950, so 31
    // pixels, where rounding each would give 33. An empty line has width 0 but still gets its
    // height and ascent.
    if (width)
        *width = int((advance + 63) >> 6);
    lineMetrics(face, height, ascent);
    return 1;
}

int DTypeLineDraw(DTypeEngine e, const DTypeStyle* style, const char16_t* text, int length, int x, int baseline,
                  unsigned char* buffer, int width, int height, int stride) {
    if (!e || !buffer || width <= 0 || height <= 0 || stride < width || length < 0 || (length && !text))
        return 0;
    std::lock_guard lock(e->mutex);
    FT_Face face = styled(e, style);
    if (!face)
        return 0;
    // The pen keeps its 1/64 pixel fractions across the line, so placing glyphs on whole pixels
    // adds no drift.
    long pen = long(x) * 64;
    for (int i = 0; i < length; ++i) {
        if (!loadGlyph(face, style, text[i]) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // bitmap_top counts upwards from the baseline while rows run downwards, hence the
        // subtraction. Both values may be negative or past the edge, so rows and columns are
        // clipped one by one below.
        const int left = int(pen >> 6) + g->bitmap_left, top = baseline - g->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            const int y = top + int(r);
            if (y < 0 || y >= height)
                continue;
            const unsigned char* src = bm.buffer + long(r) * bm.pitch;
            unsigned char* dst = buffer + long(y) * stride;
            for (unsigned c = 0; c < bm.width; ++c) {
                const int px = left + int(c);
                // Taking the maximum keeps ink already there where neighbouring glyph boxes
                // overlap.
                if (px >= 0 && px < width)
                    dst[px] = std::max(dst[px], src[c]);
            }
        }
        pen += g->advance.x;
    }
    return 1;
}
