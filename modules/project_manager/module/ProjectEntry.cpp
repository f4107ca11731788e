// The entry of "Project.mll": the module is made and registered on process
// attach; its frame and resource library go on detach.
#include "ProjectManagerModule.h"

#include "win32.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        return project::ProjectAttach(instance);
    if (reason == DLL_PROCESS_DETACH)
        project::ProjectDetach();
    return TRUE;
}
