// Entry of a test module library: on load it creates and registers what the
// test planned for this library's name, as a module library does.
#include "TestObjects.h"
#include "win32/module.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        dirtest::Record("attach " DIRTEST_LIBRARY_NAME);
        dirtest::CreatePlanned(DIRTEST_LIBRARY_NAME);
    } else if (reason == DLL_PROCESS_DETACH) {
        dirtest::Record("detach " DIRTEST_LIBRARY_NAME);
    }
    return TRUE;
}
