// Selects the resource library's font `font` into a DC for the object's
// lifetime, then puts the DC's own font back and deletes the one it made.
// Without such a font the DC keeps the font it has.
#pragma once

#include "win32.h"

class ScopedResFont {
public:
    ScopedResFont(HDC dc, int font);
    ~ScopedResFont();
    ScopedResFont(const ScopedResFont&) = delete;
    ScopedResFont& operator=(const ScopedResFont&) = delete;

private:
    HDC dc_;
    HFONT made_ = nullptr;
    HGDIOBJ old_ = nullptr;
};
