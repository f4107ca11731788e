/*
 * Routes messages to shared objects: InterfaceOBJ finds the object by number through the director,
 * and Interface passes the message to the delegate if one is set, or else to InterfaceSelf.
 * SetDelegate keeps both ends of that link in step.
 */
#include "director/SharedObj.h"

#include "director/IDirector.h"

SObjDelegate::SObjDelegate() : owner_(nullptr) {}

SObjDelegate::~SObjDelegate() = default;

long SObjDelegate::InterfaceDelegate(unsigned int, unsigned int, long, long) { return IFR_NOTHANDLED; }

SharedObj::SharedObj() : delegate_(nullptr) {}

SharedObj::~SharedObj() = default;

long SharedObj::GetRegID() { return 0; }

void SharedObj::FinishLoad() {}

long SharedObj::InterfaceSelf(unsigned int, unsigned int, long, long) { return IFR_NOTHANDLED; }

void SharedObj::SwitchModule(Module*, Module*) {}

long SharedObj::Interface(unsigned int message, unsigned int subCode, long param1, long param2) {
    // A delegate replaces InterfaceSelf completely: its IFR_NOTHANDLED goes back to the caller
    // without a fallback.
    if (delegate_)
        return delegate_->InterfaceDelegate(message, subCode, param1, param2);
    return InterfaceSelf(message, subCode, param1, param2);
}

int SharedObj::Register() { return g_IDirector ? g_IDirector->RegisterSharedObj(this) : 0; }

int SharedObj::Unregister() { return g_IDirector ? g_IDirector->UnregisterSharedObj(this) : 0; }

void SharedObj::SetDelegate(SObjDelegate* delegate) {
    // The old link is cut first, so setting the same delegate again still leaves its owner_
    // pointing here.
    if (delegate_)
        delegate_->owner_ = nullptr;
    delegate_ = delegate;
    if (delegate_)
        delegate_->owner_ = this;
}

long InterfaceOBJ(long id, unsigned int message, unsigned int subCode, long param1, long param2) {
    if (!g_IDirector)
        return IFR_NOTHANDLED;
    SharedObj* object = g_IDirector->GetSharedObj(id);
    return object ? object->Interface(message, subCode, param1, param2) : IFR_NOTHANDLED;
}
