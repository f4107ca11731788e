// The seven entries of "PrintRes.dll": its fonts and its constants. Fonts 6
// and 7 are the rulers' small figures.
#include "win32.h"

#include <cstring>

namespace {

struct LogFontRow {
    LONG height;
    LONG weight;
};

// 0 normal text, 1 bold text, 2 titles, 3 small print, 4 panel captions,
// 5 bold panel captions, 6 and 7 the rulers' figures.
constexpr LogFontRow kLogFonts[] = {{8, FW_NORMAL}, {8, FW_BOLD},   {18, FW_BOLD}, {6, FW_NORMAL},
                                    {9, FW_NORMAL}, {9, FW_BOLD},   {6, FW_NORMAL}, {5, FW_NORMAL}};
constexpr int kLogFontCount = static_cast<int>(sizeof kLogFonts / sizeof kLogFonts[0]);

}  // namespace

extern "C" {

LH_EXPORT const char* ResFontName() { return "MS Sans Serif"; }
LH_EXPORT int ResFontSize() { return 13; }
LH_EXPORT int ResFontHeigh() { return 14; }
LH_EXPORT int ResFontOffsetV() { return 0; }
LH_EXPORT int ResFontSet() { return 0; }
LH_EXPORT int ResGetConst(int index) { return index == 1 || index == 7 ? 13 : 0; }

LH_EXPORT LOGFONTA* ResLogFont(LOGFONTA* out, int index) {
    if (!out)
        return nullptr;
    const LogFontRow& row = kLogFonts[index >= 0 && index < kLogFontCount ? index : 0];
    std::memset(out, 0, sizeof *out);
    out->lfHeight = row.height;
    out->lfWeight = row.weight;
    out->lfCharSet = static_cast<BYTE>(ResFontSet());
    lstrcpynA(out->lfFaceName, ResFontName(), LF_FACESIZE);
    return out;
}

}  // extern "C"
