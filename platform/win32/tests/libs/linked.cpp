// A library the test binary links (not loaded): it finds its own instance from
// an address inside it and reads its own resources through it.
#include "linked.h"

#include "win32/module.h"
#include "win32/resources.h"

HMODULE lhLinkedInstance() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&lhLinkedInstance), &self))
        return nullptr;
    return self;
}
