// Object makers of the capture server's classes.
#pragma once

#include "dshow/dshow.h"

#include <atomic>

namespace lh::dshow {

// Objects of this library alive now (DllCanUnloadNow).
LHDSHOW_API extern std::atomic<int> gLiveObjects;

// Reference counting of the library's objects; each one counts as alive.
template <class Base>
class Counted : public Base {
public:
    Counted() { ++gLiveObjects; }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~Counted() { --gLiveObjects; }

private:
    std::atomic<ULONG> refs_{1};
};

HRESULT createDeviceEnumerator(REFIID riid, void** out);

}  // namespace lh::dshow
