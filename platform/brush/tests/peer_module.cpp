// A second module that starts and stops the brush library on its own, as
// another editing module of the process does.
#include "brush/Brush.h"

extern "C" LH_EXPORT void PeerStart() { InitializeBrushModule(); }
extern "C" LH_EXPORT void PeerStop() { DeInitializeBrushModule(); }
