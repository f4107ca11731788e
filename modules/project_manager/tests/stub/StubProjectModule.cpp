// A project-module library for the project manager's tests: on load it makes
// a recording project module with the number and type name it was built
// with, announces it to object 24 and registers it, as a real one does. A
// number listed in PM_STUBS_ABSENT registers nothing, so that a test can run
// without that type installed.
#include "StubProjectModule.h"

#include "win32.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        const char* absent = std::getenv("PM_STUBS_ABSENT");
        const std::string mine = " " + std::to_string(STUB_MODULE_ID) + " ";
        if (absent && (" " + std::string(absent) + " ").find(mine) != std::string::npos)
            return TRUE;
        auto* module = new project_stub::StubProjectModule(STUB_MODULE_ID, STUB_TYPE_NAME);
        if (!module->RegisterProject())
            delete module;
    }
    return TRUE;
}
