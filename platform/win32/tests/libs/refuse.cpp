// A library whose entry point refuses to attach.
#include "recorder.h"
#include "win32/module.h"
#include "win32/resources.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    lhRecord(reason == DLL_PROCESS_ATTACH ? "Refuse attach" : reason == DLL_PROCESS_DETACH ? "Refuse detach" : "Refuse other");
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}
