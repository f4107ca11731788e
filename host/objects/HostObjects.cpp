/*
 * Creates and registers the host's shared objects one after the other; one that fails is deleted
 * and left null, and the rest are still tried.
 */
#include "host/HostObjects.h"

#include <new>

namespace {

template <class T>
T* createAndRegister() {
    T* object = new (std::nothrow) T;
    if (object && !object->Register()) {
        delete object;
        return nullptr;
    }
    return object;
}

}  // namespace

HostObjects RegisterHostObjects() {
    HostObjects objects;
    objects.skin = createAndRegister<HostSkinObj>();
    objects.wndMsg = createAndRegister<HostWndMsgObj>();
    objects.resources = createAndRegister<HostResourceObj>();
    return objects;
}
