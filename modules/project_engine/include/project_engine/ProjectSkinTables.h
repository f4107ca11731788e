// The project modules' skin tables for the support library's caches: button
// images 0..44 from the skin archive and composite buttons 45..48, the 33
// button elements, state pictures 0..18 and composite dialog buttons 19..23,
// and the 17 region elements.
#pragma once

#include "support/SkinTables.h"
#include "support/SupportVariant.h"

inline constexpr int kProjectSkinImageCount = 45;
inline constexpr int kProjectSkinButtonCount = 4;
inline constexpr int kProjectSkinElementCount = 33;
inline constexpr int kProjectSkinStateCount = 19;
inline constexpr int kProjectSkinStateItemCount = 5;
inline constexpr int kProjectSkinRegionCount = 17;

const SkinModuleTables& ProjectModuleSkinTables();

// How the support library behaves in the project modules: as by default, but
// a screen's maximise takes the screen window to the desktop's icon view.
inline constexpr SupportVariant kProjectSupportVariant = {0, 0, 60, 2, 1, 0, 600, 17, 1};
