#include "support/ScriptRun.h"

#include "win32/headless.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

struct Wait {
    std::function<bool()> ready;
    std::function<void()> act;
    std::function<void()> giveUp;
    int ticks = 0;
};

// Keyed by the thread timer's id, which the callback is given.
std::map<UINT_PTR, Wait>& waits() {
    static std::map<UINT_PTR, Wait> map;
    return map;
}

void CALLBACK poll(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = waits().find(id);
    if (it == waits().end()) {
        KillTimer(nullptr, id);
        return;
    }
    const bool ready = it->second.ready();
    if (!ready && ++it->second.ticks < kScriptMaxTicks)
        return;
    KillTimer(nullptr, id);
    // Taken out before it runs: the action may start waits of its own or run
    // a modal loop that polls the others.
    Wait wait = std::move(it->second);
    waits().erase(it);
    if (ready)
        wait.act();
    else if (wait.giveUp)
        wait.giveUp();
    // The work ends when the action has run: its dialogs are part of it, and
    // the program's own screenshot is of what the script leaves.
    lh::win32::headless::endScreenWork();
}

}  // namespace

const char* ScriptVariable(const char* name) {
    const char* text = std::getenv(name);
    return text && *text ? text : nullptr;
}

void RunWhenReady(std::function<bool()> ready, std::function<void()> act, std::function<void()> giveUp) {
    if (const UINT_PTR id = SetTimer(nullptr, 0, kScriptPollMs, poll)) {
        waits()[id] = Wait{std::move(ready), std::move(act), std::move(giveUp)};
        // A script still to act is work for the screen: the program's own
        // screenshot waits for it, in whatever loop the script runs.
        lh::win32::headless::beginScreenWork();
    }
}

bool WriteScriptShot(HWND window, const char* path, const char* who) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (lh::win32::headless::writeScreenPng(path))
        return true;
    std::fprintf(stderr, "%s: cannot write %s\n", who, path);
    return false;
}
