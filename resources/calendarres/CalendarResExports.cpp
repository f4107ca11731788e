// The entry "CalendarRes.dll" adds to the seven every module's library
// answers: the face of the calendar's user-interface font.
#include "win32.h"

extern "C" LH_EXPORT const char* ResUIFontName() { return "Arial"; }
