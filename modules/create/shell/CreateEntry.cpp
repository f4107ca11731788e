// The entry of "Create.mll": the shell registers the module on process
// attach and lets go of the resource library on detach.
#include "CreateDialogs.h"
#include "CreateFrame.h"
#include "CreateValues.h"
#include "DecorPanels.h"
#include "PaintToolsPanel.h"
#include "TextPanel.h"

#include "win32.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        create::InstallCreateFrame();
        create::InstallCreateEffects();
        create::InstallPaintToolsPanel();
        create::InstallTextPanel();
        create::InstallDecorPanels();
        return AppShellAttach(instance, &create::kValues);
    }
    if (reason == DLL_PROCESS_DETACH)
        AppShellDetach();
    return TRUE;
}
