// A layered document locked for one call, and the wait cursor shown while a
// long operation runs: what the editing code and the modules' image
// operations share.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

#include <algorithm>

namespace editing {

class DocLock {
public:
    explicit DocLock(HGLOBAL handle)
        : handle_(handle), doc_(handle ? static_cast<LayeredImage*>(GlobalLock(handle)) : nullptr) {}
    ~DocLock() {
        if (doc_)
            GlobalUnlock(handle_);
    }
    DocLock(const DocLock&) = delete;
    DocLock& operator=(const DocLock&) = delete;
    explicit operator bool() const { return doc_ != nullptr; }
    LayeredImage* operator->() const { return doc_; }
    LayeredImage& operator*() const { return *doc_; }
    // The number of layers the slots can hold, whatever the count says.
    int count() const { return doc_ ? std::clamp(doc_->layerCount, 0, kOrloLayerSlots) : 0; }
    // Compared unsigned, a negative index is out of range at once (and the
    // compiler sees that no slot before the first is reached).
    tagLAYER* layer(int index) const {
        const auto i = static_cast<unsigned>(index);
        return i < static_cast<unsigned>(count()) ? doc_->layers + i : nullptr;
    }

private:
    HGLOBAL handle_;
    LayeredImage* doc_;
};

class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

}  // namespace editing
