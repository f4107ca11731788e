// IDirector: one per process, created by the host program with its main
// window. Keeps the registries of shared objects and modules by number and the
// module libraries it loaded, owns the work window in which the current module
// shows itself, and switches modules. Registered objects and kept libraries
// belong to the director and go when it is destroyed.
//
// Member order is part of the library's interface: modules read the three
// handles through the inline accessors.
#pragma once

#include "director/Export.h"
#include "director/Module.h"
#include "director/SharedObj.h"
#include "win32/base.h"
#include "win32/structs.h"

#include <vector>

// Sent to the main window, synchronously, after each switch to a module.
inline constexpr unsigned int WM_MODULE_SWITCHED = 0x8B0;

// Window class of the work window.
inline constexpr const char* kWorkWindowClass = "LH5TRY_WORKWND";

class DIRECTOR_API IDirector {
public:
    // The first director constructed becomes g_IDirector. With a main window
    // it creates the work window as a visible child of it.
    IDirector(HWND mainWnd, HINSTANCE instance);
    // Deletes the modules, then the shared objects (each unregistered first),
    // then unloads the libraries; g_IDirector stays set until the end.
    virtual ~IDirector();
    IDirector(const IDirector&) = delete;
    IDirector& operator=(const IDirector&) = delete;

    HWND GetMainWnd() const { return mainWnd_; }
    HWND GetWorkWnd() const { return workWnd_; }
    HINSTANCE GetInstance() const { return instance_; }

    Module* GetCurModule();
    Module* GetModule(long id);
    SharedObj* GetSharedObj(long id);
    // The module at that position of the number-ordered registry.
    Module* GetModuleByIndex(long index);

    // Loads a module library; 1 when its entry registered a module or a shared
    // object, else the library is unloaded again and the answer is 0.
    int LoadModule(const char* path);
    // FinishLoad on every shared object, then every module, by number.
    void FinishLoad();
    // Makes the module (or none) current; 0 when refused or unchanged.
    int SwitchModule(Module* next);

    // The work area's distances from the main window's client edges.
    void GetWorkWndBnd(RECT* margins);
    // Stores the margins (null keeps the stored ones) and places the work window.
    void SetWorkWndBnd(RECT* margins);

    // Module numbers in command-bar order; other numbers come after them.
    static constexpr long kCommandBarOrder[] = {1, 2, 10, 9, 6, 11};
    // Extra horizontal inset of the work area on each side, beyond the margins.
    static constexpr LONG kWorkAreaInset = 6;

protected:
    friend class Module;
    friend class SharedObj;

    int RegisterModule(Module* module);
    int RegisterSharedObj(SharedObj* object);
    int UnregisterModule(Module* module);
    int UnregisterSharedObj(SharedObj* object);
    // SwitchModule on every shared object by number; an object may unregister meanwhile.
    void SwitchModuleSOBJ(Module* previous, Module* next);
    // Appends a loaded library to the kept ones; 0 when memory runs out.
    virtual int KeepLibrary(HINSTANCE library);

private:
    struct Registry;

    // Unregisters and deletes every registered module and shared object not listed in the
    // keep lists: modules first, while the shared objects they may message exist.
    void DeleteRegistered(const std::vector<void*>& keepModules, const std::vector<void*>& keepObjects);

    Registry* registry_;
    HWND mainWnd_;
    HWND workWnd_;
    HINSTANCE instance_;
};

// The first director constructed in the process; null before and after it.
extern DIRECTOR_API IDirector* g_IDirector;
