// The seven entries of "ShareRes.dll": its fonts and its constants. Fonts 4
// and 5 are the panels' button captions and summary lines.
#include "win32.h"

#include <cstring>

namespace {

struct FontRow {
    const char* face;
    int size;     // points
    int height;   // LOGFONT height: negative pixel height of the characters
    int weight;
    int offsetV;  // vertical adjustment of captions
};

// 0 normal text, 1 bold titles, 2 small labels, 3 large headings, 4 button
// captions, 5 the summary lines and the empty view's text.
constexpr FontRow kFonts[] = {
    {"Arial", 9, -12, FW_NORMAL, 0}, {"Arial", 9, -12, FW_BOLD, 0},   {"Arial", 8, -11, FW_NORMAL, 0},
    {"Arial", 12, -16, FW_BOLD, 1},  {"Arial", 9, -12, FW_BOLD, 0},   {"Arial", 9, -12, FW_NORMAL, 0},
};
constexpr int kFontCount = sizeof kFonts / sizeof kFonts[0];

const FontRow& font(int index) { return kFonts[index >= 0 && index < kFontCount ? index : 0]; }

}  // namespace

extern "C" {

LH_EXPORT const char* ResFontName(int index) { return font(index).face; }
LH_EXPORT int ResFontSize(int index) { return font(index).size; }
LH_EXPORT int ResFontOffsetV(int index) { return font(index).offsetV; }
LH_EXPORT int ResFontSet(int) { return DEFAULT_CHARSET; }
LH_EXPORT int ResFontHeigh(int index) { return font(index).height; }
LH_EXPORT int ResGetConst(int) { return 0; }

LH_EXPORT LOGFONTA* ResLogFont(LOGFONTA* out, int index) {
    if (!out)
        return nullptr;
    const FontRow& row = font(index);
    std::memset(out, 0, sizeof *out);
    out->lfHeight = row.height;
    out->lfWeight = row.weight;
    out->lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(out->lfFaceName, row.face, LF_FACESIZE);
    return out;
}

}  // extern "C"
