// The entry of "Enhance.mll": the shell registers the module on process
// attach and lets go of the resource library on detach.
#include "EnhanceDialogs.h"
#include "EnhanceScreen.h"
#include "EnhanceValues.h"

#include "win32.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        enhance::InstallEnhanceFrame();
        enhance::InstallEnhanceDialogs();
        return AppShellAttach(instance, &enhance::kValues);
    }
    if (reason == DLL_PROCESS_DETACH)
        AppShellDetach();
    return TRUE;
}
