// The enhance module's skin tables (73 images, composites 73 to 87, 45 button
// parts; the dialog set of 6 images, 2 composites and 8 parts).
#pragma once

#include "support/SkinTables.h"

namespace enhance {

const SkinModuleTables& EnhanceModuleSkinTables();

}  // namespace enhance
