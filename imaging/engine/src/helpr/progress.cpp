// Progress, abort and row hand-over through a view's view proc.
#include "grid_p.h"

using namespace qim;

namespace {

// Calls the view proc directly and returns its answer. A null view or one without a proc gives 0,
// so callers need not check. The records passed in live on the caller's stack and are valid only
// during the call.
int32_t send(QimView* view, uint32_t msg, QimIORecord* rec) {
    if (!view)
        return 0;
    uintptr_t user = 0;
    QimViewProc proc = qimGetViewProc(view, &user);
    return proc ? proc(view, msg, rec, user) : 0;
}

}  // namespace

extern "C" {

void qimShowPercentage(QimView* view, int32_t percent) {
    QimIORecord rec{percent, QIO_PERCENT, nullptr, 0, 0, 0, 0};
    send(view, QVM_IO, &rec);
}

// Without a view or a proc this reads as 0.
int32_t qimGetAbortFlag(QimView* view) { return send(view, QVM_ABORT, nullptr); }

void qimIOPrepareView(QimView* view) {
    QimIORecord rec{0, QIO_PREPARE, nullptr, 0, 0, 0, 0};
    send(view, QVM_IO, &rec);
}

// The last four parameters are ignored.
void qimDrawLayerToView(QimLayer* layer, QimView* view, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t percent, int32_t, int32_t, int32_t, int32_t) {
    QimIORecord rec{percent, QIO_ROWS, layer, left, top, right, bottom};
    send(view, QVM_IO, &rec);
}

}  // extern "C"
