#include "BrowserTwainIdentity.h"

namespace browser {

void SetUpAcquisitionIdentity(HWND) {}

}  // namespace browser
