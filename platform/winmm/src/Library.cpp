// The library's place among the system libraries, and the stop-only sound call.
#include "winmm/winmm.h"

#include "module_p.h"

namespace {

// "winmm.dll" and "msacm32.dll" name the layer; registering here lets
// GetProcAddress on them find the sound calls beside the layer's own timers.
const bool g_registered = [] {
    lh::win32::addLayerCompanion(reinterpret_cast<const void*>(&mciSendCommandA));
    return true;
}();

}  // namespace

extern "C" BOOL WINAPI PlaySoundA(LPCSTR sound, HMODULE, DWORD) {
    // Nothing is ever started by this call, so a stop has nothing to do and
    // a sound to play is refused.
    return sound == nullptr ? TRUE : FALSE;
}
