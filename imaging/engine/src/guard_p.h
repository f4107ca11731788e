// The engine's "release and raise the same code again" guard.
#pragma once

#include "qim/qimpltfm.h"

#include <new>
#include <utility>

namespace qim {

// Runs body(); when a structured exception (or a C++ allocation failure)
// leaves it, runs release() and raises the same code again through qimThrow.
template <class Body, class Release>
decltype(auto) guarded(Body&& body, Release&& release) {
    try {
        return std::forward<Body>(body)();
    } catch (const lh::win32::StructuredException& e) {
        const uint32_t code = e.code();
        release();
        qimThrow(code);
    } catch (const std::bad_alloc&) {
        release();
        qimThrow(QERR_NOMEMORY);
    }
}

// A size computed in 64 bits, refused above the engine's allocation limit.
inline uint32_t checkedSize(uint64_t size) {
    if (size > QIM_MAX_ALLOC_BYTES)
        qimThrow(QERR_NOMEMORY);
    return static_cast<uint32_t>(size);
}

}  // namespace qim
