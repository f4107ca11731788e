// The engine's calls into the platform's windows and device contexts.
#include "window_p.h"

namespace qim {

// Windows are not linked yet: views without a window are all this build drives.
void invalidateWindow(HWND, const RECT*) {}

}  // namespace qim
