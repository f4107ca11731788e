/*
 * Empties the thread's queue one range of message numbers at a time, stepping over the input
 * ranges. Messages are therefore served range by range, not strictly in the order they were
 * queued.
 */
#include "util/MessagePump.h"

#include "win32/user.h"

#include <utility>

namespace browser {

namespace {

// Every message number but the non-client mouse, keyboard and client mouse ranges.
constexpr std::pair<UINT, UINT> kNonInput[] = {{0, WM_NCMOUSEMOVE - 1},
                                               {WM_NCMBUTTONDBLCLK + 1, WM_KEYFIRST - 1},
                                               {WM_KEYLAST + 1, WM_MOUSEFIRST - 1},
                                               {WM_MOUSELAST + 1, 0xFFFFFFFFu}};

}  // namespace

bool ServeMessagesButInput() {
    bool quit = false;
    int code = 0;
    for (const auto& [lo, hi] : kNonInput) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, lo, hi, PM_REMOVE)) {
            // The quit is only remembered here and posted again after the last range; posted
            // inside the loop, it could be fetched again without end.
            if (msg.message == WM_QUIT) {
                quit = true;
                code = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (quit)
        PostQuitMessage(code);
    return !quit;
}

}  // namespace browser
