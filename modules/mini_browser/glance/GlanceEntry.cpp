// The entry of "Glance.mll": on process attach shared object 20 is made and
// registered; nothing happens on detach (the director deletes the object).
#include "MiniAlbumObject.h"

#include "win32.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        glance::GlanceAttach(instance);
    return TRUE;
}
