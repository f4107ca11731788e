// The layer's record of a module: the host program, the layer itself, a
// library the program linked, or a library LoadLibraryA opened. Each gets an
// HMODULE of kind Module from the handle table the first time it is asked for.
#pragma once

#include "handles_p.h"
#include "win32/module.h"

#include <functional>
#include <memory>
#include <string>

namespace lh::win32 {

enum class ModuleOrigin { Host, Layer, Linked, Loaded };

class ModuleObject : public HandleObject {
public:
    ModuleObject() : HandleObject(HandleKind::Module) {}
    ModuleOrigin origin = ModuleOrigin::Linked;
    const void* linkMap = nullptr;  // the dynamic linker's record: the module's identity
    void* dl = nullptr;             // our own dlopen reference (null until needed for linked ones)
    std::string hostPath;           // absolute host path of the file
    int loadCount = 0;              // LoadLibraryA references not yet freed
    bool attached = false;          // DllMain got DLL_PROCESS_ATTACH
    bool pinned = false;
};

// The module behind a handle (null: the host program), or null for a stale or
// foreign handle.
LHW32_API std::shared_ptr<ModuleObject> moduleObject(HMODULE module);
// The address of a symbol the module itself defines and exports (never one of
// its dependencies), or null.
LHW32_API void* moduleOwnSymbol(const ModuleObject& module, const char* name);
// A library of the layer's family registers itself (by an address inside it)
// so that GetProcAddress on a system library's handle finds its calls too:
// the sound library answers "winmm.dll" and "msacm32.dll" this way.
LHW32_API void addLayerCompanion(const void* addressInside);
// A companion's own symbol of that name, or null.
void* companionSymbol(const char* name);
// Called with each module's handle just before its library is unloaded (after
// DllMain's detach), so areas can drop what belongs to it (shared cursors,
// window classes). Answers an id for removeModuleUnloadListener.
LHW32_API int addModuleUnloadListener(std::function<void(HMODULE)> listener);
LHW32_API void removeModuleUnloadListener(int id);

}  // namespace lh::win32
