/*
 * Checks the DIBs that effects read and owns the ones they make. An Input judges its block once,
 * on construction; Output::like then allocates a block of the same layout, the effect fills its
 * rows, and release hands it to the caller. An Output dropped before release frees its block, so
 * an effect can return early without leaking.
 */
#include "Engine_p.h"

#include "support/DibUtils.h"

#include "crt/crt.h"

#include <cstring>
#include <utility>

namespace fx {

Input::Input(HGLOBAL dib) : view_(dib) {
    if (!view_)
        return;
    const BITMAPINFOHEADER& h = *view_.header;
    if (h.biSize != sizeof(BITMAPINFOHEADER))
        return;
    int bits = view_.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return;
    // An 8-bit image may state up to 256 used colours; 257 is refused.
    if (bits < 24 && h.biClrUsed > (1u << bits))
        return;
    kind_ = DibKindOf(view_);
    ok_ = kind_ != kDibKindNone;
}

Output Output::ofSize(SIZE_T bytes) {
    Output out;
    if (bytes > SIZE_T(std::numeric_limits<int>::max()) - 16) {
        // Larger than the allocation call can express: the same answer as a
        // failed allocation.
        GlobalAllocOrWarn(-1);
        return out;
    }
    out.handle_ = GlobalAllocOrWarn(static_cast<int>(bytes));
    if (!out.handle_)
        return out;
    out.base_ = static_cast<BYTE*>(GlobalLock(out.handle_));
    if (!out.base_) {
        GlobalFree(out.handle_);
        out.handle_ = nullptr;
    }
    return out;
}

Output Output::like(const Input& in) {
    Output out = ofSize(SIZE_T(in.headerBytes()) + in.pixelBytes());
    if (!out)
        return out;
    // Only what precedes the pixels is copied; the effect must write every row itself.
    std::memcpy(out.base_, in.base(), SIZE_T(in.headerBytes()));
    out.bits_ = out.base_ + in.headerBytes();
    out.stride_ = in.stride();
    return out;
}

Output::Output(Output&& o) noexcept
    : handle_(std::exchange(o.handle_, nullptr)), base_(std::exchange(o.base_, nullptr)),
      bits_(std::exchange(o.bits_, nullptr)), stride_(o.stride_) {}

Output& Output::operator=(Output&& o) noexcept {
    if (this != &o) {
        this->~Output();
        handle_ = std::exchange(o.handle_, nullptr);
        base_ = std::exchange(o.base_, nullptr);
        bits_ = std::exchange(o.bits_, nullptr);
        stride_ = o.stride_;
    }
    return *this;
}

Output::~Output() {
    if (handle_) {
        GlobalUnlock(handle_);
        GlobalFree(handle_);
    }
}

HGLOBAL Output::release() {
    if (!handle_)
        return nullptr;
    // The caller gets an unlocked block and must free it. Clearing the handle keeps the destructor
    // from freeing it too, and makes a second call return null.
    GlobalUnlock(handle_);
    base_ = bits_ = nullptr;
    return std::exchange(handle_, nullptr);
}

int draw() { return lh_rand(); }

}  // namespace fx
