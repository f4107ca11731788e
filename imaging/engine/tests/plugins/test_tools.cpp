// A tool plug-in for the scheduler's tests: two tools with ids 101 and 102.
// Every event is reported to the hook the test installs, which also decides
// the answer; undo and redo add 1000 to the action's data.
#include "qim/qimschdr.h"

namespace {

typedef int32_t (*Hook)(int32_t tool, QimToolEvent* ev);
Hook g_hook = nullptr;

int32_t run(int32_t tool, QimToolEvent* ev) {
    if (ev->code == QTE_UNDO || ev->code == QTE_REDO)
        ev->data += 1000;
    return g_hook ? g_hook(tool, ev) : 1;
}

int32_t tool1(QimToolEvent* ev) { return run(1, ev); }
int32_t tool2(QimToolEvent* ev) { return run(2, ev); }

}  // namespace

extern "C" {

LH_EXPORT void testSetHook(Hook h) { g_hook = h; }

LH_EXPORT int32_t qimToolInfo(int32_t index, QimToolProc* procOut, void* infoOut) {
    if (index == 0)
        return 2;
    if (index < 1 || index > 2)
        return 0;
    const int32_t id = 100 + index;
    if (procOut)
        *procOut = index == 1 ? tool1 : tool2;
    if (infoOut)
        *static_cast<int32_t*>(infoOut) = id;
    return id;
}

}  // extern "C"
