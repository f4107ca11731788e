/*
 * Gives modules neutral defaults that a subclass can override, and sends registration and numbered
 * messages through the director in g_IDirector. With no director, registration answers 0 and
 * messages IFR_NOTHANDLED.
 */
#include "director/Module.h"

#include "director/IDirector.h"

Module::~Module() = default;

void Module::FinishLoad() {}

long Module::Interface(unsigned int, unsigned int, long, long) { return IFR_NOTHANDLED; }

int Module::AllowActivate(Module*) { return 1; }

int Module::AllowDeactivate(Module*) { return 1; }

void Module::ActivateSelf(Module*) {}

void Module::DeactivateSelf(Module*) {}

int Module::Register() { return g_IDirector ? g_IDirector->RegisterModule(this) : 0; }

int Module::Unregister() { return g_IDirector ? g_IDirector->UnregisterModule(this) : 0; }

long InterfaceMOD(long id, unsigned int message, unsigned int subCode, long param1, long param2) {
    if (!g_IDirector)
        return IFR_NOTHANDLED;
    Module* module = g_IDirector->GetModule(id);
    // An unknown id answers just like a module that does not handle the message.
    return module ? module->Interface(message, subCode, param1, param2) : IFR_NOTHANDLED;
}
