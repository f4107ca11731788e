// The size and date texts of the detail rows and the file information dialog.
#pragma once

#include "win32.h"

#include <cstdint>
#include <string>

namespace browser {

// Below 1024 bytes string 7010 with the count; else kilobytes with two
// decimals ("12.50" shows 12.5, "12.00" shows 12) and the unit that string 56
// holds after its "%.2f".
std::string FormatSizeText(uint64_t bytes);
// The time in local time as "hh:mm:ss    MM/DD/YYYY".
std::string FormatDateText(const FILETIME& time);

}  // namespace browser
