// The calendar's skin tables, which its skin archive "ui.ufz" fills: button
// images 0..39 with composite buttons 40 and 41, the button elements, the
// state pictures with their composite dialog buttons, and the regions.
#pragma once

#include "support/SkinTables.h"

namespace calendar {

inline constexpr int kCalendarImageCount = 40;
inline constexpr int kCalendarButtonCount = 2;
inline constexpr int kCalendarElementCount = 33;

const SkinModuleTables& CalendarSkinTables();

}  // namespace calendar
