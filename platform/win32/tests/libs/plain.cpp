// A library without entry point or resources; copied around to probe the search order.
#include "win32/module.h"
#include "win32/resources.h"

extern "C" LH_EXPORT int PlainValue() {
    return 7;
}
