// The entry of "Calendar.mll": the module is made and registered on process
// attach; the screens and the resource library go on detach.
#include "CalendarModule.h"

#include "win32.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        return calendar::CalendarAttach(instance);
    if (reason == DLL_PROCESS_DETACH)
        calendar::CalendarDetach();
    return TRUE;
}
