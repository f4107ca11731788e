// The entry of "Print.mll": the shell binds the resource library and
// registers module 6 on process attach, and lets go of it on detach.
#include "PrintValues.h"

#include "win32.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        return print::PrintShellAttach(instance, &print::kValues);
    if (reason == DLL_PROCESS_DETACH)
        print::PrintShellDetach();
    return TRUE;
}
