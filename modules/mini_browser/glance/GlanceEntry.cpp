// The entry of "Glance.mll": on process attach shared object 20 is made and
// registered (the director deletes it again); on detach the source plug-ins
// the mini tree loaded are unloaded, as the browser's own are.
#include "MiniAlbumObject.h"
#include "model/SourcePluginHost.h"

#include "win32.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        glance::GlanceAttach(instance);
    else if (reason == DLL_PROCESS_DETACH)
        browser::ReleaseSourcePlugins();
    return TRUE;
}
