// A project-module library for the project manager's tests: on load it makes
// a recording project module with the number and type name it was built
// with, announces it to object 24 and registers it, as a real one does.
#include "FakeProjectModule.h"

#include "win32.h"

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        auto* module = new project_engine_test::FakeProjectModule(STUB_MODULE_ID, STUB_TYPE_NAME);
        if (!module->RegisterProject())
            delete module;
    }
    return TRUE;
}
