// The library's abort switch and progress switch.
#include "pixwork/Pixwork.h"

#include "Progress_p.h"

namespace {
int g_abortOn = 1;
int g_progressOn = 1;
}  // namespace

int EnableAbort(int on) {
    const int was = g_abortOn;
    g_abortOn = on ? 1 : 0;
    return was;
}

int EnableProgressMeter(int on) {
    const int was = g_progressOn;
    g_progressOn = on ? 1 : 0;
    return was;
}

namespace pixwork {

bool AbortRequested() { return g_abortOn && (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

}  // namespace pixwork
