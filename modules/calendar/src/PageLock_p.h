// A page image locked for the calendar's page routines; unlocked on leaving.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

namespace calendar {

struct PageLock {
    explicit PageLock(HGLOBAL h) : handle(h), image(h ? static_cast<LayeredImage*>(GlobalLock(h)) : nullptr) {}
    ~PageLock() {
        if (image)
            GlobalUnlock(handle);
    }
    PageLock(const PageLock&) = delete;
    PageLock& operator=(const PageLock&) = delete;
    explicit operator bool() const { return image != nullptr; }
    LayeredImage* operator->() const { return image; }
    int count() const { return image ? int(image->layerCount) : 0; }
    HGLOBAL handle;
    LayeredImage* image;
};

}  // namespace calendar
