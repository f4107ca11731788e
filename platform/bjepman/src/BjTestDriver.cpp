// A test printer driver with the borderless extension, for tests only: it
// exports BJDeviceMode and answers item 1 with its interface version
// (LH_BJ_TEST_VERSION, hexadecimal, else 0x10001), and keeps items 4 (media)
// and 21 (borderless). The DEVMODE it is handed must be the wide form.
#include "win32.h"
#include "win32/print.h"

#include <cstdint>
#include <cstdlib>

namespace {

int32_t g_media = 0;
int32_t g_borderless = 0;
int g_calls = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) int BJDeviceMode(HANDLE printer, const char* device,
                                                                  const char* port, int operation, int item,
                                                                  void* devmode, int32_t* value) {
    ++g_calls;
    if (!printer || !device || !port || !value || (operation != 2 && operation != 3))
        return 3;
    if (item == 1) {
        if (operation != 2)
            return 3;
        const char* text = std::getenv("LH_BJ_TEST_VERSION");
        *value = text ? int32_t(std::strtol(text, nullptr, 16)) : 0x10001;
        return 0;
    }
    // Items of the DEVMODE: the wide form is 64 bytes longer than the ANSI one.
    if (!devmode || reinterpret_cast<const WORD*>(static_cast<const BYTE*>(devmode) + 68)[0] != sizeof(DEVMODEA) + 64)
        return 3;
    int32_t* slot = item == 4 ? &g_media : item == 21 ? &g_borderless : nullptr;
    if (!slot)
        return 3;
    if (operation == 2)
        *value = *slot;
    else
        *slot = *value;
    return 0;
}

extern "C" __attribute__((visibility("default"))) int BjTestDriverCalls() { return g_calls; }
