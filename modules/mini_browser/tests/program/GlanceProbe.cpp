// A test module for the running program: when it becomes current it attaches
// the mini browser beside its work area and shows it; GLANCE_PROBE_ALBUM opens
// a folder in the mini album, GLANCE_PROBE_FOLDER selects one in the tree pane.
// Built by the tests only.
#include "director/IDirector.h"
#include "director/Module.h"
#include "director/SharedObj.h"
#include "win32.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr long kProbeModule = 77;
constexpr long kMiniAlbum = 20;

class ProbeModule : public Module {
public:
    long GetRegID() override { return kProbeModule; }

protected:
    void ActivateSelf(Module*) override {
        HWND work = g_IDirector ? g_IDirector->GetWorkWnd() : nullptr;
        RECT client = {0, 0, 200, 480};
        if (work)
            GetClientRect(work, &client);
        RECT panel = {0, 0, 200, client.bottom};
        InterfaceOBJ(kMiniAlbum, 0, 0, static_cast<long>(reinterpret_cast<intptr_t>(&panel)), 0);
        InterfaceOBJ(kMiniAlbum, 2, 0, 0, 0);
        if (const char* album = std::getenv("GLANCE_PROBE_ALBUM"))
            InterfaceOBJ(kMiniAlbum, 23, 0, static_cast<long>(reinterpret_cast<intptr_t>(album)), 0);
        if (const char* folder = std::getenv("GLANCE_PROBE_FOLDER"))
            InterfaceOBJ(kMiniAlbum, 24, 0, static_cast<long>(reinterpret_cast<intptr_t>(folder)), 0);
    }
};

}  // namespace

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        auto* probe = new ProbeModule;
        if (!probe->Register())
            delete probe;
    }
    return TRUE;
}
