// Resources of a module for the areas that build objects from them: dialog
// templates and menus (user), icons and bitmaps (gdi), cursors (cursor.cpp).
// A null instance means the host program. Names are MAKEINTRESOURCEA numbers,
// "#123" or a text compared without regard to case. Each call answers nullopt
// and sets the last error (ERROR_MOD_NOT_FOUND, ERROR_RESOURCE_TYPE_NOT_FOUND,
// ERROR_RESOURCE_NAME_NOT_FOUND, ERROR_INVALID_DATA) when it has nothing.
#pragma once

#include "resource_format_p.h"
#include "win32/base.h"

#include <optional>
#include <span>

namespace lh::win32 {

// A type or name argument as a resource key.
LHW32_API res::Key resourceKey(LPCSTR typeOrName);

// The bytes of a resource, valid while the module stays loaded. Without a
// language any block matches; with one, only a block of that language.
LHW32_API std::optional<std::span<const uint8_t>> findModuleResource(HINSTANCE instance, LPCSTR type, LPCSTR name,
                                                                     std::optional<uint16_t> language = std::nullopt);

LHW32_API std::optional<res::Dialog> loadDialogResource(HINSTANCE instance, LPCSTR name);
LHW32_API std::optional<res::Menu> loadMenuResource(HINSTANCE instance, LPCSTR name);
// type: RT_CURSOR, RT_ICON or RT_BITMAP.
LHW32_API std::optional<res::Image> loadImageResource(HINSTANCE instance, LPCSTR type, LPCSTR name);

}  // namespace lh::win32
