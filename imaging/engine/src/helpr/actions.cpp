// The hand-over of a new action to the scheduler.
#include "qim/qimhelpr.h"
#include "qim/qimschdr.h"

extern "C" void qimRegisterAction(QimView* view, intptr_t data) { qimSchRegisterAction(view, data); }
