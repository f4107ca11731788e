// SharedObj: the base class of a service that lives for the whole run. Shared
// objects are known by a number (0 for plain receivers handed around by
// pointer), register with the process-wide director, receive numbered
// messages through Interface and hear every module switch.
// SObjDelegate: an optional receiver that takes an object's messages over.
#pragma once

#include "director/Export.h"
#include "director/Module.h"

class SharedObj;

class DIRECTOR_API SObjDelegate {
public:
    SObjDelegate();
    virtual ~SObjDelegate();
    // Handles a message sent to the owner in place of its InterfaceSelf.
    virtual long InterfaceDelegate(unsigned int message, unsigned int subCode, long param1, long param2);

    SharedObj* GetOwner() const { return owner_; }

private:
    friend class SharedObj;
    SharedObj* owner_;
};

class DIRECTOR_API SharedObj {
public:
    SharedObj();
    virtual ~SharedObj();
    virtual long GetRegID();
    virtual void FinishLoad();

    // The entry of every message: the delegate's handler when one is set,
    // else InterfaceSelf.
    long Interface(unsigned int message, unsigned int subCode, long param1, long param2);

    int Register();
    int Unregister();

    // The object does not own its delegate; a replaced delegate loses its owner.
    void SetDelegate(SObjDelegate* delegate);
    SObjDelegate* GetDelegate() const { return delegate_; }

protected:
    friend class IDirector;

    virtual long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2);
    // Called on every module switch; either module may be null.
    virtual void SwitchModule(Module* previous, Module* next);

private:
    SObjDelegate* delegate_;
};

// Sends a message to the shared object registered under the number;
// IFR_NOTHANDLED when there is no director or no such object.
DIRECTOR_API long InterfaceOBJ(long id, unsigned int message, unsigned int subCode, long param1, long param2);
