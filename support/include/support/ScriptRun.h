// Scripted runs for the program's screenshot tests. A module's script reads
// its variable at start-up, polls on a thread timer until its screen is
// ready and then acts once; without the variable none of it runs.
#pragma once

#include "win32.h"

#include <functional>

inline constexpr UINT kScriptPollMs = 50;
// About a minute of polling before a script gives up, as long as the
// program's own screenshot waits for work: a start under the sanitizers on a
// loaded machine takes tens of seconds, and a screen that comes ends the wait
// at once.
inline constexpr int kScriptMaxTicks = 1200;

// The variable's text, or null when it is unset or empty.
const char* ScriptVariable(const char* name);

// Asks `ready` every kScriptPollMs. Once it holds, the timer stops and `act`
// runs; after kScriptMaxTicks tries without it the timer stops and `giveUp`
// runs, when there is one. Several waits may run at once.
void RunWhenReady(std::function<bool()> ready, std::function<void()> act, std::function<void()> giveUp = {});

// Repaints `window` with its children and writes the whole screen to `path`
// (a host path). A failure is logged on standard error as
// "<who>: cannot write <path>".
bool WriteScriptShot(HWND window, const char* path, const char* who);
