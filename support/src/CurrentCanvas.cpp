/*
 * Holds one module-wide canvas pointer with its callback table, so other code can get its window
 * or commit its pending edit; without a canvas or callback, nothing is called.
 */
#include "support/CurrentCanvas.h"

namespace support {
namespace {

void* g_canvas = nullptr;
CanvasCalls g_calls;

}  // namespace

void SetCurrentCanvasCalls(void* canvas, const CanvasCalls& calls) {
    g_canvas = canvas;
    g_calls = calls;
}

bool HasCurrentCanvas() { return g_canvas != nullptr; }

HWND CurrentCanvasWindow() { return g_canvas && g_calls.window ? g_calls.window(g_canvas) : nullptr; }

bool CommitCurrentCanvasEdit() {
    if (!g_canvas || !g_calls.commitPendingEdit)
        return false;
    g_calls.commitPendingEdit(g_canvas);
    return true;
}

}  // namespace support
