// A plug-in that loads its helper by bare name while it attaches: the helper
// lies only beside it, so it is found in the folder of the library asking.
#include "recorder.h"
#include "win32/module.h"
#include "win32/resources.h"

namespace {
HMODULE g_inner = nullptr;
}

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        lhRecord("Outer attach");
        g_inner = LoadLibraryA("Inner.dll");
        lhRecord(g_inner ? "Outer loaded Inner" : "Outer missed Inner");
    } else if (reason == DLL_PROCESS_DETACH) {
        lhRecord("Outer detach");
        if (g_inner)
            FreeLibrary(g_inner);
    }
    return TRUE;
}
