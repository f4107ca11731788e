// The module-wide text style and the fill options kept after layer names.
#include "editing/text/TextLayers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Size of the whole name field, which holds the name, its zero and then the fill options.
constexpr int kNameField = 256;

// Returning 1 keeps the enumeration going, so the last font reported decides the character set.
int CALLBACK lastCharset(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM param) {
    *reinterpret_cast<BYTE*>(param) = font->lfCharSet;
    return 1;
}

// Copies `source` into `field` of `size` bytes, cut on a whole character.
void copyWhole(char* field, int size, const char* source) {
    const char* end = source;
    while (*end) {
        // CharNextA steps over a two-byte character as one. With a field of 4, "abcd" is cut to
        // "abc", but "ab" followed by a two-byte character is cut to "ab". One byte is kept for
        // the zero.
        const char* next = CharNextA(end);
        if (next - source > size - 1)
            break;
        end = next;
    }
    const size_t n = static_cast<size_t>(end - source);
    std::memcpy(field, source, n);
    field[n] = 0;
}

// The result points into the given path and lives only as long as it does. A path ending in a
// separator gives an empty name.
const char* fileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

}  // namespace

// One object for the whole module, made on the first call; changes through the reference are seen
// by every user of the style.
TextStyle& GetTextStyle() {
    static TextStyle style;
    return style;
}

// Keeps the packed colour and its three parts in step, marks the style changed and returns the
// mark's earlier value.
int SetTextStyleColor(COLORREF colour) {
    TextStyle& s = GetTextStyle();
    s.colour = colour;
    s.red = GetRValue(colour);
    s.green = GetGValue(colour);
    s.blue = GetBValue(colour);
    const int previous = s.changed;
    s.changed = 1;
    return previous;
}

void SetTextStyleBold(int on) { GetTextStyle().bold = on; }
void SetTextStyleItalic(int on) { GetTextStyle().italic = on; }
// A value outside the range is ignored and the earlier alignment stays.
void SetTextStyleAlignment(int alignment) {
    if (alignment >= kTextAlignLeft && alignment <= kTextAlignRight)
        GetTextStyle().alignment = alignment;
}
void SetTextStylePointSize(int size) { GetTextStyle().pointSize = size; }

// Null counts as an empty name. The result is the stored length with its zero, after any cut.
int SetTextStyleFaceName(const char* name) {
    TextStyle& s = GetTextStyle();
    copyWhole(s.faceName, kTextFaceNameMax, name ? name : "");
    return static_cast<int>(std::strlen(s.faceName)) + 1;
}

void SetTextStyleWindow(HWND window) { GetTextStyle().notifyWindow = window; }

void BuildTextStyleFont() {
    TextStyle& s = GetTextStyle();
    LOGFONTA font{};
    // Without a window this is the screen's device context. It is released below with the same
    // window value.
    HDC dc = GetDC(s.notifyWindow);
    // A negative height asks for the character height without internal leading. At 96 dots per
    // inch, 12 points give -(12 * 96 / 72) = -16.
    font.lfHeight = -MulDiv(s.pointSize, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
    font.lfWeight = s.bold ? 700 : 0;
    font.lfItalic = s.italic ? 1 : 0;
    // A typed face name may be far longer than the font's field.
    copyWhole(font.lfFaceName, LF_FACESIZE, s.faceName);
    if (dc) {
        // Preset with the font's own value, which stays when no family matches the name.
        BYTE charset = font.lfCharSet;
        EnumFontFamiliesA(dc, font.lfFaceName, lastCharset, reinterpret_cast<LPARAM>(&charset));
        font.lfCharSet = charset;
        ReleaseDC(s.notifyWindow, dc);
    }
    s.font = font;
}

COLORREF TextShadowColour(int darkness) {
    // Darkness is a percentage: 0 gives white, 100 black, and 40 gives 255 - 102 = 153, a grey of
    // 0x999999.
    const int g = 255 - (darkness & 0xFF) * 255 / 100;
    return static_cast<COLORREF>((g & 0xFF) * 0x010101);
}

uint32_t TextAlignmentFlags(uint32_t flags, int alignment) {
    // Clearing the old bits first leaves a single alignment set. An unknown value ends up as left.
    flags &= ~kOrloTextAlignMask;
    if (alignment == kTextAlignCentre)
        return flags | kOrloTextAlignCentre;
    if (alignment == kTextAlignRight)
        return flags | kOrloTextAlignRight;
    return flags | kOrloTextAlignLeft;
}

int SaveTextFillInName(char* name) {
    const TextStyle& s = GetTextStyle();
    if (!name || s.fillKind == kTextFillSolid)
        return 0;
    // Length of the name with its zero: "Text 1" takes 7 bytes and the options start at byte 7.
    const size_t used = strnlen(name, kNameField - 1) + 1;
    char options[kNameField * 2];
    int n = 0;
    if (s.fillKind == kTextFillTexture) {
        n = std::snprintf(options, sizeof options, "%d%d%s", s.fillKind, s.gradientDirection,
                          fileNameOf(s.textureName));
        // The zero is already there from snprintf; this counts it into the length to copy.
        options[n++] = 0;
    } else {
        n = std::snprintf(options, sizeof options, "%d%d", s.fillKind, s.gradientDirection);
        options[n++] = 0;
        // A gradient is stored as two digits and two decimal colours, each string with its zero.
        // The + 1 counts that zero, as snprintf's result leaves it out.
        n += std::snprintf(options + n, sizeof options - n, "%lu", static_cast<unsigned long>(s.gradient1)) + 1;
        n += std::snprintf(options + n, sizeof options - n, "%lu", static_cast<unsigned long>(s.gradient2)) + 1;
    }
    // Options that do not fit are dropped whole. A gradient takes at most 3 + 11 + 11 = 25 bytes,
    // so it fits behind names of up to 230 bytes.
    if (used + static_cast<size_t>(n) > kNameField)
        return 0;
    std::memcpy(name + used, options, static_cast<size_t>(n));
    return 1;
}

// The name must point to the full 256-byte field, since reading goes on past the name's zero.
void LoadTextFillFromName(const char* name) {
    TextStyle& s = GetTextStyle();
    const size_t used = strnlen(name, kNameField - 1) + 1;
    const char* p = name + used;
    const char* end = name + kNameField;
    // Every string read must end inside the field.
    auto next = [&](const char* from) -> const char* {
        const void* zero = std::memchr(from, 0, static_cast<size_t>(end - from));
        return zero ? static_cast<const char*>(zero) + 1 : nullptr;
    };
    // Set first, so that every early return below leaves a solid fill.
    s.fillKind = kTextFillSolid;
    if (end - p < 2 || p[0] < '1' || p[0] > '2' || p[1] < '0' || p[1] > '3' || !next(p))
        return;
    const int kind = p[0] - '0';
    s.gradientDirection = p[1] - '0';
    if (kind == kTextFillTexture) {
        // Only the file name was stored; makeFill adds the folder when it renders.
        copyWhole(s.textureName, kTextTexturePathMax, p + 2);
        s.fillKind = kind;
        return;
    }
    const char* first = next(p);
    const char* second = first ? next(first) : nullptr;
    // The second colour must end inside the field too, because strtoul reads up to the zero.
    // Neither colour is changed unless both are complete.
    if (!second || !next(second))
        return;
    s.gradient1 = static_cast<COLORREF>(std::strtoul(first, nullptr, 10));
    s.gradient2 = static_cast<COLORREF>(std::strtoul(second, nullptr, 10));
    s.fillKind = kind;
}
