// qimThrow: the engine's one way of reporting failure.
#include "qim/qimpltfm.h"

extern "C" void qimThrow(uint32_t code) {
    RaiseException(code, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    __builtin_unreachable();
}
