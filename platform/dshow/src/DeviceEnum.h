// Object makers of the capture server's classes.
#pragma once

#include "dshow/dshow.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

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

// A snapshot list behind an IEnum* interface: the items are copied when it is
// made, and Traits::give(item) hands each out (AddRef'd or new; null when out of
// memory). Traits::keep and Traits::drop hold and let go of an item.
template <class EnumInterface, class Out, class Item, class Traits>
class SnapshotList final : public Counted<EnumInterface> {
public:
    SnapshotList(const IID& iid, std::vector<Item> items, size_t at = 0) : iid_(iid), items_(std::move(items)), at_(at) {
        for (const Item& i : items_)
            Traits::keep(i);
    }
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!(riid == IID_IUnknown) && !(riid == iid_))
            return E_NOINTERFACE;
        this->AddRef();
        *out = static_cast<EnumInterface*>(this);
        return S_OK;
    }
    // S_OK when all came, S_FALSE when fewer.
    HRESULT Next(ULONG count, Out* out, ULONG* fetched) override {
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        while (n < count && at_ < items_.size()) {
            Out o = Traits::give(items_[at_]);
            if (!o)
                break;
            ++at_;
            out[n++] = o;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        const size_t left = items_.size() - at_;
        at_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT Clone(EnumInterface** out) override {
        if (!out)
            return E_POINTER;
        *out = new (std::nothrow) SnapshotList(iid_, items_, at_);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

protected:
    ~SnapshotList() override {
        for (const Item& i : items_)
            Traits::drop(i);
    }

private:
    IID iid_;
    std::vector<Item> items_;
    size_t at_;
};

// Items that are interface pointers: held with AddRef, handed out AddRef'd.
template <class Interface>
struct HeldPointers {
    static void keep(Interface* i) { i->AddRef(); }
    static void drop(Interface* i) { i->Release(); }
    static Interface* give(Interface* i) {
        i->AddRef();
        return i;
    }
};

HRESULT createDeviceEnumerator(REFIID riid, void** out);

}  // namespace lh::dshow
