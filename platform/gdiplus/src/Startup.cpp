// Start-up and shut-down: a set of live tokens; the library is ready while it is not empty.
#include "Startup_p.h"

#include <mutex>
#include <set>

using namespace Gdiplus;

namespace lh::gdiplus {
namespace {

// Guards both the token set and the counter; ready() takes it too, so callers must not already
// hold it.
std::mutex gMutex;
std::set<ULONG_PTR> gTokens;
// Starts at 1, so the 0 that notificationHook hands out is not a token from GdiplusStartup.
ULONG_PTR gNextToken = 1;

Status WINAPI notificationHook(ULONG_PTR* token) {
    if (!token)
        return InvalidParameter;
    *token = 0;
    return Ok;
}

void WINAPI notificationUnhook(ULONG_PTR) {}

}  // namespace

bool ready() {
    std::lock_guard lock(gMutex);
    return !gTokens.empty();
}

}  // namespace lh::gdiplus

namespace Gdiplus {

GDIPLUS_API Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                                         GdiplusStartupOutput* output) {
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    // The hooks are handed over only when the caller suppresses the background thread, and only
    // then is an output structure required.
    if (input->SuppressBackgroundThread) {
        if (!output)
            return InvalidParameter;
        output->NotificationHook = lh::gdiplus::notificationHook;
        output->NotificationUnhook = lh::gdiplus::notificationUnhook;
    }
    std::lock_guard lock(lh::gdiplus::gMutex);
    ULONG_PTR t = lh::gdiplus::gNextToken++;
    lh::gdiplus::gTokens.insert(t);
    *token = t;
    return Ok;
}

// Each start-up needs its own shut-down: with tokens 1 and 2 live, erasing 1 leaves the library
// ready. An unknown token changes nothing.
GDIPLUS_API void WINAPI GdiplusShutdown(ULONG_PTR token) {
    std::lock_guard lock(lh::gdiplus::gMutex);
    lh::gdiplus::gTokens.erase(token);
}

}  // namespace Gdiplus
