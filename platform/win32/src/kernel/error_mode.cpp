// The process error mode (SetErrorMode, GetErrorMode).
#include "win32.h"

#include <atomic>

namespace {
std::atomic<UINT> g_errorMode{0};
}

extern "C" {

UINT WINAPI SetErrorMode(UINT mode) { return g_errorMode.exchange(mode); }

UINT WINAPI GetErrorMode(void) { return g_errorMode.load(); }

}  // extern "C"
