// The entry of "Folivra.mll": the module is made and registered on process
// attach; the screens and the resource library go on detach.
#include "FolivraModule.h"

#include "win32.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        return folivra::FolivraAttach(instance);
    if (reason == DLL_PROCESS_DETACH)
        folivra::FolivraDetach();
    return TRUE;
}
