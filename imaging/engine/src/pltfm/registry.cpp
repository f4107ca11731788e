// Registry keys over the platform's registry; every failure raises QERR_REGISTRY.
#include "qim/qimpltfm.h"
#include "win32/registry.h"

namespace {

void check(LSTATUS s) {
    if (s != ERROR_SUCCESS)
        qimThrow(QERR_REGISTRY);
}

}  // namespace

extern "C" {

HKEY qimIniOpenKey(HKEY key, const char* subKey) {
    HKEY out = nullptr;
    check(RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, &out));
    return out;
}

HKEY qimIniCreateKey(HKEY key, const char* subKey) {
    HKEY out = nullptr;
    // An existing key is opened instead, and the caller isn't told which happened because the
    // disposition pointer is null.
    check(RegCreateKeyExA(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &out, nullptr));
    return out;
}

int32_t qimIniCloseKey(HKEY key) {
    // A non-zero status leaves through check, so the value returned is 0.
    LSTATUS s = RegCloseKey(key);
    check(s);
    return s;
}

int32_t qimIniDeleteKey(HKEY key, const char* subKey) {
    check(RegDeleteKeyA(key, subKey));
    return 0;
}

int32_t qimIniGetValue(HKEY key, const char* subKey, char* buf, int32_t size) {
    // In and out: the capacity of buf in bytes goes in, and the byte count of the subkey's default
    // value comes back, terminating zero included. A buffer that is too small raises.
    LONG n = size;
    check(RegQueryValueA(key, subKey, buf, &n));
    return n;
}

int32_t qimIniSetValue(HKEY key, const char* valueName, uint32_t type, const void* data, uint32_t size) {
    check(RegSetValueExA(key, valueName, 0, type, static_cast<const BYTE*>(data), size));
    return 0;
}

}  // extern "C"
