// A small library for the component tests: one entry point.
#include "win32/base.h"

extern "C" LH_EXPORT int qimTestEntry(int v) { return v * 2 + 1; }
