// What the program's panel script writes to its output: the screen
// rectangles of the current option panel's buttons and slider parts.
#pragma once

#include "win32.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace enhance_program {

// The screen rectangle the panel script reported for `what`.
inline bool reported(const std::string& log, const std::string& what, RECT* r) {
    std::istringstream in(log);
    std::string line;
    const std::string key = "enhance panel script: " + what + " ";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::sscanf(line.c_str() + key.size(), "%d %d %d %d", &r->left, &r->top, &r->right, &r->bottom) == 4;
    return false;
}

}  // namespace enhance_program
