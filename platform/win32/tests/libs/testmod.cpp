// A module library that records its entry point's calls and has resources.
#include "recorder.h"
#include "win32/module.h"
#include "win32/resources.h"

namespace {

HINSTANCE g_instance = nullptr;

// Runs when the dynamic linker maps the library, before DllMain.
struct Init {
    Init() { lhRecord("TestMod init"); }
} g_init;

}  // namespace

extern "C" {

LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        char path[MAX_PATH];
        // The instance is usable inside the entry point already.
        lhRecord(GetModuleFileNameA(instance, path, sizeof path) ? "TestMod attach" : "TestMod attach without name");
    } else if (reason == DLL_PROCESS_DETACH) {
        lhRecord("TestMod detach");
    }
    return TRUE;
}

LH_EXPORT int TestModAnswer() {
    return 42;
}

LH_EXPORT HINSTANCE TestModInstance() {
    return g_instance;
}

// How a library learns its own instance without an entry point.
LH_EXPORT HMODULE TestModSelf() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&TestModSelf), &self);
    return self;
}

}  // extern "C"
