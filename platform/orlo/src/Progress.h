// The process-wide progress and abort callbacks.
#pragma once

#include "orlo/OrloDLL.h"

namespace orlo {
OrloProgressFunc setProgress(OrloProgressFunc f);
OrloAbortFunc setAbort(OrloAbortFunc f);
}  // namespace orlo
