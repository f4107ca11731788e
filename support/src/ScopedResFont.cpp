/*
 * Keeps a resource library font selected in a device context while the object lives, then
 * reselects the old font before deleting its own.
 */
#include "support/ScopedResFont.h"

#include "support/ModuleShell.h"

ScopedResFont::ScopedResFont(HDC dc, int font) : dc_(dc) {
    LOGFONTA lf{};
    made_ = ResLibrary::GetLogFont(&lf, font) ? CreateFontIndirectA(&lf) : nullptr;
    old_ = made_ ? SelectObject(dc_, made_) : nullptr;
}

ScopedResFont::~ScopedResFont() {
    if (old_)
        SelectObject(dc_, old_);
    if (made_)
        DeleteObject(made_);
}
