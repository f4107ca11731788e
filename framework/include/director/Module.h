// Module: the base class of a feature screen, of which one is current at a
// time. Modules are known by a number, register with the process-wide
// director and receive numbered messages through Interface.
#pragma once

#include "director/Export.h"

class IDirector;

// The answer of a receiver that does not handle a message, and of the send
// functions when nothing is registered under the number.
inline constexpr long IFR_NOTHANDLED = 0x6E746578;

class DIRECTOR_API Module {
public:
    virtual ~Module();
    virtual long GetRegID() = 0;
    virtual void FinishLoad();
    virtual long Interface(unsigned int message, unsigned int subCode, long param1, long param2);

    // 1 when registered with g_IDirector; 0 without a director or when the
    // number is taken (the caller then deletes this module).
    int Register();
    // Removes whichever module is registered under this module's number.
    int Unregister();

protected:
    friend class IDirector;

    // Asked before this module becomes current; 0 refuses the switch.
    virtual int AllowActivate(Module* previous);
    // Asked before another module becomes current; 0 refuses the switch.
    virtual int AllowDeactivate(Module* next);
    virtual void ActivateSelf(Module* previous);
    virtual void DeactivateSelf(Module* next);
};

// Sends a message to the module registered under the number; IFR_NOTHANDLED
// when there is no director or no such module.
DIRECTOR_API long InterfaceMOD(long id, unsigned int message, unsigned int subCode, long param1, long param2);
