// The stand-in of a print-matching printer driver's interface library
// ("EPSET32.DLL"), for tests: placed in a test printer's driver folder it
// answers the items the print module asks about. Item 70 reads {1, 0, 0, 2}
// (automatic colour), the range of item 201 holds 1 and 6 (print matching
// available), and writing 201 := 6 switches print matching on in the
// driver's copy of the DEVMODE.
#include "pim/Epdi.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#define EPDM_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kFail = 1;
const uint16_t kColour[4] = {1, 0, 0, 2};
const uint16_t kPimRange[2] = {1, kEpdmPimOn};

// What one EPDM_Open sets up. `devmode` is the session's own copy, driver extra bytes included,
// and stays empty when the caller gave no usable one. `pim` starts at 1, the other value of the
// range.
struct Session {
    std::string printer, port;
    std::vector<BYTE> devmode;
    int pim = 1;
};

// Guards the session map and the handle counter. Each exported call holds it to its end, because
// the pointer from Of is valid only until another thread erases that session.
std::mutex g_lock;
std::map<int32_t, Session> g_sessions;
// Counts up from 1, and a closed session's number is not handed out again.
int32_t g_next = 1;

// The caller must already hold g_lock.
Session* Of(int32_t handle) {
    auto it = g_sessions.find(handle);
    return it == g_sessions.end() ? nullptr : &it->second;
}

}  // namespace

EPDM_API int EPDM_Open(const char* printer, const char* port, int mode, DEVMODEA* devmode, int32_t* handle) {
    if (!printer || !*printer || !handle || mode != 2)
        return kFail;
    std::lock_guard<std::mutex> hold(g_lock);
    Session s;
    s.printer = printer;
    s.port = port ? port : "";
    // A DEVMODE smaller than the structure is ignored rather than refused: the session opens
    // without one.
    if (devmode && devmode->dmSize >= sizeof(DEVMODEA)) {
        const BYTE* from = reinterpret_cast<const BYTE*>(devmode);
        // The driver's private bytes follow the public part directly, so both are taken in one
        // piece: dmSize 156 with 64 extra bytes gives 220.
        s.devmode.assign(from, from + devmode->dmSize + devmode->dmDriverExtra);
    }
    *handle = g_next++;
    g_sessions[*handle] = std::move(s);
    return 0;
}

EPDM_API int EPDM_GetDriverInfo(int32_t handle, tag_EPDM_DriverInfo* info) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!Of(handle) || !info)
        return kFail;
    info->size = sizeof *info;
    info->version = 0x0100;
    std::strcpy(info->name, "Test print-matching driver");
    return 0;
}

EPDM_API int EPDM_Close(int32_t handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_sessions.erase(handle) ? 0 : kFail;
}

// Can be called in two steps: with null `values` it reports count 2 and the element size, then
// with an array of that size it fills in the values as well.
EPDM_API int EPDM_GetRange(int32_t handle, int item, EpdmRange* range) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!Of(handle) || !range || item != kEpdmItemPim)
        return kFail;
    if (range->values) {
        // On the filling call, the caller's count and element size must describe room for both
        // 16-bit values.
        if (range->count < 2 || range->elementSize != sizeof(uint16_t))
            return kFail;
        std::memcpy(range->values, kPimRange, sizeof kPimRange);
    }
    range->count = 2;
    range->elementSize = sizeof(uint16_t);
    return 0;
}

// The buffer's size is not passed, so the caller must provide enough: 8 bytes for the colour item,
// 2 for the print-matching item.
EPDM_API int EPDM_GetData(int32_t handle, int item, void* buffer) {
    std::lock_guard<std::mutex> hold(g_lock);
    Session* s = Of(handle);
    if (!s || !buffer)
        return kFail;
    if (item == kEpdmItemColor) {
        std::memcpy(buffer, kColour, sizeof kColour);
        return 0;
    }
    if (item == kEpdmItemPim) {
        uint16_t v = uint16_t(s->pim);
        std::memcpy(buffer, &v, sizeof v);
        return 0;
    }
    return kFail;
}

EPDM_API int EPDM_SetData(int32_t handle, int item, int value) {
    std::lock_guard<std::mutex> hold(g_lock);
    Session* s = Of(handle);
    // Accepts just the two values that EPDM_GetRange lists.
    if (!s || item != kEpdmItemPim || (value != 1 && value != kEpdmPimOn))
        return kFail;
    // Kept in the session, where EPDM_GetData reads it back.
    s->pim = value;
    return 0;
}

// Builds the device context from the names and the DEVMODE captured at EPDM_Open; later changes to
// the caller's DEVMODE have no effect.
EPDM_API HDC EPDM_CreateDC(int32_t handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    Session* s = Of(handle);
    if (!s)
        return nullptr;
    return CreateDCA(nullptr, s->printer.c_str(), s->port.c_str(),
                     s->devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(s->devmode.data()));
}

// Hands back the same context untouched; only the handle is checked.
EPDM_API HDC EPDM_ResetDC(int32_t handle, HDC dc) {
    std::lock_guard<std::mutex> hold(g_lock);
    return Of(handle) ? dc : nullptr;
}

EPDM_API int EPDM_DeleteDC(int32_t handle, HDC dc) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!Of(handle) || !dc)
        return kFail;
    return DeleteDC(dc) ? 0 : kFail;
}

// Unlike the other calls, 0 here means nothing to give. A null `devmode` asks for the size in
// bytes, and a buffer of at least that size is then filled, answering 1.
EPDM_API int EPDM_GetDevMode(int32_t handle, DEVMODEA* devmode) {
    std::lock_guard<std::mutex> hold(g_lock);
    Session* s = Of(handle);
    if (!s || s->devmode.empty())
        return 0;
    if (!devmode)
        return int(s->devmode.size());
    std::memcpy(devmode, s->devmode.data(), s->devmode.size());
    return 1;
}

EPDM_API int EPDM_UpdateDevMode(int32_t handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    return Of(handle) ? 0 : kFail;
}

EPDM_API int EPDM_GetCommandLevel(int32_t handle, int) {
    std::lock_guard<std::mutex> hold(g_lock);
    return Of(handle) ? 0 : kFail;
}
