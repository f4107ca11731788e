// The photo book's skin tables, which the skin archive "ui.ufz" fills.
#pragma once

#include "support/SkinTables.h"

namespace folivra {

inline constexpr int kButtonImageCount = 45;
inline constexpr int kStatePictureCount = 19;

const SkinModuleTables& FolivraSkinTables();

}  // namespace folivra
