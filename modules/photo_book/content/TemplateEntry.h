// One entry of a template grid: a content file with its cached thumbnail.
#pragma once

#include "win32.h"

#include <cstdint>

namespace folivra {

struct TemplateEntry {
    int32_t loaded = 0;          // 1 once the thumbnail was fetched or made
    HGLOBAL thumbnail = nullptr; // packed 24-bit DIB, owned by the grid
    char path[MAX_PATH] = "";
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    uint32_t fileSize = 0;
    uint64_t writeTime = 0;      // file time from the folder listing
    int32_t selected = 0;
};

}  // namespace folivra
