// A resource library for the module-shell tests: the seven entries a module
// looks up (FAKE_RES_PARTIAL leaves "ResGetConst" out) and a few resources.
#include "win32.h"

#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT const char* ResFontName(int) { return "Arial"; }
FAKE_EXPORT int ResFontSize(int) { return 9; }
FAKE_EXPORT int ResFontOffsetV(int) { return 0; }
FAKE_EXPORT int ResFontSet(int) { return 0; }
FAKE_EXPORT int ResFontHeigh(int) { return 12; }
#ifndef FAKE_RES_PARTIAL
FAKE_EXPORT int ResGetConst(int index) { return index * 2; }
#endif
FAKE_EXPORT LOGFONTA* ResLogFont(LOGFONTA* out, int index) {
    std::memset(out, 0, sizeof *out);
    out->lfHeight = -11 - index;
    std::strcpy(out->lfFaceName, "Arial");
    return out;
}
