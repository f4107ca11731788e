/*
 * A helper library that exports just its entry point, which logs attach and detach.
 */
#include "recorder.h"
#include "win32/module.h"
#include "win32/resources.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        lhRecord("Inner attach");
    else if (reason == DLL_PROCESS_DETACH)
        lhRecord("Inner detach");
    return TRUE;
}
