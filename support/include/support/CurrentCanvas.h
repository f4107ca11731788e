// The module's current editing canvas as the support library's widgets see it.
// The editing engine stands a floor above the support library, so it tells the
// support library of each change of canvas (SetCurrentCanvas) with these calls;
// without an editing engine there is no canvas.
#pragma once

#include "win32.h"

namespace support {

struct CanvasCalls {
    HWND (*window)(void* canvas) = nullptr;
    void (*commitPendingEdit)(void* canvas) = nullptr;
};

// Makes `canvas` (null for none) the module's current canvas, reached through `calls`.
void SetCurrentCanvasCalls(void* canvas, const CanvasCalls& calls);

// Whether the module has a current canvas.
bool HasCurrentCanvas();

// The current canvas's window; null when there is none.
HWND CurrentCanvasWindow();

// Commits the current canvas's pending edit; false when there is no canvas.
bool CommitCurrentCanvasEdit();

}  // namespace support
