#include "project_engine/ProjectModule.h"

ProjectModule::~ProjectModule() = default;

long ProjectModule::Interface(unsigned int message, unsigned int subCode, long w, long l) {
    if (message == IFM_PROJECT && subCode == PRJ_SHOWWORKSPACE) {
        ShowWorkspace();
        return 0;
    }
    return Module::Interface(message, subCode, w, l);
}

int ProjectModule::RegisterProject() {
    // The project manager hears of the module first; its answer does not
    // decide the director's registration.
    SendProjectManager(PRJ_REGISTER, this);
    return Register();
}

int ProjectModule::UnregisterProject() {
    SendProjectManager(PRJ_UNREGISTER, this);
    return Unregister();
}

long SendProjectManager(unsigned int subCode, const void* w, const void* l) {
    return InterfaceOBJ(SOBJID_PROJECT, IFM_PROJECT, subCode, reinterpret_cast<long>(w), reinterpret_cast<long>(l));
}
