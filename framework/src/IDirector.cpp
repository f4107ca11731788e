/*
 * Holds the registries of modules and shared objects, each sorted by number and searched by
 * bisection, and the list of loaded libraries. Loading a library lets its entry code register
 * objects through the global director, and the growth of the registries tells whether it did. A
 * module switch first asks both sides for consent, then changes the current module and informs the
 * shared objects, the command bar and the main window in a fixed order. Walks use array iterators,
 * so callbacks may register and unregister objects on the way. Teardown deletes objects before
 * unloading the libraries that hold their code.
 */
#include "director/IDirector.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "director/IArray.h"
#include "win32/module.h"
#include "win32/resources.h"
#include "win32/user.h"

IDirector* g_IDirector = nullptr;

struct IDirector::Registry {
    IArray sharedObjects;  // SharedObj*, ascending by number
    IArray modules;        // Module*, ascending by number
    IArray libraries;      // HINSTANCE, in load order
    // Null while no module is current. DeleteRegistered clears it when it deletes that module.
    Module* current = nullptr;
    // Distances from the four client edges, not the corners of a rectangle.
    RECT margins = {0, 0, 0, 0};
};

namespace {

// Shared object numbers the director talks to.
constexpr long kTitleBarId = 2;
constexpr long kCommandBarId = 4;
constexpr long kWorkAreaId = 8;

// Messages to them: title refresh; press a button; work-area size.
constexpr unsigned int kTitleBarRefresh = 3;
constexpr unsigned int kCommandBarButtons = 0x80000003;
constexpr unsigned int kCommandBarPress = 0x21;
constexpr long kCommandBarKeyKind = 7;
constexpr unsigned int kWorkAreaMessage = 1;
constexpr unsigned int kWorkAreaSize = 6;

// A number passed as the search key in place of a pointer.
void* numberKey(long id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

long keyNumber(void* key) { return static_cast<long>(reinterpret_cast<intptr_t>(key)); }

// Compares instead of subtracting, since a difference of two longs can overflow.
long order(long a, long b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Asks the module for its number at every probe; nothing is cached. A number that changes after
// registration therefore breaks the sort order and lookups may miss the module. Null items sort
// before every key.
long compareModule(void* item, void* key) {
    return item ? order(static_cast<Module*>(item)->GetRegID(), keyNumber(key)) : -1;
}

long compareSharedObj(void* item, void* key) {
    return item ? order(static_cast<SharedObj*>(item)->GetRegID(), keyNumber(key)) : -1;
}

// Under the array's lock: refuse a taken number, else insert in number order.
int insertSorted(IArray& array, void* item, long id, IArrayCompare compare) {
    // Held over both calls, so the position found is still right when the item goes in. The
    // array's own locking nests inside it.
    StLockIArray lock(&array);
    long position = 0;
    if (array.BSearch(numberKey(id), compare, &position))
        return 0;
    return array.AddItemAt(position, item);
}

// Matches by number alone: the item removed is whichever one answers to that number, and the
// pointer is never compared.
int removeByNumber(IArray& array, long id, IArrayCompare compare) {
    StLockIArray lock(&array);
    long position = 0;
    if (!array.BSearch(numberKey(id), compare, &position))
        return 0;
    return array.RemoveItemAt(position);
}

void* findByNumber(IArray& array, long id, IArrayCompare compare) {
    StLockIArray lock(&array);
    long position = 0;
    return array.BSearch(numberKey(id), compare, &position) ? array.GetItemAt(position) : nullptr;
}

// Gives the index in the command-bar order, or the length of the list for other numbers: 10 gives
// 2, and 5 gives 6.
long commandBarPosition(long id) {
    const long* begin = std::begin(IDirector::kCommandBarOrder);
    const long* end = std::end(IDirector::kCommandBarOrder);
    return std::find(begin, end, id) - begin;
}

// The window class belongs to the process, not to one director, so it is registered once. After a
// failure the flag stays false and the next director tries again.
bool g_workClassRegistered = false;

}  // namespace

IDirector::IDirector(HWND mainWnd, HINSTANCE instance)
    : registry_(nullptr), mainWnd_(mainWnd), workWnd_(nullptr), instance_(instance) {
    // Comes first because the code below already depends on it: the class registration reads the
    // instance from it, and SetWorkWndBnd sends a message through the global functions.
    if (!g_IDirector)
        g_IDirector = this;
    // A failed allocation leaves this null instead of throwing, which is why the public methods
    // test registry_ before using it.
    registry_ = new (std::nothrow) Registry;
    if (!mainWnd_)
        return;
    if (!g_workClassRegistered) {
        WNDCLASSA wc = {};
        wc.style = 0;
        wc.lpfnWndProc = DefWindowProcA;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = g_IDirector->GetInstance();
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = nullptr;
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = kWorkWindowClass;
        g_workClassRegistered = RegisterClassA(&wc) != 0;
    }
    // The 1 by 1 size is only a start; SetWorkWndBnd gives the window its real place right after.
    workWnd_ = CreateWindowExA(0, kWorkWindowClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                               0, 0, 1, 1, mainWnd_, nullptr, instance_, nullptr);
    SetWorkWndBnd(nullptr);
}

IDirector::~IDirector() {
    if (registry_) {
        // Must run before the libraries are freed, since the destructors it calls are code inside
        // them.
        DeleteRegistered({}, {});
        // Covers a current module that was never registered, which DeleteRegistered does not meet.
        registry_->current = nullptr;
        IArrayIter libraries(&registry_->libraries);
        for (void* item = nullptr; libraries.Next(&item);)
            FreeLibrary(static_cast<HINSTANCE>(item));
    }
    delete registry_;
    registry_ = nullptr;
    if (g_IDirector == this)
        g_IDirector = nullptr;
}

// With empty lists it deletes everything, as the destructor needs. LoadModule passes the items
// from before the load, so only the newcomers go.
void IDirector::DeleteRegistered(const std::vector<void*>& keepModules, const std::vector<void*>& keepObjects) {
    auto kept = [](const std::vector<void*>& list, void* item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    // Each object leaves the registry before it is deleted, so it is unreachable by number.
    IArrayIter modules(&registry_->modules);
    // Unregistering the item at position 0 moves the iterator to -1, so the next step reaches the
    // item that slid into slot 0. No lock is held during the delete, only inside each array call.
    for (void* item = nullptr; modules.Next(&item);) {
        auto module = static_cast<Module*>(item);
        if (!module || kept(keepModules, item))
            continue;
        UnregisterModule(module);
        // An object whose number changed since it registered is removed by position.
        if (registry_->modules.GetItemAt(modules.GetCurID()) == module)
            registry_->modules.RemoveItemAt(modules.GetCurID());
        if (registry_->current == module)
            registry_->current = nullptr;
        delete module;
    }
    IArrayIter objects(&registry_->sharedObjects);
    for (void* item = nullptr; objects.Next(&item);) {
        auto object = static_cast<SharedObj*>(item);
        if (!object || kept(keepObjects, item))
            continue;
        UnregisterSharedObj(object);
        // After a normal removal the iterator has moved back and this position holds another item
        // or none, so the test fails. It succeeds only when the lookup by number missed the
        // object.
        if (registry_->sharedObjects.GetItemAt(objects.GetCurID()) == object)
            registry_->sharedObjects.RemoveItemAt(objects.GetCurID());
        delete object;
    }
}

Module* IDirector::GetCurModule() { return registry_ ? registry_->current : nullptr; }

Module* IDirector::GetModule(long id) {
    return registry_ ? static_cast<Module*>(findByNumber(registry_->modules, id, compareModule)) : nullptr;
}

SharedObj* IDirector::GetSharedObj(long id) {
    return registry_ ? static_cast<SharedObj*>(findByNumber(registry_->sharedObjects, id, compareSharedObj)) : nullptr;
}

Module* IDirector::GetModuleByIndex(long index) {
    return registry_ ? static_cast<Module*>(registry_->modules.GetItemAt(index)) : nullptr;
}

int IDirector::RegisterModule(Module* module) {
    if (!module || !registry_)
        return 0;
    return insertSorted(registry_->modules, module, module->GetRegID(), compareModule);
}

int IDirector::RegisterSharedObj(SharedObj* object) {
    if (!object || !registry_)
        return 0;
    return insertSorted(registry_->sharedObjects, object, object->GetRegID(), compareSharedObj);
}

int IDirector::UnregisterModule(Module* module) {
    if (!module || !registry_)
        return 0;
    return removeByNumber(registry_->modules, module->GetRegID(), compareModule);
}

int IDirector::UnregisterSharedObj(SharedObj* object) {
    if (!object || !registry_)
        return 0;
    return removeByNumber(registry_->sharedObjects, object->GetRegID(), compareSharedObj);
}

namespace {

// GetCount does not lock by itself, so the guard keeps the count and the items in step.
std::vector<void*> itemsOf(IArray& array) {
    StLockIArray lock(&array);
    std::vector<void*> items;
    for (long i = 0; i < array.GetCount(); ++i)
        items.push_back(array.GetItemAt(i));
    return items;
}

}  // namespace

// Success is judged by the registry counts before and after the load, not by the library handle
// alone.
int IDirector::LoadModule(const char* path) {
    if (!path)
        return 0;
    long modules = registry_ ? registry_->modules.GetCount() : 0;
    long objects = registry_ ? registry_->sharedObjects.GetCount() : 0;
    std::vector<void*> oldModules, oldObjects;
    if (registry_) {
        // Remembers what was there before, so that a library that cannot be kept takes only its
        // own objects with it.
        oldModules = itemsOf(registry_->modules);
        oldObjects = itemsOf(registry_->sharedObjects);
    }
    HINSTANCE library = LoadLibraryA(path);
    if (!registry_ ||
        (registry_->modules.GetCount() <= modules && registry_->sharedObjects.GetCount() <= objects)) {
        // Nothing new registered: a library without objects, or one loaded already.
        if (library)
            FreeLibrary(library);
        return 0;
    }
    if (KeepLibrary(library))
        return 1;
    // The library cannot be kept, so it is unloaded; the objects it registered would outlive
    // their code, so they go first.
    DeleteRegistered(oldModules, oldObjects);
    FreeLibrary(library);
    return 0;
}

// Appends, which keeps load order. It uses registry_ unchecked; LoadModule has already returned
// when that is null.
int IDirector::KeepLibrary(HINSTANCE library) {
    return registry_->libraries.AddItemAt(registry_->libraries.GetCount(), library);
}

// An object registered by one of these callbacks is reached in the same walk only if its number
// sorts after the current one.
void IDirector::FinishLoad() {
    if (!registry_)
        return;
    IArrayIter objects(&registry_->sharedObjects);
    for (void* item = nullptr; objects.Next(&item);) {
        if (item)
            static_cast<SharedObj*>(item)->FinishLoad();
    }
    IArrayIter modules(&registry_->modules);
    for (void* item = nullptr; modules.Next(&item);) {
        if (item)
            static_cast<Module*>(item)->FinishLoad();
    }
}

void IDirector::SwitchModuleSOBJ(Module* previous, Module* next) {
    if (!registry_)
        return;
    IArrayIter objects(&registry_->sharedObjects);
    for (void* item = nullptr; objects.Next(&item);) {
        if (item)
            static_cast<SharedObj*>(item)->SwitchModule(previous, next);
    }
}

// Both sides are asked before anything changes, so a refusal leaves the state as it was. On
// success the answer is the nonzero value of the last hook asked.
int IDirector::SwitchModule(Module* next) {
    if (!registry_)
        return 0;
    Module* previous = registry_->current;
    // Also covers null to null, so from here on at least one of the two modules exists.
    if (next == previous)
        return 0;
    int allowDeactivate = 0;
    if (previous) {
        allowDeactivate = previous->AllowDeactivate(next);
        if (!allowDeactivate)
            return 0;
    }
    int allowActivate = 0;
    if (next) {
        allowActivate = next->AllowActivate(previous);
        if (!allowActivate)
            return 0;
    }
    // Runs while GetCurModule still returns the old module.
    if (previous)
        previous->DeactivateSelf(next);
    // Set before the title bar and the shared objects are told, so a receiver that calls
    // GetCurModule sees the new module.
    registry_->current = next;
    InterfaceOBJ(kTitleBarId, kTitleBarRefresh, 0, 0, 0);
    SwitchModuleSOBJ(previous, next);
    // With no next module, previous is not null and has agreed, so its answer is the result. The
    // command bar and the main window are not told in this case.
    if (!next)
        return allowDeactivate;

    long id = next->GetRegID();
    // Module 10 gives {7, 10, 2}. The array lives on this stack frame and only its address is
    // passed, so the receiver may use it during the call but must not keep the pointer.
    int32_t key[3] = {static_cast<int32_t>(kCommandBarKeyKind), static_cast<int32_t>(id),
                      static_cast<int32_t>(commandBarPosition(id))};
    InterfaceOBJ(kCommandBarId, kCommandBarButtons, kCommandBarPress, reinterpret_cast<long>(key), 2);
    // The new module becomes active only after the shared objects and the command bar have
    // followed, and before the main window hears of the switch.
    next->ActivateSelf(previous);
    if (mainWnd_)
        SendMessageA(mainWnd_, WM_MODULE_SWITCHED, 0, 0);
    return allowActivate;
}

void IDirector::GetWorkWndBnd(RECT* margins) {
    if (!margins)
        return;
    *margins = registry_ ? registry_->margins : RECT{0, 0, 0, 0};
}

// Also serves to lay the window out again after the main window changes size: a null argument
// recomputes from the stored margins.
void IDirector::SetWorkWndBnd(RECT* margins) {
    if (!registry_)
        return;
    RECT client = {0, 0, 0, 0};
    if (mainWnd_)
        GetClientRect(mainWnd_, &client);
    if (margins)
        registry_->margins = *margins;
    const RECT& m = registry_->margins;
    // For an 800 by 600 client area and margins 100, 50, 20, 30, left is 106, top 50, right 774
    // and bottom 570, so the window measures 668 by 520.
    LONG left = m.left + kWorkAreaInset;
    LONG top = m.top;
    LONG right = client.right - m.right - kWorkAreaInset;
    LONG bottom = client.bottom - m.bottom;
    // Margins larger than the client area, or no main window at all, give 0 rather than a negative
    // size.
    LONG width = std::max<LONG>(0, right - left);
    LONG height = std::max<LONG>(0, bottom - top);
    // Sent even without a work window, and before the window itself moves.
    InterfaceOBJ(kWorkAreaId, kWorkAreaMessage, kWorkAreaSize, width, height);
    if (!workWnd_)
        return;
    // Moves and sizes without touching the stacking order or the focus. The old pixels are not
    // carried over; the call below repaints at once.
    SetWindowPos(workWnd_, nullptr, left, top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER);
    RedrawWindow(workWnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
