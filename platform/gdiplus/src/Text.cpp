// Text of the drawing library: families resolved through the platform layer's face mapping,
// glyphs taken from the layer's FreeType faces (so advances match GDI's), coverage composed
// into the DC like the library's solid fills.
#include "Objects_p.h"
#include "font_p.h"
#include "gdi_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace Gdiplus {

class GpFontFamily {
public:
    std::string name;  // the Windows face name asked for, or the generic family's
};

class GpFont {
public:
    // A copy of the family's name, so the family may be deleted while the font lives on.
    std::string face;
    REAL emSize = 0;
    INT style = FontStyleRegular;
    Unit unit = UnitPoint;
};

class GpStringFormat {
public:
    StringAlignment align = StringAlignmentNear;
    StringAlignment lineAlign = StringAlignmentNear;
};

}  // namespace Gdiplus

using namespace Gdiplus;
using lh::win32::FontFace;

namespace {

// Largest font drawn, in pixels, and longest string.
constexpr double kMaxEmPixels = 4096;
constexpr int kMaxStringLength = 1 << 16;
constexpr char kGenericSansSerif[] = "Arial";

// Turns UTF-16 into UTF-8 for the byte-string interfaces of the platform layer. The length is
// explicit, so embedded zeros are converted like other characters.
std::string utf8Of(const WCHAR* s, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        char32_t c = s[i];
        // Joins a surrogate pair and consumes its second half: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600, written below as F0 9F 98 80. The bound on i + 1 keeps the look-ahead
        // inside the text.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Two bytes hold 11 bits: 0xE9 becomes C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// True when the face name is an installed family or a Windows name the layer maps to one.
bool familyInstalled(const std::string& name) {
    const std::vector<std::string> families = lh::win32::fontFamilies();
    auto installed = [&](const std::string& f) {
        return std::any_of(families.begin(), families.end(),
                           [&](const std::string& g) { return strcasecmp(g.c_str(), f.c_str()) == 0; });
    };
    // An installed family wins before any alias is looked at. Names are compared without regard to
    // case.
    if (installed(name))
        return true;
    // The first alias with this name decides, and its target must itself be installed; a mapping
    // alone is not enough.
    for (const auto& [windows, family] : lh::win32::windowsFaceAliases())
        if (strcasecmp(windows.c_str(), name.c_str()) == 0)
            return installed(family);
    return false;
}

// A negative length means zero-terminated text. Either way the result is at most 65536: an
// explicit 100000 is cut to that, and an unterminated string is not scanned further.
int lengthOf(const WCHAR* text, int length) {
    if (length >= 0)
        return std::min(length, kMaxStringLength);
    int n = 0;
    while (n < kMaxStringLength && text[n])
        ++n;
    return n;
}

// lines and widths share an index. width is the widest line, in the same pixels as the face's
// advances.
struct Layout {
    std::shared_ptr<FontFace> face;
    std::vector<std::u32string> lines;
    std::vector<int> widths;
    int lineHeight = 0;
    int width = 0;
};

// Shared by measuring and drawing, so both work from the same lines and widths. It appends to
// widths and only ever raises width, so it must be given a fresh Layout.
bool layoutText(HDC hdc, const WCHAR* text, int length, const GpFont& font, Layout& out) {
    double pixels = font.emSize;
    // A point is 1/72 inch: 12 points at 96 dots per inch are 16 pixels. Other units are taken as
    // pixels unchanged.
    if (font.unit == UnitPoint)
        pixels = font.emSize * GetDeviceCaps(hdc, LOGPIXELSY) / 72.0;
    if (!std::isfinite(pixels) || pixels <= 0 || pixels > kMaxEmPixels)
        return false;
    LOGFONTA lf{};
    // A negative height asks for the character height rather than the cell height. At least 1 is
    // used, since a size of 0.3 would round to 0, which GDI reads as a default height.
    lf.lfHeight = -std::max(1, int(std::lround(pixels)));
    lf.lfWeight = (font.style & FontStyleBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (font.style & FontStyleItalic) ? 1 : 0;
    lf.lfQuality = ANTIALIASED_QUALITY;
    // Bounded by LF_FACESIZE. Names from GdipCreateFontFamilyFromName are already shorter than
    // that, so they arrive whole.
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", font.face.c_str());
    out.face = FontFace::open(lf);
    if (!out.face)
        return false;
    const std::string utf8 = utf8Of(text, length);
    // Decoding to code points lets a character outside the 16-bit range count as one glyph with
    // one advance.
    const std::u32string chars = lh::win32::decodeUtf8(utf8.data(), int(utf8.size()));
    // Starts with one empty line, so back() is valid and empty text still has the height of a
    // line. "a\r\nb" gives two lines, and a final newline adds an empty one.
    out.lines.assign(1, {});
    for (char32_t c : chars) {
        if (c == U'\n')
            out.lines.emplace_back();
        else if (c != U'\r')
            out.lines.back().push_back(c);
    }
    out.lineHeight = out.face->height();
    for (const std::u32string& line : out.lines) {
        int w = 0;
        for (char32_t c : line)
            w += out.face->advance(c);
        out.widths.push_back(w);
        out.width = std::max(out.width, w);
    }
    return true;
}

// Places an extent within a box along one axis. With start 10, box 100 and size 40, near gives 10,
// centre 40 and far 70. Larger content overhangs: size 140 centred starts at -10. A box of zero or
// less has no room to align in, so the start is used for every alignment.
double placed(StringAlignment a, double start, double box, double size) {
    if (box <= 0)
        return start;
    if (a == StringAlignmentCenter)
        return start + (box - size) / 2;
    if (a == StringAlignmentFar)
        return start + box - size;
    return start;
}

}  // namespace

GDIPLUS_API Status WINAPI GdipSetTextRenderingHint(GpGraphics* g, TextRenderingHint hint) {
    if (!g || hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit)
        return InvalidParameter;
    g->textHint = hint;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipGetTextRenderingHint(GpGraphics* g, TextRenderingHint* hint) {
    if (!g || !hint)
        return InvalidParameter;
    *hint = g->textHint;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection*, GpFontFamily** out) {
    if (!name || !out)
        return InvalidParameter;
    if (!lh::gdiplus::ready())
        return GdiplusNotInitialized;
    const std::string face = utf8Of(name, lengthOf(name, -1));
    // The limit counts UTF-8 bytes, not characters, and leaves room for the terminating zero in
    // the face name of a LOGFONTA.
    if (face.empty() || face.size() >= LF_FACESIZE || !familyInstalled(face))
        return FontFamilyNotFound;
    auto* f = new (std::nothrow) GpFontFamily;
    if (!f)
        return OutOfMemory;
    f->name = face;
    *out = f;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipGetGenericFontFamilySansSerif(GpFontFamily** out) {
    if (!out)
        return InvalidParameter;
    if (!lh::gdiplus::ready())
        return GdiplusNotInitialized;
    auto* f = new (std::nothrow) GpFontFamily;
    if (!f)
        return OutOfMemory;
    // The name is not looked up here, so this call does not answer FontFamilyNotFound.
    f->name = kGenericSansSerif;
    *out = f;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipDeleteFontFamily(GpFontFamily* family) {
    if (!family)
        return InvalidParameter;
    delete family;
    return Ok;
}

// The upper size limit is not tested here, because the size in pixels depends on the device;
// layoutText applies it when the font is used.
GDIPLUS_API Status WINAPI GdipCreateFont(const GpFontFamily* family, REAL emSize, INT style, Unit unit, GpFont** out) {
    if (!family || !out || !std::isfinite(emSize) || emSize <= 0 ||
        (unit != UnitPoint && unit != UnitPixel && unit != UnitWorld))
        return InvalidParameter;
    auto* f = new (std::nothrow) GpFont;
    if (!f)
        return OutOfMemory;
    f->face = family->name;
    f->emSize = emSize;
    f->style = style;
    f->unit = unit;
    *out = f;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipDeleteFont(GpFont* font) {
    if (!font)
        return InvalidParameter;
    delete font;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipCreateStringFormat(INT, WORD, GpStringFormat** out) {
    if (!out)
        return InvalidParameter;
    auto* f = new (std::nothrow) GpStringFormat;
    if (!f)
        return OutOfMemory;
    *out = f;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align) {
    if (!format || align < StringAlignmentNear || align > StringAlignmentFar)
        return InvalidParameter;
    format->align = align;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align) {
    if (!format || align < StringAlignmentNear || align > StringAlignmentFar)
        return InvalidParameter;
    format->lineAlign = align;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipDeleteStringFormat(GpStringFormat* format) {
    if (!format)
        return InvalidParameter;
    delete format;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipMeasureString(GpGraphics* g, const WCHAR* text, INT length, const GpFont* font,
                                            const RectF* layout, const GpStringFormat* format, RectF* bounds,
                                            INT* codepointsFitted, INT* linesFilled) {
    if (!lh::gdiplus::ready())
        return GdiplusNotInitialized;
    if (!g || !text || !font || !layout || !bounds)
        return InvalidParameter;
    const int n = lengthOf(text, length);
    Layout l;
    if (!layoutText(g->hdc, text, n, *font, l))
        return InvalidParameter;
    // A missing format acts as near alignment on both axes.
    const GpStringFormat defaults;
    const GpStringFormat& f = format ? *format : defaults;
    // Multiplied as a double, so a text of many lines cannot overflow an int.
    const double h = double(l.lineHeight) * l.lines.size();
    *bounds = RectF(REAL(placed(f.align, layout->X, layout->Width, l.width)),
                    REAL(placed(f.lineAlign, layout->Y, layout->Height, h)), REAL(l.width), REAL(h));
    if (codepointsFitted)
        *codepointsFitted = n;
    if (linesFilled)
        *linesFilled = int(l.lines.size());
    return Ok;
}

GDIPLUS_API Status WINAPI GdipDrawString(GpGraphics* g, const WCHAR* text, INT length, const GpFont* font,
                                         const RectF* layout, const GpStringFormat* format, const GpBrush* brush) {
    if (!lh::gdiplus::ready())
        return GdiplusNotInitialized;
    if (!g || !text || !font || !layout || !brush || !std::isfinite(layout->X) || !std::isfinite(layout->Y) ||
        !std::isfinite(layout->Width) || !std::isfinite(layout->Height))
        return InvalidParameter;
    const int n = lengthOf(text, length);
    Layout l;
    if (!layoutText(g->hdc, text, n, *font, l))
        return InvalidParameter;
    const GpStringFormat defaults;
    const GpStringFormat& f = format ? *format : defaults;
    // Only these two hints keep grey edges; every other one, the system default included, goes
    // through the threshold below.
    const bool smooth = g->textHint == TextRenderingHintAntiAliasGridFit || g->textHint == TextRenderingHintAntiAlias;

    lh::win32::DrawContext d;
    if (!lh::win32::beginDraw(g->hdc, d))
        return Win32Error;
    // Nothing to draw on, or everything clipped away, counts as success.
    if (!d.target.bits || d.clip.empty())
        return Ok;
    const double blockHeight = double(l.lineHeight) * l.lines.size();
    const double top = placed(f.lineAlign, layout->Y, layout->Height, blockHeight);
    // Glyph coverage over the text block, in target coordinates.
    std::vector<std::pair<POINT, const lh::win32::Glyph*>> glyphs;
    // Starts inside out so that the first glyph sets all four sides. If no glyph has pixels it
    // stays so, and the empty-area test below ends the call.
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t i = 0; i < l.lines.size(); ++i) {
        // Each line is aligned by its own width, while the block as a whole was aligned vertically
        // once, above.
        const double left = placed(f.align, layout->X, layout->Width, l.widths[i]);
        POINT pen = d.map(int(std::lround(left)), int(std::lround(top + double(l.lineHeight) * i)));
        // Moves from the top of the line to the baseline, from which the glyph offsets are
        // measured.
        pen.y += l.face->ascent();
        for (char32_t c : l.lines[i]) {
            const lh::win32::Glyph& gl = l.face->glyph(c);
            // Blank glyphs such as spaces add no pixels but must still advance the pen, so the
            // advance stays outside this test.
            if (gl.width > 0 && gl.height > 0) {
                const POINT at{pen.x + gl.left, pen.y - gl.top};
                glyphs.emplace_back(at, &gl);
                box.left = std::min(box.left, at.x);
                box.top = std::min(box.top, at.y);
                box.right = std::max<LONG>(box.right, at.x + gl.width);
                box.bottom = std::max<LONG>(box.bottom, at.y + gl.height);
            }
            pen.x += gl.advance;
        }
    }
    const RECT clipBox = d.clip.bounds();
    // Cutting the text box to the clip's bounds limits the buffer to what can show, however long
    // the text is.
    const RECT area{std::max(box.left, clipBox.left), std::max(box.top, clipBox.top), std::min(box.right, clipBox.right),
                    std::min(box.bottom, clipBox.bottom)};
    if (area.left >= area.right || area.top >= area.bottom)
        return Ok;
    const int w = area.right - area.left, h = area.bottom - area.top;
    std::vector<uint8_t> coverage(size_t(w) * size_t(h), 0);
    for (const auto& [at, gl] : glyphs)
        for (int y = 0; y < gl->height; ++y) {
            // From target to buffer coordinates: with area.top = 50, row 3 of a glyph at y = 45
            // falls on -2 and is skipped.
            const int ty = at.y + y - area.top;
            if (ty < 0 || ty >= h)
                continue;
            for (int x = 0; x < gl->width; ++x) {
                const int tx = at.x + x - area.left;
                if (tx < 0 || tx >= w)
                    continue;
                uint8_t c = gl->coverage[size_t(y) * gl->width + x];
                // Without smoothing each pixel is all or nothing: 128 becomes 255 and 127 becomes
                // 0.
                if (!smooth)
                    c = c >= 128 ? 255 : 0;
                uint8_t& dst = coverage[size_t(ty) * w + tx];
                // Overlapping glyphs keep the stronger coverage, 180 for 100 and 180; a sum could
                // wrap past 255.
                dst = std::max(dst, c);
            }
        }
    // Rows are packed, so the stride is w. The area was cut only to the clip's bounding box; the
    // exact clip region is applied in this call.
    lh::gdiplus::composeTextCoverage(d, coverage, w, area, brush->colour);
    return Ok;
}
