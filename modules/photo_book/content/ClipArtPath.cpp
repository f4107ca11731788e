/*
 * Turns the relative file name of a clip-art record into a full path under the program folder. The
 * name is tested part by part before anything is joined, and a refused name leaves the output
 * empty.
 */
#include "ClipArtPath.h"

#include "ContentState.h"

#include "win32.h"

#include <cstdio>
#include <cstring>

namespace folivra {

int ClipArtPathInside(const char* relative) {
    if (!relative || !*relative || *relative == '\\' || *relative == '/' || std::strchr(relative, ':'))
        return 0;
    const char* part = relative;
    for (const char* p = relative;; ++p) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            // "a\..\b" is refused at its second part, while "a..b" passes as one four-character
            // part.
            if (p - part == 2 && part[0] == '.' && part[1] == '.')
                return 0;
            if (*p == '\0')
                return 1;
            part = p + 1;
        }
    }
}

int ClipArtFilePath(const char* relative, char* out) {
    *out = '\0';
    if (!ClipArtPathInside(relative))
        return 0;
    char program[MAX_PATH] = "";
    ProgramPath("", program);
    const int n = std::snprintf(out, MAX_PATH, "%s%s\\%s\\%s", program, "Contents", "Common", relative);
    if (n <= 0 || n >= MAX_PATH || !*program) {
        *out = '\0';
        return 0;
    }
    return 1;
}

}  // namespace folivra
