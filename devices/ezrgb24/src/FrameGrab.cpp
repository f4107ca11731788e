// The frame-grab filter: each RGB24 sample is passed downstream and, unless a
// caller holds the frame, copied without its row padding into the block
// GetFrame hands out.
#include "ezrgb24/FrameGrab.h"
#include "Filters_p.h"

#include "win32/memory.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {

using lh::dshow::rgbStride;
using lh::dshow::VideoType;

class FrameGrab final : public lh::dshow::TransformFilter, public IFrameGrab {
public:
    FrameGrab() : TransformFilter(CLSID_FrameGrabFilter) {}
    ~FrameGrab() override {
        stopping();
        if (block_)
            GlobalFree(block_);
    }

    HRESULT QueryInterface(REFIID riid, void** out) override { return TransformFilter::QueryInterface(riid, out); }
    ULONG AddRef() override { return TransformFilter::AddRef(); }
    ULONG Release() override { return TransformFilter::Release(); }

    HRESULT GetFrame(HGLOBAL* frame, LONG* width, LONG* height) override {
        if (!frame || !width || !height)
            return E_POINTER;
        std::lock_guard g(lock_);
        *frame = width_ > 0 ? block_ : nullptr;
        *width = width_;
        *height = height_;
        return S_OK;
    }
    HRESULT Lock(LONG hold) override {
        std::lock_guard g(lock_);
        held_ = hold != 0;
        return S_OK;
    }

protected:
    void* extraInterface(REFIID riid) override {
        return riid == IID_IFrameGrab ? static_cast<IFrameGrab*>(this) : nullptr;
    }
    bool acceptsInput(const VideoType& v) override { return v.subtype == MEDIASUBTYPE_RGB24 && v.bitCount == 24; }
    bool transform(const VideoType& in, const uint8_t* data, size_t length, std::vector<uint8_t>& out) override {
        const size_t stride = rgbStride(in.width), h = size_t(in.height);
        if (length < stride * h)
            return false;
        out.assign(data, data + stride * h);
        keep(in, data);
        return true;
    }

private:
    void keep(const VideoType& in, const uint8_t* data) {
        const size_t stride = rgbStride(in.width), row = size_t(in.width) * 3, h = size_t(in.height);
        std::lock_guard g(lock_);
        if (held_)
            return;
        // The block only grows, so a handle a caller took stays as large as the
        // frame it was told of.
        if (!block_ || GlobalSize(block_) < row * h) {
            HGLOBAL grown = block_ ? GlobalReAlloc(block_, row * h, GMEM_MOVEABLE)
                                   : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, row * h);
            if (!grown)
                return;
            block_ = grown;
        }
        auto* to = static_cast<uint8_t*>(GlobalLock(block_));
        if (!to)
            return;
        for (size_t y = 0; y < h; ++y)
            std::memcpy(to + y * row, data + y * stride, row);
        GlobalUnlock(block_);
        width_ = in.width;
        height_ = in.height;
    }

    std::mutex lock_;
    HGLOBAL block_ = nullptr;
    LONG width_ = 0, height_ = 0;
    bool held_ = false;
};

HRESULT createFrameGrab(REFIID riid, void** out) {
    return lh::dshow::handOut(new (std::nothrow) FrameGrab, riid, out);
}

// An address inside this library: exported names may resolve to another
// server's copy, so the registration looks its path up from this one.
const char kInThisLibrary = 0;

const lh::dshow::ServerClass kClasses[] = {{&CLSID_FrameGrabFilter, "Frame Grab Filter", createFrameGrab}};

}  // namespace

extern "C" {

LH_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    return lh::dshow::serveClass(kClasses, clsid, riid, out);
}

LH_EXPORT HRESULT WINAPI DllCanUnloadNow() { return lh::dshow::gLiveObjects == 0 ? S_OK : S_FALSE; }

LH_EXPORT HRESULT WINAPI DllRegisterServer() {
    return lh::dshow::registerServer(kClasses, &kInThisLibrary);
}

LH_EXPORT HRESULT WINAPI DllUnregisterServer() { return lh::dshow::unregisterServer(kClasses); }

}  // extern "C"
