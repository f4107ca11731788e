// A page's LayeredImage block held locked for the length of a scope.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32/memory.h"

#include <algorithm>

class PageLock {
public:
    explicit PageLock(HGLOBAL page)
        : page_(page), image_(page && GlobalSize(page) >= sizeof(LayeredImage)
                                  ? static_cast<LayeredImage*>(GlobalLock(page))
                                  : nullptr) {}
    ~PageLock() {
        if (image_)
            GlobalUnlock(page_);
    }
    PageLock(const PageLock&) = delete;
    PageLock& operator=(const PageLock&) = delete;

    explicit operator bool() const { return image_ != nullptr; }
    LayeredImage* operator->() const { return image_; }
    LayeredImage* get() const { return image_; }
    // The layer count clamped into 0..100, whatever the block says.
    int count() const { return image_ ? std::clamp(image_->layerCount, 0, kOrloMaxLayers) : 0; }
    // Unlocks before the scope ends, for calls that lock the page themselves.
    void release() {
        if (image_)
            GlobalUnlock(page_);
        image_ = nullptr;
    }

private:
    HGLOBAL page_;
    LayeredImage* image_;
};
