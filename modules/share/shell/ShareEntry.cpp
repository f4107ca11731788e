// The entry of "Share.mll": the shell binds the resource library and
// registers module 11 on process attach, and lets go of it on detach.
#include "ShareValues.h"

#include "win32.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        return share::ShareShellAttach(instance, &share::kValues);
    if (reason == DLL_PROCESS_DETACH)
        share::ShareShellDetach();
    return TRUE;
}
