/*
 * Wraps InterfaceOBJ requests to the host's objects in typed functions, passing result addresses
 * as long, which needs a build where long can hold a pointer. Each getter presets its result, so
 * an object that leaves it untouched yields the fallback, an empty string, null or "flat".
 */
#include "HostAccess.h"

#include <cstring>

#include "win32/module.h"

namespace commons {

namespace {
constexpr unsigned int kHostString = 2;
constexpr unsigned int kHostFont = 3;
constexpr unsigned int kHostMetric = 4;
constexpr unsigned int kSkinStyleMessage = 2;
constexpr unsigned int kSkinStyleSub = 6;
}  // namespace

int HostMetric(long id, int fallback) {
    int value = fallback;
    InterfaceOBJ(SOBJID_HOSTRESOURCE, IFM_HOSTRESOURCE, kHostMetric, id, AsLong(&value));
    return value;
}

void HostString(long id, char* buffer) {
    buffer[0] = '\0';
    if (InterfaceOBJ(SOBJID_HOSTRESOURCE, IFM_HOSTRESOURCE, kHostString, id, AsLong(buffer)) == IFR_NOTHANDLED)
        buffer[0] = '\0';
    // Byte 259 is the last of the 260 the caller must supply, so an answer that fills the buffer
    // still ends.
    buffer[259] = '\0';
}

const LOGFONTA* HostFont(long id) {
    const LOGFONTA* font = nullptr;
    if (InterfaceOBJ(SOBJID_HOSTRESOURCE, IFM_HOSTRESOURCE, kHostFont, id, AsLong(&font)) == IFR_NOTHANDLED)
        return nullptr;
    return font;
}

HFONT CreateHostFont(long id) {
    const LOGFONTA* font = HostFont(id);
    return font ? CreateFontIndirectA(font) : nullptr;
}

std::string HostFolder() {
    if (!g_IDirector)
        return {};
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(g_IDirector->GetInstance(), path, MAX_PATH);
    // A path that is cut short returns the full buffer size, so that counts as failure just like
    // 0.
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::string folder(path, length);
    size_t slash = folder.find_last_of('\\');
    // Keeping the backslash lets callers append a name directly: C:\App\host.exe gives C:\App\.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

std::string SkinStyle() {
    char style[4] = {'f', 'l', 'a', 't'};
    InterfaceOBJ(SOBJID_HOSTSKIN, kSkinStyleMessage, kSkinStyleSub, 0, AsLong(style));
    // The array has no terminating zero, so the length must be given.
    return std::string(style, 4);
}

HWND MainWnd() { return g_IDirector ? g_IDirector->GetMainWnd() : nullptr; }

long SubscribeWndMsg(SharedObj* object) {
    return InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, WNDMSG_SUBSCRIBE, AsLong(object), 0);
}

long UnsubscribeWndMsg(SharedObj* object) {
    return InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, WNDMSG_UNSUBSCRIBE, AsLong(object), 0);
}

}  // namespace commons
