// The classes the layer itself implements (the shell link), for CoCreateInstance.
#pragma once

#include "win32/objbase.h"

namespace lh::win32 {

// REGDB_E_CLASSNOTREG for a class the layer does not implement.
HRESULT createBuiltinObject(REFCLSID clsid, IUnknown* outer, REFIID riid, void** out);

}  // namespace lh::win32
