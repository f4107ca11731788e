// The ten entries of "BookRes.dll": the photo book's fonts and constants.
#include "win32.h"

#include <cstring>

namespace {

struct LogFontRow {
    LONG height;
    LONG weight;
};

// 0 captions and combo boxes, 1 bold labels, 2 titles, 3 to 5 small print in
// three weights.
constexpr LogFontRow kLogFonts[] = {{8, FW_NORMAL}, {8, FW_BOLD}, {18, FW_BOLD}, {6, 100}, {6, 200}, {6, 300}};
constexpr int kLogFontCount = sizeof kLogFonts / sizeof kLogFonts[0];

}  // namespace

extern "C" {

LH_EXPORT const char* ResFontName() { return "Arial"; }
LH_EXPORT const char* ResUIFontName() { return "MS Sans Serif"; }
LH_EXPORT int ResFontSize() { return 13; }
LH_EXPORT int ResFontHeigh() { return 14; }
LH_EXPORT int ResNoFrameFontHeigh() { return 14; }
LH_EXPORT float ResDragPhotoFontRatio() { return 1.5f; }
LH_EXPORT int ResFontOffsetV() { return 0; }
LH_EXPORT int ResFontSet() { return 0; }
LH_EXPORT int ResGetConst(int id) { return id == 1 || id == 7 ? 13 : 0; }

LH_EXPORT LOGFONTA* ResLogFont(LOGFONTA* out, int index) {
    if (!out)
        return nullptr;
    const LogFontRow& row = kLogFonts[index >= 0 && index < kLogFontCount ? index : 0];
    std::memset(out, 0, sizeof *out);
    out->lfHeight = row.height;
    out->lfWeight = row.weight;
    out->lfCharSet = static_cast<BYTE>(ResFontSet());
    lstrcpynA(out->lfFaceName, ResUIFontName(), LF_FACESIZE);
    return out;
}

}  // extern "C"
