// The exports of the capture library.
#include "Vidgrab_p.h"

namespace vidgrab {

HINSTANCE libraryInstance() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&libraryInstance), &self);
    return self;
}

std::string libraryString(int id) {
    char text[512] = "";
    LoadStringA(libraryInstance(), UINT(id), text, sizeof text);
    return text;
}

}  // namespace vidgrab

using namespace vidgrab;

extern "C" {

LH_EXPORT int WDMHaveDevice() { return int(enumerateCaptureDevices().size()); }

LH_EXPORT int WDMShowDialog(HWND owner) {
    auto devices = enumerateCaptureDevices();
    if (devices.empty()) {
        MessageBoxA(owner, libraryString(kVidgrabNoDeviceText).c_str(), libraryString(kVidgrabCaption).c_str(),
                    MB_OK | MB_ICONINFORMATION);
        return 0;  // no dialog ran: the caller hears no VGM_CLOSED either
    }
    runCaptureDialog(owner, std::move(devices));
    if (owner)
        InvalidateRect(owner, nullptr, TRUE);
    return 1;
}

}  // extern "C"
