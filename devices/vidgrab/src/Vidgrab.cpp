// The capture library's instance, its resources, the registration of the
// frame-grab filter, and the exports that run the capture dialog.
#include "Vidgrab_p.h"

#include <string>

namespace vidgrab {

namespace {

// The resource library, looked up once and freed when this library goes.
struct Resources {
    HINSTANCE library = nullptr;
    bool own = false;  // loaded here (not this library itself)
    ~Resources() {
        if (own && library)
            FreeLibrary(library);
    }
};
Resources g_resources;

std::string libraryFolder() {
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(libraryInstance(), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::string folder(path, length);
    const size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// Loads the server beside this library and lets it register its classes.
bool registerServer(const char* file) {
    const std::string folder = libraryFolder();
    if (folder.empty())
        return false;
    HMODULE server = LoadLibraryA((folder + file).c_str());
    if (!server)
        return false;
    auto doRegister = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(server, "DllRegisterServer"));
    const bool ok = doRegister && SUCCEEDED(doRegister());
    FreeLibrary(server);
    return ok;
}

}  // namespace

HINSTANCE libraryInstance() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&libraryInstance), &self);
    return self;
}

HINSTANCE resourceLibrary() {
    if (!g_resources.library) {
        for (const char* name : {"ModuleRes.dll", "vidgrabRes.dll"})
            if ((g_resources.library = LoadLibraryA(name))) {
                g_resources.own = true;
                break;
            }
        if (!g_resources.library)
            g_resources.library = libraryInstance();
    }
    return g_resources.library;
}

std::string libraryString(int id) {
    char text[512] = "";
    LoadStringA(resourceLibrary(), UINT(id), text, sizeof text);
    return text;
}

void showNoDevice(HWND owner, UINT icon, const char* caption) {
    const std::string title = caption ? std::string(caption) : libraryString(kVidgrabCaption);
    MessageBoxA(owner, libraryString(kVidgrabNoDeviceText).c_str(), title.c_str(), MB_OK | icon);
}

bool RegisterFilterFile() {
    // The capture classes the filter builds on are this system's own server
    // beside it; they are registered with it.
    return registerServer("LHDShow.dll") && registerServer("ezrgb24.ax");
}

}  // namespace vidgrab

using namespace vidgrab;

extern "C" {

LH_EXPORT int WDMHaveDevice() {
    if (!RegisterFilterFile())
        return 0;
    if (State().count == 0)
        EnumerateCaptureDevices();
    return State().count;
}

LH_EXPORT int OnInitDialog(HWND parent) {
    CaptureState& s = State();
    if (parent)
        s.parent = parent;
    if (!RegisterFilterFile()) {
        showNoDevice(s.parent, MB_ICONWARNING, "Warning");
        return 0;
    }
    s.dialogActive = 1;
    s.sourceOpen = 0;
    s.formatOpen = 0;
    DestroyGraph();
    return BuildRenderGraph();
}

LH_EXPORT void OnDone() {
    CaptureState& s = State();
    if (!s.dialogActive)
        return;
    StopRender();
    DestroyGraph();
    s.count = 0;
    s.dialogActive = 0;
}

}  // extern "C"
